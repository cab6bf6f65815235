/*
 * Prints a RapidXML tree as indented text and refuses characters that XML cannot hold. PrintXml
 * runs a CPrinter over a buffer of its own, in which Node chooses the form by node type and
 * recurses through Element and Children. Names and values pass through Text, which escapes them
 * for their place or describes the bad byte in m_fault; Refuse then adds whose text it was, and
 * false travels back up. Output written before a refusal is dropped, because the caller's text is
 * assigned only after a full success.
 */
#include "core/xml/XmlPrinter.h"

#include "core/text/Utf8.h"

#include <cstdint>

namespace
{
using XmlNode = rapidxml::xml_node<char>;

// Where a text stands, which decides what it must escape.
enum class EPlace
{
    ElementText,
    // An attribute value in double quotes, or in apostrophes when it holds a double quote.
    DoubleQuoted,
    SingleQuoted,
    // Names, comments, processing instructions, the DOCTYPE: written as they are.
    Markup,
};

bool InAttribute(EPlace place)
{
    return place == EPlace::DoubleQuoted || place == EPlace::SingleQuoted;
}

// The reference for a one-byte character at the place, or null when it is written as it is.
const char* Reference(char character, EPlace place)
{
    if (place == EPlace::Markup)
    {
        return nullptr;
    }
    switch (character)
    {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    case '"':
        // Attributes picks double quotes only for values without one, so this reference is needed
        // in element text alone.
        return place == EPlace::SingleQuoted ? nullptr : "&quot;";
    case '\'':
        return place == EPlace::DoubleQuoted ? nullptr : "&apos;";
    case '\t':
        // A parser following the XML standard turns a raw tab or line break in an attribute value
        // into a space; the reference keeps the character.
        return InAttribute(place) ? "&#9;" : nullptr;
    case '\n':
        return InAttribute(place) ? "&#10;" : nullptr;
    case '\r':
        // Line end handling in XML parsers turns a raw carriage return into a line feed, in
        // element text as well, so it is escaped in both places.
        return "&#13;";
    default:
        return nullptr;
    }
}

std::string_view NameOf(const XmlNode& node)
{
    return std::string_view(node.name(), node.name_size());
}

std::string_view ValueOf(const XmlNode& node)
{
    return std::string_view(node.value(), node.value_size());
}

class CPrinter
{
public:
    // Keeps a reference, so the output string must outlive the printer.
    explicit CPrinter(CStdStr& out) : m_out(out) {}

    bool Node(const XmlNode& node, int depth);
    const CStdStr& Error() const { return m_error; }

private:
    bool Children(const XmlNode& node, int depth);
    bool Attributes(const XmlNode& node);
    bool Element(const XmlNode& node, int depth);
    // Appends the text escaped for its place; false at the first byte that is no part of an XML
    // character, which the fault then describes.
    bool Text(std::string_view text, EPlace place);
    // Appends the node's value between the opening and the closing markup.
    bool Markup(const XmlNode& node, const char* open, const char* close, const char* what);
    // Keeps the reason of a refused text (what names it) and answers false.
    bool Refuse(const XmlNode& node, const std::string& what);
    void Indent(int depth) { m_out.append(static_cast<size_t>(depth), '\t'); }

    CStdStr& m_out;
    // Set by a failing Text and read by the Refuse that follows it; m_error is the finished
    // message.
    CStdStr m_fault;
    CStdStr m_error;
};

bool CPrinter::Node(const XmlNode& node, int depth)
{
    bool printed = true;
    switch (node.type())
    {
    case rapidxml::node_document:
        printed = Children(node, depth);
        break;
    case rapidxml::node_element:
        printed = Element(node, depth);
        break;
    case rapidxml::node_data:
        Indent(depth);
        // Refuse answers false, so the whole expression is false exactly when the text was
        // refused, with the reason already kept.
        printed = Text(ValueOf(node), EPlace::ElementText) || Refuse(node, "the text");
        break;
    case rapidxml::node_cdata:
        Indent(depth);
        printed = Markup(node, "<![CDATA[", "]]>", "the CDATA section");
        break;
    case rapidxml::node_declaration:
        Indent(depth);
        m_out += "<?xml";
        printed = Attributes(node);
        m_out += "?>";
        break;
    case rapidxml::node_comment:
        Indent(depth);
        printed = Markup(node, "<!--", "-->", "the comment");
        break;
    case rapidxml::node_doctype:
        Indent(depth);
        printed = Markup(node, "<!DOCTYPE ", ">", "the DOCTYPE");
        break;
    case rapidxml::node_pi:
        Indent(depth);
        m_out += "<?";
        printed = Text(NameOf(node), EPlace::Markup) || Refuse(node, "the target");
        m_out += ' ';
        // The value is tried only after a good target, so the reason kept for the target is not
        // replaced.
        printed = printed && (Text(ValueOf(node), EPlace::Markup) || Refuse(node, "the instruction"));
        m_out += "?>";
        break;
    }
    // Ends the document node as well, so a printed document closes with an empty line after its
    // last node.
    m_out += '\n';
    return printed;
}

bool CPrinter::Markup(const XmlNode& node, const char* open, const char* close, const char* what)
{
    m_out += open;
    const bool printed = Text(ValueOf(node), EPlace::Markup) || Refuse(node, what);
    m_out += close;
    return printed;
}

bool CPrinter::Children(const XmlNode& node, int depth)
{
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        // Stopping at the first refusal keeps its message, which a later one would overwrite.
        if (!Node(*child, depth))
        {
            return false;
        }
    }
    return true;
}

