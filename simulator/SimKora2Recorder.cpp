/*
 * Samples chosen dictionary objects at a fixed period into a queue that works as a ring before the
 * trigger and as a plain buffer after it. ApplyControl starts, triggers or stops a recording;
 * Start copies the settings, so that later writes to them count only for the next recording.
 * AdvanceTo takes the samples that have fallen due, and Publish copies status, count and data back
 * into the dictionary. Validate must have passed before a recording starts, as Start uses the data
 * buffer object without a test.
 */
#include "simulator/SimKora2Recorder.h"

#include "simulator/SimBytes.h"

#include <algorithm>

namespace
{
constexpr uint16_t kConfiguration = 0x2011;
constexpr uint16_t kSamplingPeriod = 0x2012;
constexpr uint16_t kPrecedingSamples = 0x2013;
constexpr uint16_t kSamplingVariables = 0x2014;
constexpr uint16_t kChannelIndex = 0x2015;
constexpr uint16_t kChannelSubIndex = 0x2016;
constexpr uint16_t kStatus = 0x2017;
constexpr uint16_t kMaxSamples = 0x2018;
constexpr uint16_t kRecordedSamples = 0x2019;
constexpr uint16_t kVectorStartOffset = 0x201A;
constexpr uint16_t kDataBuffer = 0x201B;
constexpr uint8_t kChannels = 4;

constexpr uint16_t kControlStop = 0xFFFE;
constexpr uint16_t kControlRun = 0x0001;
constexpr uint16_t kControlTrigger = 0x0002;
constexpr uint16_t kStatusRunning = 0x0001;
constexpr uint16_t kStatusTriggered = 0x0002;

constexpr uint64_t kPeriodUnitMicroseconds = 100;
constexpr uint32_t kValueSize = 4;

struct SRecorderObject
{
    uint16_t index;
    uint8_t subIndex;
};

constexpr SRecorderObject kIntegerObjects[] = {
    {CSimKora2Recorder::kControlIndex, 0}, {kConfiguration, 0}, {kSamplingPeriod, 0}, {kPrecedingSamples, 0},
    {kSamplingVariables, 0}, {kChannelIndex, 1}, {kChannelIndex, 2}, {kChannelIndex, 3}, {kChannelIndex, 4},
    {kChannelSubIndex, 1}, {kChannelSubIndex, 2}, {kChannelSubIndex, 3}, {kChannelSubIndex, 4}, {kStatus, 0},
    {kMaxSamples, 0}, {kRecordedSamples, 0}, {kVectorStartOffset, 0},
};
} // namespace

CSimKora2Recorder::CSimKora2Recorder(CSimObjectDictionary& dictionary) : m_dictionary(dictionary)
{
}

bool CSimKora2Recorder::IsPresent() const
{
    return m_dictionary.Get(kControlIndex, 0) != nullptr;
}

bool CSimKora2Recorder::Validate(CStdStr& error) const
{
    // A model without the control object is valid, and its other recorder objects are not looked
    // at.
    if (!IsPresent())
    {
        return true;
    }
    for (const SRecorderObject& object : kIntegerObjects)
    {
        const CSimObject* found = m_dictionary.Get(object.index, object.subIndex);
        if (found == nullptr || !IsSimIntegerType(found->m_type))
        {
            error.Format("the data recorder needs object 0x%04X sub %u as an integer", object.index, object.subIndex);
            return false;
        }
    }
    const CSimObject* buffer = m_dictionary.Get(kDataBuffer, 0);
    if (buffer == nullptr || buffer->m_type != ESimDataType::Domain)
    {
        error.Format("the data recorder needs object 0x%04X sub 0 as a Domain", kDataBuffer);
        return false;
    }
    return true;
}

uint64_t CSimKora2Recorder::ReadValue(uint16_t index, uint8_t subIndex) const
{
    // A missing object reads as 0. The type is not tested here, as Validate demands integers for
    // the objects read this way.
    const CSimObject* object = m_dictionary.Get(index, subIndex);
    return object != nullptr ? object->GetUnsigned() : 0;
}

void CSimKora2Recorder::Reset()
{
    // The variables and limits of the last recording may stay, since Start sets them anew before
    // m_running lets anything use them.
    m_running = false;
    m_triggered = false;
    m_samples.clear();
    Publish();
}

