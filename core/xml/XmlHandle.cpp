/*
 * Reads and changes an XML document through one cursor, the parser's current node. Calls that go
 * to an element leave the cursor there for the next call, while those that fetch or count child
 * elements step down and come back up, so they can be called in any order on the same element. A
 * borrowed document shares its cursor with whoever else uses it. Without a document, some calls
 * return false and others true with nothing done.
 */
#include "core/xml/XmlHandle.h"

#include <string>

#include "core/xml/XmlNumberText.h"

CXmlHandle::CXmlHandle() : m_parser(new XML_PARSER)
{
}

CXmlHandle::~CXmlHandle()
{
    // A borrowed document belongs to someone else and is left alone.
    if (!m_borrowed)
    {
        delete m_parser;
    }
}

void CXmlHandle::AttachParser(XML_PARSER* parser)
{
    // Attaching the document already held must not delete it: ownership stays as it was and only
    // the cursor is reset.
    if (parser != m_parser)
    {
        if (!m_borrowed)
        {
            delete m_parser;
        }
        m_parser = parser;
        // Set for null too; the document owned before is gone by now, and later calls must not
        // delete what is attached here.
        m_borrowed = true;
    }
    if (m_parser != nullptr)
    {
        m_parser->ResetCursor();
    }
}

bool CXmlHandle::ParseBuffer(const char* text, size_t size)
{
    if (m_parser == nullptr)
    {
        return false;
    }
    // The old content goes before parsing starts, so it is lost even when the new text fails to
    // parse.
    m_parser->RemoveAllNodes();
    return m_parser->ParseBuffer(text, size);
}

bool CXmlHandle::ResetCursor()
{
    if (m_parser != nullptr)
    {
        m_parser->ResetCursor();
    }
    return true;
}

// The index counts from 0 among the children of that name: index 2 goes to the first one and then
// two siblings on. A negative index acts like 0. On success the cursor stays on the child, and the
// caller has to go back up.
bool CXmlHandle::GoToChildElement(std::string_view name, int index)
{
    if (m_parser == nullptr || !m_parser->GoToChild(name))
    {
        return false;
    }
    for (int step = 0; step < index; ++step)
    {
        if (!m_parser->GoToNextSibling(name))
        {
            // The cursor already stands on a child here, so it goes up again to where the call
            // began.
            m_parser->GoToParent();
            return false;
        }
    }
    return true;
}

bool CXmlHandle::HasChildElement(std::string_view name, int index)
{
    if (!GoToChildElement(name, index))
    {
        return false;
    }
    m_parser->GoToParent();
    return true;
}

bool CXmlHandle::GoToNextSiblingElement(std::string_view name)
{
    return m_parser != nullptr && m_parser->GoToNextSibling(name);
}

bool CXmlHandle::GoToNextElement()
{
    // The parent is checked because rapidxml requires one before a node may be asked for its
    // sibling.
    if (m_parser == nullptr || m_parser->m_currentNode == nullptr || m_parser->m_currentNode->parent() == nullptr)
    {
        return false;
    }
    for (XML_PARSER::XmlNode* node = m_parser->m_currentNode->next_sibling(); node != nullptr;
         node = node->next_sibling())
    {
        if (node->type() == rapidxml::node_element)
        {
            m_parser->m_currentNode = node;
            return true;
        }
    }
    return false;
}

bool CXmlHandle::GoToParentElement()
{
    return m_parser == nullptr || m_parser->GoToParent();
}

// Counts nodes of every type from 0, so texts and comments take up positions as well. *name is
// written only on success.
bool CXmlHandle::GoToChildByPosition(int position, CStdStr* name)
{
    if (m_parser == nullptr)
    {
        return false;
    }
    if (m_parser->m_currentNode == nullptr)
    {
        m_parser->ResetCursor();
    }
    const XML_PARSER::XmlNode* parent = m_parser->m_currentNode;
    if (parent == nullptr || parent->first_node() == nullptr)
    {
        return false;
    }
    // The cursor ends where it started, on the parent of the node reached.
    const XML_PARSER::XmlNode* node = parent->first_node();
    for (int step = 0; step < position; ++step)
    {
        node = node->next_sibling();
        if (node == nullptr)
        {
            return false;
        }
    }
    *name = CStdStr(node->name(), node->name_size());
    return true;
}

