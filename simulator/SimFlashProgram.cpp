/*
 * Keeps the program status of a simulated device and lets commands change it after a scaled delay.
 * Command checks whether a command can act and hands it to Schedule; the new status appears once
 * Advance is called with a time at or past the due time. The object has no clock, so Command and
 * Advance need times from the same microsecond count.
 */
#include "simulator/SimFlashProgram.h"

#include "simulator/SimAbortCodes.h"

namespace
{
constexpr uint8_t kControlStop = 0;
constexpr uint8_t kControlStart = 1;
constexpr uint8_t kControlClear = 3;
} // namespace

void CSimFlashProgram::PowerOn(bool hasProgram)
{
    m_pending = false;
    m_status = hasProgram ? kRunning : kCleared;
}

void CSimFlashProgram::Schedule(uint8_t status, uint32_t realMs, uint64_t now)
{
    // Clearing at 50 percent takes 3000 * 50 / 100 = 1500 ms, so it is due 1500000 microseconds
    // after now.
    const uint64_t delay = uint64_t{realMs} * m_options.m_timePercent / 100;
    if (delay == 0)
    {
        m_pending = false;
        m_status = status;
        return;
    }
    // There is one pending slot: a new command replaces the one still running.
    m_pending = true;
    m_pendingStatus = status;
    m_due = now + delay * 1000;
}

void CSimFlashProgram::Command(uint8_t control, bool hasProgram, uint64_t now)
{
    switch (control)
    {
    case kControlStop:
        if (m_status == kRunning || m_pending)
        {
            Schedule(kStopped, kStopMs, now);
        }
        break;
    // A running program is started again only while a command is pending, as that may be a stop.
    case kControlStart:
        // Without a program there is nothing to run.
        if (hasProgram && (m_status != kRunning || m_pending))
        {
            Schedule(kRunning, kStartMs, now);
        }
        break;
    case kControlClear:
        // Set at once, before the status changes.
        m_cleared = true;
        Schedule(kCleared, kClearMs, now);
        break;
    default:
        break;
    }
}

void CSimFlashProgram::Advance(uint64_t now)
{
    if (m_pending && now >= m_due)
    {
        m_pending = false;
        m_status = m_pendingStatus;
    }
}

bool CSimFlashProgram::TakeCleared()
{
    const bool cleared = m_cleared;
    m_cleared = false;
    return cleared;
}

CSimFlashProgram::ESegment CSimFlashProgram::TakeSegment(uint32_t number, uint32_t& code) const
{
    ESegment result = ESegment::Taken;
    if (m_options.m_faults == nullptr)
    {
        return result;
    }
    for (const CSimFault& fault : m_options.m_faults->GetFaults(number))
    {
        if (fault.m_kind == ESimFaultKind::RefusedSegment)
        {
            code = fault.m_argument.value_or(kSimAbortDeviceState);
            // A refusal wins over a cut, whatever their order in the plan.
            return ESegment::Refused;
        }
        if (fault.m_kind == ESimFaultKind::CutAfterSegment)
        {
            result = ESegment::TakenThenCut;
        }
    }
    return result;
}
