// The test's end of a line to PraxSimulator: the test's own ZeltoSerialV2 codec (the CRC as
// CRC-16/XMODEM over the bytes Len, OpCode, Data[1], Data[0], ..., independent of the simulator's
// word-wise computation), raw writes, and answer frames read with bounded waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CTestFrame
{
    uint8_t opCode = 0;
    uint8_t len = 0;
    std::vector<uint8_t> data;
    uint16_t crc = 0;
    bool crcGood = false;
};

// CRC-16/XMODEM of the frame's words, the reference the answers are checked against.
uint16_t ComputeTestCrc(uint8_t opCode, const std::vector<uint8_t>& evenData);
// The stuffed request frame; odd data gets a zero byte.
std::vector<uint8_t> EncodeTestFrame(uint8_t opCode, std::vector<uint8_t> data);
// Decodes one stuffed frame that starts at the front of the bytes; false when they hold no whole
// frame. consumed tells how many bytes it took.
bool DecodeTestFrame(const std::vector<uint8_t>& bytes, CTestFrame& frame, size_t& consumed);

std::vector<uint8_t> Hex(const std::string& text);
std::string ToHexText(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> LittleEndian(uint64_t value, size_t count);

class CTestSerialV2Line
{
public:
    ~CTestSerialV2Line();

    bool OpenPty(const std::string& path);
    // Connects to the socket, retrying until the time-out, as the library retries its pipe.
    bool ConnectSocket(const std::string& path, int timeoutMilliseconds);
    void Close();

    bool Write(const std::vector<uint8_t>& bytes);
    // The bytes that arrive until the line stays quiet for quietMilliseconds (or maxMilliseconds
    // pass); hungUp tells whether the line ended.
    std::vector<uint8_t> ReadUntilQuiet(int quietMilliseconds, int maxMilliseconds, bool* hungUp = nullptr);
    // One answer frame within the time-out.
    bool ReadFrame(CTestFrame& frame, int timeoutMilliseconds);
    // Sends a request and reads its answer, which must carry a good CRC and OpCode 0.
    bool Exchange(uint8_t opCode, const std::vector<uint8_t>& data, std::vector<uint8_t>& answer,
                  int timeoutMilliseconds = 2000);

    // Object access in the Kora4 layouts, for node 1; the answers' error codes are returned.
    uint32_t ReadObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& data);
    uint32_t WriteObject(uint16_t index, uint8_t subIndex, uint32_t value);
    uint32_t ReadUInt(uint16_t index, uint8_t subIndex, uint32_t& value);
    // A segmented read of the whole object (0x81, then 0x62 with alternating toggle bits).
    uint32_t ReadSegmented(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& data);

private:
    bool FillUntil(size_t minimumSize, int timeoutMilliseconds);

    int m_fd = -1;
    std::vector<uint8_t> m_received;
};
