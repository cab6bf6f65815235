#include "tests/family_gateways/kora2/ScriptedKora2Dcs.h"

#include "tests/family_gateways/ScriptedDcsCommandData.h"
#include <algorithm>
#include <cstring>

using namespace ScriptedDcs;

namespace
{
constexpr int32_t kInstanceKey = 0x7E59;
constexpr uint32_t kNoTransfer = 0x05040001;
constexpr uint8_t kMoreBit = 0x80;
constexpr uint8_t kToggleBit = 0x40;
constexpr uint8_t kLengthMask = 0x3F;
constexpr uint32_t kFunctionNotSupported = 0x10000010;

// The id a command has in the Kora2 family (the Kora family's ids are the same low words), or
// the id itself for the serial object transfer of the Kora family.
uint32_t FamilyId(uint32_t commandId)
{
    const uint32_t low = commandId & 0xFFFF;
    return (commandId >> 16) == 0 && low >= 0x0A && low <= 0x0D ? low : 0x20000 | low;
}
}

CScriptedKora2Dcs::CScriptedKora2Dcs() : CScriptedDcsWithJournal(kInstanceKey)
{
}

bool CScriptedKora2Dcs::IsObjectWrite(uint32_t commandId) const
{
    const uint32_t id = FamilyId(commandId);
    return id == kWriteObject || id == kWriteODObject;
}

bool CScriptedKora2Dcs::GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer,
                                          uint32_t size, CErrorInfo* errorInfo)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const auto found = m_layerSettings.find(name);
    if (layer != Layer::Device || handle != kHandle || found == m_layerSettings.end() || size != 1)
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(0x1000000C);
        }
        return false;
    }
    *static_cast<uint8_t*>(buffer) = found->second;
    return true;
}

bool CScriptedKora2Dcs::SetLayerParameter(int layer, uint32_t handle, const CStdStr& name, const void* data,
                                          uint32_t size, CErrorInfo*)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (layer != Layer::Device || handle != kHandle || size != 1)
    {
        return false;
    }
    m_layerSettings[name] = *static_cast<const uint8_t*>(data);
    return true;
}

bool CScriptedKora2Dcs::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t)
{
    if (command == nullptr || handle != kHandle)
    {
        return false;
    }
    AdvanceClock();
    SCall call;
    call.commandId = command->GetCommandId();
    switch (FamilyId(call.commandId))
    {
    case kReadODObject:
        call.nodeId = Input<uint16_t>(*command, 0);
        call.index = Input<uint16_t>(*command, 1);
        call.subIndex = Input<uint8_t>(*command, 2);
        call.size = Input<uint16_t>(*command, 3);
        break;
    case kReadODObjectNextSegment:
        call.nodeId = Input<uint16_t>(*command, 0);
        call.size = Input<uint16_t>(*command, 1);
        break;
    case kWriteODObject:
        call.nodeId = Input<uint16_t>(*command, 0);
        call.index = Input<uint16_t>(*command, 1);
        call.subIndex = Input<uint8_t>(*command, 2);
        call.size = Input<uint16_t>(*command, 3);
        call.data = InputBytes(*command, 5);
        call.value = Input<uint32_t>(*command, 6);
        break;
    case kWriteODObjectNextSegment:
        call.nodeId = Input<uint16_t>(*command, 0);
        call.size = Input<uint16_t>(*command, 1);
        call.data = InputBytes(*command, 2);
        call.value = Input<uint32_t>(*command, 3);
        break;
    case kReadObject:
    case kInitiateSegmentedRead:
    case kInitiateSegmentedWrite:
        call.index = Input<uint16_t>(*command, 0);
        call.subIndex = Input<uint8_t>(*command, 1);
        call.nodeId = Input<uint8_t>(*command, 2);
        call.size = Input<uint32_t>(*command, 3);
        break;
    case kWriteObject:
        call.index = Input<uint16_t>(*command, 0);
        call.subIndex = Input<uint8_t>(*command, 1);
        call.nodeId = Input<uint8_t>(*command, 2);
        call.data = InputBytes(*command, 3);
        call.size = Input<uint32_t>(*command, 4);
        break;
    case kSegmentedRead:
        call.nodeId = Input<uint16_t>(*command, 0);
        call.controlByte = Input<uint8_t>(*command, 1);
        break;
    case kSegmentedWrite:
        call.nodeId = Input<uint16_t>(*command, 0);
        call.controlByte = Input<uint8_t>(*command, 1);
        call.data = InputBytes(*command, 2);
        call.size = static_cast<uint32_t>(call.data.size());
        break;
    case kAbortTransfer:
        call.nodeId = Input<uint16_t>(*command, 0);
        call.index = Input<uint16_t>(*command, 1);
        call.subIndex = Input<uint8_t>(*command, 2);
        call.value = Input<uint32_t>(*command, 3);
        break;
    case kSendNmtService:
        call.nodeId = Input<uint16_t>(*command, 0);
        call.value = Input<uint16_t>(*command, 1);
        break;
    case kSendLssFrame:
        call.data = InputBytes(*command, 0);
        break;
    case kSendCanFrame:
        call.value = Input<uint16_t>(*command, 0);
        call.data = InputBytes(*command, 2);
        break;
    default:
        break;
    }
    if (m_beforeAnswer)
    {
        m_beforeAnswer(call);
    }
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    call.stackTimeout = m_timeout;
    Record(call);
    return Dispatch(*command, call);
}

