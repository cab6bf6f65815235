// Fuzz target: the InfoteamSerial exchange (one chunk out, one answer in), through its gateway on
// a scripted line that answers with the fuzz input. Every call ends within its bound; an answer
// taken as success is the one on the line: its length, checksum and data occur in the input, the
// length is the data's and the checksum the CRC-16/XMODEM of the data.
#include "protocol/Command_PS_InfoteamSerial.h"
#include "protocol/GatewayInfoteamSerialToRS232.h"
#include "tests/fuzz/SerialReceiverFuzz.h"

namespace
{
void PutLittleEndian(FuzzBytes& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const FuzzBytes line(data + 1, data + size);
    CScriptedInterfaceManager manager;
    CCutReadGateway<CGatewayInfoteamSerialToRS232> gateway(data[0]);
    CCommand_PS_InfoteamSerial command(CCommand_PS_InfoteamSerial::kProtocol);
    const uint32_t packageSize = 3;
    const uint16_t chunkSize = 3;
    const uint8_t lastChunk = 1;
    const FuzzBytes request = {0x01, 0x02, 0x03};
    command.SetParameterData(0, &packageSize, 4);
    command.SetParameterData(1, &chunkSize, 2);
    command.SetParameterData(2, &lastChunk, 1);
    command.SetParameterData(4, request.data(), static_cast<uint32_t>(request.size()));
    // The device's replies and answer, in the order it sends them.
    if (!ExecuteOnLine(line, gateway, command, manager))
    {
        return 0;
    }
    const uint32_t length = GetReturnValue<uint32_t>(command, 0);
    const uint32_t checksum = GetReturnValue<uint32_t>(command, 1);
    const FuzzBytes answerData = GetReturnBytes(command, 2);
    FuzzCheck(length == answerData.size(), "the length is the data's");
    FuzzCheck(checksum == (answerData.empty() ? 0u : ReferenceXmodem(answerData)), "an accepted answer has its CRC");
    FuzzBytes answer;
    PutLittleEndian(answer, length);
    PutLittleEndian(answer, checksum);
    answer.insert(answer.end(), answerData.begin(), answerData.end());
    FuzzCheck(ContainsRun(line, answer), "an accepted answer is on the line");
    return 0;
}
