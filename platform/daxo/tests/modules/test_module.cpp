/*
 * Exports a record of functions through which a test can raise an error, write a log entry and use
 * the XML parser from inside a loaded module. GetInfoTest counts its calls in the same record it
 * returns.
 */
#include "test_record.h"

#include "api/generic_error.h"
#include "api/log.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/dom/DOM.hpp>

#include <cstring>

namespace {

void throw_file_error() { qor::raise<qor::FileError>("test_module", 17); }

void write_log(const char* text) { get_log().set_level(2).write(text); }

// Parses a text without starting the parser library: libDaxo has started it.
bool is_xml_ready(const char* xml_text) {
    try {
        xercesc::XercesDOMParser parser;
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml_text),
                                          std::strlen(xml_text), "test");
        parser.parse(source);
        return parser.getErrorCount() == 0 && parser.getDocument() &&
               parser.getDocument()->getDocumentElement();
    } catch (...) {
        return false;
    }
}

// The values follow the order of the fields in test_record, with calls starting at 0.
test_record record{MODULE_NAME, 0, throw_file_error, write_log, is_xml_ready};

} // namespace

extern "C" __attribute__((visibility("default"))) test_record* GetInfoTest() {
    ++record.calls;
    return &record;
}