// Gives true in every case: with no document, no current node or a node that is not an element,
// the text is merely emptied.
bool CXmlHandle::GetElementText(CStdStr* text)
{
    const XML_PARSER::XmlNode* node = m_parser != nullptr ? m_parser->m_currentNode : nullptr;
    if (node == nullptr || node->type() != rapidxml::node_element)
    {
        text->clear();
    }
    else
    {
        // In place: a text read again and again into one string reuses its room.
        text->assign(node->value(), node->value_size());
    }
    return true;
}

bool CXmlHandle::GetAttributeText(std::string_view name, CStdStr* text)
{
    std::string_view view;
    if (!GetAttributeView(name, &view))
    {
        return false;
    }
    text->assign(view);
    return true;
}

// Relies on FindAttribute leaving the attribute it found in m_currentAttribute. *text keeps its
// old value when the attribute is missing.
bool CXmlHandle::GetAttributeView(std::string_view name, std::string_view* text)
{
    if (m_parser == nullptr || !m_parser->FindAttribute(name))
    {
        return false;
    }
    *text = std::string_view(m_parser->m_currentAttribute->value(), m_parser->m_currentAttribute->value_size());
    return true;
}

template <typename T>
bool CXmlHandle::GetAttributeNumber(std::string_view name, T* value, bool (*convert)(CStdStr, T*))
{
    // False has two causes, a missing attribute or a text that the converter refuses; the result
    // does not tell them apart.
    CStdStr text;
    return GetAttributeText(name, &text) && convert(text, value);
}

bool CXmlHandle::GetAttributeInt8(std::string_view name, int8_t* value)
{
    return GetAttributeNumber(name, value, XmlTextToInt8);
}

bool CXmlHandle::GetAttributeInt16(std::string_view name, int16_t* value)
{
    return GetAttributeNumber(name, value, XmlTextToInt16);
}

bool CXmlHandle::GetAttributeInt32(std::string_view name, int32_t* value)
{
    return GetAttributeNumber(name, value, XmlTextToInt32);
}

bool CXmlHandle::GetAttributeInt64(std::string_view name, int64_t* value)
{
    return GetAttributeNumber(name, value, XmlTextToInt64);
}

// The hexadecimal text as a 32-bit number, cut to the width of the output.
template <typename T>
bool CXmlHandle::GetAttributeHex(std::string_view name, T* value)
{
    CStdStr text;
    if (!GetAttributeText(name, &text))
    {
        return false;
    }
    *value = static_cast<T>(XmlStrtol32(text.c_str(), 16));
    return true;
}

// A text of "1FF" gives 0xFF here, since the upper bits are cut. True means only that the
// attribute exists; the text itself is not checked.
bool CXmlHandle::GetAttributeHexUInt8(std::string_view name, uint8_t* value)
{
    return GetAttributeHex(name, value);
}

bool CXmlHandle::GetAttributeHexUInt16(std::string_view name, uint16_t* value)
{
    return GetAttributeHex(name, value);
}

bool CXmlHandle::GetChildElementText(std::string_view name, int index, CStdStr* text)
{
    if (!GoToChildElement(name, index))
    {
        return false;
    }
    GetElementText(text);
    // Undoes the step down of GoToChildElement, whose success also shows that there is a document.
    m_parser->GoToParent();
    return true;
}

template <typename T>
bool CXmlHandle::GetChildElementNumber(std::string_view name, T* value, bool (*convert)(CStdStr, T*))
{
    CStdStr text;
    // Reads the first child of that name; further ones are ignored.
    return GetChildElementText(name, 0, &text) && convert(text, value);
}

bool CXmlHandle::GetChildElementInt8(std::string_view name, int8_t* value)
{
    return GetChildElementNumber(name, value, XmlTextToInt8);
}

bool CXmlHandle::GetChildElementInt16(std::string_view name, int16_t* value)
{
    return GetChildElementNumber(name, value, XmlTextToInt16);
}

bool CXmlHandle::GetChildElementInt32(std::string_view name, int32_t* value)
{
    return GetChildElementNumber(name, value, XmlTextToInt32);
}

bool CXmlHandle::GetChildElementBool(std::string_view name, bool* value)
{
    CStdStr text;
    if (!GetChildElementText(name, 0, &text))
    {
        return false;
    }
    // Upper and lower case are alike, so "TRUE" is accepted. Other texts, "1" among them, give
    // false and leave *value as it was.
    text.ToLower();
    if (text == "true" || text == "false")
    {
        *value = text == "true";
        return true;
    }
    return false;
}

