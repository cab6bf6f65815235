// CBlinkingStatic: the blinking warning of a dialog. While it blinks, its timer posts a timer
// message to the dialog's queue every blink period and each one toggles whether the warning is
// shown; the dialog shows the control as IsShown says. Its blinking flag is also what the dialog
// reads to refuse closing.
#pragma once

#include "core/platform/DvxMessageTimer.h"

#include <cstdint>

class CDvxMessageQueue;
struct SDvxMessage;

class CBlinkingStatic
{
public:
    static constexpr uint32_t kDefaultBlinkPeriodMilliseconds = 2000;
    static constexpr uint64_t kTimerId = 1;

    void SetBlinkPeriod(uint32_t milliseconds);
    uint32_t GetBlinkPeriod() const;
    // Shown, blinking flag 1 and the timer started on the queue.
    void StartBlinking(CDvxMessageQueue& queue);
    // Timer killed, blinking flag 0 and hidden.
    void StopBlinking();
    // The timer's message toggles the warning; false for any other message.
    bool OnTimer(const SDvxMessage& message);
    int IsBlinking() const;
    bool IsShown() const;

private:
    uint32_t m_blinkPeriod = kDefaultBlinkPeriodMilliseconds;
    int m_blinking = 0;
    bool m_shown = false;
    CDvxMessageTimer m_timer;
};
