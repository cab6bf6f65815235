/*
 * Plays the DCS layer under a gateway from memory, so a test decides what each command meets.
 * ExecuteCommand reads a command's inputs into an SCall, runs the test's hook, journals the call
 * and hands it to Dispatch, which picks the handler by family id. The handlers answer from the
 * scripted objects and from queues of prepared answers and counts. Segmented transfers share the
 * single m_transfer: an opening command must fill it before the segment commands can use it, and
 * the last segment or an abort closes it.
 */
#include "tests/family_gateways/kora2/ScriptedKora2Dcs.h"

#include "tests/family_gateways/ScriptedDcsCommandData.h"
#include "tests/family_gateways/ScriptedDcsInputs.h"
#include <algorithm>
#include <cstring>

using namespace ScriptedDcs;

namespace
{
constexpr int32_t kInstanceKey = 0x7E59;
// Control byte of a segment: the top bit says that more follows, the next is the toggle, and the
// low six bits hold a length of 0 to 63.
constexpr uint8_t kMoreBit = 0x80;
constexpr uint8_t kToggleBit = 0x40;
constexpr uint8_t kLengthMask = 0x3F;
constexpr uint32_t kFunctionNotSupported = 0x10000010;

// The id a command has in the Kora2 family (the Kora family's ids are the same low words), or
// the id itself for the serial object transfer of the Kora family.
uint32_t FamilyId(uint32_t commandId)
{
    // Ids 0x0A to 0x0D with a zero high word stay as they are; any other id keeps its low word
    // under 0x20000. So 0x0000B stays 0x0000B, while 0x10012 and 0x20012 both become 0x20012 and
    // share one handler.
    const uint32_t low = commandId & 0xFFFF;
    return (commandId >> 16) == 0 && low >= 0x0A && low <= 0x0D ? low : 0x20000 | low;
}
}

namespace
{
using enum ECallField;
using D = CScriptedKora2Dcs;

// The inputs of the Kora2 commands (and of the Kora ones under the same low word): each names
// its node, the object commands after the object; the serial object transfer of the Kora family
// with its sizes and the value of its last answer.
const SCommandInputs kKora2Inputs[] = {
    {D::kReadODObject, {{kNodeId, 0, 2}, {kIndex, 1, 2}, {kSubIndex, 2, 1}, {kSize, 3, 2}}},
    {D::kReadODObjectNextSegment, {{kNodeId, 0, 2}, {kSize, 1, 2}}},
    {D::kWriteODObject, {{kNodeId, 0, 2}, {kIndex, 1, 2}, {kSubIndex, 2, 1}, {kSize, 3, 2}, {kData, 5}, {kValue, 6}}},
    {D::kWriteODObjectNextSegment, {{kNodeId, 0, 2}, {kSize, 1, 2}, {kData, 2}, {kValue, 3}}},
    {D::kReadObject, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kNodeId, 2, 1}, {kSize, 3}}},
    {D::kInitiateSegmentedRead, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kNodeId, 2, 1}, {kSize, 3}}},
    {D::kInitiateSegmentedWrite, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kNodeId, 2, 1}, {kSize, 3}}},
    {D::kWriteObject, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kNodeId, 2, 1}, {kData, 3}, {kSize, 4}}},
    {D::kSegmentedRead, {{kNodeId, 0, 2}, {kControlByte, 1, 1}}},
    {D::kSegmentedWrite, {{kNodeId, 0, 2}, {kControlByte, 1, 1}, {kData, 2}, {kSizeOfData, 2}}},
    {D::kAbortTransfer, {{kNodeId, 0, 2}, {kIndex, 1, 2}, {kSubIndex, 2, 1}, {kValue, 3}}},
    {D::kSendNmtService, {{kNodeId, 0, 2}, {kValue, 1, 2}}},
    {D::kSendLssFrame, {{kData, 0}}},
    {D::kSendCanFrame, {{kValue, 0, 2}, {kData, 2}}},
};
}

CScriptedKora2Dcs::CScriptedKora2Dcs() : CScriptedDcsWithJournal(kInstanceKey)
{
}

// Counts the expedited write and the first command of the OD object write, in either family's
// numbering; the commands that carry later segments do not count.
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
    // Settings are single bytes, so any other size is refused, as is a name not yet in
    // m_layerSettings. A refusal leaves the caller's buffer untouched.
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
    // Unlike the getter, a refusal here sets no error code, and a name need not exist beforehand:
    // the assignment below adds it.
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
    if (const std::vector<SInputPlace>* inputs = FindInputs(kKora2Inputs, FamilyId(call.commandId)))
    {
        ReadInputs(*command, *inputs, call);
    }
    // The hook runs before the lock is taken and before the answer is worked out, so what it
    // changes in the script already applies to this call. The call it sees has its inputs but not
    // yet the stack timeout.
    if (m_beforeAnswer)
    {
        m_beforeAnswer(call);
    }
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    call.stackTimeout = m_timeout;
    // Recorded before the dispatch, so a call that is then refused is in the journal too, under
    // the id it was sent with and not its family id.
    Record(call);
    return Dispatch(*command, call);
}

