// CProtocolStackSettings: one transfer rate with its time-out, as the open-device dialog offers a
// baud-rate choice or a combination's default settings.
#pragma once

#include <cstdint>

class CProtocolStackSettings
{
public:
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
