// The data recorder of a simulated Kora4 drive. It samples up to four variables (0x31E0 sub 1 to
// 4: index in bits 16 to 31, subindex in bits 8 to 15; 0 is a channel off) every sampling period
// (0x31E1 sub 1, in 0.1 ms), keeps the samples preceding the trigger (0x31E2 sub 6) and, once
// triggered, records until the buffer holds the maximal number of samples (0x31E1 sub 2), then
// stops. The control 0x31E4 sub 1 starts (1), stops (0xFFFE) and forces the trigger (3); the status
// 0x31E4 sub 2 shows running (bit 0) and triggered (bit 1), 0x31E5 sub 1 the samples recorded. The
// samples are read in four pieces, 0x31E6 to 0x31E9 sub 1: piece j holds channel j, 4 bytes a
// sample, oldest first. The trigger compares the masked variable of 0x31E2 sub 1 (mask sub 3)
// with the masked value (sub 5); its mode (sub 2) is off when 0, fires on the rising edge of that
// condition when bit 0 is set and while it holds otherwise; with bit 2 the condition is a change
// of the masked variable since the last sample.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimObjectDictionary.h"

#include <array>
#include <cstdint>
#include <deque>

class CSimDataRecorder
{
public:
    static constexpr uint16_t kControlIndex = 0x31E4;
    static constexpr uint8_t kControlSubIndex = 1;

    explicit CSimDataRecorder(CSimObjectDictionary& dictionary);

    // A device without the control object has no recorder; with it, the recorder needs all of
    // its objects.
    bool Validate(CStdStr& error) const;
    bool IsPresent() const;
    // Power-on: stopped, empty.
    void Reset();
    // A value the host wrote to the control object, at that time.
    void ApplyControl(uint16_t control, uint64_t nowMicroseconds);
    // True, and the time of the next sample, while the recorder runs and that time has come.
    bool GetDueSample(uint64_t nowMicroseconds, uint64_t& sampleTime);
    // Takes the sample that is due from the variables' current values.
    void TakeSample();
    // Shows status, count and samples in the dictionary once they have changed.
    void Publish();

private:
    static constexpr size_t kChannels = 4;
    using CSampleRow = std::array<uint32_t, kChannels>;

    struct CVariable
    {
        uint16_t index = 0;
        uint8_t subIndex = 0;
        bool active = false;
    };

    uint64_t ReadValue(uint16_t index, uint8_t subIndex) const;
    static CVariable DecodeVariable(uint64_t value);
    // The variable's value as a sample: signed values sign-extended, wider ones cut to 4 bytes.
    uint32_t Sample(const CVariable& variable) const;
    bool IsTriggerDue(uint32_t value);
    void Start(uint64_t nowMicroseconds);

    CSimObjectDictionary& m_dictionary;
    bool m_running;
    bool m_triggered;
    bool m_changed;
    std::deque<CSampleRow> m_samples;
    // Taken from the objects at the start.
    std::array<CVariable, kChannels> m_channels;
    CVariable m_triggerVariable;
    uint8_t m_triggerMode;
    uint32_t m_triggerMask;
    uint32_t m_triggerValue;
    size_t m_maxSamples;
    size_t m_precedingSamples;
    uint64_t m_period;
    uint64_t m_nextSample;
    // The trigger condition and the masked variable at the last sample.
    bool m_hasLastSample;
    bool m_lastCondition;
    uint32_t m_lastMasked;
};
