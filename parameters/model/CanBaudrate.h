// CCanBaudrate: one CAN bit rate in kbit/s that a device supports (the number behind the
// underscore of a baudRate_N attribute).
#pragma once

#include <cstdint>

class CCanBaudrate
{
public:
    explicit CCanBaudrate(int32_t kilobitsPerSecond) : m_kilobitsPerSecond(kilobitsPerSecond) {}
    virtual ~CCanBaudrate() = default;

    int32_t GetKilobitsPerSecond() const { return m_kilobitsPerSecond; }

private:
    int32_t m_kilobitsPerSecond;
};