bool CScriptedKora2Dcs::Dispatch(CCommandRoot& command, const SCall& call)
{
    const uint32_t id = FamilyId(call.commandId);
    if (id == kReadObject || id == kWriteObject || id == kInitiateSegmentedRead || id == kInitiateSegmentedWrite)
    {
        if (const uint32_t error = WayError(call, false); error != 0)
        {
            return Answer(command, false, error);
        }
    }
    switch (id)
    {
    case kReadODObject:
    case kReadODObjectNextSegment:
        return ReadODObject(command, call, id == kReadODObject);
    case kWriteODObject:
    case kWriteODObjectNextSegment:
        return WriteODObject(command, call, id == kWriteODObject);
    case kReadObject:
        return ReadObject(command, call);
    case kWriteObject:
        return WriteObject(command, call);
    case kInitiateSegmentedRead:
    {
        if (const uint32_t refusal = ReadRefusal(call.index, call.subIndex); refusal != 0)
        {
            return Answer(command, false, refusal);
        }
        OpenReadTransfer(call.index, call.subIndex);
        return Answer(command, true, 0);
    }
    case kSegmentedRead:
        return SegmentedRead(command, call);
    case kInitiateSegmentedWrite:
        if (!OpenWriteTransfer(call.index, call.subIndex, call.size))
        {
            return Answer(command, false, kNoObject);
        }
        return Answer(command, true, 0);
    case kSegmentedWrite:
        return SegmentedWrite(command, call);
    case kAbortTransfer:
        m_transfer.open = false;
        return Answer(command, true, 0);
    case kReadLssFrame:
        if (m_lssAnswers.empty())
        {
            return Answer(command, false, kNoAnswer);
        }
        ReturnBytes(command, 1, m_lssAnswers.front().data(), m_lssAnswers.front().size());
        m_lssAnswers.pop_front();
        return Answer(command, true, 0);
    default:
        return Answer(command, true, 0);
    }
}

bool CScriptedKora2Dcs::ReadObject(CCommandRoot& command, const SCall& call)
{
    return AnswerExpeditedRead(command, call.index, call.subIndex, 4);
}

bool CScriptedKora2Dcs::SegmentedRead(CCommandRoot& command, const SCall& call)
{
    if (!m_segmentAnswers.empty())
    {
        const SSegmentAnswer answer = m_segmentAnswers.front();
        m_segmentAnswers.pop_front();
        Return(command, 1, answer.controlByte);
        ReturnBytes(command, 2, answer.data.data(), answer.data.size());
        return Answer(command, true, 0);
    }
    if (!m_transfer.open)
    {
        return Answer(command, false, kNoTransfer);
    }
    const std::vector<uint8_t> data = NextReadSegment(m_readSegmentSize);
    const bool more = m_transfer.position < m_transfer.size;
    Return(command, 1,
           static_cast<uint8_t>(data.size() | (more ? kMoreBit : 0) | (call.controlByte & kToggleBit)));
    ReturnBytes(command, 2, data.data(), data.size());
    m_transfer.open = more;
    return Answer(command, true, 0);
}