int CXmlHandle::CountChildElements(std::string_view name)
{
    if (m_parser == nullptr || !m_parser->GoToChild(name))
    {
        return 0;
    }
    // GoToChild already stands on the first match, so counting starts at 1.
    int count = 1;
    while (m_parser->GoToNextSibling(name))
    {
        ++count;
    }
    m_parser->GoToParent();
    return count;
}

int CXmlHandle::CountGrandChildElements(std::string_view childName, std::string_view grandChildName)
{
    if (m_parser == nullptr || !m_parser->GoToChild(childName))
    {
        return 0;
    }
    int count = 0;
    do
    {
        // CountChildElements has to leave the cursor on the child it was called on, or the step to
        // the next sibling would start from the wrong node. Two children with 2 and 3 matches give
        // 5.
        count += CountChildElements(grandChildName);
    } while (m_parser->GoToNextSibling(childName));
    m_parser->GoToParent();
    return count;
}

// Without a document this gives true and writes nothing, as do SetElementText and CloseElement;
// SetAttributeText gives false instead.
bool CXmlHandle::AddChildElement(CStdStr name)
{
    return m_parser == nullptr || m_parser->AddChildElement(std::move(name));
}

bool CXmlHandle::SetElementText(CStdStr text)
{
    return m_parser == nullptr || m_parser->SetElementText(std::move(text));
}

bool CXmlHandle::CloseElement()
{
    if (m_parser == nullptr)
    {
        return true;
    }
    const XML_PARSER::XmlNode* node = m_parser->m_currentNode;
    // On a top-level element the cursor stays put instead of climbing to the document node, so a
    // surplus call at the end of writing does no harm.
    const bool topLevelElement = node != nullptr && node->type() == rapidxml::node_element &&
                                 node->parent() == &m_parser->m_document;
    if (!topLevelElement)
    {
        m_parser->GoToParent();
    }
    return true;
}

// All three steps run whatever the earlier ones returned, so the element is closed even when its
// text could not be set. The text goes to the element just added, which must be the current one by
// then.
bool CXmlHandle::AddTextElement(CStdStr name, CStdStr text)
{
    const bool added = AddChildElement(std::move(name));
    const bool textSet = SetElementText(std::move(text));
    const bool closed = CloseElement();
    return added && textSet && closed;
}

bool CXmlHandle::SetAttributeText(CStdStr name, CStdStr value)
{
    return m_parser != nullptr && m_parser->SetAttribute(std::move(name), std::move(value));
}

bool CXmlHandle::SetAttributeUInt8(CStdStr name, uint8_t value)
{
    return SetAttributeText(std::move(name), std::to_string(static_cast<unsigned int>(value)));
}

bool CXmlHandle::SetAttributeUInt16(CStdStr name, uint16_t value)
{
    return SetAttributeText(std::move(name), std::to_string(static_cast<unsigned int>(value)));
}

bool CXmlHandle::SetAttributeUInt32(CStdStr name, uint32_t value)
{
    return SetAttributeText(std::move(name), std::to_string(value));
}

bool CXmlHandle::RemoveElement(CStdStr path)
{
    return m_parser != nullptr && m_parser->RemoveElementByPath(std::move(path));
}

bool CXmlHandle::RemoveCurrentElement()
{
    XML_PARSER::XmlNode* node = m_parser != nullptr ? m_parser->m_currentNode : nullptr;
    // An element directly below the document is refused, as is a cursor that is not on an element.
    if (node == nullptr || node->type() != rapidxml::node_element || node->parent() == nullptr ||
        node->parent() == &m_parser->m_document)
    {
        return false;
    }
    // The cursor has to move before the node is unlinked, because afterwards the node no longer
    // leads to its siblings or its parent.
    const bool followed = GoToNextElement();
    if (!followed)
    {
        m_parser->m_currentNode = node->parent();
    }
    node->parent()->remove_node(node);
    // The current attribute may belong to the removed element, so it is forgotten.
    m_parser->m_currentAttribute = nullptr;
    return followed;
}

bool CXmlHandle::RemoveChildElement(CStdStr name)
{
    return m_parser != nullptr && m_parser->RemoveChildElement(std::move(name));
}

// Has to come before any element is added, since it empties the document first.
bool CXmlHandle::WriteDeclaration()
{
    if (m_parser == nullptr)
    {
        return false;
    }
    m_parser->RemoveAllNodes();
    m_parser->SetDeclarationAttribute("xml", "version", "1.0");
    m_parser->SetDeclarationAttribute("xml", "encoding", "utf-8");
    return true;
}
