// Fuzz target: the CANopen commands of frames other than SDO (NMT, CAN frames sent, requested
// and read, LSS frames sent and read), on the CANopen gateway over the CAN port in memory and on
// the gateways through a gateway device that carry frames (Kora, Kora2, Lumo, Lumo2, one table;
// Kora4 carries none) over a scripted device. On the port, every frame the client sends is answered by frames the input
// makes (their COB-IDs, lengths and bytes); through a device, every device command by a result
// and a data return the input makes. The input picks the route and the commands.
//   - A send that succeeds put on the bus exactly the frame asked for; one of more than 8 bytes
//     fails and sends nothing.
//   - A read that succeeds returns on the port the whole data of one frame of the awaited COB-ID
//     that the server sent; through a device the bytes the device returned, cut to the length
//     asked, with the zero fill the command's fixed length asks for after them, never more.
//   - Once the peer turns honest, an LSS exchange (on the port) or a requested frame (through a
//     device) succeeds.
#include "core/platform/DvxClock.h"
#include "device_gateways/gateway_device/GatewayCANopenToKora.h"
#include "device_gateways/gateway_device/GatewayCANopenToKora2.h"
#include "device_gateways/gateway_device/GatewayCANopenToLumo.h"
#include "device_gateways/gateway_device/GatewayCANopenToLumo2.h"
#include "tests/device_gateways/gateway_device/GatewayDeviceDriver.h"
#include "tests/fuzz/CanSdoFuzzRoute.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
using namespace CanSdoFuzz;

constexpr uint32_t kFrameCobId = 0x185;
constexpr uint32_t kLssRequest = 0x7E5;
constexpr uint32_t kLssAnswer = 0x7E4;
constexpr int kMostCommands = 8;

// The CAN bus beside the client: answers each frame sent with frames the input makes, of the
// awaited COB-IDs and others; honest, an LSS request gets one LSS answer and a remote request a
// frame of its COB-ID and length.
class CBus
{
public:
    CBus(CFuzzInput& input, bool& honest) : m_input(input), m_honest(honest) {}

    CCanSdoPeerPort::Answer operator()(const CCANopenFrame& sent)
    {
        CCanSdoPeerPort::Answer answers;
        if (m_honest)
        {
            if (sent.cobId == kLssRequest || sent.rtr != 0)
            {
                CCANopenFrame answer;
                const std::vector<uint8_t> bytes = {0x44, 1, 2, 3, 4, 5, 6, 7};
                answer.Init(sent.cobId == kLssRequest ? kLssAnswer : sent.cobId, bytes.data(),
                            sent.cobId == kLssRequest ? 8u : std::min<uint32_t>(sent.dlc, 8));
                answers.push_back(answer);
            }
            return answers;
        }
        static constexpr uint32_t kCobIds[] = {kFrameCobId, kLssAnswer, kFrameCobId + 1, 0x705, kLssRequest};
        for (int count = m_input.Next() % 4; count > 0; --count)
        {
            CCANopenFrame answer;
            answer.cobId = kCobIds[m_input.Next() % std::size(kCobIds)];
            answer.dlc = m_input.Next() % 9;
            for (uint8_t& byte : answer.data)
            {
                byte = m_input.Next();
            }
            answers.push_back(answer);
        }
        return answers;
    }

private:
    CFuzzInput& m_input;
    bool& m_honest;
};

// Whether the server sent a frame of the COB-ID whose data are the bytes.
bool IsWholeFrameSent(const CCanSdoPeerPort& port, uint32_t cobId, const Bytes& bytes)
{
    return std::any_of(port.m_answered.begin(), port.m_answered.end(), [&](const CCANopenFrame& frame) {
        return frame.cobId == cobId && frame.dlc == bytes.size() &&
               std::equal(bytes.begin(), bytes.end(), frame.data.begin());
    });
}

class CPortRoute
{
public:
    explicit CPortRoute(CFuzzInput& input) : m_input(input), m_stack(100)
    {
        m_stack.m_port.m_server = CBus(input, m_honest);
    }

