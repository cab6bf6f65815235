/*
 * Keeps a blinking flag and a shown flag, the second flipped by a queue timer; the owner has to
 * pass its queue's messages to OnTimer for the warning to change.
 */
#include "api/BlinkingStatic.h"

#include "core/platform/DvxMessageQueue.h"

void CBlinkingStatic::SetBlinkPeriod(uint32_t milliseconds)
{
    // A running timer is not told of the new period; StartBlinking hands it over.
    m_blinkPeriod = milliseconds;
}

uint32_t CBlinkingStatic::GetBlinkPeriod() const
{
    return m_blinkPeriod;
}

void CBlinkingStatic::StartBlinking(CDvxMessageQueue& queue)
{
    m_blinking = 1;
    m_shown = true;
    m_timer.Start(queue, kTimerId, m_blinkPeriod);
}

void CBlinkingStatic::StopBlinking()
{
    m_blinking = 0;
    m_timer.Kill();
    m_shown = false;
}

bool CBlinkingStatic::OnTimer(const SDvxMessage& message)
{
    if (message.message != CDvxMessageTimer::kTimerMessage || message.wParam != kTimerId)
    {
        return false;
    }
    // A message posted just before the timer was killed changes nothing.
    if (m_blinking != 0)
    {
        m_shown = !m_shown;
    }
    // The timer's own message counts as handled even when blinking has stopped.
    return true;
}

int CBlinkingStatic::IsBlinking() const
{
    return m_blinking;
}

bool CBlinkingStatic::IsShown() const
{
    return m_shown;
}
