// Fuzz target: the small XML tree's writer. The input shapes a tree of elements, attributes and
// texts; attribute values and texts take the input's bytes as they are (a NUL, which no document
// holds, stands for '&'), names are made of name characters. The written text must parse, with
// the library's reader and as a plain XML document, into the same tree: names and attribute
// values byte for byte, and texts as the writer lays them out (line feeds, carriage returns and
// tabs as blanks, runs of blanks as one; a blank-only text written as nothing). Texts that share
// their element with other parts stand on their own indented lines, so for them the blanks are
// not compared. Comments and the end-tag-less "br" element, which no caller makes, are left out.
#include "core/xml/XXMLFile.h"
#include "core/xml/XmlParser.h"
#include "tests/fuzz/FuzzCheck.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace
{
using CElement = CXXMLFile::CElement;
using CElementPart = CXXMLFile::CElementPart;

constexpr size_t kMaxDepth = 24;
constexpr size_t kMaxParts = 512;

class CShaper
{
public:
    CShaper(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool AtEnd() const { return m_position >= m_size; }
    uint8_t Byte() { return AtEnd() ? 0 : m_data[m_position++]; }

    CStdStr Bytes()
    {
        CStdStr text;
        for (size_t count = Byte() % 24; count > 0 && !AtEnd(); --count)
        {
            const char character = static_cast<char>(Byte());
            text += character == '\0' ? '&' : character;
        }
        return text;
    }

    CStdStr Name()
    {
        static const char kFirst[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
        static const char kOther[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789.-";
        CStdStr name(1, kFirst[Byte() % (sizeof(kFirst) - 1)]);
        for (size_t count = Byte() % 8; count > 0 && !AtEnd(); --count)
        {
            name += kOther[Byte() % (sizeof(kOther) - 1)];
        }
        CStdStr lower = name;
        lower.ToLower();
        return lower == "br" ? name + "_" : name;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// The text the writer makes of a text part: line feeds, carriage returns and tabs as blanks, runs
// of blanks as one blank, nothing for an empty or blank-only text.
std::string LaidOut(const CStdStr& content)
{
    std::string result;
    for (char character : content)
    {
        if (character == '\n' || character == '\r' || character == '\t')
        {
            character = ' ';
        }
        if (character != ' ' || result.empty() || result.back() != ' ')
        {
            result += character;
        }
    }
    return result == " " ? std::string() : result;
}

std::string WithoutBlanks(const std::string& text)
{
    std::string result;
    for (char character : text)
    {
        if (character != ' ' && character != '\n')
        {
            result += character;
        }
    }
    return result;
}

// Builds the tree: each step adds a child element and enters it, adds a sibling element, sets an
// attribute, adds a text, or leaves the current element.
void Shape(CShaper& shaper, CElement* root)
{
    std::vector<CElement*> path{root};
    size_t parts = 0;
    while (!shaper.AtEnd() && parts < kMaxParts)
    {
        CElement* current = path.back();
        switch (shaper.Byte() % 5)
        {
        case 0:
        case 1:
        {
            CElement* child = CElement::AddChildElement(current);
            child->SetName(shaper.Name());
            ++parts;
            if (path.size() < kMaxDepth)
            {
                path.push_back(child);
            }
            break;
        }
        case 2:
            if (current != root)
            {
                const CStdStr name = shaper.Name();
                current->SetAttribute(name, shaper.Bytes());
            }
            break;
        case 3:
            // Text belongs inside an element: a document holds nothing but elements at its top.
            if (current != root)
            {
                current->AppendChild(std::make_unique<CElementPart>(CElementPart::kText, shaper.Bytes()));
                ++parts;
            }
            break;
        default:
            if (path.size() > 1)
            {
                path.pop_back();
            }
            break;
        }
    }
}

std::string NameOf(const rapidxml::xml_base<char>* node)
{
    return std::string(node->name(), node->name_size());
}

void Compare(const CElement& expected, const rapidxml::xml_node<char>* parsed)
{
    FuzzCheck(parsed->type() == rapidxml::node_element, "an element comes back as an element");
    FuzzCheck(NameOf(parsed) == expected.GetName(), "an element keeps its name");
    const rapidxml::xml_attribute<char>* attribute = parsed->first_attribute();
    for (const auto& [name, value] : expected.GetAttributes())
    {
        FuzzCheck(attribute != nullptr, "every attribute comes back");
        FuzzCheck(NameOf(attribute) == name, "attributes keep their names and order");
        FuzzCheck(std::string(attribute->value(), attribute->value_size()) == value,
                  "an attribute keeps its value byte for byte");
        attribute = attribute->next_attribute();
    }
    FuzzCheck(attribute == nullptr, "no attribute is added");

    std::vector<const CElement*> elements;
    std::string texts;
    for (const auto& child : expected.GetChildren())
    {
        if (child->GetKind() == CElementPart::kElement)
        {
            elements.push_back(static_cast<const CElement*>(child.get()));
        }
        else
        {
            texts += LaidOut(child->GetName());
        }
    }
    std::string parsedTexts;
    size_t index = 0;
    for (const rapidxml::xml_node<char>* node = parsed->first_node(); node != nullptr; node = node->next_sibling())
    {
        if (node->type() == rapidxml::node_data)
        {
            parsedTexts += std::string(node->value(), node->value_size());
            continue;
        }
        FuzzCheck(index < elements.size(), "no element is added");
        Compare(*elements[index++], node);
    }
    FuzzCheck(index == elements.size(), "every child element comes back");
    if (expected.GetChildren().size() == 1 && elements.empty())
    {
        FuzzCheck(parsedTexts == texts, "a lone text comes back as laid out, blanks included");
    }
    else
    {
        FuzzCheck(WithoutBlanks(parsedTexts) == WithoutBlanks(texts), "texts come back in order");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CXXMLFile file;
    CShaper shaper(data, size);
    Shape(shaper, file.GetRootElement());
    CStdStr text;
    FuzzCheck(file.WriteText(&text), "a tree under the root is written");

    if (!text.empty())
    {
        auto parser = std::make_unique<XML_PARSER>();
        FuzzCheck(parser->ParseText(text), "the library's reader reads what the writer wrote");
    }

    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    auto document = std::make_unique<rapidxml::xml_document<char>>();
    try
    {
        document->parse<rapidxml::parse_validate_closing_tags>(buffer.data());
    }
    catch (const rapidxml::parse_error&)
    {
        FuzzCheck(false, "the written text is an XML document");
    }
    const rapidxml::xml_node<char>* node = document->first_node();
    for (const auto& child : file.GetRootElement()->GetChildren())
    {
        FuzzCheck(node != nullptr, "every top-level element comes back");
        Compare(static_cast<const CElement&>(*child), node);
        node = node->next_sibling();
    }
    FuzzCheck(node == nullptr, "no top-level part is added");
    return 0;
}
