/*
 * Plays the Prax device command set from an in-memory object dictionary, so that gateway code can
 * be tested without a device. Each accepted command moves the clock, is decoded into a journal
 * entry and is then answered by its id. Expedited reads and writes finish in one command.
 * Segmented ones share a single transfer buffer: the initiate command sets it up and the segment
 * commands consume or fill it, so one transfer at a time is supported and the initiate must come
 * first. Public members let a test bend the answers, for example with empty segments or partly
 * accepted writes.
 */
#include "tests/family_gateways/prax/ScriptedPraxDcs.h"

#include "tests/family_gateways/ScriptedDcsCommandData.h"
#include <algorithm>
#include <cstring>
#include <limits>

using namespace ScriptedDcs;

namespace
{
constexpr int32_t kInstanceKey = 0x7E59;
constexpr uint16_t kControlWord = 0x2000;
constexpr uint16_t kStatusWord = 0x2001;
}

CScriptedPraxDcs::CScriptedPraxDcs() : CScriptedDcsWithJournal(kInstanceKey)
{
    m_millisecondsPerCommand = 1;
}

bool CScriptedPraxDcs::IsObjectWrite(uint32_t commandId) const
{
    return commandId == kWriteObject;
}

bool CScriptedPraxDcs::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t)
{
    // A null command or a foreign handle is turned away before the clock moves or the journal
    // grows, so it leaves no trace.
    if (command == nullptr || handle != kHandle)
    {
        return false;
    }
    AdvanceClock();
    SCall call;
    call.commandId = command->GetCommandId();
    call.stackTimeout = m_timeout;
    // Segment commands carry a control byte at input 1 where the others carry the object index, so
    // they are not decoded as addresses. They rely on the object chosen by the initiate command.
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
    // Recorded before it is answered, so refused commands appear in the journal too.
    Record(call);
    const bool known = HasObject(call.index, call.subIndex);
    switch (call.commandId)
    {
    case kReadObject:
        // The size limit is the largest possible, so no object is too long for an expedited read.
        return AnswerExpeditedRead(*command, call.index, call.subIndex, std::numeric_limits<size_t>::max());
    case kWriteObject:
    {
        const uint32_t refusal = TakeExpeditedWrite(call.index, call.subIndex, call.data);
        // Only an accepted write of exactly two bytes moves the status word. Bit 0 decides: a
        // control word of 1 gives 0x0200, while 0 and 4 both give 0x0100.
        if (refusal == 0 && call.index == kControlWord && m_statusFollowsControl && call.data.size() == 2)
        {
            SetValue<uint16_t>(kStatusWord, 0, (call.data[0] & 1) != 0 ? 0x0200 : 0x0100);
        }
        return Answer(*command, refusal == 0, refusal);
    }
    case kInitiateSegmentedRead:
        if (!known)
        {
            return Answer(*command, false, kNoObject);
        }
        m_transferData = BytesOf(call.index, call.subIndex);
        m_transferPosition = 0;
        Return(*command, 1, static_cast<uint32_t>(m_transferData.size()));
        return Answer(*command, true, 0);
    case kSegmentRead:
    {
        // The count is capped by what is left. With a segment size of 7, an object of 10 bytes is
        // answered as 7 bytes with control 0, then 3 bytes with control 2, which marks the last
        // segment.
        const size_t count = m_emptySegments ? 0
                                             : std::min<size_t>(m_readSegmentSize,
                                                                m_transferData.size() - m_transferPosition);
        Return(*command, 1, static_cast<uint8_t>(count));
        m_transferPosition += count;
        const bool last = !m_emptySegments && m_transferPosition >= m_transferData.size();
        Return(*command, 2, static_cast<uint8_t>(last ? 2 : 0));
        // The position has already moved on, so the segment starts count bytes before it.
        command->SetReturnParameterData(3, m_transferData.data() + m_transferPosition - count,
                                        static_cast<uint32_t>(count));
        return Answer(*command, true, 0);
    }
    case kInitiateSegmentedWrite:
        if (!known)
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
            // Each segment write uses up one entry. An entry of 3 for a segment of 7 bytes keeps
            // the first 3 and reports 3, which leaves the sender to offer the rest again.
            accepted = m_acceptCounts.front();
            m_acceptCounts.erase(m_acceptCounts.begin());
        }
        m_transferData.insert(m_transferData.end(), call.data.begin(),
                              call.data.begin() + std::min<size_t>(accepted, call.data.size()));
        if ((call.controlByte & 2) != 0)
        {
            // Bit 1 of the control byte marks the last segment. Until then the object keeps its
            // old value, so a broken-off transfer changes nothing in the dictionary.
            m_objects[m_transferKey].value = m_transferData;
        }
        Return(*command, 1, static_cast<uint8_t>(accepted));
        return Answer(*command, true, 0);
    }
    default:
        return Answer(*command, true, 0);
    }
}
