// Fuzz target: the readers of SDO answers on the CANopen route, the CANopen gateway and the device
// gateways above it (Kora4's, Kora's, Lumo's with its own toggle, Lumo2's with its network
// indication), on a CAN port in memory. An honest SDO server of one object answers every request;
// the input picks the reader, the object and, answer by answer, a damage. Every call ends (a
// manual clock runs the time-outs at once); a command that succeeds returns as data only a run of
// bytes of one frame the server sent, and a segment read counts the bytes it returns (also when it
// hands on an object the server sent whole in answer to the initiate).
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Kora.h"
#include "device/Command_DCS_Kora4.h"
#include "device/Command_DCS_Lumo.h"
#include "device/Command_DCS_Lumo2.h"
#include "device_gateways/canopen/GatewayKora4ToCANopen.h"
#include "device_gateways/canopen/GatewayKoraToCANopen.h"
#include "device_gateways/canopen/GatewayLumo2ToCANopen.h"
#include "device_gateways/canopen/GatewayLumoToCANopen.h"
#include "protocol/Command_PS_CANopen.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/support/CanSdoPeer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using C = CCommand_PS_CANopen;

constexpr uint8_t kNode = 5;
constexpr uint16_t kIndex = 0x2000;
constexpr uint8_t kSubIndex = 1;
constexpr uint32_t kOwner = 3;
// The most commands one input runs.
constexpr int kMostSteps = 40;

