/*
 * Runs a HID report transfer to its end: WriteHidReport and ReadHidReport start it, and
 * WaitForReport takes over when the start does not finish at once. The driver lock is taken anew
 * for each step and released between them, so other USB gateways get their turn during the sleeps.
 */
#include "drivers/gateways/HidReportTransfer.h"

#include "core/platform/DvxClock.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/gateways/UsbDriverLock.h"

namespace
{
constexpr uint32_t kDrainPause = 10;

bool WaitForReport(CDvxHidHndlBase& handle, const SHidTransferTimes& times, uint32_t* transferred)
{
    // A start that returned false counts as running only when the handle reports pending I/O;
    // otherwise it failed, and there is nothing to wait for or cancel.
    if (handle.GetLastError() != CDvxHidHndlBase::kIoPending)
    {
        return false;
    }
    const uint32_t start = CDvxClock::GetTickCount();
    // Time is checked only before a pass, and each wait gets the full time-out: with 100 ms, a
    // pass begun at 90 ms can last until about 190 ms. A time-out of 0 makes no pass and goes
    // straight to the cancel.
    for (uint32_t elapsed = 0; elapsed < times.timeout; elapsed = CDvxClock::TicksSince(start))
    {
        if (const uint32_t delay = times.waitDelay != nullptr ? (*times.waitDelay)() : 0; delay != 0)
        {
            CDvxClock::Sleep(delay);
        }
        uint32_t wait = 0;
        {
            CDvxSingleLock lock(&GetUsbDriverLock(), true);
            wait = handle.WaitForIo(times.timeout);
        }
        if (wait == CDvxHidHndlBase::kWaitSignalled)
        {
            CDvxSingleLock lock(&GetUsbDriverLock(), true);
            // A signalled wait may still find the transfer pending; the loop then makes another
            // pass while time is left.
            if (handle.GetTransferResult(transferred))
            {
                return true;
            }
            if (handle.GetLastError() != CDvxHidHndlBase::kIoPending)
            {
                // The transfer ended in a failure (the device is gone): nothing to cancel.
                return false;
            }
        }
        else if (wait == CDvxHidHndlBase::kWaitTimeout)
        {
            // A whole time-out has passed in this wait.
            break;
        }
    }
    {
        CDvxSingleLock lock(&GetUsbDriverLock(), true);
        if (!handle.CancelTransfer())
        {
            return false;
        }
    }
    if (times.timeout <= 1)
    {
        return false;
    }
    const uint32_t drainStart = CDvxClock::GetTickCount();
    // The result is ignored, so a transfer that completes during the drain still counts as failed.
    // With a time-out of 100 ms the loop runs until 50 ms have passed, about five rounds.
    do
    {
        CDvxClock::Sleep(kDrainPause);
        CDvxSingleLock lock(&GetUsbDriverLock(), true);
        handle.GetTransferResult(nullptr);
    } while (CDvxClock::TicksSince(drainStart) < times.timeout / 2);
    return false;
}
} // namespace

bool WriteHidReport(CDvxHidHndlBase& handle, const uint8_t* report, uint32_t length, const SHidTransferTimes& times,
                    uint32_t* transferred)
{
    bool started = false;
    {
        CDvxSingleLock lock(&GetUsbDriverLock(), true);
        started = handle.StartWrite(report, length, transferred);
    }
    // The lock is already released here, because WaitForReport takes it itself and sleeps between
    // its calls.
    return started || WaitForReport(handle, times, transferred);
}

bool ReadHidReport(CDvxHidHndlBase& handle, uint8_t* report, uint32_t length, const SHidTransferTimes& times,
                   uint32_t* transferred)
{
    bool started = false;
    {
        CDvxSingleLock lock(&GetUsbDriverLock(), true);
        started = handle.StartRead(report, length, transferred);
    }
    return started || WaitForReport(handle, times, transferred);
}
