/*
 * Every command enters through ExecuteCommand, which decodes it into a flat call, records it, and
 * then lets the intercept, the silence code and Dispatch answer it, in that order. Dispatch works
 * on m_objects, keyed by address, node, index and subindex. Segmented transfers share one set of
 * m_transfer fields, so a single transfer can be open at a time: an initiate command, or a Lumo2
 * read of a large object, fills them, and the segment commands advance them until the last one
 * closes the transfer. The mutex is recursive because the callbacks run while it is held and may
 * call the public accessors.
 */
#include "tests/family_gateways/lumo/ScriptedLumoDcs.h"

#include "core/error/ErrorCodes.h"
#include "tests/family_gateways/ScriptedDcsCommandData.h"

#include <algorithm>
#include <cstring>

using namespace ScriptedDcs;

namespace
{
constexpr int32_t kInstanceKey = 0x7E59;

// Reads at most four bytes into a zeroed value, so a two-byte 0x6040 arrives as 0x00006040 and a
// longer parameter is cut to its first four bytes.
uint32_t Input(const CCommandRoot& command, int index)
{
    uint32_t value = 0;
    command.GetParameterData(index, &value, std::min<uint32_t>(command.GetParameterLength(index), sizeof(value)));
    return value;
}

}

CScriptedLumoDcs::CScriptedLumoDcs() : CScriptedDcsWithJournal(kInstanceKey)
{
}

void CScriptedLumoDcs::SetObject(uint16_t address, uint16_t node, uint16_t index, uint8_t subIndex,
                                 std::vector<uint8_t> value)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Only the value is replaced. An existing entry keeps its readError and writeError, so an
    // object can be refused and filled in either order.
    m_objects[Key{address, node, index, subIndex}].value = std::move(value);
}

// Creates the object when it is absent. Asking for it is therefore enough to make a later read
// succeed with an empty value instead of kNoObject. The reference stays valid while other objects
// are added, because std::map does not move its nodes.
CScriptedLumoDcs::SObject& CScriptedLumoDcs::Object(uint16_t address, uint16_t node, uint16_t index,
                                                    uint8_t subIndex)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return m_objects[Key{address, node, index, subIndex}];
}

std::vector<uint8_t> CScriptedLumoDcs::BytesOf(uint16_t address, uint16_t node, uint16_t index,
                                               uint8_t subIndex) const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // A lookup with find does not create the object, so an absent object and an empty one both
    // come back as no bytes.
    const auto found = m_objects.find(Key{address, node, index, subIndex});
    return found != m_objects.end() ? found->second.value : std::vector<uint8_t>{};
}

uint32_t CScriptedLumoDcs::ValueOf(uint16_t address, uint16_t node, uint16_t index, uint8_t subIndex) const
{
    return LittleEndian(BytesOf(address, node, index, subIndex));
}

bool CScriptedLumoDcs::SameCommand(uint32_t recorded, uint32_t asked) const
{
    // 0x10010 and 0x30010 both reduce to 0x0010, so a test can ask the journal for kReadObject
    // whichever family sent it.
    return (recorded & 0xFFFF) == (asked & 0xFFFF);
}

bool CScriptedLumoDcs::IsObjectWrite(uint32_t commandId) const
{
    return (commandId & 0xFFFF) == kWriteObject;
}

bool CScriptedLumoDcs::GetLayerParameter(int layer, uint32_t, const CStdStr& name, void* buffer, uint32_t size,
                                         CErrorInfo* errorInfo)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const auto found = m_handleParameters.find(name);
    // The end check must stand before the size check, which dereferences the iterator. A size that
    // differs in either direction is refused, so the copy below fills the buffer exactly.
    if (layer != Layer::Device || found == m_handleParameters.end() || found->second.size() != size)
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(ErrorCode::kBadParameter);
        }
        return false;
    }
    std::memcpy(buffer, found->second.data(), size);
    return true;
}

