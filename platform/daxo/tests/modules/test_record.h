#pragma once

// The record a test module's export returns.
struct test_record {
    const char* name;
    int calls; // how often the export was called
    void (*throw_file_error)();
    void (*write_log)(const char* text);
    bool (*is_xml_ready)(const char* xml_text);
};
