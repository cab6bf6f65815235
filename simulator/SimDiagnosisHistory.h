// The diagnosis history object 0x10F3 of a simulated device: a ring of 16-byte diagnosis messages
// from subindex 6 on, with the maximum number of messages in sub 1, the subindex of the newest
// message in sub 2 and of the newest acknowledged one in sub 3 (writing 0 there deletes every
// message), and in sub 4 whether messages came since the last acknowledgement.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimObjectDictionary.h"

#include <cstdint>

class CSimDiagnosisHistory
{
public:
    static constexpr uint16_t kIndex = 0x10F3;
    static constexpr uint8_t kNewestAcknowledged = 3;

    explicit CSimDiagnosisHistory(CSimObjectDictionary& dictionary);

    // A device without sub 1 keeps no diagnosis history; one with it needs its counters as
    // integers and each of its messages as a Domain of 16 bytes.
    bool Validate(CStdStr& error) const;
    // Enters a device error as the newest message: diag code 0xE000 (or the one given) with the
    // error code in its high 16 bits, flags "error", no text, the time stamp in nanoseconds.
    void AddError(uint16_t errorCode, uint64_t timeMicroseconds, uint16_t diagCode = 0xE000);
    // The host's write of the newest acknowledged message: 0 deletes the history, another value
    // is kept as written.
    void Acknowledge(uint8_t subIndex);

private:
    uint8_t GetMaximum() const;
    void Set(uint8_t subIndex, uint64_t value);

    CSimObjectDictionary& m_dictionary;
};
