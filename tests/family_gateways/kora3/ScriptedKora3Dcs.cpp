/*
 * Answers gateway commands from memory in place of a device. ExecuteCommand copies a command's
 * inputs into a call record, journals it, offers it to the test's interceptor and only then
 * dispatches it by its id folded into the 0x5xxxx range. The segmented steps share one open
 * transfer, so an initiate has to come before its segments, and written bytes are kept only once
 * the transfer's position reaches its size. SII EEPROM reads depend on order too: a write to the
 * control register sets the word address that later data register reads start from.
 */
#include "tests/family_gateways/kora3/ScriptedKora3Dcs.h"

#include "core/command/LayerParameterStack.h"
#include "tests/family_gateways/ScriptedDcsCommandData.h"
#include "tests/family_gateways/ScriptedDcsInputs.h"

#include <algorithm>
#include <cstring>

using namespace ScriptedDcs;

namespace
{
constexpr int32_t kInstanceKey = 0x7E53;
constexpr uint16_t kSiiControl = 0x0502;
constexpr uint16_t kSiiData = 0x0508;

// The Soriv commands (0x6xxxx) are those of Kora3 (0x5xxxx) with the same low word.
uint32_t FamilyCommand(uint32_t commandId)
{
    // Keeps the low word and puts the 5 in front, so 0x60011 and 0x50011 both give 0x50011. The
    // input table and the switch in Dispatch then need the ids of one family only.
    return 0x50000 | (commandId & 0xFFFF);
}

using enum ECallField;
using D = CScriptedKora3Dcs;

// The inputs of the Kora3 commands: the object reads with their complete-access flag, the
// initiate of a write with the complete size and the first data, the segments with their toggle
// (and whether more follow), the registers (address, length, data) and the ESM state change.
const SCommandInputs kKora3Inputs[] = {
    {D::kReadObject, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kSize, 2}, {kCompleteAccess, 3}}},
    {D::kInitiateSegmentedRead, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kSize, 2}, {kCompleteAccess, 3}}},
    {D::kWriteObject, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kData, 2}, {kSize, 3}}},
    {D::kInitiateSegmentedWrite, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kCompleteSize, 2}, {kSize, 3}, {kData, 4}}},
    {D::kSegmentRead, {{kToggle, 0}, {kSize, 1}}},
    {D::kSegmentWrite, {{kToggle, 0}, {kMoreSegments, 1}, {kSize, 2}, {kData, 3}}},
    {D::kAbortTransfer, {{kIndex, 0, 2}, {kSubIndex, 1, 1}, {kSize, 2}}},
    {D::kReadRegister, {{kIndex, 0, 2}, {kSize, 1, 2}}},
    {D::kWriteRegister, {{kIndex, 0, 2}, {kSize, 1, 2}, {kData, 2}}},
    {D::kChangeEsmState, {{kSize, 0, 2}}},
};

// Tells only whether the device layer holds a two-byte "StationId"; the value itself is dropped. A
// command without a parameter stack counts as having none.
bool HasStationId(const CCommandRoot& command)
{
    uint16_t stationId = 0;
    const CLayerParameterStack* stack = command.GetLayerParameterStack();
    return stack != nullptr && stack->GetParameter(Layer::Device, "StationId", &stationId, sizeof(stationId));
}
}

CScriptedKora3Dcs::CScriptedKora3Dcs() : CScriptedDcsWithJournal(kInstanceKey)
{
}

// Compares low words only, so a test can ask for 0x50010 and match a journaled 0x60010.
bool CScriptedKora3Dcs::SameCommand(uint32_t recorded, uint32_t asked) const
{
    return (recorded & 0xFFFF) == (asked & 0xFFFF);
}

// Counts only the expedited write. The initiate and segment steps of a segmented write answer
// false here.
bool CScriptedKora3Dcs::IsObjectWrite(uint32_t commandId) const
{
    return FamilyCommand(commandId) == kWriteObject;
}

// Segmented reads are left out, since only kReadObject calls are collected. A read of 0x6041
// subindex 0 appears as 0x604100.
std::vector<uint32_t> CScriptedKora3Dcs::Reads() const
{
    std::vector<uint32_t> reads;
    for (const SCall& call : CallsOf(kReadObject))
    {
        reads.push_back(Key(call.index, call.subIndex));
    }
    return reads;
}

