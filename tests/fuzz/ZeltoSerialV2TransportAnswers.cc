// Fuzz target: the ZeltoSerialV2 gateways to USB and to the simulator's pipe, on a scripted line.
// The first byte picks the route (USB on a plain driver, USB on the FTDI bridge with its retries,
// IPC), whether every write fails and whether the device plays the line once as its answer or
// over and over; the second caps every read (0 for no cap); the rest is the line. Every call ends
// within its bound (on the bridge, that of all its attempts); an answer taken as success is a
// well-formed frame that the device sent, and a failure returns no answer.
#include "protocol/GatewayZeltoSerialV2ToIPC.h"
#include "protocol/GatewayZeltoSerialV2ToUSB.h"
#include "tests/fuzz/ZeltoSerialV2AnswerCheck.h"

namespace
{
constexpr uint8_t kRouteMask = 0x03;
constexpr uint8_t kUsbPlain = 0;
constexpr uint8_t kUsbBridge = 1;
constexpr uint8_t kWritesFail = 0x04;
constexpr uint8_t kRepeated = 0x08;

// Each attempt on the bridge may first let the line settle, then waits for its answer.
constexpr uint64_t kBridgeCallBound =
    CGatewayZeltoSerialV2ToUSB::kFtdiAttempts * (2 * kFuzzCallBound + CGatewayZeltoSerialV2ToUSB::kFtdiRetryDelay);

template <class TGateway>
void Exchange(uint8_t route, uint8_t cap, const FuzzBytes& line)
{
    CScriptedInterfaceManager manager;
    manager.m_failWrites = (route & kWritesFail) != 0;
    const bool bridge = (route & kRouteMask) == kUsbBridge;
    manager.m_driverName = bridge ? "FTD2xx" : "CDC";
    CCutReadGateway<TGateway> gateway(cap);
    CCommand_PS_ZeltoSerialV2 command(CCommand_PS_ZeltoSerialV2::kProtocol);
    ZeltoSerialV2AnswerCheck::SetRequest(command);
    const bool repeated = (route & kRepeated) != 0;
    if (!ExecuteOnLine(line, gateway, command, manager, repeated ? ELinePlay::Repeated : ELinePlay::AnswerOnce,
                       bridge ? kBridgeCallBound : kFuzzCallBound))
    {
        ZeltoSerialV2AnswerCheck::CheckNoAnswer(command);
        return;
    }
    FuzzCheck(repeated || !manager.m_failWrites, "no answer comes to writes that all failed");
    // A line played over and over carries its bytes across the repeat as well.
    FuzzBytes sent = line;
    if (repeated)
    {
        sent.insert(sent.end(), line.begin(), line.end());
    }
    ZeltoSerialV2AnswerCheck::CheckAnswer(command, sent);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
    {
        return 0;
    }
    const FuzzBytes line(data + 2, data + size);
    if ((data[0] & kRouteMask) == kUsbPlain || (data[0] & kRouteMask) == kUsbBridge)
    {
        Exchange<CGatewayZeltoSerialV2ToUSB>(data[0], data[1], line);
    }
    else
    {
        Exchange<CGatewayZeltoSerialV2ToIPC>(data[0], data[1], line);
    }
    return 0;
}
