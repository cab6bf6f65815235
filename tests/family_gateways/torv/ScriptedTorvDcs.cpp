/*
 * Runs device commands against an object dictionary in memory, on the caller's thread and with no
 * real transport. ExecuteCommand reads the inputs into an SCall, records it, offers the command to
 * the intercept and hands what is left to Dispatch, which picks the operation by command id. A
 * segmented transfer keeps state between commands: the initiate step opens m_transfer and zeroes
 * m_toggle, each accepted segment flips the toggle, and the last segment or an abort ends the
 * transfer. Segments sent without a successful initiate are therefore refused.
 */
#include "tests/family_gateways/torv/ScriptedTorvDcs.h"

#include "core/command/LayerParameterStack.h"
#include "tests/family_gateways/ScriptedDcsCommandData.h"
#include "tests/family_gateways/ScriptedDcsInputs.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace ScriptedDcs;

namespace
{
using enum ECallField;

constexpr int32_t kInstanceKey = 0x7E58;
constexpr uint32_t kSegmentedOnly = 0x10000023;

// The NMT service: the Torv one carries the command specifier only, a Brel one names the node first.
const SCommandInputs kNmtInputs[] = {
    {CScriptedTorvDcs::kSendNmtService, {{kSize, 0, 2}}},
    {0x90020, {{kIndex, 0, 2}, {kSize, 1, 2}}},
};

// The Brel commands (set 0x9) have the Torv commands' places and layout; the layer answers both.
uint32_t TorvPlace(uint32_t commandId)
{
    // Only the set number changes and the low 16 bits stay: 0x90013 becomes 0x80013, which is
    // kWriteObject. Ids of other sets pass through unchanged.
    return (commandId >> 16) == 0x9 ? 0x80000 | (commandId & 0xFFFF) : commandId;
}
}

CScriptedTorvDcs::CScriptedTorvDcs() : CScriptedDcsWithJournal(kInstanceKey)
{
}

bool CScriptedTorvDcs::IsObjectWrite(uint32_t commandId) const
{
    return TorvPlace(commandId) == kWriteObject;
}

bool CScriptedTorvDcs::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t)
{
    // A null command or a foreign handle is turned away before the clock moves, so it leaves no
    // journal entry.
    if (command == nullptr || handle != kHandle)
    {
        return false;
    }
    AdvanceClock();
    SCall call;
    call.commandId = command->GetCommandId();
    call.thread = std::this_thread::get_id();
    if (command->GetLayerParameterStack() != nullptr)
    {
        call.lockOwner = command->GetLayerParameterStack()->GetLockOwner();
    }
    // This lookup takes the raw id because the two NMT services differ in layout. The object
    // transfers share one table keyed by the low 16 bits, so 0x80013 and 0x90013 both look up
    // 0x0013. A command in neither table is still recorded, with no inputs read.
    const std::vector<SInputPlace>* inputs = FindInputs(kNmtInputs, call.commandId);
    if (inputs == nullptr && (TorvPlace(call.commandId) >> 16) == 0x8)
    {
        inputs = FindInputs(ObjectTransferInputs(), call.commandId & 0xFFFF);
    }
    if (inputs != nullptr)
    {
        ReadInputs(*command, *inputs, call);
    }
    // The lock is held until the answer is given, so the journal, the script and the open transfer
    // are used by one command at a time.
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    call.stackTimeout = m_timeout;
    Record(call);
    // The journal entry already exists here, so intercepted commands show up in it as well.
    if (m_intercept && m_intercept(*command))
    {
        return command->GetStatus() == CommandStatus::Successful;
    }
    return Dispatch(*command, call);
}

bool CScriptedTorvDcs::Dispatch(CCommandRoot& command, const SCall& call)
{
    switch (TorvPlace(call.commandId))
    {
    case kReadObject:
        return ReadObject(command, call);
    case kInitiateSegmentedRead:
        return InitiateSegmentedRead(command, call);
    case kSegmentedRead:
        return SegmentedRead(command, call);
    case kWriteObject:
        return WriteObject(command, call);
    case kInitiateSegmentedWrite:
        if (!OpenWriteTransfer(call.index, call.subIndex, call.size))
        {
            return Answer(command, false, kNoObject);
        }
        m_toggle = 0;
        return Answer(command, true, 0);
    case kSegmentedWrite:
        return SegmentedWrite(command, call);
    case kAbortTransfer:
        // An abort succeeds even when nothing is open; a segment sent after it gets kNoTransfer.
        m_transfer.open = false;
        return Answer(command, true, 0);
    default:
        return Answer(command, true, 0);
    }
}