bool CPrinter::Attributes(const XmlNode& node)
{
    for (const auto* attribute = node.first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
    {
        const std::string_view name(attribute->name(), attribute->name_size());
        const std::string_view value(attribute->value(), attribute->value_size());
        // A value holding a double quote goes into apostrophes, and its own apostrophes are
        // escaped. The value a"b'c is written between apostrophes with the double quote as it is
        // and the inner apostrophe as a reference.
        const bool single = value.find('"') != std::string_view::npos;
        const char quote = single ? '\'' : '"';
        m_out += ' ';
        if (!Text(name, EPlace::Markup))
        {
            return Refuse(node, "the name of an attribute");
        }
        m_out.append(1, '=').append(1, quote);
        if (!Text(value, single ? EPlace::SingleQuoted : EPlace::DoubleQuoted))
        {
            return Refuse(node, "the value of attribute \"" + std::string(name) + "\"");
        }
        m_out += quote;
    }
    return true;
}

// Takes one of three forms: a single empty tag without value and children, the value between two
// tags on one line, or the children on lines of their own one level deeper. No blanks are added
// around a value, since they would be read back as part of it.
bool CPrinter::Element(const XmlNode& node, int depth)
{
    Indent(depth);
    m_out += '<';
    if (!Text(NameOf(node), EPlace::Markup))
    {
        return Refuse(node, "the name");
    }
    if (!Attributes(node))
    {
        return false;
    }
    if (node.value_size() == 0 && node.first_node() == nullptr)
    {
        m_out += "/>";
        return true;
    }
    m_out += '>';
    if (node.first_node() == nullptr)
    {
        if (!Text(ValueOf(node), EPlace::ElementText))
        {
            return Refuse(node, "the text");
        }
    }
    else
    {
        // An element with children is written without its value.
        m_out += '\n';
        if (!Children(node, depth + 1))
        {
            return false;
        }
        Indent(depth);
    }
    // The name can go out directly here, because Text has already accepted it for the opening tag
    // and names are not escaped.
    m_out.append("</").append(NameOf(node)).append(1, '>');
    return true;
}

bool CPrinter::Text(std::string_view text, EPlace place)
{
    // Characters that stay as they are go out in runs.
    size_t run = 0;
    size_t position = 0;
    while (position < text.size())
    {
        const size_t length = XmlCharacterLength(text, position);
        if (length == 0)
        {
            const auto byte = static_cast<unsigned char>(text[position]);
            uint32_t codePoint = 0;
            // A length of 0 has three causes, told apart here. Below 0x80 it can only be a control
            // character; a sequence that still decodes is U+FFFE or U+FFFF; what is left is not
            // UTF-8.
            if (byte < 0x80)
            {
                m_fault.Format("the control character 0x%02X at byte %zu", byte, position);
            }
            else if (DecodeUtf8(text, position, &codePoint) != 0)
            {
                m_fault.Format("the non-character U+%04X at byte %zu", codePoint, position);
            }
            else
            {
                m_fault.Format("the byte 0x%02X at byte %zu, which is not UTF-8", byte, position);
            }
            return false;
        }
        if (const char* reference = length == 1 ? Reference(text[position], place) : nullptr; reference != nullptr)
        {
            // For "a<b" the bracket at position 1 sends out "a" and the reference, and run becomes
            // 2; the append after the loop adds "b".
            m_out.append(text.substr(run, position - run)).append(reference);
            run = position + 1;
        }
        position += length;
    }
    m_out.append(text.substr(run));
    return true;
}

// Call it straight after a failed Text, while m_fault still belongs to that text. The byte
// position in the message counts from the start of the refused name or value, not from the start
// of the document.
bool CPrinter::Refuse(const XmlNode& node, const std::string& what)
{
    const std::string owner = node.type() == rapidxml::node_element ? "element \"" + std::string(NameOf(node)) + "\""
                              : node.type() == rapidxml::node_declaration ? "the declaration"
                                                                           : "a node";
    m_error.Format("%s of %s holds %s, which XML cannot carry", what.c_str(), owner.c_str(), m_fault.c_str());
    return false;
}
} // namespace

// The error pointer may be null, but text may not: it is written without a test, and SaveToText
// checks it beforehand.
bool PrintXml(const rapidxml::xml_node<char>& node, CStdStr* text, CStdStr* error)
{
    CStdStr printed;
    CPrinter printer(printed);
    if (!printer.Node(node, 0))
    {
        if (error != nullptr)
        {
            *error = printer.Error();
        }
        return false;
    }
    *text = std::move(printed);
    return true;
}

// Gives the number of bytes of the character at the position, or 0 when no XML character starts
// there. The position must lie inside the text, since the byte is read unchecked.
size_t XmlCharacterLength(std::string_view text, size_t position)
{
    const auto byte = static_cast<unsigned char>(text[position]);
    if (byte < 0x20)
    {
        return byte == '\t' || byte == '\n' || byte == '\r' ? 1 : 0;
    }
    if (byte < 0x80)
    {
        return 1;
    }
    uint32_t codePoint = 0;
    const size_t length = DecodeUtf8(text, position, &codePoint);
    // A failed decoding gives length 0 and passes through here; the two non-characters decode well
    // and are turned into 0.
    return codePoint == 0xFFFE || codePoint == 0xFFFF ? 0 : length;
}

CStdStr WithVisibleNonXmlBytes(std::string_view text)
{
    CStdStr visible;
    size_t position = 0;
    while (position < text.size())
    {
        const size_t length = XmlCharacterLength(text, position);
        if (length == 0)
        {
            CStdStr escaped;
            escaped.Format("\\x%02X", static_cast<unsigned char>(text[position]));
            visible += escaped;
            // Moves on by one byte only, so U+FFFF, stored as EF BF BF, comes out as three
            // escapes, and reading resumes at the next good character.
            ++position;
        }
        else
        {
            visible.append(text.substr(position, length));
            position += length;
        }
    }
    return visible;
}
