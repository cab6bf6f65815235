/*
 * Builds a tree of elements, texts and comments in memory and writes it as indented XML. WriteText
 * checks the root and hands each of its children to WritePart, which calls itself for the levels
 * below; the root is a mere container and never appears in the output. The entity table and the
 * set of names without an end tag are filled at construction and steer how texts and childless
 * elements are written.
 */
#include "core/xml/XXMLFile.h"

namespace
{
// A line feed unless the text is still empty, then the indentation.
void NewLine(CStdStr& text, int indentation)
{
    if (!text.empty())
    {
        text += '\n';
    }
    text.append(static_cast<size_t>(indentation), ' ');
}

// Line feeds, carriage returns and tabs become blanks, and every run of blanks one blank.
CStdStr NormaliseBlanks(const CStdStr& content)
{
    CStdStr result;
    for (char character : content)
    {
        if (character == '\n' || character == '\r' || character == '\t')
        {
            character = ' ';
        }
        // A blank is kept only when the result does not already end in one, so "a\t\n b" becomes
        // "a b". Blanks at either end shrink to one but do not vanish.
        if (character != ' ' || result.empty() || result.back() != ' ')
        {
            result += character;
        }
    }
    return result;
}

// Attribute values are written as they are, except the three characters that would end or
// break the quoted value.
void WriteAttributeValue(const CStdStr& value, CStdStr& text)
{
    for (char character : value)
    {
        switch (character)
        {
        case '&':
            text += "&amp;";
            break;
        case '<':
            text += "&lt;";
            break;
        case '"':
            text += "&quot;";
            break;
        default:
            text += character;
            break;
        }
    }
}
} // namespace

// The new element has an empty name until SetName is called. The returned pointer is valid only as
// long as the parent keeps the child.
CXXMLFile::CElement* CXXMLFile::CElement::AddChildElement(CElementPart* parent)
{
    auto* parentElement = dynamic_cast<CElement*>(parent);
    if (parentElement == nullptr)
    {
        return nullptr;
    }
    auto child = std::make_unique<CElement>();
    CElement* result = child.get();
    parentElement->AppendChild(std::move(child));
    return result;
}

void CXXMLFile::CElement::AppendChild(std::unique_ptr<CElementPart> part)
{
    m_children.push_back(std::move(part));
}

void CXXMLFile::CElement::SetAttribute(CStdStr name, CStdStr value)
{
    // A second value for the same name replaces the first. Attributes are written in the order of
    // the map, not in the order they were set.
    m_attributes[std::move(name)] = std::move(value);
}

CXXMLFile::CXXMLFile()
{
    // ResetTree empties the tables that InitTables fills, so it has to run first.
    ResetTree();
    InitTables();
}

CXXMLFile::~CXXMLFile() = default;

void CXXMLFile::ResetTree()
{
    m_entities.clear();
    m_namesWithoutEndTag.clear();
    m_root = std::make_unique<CElement>(kRootName);
}

void CXXMLFile::InitTables()
{
    AddEntity("&amp;", '&');
    AddEntity("&apos;", '\'');
    AddEntity("&gt;", '>');
    AddEntity("&lt;", '<');
    // A blank of a text stays apart from the blanks of the layout as a character reference, which
    // every XML reader reads back as a blank.
    AddEntity("&#32;", ' ');
    AddEntity("&quot;", '"');
    // Kept in lower case because WritePart looks names up in lower case: a childless "BR" is
    // written as "<BR>", other childless elements as "<name/>".
    m_namesWithoutEndTag.insert("br");
}

void CXXMLFile::AddEntity(CStdStr entity, char character)
{
    m_entities[std::move(entity)] = character;
}

CXXMLFile::CElement* CXXMLFile::GetRootElement()
{
    if (!m_root)
    {
        m_root = std::make_unique<CElement>(kRootName);
    }
    return dynamic_cast<CElement*>(m_root.get());
}

void CXXMLFile::SetRoot(std::unique_ptr<CElementPart> root)
{
    m_root = std::move(root);
}

// Errors of an earlier call are dropped first. A null output pointer gives false without a
// message; a root without children gives true and an empty text.
bool CXXMLFile::WriteText(CStdStr* text)
{
    m_errors.clear();
    if (text == nullptr)
    {
        return false;
    }
    if (!m_root)
    {
        m_errors.push_back("Error: NULL tree.");
        return false;
    }
    const auto* root = dynamic_cast<const CElement*>(m_root.get());
    if (root == nullptr)
    {
        m_errors.push_back("Error: tree root is not an Element.");
        return false;
    }
    if (root->GetName() != kRootName)
    {
        m_errors.push_back("Error: tree root is not named ?root?");
        return false;
    }
    text->clear();
    for (const auto& child : root->GetChildren())
    {
        WritePart(*child, 0, false, *text);
    }
    return true;
}

// Each level indents by one blank. An element with a single child puts its end tag right behind
// that child: a text gives "<a>x</a>", an element "<a>", a new line, then " <b/></a>". With more
// children the end tag gets a line of its own.
void CXXMLFile::WritePart(const CElementPart& part, int indentation, bool singleChild, CStdStr& text) const
{
    if (const auto* element = dynamic_cast<const CElement*>(&part))
    {
        NewLine(text, indentation);
        text += "<" + element->GetName();
        for (const auto& [name, value] : element->GetAttributes())
        {
            text += " " + name + "=\"";
            WriteAttributeValue(value, text);
            text += '"';
        }
        const auto& children = element->GetChildren();
        if (children.empty())
        {
            CStdStr lowerName = element->GetName();
            lowerName.ToLower();
            text += m_namesWithoutEndTag.count(lowerName) != 0 ? ">" : "/>";
            return;
        }
        text += '>';
        const bool onlyChild = children.size() == 1;
        for (const auto& child : children)
        {
            WritePart(*child, indentation + 1, onlyChild, text);
        }
        if (!onlyChild)
        {
            NewLine(text, indentation);
        }
        text += "</" + element->GetName() + ">";
        return;
    }
    if (part.GetKind() == CElementPart::kText)
    {
        const CStdStr content = NormaliseBlanks(part.GetName());
        // A text of nothing but blanks is left out, yet it still counts as a child: an element
        // holding just that is written as "<a></a>", not "<a/>".
        if (content.empty() || content == " ")
        {
            return;
        }
        if (!singleChild)
        {
            NewLine(text, indentation);
        }
        WriteEscapedText(content, text);
        return;
    }
    NewLine(text, indentation);
    text += "<!--" + part.GetName() + "-->";
}

void CXXMLFile::WriteEscapedText(const CStdStr& content, CStdStr& text) const
{
    for (char character : content)
    {
        const CStdStr* entity = nullptr;
        // The table is keyed by entity, so the character is searched among the values. Each
        // character of the content is looked at once, so the '&' of an inserted entity is not
        // escaped again: "a & b" becomes "a&#32;&amp;&#32;b".
        for (const auto& [name, replaced] : m_entities)
        {
            if (replaced == character)
            {
                entity = &name;
                break;
            }
        }
        if (entity != nullptr)
        {
            text += *entity;
        }
        else
        {
            text += character;
        }
    }
}
