/*
 * Keeps the diagnosis history in the objects of the device's dictionary alone, so the ring
 * position, the counters and the messages are the values that object accesses see. AddError
 * derives the next slot from the stored newest subindex, fills it and then moves the counters, and
 * Acknowledge resets the same objects. The class holds no copy of this state, so a write to a
 * counter from elsewhere changes where the next message goes.
 */
#include "simulator/SimDiagnosisHistory.h"

#include "simulator/SimBytes.h"

namespace
{
constexpr uint8_t kMaximumMessages = 1;
constexpr uint8_t kNewestMessage = 2;
constexpr uint8_t kNewMessagesAvailable = 4;
constexpr uint8_t kFirstMessage = 6;
constexpr uint32_t kMessageSize = 16;
// The message's kind, in the low 16 bits of its diag code: a device error of the drive.
constexpr uint16_t kFlagsError = 0x0002;
} // namespace

CSimDiagnosisHistory::CSimDiagnosisHistory(CSimObjectDictionary& dictionary) : m_dictionary(dictionary)
{
}

// Reads the limit anew at each use; a missing object gives 0, which makes AddError do nothing.
uint8_t CSimDiagnosisHistory::GetMaximum() const
{
    const CSimObject* maximum = m_dictionary.Get(kIndex, kMaximumMessages);
    return maximum != nullptr ? static_cast<uint8_t>(maximum->GetUnsigned()) : 0;
}

// A subindex that the dictionary lacks is skipped, which lets a model leave out sub 4.
void CSimDiagnosisHistory::Set(uint8_t subIndex, uint64_t value)
{
    if (CSimObject* object = m_dictionary.Get(kIndex, subIndex))
    {
        object->SetUnsigned(value);
    }
}

bool CSimDiagnosisHistory::Validate(CStdStr& error) const
{
    if (m_dictionary.Get(kIndex, kMaximumMessages) == nullptr)
    {
        return true;
    }
    // Subs 1 to 3 must exist; sub 4 may be absent, but must be an integer if it is there.
    for (uint8_t sub = kMaximumMessages; sub <= kNewMessagesAvailable; ++sub)
    {
        const CSimObject* object = m_dictionary.Get(kIndex, sub);
        if ((object == nullptr && sub != kNewMessagesAvailable) || (object != nullptr && !IsSimIntegerType(object->m_type)))
        {
            error.Format("the diagnosis history needs object 0x%04X sub %u as an integer", kIndex, sub);
            return false;
        }
    }
    // A maximum of 5 puts the messages in subs 6 to 10; 250 ends at 255, the highest subindex
    // there is.
    const unsigned last = kFirstMessage - 1u + GetMaximum();
    if (last > 0xFF)
    {
        error.Format("the diagnosis history holds at most %u messages", 0xFFu - (kFirstMessage - 1u));
        return false;
    }
    for (unsigned sub = kFirstMessage; sub <= last; ++sub)
    {
        const CSimObject* message = m_dictionary.Get(kIndex, static_cast<uint8_t>(sub));
        if (message == nullptr || message->m_type != ESimDataType::Domain || message->m_maxSize != kMessageSize ||
            message->m_value.size() != kMessageSize)
        {
            error.Format("the diagnosis history needs object 0x%04X sub %u as a Domain of %u bytes", kIndex, sub,
                         kMessageSize);
            return false;
        }
    }
    return true;
}

void CSimDiagnosisHistory::AddError(uint16_t errorCode, uint64_t timeMicroseconds, uint16_t diagCode)
{
    const uint8_t maximum = GetMaximum();
    CSimObject* newest = m_dictionary.Get(kIndex, kNewestMessage);
    if (maximum == 0 || newest == nullptr)
    {
        return;
    }
    // The ring starts at the first message and wraps after the last.
    const uint64_t previous = newest->GetUnsigned();
    // With a maximum of 5, a newest of 7 leads to 8, while 10 wraps to 6 and the 0 of an empty
    // history starts at 6.
    const uint8_t sub = previous < kFirstMessage || previous >= kFirstMessage - 1u + maximum
                            ? kFirstMessage
                            : static_cast<uint8_t>(previous + 1);
    CSimObject* entry = m_dictionary.Get(kIndex, sub);
    if (entry == nullptr)
    {
        // A maximum set by a test beyond the messages the model has.
        return;
    }
    // The fields add up to 2 + 2 + 2 + 2 + 8 = 16 bytes, the size Validate demands.
    std::vector<uint8_t> message;
    AppendSimLittleEndian(message, diagCode, 2);
    AppendSimLittleEndian(message, errorCode, 2);
    AppendSimLittleEndian(message, kFlagsError, 2);
    AppendSimLittleEndian(message, 0, 2);
    AppendSimLittleEndian(message, timeMicroseconds * 1000, 8);
    entry->m_value = message;
    newest->SetUnsigned(sub);
    Set(kNewMessagesAvailable, 1);
}

void CSimDiagnosisHistory::Acknowledge(uint8_t subIndex)
{
    Set(kNewestAcknowledged, subIndex);
    Set(kNewMessagesAvailable, 0);
    if (subIndex != 0)
    {
        return;
    }
    // A newest of 0 lies below the first message, so the next error starts the ring at sub 6
    // again.
    Set(kNewestMessage, 0);
    const unsigned last = kFirstMessage - 1u + GetMaximum();
    for (unsigned sub = kFirstMessage; sub <= last; ++sub)
    {
        if (CSimObject* message = m_dictionary.Get(kIndex, static_cast<uint8_t>(sub)))
        {
            // The messages become 16 zero bytes rather than empty, so their size stays as Validate
            // checked it.
            message->m_value.assign(kMessageSize, 0);
        }
    }
}
