/*
 * Parses XML files with Xerces, into a DOM tree through xml_reader or as SAX events through
 * xml_event_reader, and reads texts, numbers and lists out of the tree. A reader takes a kit, the
 * parser with its memory and handlers, from a per-thread idle list at its first parse and gives it
 * back when destroyed. The elements that load returns belong to the kit's parser, so they must not
 * be used after the reader is gone. Problems the parser reports go to the log and stderr; a failed
 * parse reaches the caller as qor::FileError.
 */
#include "api/xml_reader.h"
#include "api/generic_error.h"
#include "api/log.h"
#include "api/number_text.h"
#include "api/string_utils.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <memory>
#include <cstdio>
#include <sanitizer/asan_interface.h>
#include <sstream>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

// ASCII is the same in both forms: names and numbers, nearly every text, are
// copied without making a transcoder, which costs more than the parse of them.
std::string xml_to_narrow(const XMLCh* text) {
    // Null counts as empty, so callers may pass a missing name or value.
    if (!text || !*text)
        return std::string();
    std::string ascii;
    for (const XMLCh* c = text; *c; ++c) {
        // The first unit outside ASCII discards the copy made so far, and the whole text is
        // converted from its start.
        if (*c >= 0x80) {
            TranscodeToStr narrow(text, "UTF-8");
            return std::string(reinterpret_cast<const char*>(narrow.str()), narrow.length());
        }
        ascii += char(*c);
    }
    return ascii;
}

std::basic_string<XMLCh> narrow_to_xml(const std::string& text) {
    if (text.empty())
        return std::basic_string<XMLCh>();
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // as ASCII.
    if (std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return std::basic_string<XMLCh>(text.begin(), text.end());
    TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "UTF-8");
    return std::basic_string<XMLCh>(wide.str(), wide.length());
}

namespace {

void report(const char* kind, const SAXParseException& e) {
    std::string file = xml_to_narrow(e.getSystemId());
    std::string message = xml_to_narrow(e.getMessage());
    // Xerces has its own integer type for locations; long matches the %ld below.
    long line = long(e.getLineNumber()), column = long(e.getColumnNumber());
    get_log().set_level(4).write(kind).write(" at file \"").write(file).write("\" line ").write(line)
        .write("\ncolumn ").write(column).write(" Message: ").write(message);
    std::fprintf(stderr, "%s at file \"%s\", line %ld, column %ld\n   Message: %s\n", kind,
                 file.c_str(), line, column, message.c_str());
}

// Every external resource (DTD, entity, schema) resolves to nothing: a document
// never pulls in files or addresses it names.
class refuse_external : public EntityResolver {
public:
    // The parser deletes the source it receives, so each call makes a new one. The false leaves
    // the static buffer unowned, so it is not freed along with the source.
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override {
        static const XMLByte nothing[] = {0};
        return new MemBufInputSource(nothing, 0, "external", false);
    }
};

} // namespace

namespace qor {

// A warning is reported and the parse goes on. The two handlers below report and then throw, which
// ends the parse at the first error.
void domErrorHandler::warning(const SAXParseException& e) { report("Warning", e); }

void domErrorHandler::error(const SAXParseException& e) {
    report("Error", e);
    throw SAXParseException(e);
}

void domErrorHandler::fatalError(const SAXParseException& e) {
    report("Fatal Error", e);
    throw SAXParseException(e);
}

} // namespace qor

namespace {

// Every parse makes a reader of about 170 KB. A block that large is mapped,
// faulted in and unmapped by a checked allocator each time, which costs more
// than parsing a small document: the parser's few largest blocks are kept
// for its next parse; the others come and go as before.
class large_block_keeper final : public MemoryManager {
public:
    large_block_keeper() = default;
    // A copy would hold the same kept blocks and free them a second time.
    large_block_keeper(const large_block_keeper&) = delete;
    large_block_keeper& operator=(const large_block_keeper&) = delete;
    ~large_block_keeper() override {
        // Only idle blocks are freed here. Blocks still in use must come back through deallocate
        // while this object lives, so the parser has to be destroyed first.
        for (std::size_t k = 0; k < count_; ++k) {
            ASAN_UNPOISON_MEMORY_REGION(kept_[k] + header, size_of(kept_[k]) - header);
            ::operator delete(kept_[k]);
        }
    }

