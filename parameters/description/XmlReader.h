// CXmlReader: the base of the XML readers: one XML cursor (CXmlHandle) over a document it owns,
// or borrows after AttachParser.
#pragma once

#include "core/xml/XmlHandle.h"

class CXmlReader
{
public:
    CXmlReader() = default;
    virtual ~CXmlReader() = default;
    CXmlReader(const CXmlReader&) = delete;
    CXmlReader& operator=(const CXmlReader&) = delete;

    CXmlHandle& GetHandle() { return m_handle; }

protected:
    CXmlHandle m_handle;
};
