// Starts the built CanHub (the simulated CAN bus) as a child process on a free loopback port for
// the tests and the benchmarks, and stops it again. Every wait is bounded.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

class CCanHubProcess
{
public:
    CCanHubProcess() = default;
    CCanHubProcess(const CCanHubProcess&) = delete;
    CCanHubProcess& operator=(const CCanHubProcess&) = delete;
    // Stops a hub that still runs.
    ~CCanHubProcess();

    // Starts the hub (with a capture file when a path is given) and waits until it listens; a hub
    // that still runs is stopped first. The hub ends with the thread that started it.
    bool Start(const std::string& capturePath = std::string());
    // SIGTERM and a bounded wait for the end (SIGKILL after it).
    void Stop();
    uint16_t GetPort() const { return m_port; }
    // The hub's process id; -1 while none runs.
    pid_t GetPid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
};
