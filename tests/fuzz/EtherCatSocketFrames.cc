// Fuzz target: the receive path of the EtherCAT socket route (the UDP driver handle, the socket
// interface gateway and the datagram gateway) against whole UDP datagrams on a loopback subnet of
// its own (127.x.y.0/24). The requests go out as on a network, to the subnet's directed broadcast,
// where the target's wire socket takes them; an honest slave controller answers each, and the
// input decides what reaches the handle around the answer: nothing, a forged answer from outside
// the subnet, the last answer again, datagrams with a frame header that is not the frame's, cut
// short or longer than any frame, the input's own bytes, or the answer with a datagram header that
// is not the request's or passed on untaken. Beside no crash, a datagram command that succeeds
// holds the data and working counter of a datagram the peer sent in answer to its header (so a
// read holds exactly the bytes asked for), and once the damages end the next read works.
#include "core/platform/DvxClock.h"
#include "drivers/gateways/GatewaySocketToSocketLib.h"
#include "drivers/handles/NetworkAdapters.h"
#include "interface/Command_I_Socket.h"
#include "protocol/Command_PS_EtherCAT.h"
#include "protocol/GatewayEtherCATToSocket.h"
#include "tests/device_gateways/ethercat/EtherCatEscSlave.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/protocol/ProtocolTestSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kStation = 0x1001;
constexpr uint16_t kRegisters = 0x1000;
// The time-out of the damaged commands, and of the read after them, which may first meet what
// they left waiting (milliseconds; the clock moves one per read).
constexpr uint32_t kTimeout = 20;
constexpr uint32_t kLastTimeout = 500;
// The frame header of the socket route: the payload length in bits 0 to 10, type 1 above.
constexpr uint16_t kFrameType = 0x1000;

