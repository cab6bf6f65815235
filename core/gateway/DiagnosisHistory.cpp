/*
 * Answers questions about a device's diagnosis messages from a copy of its message ring. The
 * gateways fill the public fields after Reset; GetMessage then turns "n-th newest" into a ring
 * position. Both code searches walk back from the newest message through GetMessage, as many steps
 * as GetNbOfErrors counts.
 */
#include "core/gateway/DiagnosisHistory.h"

#include <cstddef>

namespace
{
bool IsError(const SDiagnosisMessage& message)
{
    return ((message.m_value >> 16) & 0xFFFF) != 0;
}

uint16_t MessageCode(uint64_t value)
{
    return static_cast<uint16_t>(value & 0xFFFF);
}
}

CDiagnosisHistory::CDiagnosisHistory()
{
    Reset();
}

CDiagnosisHistory::~CDiagnosisHistory() = default;

void CDiagnosisHistory::Reset()
{
    m_maxMessages = 0;
    m_newestMessage = 0;
    m_newestAcknowledgedMessage = 0;
    m_messages.clear();
}

uint8_t CDiagnosisHistory::GetNbOfErrors() const
{
    unsigned int errors = 0;
    for (const SDiagnosisMessage& message : m_messages)
    {
        // The count stops at 255, so the narrowing below cannot wrap it to a small number.
        if (IsError(message) && errors < 0xFF)
        {
            ++errors;
        }
    }
    return static_cast<uint8_t>(errors);
}

bool CDiagnosisHistory::GetMessage(uint8_t number, uint64_t& value, uint16_t& word) const
{
    if (number == 0)
    {
        return false;
    }
    const int newest = m_newestMessage;
    const int maximum = m_maxMessages;
    // With 20 slots the subindexes 6 to 25 pass; with a maximum of 0 none does.
    if (newest < kFirstMessageSubIndex || newest > maximum + kFirstMessageSubIndex - 1)
    {
        return false;
    }
    // newest - 6 is the newest entry's position; going back past position 0 wraps to the ring's end.
    int position = newest - (kFirstMessageSubIndex - 1) - number;
    // With 20 slots and newest subindex 8, number 1 is position 2, while number 4 gives -1 and
    // wraps to 19.
    if (position < 0)
    {
        position += maximum;
        if (position < 0)
        {
            return false;
        }
    }
    // The maximum and the entries are separate fields, so the position is also checked against
    // what is really held.
    if (static_cast<std::size_t>(position) >= m_messages.size())
    {
        return false;
    }
    value = m_messages[position].m_value;
    word = m_messages[position].m_word;
    return true;
}

uint8_t CDiagnosisHistory::CountMessagesWithCode(uint16_t codeBase, uint8_t count) const
{
    if (count == 0)
    {
        return 0;
    }
    // The count picks the code, starting at 1: base 0x1000 with count 3 looks for 0x1002.
    const uint16_t code = static_cast<uint16_t>(codeBase + count - 1);
    const uint8_t errors = GetNbOfErrors();
    uint8_t matches = 0;
    // The counter is wider than 8 bits because with 255 errors a uint8_t would wrap to 0 and the
    // loop would not end.
    for (unsigned int number = 1; number <= errors; ++number)
    {
        uint64_t value = 0;
        uint16_t word = 0;
        // One message that cannot be read voids the whole count, including matches already found.
        if (!GetMessage(static_cast<uint8_t>(number), value, word))
        {
            return 0;
        }
        if (MessageCode(value) == code)
        {
            ++matches;
        }
    }
    return matches;
}

bool CDiagnosisHistory::FindMessageWithCode(uint8_t number, uint16_t codeBase, uint8_t count, uint64_t& value,
                                            uint16_t& word) const
{
    if (number == 0 || count == 0)
    {
        return false;
    }
    const uint16_t code = static_cast<uint16_t>(codeBase + count - 1);
    const uint8_t errors = GetNbOfErrors();
    unsigned int matches = 0;
    for (unsigned int message = 1; message <= errors; ++message)
    {
        uint64_t messageValue = 0;
        uint16_t messageWord = 0;
        if (!GetMessage(static_cast<uint8_t>(message), messageValue, messageWord))
        {
            return false;
        }
        // The match count rises only when the code is equal, as the left side is tested first. The
        // outputs are written only on the wanted match, so a failed search leaves them unchanged.
        if (MessageCode(messageValue) == code && ++matches == number)
        {
            value = messageValue;
            word = messageWord;
            return true;
        }
    }
    return false;
}
