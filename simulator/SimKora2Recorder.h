// The data recorder of a simulated Kora2 drive. It samples the variables of the first n channels
// (n in 0x2014; channel k records the object of index 0x2015 sub k and subindex 0x2016 sub k)
// every sampling period (0x2012, in 0.1 ms), keeps the samples preceding the trigger (0x2013) and,
// once triggered, records until it holds the maximal number of samples (0x2018, bounded by what
// the buffer object holds), then stops. The control 0x2010 stops at 0xFFFE; otherwise bit 0
// starts a stopped recorder and bit 1 triggers a running one (the trigger types of 0x2011 are
// kept as values and fire nothing). The status 0x2017 shows running (bit 0) and triggered
// (bit 1), 0x2019 the samples recorded, and the buffer 0x201B the samples oldest first, each the
// channels' values in order, 4 bytes a value (signed ones sign-extended); so the vector start
// offset 0x201A stays 0.
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimObjectDictionary.h"

#include <cstdint>
#include <deque>
#include <vector>

class CSimKora2Recorder
{
public:
    static constexpr uint16_t kControlIndex = 0x2010;

    explicit CSimKora2Recorder(CSimObjectDictionary& dictionary);

    // A device without the control object has no recorder; with it, the recorder needs all of
    // its objects.
    bool Validate(CStdStr& error) const;
    // Power-on: stopped, empty.
    void Reset();
    // A value the host wrote to the control object, at that time.
    void ApplyControl(uint16_t control, uint64_t nowMicroseconds);
    // Takes the samples due up to that time from the variables' current values.
    void AdvanceTo(uint64_t nowMicroseconds);
    // Shows status, count and samples in the dictionary.
    void Publish();

private:
    struct SVariable
    {
        uint16_t index = 0;
        uint8_t subIndex = 0;
    };

    bool IsPresent() const;
    uint64_t ReadValue(uint16_t index, uint8_t subIndex) const;
    void Start(uint64_t nowMicroseconds);
    void TakeSample();

    CSimObjectDictionary& m_dictionary;
    bool m_running = false;
    bool m_triggered = false;
    std::vector<SVariable> m_variables;
    // The samples, oldest first, each the values of m_variables in order.
    std::deque<std::vector<uint32_t>> m_samples;
    size_t m_maxSamples = 0;
    size_t m_precedingSamples = 0;
    uint64_t m_period = 1;
    uint64_t m_nextSample = 0;
};
