// CXmlHandle: what the XML readers and writers hold. It owns an XML_PARSER document or borrows
// one, and offers typed read helpers (texts, numbers, Boolean values, counts) and write helpers
// (elements, texts, attributes, the declaration).
#pragma once

#include <cstddef>
#include <string_view>
#include <cstdint>

#include "core/text/StdStr.h"
#include "core/xml/XmlParser.h"

class CXmlHandle
{
public:
    CXmlHandle();
    ~CXmlHandle();
    CXmlHandle(const CXmlHandle&) = delete;
    CXmlHandle& operator=(const CXmlHandle&) = delete;

    // Deletes the owned document, if any, and borrows the given one, which must outlive the
    // handle; null leaves the handle without a document.
    void AttachParser(XML_PARSER* parser);

    const CStdStr& GetFileName() const { return m_fileName; }
    void SetFileName(CStdStr fileName) { m_fileName = std::move(fileName); }

    bool ParseBuffer(const char* text, size_t size);

    bool ResetCursor();
    bool GoToChildElement(std::string_view name, int index);
    bool HasChildElement(std::string_view name, int index);
    bool GoToNextSiblingElement(std::string_view name);
    // The next sibling element, whatever its name; false (the cursor unchanged) when there is none.
    bool GoToNextElement();
    bool GoToParentElement();
    bool GoToChildByPosition(int position, CStdStr* name);

    bool GetElementText(CStdStr* text);
    bool GetAttributeText(std::string_view name, CStdStr* text);
    // The attribute's text where the document holds it, valid until the document changes.
    bool GetAttributeView(std::string_view name, std::string_view* text);
    bool GetAttributeInt8(std::string_view name, int8_t* value);
    bool GetAttributeInt16(std::string_view name, int16_t* value);
    bool GetAttributeInt32(std::string_view name, int32_t* value);
    bool GetAttributeInt64(std::string_view name, int64_t* value);
    bool GetAttributeHexUInt8(std::string_view name, uint8_t* value);
    bool GetAttributeHexUInt16(std::string_view name, uint16_t* value);
    bool GetChildElementText(std::string_view name, int index, CStdStr* text);
    bool GetChildElementInt8(std::string_view name, int8_t* value);
    bool GetChildElementInt16(std::string_view name, int16_t* value);
    bool GetChildElementInt32(std::string_view name, int32_t* value);
    bool GetChildElementBool(std::string_view name, bool* value);
    int CountChildElements(std::string_view name);
    int CountGrandChildElements(std::string_view childName, std::string_view grandChildName);

    bool AddChildElement(CStdStr name);
    bool SetElementText(CStdStr text);
    bool CloseElement();
    bool AddTextElement(CStdStr name, CStdStr text);
    bool SetAttributeText(CStdStr name, CStdStr value);
    bool SetAttributeUInt8(CStdStr name, uint8_t value);
    bool SetAttributeUInt16(CStdStr name, uint16_t value);
    bool SetAttributeUInt32(CStdStr name, uint32_t value);
    bool RemoveElement(CStdStr path);
    // Unlinks the element under the cursor, which moves on to the sibling element that followed
    // it (true) or, when none did, to its parent (false). False, and nothing removed, on the root.
    bool RemoveCurrentElement();
    // Unlinks the first child element of the name; false when there is none.
    bool RemoveChildElement(CStdStr name);
    bool WriteDeclaration();

private:
    template <typename T>
    bool GetAttributeNumber(std::string_view name, T* value, bool (*convert)(CStdStr, T*));
    template <typename T>
    bool GetChildElementNumber(std::string_view name, T* value, bool (*convert)(CStdStr, T*));
    template <typename T>
    bool GetAttributeHex(std::string_view name, T* value);

    XML_PARSER* m_parser;
    bool m_borrowed = false;
    CStdStr m_fileName;
};
