// Defines one global integer, set to zero, and nothing else.
int lumivex_gui_placeholder = 0;
