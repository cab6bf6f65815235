// CDiagnosisHistory: a device's diagnosis history (object 0x10F3) as the device-family gateways
// read it, from which they answer the number of device errors and the code of the n-th error.
#pragma once

#include <cstdint>
#include <vector>

// The first ten bytes of one diagnosis message: bits 0 to 15 of the value are the message code,
// bits 16 to 31 the device's error code.
struct SDiagnosisMessage
{
    uint64_t m_value = 0;
    uint16_t m_word = 0;
};

class CDiagnosisHistory
{
public:
    // Message slots start at this subindex of 0x10F3; a newest-message subindex below it means none.
    static constexpr uint8_t kFirstMessageSubIndex = 6;

    CDiagnosisHistory();
    virtual ~CDiagnosisHistory();

    void Reset();

    // Number of messages whose device error code (bits 16 to 31) is not 0.
    uint8_t GetNbOfErrors() const;
    // The n-th newest message, n from 1, following the device's ring back from the newest one.
    bool GetMessage(uint8_t number, uint64_t& value, uint16_t& word) const;
    // Among the GetNbOfErrors newest messages, those whose message code equals base + count - 1.
    uint8_t CountMessagesWithCode(uint16_t codeBase, uint8_t count) const;
    bool FindMessageWithCode(uint8_t number, uint16_t codeBase, uint8_t count, uint64_t& value,
                             uint16_t& word) const;

    // Filled by the gateways after Reset: subindexes 1, 2 and 3, then one entry per message slot
    // (entry p is subindex 6 + p).
    uint8_t m_maxMessages = 0;
    uint8_t m_newestMessage = 0;
    uint8_t m_newestAcknowledgedMessage = 0;
    std::vector<SDiagnosisMessage> m_messages;
};