bool CScriptedKora2Dcs::Dispatch(CCommandRoot& command, const SCall& call)
{
    const uint32_t id = FamilyId(call.commandId);
    // Only the commands that name an object can be checked here; the segment commands after them
    // carry no index. A way error comes before the object's own read or write refusal.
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
        // Succeeds whether or not a transfer was open; a segment command after it gets
        // kNoTransfer, unless a prepared segment answer is waiting.
        m_transfer.open = false;
        return Answer(command, true, 0);
    case kReadLssFrame:
        if (m_lssAnswers.empty())
        {
            return Answer(command, false, kNoAnswer);
        }
        // The frame must be copied into the command before pop_front destroys it.
        ReturnBytes(command, 1, m_lssAnswers.front().data(), m_lssAnswers.front().size());
        m_lssAnswers.pop_front();
        return Answer(command, true, 0);
    default:
        // Commands without a handler, such as the NMT service or a sent LSS frame, succeed with no
        // return values; a test sees their effect in the journal.
        return Answer(command, true, 0);
    }
}

bool CScriptedKora2Dcs::ReadObject(CCommandRoot& command, const SCall& call)
{
    return AnswerExpeditedRead(command, call.index, call.subIndex, 4);
}

bool CScriptedKora2Dcs::SegmentedRead(CCommandRoot& command, const SCall& call)
{
    // Prepared answers go out first and unchecked: they need no open transfer and do not move its
    // position, so a test can send any control byte or length.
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
    // The length is not masked, so a segment must stay within 63 bytes or it would spill into the
    // flag bits. The toggle is echoed from the request: 59 bytes with more to come and the toggle
    // set give 0x3B + 0x80 + 0x40 = 0xFB.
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
    // The accepted count rules both what is stored and what is reported: with a count of 20 for 59
    // bytes offered, 20 are appended and 0x14 is returned.
    const uint32_t accepted = TakeCount(m_segmentAcceptCounts, static_cast<uint32_t>(call.data.size()));
    AppendWriteSegment(call.data, accepted);
    Return(command, 1, static_cast<uint8_t>(accepted & kLengthMask));
    // The caller's more bit ends the transfer, not the number of bytes received. The refusal of
    // the whole write therefore shows only on the last segment.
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
        // A missing object is no way error; the handler that follows reports it.
        return 0;
    }
    return objectWay ? found->second.objectWayError : found->second.segmentWayError;
}

bool CScriptedKora2Dcs::ReadODObject(CCommandRoot& command, const SCall& call, bool first)
{
    // On a CANopen stack this way does not exist at all, so the refusal comes before any object or
    // transfer is looked at.
    if (m_stackName == "CANopen")
    {
        return Answer(command, false, kFunctionNotSupported);
    }
    if (first)
    {
        const auto found = m_objects.find(Key(call.index, call.subIndex));
        // A missing object is reported first, then the error of this way, then the object's read
        // error. None of them touches a transfer that is already open.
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
    // The smaller of the scripted segment size and the size the call asks for: 100 bytes left with
    // limits of 59 and 40 give 40, and the rest waits for the next segment command.
    const std::vector<uint8_t> data = NextReadSegment(std::min(m_objectSegmentSize, call.size));
    const bool more = m_transfer.position < m_transfer.size;
    // Only the reported count is scripted; the data and the position stay true, so an answer can
    // claim a length that differs from the bytes it carries.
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
    // Here the size announced by the first command ends the transfer: of 100 bytes, 59 leave more
    // to come and the next 41 complete it.
    const bool more = m_transfer.data.size() < m_transfer.size;
    // Differs from SegmentedWrite: the claimed count changes only the answer, while the bytes in
    // taken are already stored.
    const uint32_t claimed = TakeCount(m_objectCounts, taken);
    Return(command, 1, static_cast<uint16_t>(more ? 1 : 0));
    Return(command, 2, static_cast<uint16_t>(claimed));
    if (!more)
    {
        m_transfer.open = false;
        // The object changes only now, once the data is complete. The key is the index above an
        // eight-bit subindex, so 0x220003 unpacks to 0x2200 and 3.
        Store(static_cast<uint16_t>(m_transfer.key >> 8), static_cast<uint8_t>(m_transfer.key & 0xFF),
              m_transfer.data);
    }
    return Answer(command, true, 0);
}