    // An exception can outlive the parser and this object, so its texts must not come from memory
    // kept here.
    MemoryManager* getExceptionMemoryManager() override { return XMLPlatformUtils::fgMemoryManager; }

    void* allocate(XMLSize_t size) override {
        // Stops size + header from wrapping round to a tiny block.
        if (size > std::numeric_limits<std::size_t>::max() - header)
            throw OutOfMemoryException();
        const std::size_t total = size + header;
        // Only a block of exactly the same size is reused, so the total in its header is already
        // right.
        for (std::size_t k = 0; k < count_; ++k)
            if (size_of(kept_[k]) == total) {
                char* block = kept_[k];
                // The last kept block fills the gap, as their order means nothing: with count_ 3
                // and k 0, slot 0 takes the block of slot 2 and count_ becomes 2.
                kept_[k] = kept_[--count_];
                ASAN_UNPOISON_MEMORY_REGION(block + header, size);
                return block + header;
            }
        char* block = nullptr;
        try {
            block = static_cast<char*>(::operator new(total));
        } catch (const std::bad_alloc&) {
            // Xerces expects its own exception type from a memory manager, not std::bad_alloc.
            throw OutOfMemoryException();
        }
        std::memcpy(block, &total, sizeof total);
        return block + header;
    }

    void deallocate(void* p) override {
        if (!p)
            return;
        char* block = static_cast<char*>(p) - header;
        // The header is not counted, so a request of 65536 bytes or more qualifies. Smaller
        // blocks, and large ones once four are kept, go straight back to the heap.
        if (size_of(block) - header >= large && count_ < max_kept) {
            // Out of bounds while kept, as a freed block is.
            ASAN_POISON_MEMORY_REGION(p, size_of(block) - header);
            // The block's header was left unpoisoned, because allocate and the destructor still
            // read the size from it.
            kept_[count_++] = block;
            return;
        }
        ::operator delete(block);
    }

private:
    // The block's size lies before the caller's part, which keeps the
    // alignment operator new gives.
    static constexpr std::size_t header = alignof(std::max_align_t);
    static constexpr std::size_t large = 64 * 1024;
    static constexpr std::size_t max_kept = 4;

    static std::size_t size_of(const char* block) {
        std::size_t total;
        std::memcpy(&total, block, sizeof total);
        return total;
    }

    // Only the first count_ entries are owned; later slots may still hold pointers to blocks that
    // were handed out.
    char* kept_[max_kept] = {};
    std::size_t count_ = 0;
};

// Both parsers read alike: no grammar, no DTD from outside, no entity that
// resolves to a resource, a bound on entity expansion.
template <class Parser>
void set_up_parser(Parser& parser, SecurityManager& security, EntityResolver& resolver,
                   ErrorHandler& handler) {
    // Nested entities can blow a tiny file up to an enormous text; beyond this many expansions the
    // parse fails.
    security.setEntityExpansionLimit(10000);
    parser.setValidationScheme(Parser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setLoadSchema(false);
    parser.setSkipDTDValidation(true);
    parser.setDisableDefaultEntityResolution(true);
    // The parser stores these three pointers without owning them, so the objects must live as long
    // as it does. Both kits declare them before the parser, and members are destroyed in reverse
    // order.
    parser.setEntityResolver(&resolver);
    parser.setSecurityManager(&security);
    parser.setErrorHandler(&handler);
}

} // namespace

struct xml_reader::kit {
    large_block_keeper memory; // outlives the parser and its documents
    refuse_external resolver;
    SecurityManager security;
    qor::domErrorHandler handler;
    // The null fills the validator argument; the second argument makes the parser allocate through
    // the keeper above.
    XercesDOMParser parser{nullptr, &memory};

    kit() {
        set_up_parser(parser, security, resolver, handler);
        // Entity content goes straight into the tree. With reference nodes, text_of, which looks
        // at the first child only, could meet such a node instead of the text.
        parser.setCreateEntityReferenceNodes(false);
    }
};

struct xml_event_reader::kit {
    large_block_keeper memory; // outlives the parser
    refuse_external resolver;
    SecurityManager security;
    qor::domErrorHandler handler;
    SAXParser parser{nullptr, &memory};

