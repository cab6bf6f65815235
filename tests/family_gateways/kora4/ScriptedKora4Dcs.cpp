/*
 * Plays the device command set for gateway tests: a command on the known handle is journaled with
 * its inputs, offered to the test's intercept, and then answered according to its id. Segmented
 * reads and writes share one open transfer and one toggle bit, so an initiate command has to come
 * before the object's segments and the toggle must alternate. The register handlers share an
 * EEPROM word address and a busy counter, which a register write sets and later reads use up. Ids
 * without a handler succeed, so tests can look at the journal alone.
 */
#include "tests/family_gateways/kora4/ScriptedKora4Dcs.h"

#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "tests/family_gateways/ScriptedDcsCommandData.h"
#include "tests/family_gateways/ScriptedDcsInputs.h"

#include <algorithm>
#include <cstring>

using namespace ScriptedDcs;

namespace
{
using enum ECallField;

constexpr int32_t kInstanceKey = 0x7E57;
// Answered when the last segment leaves the collected bytes unequal to the size announced at the
// start.
constexpr uint32_t kTooShort = 0x06070013;
constexpr uint32_t kExpeditedRefused = 0x10000023;
constexpr uint32_t kDcsWriteObject = 0x70013;

// The Kora4 commands beside the object transfer: the NMT service (node, command specifier), the
// LSS frame, the register read and write (address, length, data) and the ESM state change.
const SCommandInputs kKora4Inputs[] = {
    {0x70020, {{kIndex, 0, 2}, {kSize, 1, 2}}},
    {0x70040, {{kData, 0}}},
    {0x70050, {{kIndex, 0, 2}, {kSize, 1, 2}, {kData, 2}}},
    {0x70051, {{kIndex, 0, 2}, {kSize, 1, 2}, {kData, 2}}},
    {0x70061, {{kSize, 0, 2}}},
};
}

CScriptedKora4Dcs::CScriptedKora4Dcs() : CScriptedDcsWithJournal(kInstanceKey)
{
}

// Counts the expedited write alone, so an object written in segments leaves nothing for WritesTo
// to find.
bool CScriptedKora4Dcs::IsObjectWrite(uint32_t commandId) const
{
    return commandId == kDcsWriteObject;
}

std::vector<CScriptedKora4Dcs::SCall> CScriptedKora4Dcs::WritesTo(uint16_t index, uint8_t subIndex) const
{
    // Taken once, because both iterators of the copy below must belong to the same container.
    const std::vector<SCall> all = Calls();
    std::vector<SCall> calls;
    std::copy_if(all.begin(), all.end(), std::back_inserter(calls), [this, index, subIndex](const SCall& call) {
        return IsObjectWrite(call.commandId) && call.index == index && call.subIndex == subIndex;
    });
    return calls;
}

bool CScriptedKora4Dcs::GetLayerParameter(int layer, uint32_t, const CStdStr& name, void* buffer, uint32_t size,
                                          CErrorInfo*)
{
    // One-byte device layer parameters are all that is served; a buffer of another size is refused
    // untouched.
    if (layer != Layer::Device || size != 1)
    {
        return false;
    }
    uint8_t value = 0;
    // NodeId can be read at any value, but GatewayNodeId is refused while it is 0, so a caller
    // finds it absent instead of getting node 0.
    if (name == "NodeId")
    {
        value = m_handleNodeId;
    }
    else if (name == "GatewayNodeId" && m_gatewayNodeId != 0)
    {
        value = m_gatewayNodeId;
    }
    else
    {
        return false;
    }
    *static_cast<uint8_t*>(buffer) = value;
    return true;
}

bool CScriptedKora4Dcs::SetLayerParameter(int layer, uint32_t, const CStdStr& name, const void* data, uint32_t size,
                                          CErrorInfo*)
{
    // Storing 0 as GatewayNodeId unsets it again, since GetLayerParameter then refuses the name.
    if (layer != Layer::Device || size != 1 || (name != "NodeId" && name != "GatewayNodeId"))
    {
        return false;
    }
    (name == "NodeId" ? m_handleNodeId : m_gatewayNodeId) = *static_cast<const uint8_t*>(data);
    return true;
}

