// Fuzz target: the ZeltoSerialV2 answer receiver, through its gateway on a scripted line. Every
// call ends within its bound; an answer taken as success is a well-formed frame on the line: its
// start, OpCode, Len, data and CRC, stuffed, occur in the input and the CRC is right; a failure
// returns no answer.
#include "protocol/GatewayZeltoSerialV2ToRS232.h"
#include "tests/fuzz/ZeltoSerialV2AnswerCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const FuzzBytes line(data + 1, data + size);
    CScriptedInterfaceManager manager;
    CCutReadGateway<CGatewayZeltoSerialV2ToRS232> gateway(data[0]);
    CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
    ZeltoSerialV2AnswerCheck::SetRequest(command);
    if (ExecuteOnLine(line, gateway, command, manager))
    {
        ZeltoSerialV2AnswerCheck::CheckAnswer(command, line);
    }
    else
    {
        ZeltoSerialV2AnswerCheck::CheckNoAnswer(command);
    }
    return 0;
}
