/*
 * Appends text to out as XML content or as an attribute value, escaping what a parser would
 * otherwise change.
 */
#include "api/xml_escape.h"

void append_xml_escaped(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#13;"; break;
        // A parser reads a bare tab or line feed in an attribute as a space.
        case '\t':
            if (attribute)
                out += "&#9;";
            else
                out += c;
            break;
        case '\n':
            if (attribute)
                out += "&#10;";
            else
                out += c;
            break;
        default: out += c;
        }
    }
}
