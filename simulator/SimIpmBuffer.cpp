/*
 * Simulates the fill level of a drive's record buffer without keeping the records themselves: only
 * their number counts. A write to the record input passes CheckWrite first, which refuses it or
 * lets it through, and AfterWrite then counts it. Controlwords start and stop the trajectory flag.
 * Changes of the count or a flag end in Show, which works out free room and status from them anew.
 * The count falls only when Clear empties the buffer.
 */
#include "simulator/SimIpmBuffer.h"

#include "simulator/SimAbortCodes.h"

namespace
{
constexpr uint16_t kIpmRecord = 0x20C1;
constexpr uint16_t kIpmStatus = 0x20C4;
constexpr uint8_t kIpmStatusWord = 1;
constexpr uint8_t kUnderflowLimit = 2;
constexpr uint8_t kOverflowLimit = 3;
constexpr uint16_t kIpmBuffer = 0x60C4;
constexpr uint8_t kMaxBufferSize = 1;
constexpr uint8_t kFreeBufferSize = 2;
constexpr uint8_t kBufferClear = 6;

constexpr uint16_t kUnderflowWarningBit = 0x0001;
constexpr uint16_t kOverflowWarningBit = 0x0002;
constexpr uint16_t kOverflowErrorBit = 0x0200;
constexpr uint16_t kTrajectoryRunningBit = 0x8000;
constexpr uint16_t kNewSetPointBit = 0x0010;
constexpr uint16_t kHaltBit = 0x0100;
} // namespace

CSimIpmBuffer::CSimIpmBuffer(CSimObjectDictionary& dictionary) : m_dictionary(dictionary)
{
}

bool CSimIpmBuffer::IsVolatileObject(uint16_t index)
{
    return index == kIpmRecord || index == kIpmBuffer;
}

uint32_t CSimIpmBuffer::CheckWrite(const CSimObject& object)
{
    if (object.m_index != kIpmRecord)
    {
        return 0;
    }
    if (!m_enabled)
    {
        return kSimAbortDeviceState;
    }
    // With a size of 64, the 64th record still finds 63 and is taken, the 65th is refused. A
    // missing size object reads as 0, so that every record is refused.
    if (m_records >= GetValue(kIpmBuffer, kMaxBufferSize))
    {
        // A record that finds no room is lost; the buffer reports it.
        m_overflow = true;
        Show();
        return kSimAbortDeviceState;
    }
    return 0;
}

bool CSimIpmBuffer::AfterWrite(const CSimObject& object)
{
    if (object.m_index == kIpmRecord)
    {
        ++m_records;
    }
    else if (object.m_index == kIpmBuffer && object.m_subIndex == kBufferClear)
    {
        Clear(object.GetUnsigned() != 0);
    }
    else if (object.m_index != kIpmStatus)
    {
        return false;
    }
    Show();
    return true;
}

void CSimIpmBuffer::ApplyControlword(uint16_t controlword, bool interpolating, bool operationEnabled)
{
    // The edge is measured against the last controlword, whatever the mode was then. 0x000F
    // followed by 0x001F starts the trajectory; a 0x001F already sent in another mode does not
    // start it when repeated in mode 7, bit 4 must fall first.
    const bool newSetPoint = (controlword & kNewSetPointBit) != 0 && (m_controlword & kNewSetPointBit) == 0;
    m_controlword = controlword;
    if (!interpolating || !operationEnabled || (controlword & kHaltBit) != 0)
    {
        m_trajectoryRunning = false;
    }
    else if (newSetPoint)
    {
        m_trajectoryRunning = true;
    }
    Show();
}

void CSimIpmBuffer::Reset()
{
    m_controlword = 0;
    // The missing object is tested for apart, because GetValue would give 0 for it and so disable
    // the buffer.
    Clear(m_dictionary.Get(kIpmBuffer, kBufferClear) == nullptr || GetValue(kIpmBuffer, kBufferClear) != 0);
}

void CSimIpmBuffer::Stop()
{
    m_trajectoryRunning = false;
    Show();
}

// Empties the buffer for either switch value; the argument only decides whether records are taken
// afterwards. This is also the one place that takes back the overflow error.
void CSimIpmBuffer::Clear(bool enabled)
{
    m_records = 0;
    m_enabled = enabled;
    m_overflow = false;
    m_trajectoryRunning = false;
    Show();
}

void CSimIpmBuffer::Show()
{
    const uint64_t size = GetValue(kIpmBuffer, kMaxBufferSize);
    // The size may be smaller than the count, and the unsigned difference would then wrap round to
    // a huge free room.
    SetValue(kIpmBuffer, kFreeBufferSize, size > m_records ? size - m_records : 0);
    uint16_t status = m_trajectoryRunning ? kTrajectoryRunningBit : 0;
    if (m_records < GetValue(kIpmStatus, kUnderflowLimit))
    {
        status |= kUnderflowWarningBit;
    }
    if (m_records > GetValue(kIpmStatus, kOverflowLimit))
    {
        status |= kOverflowWarningBit;
    }
    if (m_overflow)
    {
        status |= kOverflowErrorBit;
    }
    SetValue(kIpmStatus, kIpmStatusWord, status);
}

uint64_t CSimIpmBuffer::GetValue(uint16_t index, uint8_t subIndex) const
{
    // The owning device resets the buffer in its constructor, before Validate has run, so an
    // object may be missing or of another kind here.
    const CSimObject* object = m_dictionary.Get(index, subIndex);
    return object != nullptr && object->HasFixedSize() ? object->GetUnsigned() : 0;
}

void CSimIpmBuffer::SetValue(uint16_t index, uint8_t subIndex, uint64_t value)
{
    if (CSimObject* object = m_dictionary.Get(index, subIndex); object != nullptr && object->HasFixedSize())
    {
        object->SetUnsigned(value);
    }
}