bool CScriptedTorvDcs::ReadObject(CCommandRoot& command, const SCall& call)
{
    return AnswerExpeditedRead(command, call.index, call.subIndex, 4, kSegmentedOnly);
}

bool CScriptedTorvDcs::InitiateSegmentedRead(CCommandRoot& command, const SCall& call)
{
    if (!OpenReadTransfer(call.index, call.subIndex))
    {
        return Answer(command, false, kNoObject);
    }
    // The initiate answer already carries the start of the object, so a 10-byte object with the
    // default of 4 leaves 6 bytes for the segments.
    const std::vector<uint8_t> first = NextReadSegment(m_initiateReadBytes);
    m_toggle = 0;
    Return(command, 1, m_transfer.size);
    Return(command, 2, static_cast<uint32_t>(first.size()));
    ReturnBytes(command, 3, first.data(), first.size());
    return Answer(command, true, 0);
}

bool CScriptedTorvDcs::SegmentedRead(CCommandRoot& command, const SCall& call)
{
    // Scripted answers come before the open and toggle checks. They echo the caller's toggle bit,
    // leave m_toggle and the transfer untouched, and may report a dataRead that differs from the
    // bytes sent.
    if (!m_segmentAnswers.empty())
    {
        const SSegmentAnswer answer = m_segmentAnswers.front();
        m_segmentAnswers.pop_front();
        Return(command, 1, static_cast<uint8_t>((call.controlByte & 1) | (answer.last ? 2 : 0)));
        Return(command, 2, answer.dataRead);
        ReturnBytes(command, 3, answer.data.data(), answer.data.size());
        return Answer(command, true, 0);
    }
    if (!m_transfer.open)
    {
        return Answer(command, false, kNoTransfer);
    }
    if ((call.controlByte & 1) != m_toggle)
    {
        return Answer(command, false, kToggleError);
    }
    const std::vector<uint8_t> data = NextReadSegment(std::min(m_readSegmentSize, call.size));
    // Must follow NextReadSegment, since it asks whether that segment reached the end. Bit 1 then
    // marks the last segment: toggle 1 on the last one answers 3.
    const bool last = m_transfer.position >= m_transfer.size;
    Return(command, 1, static_cast<uint8_t>(m_toggle | (last ? 2 : 0)));
    Return(command, 2, static_cast<uint32_t>(data.size()));
    ReturnBytes(command, 3, data.data(), data.size());
    m_toggle ^= 1;
    m_transfer.open = !last;
    return Answer(command, true, 0);
}

bool CScriptedTorvDcs::WriteObject(CCommandRoot& command, const SCall& call)
{
    std::vector<uint8_t> data = call.data;
    // The payload is cut to the stated size, or filled up with zeros when it is shorter.
    data.resize(call.size);
    const uint32_t refusal = TakeExpeditedWrite(call.index, call.subIndex, data);
    return Answer(command, refusal == 0, refusal);
}

bool CScriptedTorvDcs::SegmentedWrite(CCommandRoot& command, const SCall& call)
{
    if (!m_transfer.open)
    {
        return Answer(command, false, kNoTransfer);
    }
    if ((call.controlByte & 1) != m_toggle)
    {
        return Answer(command, false, kToggleError);
    }
    // The toggle flips even when fewer bytes are accepted than offered, and the accepted count
    // goes back to the caller. Three of seven accepted still ends this segment.
    const uint32_t accepted = TakeCount(m_segmentAcceptCounts, static_cast<uint32_t>(call.data.size()));
    AppendWriteSegment(call.data, accepted);
    m_toggle ^= 1;
    Return(command, 1, call.controlByte);
    Return(command, 2, accepted);
    // Bit 1 of the control byte marks the last segment. A refusal of the whole object surfaces
    // only here, after both returns are set.
    if ((call.controlByte & 2) != 0)
    {
        const uint32_t refusal = CloseWriteTransfer();
        return Answer(command, refusal == 0, refusal);
    }
    return Answer(command, true, 0);
}
