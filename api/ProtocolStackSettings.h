// CProtocolStackSettings: one transfer rate with its time-out, as the open-device dialog offers a
// baud-rate choice or a combination's default settings.
#pragma once

#include <cstdint>

class CErrorInfo;

class CProtocolStackSettings
{
public:
    // Whether a route can take the time-out (ms): every request waits for its answer, so 0 would
    // fail each one before a byte is read, and no route waits longer than 65535 ms. A refused one
    // sets 0x1000000C "Bad parameter" and logs the reason as an Error line.
    static bool CheckTimeout(uint64_t timeout, CErrorInfo* errorInfo);

    CProtocolStackSettings() = default;
    CProtocolStackSettings(uint32_t baudrate, uint32_t timeout) : m_baudrate(baudrate), m_timeout(timeout) {}
    virtual ~CProtocolStackSettings();

    uint32_t GetBaudrate() const { return m_baudrate; }
    uint32_t GetTimeout() const { return m_timeout; }
    void SetBaudrate(uint32_t baudrate) { m_baudrate = baudrate; }
    void SetTimeout(uint32_t timeout) { m_timeout = timeout; }

private:
    // Bit/s.
    uint32_t m_baudrate = 0;
    // Milliseconds.
    uint32_t m_timeout = 0;
};