bool CScriptedKora3Dcs::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t)
{
    // A null command or a foreign handle is turned down before the clock moves or anything is
    // journaled, and the command's status stays as it was.
    if (command == nullptr || handle != kHandle)
    {
        return false;
    }
    // The clock moves before the call is stamped, so the recorded time already includes this
    // exchange.
    AdvanceClock();
    SCall call;
    call.commandId = command->GetCommandId();
    call.hasStationId = HasStationId(*command);
    call.stackTimeout = m_timeout;
    call.atMilliseconds = CDvxClock::NowMilliseconds();
    // A command without an entry in the table, such as kInitEsm, is still journaled, with its
    // input fields at their defaults.
    if (const std::vector<SInputPlace>* inputs = FindInputs(kKora3Inputs, FamilyCommand(call.commandId)))
    {
        ReadInputs(*command, *inputs, call);
    }
    // Recording comes before the interceptor and the dispatch, so intercepted and refused commands
    // are in the journal as well.
    Record(call);
    if (m_intercept && m_intercept(*command, call))
    {
        // An interceptor that answers true must also have set the command's status, because the
        // result is taken from there.
        return command->GetStatus() == CommandStatus::Successful;
    }
    return Dispatch(*command, call);
}

bool CScriptedKora3Dcs::Dispatch(CCommandRoot& command, const SCall& call)
{
    switch (FamilyCommand(call.commandId))
    {
    case kReadObject:
        return ReadObject(command, call);
    case kWriteObject:
        return WriteObject(command, call);
    case kInitiateSegmentedRead:
        return InitiateSegmentedRead(command, call);
    case kSegmentRead:
        return SegmentRead(command, call);
    case kInitiateSegmentedWrite:
        return InitiateSegmentedWrite(command, call);
    case kSegmentWrite:
        return SegmentWrite(command, call);
    case kReadRegister:
        return ReadRegister(command, call);
    case kWriteRegister:
        return WriteRegister(command, call);
    default:
        // Everything else, including kAbortTransfer and kChangeEsmState, succeeds without return
        // values. An abort does not touch the open transfer.
        return Answer(command, true, 0);
    }
}

bool CScriptedKora3Dcs::ReadObject(CCommandRoot& command, const SCall& call)
{
    return AnswerExpeditedRead(command, call.index, call.subIndex, call.size);
}

bool CScriptedKora3Dcs::WriteObject(CCommandRoot& command, const SCall& call)
{
    std::vector<uint8_t> data = call.data;
    // The stated size decides: extra bytes are cut off and missing ones become zero.
    data.resize(call.size);
    // A refusal of 0 means the write was accepted. Any other value becomes the command's error,
    // and no written size is returned.
    const uint32_t refusal = TakeExpeditedWrite(call.index, call.subIndex, data);
    if (refusal == 0)
    {
        Return(command, 1, call.size);
    }
    return Answer(command, refusal == 0, refusal);
}

bool CScriptedKora3Dcs::InitiateSegmentedRead(CCommandRoot& command, const SCall& call)
{
    if (!OpenReadTransfer(call.index, call.subIndex))
    {
        return Answer(command, false, kNoObject);
    }
    // With the defaults, a read of a 10-byte object gets 4 bytes here and the other 6 from one
    // segment, provided the caller asks for at least that many.
    const std::vector<uint8_t> first = NextReadSegment(std::min(m_initiateReadBytes, call.size));
    Return(command, 1, m_announceSize ? m_transfer.size : 0U);
    Return(command, 2, static_cast<uint32_t>(first.size()));
    ReturnBytes(command, 3, first.data(), first.size());
    return Answer(command, true, 0);
}

bool CScriptedKora3Dcs::SegmentRead(CCommandRoot& command, const SCall& call)
{
    // Scripted answers bypass the open transfer. Their dataRead is returned as given and may
    // differ from the number of bytes in data, so a test can make the two disagree.
    if (!m_segmentAnswers.empty())
    {
        // Copied, not referenced, because pop_front destroys the element.
        const SSegmentAnswer answer = m_segmentAnswers.front();
        m_segmentAnswers.pop_front();
        Return(command, 1, static_cast<uint32_t>(answer.moreSegments ? 1 : 0));
        Return(command, 2, answer.dataRead);
        ReturnBytes(command, 3, answer.data.data(), answer.data.size());
        return Answer(command, true, 0);
    }
    const std::vector<uint8_t> data = NextReadSegment(std::min(m_readSegmentSize, call.size));
    // Worked out after the segment was taken, so the flag is 0 on the answer that carries the last
    // bytes.
    Return(command, 1, static_cast<uint32_t>(m_transfer.position < m_transfer.size ? 1 : 0));
    Return(command, 2, static_cast<uint32_t>(data.size()));
    ReturnBytes(command, 3, data.data(), data.size());
    return Answer(command, true, 0);
}

