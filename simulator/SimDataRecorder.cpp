/*
 * Records samples of dictionary variables around a trigger and shows them in the same dictionary.
 * Start copies the settings out of their objects, so later writes to these do not touch a running
 * recording. GetDueSample gives the time of the next sample and TakeSample moves that time on by
 * one period, so the two belong in turns. Changes are only marked in m_changed until Publish
 * writes them out. Validate has to succeed first where a recorder is present, because Start and
 * Publish use its objects without a null check.
 */
#include "simulator/SimDataRecorder.h"

#include "simulator/SimBytes.h"

#include <algorithm>

namespace
{
constexpr uint16_t kVariables = 0x31E0;
constexpr uint16_t kTiming = 0x31E1;
constexpr uint8_t kSamplingPeriod = 1;
constexpr uint8_t kMaxSamples = 2;
constexpr uint16_t kTrigger = 0x31E2;
constexpr uint8_t kTriggerVariable = 1;
constexpr uint8_t kTriggerMode = 2;
constexpr uint8_t kTriggerMask = 3;
constexpr uint8_t kTriggerValue = 5;
constexpr uint8_t kPrecedingSamples = 6;
constexpr uint8_t kStatusSubIndex = 2;
constexpr uint16_t kRecordedSamples = 0x31E5;
constexpr uint16_t kFirstPiece = 0x31E6;

constexpr uint16_t kControlStart = 1;
constexpr uint16_t kControlForceTrigger = 3;
constexpr uint16_t kControlStop = 0xFFFE;

constexpr uint8_t kModeEdge = 0x01;
constexpr uint8_t kModeChange = 0x04;

constexpr uint16_t kStatusRunning = 0x0001;
constexpr uint16_t kStatusTriggered = 0x0002;

constexpr uint64_t kPeriodUnitMicroseconds = 100;
constexpr uint32_t kSampleSize = 4;

struct CRecorderObject
{
    uint16_t index;
    uint8_t subIndex;
};

// The integer objects of the recorder.
constexpr CRecorderObject kIntegerObjects[] =
{
    {kVariables, 1}, {kVariables, 2}, {kVariables, 3}, {kVariables, 4}, {kTiming, kSamplingPeriod},
    {kTiming, kMaxSamples}, {kTrigger, kTriggerVariable}, {kTrigger, kTriggerMode}, {kTrigger, kTriggerMask},
    {kTrigger, 4}, {kTrigger, kTriggerValue}, {kTrigger, kPrecedingSamples},
    {CSimDataRecorder::kControlIndex, CSimDataRecorder::kControlSubIndex},
    {CSimDataRecorder::kControlIndex, kStatusSubIndex}, {kRecordedSamples, 1},
};
} // namespace

CSimDataRecorder::CSimDataRecorder(CSimObjectDictionary& dictionary)
    : m_dictionary(dictionary), m_running(false), m_triggered(false), m_changed(false), m_triggerMode(0),
      m_triggerMask(0), m_triggerValue(0), m_maxSamples(0), m_precedingSamples(0), m_period(kPeriodUnitMicroseconds),
      m_nextSample(0), m_hasLastSample(false), m_lastCondition(false), m_lastMasked(0)
{
}

bool CSimDataRecorder::IsPresent() const
{
    return m_dictionary.Get(kControlIndex, kControlSubIndex) != nullptr;
}

bool CSimDataRecorder::Validate(CStdStr& error) const
{
    if (!IsPresent())
    {
        return true;
    }
    for (const CRecorderObject& object : kIntegerObjects)
    {
        const CSimObject* found = m_dictionary.Get(object.index, object.subIndex);
        if (found == nullptr || !IsSimIntegerType(found->m_type))
        {
            error.Format("the data recorder needs object 0x%04X sub %u as an integer", object.index, object.subIndex);
            return false;
        }
    }
    for (uint16_t piece = kFirstPiece; piece < kFirstPiece + kChannels; ++piece)
    {
        const CSimObject* found = m_dictionary.Get(piece, 1);
        if (found == nullptr || found->m_type != ESimDataType::Domain)
        {
            error.Format("the data recorder needs object 0x%04X sub 1 as a Domain", piece);
            return false;
        }
    }
    return true;
}

