/*
 * Plays the device for gateway tests: object commands are answered from a dictionary in memory and
 * written to a journal that tests inspect afterwards. ExecuteCommand is the entry point; it
 * records a command first and then answers it, so refused commands show up in the journal too.
 * Expedited and segmented writes both end in Write, which asks the test's refusal hook before it
 * changes the dictionary. A segmented write needs its initiate first, because that call sets the
 * target object and empties the buffer which the segments fill.
 */
#include "tests/family_gateways/torv/VintoAndTorvScriptedDcs.h"

#include "tests/family_gateways/ScriptedDcsCommandData.h"
#include <algorithm>
#include <typeinfo>

using namespace ScriptedDcs;

namespace
{
constexpr int32_t kInstanceKey = 0x7E58;

constexpr uint32_t kReadObject = 0x80010;
constexpr uint32_t kInitiateSegmentedRead = 0x80011;
constexpr uint32_t kSegmentedRead = 0x80012;
constexpr uint32_t kWriteObject = 0x80013;
constexpr uint32_t kInitiateSegmentedWrite = 0x80014;
constexpr uint32_t kSegmentedWrite = 0x80015;
constexpr uint32_t kAbortTransfer = 0x80016;
// Used in both directions: set in the answer to a segmented read, and looked for in the control
// byte of a segmented write.
constexpr uint8_t kLastSegmentBit = 0x02;

// Low byte first, so 300 (0x12C) becomes 2C 01 00 00.
std::vector<uint8_t> SizeBytes(uint32_t size)
{
    return {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size >> 16),
            static_cast<uint8_t>(size >> 24)};
}

}

CVintoAndTorvScriptedDcs::CVintoAndTorvScriptedDcs() : CScriptedDcs(kInstanceKey)
{
}

// A value of 0x8000 with size 2 is stored as 00 80. A smaller size cuts the high bytes off. Beyond
// 8 bytes the rest stays zero, and the loop stops there because shifting a 64-bit value by 64 or
// more is undefined.
void CVintoAndTorvScriptedDcs::SetValue(uint16_t index, uint8_t subIndex, uint64_t value, uint32_t size)
{
    std::vector<uint8_t> bytes(size, 0);
    for (uint32_t position = 0; position < size && position < 8; ++position)
    {
        bytes[position] = static_cast<uint8_t>(value >> (8 * position));
    }
    SetObject(index, subIndex, std::move(bytes));
}

// Builds the number from the highest byte down, so 34 12 gives 0x1234. Bytes after the eighth are
// ignored and an empty object gives 0.
uint64_t CVintoAndTorvScriptedDcs::ValueOf(uint16_t index, uint8_t subIndex) const
{
    const std::vector<uint8_t> bytes = BytesOf(index, subIndex);
    uint64_t value = 0;
    for (size_t position = std::min<size_t>(bytes.size(), 8); position > 0; --position)
    {
        value = (value << 8) | bytes[position - 1];
    }
    return value;
}

// A segmented write counts once, through its initiate, which receives the joined data when the
// last segment arrives. Until then its entry is empty. Refused writes are listed as well.
std::vector<std::vector<uint8_t>> CVintoAndTorvScriptedDcs::WritesTo(uint16_t index, uint8_t subIndex) const
{
    std::vector<std::vector<uint8_t>> writes;
    for (const SCall& call : m_calls)
    {
        if (call.index == index && call.subIndex == subIndex &&
            (call.commandId == kWriteObject || call.commandId == kInitiateSegmentedWrite))
        {
            writes.push_back(call.data);
        }
    }
    return writes;
}

// Code 0 means success. The return value and the command's status always agree.
bool CVintoAndTorvScriptedDcs::Answer(CCommandRoot& command, uint32_t code)
{
    CErrorInfo errorInfo;
    if (code != 0)
    {
        errorInfo.SetError(code);
    }
    command.SetResult(code == 0, &errorInfo);
    return code == 0;
}

bool CVintoAndTorvScriptedDcs::Write(CCommandRoot& command, uint16_t index, uint8_t subIndex,
                                     const std::vector<uint8_t>& data)
{
    uint64_t value = 0;
    for (size_t position = std::min<size_t>(data.size(), 8); position > 0; --position)
    {
        value = (value << 8) | data[position - 1];
    }
    // The hook sees at most the first 8 bytes, as a little-endian number. Without a hook every
    // write is taken.
    const uint32_t code = m_refuseWrite ? m_refuseWrite(index, subIndex, value) : 0;
    if (code == 0)
    {
        SetObject(index, subIndex, data);
    }
    return Answer(command, code);
}

