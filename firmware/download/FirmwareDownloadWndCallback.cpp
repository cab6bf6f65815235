/*
 * Maps each report to a fixed message number with at most one value in wParam, and sends it
 * through Post on the calling thread. The window and the delay are atomics, so another thread can
 * change them while reports come in.
 */
#include "firmware/download/FirmwareDownloadWndCallback.h"

#include "core/platform/DvxClock.h"
#include "core/platform/DvxMessageQueue.h"

void CFirmwareDownloadWndCallback::SetWindow(CDvxMessageQueue* window)
{
    m_window.store(window);
}

CDvxMessageQueue* CFirmwareDownloadWndCallback::GetWindow() const
{
    return m_window.load();
}

void CFirmwareDownloadWndCallback::SetDelay(uint32_t milliseconds)
{
    m_delay.store(milliseconds);
}

int CFirmwareDownloadWndCallback::Post(uint32_t message, uint64_t wParam)
{
    // Loaded once, so the null test and the post use the same pointer even if SetWindow runs in
    // between. The queue therefore has to outlive a report under way.
    CDvxMessageQueue* window = m_window.load();
    if (window == nullptr)
    {
        return 0;
    }
    window->Post(SDvxMessage{message, wParam, 0});
    // The pause holds up the reporting thread: at 50 ms, 20 reports add a second.
    const uint32_t delay = m_delay.load();
    if (delay != 0)
    {
        CDvxClock::Sleep(delay);
    }
    return 1;
}

int CFirmwareDownloadWndCallback::OnDownloadStarted()
{
    return Post(kDownloadStartedMessage, 0);
}

int CFirmwareDownloadWndCallback::OnDownloadFinished(int success)
{
    // Going through uint32_t keeps the upper half zero: -1 arrives as 4294967295 instead of being
    // sign-extended to 64 bits.
    return Post(kDownloadFinishedMessage, static_cast<uint64_t>(static_cast<uint32_t>(success)));
}

int CFirmwareDownloadWndCallback::OnCriticalPhaseBegin()
{
    return Post(kCriticalPhaseBeginMessage, 0);
}

int CFirmwareDownloadWndCallback::OnCriticalPhaseEnd()
{
    return Post(kCriticalPhaseEndMessage, 0);
}

int CFirmwareDownloadWndCallback::OnStepStarted(int stepId)
{
    return Post(kStepStartedMessage, static_cast<uint64_t>(static_cast<uint32_t>(stepId)));
}

int CFirmwareDownloadWndCallback::OnProgress(int perMille, unsigned int /*total*/)
{
    return Post(kProgressMessage, static_cast<uint64_t>(static_cast<uint32_t>(perMille)));
}

int CFirmwareDownloadWndCallback::OnStepEnded(int stepId)
{
    return Post(kStepEndedMessage, static_cast<uint64_t>(static_cast<uint32_t>(stepId)));
}