    bool Run(CCommandRoot& command)
    {
        command.GetLayerParameterStack()->SetLockOwner(kOwner);
        return m_stack.ExecuteCommand(&command, CCanSdoPeerStack::kHandle, 0);
    }

    // A send of the bytes: on success the last frame sent is the one asked for.
    void Send(C& command, uint32_t cobId, const Bytes& bytes)
    {
        const size_t before = m_stack.m_port.m_sent.size();
        const bool ok = Run(command);
        const auto& sent = m_stack.m_port.m_sent;
        FuzzCheck(!ok || (sent.size() == before + 1 && sent.back().cobId == cobId && sent.back().rtr == 0 &&
                          sent.back().dlc == bytes.size() &&
                          std::equal(bytes.begin(), bytes.end(), sent.back().data.begin())),
                  "a frame sent is not the one asked for");
        FuzzCheck(bytes.size() <= 8 || (!ok && sent.size() == before), "a frame of more than 8 bytes went out");
    }

    // A read: on success the data of a whole frame of the COB-ID that the server sent.
    bool Read(C& command, uint32_t cobId)
    {
        const bool ok = Run(command);
        if (ok)
        {
            FuzzCheck(IsWholeFrameSent(m_stack.m_port, cobId, ReturnBytes(command, 0)),
                      "a frame read returns data the bus did not carry");
        }
        return ok;
    }

    void RunCommand()
    {
        switch (m_input.Next() % 6)
        {
        case 0: {
            C nmt(C::kSendNmtService);
            const Bytes bytes = {m_input.Next(), m_input.Next()};
            Set<uint8_t>(nmt, 0, bytes[0]);
            Set<uint8_t>(nmt, 1, bytes[1]);
            Send(nmt, 0, bytes);
            break;
        }
        case 1:
        case 2: {
            const bool lss = m_input.Next() % 2 == 0;
            C send(lss ? C::kSendLssFrame : C::kSendCanFrame);
            const Bytes bytes(m_input.Next() % 11, m_input.Next());
            if (!lss)
            {
                Set<uint32_t>(send, 0, kFrameCobId);
                Set<uint8_t>(send, 1, static_cast<uint8_t>(bytes.size()));
            }
            send.SetParameterData(lss ? 0 : 2, bytes.data(), static_cast<uint32_t>(bytes.size()));
            Send(send, lss ? kLssRequest : kFrameCobId, bytes);
            break;
        }
        case 3: {
            C request(C::kRequestCanFrame);
            Set<uint32_t>(request, 0, kFrameCobId);
            Set<uint8_t>(request, 1, m_input.Next() % 10);
            Read(request, kFrameCobId);
            break;
        }
        case 4: {
            C read(C::kReadCanFrame);
            Set<uint32_t>(read, 0, kFrameCobId);
            Set<uint8_t>(read, 1, m_input.Next() % 10);
            Set<uint32_t>(read, 2, m_input.Next());
            Read(read, kFrameCobId);
            break;
        }
        default: {
            C read(C::kReadLssFrame);
            Set<uint16_t>(read, 0, m_input.Next());
            Read(read, kLssAnswer);
            break;
        }
        }
    }

