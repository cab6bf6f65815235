// Byte channels for the serial boot loader client: a base that answers the names and settings of
// an RS232 line (and records the port mode and time-out the client sets), and a channel that
// answers from a script of bytes.
#pragma once

#include "firmware/download/FirmwareDownloadCommunication.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

class CBootChannelBase : public CFirmwareDownloadCommunication
{
public:
    int GetDeviceName(CStdStr& name) override
    {
        name = "PRAX2";
        return 1;
    }
    int GetInterfaceName(CStdStr& name) override
    {
        name = m_rs232 ? "RS232" : "USB";
        return 1;
    }
    int GetProtocolStackName(CStdStr& name) override
    {
        name = "ZELTO SERIAL V2";
        return 1;
    }
    uint32_t GetHandle() override { return 1; }
    int GetGatewayInterfaceName(CStdStr& name) override { return GetInterfaceName(name); }
    uint32_t GetGatewayHandle() override { return 1; }
    bool IsRS232Interface() override { return m_rs232; }
    bool IsUSBInterface() override { return !m_rs232; }
    int GetBaudrate(uint32_t& baudrate) override
    {
        baudrate = 115200;
        return 1;
    }
    int SetBaudrate(uint32_t) override { return 1; }
    int GetTimeout(uint32_t& timeout) override
    {
        timeout = m_timeout;
        return 1;
    }
    int SetTimeout(uint32_t timeout) override
    {
        m_timeouts.push_back(timeout);
        m_timeout = timeout;
        return 1;
    }
    int GetPortMode(uint16_t& mode) override
    {
        mode = m_portMode;
        return 1;
    }
    int SetPortMode(uint16_t mode) override
    {
        m_portModes.push_back(mode);
        m_portMode = mode;
        return 1;
    }
    int ReadObject(uint16_t, uint8_t, void*, uint32_t, uint32_t*) override { return 0; }
    int WriteObject(uint16_t, uint8_t, const void*, uint32_t, uint32_t*) override { return 0; }
    int InitiateSegmentedWrite(uint16_t, uint8_t, uint32_t) override { return 0; }
    int SegmentedWrite(int, int, const void*, uint32_t, uint32_t&) override { return 0; }

    int ReadByte(uint8_t& byte, uint32_t*) override { return ReadData(&byte, 1, nullptr); }
    int WriteByte(uint8_t byte, uint32_t*) override { return WriteData(&byte, 1, nullptr); }

    bool m_rs232 = true;
    uint16_t m_portMode = 0;
    uint32_t m_timeout = 500;
    std::vector<uint16_t> m_portModes;
    std::vector<uint32_t> m_timeouts;
};

// Reads take the script's bytes in turn once the client has sent something, as a chip answers
// (failing once the script is used up); with an endless byte set, reads get that byte for ever.
// Writes are taken and kept, up to a bound.
class CScriptedBootChannel : public CBootChannelBase
{
public:
    static constexpr size_t kMaxWritten = 1 << 20;

    CScriptedBootChannel(const uint8_t* script, size_t size) : m_script(script), m_size(size) {}

    int ReadData(void* buffer, uint32_t count, uint32_t*) override
    {
        auto* bytes = static_cast<uint8_t*>(buffer);
        if (m_endless)
        {
            std::memset(bytes, m_endlessByte, count);
            return 1;
        }
        if (m_written.empty())
        {
            return 0;
        }
        if (m_size - m_position < count)
        {
            m_position = m_size;
            return 0;
        }
        std::memcpy(bytes, m_script + m_position, count);
        m_position += count;
        return 1;
    }
    int WriteData(const void* buffer, uint32_t count, uint32_t*) override
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        if (m_written.size() + count > kMaxWritten)
        {
            return 0;
        }
        m_written.insert(m_written.end(), bytes, bytes + count);
        return 1;
    }
    void SendForever(uint8_t byte)
    {
        m_endless = true;
        m_endlessByte = byte;
    }
    size_t Position() const { return m_position; }

    std::vector<uint8_t> m_written;

private:
    const uint8_t* m_script;
    size_t m_size;
    size_t m_position = 0;
    bool m_endless = false;
    uint8_t m_endlessByte = 0;
};
