/*
 * Keeps an object dictionary in memory and answers reads and writes from it, as the common ground
 * of scripted device layers. Expedited access checks for a refusal and then copies or stores the
 * value at once. Longer access opens a transfer, moves it on segment by segment and, for a write,
 * stores the bytes on closing. There is one transfer, shared by reads and writes, so opening
 * another replaces it. The mutex is recursive because methods holding it call others that take it
 * again.
 */
#include "tests/family_gateways/ScriptedDcs.h"

#include "tests/family_gateways/ScriptedDcsCommandData.h"

#include <algorithm>

using namespace ScriptedDcs;

namespace
{
constexpr uint16_t kControlword = 0x6040;
constexpr uint16_t kStatusword = 0x6041;
}

void CScriptedDcs::SetObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t> value)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Replaces the value only. Errors and refused values set on the object stay, and no
    // controlword effect runs.
    m_objects[Key(index, subIndex)].value = std::move(value);
}

CScriptedDcs::SObject& CScriptedDcs::Object(uint16_t index, uint8_t subIndex)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Creates the object if it is absent, after which HasObject is true for it. The lock covers
    // the lookup, not the caller's later use of the reference.
    return m_objects[Key(index, subIndex)];
}

bool CScriptedDcs::HasObject(uint16_t index, uint8_t subIndex) const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return m_objects.count(Key(index, subIndex)) != 0;
}

uint32_t CScriptedDcs::ValueOf(uint16_t index, uint8_t subIndex) const
{
    return LittleEndian(BytesOf(index, subIndex));
}

std::vector<uint8_t> CScriptedDcs::BytesOf(uint16_t index, uint8_t subIndex) const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const auto found = m_objects.find(Key(index, subIndex));
    // An absent object and one holding no bytes both give an empty list; HasObject tells them
    // apart.
    return found != m_objects.end() ? found->second.value : std::vector<uint8_t>{};
}

uint32_t CScriptedDcs::ReadRefusal(uint16_t index, uint8_t subIndex) const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const auto found = m_objects.find(Key(index, subIndex));
    return found == m_objects.end() ? kNoObject : found->second.readError;
}

uint32_t CScriptedDcs::WriteRefusal(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data) const
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const auto found = m_objects.find(Key(index, subIndex));
    if (found == m_objects.end())
    {
        return kNoObject;
    }
    const SObject& object = found->second;
    // An empty list of refused values makes the write error apply to every write. With 5 listed,
    // the bytes 05 00 are refused and 06 00 are accepted.
    const bool refused = object.refusedValues.empty() || std::find(object.refusedValues.begin(),
                                                                   object.refusedValues.end(),
                                                                   LittleEndian(data)) != object.refusedValues.end();
    return refused ? object.writeError : 0;
}

void CScriptedDcs::Store(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& value)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_objects[Key(index, subIndex)].value = value;
    uint16_t statusword = 0;
    // Runs after the value is stored, and only for two bytes or more: 0F 00 is passed as 0x000F.
    // The statusword object changes only if the effect returns true.
    if (index == kControlword && subIndex == 0 && m_controlwordEffect && value.size() >= 2 &&
        m_controlwordEffect(static_cast<uint16_t>(value[0] | (value[1] << 8)), statusword))
    {
        m_objects[Key(kStatusword, 0)].value = {static_cast<uint8_t>(statusword),
                                                static_cast<uint8_t>(statusword >> 8)};
    }
}

bool CScriptedDcs::AnswerExpeditedRead(CCommandRoot& command, uint16_t index, uint8_t subIndex, size_t maxSize,
                                       uint32_t tooLongError) const
{
    if (const uint32_t refusal = ReadRefusal(index, subIndex); refusal != 0)
    {
        return Answer(command, false, refusal);
    }
    const std::vector<uint8_t> value = BytesOf(index, subIndex);
    // With an error given, a value that is too long is refused. With 0 it is cut: six bytes with a
    // maximum of four return the first four.
    if (value.size() > maxSize && tooLongError != 0)
    {
        return Answer(command, false, tooLongError);
    }
    ReturnBytes(command, 1, value.data(), std::min(value.size(), maxSize));
    return Answer(command, true, 0);
}

uint32_t CScriptedDcs::TakeExpeditedWrite(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data)
{
    const uint32_t refusal = WriteRefusal(index, subIndex, data);
    if (refusal == 0)
    {
        // Goes through Store, so an expedited controlword write also moves the statusword.
        Store(index, subIndex, data);
    }
    return refusal;
}

bool CScriptedDcs::OpenReadTransfer(uint16_t index, uint8_t subIndex)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    const auto found = m_objects.find(Key(index, subIndex));
    if (found == m_objects.end())
    {
        return false;
    }
    m_transfer.key = Key(index, subIndex);
    // A copy, so a write to the object during the transfer does not change what is read.
    m_transfer.data = found->second.value;
    m_transfer.size = static_cast<uint32_t>(m_transfer.data.size());
    m_transfer.position = 0;
    m_transfer.open = true;
    return true;
}

bool CScriptedDcs::OpenWriteTransfer(uint16_t index, uint8_t subIndex, uint32_t size)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (m_objects.count(Key(index, subIndex)) == 0)
    {
        return false;
    }
    m_transfer.key = Key(index, subIndex);
    m_transfer.size = size;
    // Bytes gather here while the object keeps its old value until the transfer is stored.
    m_transfer.data.clear();
    m_transfer.position = 0;
    m_transfer.open = true;
    return true;
}

std::vector<uint8_t> CScriptedDcs::NextReadSegment(uint32_t most)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Ten bytes read four at a time come as 4, 4 and 2, then as empty segments.
    const uint32_t count = std::min(most, m_transfer.size - m_transfer.position);
    const auto first = m_transfer.data.begin() + m_transfer.position;
    m_transfer.position += count;
    return std::vector<uint8_t>(first, first + count);
}

void CScriptedDcs::AppendWriteSegment(const std::vector<uint8_t>& data, uint32_t accepted)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_transfer.data.insert(m_transfer.data.end(), data.begin(),
                           data.begin() + std::min<size_t>(accepted, data.size()));
    // Advances by the accepted count even where that exceeds the data, while the bytes appended
    // above are capped at the data.
    m_transfer.position += accepted;
}

void CScriptedDcs::KeepWrittenBytes()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // Sets the value directly, so the controlword effect does not run for a transfer.
    m_objects[m_transfer.key].value = m_transfer.data;
}

uint32_t CScriptedDcs::CloseWriteTransfer()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_transfer.open = false;
    // A length other than the announced one closes the transfer but leaves the object's old value
    // in place.
    if (m_transfer.data.size() != m_transfer.size)
    {
        return kLengthMismatch;
    }
    KeepWrittenBytes();
    return 0;
}

uint32_t CScriptedDcs::TakeCount(std::deque<uint32_t>& counts, uint32_t offered)
{
    if (counts.empty())
    {
        return offered;
    }
    // Each scripted count is used once. With only 3 listed and 7 offered each time, the answers
    // are 3, then 7.
    const uint32_t count = counts.front();
    counts.pop_front();
    return count;
}
