// Shared by the fuzz targets of the ZeltoSerialV2 gateways: the checks of an answer taken as
// success, against the bytes the line carried: its Len counts the data words, its CRC is right,
// and the frame (start, OpCode, Len, data and CRC, stuffed) occurs on the line; and of a failure,
// which returns no answer (zeros).
#pragma once

#include "protocol/Command_PS_ZeltoSerialV2.h"
#include "tests/fuzz/SerialReceiverFuzz.h"

namespace ZeltoSerialV2AnswerCheck
{
constexpr int kOpCode = 0;
constexpr int kLen = 1;
constexpr int kData = 2;
constexpr int kCrc = 3;

// The frame as the line carries it: 0x90 0x02, then every 0x90 of the rest doubled.
inline FuzzBytes Stuffed(uint8_t opCode, uint8_t len, const FuzzBytes& data, uint16_t crc)
{
    FuzzBytes rest = {opCode, len};
    rest.insert(rest.end(), data.begin(), data.end());
    rest.push_back(static_cast<uint8_t>(crc));
    rest.push_back(static_cast<uint8_t>(crc >> 8));
    FuzzBytes line = {0x90, 0x02};
    for (const uint8_t byte : rest)
    {
        line.push_back(byte);
        if (byte == 0x90)
        {
            line.push_back(byte);
        }
    }
    return line;
}

// The frame's CRC: CRC-16/XMODEM over Len, OpCode and the data words high byte first.
inline uint16_t FrameCrc(uint8_t opCode, uint8_t len, const FuzzBytes& data)
{
    FuzzBytes fed = {len, opCode};
    for (size_t index = 0; index + 1 < data.size(); index += 2)
    {
        fed.push_back(data[index + 1]);
        fed.push_back(data[index]);
    }
    return ReferenceXmodem(fed);
}

// Sets the request every target sends: OpCode 0x20 with one data word.
inline void SetRequest(CCommand_PS_ZeltoSerialV2& command)
{
    const uint8_t opCode = 0x20;
    const FuzzBytes request = {0x01, 0x02};
    command.SetParameterData(kOpCode, &opCode, 1);
    command.SetParameterData(kData, request.data(), static_cast<uint32_t>(request.size()));
}

// The checks of the answer the command returned after a success; line holds every byte sent.
inline void CheckAnswer(const CCommand_PS_ZeltoSerialV2& command, const FuzzBytes& line)
{
    const uint8_t answerOpCode = GetReturnValue<uint8_t>(command, kOpCode);
    const uint8_t answerLen = GetReturnValue<uint8_t>(command, kLen);
    const FuzzBytes answerData = GetReturnBytes(command, kData);
    const uint16_t answerCrc = GetReturnValue<uint16_t>(command, kCrc);
    FuzzCheck(answerData.size() == 2u * answerLen, "the data is Len words");
    FuzzCheck(answerCrc == FrameCrc(answerOpCode, answerLen, answerData), "an accepted frame has its CRC");
    FuzzCheck(ContainsRun(line, Stuffed(answerOpCode, answerLen, answerData, answerCrc)),
              "an accepted frame is on the line");
}

// The checks of the returns after a failure: nothing of an answer.
inline void CheckNoAnswer(const CCommand_PS_ZeltoSerialV2& command)
{
    const FuzzBytes answerData = GetReturnBytes(command, kData);
    FuzzCheck(GetReturnValue<uint8_t>(command, kOpCode) == 0 && GetReturnValue<uint8_t>(command, kLen) == 0 &&
                  GetReturnValue<uint16_t>(command, kCrc) == 0 &&
                  std::all_of(answerData.begin(), answerData.end(), [](uint8_t byte) { return byte == 0; }),
              "a failure returns no answer");
}
}
