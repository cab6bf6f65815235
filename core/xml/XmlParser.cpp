/*
 * Loads XML text into a RapidXML document and lets callers walk, change and print it. Files,
 * buffers and strings all end in ParseCopy, which copies the text into the document's pool, checks
 * its markup, parses it in place, runs the hook and sets the cursor. Navigation and editing work
 * on m_currentNode; while it is null, navigation starts from the first top-level element. Names
 * and values added later are copied into the same pool, so node pointers handed out become invalid
 * once the document is cleared for another load.
 */
#include "core/xml/XmlParser.h"

#include "core/xml/XmlMarkupCheck.h"
#include "core/xml/XmlPrinter.h"

#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>

namespace
{
// Full parse (declaration, comments, DOCTYPE, processing instructions, checked closing tags)
// without data nodes: the first text run of an element becomes its value.
constexpr int kParseFlags = rapidxml::parse_full | rapidxml::parse_no_data_nodes;

// RapidXML measures a name given with size 0 up to its NUL: an empty name is given as "".
const char* NameText(std::string_view name)
{
    // An empty view may hold a null pointer, which RapidXML would take as "any node"; with "" only
    // nodes without a name match.
    return name.empty() ? "" : name.data();
}

// Sibling lookup that also copes with nodes without a parent (the document node, unlinked
// nodes), which RapidXML does not allow to be asked.
XML_PARSER::XmlNode* NextSibling(XML_PARSER::XmlNode* node, const std::string_view* name = nullptr)
{
    if (node == nullptr || node->parent() == nullptr)
    {
        return nullptr;
    }
    return name != nullptr ? node->next_sibling(NameText(*name), name->size()) : node->next_sibling();
}

XML_PARSER::XmlNode* FirstChild(XML_PARSER::XmlNode* node, std::string_view name)
{
    return node->first_node(NameText(name), name.size());
}

// RapidXML parses nested elements recursively; deeper nesting than this is refused so that a
// hostile file cannot exhaust the stack. Real documents stay far below it.
constexpr size_t kMaxNestingDepth = 1000;

CStdStr DescribeFinding(const SXmlMarkupFinding& finding)
{
    const char* reason = "";
    switch (finding.fault)
    {
    case EXmlMarkupFault::NestedTooDeep:
        // The number is spelled out here and has to change together with kMaxNestingDepth.
        reason = "elements nested deeper than 1000 levels";
        break;
    case EXmlMarkupFault::BadCharacterReference:
        reason = "character reference to 0 or without proper digits";
        break;
    case EXmlMarkupFault::BadProcessingInstruction:
        reason = "processing instruction target not followed by a blank, or named xml, or a declaration without "
                 "attributes";
        break;
    case EXmlMarkupFault::None:
        break;
    }
    CStdStr text;
    text.Format("%s (at byte %zu)", reason, finding.offset);
    return text;
}

bool HasElement(XML_PARSER::XmlNode* parent)
{
    for (XML_PARSER::XmlNode* node = parent->first_node(); node != nullptr; node = node->next_sibling())
    {
        if (node->type() == rapidxml::node_element)
        {
            return true;
        }
    }
    return false;
}
} // namespace

XML_PARSER::XML_PARSER() = default;

XML_PARSER::~XML_PARSER() = default;

void XML_PARSER::OnNode()
{
    // VisitNodes clears this flag before its walk and tests it after each call, so an override
    // that called this version would end the walk at that node.
    m_hookless = true;
}

bool XML_PARSER::LoadFile(CStdStr fileName)
{
    // The old document is gone even when the file then cannot be opened.
    RemoveAllNodes();
    std::ifstream file(fileName, std::ios::in | std::ios::binary);
    if (!file.is_open())
    {
        return false;
    }
    std::ostringstream content;
    // An empty file inserts nothing and sets failbit on content, not bad on file; the empty text
    // is then refused by ParseCopy.
    content << file.rdbuf();
    if (file.bad())
    {
        return false;
    }
    return ParseText(content.str());
}

