// CXmlHandle: what the XML readers and writers hold. It owns an XML_PARSER document or borrows
// one, and offers typed read helpers (texts, numbers, Boolean values, counts) and write helpers
// (elements, texts, attributes, the declaration).
#pragma once

#include <cstddef>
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
    bool GoToChildElement(const CStdStr& name, int index);
    bool HasChildElement(const CStdStr& name, int index);
    bool GoToNextSiblingElement(const CStdStr& name);
    bool GoToParentElement();
    bool GoToChildByPosition(int position, CStdStr* name);

    bool GetElementText(CStdStr* text);
    bool GetAttributeText(const CStdStr& name, CStdStr* text);
    bool GetAttributeInt8(const CStdStr& name, int8_t* value);
    bool GetAttributeInt16(const CStdStr& name, int16_t* value);
    bool GetAttributeInt32(const CStdStr& name, int32_t* value);
    bool GetAttributeInt64(const CStdStr& name, int64_t* value);
    bool GetAttributeHexUInt8(const CStdStr& name, uint8_t* value);
    bool GetAttributeHexUInt16(const CStdStr& name, uint16_t* value);
    bool GetChildElementText(const CStdStr& name, int index, CStdStr* text);
    bool GetChildElementInt8(const CStdStr& name, int8_t* value);
    bool GetChildElementInt16(const CStdStr& name, int16_t* value);
    bool GetChildElementInt32(const CStdStr& name, int32_t* value);
    bool GetChildElementBool(const CStdStr& name, bool* value);
    int CountChildElements(const CStdStr& name);
    int CountGrandChildElements(const CStdStr& childName, const CStdStr& grandChildName);

    bool AddChildElement(CStdStr name);
    bool SetElementText(CStdStr text);
    bool CloseElement();
    bool AddTextElement(CStdStr name, CStdStr text);
    bool SetAttributeText(CStdStr name, CStdStr value);
    bool SetAttributeUInt8(CStdStr name, uint8_t value);
    bool SetAttributeUInt16(CStdStr name, uint16_t value);
    bool SetAttributeUInt32(CStdStr name, uint32_t value);
    bool RemoveElement(CStdStr path);
    bool WriteDeclaration();

private:
    template <typename T>
    bool GetAttributeNumber(const CStdStr& name, T* value, bool (*convert)(CStdStr, T*));
    template <typename T>
    bool GetChildElementNumber(const CStdStr& name, T* value, bool (*convert)(CStdStr, T*));
    template <typename T>
    bool GetAttributeHex(const CStdStr& name, T* value);

    XML_PARSER* m_parser;
    bool m_borrowed = false;
    CStdStr m_fileName;
};