bool CScriptedKora3Dcs::InitiateSegmentedWrite(CCommandRoot& command, const SCall& call)
{
    if (!OpenWriteTransfer(call.index, call.subIndex, call.completeSize))
    {
        return Answer(command, false, kNoObject);
    }
    // With the defaults and enough data, a 20-byte write has 4 bytes taken here and leaves 16,
    // which go as segments of 7, 7 and 2.
    const uint32_t taken = std::min<uint32_t>(m_initiateWriteBytes, static_cast<uint32_t>(call.data.size()));
    AppendWriteSegment(call.data, taken);
    Return(command, 1, m_writeSegmentMax);
    Return(command, 2, taken);
    // A write that fits into the initiate, say 3 bytes, is finished here. No segment could finish
    // it later, because SegmentWrite refuses once the position has reached the size.
    if (m_transfer.position >= m_transfer.size)
    {
        KeepWrittenBytes();
    }
    return Answer(command, true, 0);
}

bool CScriptedKora3Dcs::SegmentWrite(CCommandRoot& command, const SCall& call)
{
    // A segment longer than the limit, or one that ends a transfer still short of bytes, is
    // refused as the serial route refuses it.
    if (m_transfer.position >= m_transfer.size || call.size > m_writeSegmentMax ||
        (!call.moreSegments && m_transfer.position + call.size < m_transfer.size))
    {
        // With 4 of 20 bytes taken, a 7-byte segment marked as the last would end at 11 and is
        // refused. So is a segment sent after the transfer is complete.
        return Answer(command, false, kNoTransfer);
    }
    // A scripted count replaces the normal one both in what is appended and in what is reported,
    // so a count below the segment's length plays a partly accepted segment.
    const uint32_t taken = TakeCount(
        m_segmentWriteCounts, std::min<uint32_t>(m_writeSegmentMax, static_cast<uint32_t>(call.data.size())));
    AppendWriteSegment(call.data, taken);
    Return(command, 1, taken);
    Return(command, 2, m_segmentReportsSizeMax ? m_writeSegmentMax : 0U);
    if (m_transfer.position >= m_transfer.size)
    {
        KeepWrittenBytes();
    }
    return Answer(command, true, 0);
}

bool CScriptedKora3Dcs::ReadRegister(CCommandRoot& command, const SCall& call)
{
    // The zero fill is the whole answer for the control register, and it pads a stored register
    // that is shorter than the request.
    std::vector<uint8_t> data(call.size, 0);
    if (call.index == kSiiData)
    {
        for (uint32_t position = 0; position < call.size; ++position)
        {
            // Two bytes per word, low byte first: from address 8, four bytes are the low and high
            // byte of word 8, then of word 9. A word 0x1234 reads as 0x34, 0x12, and words past
            // the end of the EEPROM read as 0.
            const uint32_t word = m_siiAddress + position / 2;
            const uint16_t value = word < m_sii.size() ? m_sii[word] : 0;
            data[position] = static_cast<uint8_t>(position % 2 == 0 ? value & 0xFF : value >> 8);
        }
    }
    else if (call.index != kSiiControl)
    {
        const auto found = m_registers.find(call.index);
        if (found == m_registers.end())
        {
            return Answer(command, false, kNoObject);
        }
        std::copy_n(found->second.begin(), std::min<size_t>(found->second.size(), data.size()), data.begin());
    }
    Return(command, 1, static_cast<uint16_t>(call.size));
    ReturnBytes(command, 2, data.data(), data.size());
    return Answer(command, true, 0);
}

bool CScriptedKora3Dcs::WriteRegister(CCommandRoot& command, const SCall& call)
{
    std::vector<uint8_t> data = call.data;
    data.resize(call.size);
    // The word address is the last four of the six bytes, after two control bytes: 00 01 08 00 00
    // 00 sets it to 8 on a little-endian host. Control writes of another length are acknowledged
    // and leave the address alone.
    if (call.index == kSiiControl && data.size() == 6)
    {
        std::memcpy(&m_siiAddress, data.data() + 2, sizeof(m_siiAddress));
    }
    else if (call.index != kSiiControl)
    {
        // Replaces the whole entry and creates it if needed, so a register can be read after it
        // was written even if the test never set it up.
        m_registers[call.index] = data;
    }
    Return(command, 1, static_cast<uint16_t>(call.size));
    return Answer(command, true, 0);
}