bool CScriptedKora4Dcs::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t)
{
    // Refused before anything is recorded, so a null command or a foreign handle leaves no trace
    // in the journal.
    if (command == nullptr || handle != kHandle)
    {
        return false;
    }
    SCall call;
    call.commandId = command->GetCommandId();
    // The time-out in force at this moment, which lets a test see one that was raised just for
    // this command.
    call.stackTimeout = m_timeout;
    const CLayerParameterStack* stack = command->GetLayerParameterStack();
    // A NodeId on the command's own parameter stack wins; the handle's node id stands in when
    // there is no stack or no such entry.
    if (stack == nullptr || !stack->GetParameter(Layer::Device, "NodeId", &call.nodeId, 1))
    {
        call.nodeId = m_handleNodeId;
    }
    const std::vector<SInputPlace>* inputs = FindInputs(kKora4Inputs, call.commandId);
    // The local table is searched by the full id, the shared object transfer table by the low
    // half: 0x70010 is looked up there as 0x0010.
    if (inputs == nullptr && (call.commandId >> 16) == 0x7)
    {
        inputs = FindInputs(ObjectTransferInputs(), call.commandId & 0xFFFF);
    }
    if (inputs != nullptr)
    {
        ReadInputs(*command, *inputs, call);
    }
    // Recorded ahead of the intercept and the handlers, so commands that a test answers itself or
    // that fail are in the journal too.
    Record(call);
    // True from the intercept means answered, not successful; the status it set decides the
    // result, so it can script a failure.
    if (m_intercept && m_intercept(*command))
    {
        return command->GetStatus() == CommandStatus::Successful;
    }
    switch (call.commandId)
    {
    case 0x70010:
        return ReadObject(*command);
    case 0x70011:
        return InitiateSegmentedRead(*command);
    case 0x70012:
        return SegmentedRead(*command);
    case 0x70013:
        return WriteObject(*command);
    case 0x70014:
        return InitiateSegmentedWrite(*command);
    case 0x70015:
        return SegmentedWrite(*command);
    case 0x70016:
        // Empties the two fields by which SegmentedRead recognises an open transfer. The toggle
        // may stay as it is, since both initiate commands reset it.
        m_transfer.size = 0;
        m_transfer.data.clear();
        return Answer(*command, true, 0);
    case 0x70041:
        return ReadLssFrame(*command);
    case 0x70050:
        return ReadRegister(*command);
    case 0x70051:
        return WriteRegister(*command);
    default:
        return Answer(*command, true, 0);
    }
}

bool CScriptedKora4Dcs::ReadObject(CCommandRoot& command)
{
    return AnswerExpeditedRead(command, Input<uint16_t>(command, 0), Input<uint8_t>(command, 1), 4, kExpeditedRefused);
}

bool CScriptedKora4Dcs::InitiateSegmentedRead(CCommandRoot& command)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    if (!OpenReadTransfer(index, subIndex))
    {
        return Answer(command, false, kNoObject);
    }
    // With the default of 0 the first answer leaves the object's bytes to the segments that
    // follow.
    const std::vector<uint8_t> first = NextReadSegment(m_initiateReadBytes);
    m_toggle = 0;
    Return(command, 1, m_transfer.size);
    Return(command, 2, static_cast<uint32_t>(first.size()));
    ReturnBytes(command, 3, first.data(), first.size());
    return Answer(command, true, 0);
}

bool CScriptedKora4Dcs::SegmentedRead(CCommandRoot& command)
{
    const auto controlByte = Input<uint8_t>(command, 0);
    const auto asked = Input<uint32_t>(command, 1);
    // Scripted answers come before the transfer and toggle checks and echo the caller's toggle
    // bit. The claimed count and the bytes are returned separately, so they may disagree on
    // purpose.
    if (!m_segmentAnswers.empty())
    {
        const SSegmentAnswer answer = m_segmentAnswers.front();
        m_segmentAnswers.pop_front();
        Return(command, 1, static_cast<uint8_t>((controlByte & 1) | (answer.last ? 2 : 0)));
        Return(command, 2, answer.dataRead);
        ReturnBytes(command, 3, answer.data.data(), answer.data.size());
        return Answer(command, true, 0);
    }
    if (m_transfer.size == 0 && m_transfer.data.empty())
    {
        return Answer(command, false, kNoTransfer);
    }
    // Checked before any bytes are taken, so a segment with the wrong toggle does not move the
    // transfer forward.
    if ((controlByte & 1) != m_toggle)
    {
        return Answer(command, false, kToggleError);
    }
    // An asked length of 0 sets no limit; otherwise the smaller size counts. With segments of 7,
    // asking for 4 gives 4 and asking for 100 gives 7.
    const std::vector<uint8_t> data =
        NextReadSegment(asked != 0 ? std::min(m_readSegmentSize, asked) : m_readSegmentSize);
    // Bit 0 of the answer is the toggle, bit 1 marks the last segment. Ten bytes in segments of 7
    // answer 7 bytes with 0x00, then 3 bytes with 0x03.
    const bool last = m_transfer.position >= m_transfer.size;
    Return(command, 1, static_cast<uint8_t>(m_toggle | (last ? 2 : 0)));
    Return(command, 2, static_cast<uint32_t>(data.size()));
    ReturnBytes(command, 3, data.data(), data.size());
    m_toggle ^= 1;
    return Answer(command, true, 0);
}