bool XML_PARSER::ParseBuffer(const char* text, size_t size)
{
    // Refused before ParseCopy runs, so the previous document stays as it is.
    if (text == nullptr || size == 0)
    {
        return false;
    }
    return ParseCopy(text, strnlen(text, size));
}

bool XML_PARSER::ParseText(CStdStr text)
{
    // The parameter is a copy outside the pool, so even a text taken from this document survives
    // the clearing in ParseCopy.
    return ParseCopy(text.c_str(), text.size());
}

bool XML_PARSER::ParseCopy(const char* text, size_t length)
{
    // The previous document goes with its pool. RapidXML parses in place and keeps pointers into
    // the text, so the text lives in the pool, which lasts until the next parse.
    RemoveAllNodes();
    // RemoveAllNodes keeps a cursor that stands on the document node; a new parse drops that one
    // too.
    m_currentNode = nullptr;
    m_parseError.clear();
    // With a null source the pool only reserves the bytes; the extra one holds the NUL at which
    // RapidXML stops.
    char* buffer = m_document.allocate_string(nullptr, length + 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';

    // This has to come before the parse, which recurses into nested elements and rewrites the
    // buffer while it reads.
    const SXmlMarkupFinding finding = CheckXmlMarkup(buffer, kMaxNestingDepth);
    if (finding.fault != EXmlMarkupFault::None)
    {
        m_parseError = DescribeFinding(finding);
        return false;
    }
    try
    {
        m_document.parse<kParseFlags>(buffer);
    }
    catch (const rapidxml::parse_error& error)
    {
        // The error points into the buffer, so its distance from the start is the byte offset.
        m_parseError.Format("%s (at byte %zu)", error.what(), static_cast<size_t>(error.where<char>() - buffer));
        return false;
    }
    // A text without any element (empty, blanks, only a declaration or comments) is no document.
    if (!HasElement(&m_document))
    {
        m_parseError = "no element";
        return false;
    }
    VisitNodes();
    // The hook has moved the cursor by now. It starts on the first node of whatever type, which is
    // the declaration when the text has one.
    m_currentNode = m_document.first_node();
    m_currentAttribute = nullptr;
    return true;
}

void XML_PARSER::VisitNodes()
{
    // Without an override the hook does nothing: a walk over a large document costs its time
    // for nothing, so it ends at the first node.
    m_hookless = false;
    XmlNode* node = m_document.first_node();
    while (node != nullptr)
    {
        // The walk follows its own pointer, so an override may move the cursor; it is set again
        // for the next node.
        m_currentNode = node;
        OnNode();
        if (m_hookless)
        {
            return;
        }
        if (node->type() == rapidxml::node_element && node->first_node() != nullptr)
        {
            node = node->first_node();
            continue;
        }
        // Climbs until a node has a next sibling or the document is reached. With a holding b and
        // c, the order is a, b, c; from c the climb passes a and ends at the document. A node that
        // its hook has unlinked has no parent, so the climb gives null and the walk ends there.
        while (node != nullptr && node != &m_document && NextSibling(node) == nullptr)
        {
            node = node->parent();
        }
        node = node != &m_document ? NextSibling(node) : nullptr;
    }
}

void XML_PARSER::RemoveAllNodes()
{
    // Without nodes nothing points into the pool any more: its memory is given back.
    m_document.clear();
    // A cursor left on a removed node would make later additions vanish with it.
    if (m_currentNode != &m_document)
    {
        m_currentNode = nullptr;
    }
    m_currentAttribute = nullptr;
}

const CStdStr& XML_PARSER::GetParseError() const
{
    return m_parseError;
}

bool XML_PARSER::SaveToText(CStdStr* text)
{
    m_saveError.clear();
    if (text == nullptr)
    {
        return false;
    }
    try
    {
        // PrintXml assigns the text as its last step, so an exception on the way, such as a failed
        // allocation, leaves it untouched as well.
        return PrintXml(m_document, text, &m_saveError);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

const CStdStr& XML_PARSER::GetSaveError() const
{
    return m_saveError;
}

// Puts the cursor on the first top-level element, passing over a declaration or comments. Without
// an element it stands on the document node and the answer is null, but the cursor itself is never
// null afterwards, which SetAttribute relies on.
XML_PARSER::XmlNode* XML_PARSER::ResetCursor()
{
    for (XmlNode* node = m_document.first_node(); node != nullptr; node = node->next_sibling())
    {
        if (node->type() == rapidxml::node_element)
        {
            m_currentNode = node;
            return node;
        }
    }
    m_currentNode = &m_document;
    return nullptr;
}

// Going up from the root element reaches the document node, and the next call leaves a null
// cursor. One more call goes through ResetCursor back to the root element.
bool XML_PARSER::GoToParent()
{
    if (m_currentNode == nullptr)
    {
        ResetCursor();
    }
    else
    {
        m_currentNode = m_currentNode->parent();
    }
    return true;
}

bool XML_PARSER::StartNavigation()
{
    return m_currentNode != nullptr || ResetCursor() != nullptr;
}

bool XML_PARSER::GoToChild(std::string_view name)
{
    // From a null cursor the search begins at the root element and looks among its children, so
    // the root's own name is not found this way.
    if (!StartNavigation())
    {
        return false;
    }
    XmlNode* child = FirstChild(m_currentNode, name);
    if (child == nullptr)
    {
        return false;
    }
    m_currentNode = child;
    return true;
}

bool XML_PARSER::GoToNextSibling(std::string_view name)
{
    if (!StartNavigation())
    {
        return false;
    }
    XmlNode* sibling = NextSibling(m_currentNode, &name);
    if (sibling == nullptr)
    {
        return false;
    }
    m_currentNode = sibling;
    return true;
}

// Follows the path from the document node, so its first piece names the root element. Empty pieces
// are skipped: "/a//b/" means the same as "a/b". At each level the first child of that name is
// taken without going back, so "a/b/c" is not found when only the second b holds a c.
XML_PARSER::XmlNode* XML_PARSER::FindElementByPath(CStdStr path)
{
    XmlNode* node = &m_document;
    bool anyPiece = false;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == CStdStr::npos)
        {
            end = path.size();
        }
        if (end > start)
        {
            anyPiece = true;
            node = FirstChild(node, path.substr(start, end - start));
            if (node == nullptr)
            {
                return nullptr;
            }
        }
        start = end + 1;
    }
    // An empty path or "/" gives null instead of the document node, so a node found here always
    // has a parent.
    return anyPiece ? node : nullptr;
}

bool XML_PARSER::SelectElementByPath(CStdStr path)
{
    XmlNode* node = FindElementByPath(path);
    if (node == nullptr)
    {
        return false;
    }
    m_currentNode = node;
    return true;
}

bool XML_PARSER::RemoveElementByPath(CStdStr path)
{
    XmlNode* node = FindElementByPath(path);
    if (node == nullptr)
    {
        return false;
    }
    // Unlinks the node only; its memory stays in the pool until the document is cleared.
    node->parent()->remove_node(node);
    return true;
}

bool XML_PARSER::RemoveChildElement(CStdStr name)
{
    if (m_currentNode == nullptr)
    {
        return false;
    }
    XmlNode* child = FirstChild(m_currentNode, name);
    if (child == nullptr)
    {
        return false;
    }
    m_currentNode->remove_node(child);
    return true;
}

// The tag is compared with its angle brackets and without attributes. Without a cursor the current
// tag is empty, so only an empty text matches.
bool XML_PARSER::IsCurrentElementTag(const CStdStr& tag)
{
    CStdStr current;
    if (m_currentNode != nullptr)
    {
        current.assign(1, '<').append(m_currentNode->name(), m_currentNode->name_size()).append(1, '>');
    }
    return current == tag;
}

CStdStr XML_PARSER::GetCurrentElementText()
{
    if (m_currentNode == nullptr || m_currentNode->type() != rapidxml::node_element)
    {
        return CStdStr();
    }
    return CStdStr(m_currentNode->value(), m_currentNode->value_size());
}

bool XML_PARSER::FindAttribute(std::string_view name)
{
    // A failed search clears the attribute cursor, so GetCurrentAttributeText answers empty and
    // not with the attribute found before. Moving the element cursor does not touch it.
    m_currentAttribute =
        m_currentNode != nullptr ? m_currentNode->first_attribute(NameText(name), name.size()) : nullptr;
    return m_currentAttribute != nullptr;
}

CStdStr XML_PARSER::GetCurrentAttributeText()
{
    if (m_currentAttribute == nullptr)
    {
        return CStdStr();
    }
    return CStdStr(m_currentAttribute->value(), m_currentAttribute->value_size());
}

// RapidXML stores only the pointers it is given, so names and values must live as long as their
// nodes. The size includes the NUL.
char* XML_PARSER::CopyToPool(const CStdStr& text)
{
    return m_document.allocate_string(text.c_str(), text.size() + 1);
}

bool XML_PARSER::AddChildElement(CStdStr name)
{
    XmlNode* parent = m_currentNode;
    if (parent == nullptr)
    {
        parent = m_document.first_node();
        while (parent != nullptr && parent->type() != rapidxml::node_element)
        {
            parent = parent->next_sibling();
        }
        if (parent == nullptr)
        {
            parent = &m_document;
        }
    }
    XmlNode* element = m_document.allocate_node(rapidxml::node_element, CopyToPool(name), nullptr, name.size());
    parent->append_node(element);
    // The cursor moves into the new element, so adding a and then b puts b inside a; GoToParent in
    // between makes them siblings where a has a parent element.
    m_currentNode = element;
    return true;
}

void XML_PARSER::SetNodeAttribute(XmlNode* node, const CStdStr& name, const CStdStr& value)
{
    XmlAttribute* attribute = node->first_attribute(name.c_str(), name.size());
    if (attribute != nullptr)
    {
        // Only the value pointer changes, so the attribute keeps its position; the old value stays
        // in the pool.
        attribute->value(CopyToPool(value), value.size());
        return;
    }
    node->append_attribute(
        m_document.allocate_attribute(CopyToPool(name), CopyToPool(value), name.size(), value.size()));
}

bool XML_PARSER::SetAttribute(CStdStr name, CStdStr value)
{
    if (m_currentNode == nullptr)
    {
        ResetCursor();
    }
    SetNodeAttribute(m_currentNode, name, value);
    return true;
}

bool XML_PARSER::SetElementText(CStdStr text)
{
    if (m_currentNode != nullptr && m_currentNode->type() == rapidxml::node_element)
    {
        // An element that also has children keeps this value, but the printer writes only the
        // children.
        m_currentNode->value(CopyToPool(text), text.size());
    }
    return true;
}

bool XML_PARSER::SetDeclarationAttribute(CStdStr /*nodeName*/, CStdStr name, CStdStr value)
{
    XmlNode* first = m_document.first_node();
    // A declaration is created only while the document has no nodes, so a document built from
    // nothing calls this before its first AddChildElement.
    if (first == nullptr)
    {
        first = m_document.allocate_node(rapidxml::node_declaration);
        m_document.prepend_node(first);
    }
    SetNodeAttribute(first, name, value);
    return true;
}

bool XML_PARSER::ReplaceDeclaredEncoding(CStdStr encoding)
{
    XmlNode* first = m_document.first_node();
    if (first == nullptr || first->type() != rapidxml::node_declaration ||
        first->first_attribute("encoding", 8) == nullptr)
    {
        return false;
    }
    SetNodeAttribute(first, "encoding", encoding);
    return true;
}