    kit() { set_up_parser(parser, security, resolver, handler); }
};

namespace {

// The kits no reader of this thread holds.
thread_local std::vector<std::unique_ptr<xml_reader::kit>> idle_kits;
// Being per thread, the lists need no lock. A reader destroyed on another thread leaves its kit in
// that thread's list.
thread_local std::vector<std::unique_ptr<xml_event_reader::kit>> idle_event_kits;

} // namespace

xml_reader::xml_reader() {}

xml_reader::~xml_reader() {
    if (!kit_)
        return;
    // The last document goes with the reader, as it went with its own parser.
    kit_->parser.resetDocumentPool();
    // Growing the list may fail, and an exception must not leave a destructor; the kit is then
    // still owned here and is deleted instead.
    try {
        idle_kits.emplace_back(kit_);
    } catch (const std::bad_alloc&) {
        delete kit_;
    }
}

// Returns the document's root element if its name matches root_tag, ignoring ASCII case. The
// number in the FileError tells the failures apart: 189 for a parse that threw, 193 for no
// document, 200 for another root.
DOMElement* xml_reader::load(const std::string& path, const std::string& root_tag) {
    if (!kit_) {
        if (idle_kits.empty()) {
            kit_ = new kit;
        } else {
            // release has to come before pop_back, which would otherwise delete the kit.
            kit_ = idle_kits.back().release();
            idle_kits.pop_back();
        }
    }
    XercesDOMParser* parser = &kit_->parser;
    try {
        parser->parse(path.c_str());
    } catch (...) {
        // Whatever was thrown becomes this one error. If the error handler threw it, the place and
        // message have already been written by report.
        qor::raise<qor::FileError>("ioDOM", 189);
    }
    DOMDocument* doc = parser->getDocument();
    if (!doc || doc->getNodeType() != DOMNode::DOCUMENT_NODE)
        qor::raise<qor::FileError>("ioDOM", 193);
    // Comments and processing instructions may stand before the root, so nodes that are not
    // elements are passed over.
    for (DOMNode* child = doc->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::ELEMENT_NODE &&
            same_ascii_case(xml_to_narrow(child->getNodeName()), root_tag))
            return static_cast<DOMElement*>(child);
    qor::raise<qor::FileError>("ioDOM", 200);
}

xml_event_reader::xml_event_reader() {}

xml_event_reader::~xml_event_reader() {
    if (!kit_)
        return;
    try {
        idle_event_kits.emplace_back(kit_);
    } catch (const std::bad_alloc&) {
        delete kit_;
    }
}

void xml_event_reader::read(const std::string& path, DocumentHandler& handler) {
    if (!kit_) {
        if (idle_event_kits.empty()) {
            kit_ = new kit;
        } else {
            kit_ = idle_event_kits.back().release();
            idle_event_kits.pop_back();
        }
    }
    SAXParser& parser = kit_->parser;
    // The parser outlives the caller's handler in the idle list, so the pointer is set for this
    // parse only and both ways out clear it. An exception thrown by the handler itself also comes
    // out as FileError.
    parser.setDocumentHandler(&handler);
    try {
        parser.parse(path.c_str());
    } catch (...) {
        parser.setDocumentHandler(nullptr);
        qor::raise<qor::FileError>("ioDOM", 189);
    }
    parser.setDocumentHandler(nullptr);
}

// wide_ is made from narrow_, so narrow_ must stay declared before it in the class.
xml_string::xml_string(const char* narrow) : narrow_(narrow ? narrow : ""), wide_(narrow_to_xml(narrow_)) {}

xml_string::xml_string(const XMLCh* wide) : narrow_(xml_to_narrow(wide)), wide_(wide ? wide : u"") {}

bool xml_string::equals(const char* narrow) const { return same_ascii_case(narrow_, narrow ? narrow : ""); }

bool xml_string::equals(const XMLCh* wide) const { return same_ascii_case(narrow_, xml_to_narrow(wide)); }

xml_text::~xml_text() { delete[] narrow_; }

// Converts on the first call and keeps the result. The pointer belongs to this object and lasts
// until it is destroyed, unless release_c_str hands it over.
const char* xml_text::c_str() {
    if (!narrow_) {
        std::string s = xml_to_narrow(wide_);
        narrow_ = new char[s.size() + 1];
        std::copy(s.c_str(), s.c_str() + s.size() + 1, narrow_);
    }
    return narrow_;
}

// The caller takes over the array and must free it with delete[]. A later c_str converts wide_
// again into a new array.
char* xml_text::release_c_str() {
    c_str();
    char* out = narrow_;
    narrow_ = nullptr;
    return out;
}

// Wide text is counted in UTF-16 units, so the result can be less than the byte length of c_str:
// one accented letter such as é counts 1 here and takes 2 bytes there.
size_t xml_text::length() const {
    if (wide_)
        return XMLString::stringLen(wide_);
    return narrow_ ? std::char_traits<char>::length(narrow_) : 0;
}

std::ostream& operator<<(std::ostream& out, xml_text& text) { return out << text.c_str(); }

namespace {

// Looks at direct children only and returns the first match, or null. An empty value accepts the
// first child with the tag, whether or not it has the attribute.
DOMElement* find_child(const DOMNode* parent, const std::string& tag, const char* attribute,
                       const std::string& value) {
    if (!parent)
        return nullptr;
    std::basic_string<XMLCh> attribute_name = narrow_to_xml(attribute);
    for (DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE ||
            !same_ascii_case(xml_to_narrow(child->getNodeName()), tag))
            continue;
        auto* element = static_cast<DOMElement*>(child);
        if (value.empty())
            return element;
        const DOMAttr* attr = element->getAttributeNode(attribute_name.c_str());
        if (attr && same_ascii_case(xml_to_narrow(attr->getValue()), value))
            return element;
    }
    return nullptr;
}

// The text of the element's first child node; null when it has none.
const XMLCh* text_of(const DOMElement* element) {
    if (!element || !element->getFirstChild())
        return nullptr;
    // Later children are ignored: <a>5<b/>6</a> gives "5". If the first child is itself an
    // element, its node value is null, and so is the result.
    return element->getFirstChild()->getNodeValue();
}

} // namespace