uint64_t CSimDataRecorder::ReadValue(uint16_t index, uint8_t subIndex) const
{
    const CSimObject* object = m_dictionary.Get(index, subIndex);
    return object != nullptr ? object->GetUnsigned() : 0;
}

// The value 0x60640020 gives index 0x6064 and subindex 0; the lowest byte is dropped and only a
// value of 0 turns the variable off.
CSimDataRecorder::CVariable CSimDataRecorder::DecodeVariable(uint64_t value)
{
    CVariable variable;
    variable.index = static_cast<uint16_t>(value >> 16);
    variable.subIndex = static_cast<uint8_t>(value >> 8);
    variable.active = value != 0;
    return variable;
}

uint32_t CSimDataRecorder::Sample(const CVariable& variable) const
{
    const CSimObject* object = variable.active ? m_dictionary.Get(variable.index, variable.subIndex) : nullptr;
    // A channel that is off, or whose object is missing or has no fixed size, records 0, so that
    // each row keeps its four columns.
    if (object == nullptr || !object->HasFixedSize())
    {
        return 0;
    }
    return static_cast<uint32_t>(IsSimSignedType(object->m_type) ? static_cast<uint64_t>(object->GetSigned())
                                                                 : object->GetUnsigned());
}

void CSimDataRecorder::Reset()
{
    m_running = false;
    m_triggered = false;
    m_samples.clear();
    // Marked as changed so that the next Publish also empties the pieces and the status in the
    // dictionary.
    m_changed = true;
}

void CSimDataRecorder::Start(uint64_t nowMicroseconds)
{
    for (size_t channel = 0; channel < kChannels; ++channel)
    {
        m_channels[channel] = DecodeVariable(ReadValue(kVariables, static_cast<uint8_t>(channel + 1)));
    }
    m_triggerVariable = DecodeVariable(ReadValue(kTrigger, kTriggerVariable));
    m_triggerMode = static_cast<uint8_t>(ReadValue(kTrigger, kTriggerMode));
    m_triggerMask = static_cast<uint32_t>(ReadValue(kTrigger, kTriggerMask));
    m_triggerValue = static_cast<uint32_t>(ReadValue(kTrigger, kTriggerValue));
    // The buffer holds what the smallest piece can carry.
    m_maxSamples = static_cast<size_t>(ReadValue(kTiming, kMaxSamples));
    // With pieces of 400 bytes, a wish for 1000 samples is cut to 400 / 4 = 100.
    for (uint16_t piece = kFirstPiece; piece < kFirstPiece + kChannels; ++piece)
    {
        m_maxSamples = std::min<size_t>(m_maxSamples, m_dictionary.Get(piece, 1)->m_maxSize / kSampleSize);
    }
    // Comes before the check for room, so a start that fails still drops the previous recording.
    Reset();
    if (m_maxSamples == 0)
    {
        // No room for a single sample: the recorder does not start.
        return;
    }
    // At least one sample follows the trigger.
    m_precedingSamples =
        std::min<size_t>(static_cast<size_t>(ReadValue(kTrigger, kPrecedingSamples)), m_maxSamples - 1);
    // A period of 0 counts as 1, which also keeps the division in GetDueSample from dividing by
    // zero; 5 gives 500 microseconds.
    m_period = std::max<uint64_t>(ReadValue(kTiming, kSamplingPeriod), 1) * kPeriodUnitMicroseconds;
    // The first sample is due at the very moment of the start.
    m_nextSample = nowMicroseconds;
    m_running = true;
    m_hasLastSample = false;
}

void CSimDataRecorder::ApplyControl(uint16_t control, uint64_t nowMicroseconds)
{
    switch (control)
    {
    case kControlStart:
        Start(nowMicroseconds);
        break;
    // Stopping keeps the samples and the triggered flag, so what was recorded stays readable until
    // the next start or reset.
    case kControlStop:
        m_running = false;
        m_changed = true;
        break;
    case kControlForceTrigger:
        // Only the flag is set here; the samples after the trigger come from later TakeSample
        // calls. A stopped or already triggered recorder ignores the command.
        if (m_running && !m_triggered)
        {
            m_triggered = true;
            m_changed = true;
        }
        break;
    default:
        break;
    }
}