bool CScriptedKora4Dcs::WriteObject(CCommandRoot& command)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    std::vector<uint8_t> data = InputBytes(command, 2);
    // The length input overrules the number of bytes handed over: a smaller one cuts the data, a
    // larger one pads it with zeros.
    data.resize(Input<uint32_t>(command, 3));
    const uint32_t refusal = TakeExpeditedWrite(index, subIndex, data);
    return Answer(command, refusal == 0, refusal);
}

bool CScriptedKora4Dcs::InitiateSegmentedWrite(CCommandRoot& command)
{
    const auto index = Input<uint16_t>(command, 0);
    const auto subIndex = Input<uint8_t>(command, 1);
    if (!OpenWriteTransfer(index, subIndex, Input<uint32_t>(command, 2)))
    {
        return Answer(command, false, kNoObject);
    }
    m_toggle = 0;
    return Answer(command, true, 0);
}

bool CScriptedKora4Dcs::SegmentedWrite(CCommandRoot& command)
{
    const auto controlByte = Input<uint8_t>(command, 0);
    const std::vector<uint8_t> data = InputBytes(command, 1);
    if ((controlByte & 1) != m_toggle)
    {
        return Answer(command, false, kToggleError);
    }
    // A scripted count below the offered size takes part of the segment, and return 2 tells the
    // sender how much.
    const uint32_t accepted = TakeCount(m_segmentAcceptCounts, static_cast<uint32_t>(data.size()));
    AppendWriteSegment(data, accepted);
    m_toggle ^= 1;
    Return(command, 1, controlByte);
    Return(command, 2, accepted);
    // The object changes only with the last segment, and only if the collected bytes match the
    // announced size.
    if ((controlByte & 2) != 0)
    {
        if (m_transfer.data.size() != m_transfer.size)
        {
            return Answer(command, false, kTooShort);
        }
        // The key is index << 8 | subindex, so 0x220003 is split into 0x2200 and 3.
        Store(static_cast<uint16_t>(m_transfer.key >> 8), static_cast<uint8_t>(m_transfer.key & 0xFF),
              m_transfer.data);
    }
    return Answer(command, true, 0);
}

bool CScriptedKora4Dcs::ReadLssFrame(CCommandRoot& command)
{
    // With two pending frames, two reads answer and the third times out; m_endlessLss removes that
    // end.
    if (!m_endlessLss && m_pendingLssFrames == 0)
    {
        return Answer(command, false, ErrorCode::kTimeout);
    }
    if (m_pendingLssFrames > 0)
    {
        --m_pendingLssFrames;
    }
    const uint8_t frame[8] = {0x44};
    ReturnBytes(command, 1, frame, sizeof(frame));
    return Answer(command, true, 0);
}

bool CScriptedKora4Dcs::ReadRegister(CCommandRoot& command)
{
    const auto address = Input<uint16_t>(command, 0);
    const auto length = Input<uint16_t>(command, 1);
    std::vector<uint8_t> data(length);
    if (address == 0x0502)
    {
        // With m_siiBusyReads at 2, two status reads after a read command show 0x8000 and the
        // third shows 0.
        const uint16_t status = m_siiBusyLeft > 0 ? 0x8000 : 0;
        m_siiBusyLeft = std::max(0, m_siiBusyLeft - 1);
        std::memcpy(data.data(), &status, std::min<size_t>(length, 2));
    }
    else if (address == 0x0508)
    {
        for (uint16_t position = 0; position < length; ++position)
        {
            // The EEPROM address counts words and the register counts bytes, low byte first.
            // Address 0x10 with length 4 gives bytes 32 to 35, the words 16 and 17. Words past the
            // end of m_eeprom read as 0.
            const size_t byte = m_siiAddress * 2 + position;
            const size_t word = byte / 2;
            data[position] = word < m_eeprom.size() ? static_cast<uint8_t>(m_eeprom[word] >> (8 * (byte % 2))) : 0;
        }
    }
    Return(command, 1, length);
    ReturnBytes(command, 2, data.data(), data.size());
    return Answer(command, true, 0);
}

bool CScriptedKora4Dcs::WriteRegister(CCommandRoot& command)
{
    const auto address = Input<uint16_t>(command, 0);
    const auto length = Input<uint16_t>(command, 1);
    const std::vector<uint8_t> data = InputBytes(command, 2);
    // A six-byte write that begins 00 01 starts an EEPROM read, with the word address in the other
    // four bytes, low byte first: 00 01 08 00 00 00 selects word 8. Other writes are acknowledged
    // without effect.
    if (address == 0x0502 && length == 6 && data.size() >= 6 && data[0] == 0x00 && data[1] == 0x01)
    {
        m_siiAddress = static_cast<uint32_t>(data[2]) | (static_cast<uint32_t>(data[3]) << 8) |
                       (static_cast<uint32_t>(data[4]) << 16) | (static_cast<uint32_t>(data[5]) << 24);
        m_siiBusyLeft = m_siiBusyReads;
    }
    Return(command, 1, length);
    return Answer(command, true, 0);
}
