// For tests of the serial route: a pseudo-terminal pair made with openpty. The code under test
// opens the slave by its path; the test plays the device on the master. The pair keeps its own
// slave descriptor open, through which the test reads back the line settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPtyPair
{
public:
    CPtyPair();
    ~CPtyPair();
    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;

    bool IsValid() const { return m_master >= 0 && m_slave >= 0; }
    const std::string& GetSlavePath() const { return m_slavePath; }
    int GetSlave() const { return m_slave; }

    // The device side: writes all bytes to the master; true when they were taken.
    bool WriteToMaster(const std::vector<uint8_t>& bytes);
    // Reads from the master until the count arrived or the time (milliseconds) is up.
    std::vector<uint8_t> ReadFromMaster(size_t count, int timeoutMilliseconds);
    // The peer goes away: the master is closed.
    void CloseMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// The line settings of a terminal as the kernel reports them (termios2), and the speed the C
// library's tcgetattr reports.
struct SLineReadBack
{
    uint32_t inputFlags = 0;
    uint32_t outputFlags = 0;
    uint32_t controlFlags = 0;
    uint32_t localFlags = 0;
    // The output speed in bit/s and whether the speed code is "other" (given in full).
    uint32_t outputSpeed = 0;
    bool speedGivenInFull = false;
};
bool ReadLineSettings(int terminal, SLineReadBack& settings);
