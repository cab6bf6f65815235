// For tests of the mailbox counters: the table of each station's last counter lives as long as the
// process, so a test that expects a station's first counter to be 1 takes an address that no earlier
// test of the program, nor an earlier repeat of the same test, has used.
#pragma once

#include <atomic>
#include <cstdint>

inline uint16_t FreshStationAddress()
{
    // No test names a station in this range.
    static std::atomic<uint16_t> next{0xE000};
    return next++;
}