CScriptedLumoDcs::SCall CScriptedLumoDcs::Decode(const CCommandRoot& command) const
{
    SCall call;
    call.commandId = command.GetCommandId();
    const bool lumo2 = (call.commandId >> 16) == 3;
    // Lumo: port, index, subindex, node; Lumo2: network, node, index, subindex.
    const int indexAt = lumo2 ? 2 : 1;
    const int nodeAt = lumo2 ? 1 : 3;
    switch (call.commandId & 0xFFFF)
    {
    case kReadObject:
    case kInitiateSegmentedRead:
    case kWriteObject:
    case kInitiateSegmentedWrite:
        call.address = static_cast<uint16_t>(Input(command, 0));
        call.nodeId = static_cast<uint16_t>(Input(command, nodeAt));
        call.index = static_cast<uint16_t>(Input(command, indexAt));
        // The subindex directly follows the index in both layouts: position 2 for Lumo and
        // position 3 for Lumo2.
        call.subIndex = static_cast<uint8_t>(Input(command, indexAt + 1));
        // The same parameter is kept twice: value holds at most its first four bytes as a number,
        // data holds all of it. For kInitiateSegmentedWrite the number is the total length that
        // Dispatch keeps.
        call.value = Input(command, 4);
        call.data = InputBytes(command, 4);
        break;
    case kAbortTransfer:
        if (lumo2)
        {
            call.address = static_cast<uint16_t>(Input(command, 0));
            call.nodeId = static_cast<uint16_t>(Input(command, 1));
            call.index = static_cast<uint16_t>(Input(command, 2));
            call.subIndex = static_cast<uint8_t>(Input(command, 3));
            call.value = Input(command, 4);
        }
        else
        {
            // The Lumo abort carries no port, so every input sits one position lower than on Lumo2
            // and the address is left as SCall initialises it.
            call.nodeId = static_cast<uint16_t>(Input(command, 0));
            call.index = static_cast<uint16_t>(Input(command, 1));
            call.subIndex = static_cast<uint8_t>(Input(command, 2));
            call.value = Input(command, 3);
        }
        break;
    case kSegmentRead:
        // Segment commands name no object. SegmentRead and SegmentWrite rely on the transfer
        // opened before them.
        call.address = lumo2 ? 0 : static_cast<uint16_t>(Input(command, 0));
        call.controlByte = lumo2 ? static_cast<uint8_t>(Input(command, 0)) : 0;
        break;
    case kSegmentWrite:
        call.address = lumo2 ? 0 : static_cast<uint16_t>(Input(command, 0));
        call.value = lumo2 ? Input(command, 0) : 0;
        call.controlByte = static_cast<uint8_t>(Input(command, 1));
        call.data = InputBytes(command, 2);
        break;
    case kSendNmtService:
        call.address = static_cast<uint16_t>(Input(command, 0));
        call.nodeId = static_cast<uint16_t>(Input(command, 1));
        call.value = Input(command, 2);
        break;
    case kSendCanFrame:
    case kRequestCanFrame:
    case kReadCanFrame:
        call.address = static_cast<uint16_t>(Input(command, 0));
        call.index = static_cast<uint16_t>(Input(command, 1));
        // For the request and read commands, Dispatch takes the low 16 bits of this value as the
        // length of the frame it returns.
        call.value = Input(command, 2);
        call.data = InputBytes(command, 3);
        break;
    case kSendLssFrame:
    case kReadLssFrame:
        call.address = static_cast<uint16_t>(Input(command, 0));
        call.value = Input(command, 1);
        call.data = InputBytes(command, 1);
        break;
    default:
        break;
    }
    return call;
}

bool CScriptedLumoDcs::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t)
{
    // A command refused here neither advances the clock nor reaches the journal.
    if (command == nullptr || handle != kHandle)
    {
        return false;
    }
    AdvanceClock();
    SCall call = Decode(*command);
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // The timeout is captured with each call, so a test can still see which one was in force after
    // the gateway has changed it again.
    call.stackTimeout = m_timeout;
    // Recording comes before answering, so refused, silent and intercepted commands are in the
    // journal too.
    Record(call);
    // The intercept precedes the silence code, so a script can still answer chosen commands while
    // all others fail.
    if (m_intercept && m_intercept(*command, call))
    {
        return command->GetStatus() == CommandStatus::Successful;
    }
    if (m_silentCode != 0)
    {
        return Answer(*command, false, m_silentCode);
    }
    return Dispatch(*command, call);
}

