#include "parameters/model/ParameterEntry.h"

#include "parameters/model/ParameterEntryObserver.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterStructDataType.h"
#include "parameters/model/ReferenceChain.h"

#include <algorithm>

bool IParameterEntryObserver::Watches(const CParameterEntry* entry) const
{
    return watchedEntries.empty() ||
           std::any_of(watchedEntries.begin(), watchedEntries.end(),
                       [&](const CParameterEntry* watched) { return watched != nullptr && watched->IsSameParameter(entry); });
}

CParameterEntry::CParameterEntry() = default;

CParameterEntry::~CParameterEntry()
{
    const std::vector<IParameterEntryObserver*> observers = m_observers;
    m_observers.clear();
    for (IParameterEntryObserver* observer : observers)
    {
        observer->OnUnadvised(this);
    }
}

void CParameterEntry::SetObjectAddress(uint16_t index, uint8_t subIndex)
{
    m_index = index;
    m_subIndex = subIndex;
}

bool CParameterEntry::IsSameParameter(const CParameterEntry* other) const
{
    return other != nullptr && (other == this || (other->m_index == m_index && other->m_subIndex == m_subIndex));
}

int CParameterEntry::GetValueData(const uint8_t** bytes, uint32_t* count) const
{
    if (bytes == nullptr || count == nullptr)
    {
        return 0;
    }
    const CParameterValue* value = &m_value;
    std::vector<std::unique_ptr<CReferenceChain>> chain;
    while (value->IsReference())
    {
        const CParameterReference* reference = value->GetReference();
        chain.push_back(std::make_unique<CReferenceChain>(reference->GetUniqueIDRef()));
        if (!chain.back()->IsAllowed() || reference->GetTarget() == nullptr)
        {
            return 0;
        }
        value = &reference->GetTarget()->GetValue();
    }
    if (value->GetData() == nullptr || value->GetDataSize() == 0)
    {
        return 0;
    }
    *bytes = value->GetData();
    *count = value->GetDataSize();
    return 1;
}

int CParameterEntry::GetUnitScaling(const CStdStr&, double* factor, double* offset, CStdStr* label) const
{
    if (factor == nullptr || offset == nullptr)
    {
        return 0;
    }
    *factor = 1.0;
    *offset = 0.0;
    if (label != nullptr)
    {
        label->clear();
    }
    return 1;
}

CParameterStructVariable* CParameterEntry::FindStructMember(const CStdStr& name) const
{
    const CParameterDataType* type = m_value.GetDataType();
    if (type == nullptr || type->GetTypeCode() != ParameterTypeCode::kStructure)
    {
        return nullptr;
    }
    return static_cast<const CParameterStructDataType*>(type)->FindVariable(name);
}

int CParameterEntry::NotifyObservers()
{
    int answer = 1;
    const std::vector<IParameterEntryObserver*> observers = m_observers;
    for (IParameterEntryObserver* observer : observers)
    {
        if (observer->Watches(this) && !observer->OnValueChanged(this))
        {
            answer = 0;
        }
    }
    return answer;
}

int CParameterEntry::Advise(IParameterEntryObserver* observer)
{
    if (observer == nullptr)
    {
        return 0;
    }
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
    {
        m_observers.push_back(observer);
    }
    return observer->OnAdvised(this);
}

int CParameterEntry::Unadvise(IParameterEntryObserver* observer)
{
    const auto found = std::find(m_observers.begin(), m_observers.end(), observer);
    if (found == m_observers.end())
    {
        return 0;
    }
    m_observers.erase(found);
    return observer->OnUnadvised(this);
}
