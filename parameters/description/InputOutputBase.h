// CInputOutputBase: what every input and output of a device description has: its uniqueID, id and
// labels. Each kind (digital or analog, input or output) derives from it.
#pragma once

#include "parameters/model/Labels.h"

class CInputOutputBase
{
public:
    CInputOutputBase();
    virtual ~CInputOutputBase();
    virtual CInputOutputBase* Clone() const = 0;
    CInputOutputBase(const CInputOutputBase&) = delete;
    CInputOutputBase& operator=(const CInputOutputBase&) = delete;

    bool Set(CStdStr uniqueID, CStdStr id, const CLabels& labels);
    void CopyFrom(const CInputOutputBase& other);

    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    const CStdStr& GetId() const { return m_id; }
    const CLabels& GetLabels() const { return m_labels; }

private:
    CStdStr m_uniqueID;
    CStdStr m_id;
    CLabels m_labels;
};