    void CheckNextCallWorks()
    {
        m_honest = true;
        C send(C::kSendLssFrame);
        const Bytes bytes = {0x5E, 0, 0, 0, 0, 0, 0, 0};
        send.SetParameterData(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
        Send(send, kLssRequest, bytes);
        C read(C::kReadLssFrame);
        FuzzCheck(Read(read, kLssAnswer), "an LSS answer of an honest bus is not read");
    }

private:
    CFuzzInput& m_input;
    bool m_honest = false;
    CCanSdoPeerStack m_stack;
};

using namespace GatewayDeviceTests;

template <class TGateway> std::unique_ptr<CGateway> Make()
{
    return std::make_unique<TGateway>();
}

std::unique_ptr<CGateway> (*const kDeviceGateways[])() = {
    &Make<CGatewayCANopenToKora>,
    &Make<CGatewayCANopenToKora2>,
    &Make<CGatewayCANopenToLumo>,
    &Make<CGatewayCANopenToLumo2>,
};

class CDeviceRoute
{
public:
    CDeviceRoute(CFuzzInput& input, CGateway& gateway)
        : m_input(input), m_driver(gateway, m_layer, kOwner)
    {
        m_layer.m_settings["PortNumber"] = {3};
        m_layer.m_settings["RemoteNetworkId"] = Bytes16(7);
        m_layer.m_answer = [this](const SDeviceSent&) {
            SDeviceAnswer answer;
            if (m_honest)
            {
                answer.returns[1] = Counting(8);
            }
            else
            {
                answer.ok = m_input.Next() % 4 != 0;
                answer.returns[1] = Bytes(m_input.Next() % 12, m_input.Next());
            }
            m_returned = answer.returns[1];
            return answer;
        };
    }

    // A read of a frame of the length: on success the device's bytes cut to it, then zeros.
    bool Read(C& command, size_t length)
    {
        m_returned.clear();
        const bool ok = m_driver.Run(command) != 0 && command.GetStatus() == CommandStatus::Successful;
        if (ok)
        {
            const Bytes data = ReturnBytes(command, 0);
            const size_t carried = std::min(length, m_returned.size());
            FuzzCheck(data.size() <= length, "a frame read through a device returns more than asked");
            FuzzCheck(std::equal(m_returned.begin(), m_returned.begin() + static_cast<std::ptrdiff_t>(carried),
                                 data.begin()) &&
                          std::all_of(data.begin() + static_cast<std::ptrdiff_t>(std::min(carried, data.size())),
                                      data.end(), [](uint8_t byte) { return byte == 0; }),
                      "a frame read through a device returns bytes the device did not send");
        }
        return ok;
    }

    void RunCommand()
    {
        const uint8_t kind = m_input.Next() % 3;
        if (kind == 2)
        {
            auto read = m_driver.Make(C::kReadLssFrame);
            SetInput<uint16_t>(*read, 0, m_input.Next());
            Read(*read, 8);
            return;
        }
        auto read = m_driver.Make(kind == 0 ? C::kRequestCanFrame : C::kReadCanFrame);
        const uint8_t length = m_input.Next() % 10;
        SetInput<uint32_t>(*read, 0, kFrameCobId);
        SetInput<uint8_t>(*read, 1, length);
        if (kind == 1)
        {
            SetInput<uint32_t>(*read, 2, m_input.Next());
        }
        Read(*read, length);
    }

    void CheckNextCallWorks()
    {
        m_honest = true;
        auto request = m_driver.Make(C::kRequestCanFrame);
        SetInput<uint32_t>(*request, 0, kFrameCobId);
        SetInput<uint8_t>(*request, 1, 8);
        FuzzCheck(Read(*request, 8), "a frame of an honest device is not read");
    }

private:
    CFuzzInput& m_input;
    CScriptedDeviceLayer m_layer;
    CGatewayDeviceDriver m_driver;
    bool m_honest = false;
    Bytes m_returned;
};

template <class TRoute> void RunCommands(TRoute& route, CFuzzInput& input)
{
    for (int step = input.Next() % kMostCommands; step >= 0; --step)
    {
        route.RunCommand();
    }
    route.CheckNextCallWorks();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDvxManualClock clock;
    CDvxClock::Replace(&clock);
    {
        CFuzzInput input(data, size);
        const uint8_t route = input.Next() % (1 + std::size(kDeviceGateways));
        if (route == 0)
        {
            CPortRoute port(input);
            RunCommands(port, input);
        }
        else
        {
            const std::unique_ptr<CGateway> gateway = kDeviceGateways[route - 1]();
            CDeviceRoute device(input, *gateway);
            RunCommands(device, input);
        }
    }
    CDvxClock::Replace(nullptr);
    return 0;
}
