// The stand-in HID device's side of the line: a Unix-domain SOCK_SEQPACKET socket at the device
// node path that the host opens. It serves the hosts that connect one after another (a device
// stays plugged in while hosts open and close it); right after a host has connected it sends the
// device's report descriptor as the first message. Then one message is one report: from the
// host an output report with its report id byte first (0, the reports are not numbered), to the
// host an input report of the input report's bytes (no id byte). With a log file, every report
// is written there as it goes, one line each: "out" (from the host) or "in", the time in
// microseconds (CLOCK_REALTIME; for "out" the kernel's time of sending), and the bytes in hex; the
// report descriptor as "descriptor".
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CSimHidSocket
{
public:
    CSimHidSocket() = default;
    CSimHidSocket(const CSimHidSocket&) = delete;
    CSimHidSocket& operator=(const CSimHidSocket&) = delete;
    // Closes the socket and removes its file.
    ~CSimHidSocket();

    // Binds at the path (a socket file left there is replaced; any other file is not) and listens.
    bool Listen(const CStdStr& path, std::vector<uint8_t> reportDescriptor, CStdStr& error);
    bool OpenLog(const CStdStr& path, CStdStr& error);

    // The connection while a host is served, else the listener.
    int GetPollFd() const { return m_connection >= 0 ? m_connection : m_listener; }
    bool IsConnected() const { return m_connection >= 0; }
    // Called when the descriptor is readable: while listening takes the next host (and answers
    // false with no report); while connected receives one report, or answers false when the host
    // has gone (and listens again).
    bool Receive(std::vector<uint8_t>& report);
    // One input report to the host; false when there is no host or it takes nothing in time.
    bool Send(const std::vector<uint8_t>& report);

private:
    bool SendMessage(const std::vector<uint8_t>& report, const char* direction);
    void Log(const char* direction, uint64_t microseconds, const uint8_t* bytes, size_t count);

    int m_listener = -1;
    int m_connection = -1;
    CStdStr m_path;
    std::vector<uint8_t> m_descriptor;
    FILE* m_log = nullptr;
};

// The report descriptor of a vendor-defined device with one input and one output report of
// these byte counts (no output report item when outputBytes is negative).
std::vector<uint8_t> MakeSimHidReportDescriptor(int inputBytes, int outputBytes);
