// The program of a simulated device with program download (objects 0x1F50 and 0x1F51): its
// status (0 stopped, 1 running, 3 cleared), the commands that change it (0 stop, 1 start, 3
// clear) and take the time a real device takes (scaled, 0: at once), whether new program data
// may come in, and the faults a test injects into the segments of a program download. A reset
// (2) restarts the whole device, which then powers on.
#pragma once

#include "simulator/SimFaultPlan.h"

#include <cstdint>

struct SSimFlashOptions
{
    // The command times in percent of a real device's.
    uint32_t m_timePercent = 100;
    // The faults whose kinds are about program download segments; null for none.
    const CSimFaultPlan* m_faults = nullptr;
};

class CSimFlashProgram
{
public:
    static constexpr uint8_t kStopped = 0;
    static constexpr uint8_t kRunning = 1;
    static constexpr uint8_t kCleared = 3;
    // The milliseconds of a real device from a command to its status.
    static constexpr uint32_t kStopMs = 300;
    static constexpr uint32_t kStartMs = 1500;
    static constexpr uint32_t kClearMs = 3000;

    // What a segment of a program download meets.
    enum class ESegment
    {
        Taken,
        Refused,
        // Taken and answered; then the link is gone.
        TakenThenCut
    };

    void SetOptions(const SSimFlashOptions& options) { m_options = options; }

    // The device (re)starts: a program it has runs, else it stays cleared.
    void PowerOn(bool hasProgram);
    // The command at that time (microseconds); a command that cannot act leaves the status.
    void Command(uint8_t control, bool hasProgram, uint64_t now);
    // Whether the last command has taken effect by then.
    void Advance(uint64_t now);
    uint8_t GetStatus() const { return m_status; }
    bool IsRunning() const { return m_status == kRunning && !m_pending; }
    // Program data is taken only while the program is stopped or cleared and no command runs.
    bool MayTakeProgram() const { return m_status != kRunning && !m_pending; }
    // Whether a clear has emptied the program since the last call.
    bool TakeCleared();

    // Segment number (from 1) of a program download; for a refusal the code.
    ESegment TakeSegment(uint32_t number, uint32_t& code) const;

private:
    void Schedule(uint8_t status, uint32_t realMs, uint64_t now);

    SSimFlashOptions m_options;
    uint8_t m_status = kStopped;
    bool m_pending = false;
    uint8_t m_pendingStatus = kStopped;
    uint64_t m_due = 0;
    bool m_cleared = false;
};
