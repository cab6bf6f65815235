// Prints an XML document held by RapidXML in the library's layout (one node per line, one tab per
// nesting level, each attribute after one blank) so that every conformant XML reader gives back
// the characters the document holds: besides the five predefined entities, attribute values
// carry tab, line feed and carriage return as character references (a reader turns them raw into
// blanks), and element texts carry the carriage return so (a reader turns it raw into a line
// feed). A text that XML 1.0 cannot carry at all, a control character other than those three or
// bytes that are not UTF-8, is not printed.
#pragma once

#include <cstddef>
#include <string_view>

#include <rapidxml/rapidxml.hpp>

#include "core/text/StdStr.h"

// The node and everything below it as text; false, with the text untouched and the reason (the
// node, the byte) in error, when a name or text holds what XML 1.0 cannot carry.
bool PrintXml(const rapidxml::xml_node<char>& node, CStdStr* text, CStdStr* error);

// The length of the XML 1.0 character that starts at the position (UTF-8), or 0 when the bytes
// there are none: a control character other than tab, line feed and carriage return, U+FFFE,
// U+FFFF, or bytes that are not well-formed UTF-8.
size_t XmlCharacterLength(std::string_view text, size_t position);

// The text with each byte that is no part of an XML character written as "\xNN", for texts
// (device names, error texts) that are shown, not stored.
CStdStr WithVisibleNonXmlBytes(std::string_view text);