DOMElement* find_xml_child(const DOMNode* parent, const std::string& tag, const std::string& id) {
    return find_child(parent, tag, "id", id);
}

DOMElement* find_xml_child_named(const DOMNode* parent, const std::string& tag,
                                 const std::string& name) {
    return find_child(parent, tag, "name", name);
}

// The caller frees the result with XMLString::release. length counts the UTF-16 units of the
// source text, not the bytes returned.
char* xml_child_text(const DOMNode* parent, const std::string& tag, const std::string& id,
                     int& length) {
    const XMLCh* text = text_of(find_xml_child(parent, tag, id));
    if (!text) {
        length = 0;
        return nullptr;
    }
    length = int(XMLString::stringLen(text));
    return XMLString::replicate(xml_to_narrow(text).c_str());
}

std::string xml_text_or_default(const DOMNode* parent, const std::string& tag, const std::string& id,
                                const std::string& default_value) {
    int length = 0;
    char* text = xml_child_text(parent, tag, id, length);
    // No text can mean two things: an element that is there but empty gives an empty string, and
    // only a missing one gives the default.
    if (!text)
        return find_xml_child(parent, tag, id) ? std::string() : default_value;
    std::string out = text;
    XMLString::release(&text);
    return out;
}

int xml_child_int(const DOMNode* parent, const std::string& tag, const std::string& id,
                  int default_value, int precision) {
    // A missing element skips the conversion. One that is there, even if empty, goes to
    // from_string, which receives the default as well.
    if (!find_xml_child(parent, tag, id))
        return default_value;
    return from_string(xml_text_or_default(parent, tag, id, ""), default_value, precision);
}

double xml_double_or_default(const DOMNode* parent, const std::string& tag, const std::string& id,
                             double default_value, int precision) {
    if (!find_xml_child(parent, tag, id))
        return default_value;
    return from_string(xml_text_or_default(parent, tag, id, ""), default_value, precision);
}

void read_xml_list(const DOMNode* parent, const std::string& tag, const std::string& id,
                   std::vector<std::string>& list) {
    // Cleared first, so a missing or empty element leaves an empty list. Words are split at any
    // run of white space.
    list.clear();
    std::istringstream words(xml_text_or_default(parent, tag, id, ""));
    std::string word;
    while (words >> word)
        list.push_back(word);
}
