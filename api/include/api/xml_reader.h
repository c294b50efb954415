#pragma once

// A thin layer over the DOM parser shared by the suite's XML readers (markers,
// IMP headers, field files). Element and attribute names compare without case.
// The parser never loads grammars, DTDs or entities from outside the document.
#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/DocumentHandler.hpp>
#include <xercesc/sax/ErrorHandler.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace qor {

// Reports parse problems to the log (level 4) and stderr; errors and fatal
// errors end the parse.
class domErrorHandler : public xercesc::ErrorHandler {
public:
    ~domErrorHandler() override {}
    void warning(const xercesc::SAXParseException& e) override;
    void error(const xercesc::SAXParseException& e) override;
    void fatalError(const xercesc::SAXParseException& e) override;
    void resetErrors() override {}
};

} // namespace qor

// Parser text as UTF-8 and back.
std::string xml_to_narrow(const XMLCh* text);
std::basic_string<XMLCh> narrow_to_xml(const std::string& text);

class xml_reader {
public:
    xml_reader();
    ~xml_reader();
    xml_reader(const xml_reader&) = delete;
    xml_reader& operator=(const xml_reader&) = delete;

    // The root element named by the tag; handles stay valid until the next load
    // or until the reader goes. Throws qor::FileError.
    xercesc::DOMElement* load(const std::string& path, const std::string& root_tag);

    // A parser with its handlers. Made once per thread and lent to one reader
    // at a time: making and destroying one costs more than a small parse.
    struct kit;

private:
    kit* kit_ = nullptr;
};

// The same parse without the tree: the document's events go to a handler as
// they are read. The tree's cost is most of a small parse, so a reader that
// takes each element once, in order, is better served by this one.
class xml_event_reader {
public:
    xml_event_reader();
    ~xml_event_reader();
    xml_event_reader(const xml_event_reader&) = delete;
    xml_event_reader& operator=(const xml_event_reader&) = delete;

    // Runs the handler over the document. A document that does not parse (or a
    // handler that throws) ends in qor::FileError, as xml_reader::load does,
    // after the handler has seen the events before the fault.
    void read(const std::string& path, xercesc::DocumentHandler& handler);

    // A parser with its handlers, lent like xml_reader's.
    struct kit;

private:
    kit* kit_ = nullptr;
};

// A name prepared for comparison without case.
class xml_string {
public:
    explicit xml_string(const char* narrow);
    explicit xml_string(const XMLCh* wide);
    const XMLCh* xml() const { return wide_.c_str(); }
    bool equals(const char* narrow) const;
    bool equals(const XMLCh* wide) const;

private:
    std::string narrow_;
    std::basic_string<XMLCh> wide_;
};

// A text taken from the document; the narrow form is made on demand.
class xml_text {
public:
    explicit xml_text(const XMLCh* text) : wide_(text) {}
    ~xml_text();
    xml_text(const xml_text&) = delete;
    xml_text& operator=(const xml_text&) = delete;

    const char* c_str();
    // The caller takes the narrow form and frees it with delete[].
    char* release_c_str();
    size_t length() const;

private:
    const XMLCh* wide_;
    char* narrow_ = nullptr;
};

std::ostream& operator<<(std::ostream& out, xml_text& text);

xercesc::DOMElement* find_xml_child(const xercesc::DOMNode* parent, const std::string& tag,
                                    const std::string& id);
xercesc::DOMElement* find_xml_child_named(const xercesc::DOMNode* parent, const std::string& tag,
                                          const std::string& name);
// New text (free it with xercesc::XMLString::release) of the child's text and its
// length; null when there is no such child or it holds no text.
char* xml_child_text(const xercesc::DOMNode* parent, const std::string& tag, const std::string& id,
                     int& length);
std::string xml_text_or_default(const xercesc::DOMNode* parent, const std::string& tag,
                                const std::string& id, const std::string& default_value);
int xml_child_int(const xercesc::DOMNode* parent, const std::string& tag, const std::string& id,
                  int default_value, int precision = 0);
// The child's text as a number at the precision (0: 16 digits); the default when
// the child is absent or its text holds no number.
double xml_double_or_default(const xercesc::DOMNode* parent, const std::string& tag,
                             const std::string& id, double default_value, int precision = 0);
// Empties the list, then appends the child's text split at white space.
void read_xml_list(const xercesc::DOMNode* parent, const std::string& tag, const std::string& id,
                   std::vector<std::string>& list);