// A UDP socket bound to the address (host byte order) and port, that never waits; -1 when the
// address is taken.
int BoundSocket(uint32_t address, uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

// The loopback subnet of one process: the handle's address (.1), the wire where its directed
// broadcasts arrive (.255, port 34980), the peer that answers (.2), and a sender outside it.
class CLoopbackSubnet
{
public:
    CLoopbackSubnet()
    {
        for (uint32_t attempt = 0; attempt < 64 && m_wire < 0; ++attempt)
        {
            const uint32_t net = 0x7F000000u | (((static_cast<uint32_t>(getpid()) + attempt * 977u) % 0xFD00u + 0x100u)
                                                << 8);
            m_wire = BoundSocket(net | 0xFF, CDvxSocketHndl::kPort);
            if (m_wire >= 0)
            {
                m_net = net;
            }
        }
        m_peer = BoundSocket(m_net | 2, 0);
        m_foreign = BoundSocket(0x7F000001u, 0);
    }
    ~CLoopbackSubnet()
    {
        for (const int fd : {m_wire, m_peer, m_foreign})
        {
            if (fd >= 0)
            {
                close(fd);
            }
        }
    }
    CLoopbackSubnet(const CLoopbackSubnet&) = delete;
    CLoopbackSubnet& operator=(const CLoopbackSubnet&) = delete;

    bool IsReady() const { return m_wire >= 0 && m_peer >= 0 && m_foreign >= 0; }
    SNetworkAdapter Adapter() const
    {
        SNetworkAdapter adapter;
        adapter.name = "fuzz";
        adapter.address = htonl(m_net | 1);
        adapter.mask = htonl(0xFFFFFF00u);
        return adapter;
    }
    // The next datagram the handle sent, if one waits.
    bool TakeSent(Bytes& datagram) const
    {
        datagram.resize(2048);
        const ssize_t length = recv(m_wire, datagram.data(), datagram.size(), 0);
        datagram.resize(length > 0 ? static_cast<size_t>(length) : 0);
        return length >= 0;
    }
    void FromPeer(const Bytes& datagram) const { SendTo(m_peer, datagram); }
    void FromOutside(const Bytes& datagram) const { SendTo(m_foreign, datagram); }

private:
    void SendTo(int fd, const Bytes& datagram) const
    {
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_port = htons(CDvxSocketHndl::kPort);
        target.sin_addr.s_addr = htonl(m_net | 1);
        sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
    }

    uint32_t m_net = 0;
    int m_wire = -1;
    int m_peer = -1;
    int m_foreign = -1;
};

Bytes WithFrameHeader(const Bytes& frame)
{
    const auto header = static_cast<uint16_t>((frame.size() & 0x7FF) | kFrameType);
    Bytes datagram = {static_cast<uint8_t>(header), static_cast<uint8_t>(header >> 8)};
    datagram.insert(datagram.end(), frame.begin(), frame.end());
    return datagram;
}

// What a datagram command asks for.
struct SDatagramRequest
{
    uint8_t command = 0;
    uint8_t index = 0;
    uint16_t address = 0;
    uint16_t length = 0;
    bool write = false;
};

// The socket interface of the route on the subnet: each command runs on the driver gateway, whose
// reads only look (the manual clock moves a millisecond per read instead); after each frame
// written, the peer answers what arrived on the wire as the input says.
class CFuzzSocketInterface : public CFakeInterfaceManager
{
public:
    CFuzzSocketInterface(const CLoopbackSubnet& subnet, CEtherCatEscSlave& slave, CFuzzInput& damages,
                         CDvxManualClock& clock)
        : CFakeInterfaceManager(0, {"Socket"}), m_subnet(subnet), m_slave(slave), m_damages(damages), m_clock(clock)
    {
    }

    bool Open() { return m_driver.GetHandle().OpenAdapter("fuzz", {m_subnet.Adapter()}); }

    bool ExecuteCommand(CCommandRoot* command, uint32_t, uintptr_t) override
    {
        const bool read = command->GetCommandId() == CCommand_I_Socket::kReadFrame;
        if (read)
        {
            command->SetTimeout(CCommandRoot::kNoTimeout);
            m_clock.Advance(1);
        }
        command->SetGateway(&m_driver);
        command->Execute(nullptr, 0, 0);
        command->SetGateway(nullptr);
        if (!read)
        {
            Serve();
        }
        return command->GetStatus() == CommandStatus::Successful;
    }

    // Whether the peer sent a datagram whose first EtherCAT datagram answers the request (command,
    // index, address, 11-bit length) with this working counter and, for a read, these data.
    bool PeerSent(const SDatagramRequest& request, const Bytes& data, uint16_t workingCounter) const
    {
        const size_t n = request.length;
        return std::any_of(m_sent.begin(), m_sent.end(), [&](const Bytes& datagram) {
            if (datagram.size() < 2 + 12 + n)
            {
                return false;
            }
            const uint8_t* frame = datagram.data() + 2;
            return frame[0] == request.command && frame[1] == request.index &&
                   (frame[4] | frame[5] << 8) == request.address && ((frame[6] | frame[7] << 8) & 0x7FF) == n &&
                   (frame[10 + n] | frame[11 + n] << 8) == workingCounter &&
                   (request.write || std::equal(data.begin(), data.end(), frame + 10));
        });
    }

private:
    void Send(const Bytes& datagram)
    {
        m_sent.push_back(datagram);
        m_subnet.FromPeer(datagram);
    }

    void Serve()
    {
        Bytes sent;
        while (m_subnet.TakeSent(sent))
        {
            if (sent.size() < 2)
            {
                continue;
            }
            const std::optional<Bytes> processed = m_slave.Process(Bytes(sent.begin() + 2, sent.end()));
            const Bytes answer = WithFrameHeader(processed.value_or(Bytes()));
            const uint8_t damage = m_damages.Next();
            const uint8_t value = m_damages.Next();
            switch (damage % 12)
            {
            case 1:
                // Lost.
                break;
            case 2:
            {
                // A forged answer from outside the subnet first.
                Bytes forged = answer;
                for (size_t i = 12; i + 2 < forged.size(); ++i)
                {
                    forged[i] = static_cast<uint8_t>(forged[i] ^ (value | 1));
                }
                m_subnet.FromOutside(forged);
                Send(answer);
                break;
            }
            case 3:
                // The last answer again first.
                if (!m_last.empty())
                {
                    Send(m_last);
                }
                Send(answer);
                break;
            case 4:
            {
                // A frame header of another type or length first.
                Bytes wrong = answer;
                wrong[(value & 1) != 0 ? 1 : 0] = static_cast<uint8_t>(wrong[(value & 1) != 0 ? 1 : 0] + 1 + value % 7);
                Send(wrong);
                if ((value & 0x80) != 0)
                {
                    Send(answer);
                }
                break;
            }
            case 5:
            {
                // Cut short, with or without the frame header's length following.
                Bytes cut = answer;
                cut.resize(cut.size() - std::min<size_t>(cut.size(), 1 + value % 24));
                if ((value & 0x40) != 0 && cut.size() >= 2)
                {
                    cut = WithFrameHeader(Bytes(cut.begin() + 2, cut.end()));
                }
                Send(cut);
                if ((value & 0x80) != 0)
                {
                    Send(answer);
                }
                break;
            }
            case 6:
            {
                // Longer than any frame, then the answer.
                Bytes huge = answer;
                huge.resize(CGatewaySocketToSocketLib::kMaxDatagram + 1 + value, 0);
                Send(huge);
                Send(answer);
                break;
            }
            case 7:
            {
                // The input's own bytes, with a fitting frame header or none.
                Bytes own;
                for (uint8_t i = 0; i < value % 48; ++i)
                {
                    own.push_back(m_damages.Next());
                }
                Send((value & 0x80) != 0 ? WithFrameHeader(own) : own);
                if ((value & 0x40) != 0)
                {
                    Send(answer);
                }
                break;
            }
            case 8:
                // Twice.
                Send(answer);
                Send(answer);
                break;
            case 9:
            {
                // The first datagram's command, index, address or length not the request's.
                Bytes wrong = answer;
                const size_t at = 2 + std::min<size_t>(value % 8, 7);
                if (at < wrong.size())
                {
                    wrong[at] = static_cast<uint8_t>(wrong[at] + 1 + (value >> 3));
                }
                Send(wrong);
                break;
            }
            case 10:
                // Passed on untaken: the frame as it went.
                Send(sent);
                break;
            default:
                Send(answer);
                break;
            }
            m_last = answer;
        }
    }

    const CLoopbackSubnet& m_subnet;
    CEtherCatEscSlave& m_slave;
    CFuzzInput& m_damages;
    CDvxManualClock& m_clock;
    CGatewaySocketToSocketLib m_driver;
    std::vector<Bytes> m_sent;
    Bytes m_last;
};

template <class T>
void Set(CCommandRoot& command, int index, T value)
{
    command.SetParameterData(index, &value, sizeof(value));
}

struct SDatagramRun
{
    bool ok = false;
    Bytes data;
    uint16_t workingCounter = 0;
};

// One datagram command of the route: FPRD, APRD, FPWR or APWR.
SDatagramRun RunDatagram(CGatewayEtherCATToSocket& gateway, CFuzzSocketInterface& socket,
                         const SDatagramRequest& request, uint32_t timeout)
{
    CCommand_PS_EtherCAT command(0x00040000u | request.command);
    const bool positional = request.command == (CCommand_PS_EtherCAT::kAprd & 0xFF) ||
                            request.command == (CCommand_PS_EtherCAT::kApwr & 0xFF);
    Set(command, 0, request.command);
    Set(command, 1, request.index);
    Set(command, 2, positional ? uint16_t{0} : kStation);
    Set(command, 3, request.address);
    Set(command, 4, request.length);
    if (request.write)
    {
        const Bytes data(request.length, static_cast<uint8_t>(request.index * 13 + 5));
        command.SetParameterData(6, data.data(), request.length);
    }
    command.SetTimeout(timeout);
    command.SetGateway(&gateway);
    command.Execute(&socket, 1, 0);
    command.SetGateway(nullptr);
    SDatagramRun run;
    run.ok = command.GetStatus() == CommandStatus::Successful;
    run.data.resize(command.GetReturnParameterLength(6));
    command.GetReturnParameterData(6, run.data.data(), static_cast<uint32_t>(run.data.size()));
    command.GetReturnParameterData(7, &run.workingCounter, sizeof(run.workingCounter));
    return run;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CLoopbackSubnet subnet;
    if (!subnet.IsReady())
    {
        return 0;
    }
    CFuzzInput damages(data, size);
    CDvxManualClock clock(1000);
    CDvxClock::Replace(&clock);
    {
        CEtherCatEscSlave slave(0xFB, 0x04020001, 0x01700000);
        slave.m_memory[0x0010] = static_cast<uint8_t>(kStation);
        slave.m_memory[0x0011] = static_cast<uint8_t>(kStation >> 8);
        for (size_t i = 0; i < 0x100; ++i)
        {
            slave.m_memory[kRegisters + i] = static_cast<uint8_t>(i * 7 + 3);
        }
        CFuzzSocketInterface socket(subnet, slave, damages, clock);
        FuzzCheck(socket.Open(), "the handle opens on the subnet");
        CGatewayEtherCATToSocket gateway;
        const uint32_t commands[] = {CCommand_PS_EtherCAT::kFprd, CCommand_PS_EtherCAT::kAprd,
                                     CCommand_PS_EtherCAT::kFpwr, CCommand_PS_EtherCAT::kApwr};
        for (int step = 0; step < 6; ++step)
        {
            const uint8_t choice = damages.Next();
            SDatagramRequest request;
            request.command = static_cast<uint8_t>(commands[choice % 4] & 0xFF);
            request.write = choice % 4 >= 2;
            request.index = static_cast<uint8_t>(choice >> 2);
            request.address = static_cast<uint16_t>(kRegisters + damages.Next() % 0xC0);
            request.length = static_cast<uint16_t>(1 + damages.Next() % 64);
            const SDatagramRun run = RunDatagram(gateway, socket, request, kTimeout);
            FuzzCheck(!run.ok || request.write || run.data.size() == request.length,
                      "a read that succeeds holds the length asked");
            FuzzCheck(!run.ok || socket.PeerSent(request, run.data, run.workingCounter),
                      "a datagram command that succeeds holds what the peer sent in answer to it");
        }
        // Once the damages are over (the input used up), the next read works.
        for (size_t i = 0; i < size; ++i)
        {
            damages.Next();
        }
        SDatagramRequest last;
        last.command = static_cast<uint8_t>(CCommand_PS_EtherCAT::kFprd);
        last.index = 0xFF;
        last.address = kRegisters;
        last.length = 8;
        const SDatagramRun run = RunDatagram(gateway, socket, last, kLastTimeout);
        FuzzCheck(run.ok && socket.PeerSent(last, run.data, run.workingCounter),
                  "once the damages end the next read works");
    }
    CDvxClock::Replace(nullptr);
    return 0;
}
