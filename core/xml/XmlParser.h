// XML_PARSER: an XML document over RapidXML with its memory pool, one element cursor and one
// attribute cursor; loads from a file or a text, prints back to text and navigates by name.
// The document carries its first 64 KiB pool block inside itself: create it on the heap.
#pragma once

#include <cstddef>
#include <string_view>

#include <rapidxml/rapidxml.hpp>

#include "core/text/StdStr.h"

class CXmlHandle;

class XML_PARSER
{
public:
    using XmlNode = rapidxml::xml_node<char>;
    using XmlAttribute = rapidxml::xml_attribute<char>;

    XML_PARSER();
    virtual ~XML_PARSER();
    XML_PARSER(const XML_PARSER&) = delete;
    XML_PARSER& operator=(const XML_PARSER&) = delete;

    // Hook called for every node, in document order, after a successful parse; the element
    // cursor is on the node. Does nothing here (an override does not call this one).
    virtual void OnNode();

    bool LoadFile(CStdStr fileName);
    // Parses the text up to its first NUL, never beyond size bytes; the text must not lie in this
    // document's own memory, which a parse gives back. The previous document is removed first.
    bool ParseBuffer(const char* text, size_t size);
    bool ParseText(CStdStr text);
    // Why the last parse failed, with the byte offset where it did; empty after a success.
    const CStdStr& GetParseError() const;
    // Prints the document; false, with the text untouched, when a text of it is one that XML
    // cannot carry (see XmlPrinter.h).
    bool SaveToText(CStdStr* text);
    // Why the last print failed; empty after a success.
    const CStdStr& GetSaveError() const;

    XmlNode* ResetCursor();
    bool GoToParent();
    bool GoToChild(std::string_view name);
    bool GoToNextSibling(std::string_view name);
    XmlNode* FindElementByPath(CStdStr path);
    bool SelectElementByPath(CStdStr path);
    bool RemoveElementByPath(CStdStr path);
    bool RemoveChildElement(CStdStr name);

    bool IsCurrentElementTag(const CStdStr& tag);
    CStdStr GetCurrentElementText();
    bool FindAttribute(std::string_view name);
    CStdStr GetCurrentAttributeText();

    bool AddChildElement(CStdStr name);
    bool SetAttribute(CStdStr name, CStdStr value);
    bool SetElementText(CStdStr text);
    bool SetDeclarationAttribute(CStdStr nodeName, CStdStr name, CStdStr value);
    // When the document begins with a declaration that names an encoding, names this one
    // instead (a document converted to UTF-8 must not go on declaring its old encoding); false
    // when there is no such declaration.
    bool ReplaceDeclaredEncoding(CStdStr encoding);

private:
    friend class CXmlHandle;

    bool ParseCopy(const char* text, size_t length);
    void VisitNodes();
    void RemoveAllNodes();
    bool StartNavigation();
    char* CopyToPool(const CStdStr& text);
    void SetNodeAttribute(XmlNode* node, const CStdStr& name, const CStdStr& value);

    rapidxml::xml_document<char> m_document;
    XmlNode* m_currentNode = nullptr;
    XmlAttribute* m_currentAttribute = nullptr;
    CStdStr m_parseError;
    CStdStr m_saveError;
    // Set by OnNode as defined here: the hook is not overridden, so the walk stops.
    bool m_hookless = false;
};