bool CScriptedLumoDcs::Dispatch(CCommandRoot& command, const SCall& call)
{
    const bool lumo2 = (call.commandId >> 16) == 3;
    const Key key{call.address, call.nodeId, call.index, call.subIndex};
    switch (call.commandId & 0xFFFF)
    {
    case kReadObject:
        return ReadObject(command, call, lumo2);
    case kInitiateSegmentedRead: {
        const auto found = m_objects.find(key);
        if (found == m_objects.end() || found->second.readError != 0)
        {
            return Answer(command, false, found == m_objects.end() ? kNoObject : found->second.readError);
        }
        // The transfer works on a copy, so changing the object between segments does not disturb
        // the bytes still to be sent.
        m_transferData = found->second.value;
        m_transferPosition = 0;
        m_transferOpen = true;
        Return(command, 1, static_cast<uint32_t>(m_transferData.size()));
        return Answer(command, true, 0);
    }
    case kSegmentRead:
        return SegmentRead(command, lumo2);
    case kWriteObject: {
        // Writing an unknown object creates it without an error code, so the write succeeds. Only
        // an object that was given a writeError is refused, and it keeps its value.
        SObject& object = m_objects[key];
        if (object.writeError != 0)
        {
            return Answer(command, false, object.writeError);
        }
        Store(key, call.data);
        return Answer(command, true, 0);
    }
    case kInitiateSegmentedWrite:
        if (m_objects[key].writeError != 0)
        {
            return Answer(command, false, m_objects[key].writeError);
        }
        m_transferKey = key;
        m_transferData.clear();
        // For a write this field holds the announced total length, not an offset as in a read.
        // SegmentWrite compares the collected bytes with it on Lumo.
        m_transferPosition = call.value;
        m_transferOpen = true;
        return Answer(command, true, 0);
    case kSegmentWrite:
        return SegmentWrite(command, call, lumo2);
    case kAbortTransfer:
        // The collected bytes are never stored, so an aborted write leaves the object as it was.
        // Aborting without an open transfer also succeeds.
        m_transferOpen = false;
        return Answer(command, true, 0);
    case kRequestCanFrame:
    case kReadCanFrame: {
        const std::vector<uint8_t> frame(call.value & 0xFFFF, 0xC5);
        ReturnBytes(command, 1, frame.data(), frame.size());
        return Answer(command, true, 0);
    }
    case kReadLssFrame: {
        const std::vector<uint8_t> frame(8, 0x5A);
        ReturnBytes(command, 1, frame.data(), frame.size());
        return Answer(command, true, 0);
    }
    default:
        return Answer(command, true, 0);
    }
}

bool CScriptedLumoDcs::ReadObject(CCommandRoot& command, const SCall& call, bool lumo2)
{
    const auto found = m_objects.find(Key{call.address, call.nodeId, call.index, call.subIndex});
    if (found == m_objects.end())
    {
        return Answer(command, false, kNoObject);
    }
    if (found->second.readError != 0)
    {
        return Answer(command, false, found->second.readError);
    }
    const std::vector<uint8_t>& value = found->second.value;
    // Four bytes are still answered directly and five are not. On Lumo nothing is opened here, so
    // the gateway has to follow up with kInitiateSegmentedRead.
    if (value.size() > 4)
    {
        if (lumo2)
        {
            // The answer opens the segmented upload that the gateway then continues.
            Return(command, 1, static_cast<uint32_t>(value.size()));
            m_transferData = value;
            m_transferPosition = 0;
            m_transferOpen = true;
        }
        return Answer(command, false, kSegmentedTransferRequired);
    }
    ReturnBytes(command, 1, value.data(), value.size());
    return Answer(command, true, 0);
}

