// A download communication for the flash programming tests: the program status reads, the
// control writes, the time-out and the segments of the program data are answered from scripts
// (or, in a derived class, from anything else) and recorded. With nothing scripted the status
// follows the control writes as a device that settles at once does.
#pragma once

#include "firmware/download/FirmwareDownloadCommunication.h"

#include <cstring>
#include <deque>
#include <map>
#include <vector>

struct SStatusAnswer
{
    bool ok = true;
    uint8_t value = 0;
    uint32_t code = 0;
};

struct SSegmentAnswer
{
    bool ok = true;
    // The count the device reports as taken; negative: all the bytes sent.
    long written = -1;
};

struct SSentSegment
{
    int toggle = 0;
    int last = 0;
    std::vector<uint8_t> bytes;
    // The program bytes the device had taken before this segment.
    size_t offset = 0;
};

class CFlashAnswerCommunication : public CFirmwareDownloadCommunication
{
public:
    int GetDeviceName(CStdStr& name) override { return Name(m_deviceName, name); }
    int GetInterfaceName(CStdStr& name) override { return Name("USB", name); }
    int GetProtocolStackName(CStdStr& name) override { return Name("ZELTO SERIAL V2", name); }
    uint32_t GetHandle() override { return 1; }
    int GetGatewayInterfaceName(CStdStr& name) override { return Name("", name); }
    uint32_t GetGatewayHandle() override { return 0; }
    bool IsRS232Interface() override { return false; }
    bool IsUSBInterface() override { return true; }
    int GetBaudrate(uint32_t&) override { return 0; }
    int SetBaudrate(uint32_t) override { return 0; }
    int GetTimeout(uint32_t& timeout) override
    {
        timeout = m_timeout;
        return m_timeoutReadable ? 1 : 0;
    }
    int SetTimeout(uint32_t timeout) override
    {
        m_timeoutWrites.push_back(timeout);
        if (!NextTimeoutWriteResult())
        {
            return 0;
        }
        m_timeout = timeout;
        return 1;
    }
    int GetPortMode(uint16_t&) override { return 0; }
    int SetPortMode(uint16_t) override { return 0; }
    int ReadByte(uint8_t&, uint32_t*) override { return 0; }
    int ReadData(void*, uint32_t, uint32_t*) override { return 0; }
    int WriteByte(uint8_t, uint32_t*) override { return 0; }
    int WriteData(const void*, uint32_t, uint32_t*) override { return 0; }

    int ReadObject(uint16_t index, uint8_t subIndex, void* buffer, uint32_t size, uint32_t* errorCode) override
    {
        ++m_reads;
        if (index == 0x1F51 && subIndex == 1 && size == 1)
        {
            ++m_statusReads;
            const SStatusAnswer answer = NextStatus();
            *errorCode = answer.code;
            *static_cast<uint8_t*>(buffer) = answer.value;
            return answer.ok ? 1 : 0;
        }
        const auto found = m_objects.find(index << 8 | subIndex);
        if (found == m_objects.end() || found->second.size() != size)
        {
            return 0;
        }
        std::memcpy(buffer, found->second.data(), size);
        *errorCode = 0;
        return 1;
    }
    int WriteObject(uint16_t index, uint8_t subIndex, const void* data, uint32_t size, uint32_t* errorCode) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        std::vector<uint8_t> value(bytes, bytes + size);
        *errorCode = 0;
        if (index == 0x1F51 && subIndex == 1 && size == 1)
        {
            m_controls.push_back(bytes[0]);
            const bool ok = NextControlResult();
            if (ok && m_followsControl)
            {
                // Start and reset run the program; stop and clear leave it in their own status.
                m_status = bytes[0] == 2 ? 1 : bytes[0];
            }
            return ok ? 1 : 0;
        }
        m_objectWrites.push_back({index, subIndex, value});
        return 1;
    }
    int InitiateSegmentedWrite(uint16_t index, uint8_t subIndex, uint32_t size) override
    {
        m_initiated.push_back({index, subIndex, size});
        return m_initiateOk ? 1 : 0;
    }
    int SegmentedWrite(int toggle, int last, const void* data, uint32_t size, uint32_t& written) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_segments.push_back({toggle, last, std::vector<uint8_t>(bytes, bytes + size), m_taken.size()});
        const SSegmentAnswer answer = NextSegment(size);
        written = answer.written < 0 ? size : static_cast<uint32_t>(answer.written);
        if (answer.ok && written <= size)
        {
            m_taken.insert(m_taken.end(), bytes, bytes + written);
        }
        return answer.ok ? 1 : 0;
    }

    // The identity and other objects a read finds, by index << 8 | subindex.
    void SetObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t> value)
    {
        m_objects[index << 8 | subIndex] = std::move(value);
    }

    struct SInitiate
    {
        uint16_t index;
        uint8_t subIndex;
        uint32_t size;
    };
    struct SObjectWrite
    {
        uint16_t index;
        uint8_t subIndex;
        std::vector<uint8_t> value;
    };

    // Scripts, each used up from the front; then the defaults below.
    std::deque<SStatusAnswer> m_statusScript;
    std::deque<SSegmentAnswer> m_segmentScript;
    std::deque<bool> m_controlScript;
    std::deque<bool> m_timeoutWriteScript;
    uint8_t m_status = 0;
    bool m_followsControl = true;
    bool m_initiateOk = true;
    bool m_timeoutReadable = true;
    uint32_t m_timeout = 500;
    const char* m_deviceName = "PRAX2";

    std::vector<uint8_t> m_controls;
    std::vector<uint32_t> m_timeoutWrites;
    std::vector<SInitiate> m_initiated;
    std::vector<SSentSegment> m_segments;
    std::vector<SObjectWrite> m_objectWrites;
    // The program bytes the device took, in order.
    std::vector<uint8_t> m_taken;
    int m_reads = 0;
    int m_statusReads = 0;

protected:
    virtual SStatusAnswer NextStatus()
    {
        return Take(m_statusScript, SStatusAnswer{true, m_status, 0});
    }
    virtual SSegmentAnswer NextSegment(uint32_t) { return Take(m_segmentScript, SSegmentAnswer{}); }
    virtual bool NextControlResult() { return Take(m_controlScript, true); }
    virtual bool NextTimeoutWriteResult() { return Take(m_timeoutWriteScript, true); }

private:
    template <typename T>
    static T Take(std::deque<T>& script, T fallback)
    {
        if (script.empty())
        {
            return fallback;
        }
        T next = script.front();
        script.pop_front();
        return next;
    }
    static int Name(const char* text, CStdStr& name)
    {
        name = text;
        return 1;
    }

    std::map<uint32_t, std::vector<uint8_t>> m_objects;
};
