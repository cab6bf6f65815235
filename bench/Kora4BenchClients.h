// The two sides of the KMX2_GetObject benchmarks on the simulated Kora4: the library's client,
// which reads a whole object with one call, and the raw client's requests (a 4-byte object, and a
// 1000-byte domain read in segments), written as frames and read back over a line that each
// benchmark supplies; and the model line of that domain object.
#pragma once

#include "api/Tarvex.h"
#include "bench/InterleavedBlocks.h"
#include "simulator/SimZeltoSerialV2Frame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench
{
constexpr uint16_t kObjectIndex = 0x1000;
constexpr uint16_t kDomainIndex = 0x2F00;
constexpr uint32_t kDomainSize = 1000;

// The library's side: one call reads the whole object.
struct SLibraryClient
{
    decltype(&KMX2_GetObject) getObject = nullptr;
    HANDLE handle = 0;
    uint16_t index = kObjectIndex;
    uint32_t size = 4;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kDomainSize);

    bool Call()
    {
        DWORD read = 0;
        DWORD errorCode = 0;
        const BOOL ok = getObject(handle, index, 0, buffer.data(), size, &read, &errorCode);
        benchmark::DoNotOptimize(buffer.data());
        return ok && read == size;
    }
};

// The raw side's requests; a leaf moves the bytes.
class CKora4RawClient
{
public:
    virtual ~CKora4RawClient() = default;

    bool ReadObject()
    {
        CSimZeltoSerialV2Request answer;
        // Node 0 (the device itself), index low byte first, subindex.
        return Transfer(kReadObjectOpCode, {0, kObjectIndex & 0xFF, kObjectIndex >> 8, 0}, answer) &&
               answer.m_data.size() >= 8;
    }

    bool ReadSegmented()
    {
        CSimZeltoSerialV2Request answer;
        if (!Transfer(kInitiateSegmentedReadOpCode, {0, kDomainIndex & 0xFF, kDomainIndex >> 8, 0}, answer) ||
            answer.m_data.size() < 9)
        {
            return false;
        }
        size_t received = answer.m_data[8];
        uint8_t toggle = 0;
        while (received < kDomainSize)
        {
            if (!Transfer(kSegmentedReadOpCode, {toggle}, answer) || answer.m_data.size() < 6)
            {
                return false;
            }
            received += answer.m_data[4];
            toggle ^= kToggleBit;
            if ((answer.m_data[5] & kLastSegmentBit) != 0)
            {
                break;
            }
        }
        return received == kDomainSize;
    }

    // Whether each read asks for exactly the bytes that complete the current part of the answer,
    // as the library's receiver does over a line whose read waits for its count: the four bytes of
    // the frame's head, then the data and the CRC (one read more for each short count that stuffed
    // bytes leave). Otherwise a read takes what has arrived.
    void ReadInFrameParts(bool inParts) { m_inParts = inParts; }

protected:
    // Writes the whole request; false when it did not go out.
    virtual bool Write(const std::vector<uint8_t>& request) = 0;
    // Reads what has arrived into the buffer, at most capacity bytes, waiting a little when
    // nothing has: the count read (0 when nothing came), or -1 when the line failed.
    virtual int ReadSome(uint8_t* buffer, uint32_t capacity) = 0;

private:
    static constexpr uint8_t kReadObjectOpCode = 0x60;
    static constexpr uint8_t kInitiateSegmentedReadOpCode = 0x81;
    static constexpr uint8_t kSegmentedReadOpCode = 0x62;
    static constexpr uint8_t kToggleBit = 0x01;
    static constexpr uint8_t kLastSegmentBit = 0x02;
    static constexpr int kAnswerTimeoutMs = 2000;

    // One request and its answer; false on a time-out, a bad frame or an error code.
    bool Transfer(uint8_t opCode, std::vector<uint8_t> data, CSimZeltoSerialV2Request& answer)
    {
        CSimZeltoSerialV2Frame::Encode(opCode, std::move(data), 0, m_request);
        if (!Write(m_request) || !ReadAnswer(answer) || answer.m_data.size() < 4)
        {
            return false;
        }
        return answer.m_data[0] == 0 && answer.m_data[1] == 0 && answer.m_data[2] == 0 && answer.m_data[3] == 0;
    }

    bool ReadAnswer(CSimZeltoSerialV2Request& answer)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
        uint8_t buffer[512];
        SFrameParts parts;
        while (std::chrono::steady_clock::now() < deadline)
        {
            const int count = ReadSome(buffer, m_inParts ? parts.Missing() : sizeof(buffer));
            if (count < 0)
            {
                return false;
            }
            for (int i = 0; i < count; ++i)
            {
                parts.Take(buffer[i]);
                if (m_receiver.PutByte(buffer[i], answer) == CSimZeltoSerialV2Receiver::EResult::Frame)
                {
                    return true;
                }
            }
        }
        return false;
    }

    // Where a reception stands: the bytes of the head still to come, then the data and CRC bytes
    // still missing if no stuffed byte follows (the head of the benchmark's answers holds none).
    struct SFrameParts
    {
        uint32_t headMissing = 4;
        uint32_t bodyMissing = 0;
        bool afterDle = false;

        uint32_t Missing() const { return headMissing != 0 ? headMissing : std::max<uint32_t>(bodyMissing, 1); }
        void Take(uint8_t byte)
        {
            if (headMissing != 0)
            {
                // The last byte of the head is Len, the count of data words.
                bodyMissing = --headMissing == 0 ? 2u * byte + 2 : 0;
                return;
            }
            // 0x90 0x90 stands for one byte 0x90.
            afterDle = !afterDle && byte == CSimZeltoSerialV2Frame::kDle;
            if (!afterDle && bodyMissing != 0)
            {
                --bodyMissing;
            }
        }
    };

    CSimZeltoSerialV2Receiver m_receiver;
    std::vector<uint8_t> m_request;
    bool m_inParts = false;
};

// The library's calls and the raw client's calls of one kind in interleaved blocks.
inline bool CompareReads(const char* title, int blocks, int calls, SLibraryClient& library, CKora4RawClient& raw,
                         bool (CKora4RawClient::*rawCall)())
{
    return CompareInBlocks(
        title, blocks, calls, [&](STimes& times) { return TimeBlock(calls, [&] { return library.Call(); }, times); },
        [&](STimes& times) { return TimeBlock(calls, [&] { return (raw.*rawCall)(); }, times); });
}

// The model line of the 1000-byte domain object, bytes 00 01 .. FF 00 ..
inline std::string DomainObjectLine()
{
    std::string hex;
    for (uint32_t i = 0; i < kDomainSize; ++i)
    {
        char byte[3];
        std::snprintf(byte, sizeof(byte), "%02X", i & 0xFF);
        hex += byte;
    }
    char index[8];
    std::snprintf(index, sizeof(index), "0x%04X", kDomainIndex);
    return std::string("Object ") + index + " 0 Domain ro hex:" + hex + "\n";
}
} // namespace bench
