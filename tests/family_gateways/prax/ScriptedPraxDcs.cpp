#include "tests/family_gateways/prax/ScriptedPraxDcs.h"

#include "tests/family_gateways/ScriptedDcsCommandData.h"
#include <algorithm>
#include <cstring>

using namespace ScriptedDcs;

namespace
{
constexpr int32_t kInstanceKey = 0x7E59;
constexpr uint32_t kNoObject = 0x06020000;

}

CScriptedPraxDcs::CScriptedPraxDcs() : CDeviceCommandSetManager(kInstanceKey)
{
}

void CScriptedPraxDcs::SetObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t> value)
{
    m_objects[Key(index, subIndex)] = std::move(value);
}

void CScriptedPraxDcs::SetWord(uint16_t index, uint8_t subIndex, uint16_t value)
{
    SetObject(index, subIndex, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
}

std::vector<uint8_t> CScriptedPraxDcs::ObjectValue(uint16_t index, uint8_t subIndex) const
{
    const auto found = m_objects.find(Key(index, subIndex));
    return found != m_objects.end() ? found->second : std::vector<uint8_t>{};
}

std::vector<CScriptedPraxDcs::SCall> CScriptedPraxDcs::Calls(uint32_t commandId) const
{
    std::vector<SCall> calls;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(calls),
                 [&](const SCall& call) { return commandId == 0 || call.commandId == commandId; });
    return calls;
}

bool CScriptedPraxDcs::GetProtocolStackSettings(uint32_t, uint32_t* baudrate, uint32_t* timeout, CErrorInfo*)
{
    *baudrate = m_baudrate;
    *timeout = m_timeout;
    return true;
}

bool CScriptedPraxDcs::SetProtocolStackSettings(uint32_t, uint32_t baudrate, uint32_t timeout, bool, CErrorInfo*)
{
    m_baudrate = baudrate;
    m_timeout = timeout;
    return true;
}

bool CScriptedPraxDcs::Answer(CCommandRoot& command, bool ok, uint32_t code)
{
    CErrorInfo errorInfo;
    if (!ok)
    {
        errorInfo.SetError(code);
    }
    command.SetResult(ok, &errorInfo);
    return ok;
}

bool CScriptedPraxDcs::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t)
{
    if (command == nullptr || handle != kHandle)
    {
        return false;
    }
    if (m_clock != nullptr)
    {
        m_clock->Advance(1);
    }
    SCall call;
    call.commandId = command->GetCommandId();
    call.stackTimeout = m_timeout;
    const bool addressed = call.commandId != kSegmentRead && call.commandId != kSegmentWrite;
    if (addressed)
    {
        call.nodeId = Input<uint8_t>(*command, 0);
        call.index = Input<uint16_t>(*command, 1);
        call.subIndex = Input<uint8_t>(*command, 2);
    }
    switch (call.commandId)
    {
    case kWriteObject:
        call.data = InputBytes(*command, 3);
        break;
    case kInitiateSegmentedWrite:
    case kAbort:
        call.value = Input<uint32_t>(*command, 3);
        break;
    case kSegmentRead:
        call.controlByte = Input<uint8_t>(*command, 1);
        break;
    case kSegmentWrite:
        call.controlByte = Input<uint8_t>(*command, 1);
        call.data = InputBytes(*command, 2);
        break;
    default:
        break;
    }
    m_calls.push_back(call);
    const auto found = m_objects.find(Key(call.index, call.subIndex));
    switch (call.commandId)
    {
    case kReadObject:
        if (found == m_objects.end())
        {
            return Answer(*command, false, kNoObject);
        }
        command->SetReturnParameterData(1, found->second.data(), static_cast<uint32_t>(found->second.size()));
        return Answer(*command, true, 0);
    case kWriteObject:
        if (found == m_objects.end())
        {
            return Answer(*command, false, kNoObject);
        }
        found->second = call.data;
        if (call.index == 0x2000 && m_statusFollowsControl && call.data.size() == 2)
        {
            SetWord(0x2001, 0, (call.data[0] & 1) != 0 ? 0x0200 : 0x0100);
        }
        return Answer(*command, true, 0);
    case kInitiateSegmentedRead:
        if (found == m_objects.end())
        {
            return Answer(*command, false, kNoObject);
        }
        m_transferData = found->second;
        m_transferPosition = 0;
        Return(*command, 1, static_cast<uint32_t>(m_transferData.size()));
        return Answer(*command, true, 0);
    case kSegmentRead:
    {
        const size_t count = m_emptySegments ? 0
                                             : std::min<size_t>(m_readSegmentSize,
                                                                m_transferData.size() - m_transferPosition);
        Return(*command, 1, static_cast<uint8_t>(count));
        m_transferPosition += count;
        const bool last = !m_emptySegments && m_transferPosition >= m_transferData.size();
        Return(*command, 2, static_cast<uint8_t>(last ? 2 : 0));
        command->SetReturnParameterData(3, m_transferData.data() + m_transferPosition - count,
                                        static_cast<uint32_t>(count));
        return Answer(*command, true, 0);
    }
    case kInitiateSegmentedWrite:
        if (found == m_objects.end())
        {
            return Answer(*command, false, kNoObject);
        }
        m_transferKey = Key(call.index, call.subIndex);
        m_transferLength = call.value;
        m_transferData.clear();
        return Answer(*command, true, 0);
    case kSegmentWrite:
    {
        uint32_t accepted = static_cast<uint32_t>(call.data.size());
        if (!m_acceptCounts.empty())
        {
            accepted = m_acceptCounts.front();
            m_acceptCounts.erase(m_acceptCounts.begin());
        }
        m_transferData.insert(m_transferData.end(), call.data.begin(),
                              call.data.begin() + std::min<size_t>(accepted, call.data.size()));
        if ((call.controlByte & 2) != 0)
        {
            m_objects[m_transferKey] = m_transferData;
        }
        Return(*command, 1, static_cast<uint8_t>(accepted));
        return Answer(*command, true, 0);
    }
    default:
        return Answer(*command, true, 0);
    }
}