bool CScriptedLumoDcs::SegmentRead(CCommandRoot& command, bool lumo2)
{
    SSegmentAnswer answer;
    // Queued answers come first and leave the transfer untouched, so they work even when none is
    // open.
    if (!m_segmentAnswers.empty())
    {
        answer = m_segmentAnswers.front();
        m_segmentAnswers.pop_front();
    }
    else
    {
        if (!m_transferOpen)
        {
            return Answer(command, false, kNoTransfer);
        }
        const uint32_t left = static_cast<uint32_t>(m_transferData.size()) - m_transferPosition;
        // With the default size of 127, an object of 300 bytes is read as 127, 127 and 46 bytes,
        // the third marked last. An empty object gives one segment of length 0 that is already the
        // last.
        const uint32_t count = std::min(m_readSegmentSize, left);
        answer.length = static_cast<uint8_t>(count);
        answer.data.assign(m_transferData.begin() + m_transferPosition,
                           m_transferData.begin() + m_transferPosition + count);
        m_transferPosition += count;
        answer.last = m_transferPosition >= m_transferData.size();
        m_transferOpen = !answer.last;
    }
    if (lumo2)
    {
        Return(command, 1, answer.length);
        Return(command, 2, static_cast<uint8_t>(answer.last ? 2 : 0));
        ReturnBytes(command, 3, answer.data.data(), answer.data.size());
    }
    else
    {
        // Lumo packs the length into the low seven bits and the last flag into bit 7: a final
        // segment of 46 bytes answers 0xAE.
        Return(command, 1, static_cast<uint8_t>((answer.length & 0x7F) | (answer.last ? 0x80 : 0)));
        ReturnBytes(command, 2, answer.data.data(), answer.data.size());
    }
    return Answer(command, true, 0);
}

bool CScriptedLumoDcs::SegmentWrite(CCommandRoot& command, const SCall& call, bool lumo2)
{
    if (!m_transferOpen)
    {
        return Answer(command, false, kNoTransfer);
    }
    uint32_t accepted = static_cast<uint32_t>(call.data.size());
    if (lumo2 && !m_segmentAcceptCounts.empty())
    {
        // The scripted count is capped at the bytes offered, since the insert below would
        // otherwise run past the end of the data.
        accepted = std::min(accepted, m_segmentAcceptCounts.front());
        m_segmentAcceptCounts.pop_front();
    }
    m_transferData.insert(m_transferData.end(), call.data.begin(), call.data.begin() + accepted);
    // Lumo2 ends on the flag with value 2 in the control byte. Lumo has no such flag and ends on
    // the announced length: of 200 bytes, a segment of 127 leaves the transfer open and one of 73
    // closes it.
    const bool done = lumo2 ? (call.controlByte & 2) != 0 : m_transferData.size() >= m_transferPosition;
    if (done)
    {
        Store(m_transferKey, m_transferData);
        m_transferOpen = false;
    }
    if (lumo2)
    {
        Return(command, 1, static_cast<uint8_t>(accepted));
        Return(command, 2, call.controlByte);
    }
    return Answer(command, true, 0);
}

// Both write paths end here, while SetObject bypasses it, so a controlword set by the test itself
// triggers no effect. When the effect returns true, its statusword goes to 0x6041 of the same
// address and node, low byte first: 0x0237 is stored as 0x37, 0x02. A controlword of fewer than
// two bytes is stored without an effect.
void CScriptedLumoDcs::Store(const Key& key, const std::vector<uint8_t>& value)
{
    m_objects[key].value = value;
    uint16_t statusword = 0;
    const auto [address, node, index, subIndex] = key;
    if (index == 0x6040 && subIndex == 0 && m_controlwordEffect && value.size() >= 2 &&
        m_controlwordEffect(static_cast<uint16_t>(value[0] | (value[1] << 8)), statusword))
    {
        m_objects[Key{address, node, 0x6041, 0}].value = {static_cast<uint8_t>(statusword),
                                                          static_cast<uint8_t>(statusword >> 8)};
    }
}