bool CVintoAndTorvScriptedDcs::ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t)
{
    // Such a call leaves no trace in the journal and sets no result on the command.
    if (command == nullptr || handle != kHandle)
    {
        return false;
    }
    m_commandClasses.insert(typeid(*command).name());
    SCall call;
    call.commandId = command->GetCommandId();
    call.stackTimeout = m_timeout;
    switch (call.commandId)
    {
    case kReadObject:
    {
        call.index = Input<uint16_t>(*command, 0);
        call.subIndex = Input<uint8_t>(*command, 1);
        const auto size = Input<uint32_t>(*command, 2);
        call.data = SizeBytes(size);
        m_calls.push_back(call);
        if (const uint32_t code = m_refuseRead ? m_refuseRead(call.index, call.subIndex) : 0)
        {
            return Answer(*command, code);
        }
        std::vector<uint8_t> value = BytesOf(call.index, call.subIndex);
        // Cuts or fills with zeros to the size asked for: a 2-byte object read as 4 bytes ends in
        // two zeros, and an object never set reads as all zeros.
        value.resize(size);
        command->SetReturnParameterData(1, value.empty() ? nullptr : value.data(), size);
        return Answer(*command, 0);
    }
    case kInitiateSegmentedRead:
    {
        call.index = Input<uint16_t>(*command, 0);
        call.subIndex = Input<uint8_t>(*command, 1);
        // m_refuseRead is not asked here; it applies to expedited reads.
        m_calls.push_back(call);
        // The whole object in the first answer; an object never set is 8 zero bytes.
        std::vector<uint8_t> value = BytesOf(call.index, call.subIndex);
        if (value.empty())
        {
            value.assign(8, 0);
        }
        const auto size = static_cast<uint32_t>(value.size());
        Return(*command, 1, size);
        Return(*command, 2, size);
        command->SetReturnParameterData(3, value.data(), size);
        return Answer(*command, 0);
    }
    case kSegmentedRead:
        m_calls.push_back(call);
        // The initiate has already handed over the whole object, so a following segment is empty
        // and marked as the last.
        Return(*command, 1, kLastSegmentBit);
        Return(*command, 2, uint32_t{0});
        return Answer(*command, 0);
    case kWriteObject:
        call.index = Input<uint16_t>(*command, 0);
        call.subIndex = Input<uint8_t>(*command, 1);
        call.data = InputBytes(*command, 2);
        m_calls.push_back(call);
        return Write(*command, call.index, call.subIndex, call.data);
    case kInitiateSegmentedWrite:
        call.index = Input<uint16_t>(*command, 0);
        call.subIndex = Input<uint8_t>(*command, 1);
        m_calls.push_back(call);
        // Segments carry a control byte and data but no object address, so the target has to be
        // remembered here.
        m_transferIndex = call.index;
        m_transferSubIndex = call.subIndex;
        m_transferData.clear();
        return Answer(*command, 0);
    case kSegmentedWrite:
    {
        const auto control = Input<uint8_t>(*command, 0);
        call.data = InputBytes(*command, 1);
        m_calls.push_back(call);
        m_transferData.insert(m_transferData.end(), call.data.begin(), call.data.end());
        Return(*command, 2, static_cast<uint32_t>(call.data.size()));
        if ((control & kLastSegmentBit) != 0)
        {
            // The journal shows the whole record as the data of the initiate.
            for (auto position = m_calls.rbegin(); position != m_calls.rend(); ++position)
            {
                // Searching from the newest entry finds the initiate of this transfer and not that
                // of an earlier one.
                if (position->commandId == kInitiateSegmentedWrite)
                {
                    position->data = m_transferData;
                    break;
                }
            }
            // Only now does the dictionary change or the refusal hook get its say; earlier
            // segments are simply accepted.
            return Write(*command, m_transferIndex, m_transferSubIndex, m_transferData);
        }
        return Answer(*command, 0);
    }
    case kAbortTransfer:
        call.index = Input<uint16_t>(*command, 0);
        call.subIndex = Input<uint8_t>(*command, 1);
        m_calls.push_back(call);
        return Answer(*command, 0);
    default:
        m_calls.push_back(call);
        return Answer(*command, 0);
    }
}