bool CScriptedKora2Dcs::WriteObject(CCommandRoot& command, const SCall& call)
{
    const uint32_t refusal = TakeExpeditedWrite(call.index, call.subIndex, call.data);
    return Answer(command, refusal == 0, refusal);
}

bool CScriptedKora2Dcs::SegmentedWrite(CCommandRoot& command, const SCall& call)
{
    if (!m_transfer.open)
    {
        return Answer(command, false, kNoTransfer);
    }
    const uint32_t accepted = TakeCount(m_segmentAcceptCounts, static_cast<uint32_t>(call.data.size()));
    AppendWriteSegment(call.data, accepted);
    Return(command, 1, static_cast<uint8_t>(accepted & kLengthMask));
    if ((call.controlByte & kMoreBit) == 0)
    {
        const uint32_t refusal = CloseWriteTransfer();
        return Answer(command, refusal == 0, refusal);
    }
    return Answer(command, true, 0);
}

uint32_t CScriptedKora2Dcs::WayError(const SCall& call, bool objectWay) const
{
    const auto found = m_objects.find(Key(call.index, call.subIndex));
    if (found == m_objects.end())
    {
        return 0;
    }
    return objectWay ? found->second.objectWayError : found->second.segmentWayError;
}

bool CScriptedKora2Dcs::ReadODObject(CCommandRoot& command, const SCall& call, bool first)
{
    if (m_stackName == "CANopen")
    {
        return Answer(command, false, kFunctionNotSupported);
    }
    if (first)
    {
        const auto found = m_objects.find(Key(call.index, call.subIndex));
        if (found == m_objects.end() || found->second.readError != 0 || found->second.objectWayError != 0)
        {
            return Answer(command, false,
                          found == m_objects.end()            ? kNoObject
                          : found->second.objectWayError != 0 ? found->second.objectWayError
                                                              : found->second.readError);
        }
        OpenReadTransfer(call.index, call.subIndex);
    }
    if (!m_transfer.open)
    {
        return Answer(command, false, kNoTransfer);
    }
    const std::vector<uint8_t> data = NextReadSegment(std::min(m_objectSegmentSize, call.size));
    const bool more = m_transfer.position < m_transfer.size;
    const uint32_t claimed = TakeCount(m_objectCounts, static_cast<uint32_t>(data.size()));
    Return(command, 1, static_cast<uint16_t>(more ? 1 : 0));
    Return(command, 2, static_cast<uint16_t>(claimed));
    ReturnBytes(command, 3, data.data(), data.size());
    m_transfer.open = more;
    return Answer(command, true, 0);
}

bool CScriptedKora2Dcs::WriteODObject(CCommandRoot& command, const SCall& call, bool first)
{
    if (m_stackName == "CANopen")
    {
        return Answer(command, false, kFunctionNotSupported);
    }
    if (first)
    {
        const auto found = m_objects.find(Key(call.index, call.subIndex));
        if (found == m_objects.end() || found->second.writeError != 0 || found->second.objectWayError != 0)
        {
            return Answer(command, false,
                          found == m_objects.end()            ? kNoObject
                          : found->second.objectWayError != 0 ? found->second.objectWayError
                                                              : found->second.writeError);
        }
        OpenWriteTransfer(call.index, call.subIndex, call.size);
    }
    if (!m_transfer.open)
    {
        return Answer(command, false, kNoTransfer);
    }
    const uint32_t taken = std::min<uint32_t>(m_objectSegmentSize, static_cast<uint32_t>(call.data.size()));
    AppendWriteSegment(call.data, taken);
    const bool more = m_transfer.data.size() < m_transfer.size;
    const uint32_t claimed = TakeCount(m_objectCounts, taken);
    Return(command, 1, static_cast<uint16_t>(more ? 1 : 0));
    Return(command, 2, static_cast<uint16_t>(claimed));
    if (!more)
    {
        m_transfer.open = false;
        Store(static_cast<uint16_t>(m_transfer.key >> 8), static_cast<uint8_t>(m_transfer.key & 0xFF),
              m_transfer.data);
    }
    return Answer(command, true, 0);
}
