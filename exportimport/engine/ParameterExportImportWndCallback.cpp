/*
 * Turns job reports into queued messages through Post, which borrows the queue and never deletes
 * it; a report made before SetWindow is dropped.
 */
#include "exportimport/engine/ParameterExportImportWndCallback.h"

#include "core/platform/DvxMessageQueue.h"

void CParameterExportImportWndCallback::SetWindow(CDvxMessageQueue* window)
{
    m_window = window;
}

int CParameterExportImportWndCallback::Post(uint32_t message, uint64_t wParam, int64_t lParam)
{
    if (m_window == nullptr)
    {
        return 0;
    }
    m_window->Post(SDvxMessage{message, wParam, lParam});
    return 1;
}

int CParameterExportImportWndCallback::OnStarted()
{
    return Post(kStartedMessage, 0, 0);
}

int CParameterExportImportWndCallback::OnFinished(int success, int stopped)
{
    return Post(kFinishedMessage, static_cast<uint64_t>(success), stopped);
}

int CParameterExportImportWndCallback::OnProcessText(uint16_t key)
{
    return Post(kProcessTextMessage, key, 0);
}

int CParameterExportImportWndCallback::OnProgress(unsigned perMille)
{
    return Post(kProgressMessage, perMille, 0);
}

int CParameterExportImportWndCallback::OnMessage(int key)
{
    // Going through uint32_t prevents sign extension: key -1 arrives as 4294967295 instead of
    // filling all 64 bits.
    return Post(kMessageMessage, static_cast<uint64_t>(static_cast<uint32_t>(key)), 0);
}
