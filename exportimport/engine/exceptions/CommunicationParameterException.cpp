#include "exportimport/engine/exceptions/CommunicationParameterException.h"

#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/exceptions/ReportedWrite.h"

#include <algorithm>

namespace
{
constexpr const char* kCanopen = "CANopen";
constexpr const char* kZeltoRs232 = "ZELTO_RS232";
constexpr const char* kZeltoSerialV2 = "ZELTO SERIAL V2";
constexpr const char* kInfoteamSerial = "INFOTEAM SERIAL";
constexpr const char* kRs232 = "RS232";
constexpr const char* kUsb = "USB";

bool DependsOnInterface(const CCommunicationParameterException::SObject& object)
{
    using ECondition = CCommunicationParameterException::ECondition;
    return object.condition == ECondition::NotZeltoSerialV2OverRs232 ||
           object.condition == ECondition::NotZeltoSerialV2OverUsb;
}
} // namespace

CCommunicationParameterException::CCommunicationParameterException(std::vector<SObject> objects)
    : m_objects(std::move(objects)), m_entries(m_objects.size(), nullptr),
      m_asksInterface(std::any_of(m_objects.begin(), m_objects.end(), DependsOnInterface))
{
}

int CCommunicationParameterException::SetOption(int option)
{
    m_switch = option;
    return 1;
}

int CCommunicationParameterException::Reset()
{
    std::fill(m_entries.begin(), m_entries.end(), nullptr);
    return ResetCount();
}

int CCommunicationParameterException::CollectObject(CObjectEntry* entry)
{
    if (entry == nullptr || entry->GetSubIndex() != 0)
    {
        return 0;
    }
    for (size_t position = 0; position < m_objects.size(); ++position)
    {
        if (m_objects[position].index == entry->GetIndex())
        {
            m_entries[position] = entry;
            AddCount();
            return 1;
        }
    }
    return 0;
}

bool CCommunicationParameterException::Holds(ECondition condition, const CStdStr& stack,
                                             const CStdStr& interfaceName) const
{
    switch (condition)
    {
    case ECondition::Never:
        return false;
    case ECondition::SwitchOnNotCanopen:
        return m_switch != 0 && stack != kCanopen;
    case ECondition::NotCanopen:
        return stack != kCanopen;
    case ECondition::NotZeltoRs232:
        return stack != kZeltoRs232;
    case ECondition::NotZeltoSerialV2:
        return stack != kZeltoSerialV2;
    case ECondition::NotInfoteamSerial:
        return stack != kInfoteamSerial;
    case ECondition::NotZeltoSerialV2OverRs232:
        return !(stack == kZeltoSerialV2 && interfaceName == kRs232);
    case ECondition::NotZeltoSerialV2OverUsb:
        return !(stack == kZeltoSerialV2 && interfaceName == kUsb);
    }
    return false;
}

int CCommunicationParameterException::Execute(CParameterProcessBase* job, uint32_t& position,
                                              const std::atomic<int>& runFlag)
{
    uint32_t step = position;
    position += m_count;
    int result = m_wrapper != nullptr ? 1 : 0;
    CStdStr stack;
    CStdStr interfaceName;
    // Without the names the rule cannot tell which settings are safe to write: it writes none.
    if (m_wrapper != nullptr && m_wrapper->GetProtocolStackName(stack) &&
        (!m_asksInterface || m_wrapper->GetInterfaceName(interfaceName)))
    {
        for (size_t object = 0; object < m_objects.size(); ++object)
        {
            CObjectEntry* entry = m_entries[object];
            if (entry == nullptr || !Holds(m_objects[object].condition, stack, interfaceName))
            {
                continue;
            }
            result = WriteReportedStep(*this, m_wrapper, entry, runFlag, job, step) ? result : 0;
        }
    }
    UpdateProgress(job, position);
    Reset();
    return result;
}
