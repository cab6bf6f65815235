// CDvxHiResTimer: a stopwatch over the library clock's counter. It runs from Start to Stop;
// reading an elapsed value of a running timer measures up to now.
#pragma once

#include <cstdint>

class CDvxHiResTimerBase
{
public:
    virtual ~CDvxHiResTimerBase() = default;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual void Reset() = 0;
    // The same as GetElapsedSeconds.
    virtual double GetElapsedTime() = 0;
    virtual double GetElapsedSeconds() = 0;
    virtual double GetElapsedMilliseconds() = 0;
    virtual double GetElapsedMicroseconds() = 0;
};

class CDvxHiResTimer : public CDvxHiResTimerBase
{
public:
    CDvxHiResTimer();

    // Clears the stopped flag and takes the counter as the start.
    bool Start() override;
    // Freezes the timer at the counter's current value.
    bool Stop() override;
    void Reset() override;
    double GetElapsedTime() override;
    double GetElapsedSeconds() override;
    double GetElapsedMilliseconds() override;
    // A timer that was never started measures from counter value 0.
    double GetElapsedMicroseconds() override;

private:
    static int64_t ReadCounter();

    double m_startTime = 0.0;
    double m_stopTime = 0.0;
    bool m_stopped = false;
    int64_t m_frequency;
    int64_t m_startCount = 0;
    int64_t m_stopCount = 0;
};