void CSimKora2Recorder::Start(uint64_t nowMicroseconds)
{
    m_variables.clear();
    const auto channels = std::min<uint64_t>(ReadValue(kSamplingVariables, 0), kChannels);
    for (uint8_t channel = 1; channel <= channels; ++channel)
    {
        m_variables.push_back({static_cast<uint16_t>(ReadValue(kChannelIndex, channel)),
                               static_cast<uint8_t>(ReadValue(kChannelSubIndex, channel))});
    }
    m_running = false;
    m_triggered = false;
    m_samples.clear();
    // The buffer holds at most what its object can carry.
    const size_t sampleSize = std::max<size_t>(m_variables.size(), 1) * kValueSize;
    // Two channels make samples of 8 bytes, so a buffer object of 4096 bytes holds at most 512 of
    // them, even if 0x2018 asks for 1000. Counting at least one variable above keeps the divisor
    // from being zero when no channel is chosen.
    m_maxSamples = std::min<size_t>(ReadValue(kMaxSamples, 0), m_dictionary.Get(kDataBuffer, 0)->m_maxSize / sampleSize);
    if (m_variables.empty() || m_maxSamples == 0)
    {
        // Nothing to record, or no room for a single sample: the recorder does not start.
        return;
    }
    // At least one sample follows the trigger.
    m_precedingSamples = std::min<size_t>(ReadValue(kPrecedingSamples, 0), m_maxSamples - 1);
    // A period of 10 gives 1000 microseconds. Zero is raised to one unit, 100 microseconds,
    // because AdvanceTo divides by the period and steps forward by it.
    m_period = std::max<uint64_t>(ReadValue(kSamplingPeriod, 0), 1) * kPeriodUnitMicroseconds;
    // The first sample is due at once and is taken by the next AdvanceTo.
    m_nextSample = nowMicroseconds;
    m_running = true;
}

void CSimKora2Recorder::ApplyControl(uint16_t control, uint64_t nowMicroseconds)
{
    // This value must be tested first: it has bit 1 set and would otherwise trigger a running
    // recorder. Stopping keeps the samples, so the host can still read them.
    if (control == kControlStop)
    {
        m_running = false;
    }
    else if ((control & kControlRun) != 0 && !m_running)
    {
        // One write does one thing: 0x0003 starts a stopped recorder without triggering it, and
        // the same value written again, now that it runs, triggers it.
        Start(nowMicroseconds);
    }
    else if ((control & kControlTrigger) != 0 && m_running)
    {
        m_triggered = true;
    }
    Publish();
}

void CSimKora2Recorder::AdvanceTo(uint64_t nowMicroseconds)
{
    // Also keeps the unsigned difference below from wrapping when the next sample still lies
    // ahead.
    if (!m_running || nowMicroseconds < m_nextSample)
    {
        return;
    }
    // After a long quiet time only the last buffer's worth of samples can matter.
    const uint64_t due = (nowMicroseconds - m_nextSample) / m_period;
    if (due > m_maxSamples)
    {
        // Skips whole periods, so the sampling grid stays in step. With period 1000, room for 100
        // samples, the next due at 1000 and the time now 1001000, 1000 periods have passed; 900
        // are skipped and sampling resumes at 901000.
        m_nextSample += (due - m_maxSamples) * m_period;
    }
    while (m_running && m_nextSample <= nowMicroseconds)
    {
        TakeSample();
    }
    Publish();
}

void CSimKora2Recorder::TakeSample()
{
    std::vector<uint32_t> sample;
    for (const SVariable& variable : m_variables)
    {
        const CSimObject* object = m_dictionary.Get(variable.index, variable.subIndex);
        // A variable that is missing or has no fixed size is recorded as 0, so that every sample
        // keeps the same width and the host can find the channels by position.
        uint64_t value = 0;
        if (object != nullptr && object->HasFixedSize())
        {
            // A 16-bit -1 becomes 0xFFFFFFFF, an unsigned 0xFFFF stays 0x0000FFFF; of wider values
            // the low 4 bytes remain.
            value = IsSimSignedType(object->m_type) ? static_cast<uint64_t>(object->GetSigned()) : object->GetUnsigned();
        }
        sample.push_back(static_cast<uint32_t>(value));
    }
    m_samples.push_back(std::move(sample));
    // Until the trigger only the preceding samples are kept; with 20 of them and room for 100, the
    // trigger finds 20 in the queue and 80 more follow. With 0 preceding samples each one is
    // dropped again at once.
    while (m_samples.size() > (m_triggered ? m_maxSamples : m_precedingSamples))
    {
        m_samples.pop_front();
    }
    if (m_triggered && m_samples.size() >= m_maxSamples)
    {
        // Ends the loop in AdvanceTo as well. The triggered flag stays set until the next start or
        // reset, so the status goes from 3 to 2 and the host can see that the recording is
        // complete.
        m_running = false;
    }
    m_nextSample += m_period;
}

void CSimKora2Recorder::Publish()
{
    // Before validation the objects may be missing or of another kind: those are left alone.
    const auto show = [this](uint16_t index, uint64_t value)
    {
        if (CSimObject* object = m_dictionary.Get(index, 0); object != nullptr && object->HasFixedSize())
        {
            object->SetUnsigned(value);
        }
    };
    show(kStatus, (m_running ? kStatusRunning : 0) | (m_triggered ? kStatusTriggered : 0));
    show(kRecordedSamples, m_samples.size());
    show(kVectorStartOffset, 0);
    CSimObject* buffer = m_dictionary.Get(kDataBuffer, 0);
    if (buffer == nullptr || buffer->m_type != ESimDataType::Domain)
    {
        return;
    }
    // The buffer is rebuilt whole each time. It is filled directly, and the bound on the sample
    // count set in Start is what keeps it within the object's maximal size.
    buffer->m_value.clear();
    for (const std::vector<uint32_t>& sample : m_samples)
    {
        for (uint32_t value : sample)
        {
            AppendSimLittleEndian(buffer->m_value, value, kValueSize);
        }
    }
}
