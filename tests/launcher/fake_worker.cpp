// Placeholder: the launcher tests replace this with the outcomes they play.
int main() { return 0; }
