// CParameterEntryBase: what plain and structured parameter entries share: the class-name kind
// test, the uniqueID, object index and subindex, labels, and the binding to the dictionary's
// filter that decides visibility.
#pragma once

#include "parameters/model/Labels.h"

#include <cstdint>

class CArchive;
class CParameterFilter;

class CParameterEntryBase
{
public:
    CParameterEntryBase();
    virtual ~CParameterEntryBase();

    // The class-name text compared without regard to case.
    int IsClassName(const CStdStr& className) const;
    void Bind(const CParameterFilter* filter);
    void CopyFrom(const CParameterEntryBase& other);
    int GetLabelText(CStdStr* text) const;
    virtual void Serialize(CArchive& archive);

protected:
    CStdStr m_className;
    CStdStr m_uniqueID;
    uint16_t m_index = 0;
    uint8_t m_subIndex = 0;
    CLabels m_labels;
    const CParameterFilter* m_filter = nullptr;  // not owned
};
