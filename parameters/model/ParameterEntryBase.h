// CParameterEntryBase: what plain and structured parameter entries share: the class-name kind
// test, the uniqueID, object index and labels, and the binding to the dictionary's filter and
// filter set that decide visibility.
#pragma once

#include "parameters/model/Labels.h"

#include <cstdint>

class CArchive;
class CParameterFilter;
class CParameterFilterSet;
class IParameterEntryObserver;

class CParameterEntryBase
{
public:
    CParameterEntryBase();
    virtual ~CParameterEntryBase();
    CParameterEntryBase(const CParameterEntryBase&) = delete;
    CParameterEntryBase& operator=(const CParameterEntryBase&) = delete;

    // uniqueID, index and labels.
    virtual void Serialize(CArchive& archive);
    virtual CParameterEntryBase* Clone() const = 0;
    // uniqueID, index, labels, filter and filter set.
    void CopyFrom(const CParameterEntryBase& other);
    virtual int Reset();
    virtual int ClearValue() = 0;
    virtual int ClampToRange() = 0;
    virtual void SetClassName();
    virtual int Bind(const CParameterFilter* filter, const CParameterFilterSet* filterSet);
    virtual uint32_t GetDataSize(int unit) const = 0;
    virtual int Advise(IParameterEntryObserver* observer);
    virtual int Unadvise(IParameterEntryObserver* observer);
    virtual int UnadviseAll();
    virtual CParameterEntryBase* FindByUniqueId(const CStdStr& uniqueID) = 0;
    virtual CParameterEntryBase* FindByIndex(uint16_t index, uint8_t subIndex) = 0;
    virtual int GetEntryCount() const = 0;
    virtual int IsVisible() const = 0;
    virtual int IsReserved() const = 0;
    virtual int SetFieldbus(const CStdStr& fieldbus) = 0;
    virtual int SetControllerType(const CStdStr& controllerType) = 0;

    // The class-name text compared without regard to case: the kind test of entries.
    static bool IsClassName(const CParameterEntryBase* entry, const CStdStr& name);
    int GetLabelText(CStdStr* text) const;

    const CStdStr& GetClassName() const { return *m_className; }
    const CStdStr& GetUniqueID() const { return m_uniqueID; }
    void SetUniqueID(const CStdStr& uniqueID) { m_uniqueID = uniqueID; }
    uint16_t GetIndex() const { return m_index; }
    const CLabels& GetLabels() const { return m_labels; }
    void SetLabels(const CLabels& labels) { m_labels.CopyFrom(labels); }

protected:
    // One text per class, shared by its objects, so that making an entry allocates no name.
    const CStdStr* m_className = nullptr;
    CStdStr m_uniqueID;
    uint16_t m_index = 0;
    CLabels m_labels;
    const CParameterFilter* m_filter = nullptr;         // not owned
    const CParameterFilterSet* m_filterSet = nullptr;   // not owned
};