class CInput
{
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Next() { return m_position < m_size ? m_data[m_position++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// An SDO server of one object (CiA 301, expedited and segmented), whose answers the input damages.
class CDamagedServer
{
public:
    CDamagedServer(CInput& input, size_t objectSize) : m_input(input)
    {
        for (size_t i = 0; i < objectSize; ++i)
        {
            m_object.push_back(static_cast<uint8_t>(i * 37 + 5));
        }
    }

    CCanSdoPeerPort::Answer operator()(const CCANopenFrame& request)
    {
        CCANopenFrame answer = Honest(request);
        CCanSdoPeerPort::Answer answers;
        switch (m_input.Next() % 10)
        {
        case 1:
            answer.dlc = static_cast<uint16_t>(m_input.Next() % 9);
            break;
        case 2:
            answer.data[m_input.Next() % 8] = m_input.Next();
            break;
        case 3:
            // An abort, with a code the input gives (0 included).
            answer.data[0] = 0x80;
            for (size_t i = 4; i < 8; ++i)
            {
                answer.data[i] = m_input.Next() % 2 == 0 ? 0 : m_input.Next();
            }
            break;
        case 4:
            return {};
        case 5:
            answer.cobId += 1;
            break;
        case 6:
            answer.data[0] ^= 0x10;
            break;
        case 7:
            answer.data[0] = m_input.Next();
            break;
        case 8:
            // The answer to the last request again, before this one.
            answers.push_back(m_last);
            break;
        case 9:
            answer.data[1 + m_input.Next() % 3] ^= m_input.Next();
            break;
        default:
            break;
        }
        answers.push_back(answer);
        m_last = answer;
        return answers;
    }

private:
    CCANopenFrame Frame(const std::array<uint8_t, 8>& bytes) const
    {
        return CCanSdoPeerPort::AnswerFrame(kNode, Bytes(bytes.begin(), bytes.end()));
    }

    CCANopenFrame Honest(const CCANopenFrame& request)
    {
        const uint8_t command = request.data[0];
        const uint8_t toggle = command & 0x10;
        std::array<uint8_t, 8> bytes = {0, request.data[1], request.data[2], request.data[3], 0, 0, 0, 0};
        switch (command >> 5)
        {
        case 0:
            return Frame({static_cast<uint8_t>(0x20 | toggle), 0, 0, 0, 0, 0, 0, 0});
        case 1:
            bytes[0] = 0x60;
            return Frame(bytes);
        case 2:
            m_uploaded = 0;
            if (m_object.size() <= 4)
            {
                bytes[0] = static_cast<uint8_t>(0x43 | (4 - m_object.size()) << 2);
                std::copy(m_object.begin(), m_object.end(), bytes.begin() + 4);
            }
            else
            {
                bytes[0] = 0x41;
                bytes[4] = static_cast<uint8_t>(m_object.size());
            }
            return Frame(bytes);
        case 3: {
            const size_t count = std::min<size_t>(7, m_object.size() - m_uploaded);
            const bool last = m_uploaded + count >= m_object.size();
            std::array<uint8_t, 8> segment{};
            segment[0] = static_cast<uint8_t>(toggle | (7 - count) << 1 | (last ? 1 : 0));
            std::copy_n(m_object.begin() + static_cast<std::ptrdiff_t>(m_uploaded), count, segment.begin() + 1);
            m_uploaded += count;
            return Frame(segment);
        }
        case 7:
            bytes[0] = 0xE0;
            return Frame(bytes);
        default:
            return Frame({0x80, request.data[1], request.data[2], request.data[3], 0x01, 0x00, 0x04, 0x05});
        }
    }

    CInput& m_input;
    Bytes m_object;
    size_t m_uploaded = 0;
    CCANopenFrame m_last;
};

Bytes ReturnBytes(const CCommandRoot& command, int index)
{
    Bytes bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

template <class T> void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

template <class T> T Returned(const CCommandRoot& command, int index)
{
    T value{};
    command.GetReturnParameterData(index, &value, sizeof(value));
    return value;
}

class CRoute
{
public:
    CRoute(CInput& input, size_t objectSize) : m_stack(100)
    {
        m_stack.m_port.m_server = CDamagedServer(input, objectSize);
    }

    // Runs a command of the protocol stack, or of a device gateway over it; a success returns in
    // the data return (when given) only bytes the server sent.
    bool Run(CCommandRoot& command, CGateway* deviceGateway, int dataReturn)
    {
        command.GetLayerParameterStack()->SetLockOwner(kOwner);
        bool ok = false;
        if (deviceGateway != nullptr)
        {
            command.SetGateway(deviceGateway);
            ok = command.Execute(&m_stack, CCanSdoPeerStack::kHandle, 0) != 0;
        }
        else
        {
            ok = m_stack.ExecuteCommand(&command, CCanSdoPeerStack::kHandle, 0);
        }
        if (ok && dataReturn >= 0)
        {
            FuzzCheck(m_stack.m_port.IsFromAnswers(ReturnBytes(command, dataReturn)),
                      "a successful read returns bytes the server did not send");
        }
        return ok;
    }

    CCanSdoPeerStack m_stack;
};

void SetNodeId(CGateway& gateway, const char* name)
{
    const uint8_t node = kNode;
    gateway.GetParameterSet()->AddEntry(name, &node, 1);
    gateway.SetParameterValue(name, &node, 1);
}

// The CANopen gateway's own commands: an upload to its end, a download of a few segments, a
// network indication.
void RunProtocolStack(CRoute& route, CInput& input)
{
    C upload(C::kInitiateSdoUpload);
    Set<uint32_t>(upload, 0, 0x600u + kNode);
    Set<uint32_t>(upload, 1, 0x580u + kNode);
    Set<uint16_t>(upload, 2, kIndex);
    Set<uint8_t>(upload, 3, kSubIndex);
    const bool started = route.Run(upload, nullptr, -1);
    if (started && Returned<uint32_t>(upload, 7) == 0)
    {
        FuzzCheck(route.m_stack.m_port.IsFromAnswers(ReturnBytes(upload, 6)),
                  "an upload returns bytes the server did not send");
    }
    bool toggle = false;
    for (int step = 0; started && Returned<uint32_t>(upload, 7) == 0 && Returned<uint32_t>(upload, 1) == 0 &&
                       step < kMostSteps;
         ++step)
    {
        C segment(C::kUploadSdoSegment);
        Set<uint32_t>(segment, 0, 0x600u + kNode);
        Set<uint32_t>(segment, 1, 0x580u + kNode);
        Set<uint32_t>(segment, 2, toggle ? 1 : 0);
        const bool ok = route.Run(segment, nullptr, -1);
        if (ok && Returned<uint32_t>(segment, 5) == 0)
        {
            FuzzCheck(route.m_stack.m_port.IsFromAnswers(ReturnBytes(segment, 4)),
                      "a segment returns bytes the server did not send");
        }
        if (!ok || Returned<uint32_t>(segment, 3) != 0)
        {
            break;
        }
        toggle = !toggle;
    }
    C download(C::kInitiateSdoDownload);
    Set<uint32_t>(download, 0, 0x600u + kNode);
    Set<uint32_t>(download, 1, 0x580u + kNode);
    Set<uint32_t>(download, 2, 0);
    Set<uint32_t>(download, 3, 1);
    Set<uint16_t>(download, 5, kIndex);
    Set<uint8_t>(download, 6, kSubIndex);
    const Bytes size = {20, 0, 0, 0};
    download.SetParameterData(7, size.data(), static_cast<uint32_t>(size.size()));
    if (route.Run(download, nullptr, -1))
    {
        for (int step = 0; step < 3; ++step)
        {
            C segment(C::kDownloadSdoSegment);
            Set<uint32_t>(segment, 0, 0x600u + kNode);
            Set<uint32_t>(segment, 1, 0x580u + kNode);
            Set<uint32_t>(segment, 2, step % 2);
            Set<uint32_t>(segment, 4, step == 2 ? 1 : 0);
            const Bytes data(7, input.Next());
            segment.SetParameterData(5, data.data(), static_cast<uint32_t>(data.size()));
            if (!route.Run(segment, nullptr, -1))
            {
                break;
            }
        }
    }
    C indication(C::kNetworkIndication);
    Set<uint32_t>(indication, 0, 0x600u + kNode);
    Set<uint32_t>(indication, 1, 0x580u + kNode);
    Set<uint16_t>(indication, 2, 2);
    Set<uint8_t>(indication, 3, 9);
    if (route.Run(indication, nullptr, -1) && Returned<uint32_t>(indication, 3) == 0)
    {
        FuzzCheck(Returned<uint16_t>(indication, 1) == 2 && Returned<uint8_t>(indication, 2) == 9,
                  "a network indication answered for another target");
    }
}

// A device gateway's read: the expedited read, then the segmented one with its segments.
template <class TCommand>
void RunDeviceRead(CRoute& route, CGateway& gateway, uint32_t family, bool secondNumbering,
                   const std::function<void(CCommandRoot&)>& address, int readData, int segmentData,
                   const std::function<void(CCommandRoot&, bool toggle)>& segmentInputs,
                   const std::function<bool(const CCommandRoot&)>& isLast,
                   const std::function<uint32_t(const CCommandRoot&)>& countOf)
{
    TCommand read(family | 0x10);
    address(read);
    route.Run(read, &gateway, readData);
    TCommand initiate(family | (secondNumbering ? 0x11 : 0x12));
    address(initiate);
    if (!route.Run(initiate, &gateway, secondNumbering ? 3 : -1))
    {
        return;
    }
    bool toggle = false;
    for (int step = 0; step < kMostSteps; ++step)
    {
        TCommand segment(family | (secondNumbering ? 0x12 : 0x14));
        segmentInputs(segment, toggle);
        if (!route.Run(segment, &gateway, segmentData))
        {
            return;
        }
        FuzzCheck(countOf(segment) == segment.GetReturnParameterLength(segmentData),
                  "a segment read counts other bytes than it returns");
        if (isLast(segment))
        {
            return;
        }
        toggle = !toggle;
    }
    TCommand abort(family | 0x16);
    address(abort);
    route.Run(abort, &gateway, -1);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDvxManualClock clock;
    CDvxClock::Replace(&clock);
    {
        CInput input(data, size);
        const uint8_t reader = input.Next();
        CRoute route(input, 1 + input.Next() % 24);
        switch (reader % 5)
        {
        case 0:
            RunProtocolStack(route, input);
            break;
        case 1: {
            CGatewayKora4ToCANopen gateway;
            SetNodeId(gateway, "NodeId");
            RunDeviceRead<CCommand_DCS_Kora4>(
                route, gateway, 0x70000, true,
                [](CCommandRoot& command) {
                    Set<uint16_t>(command, 0, kIndex);
                    Set<uint8_t>(command, 1, kSubIndex);
                },
                1, 3,
                [](CCommandRoot& command, bool toggle) {
                    Set<uint8_t>(command, 0, toggle ? 1 : 0);
                    Set<uint32_t>(command, 1, 7);
                },
                [](const CCommandRoot& command) { return (Returned<uint8_t>(command, 1) & 0x02) != 0; },
                [](const CCommandRoot& command) { return Returned<uint32_t>(command, 2); });
            break;
        }
        case 2: {
            CGatewayKoraToCANopen gateway;
            RunDeviceRead<CCommand_DCS_Kora>(
                route, gateway, 0x00000, false,
                [](CCommandRoot& command) {
                    Set<uint16_t>(command, 0, kIndex);
                    Set<uint8_t>(command, 1, kSubIndex);
                    Set<uint8_t>(command, 2, kNode);
                },
                1, 2,
                [](CCommandRoot& command, bool toggle) {
                    Set<uint16_t>(command, 0, kNode);
                    Set<uint8_t>(command, 1, toggle ? 0x40 : 0);
                },
                [](const CCommandRoot& command) { return (Returned<uint8_t>(command, 1) & 0x80) == 0; },
                [](const CCommandRoot& command) { return Returned<uint8_t>(command, 1) & 0x3Fu; });
            break;
        }
        case 3: {
            // Lumo keeps the toggle itself.
            CGatewayLumoToCANopen gateway;
            RunDeviceRead<CCommand_DCS_Lumo>(
                route, gateway, 0x10000, false,
                [](CCommandRoot& command) {
                    Set<uint16_t>(command, 1, kIndex);
                    Set<uint8_t>(command, 2, kSubIndex);
                    Set<uint8_t>(command, 3, kNode);
                },
                1, 2, [](CCommandRoot&, bool) {},
                [](const CCommandRoot& command) { return (Returned<uint8_t>(command, 1) & 0x80) != 0; },
                [](const CCommandRoot& command) { return Returned<uint8_t>(command, 1) & 0x7Fu; });
            break;
        }
        default: {
            // Lumo2 routes each transfer with a network indication first.
            CGatewayLumo2ToCANopen gateway;
            SetNodeId(gateway, "NodeId");
            RunDeviceRead<CCommand_DCS_Lumo2>(
                route, gateway, 0x30000, false,
                [](CCommandRoot& command) {
                    Set<uint16_t>(command, 0, 2);
                    Set<uint8_t>(command, 1, 9);
                    Set<uint16_t>(command, 2, kIndex);
                    Set<uint8_t>(command, 3, kSubIndex);
                },
                1, 3,
                [](CCommandRoot& command, bool toggle) { Set<uint8_t>(command, 0, toggle ? 1 : 0); },
                [](const CCommandRoot& command) { return (Returned<uint8_t>(command, 2) & 0x02) != 0; },
                [](const CCommandRoot& command) { return uint32_t{Returned<uint8_t>(command, 1)}; });
            break;
        }
        }
    }
    CDvxClock::Replace(nullptr);
    return 0;
}
