/*
 * SinkTee forwards each FindingSink call to every sink in its list, in list order, so one run can
 * feed several writers at once; the sinks are held as raw pointers and must stay alive while the
 * tee is used.
 */
#include "trevalo_pdf/findings.h"

namespace lumivex {

void SinkTee::early_error(std::string_view message) {
    for (FindingSink* sink : sinks_) sink->early_error(message);
}

void SinkTee::document_started(std::string_view file_name) {
    for (FindingSink* sink : sinks_) sink->document_started(file_name);
}

void SinkTee::page_started(int page_num) {
    for (FindingSink* sink : sinks_) sink->page_started(page_num);
}

// Forwarded like the others, so every sink can flush before long work.
void SinkTee::checkpoint() {
    for (FindingSink* sink : sinks_) sink->checkpoint();
}

void SinkTee::record(const Finding& finding) {
    for (FindingSink* sink : sinks_) sink->record(finding);
}

void SinkTee::document_finished(bool found) {
    for (FindingSink* sink : sinks_) sink->document_finished(found);
}

}  // namespace lumivex