bool CSimDataRecorder::GetDueSample(uint64_t nowMicroseconds, uint64_t& sampleTime)
{
    if (!m_running || nowMicroseconds < m_nextSample)
    {
        return false;
    }
    // After a long quiet time only the last buffer's worth of samples can matter.
    const uint64_t due = (nowMicroseconds - m_nextSample) / m_period;
    // Skips whole periods, so the sample times stay on their grid. With period 100, room for 10,
    // next sample at 0 and the time now 5000, 50 periods have passed and the next sample moves to
    // 4000.
    if (due > m_maxSamples)
    {
        m_nextSample += (due - m_maxSamples) * m_period;
    }
    sampleTime = m_nextSample;
    return true;
}

// Compares with the previous sample and then replaces it, so it must run once a sample until the
// trigger fires. With mode 1, a full mask and value 5, the samples 5, 4, 5 fire at the third: the
// first has no predecessor and so is no edge. With mode 4, the samples 7, 7, 8 fire at the 8.
bool CSimDataRecorder::IsTriggerDue(uint32_t value)
{
    const uint32_t masked = value & m_triggerMask;
    const bool condition = (m_triggerMode & kModeChange) != 0 ? m_hasLastSample && masked != m_lastMasked
                                                               : masked == (m_triggerValue & m_triggerMask);
    const bool due = m_triggerMode != 0 &&
                     ((m_triggerMode & kModeEdge) != 0 ? condition && m_hasLastSample && !m_lastCondition : condition);
    // Updated even when the mode is 0 or nothing fires, and only after both conditions above have
    // used the old values.
    m_hasLastSample = true;
    m_lastCondition = condition;
    m_lastMasked = masked;
    return due;
}

void CSimDataRecorder::TakeSample()
{
    CSampleRow row;
    for (size_t channel = 0; channel < kChannels; ++channel)
    {
        row[channel] = Sample(m_channels[channel]);
    }
    // Tested before the buffer is trimmed, so the row that fires is kept along with the preceding
    // ones. With room for 4 and 1 preceding sample, the buffer ends as one row before the trigger,
    // the trigger row and two after it.
    if (!m_triggered && IsTriggerDue(Sample(m_triggerVariable)))
    {
        m_triggered = true;
    }
    m_samples.push_back(row);
    // Before the trigger only the newest preceding rows stay; with none wanted, even the row just
    // added is dropped again.
    while (m_samples.size() > (m_triggered ? m_maxSamples : m_precedingSamples))
    {
        m_samples.pop_front();
    }
    // m_triggered stays set after the recording fills up, which tells a finished recording from
    // one stopped before its trigger.
    if (m_triggered && m_samples.size() >= m_maxSamples)
    {
        m_running = false;
    }
    m_nextSample += m_period;
    m_changed = true;
}

void CSimDataRecorder::Publish()
{
    if (!m_changed || !IsPresent())
    {
        return;
    }
    m_changed = false;
    // The status reads 1 while waiting for the trigger, 3 while recording after it and 2 once the
    // buffer is full.
    m_dictionary.Get(kControlIndex, kStatusSubIndex)
        ->SetUnsigned((m_running ? kStatusRunning : 0) | (m_triggered ? kStatusTriggered : 0));
    m_dictionary.Get(kRecordedSamples, 1)->SetUnsigned(m_samples.size());
    for (size_t channel = 0; channel < kChannels; ++channel)
    {
        // Each piece is rebuilt whole, as old rows may have left the front of the buffer. The
        // limit set in Start keeps it within the object's maximal size.
        std::vector<uint8_t>& piece = m_dictionary.Get(static_cast<uint16_t>(kFirstPiece + channel), 1)->m_value;
        piece.clear();
        for (const CSampleRow& row : m_samples)
        {
            AppendSimLittleEndian(piece, row[channel], kSampleSize);
        }
    }
}
