// Fuzz target: the ZeltoSerialV1 exchange, through its gateway on a scripted line that answers
// the request's steps with the fuzz input. Every call ends within its bound; an answer taken as
// success is a well-formed frame on the line: OpCode, Len-1, the 2 x (Len-1 + 1) data bytes and
// the CRC occur in the input, and the CRC is right.
#include "protocol/Command_PS_ZeltoSerialV1.h"
#include "protocol/GatewayZeltoSerialV1ToRS232.h"
#include "tests/fuzz/SerialReceiverFuzz.h"

namespace
{
constexpr int kOpCode = 0;
constexpr int kLenMinusOne = 1;
constexpr int kData = 2;
constexpr int kCrc = 3;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const FuzzBytes line(data + 1, data + size);
    CScriptedInterfaceManager manager;
    CCutReadGateway<CGatewayZeltoSerialV1ToRS232> gateway(data[0]);
    CCommand_PS_ZeltoSerialV1 command(CCommand_PS_ZeltoSerialV1::kProtocol);
    const uint8_t opCode = 0x10;
    const FuzzBytes request = {0x02, 0x03};
    command.SetParameterData(kOpCode, &opCode, 1);
    command.SetParameterData(kData, request.data(), static_cast<uint32_t>(request.size()));
    // The device's acknowledges and answer, in the order it sends them.
    if (!ExecuteOnLine(line, gateway, command, manager))
    {
        return 0;
    }
    const uint8_t answerOpCode = GetReturnValue<uint8_t>(command, kOpCode);
    const uint8_t lenMinusOne = GetReturnValue<uint8_t>(command, kLenMinusOne);
    const FuzzBytes answerData = GetReturnBytes(command, kData);
    const uint16_t answerCrc = GetReturnValue<uint16_t>(command, kCrc);
    FuzzCheck(answerData.size() == 2u * (lenMinusOne + 1u), "the data is Len-1 + 1 words");
    // The CRC-16/XMODEM over OpCode, Len-1 and the data words high byte first.
    FuzzBytes fed = {answerOpCode, lenMinusOne};
    for (size_t index = 0; index + 1 < answerData.size(); index += 2)
    {
        fed.push_back(answerData[index + 1]);
        fed.push_back(answerData[index]);
    }
    FuzzCheck(answerCrc == ReferenceXmodem(fed), "an accepted frame has its CRC");
    FuzzBytes frame = {answerOpCode, lenMinusOne};
    frame.insert(frame.end(), answerData.begin(), answerData.end());
    frame.push_back(static_cast<uint8_t>(answerCrc));
    frame.push_back(static_cast<uint8_t>(answerCrc >> 8));
    FuzzCheck(ContainsRun(line, frame), "an accepted frame is on the line");
    return 0;
}
