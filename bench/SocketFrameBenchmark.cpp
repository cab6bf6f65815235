// Round trips of EtherCAT frames over UDP on the loopback adapter, against the simulator's EtherCAT
// transport: through the interface manager ("writeSocketFrame", then "readSocketFrame" until the
// answer is there), and by a raw UDP client that sends the same datagrams to the same simulator and
// takes the answers itself. Only one socket can be bound to 127.0.0.1:34980, so each block opens
// its side's port before it is timed and closes it after; the two sides run in interleaved blocks
// (which one goes first alternates) and the figures are medians over the blocks. Frames of 60 and
// of 1470 data bytes.
//
//   SocketFrameBenchmark [--blocks=N] [--calls=N]
//
// The settings store is pointed at a temporary folder that admits the adapter "lo".
#include "bench/InterleavedBlocks.h"
#include "core/settings/SettingsKey.h"
#include "drivers/handles/NetworkAdapters.h"
#include "interface/Command_I_Socket.h"
#include "interface/InterfaceManager.h"
#include "simulator/launcher/SimulatorProcess.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{
using namespace bench;

constexpr uint16_t kPort = 34980;
constexpr int kAnswerTimeoutMs = 2000;

// Frame data that the simulator answers unchanged: its first datagram header announces more data
// than the frame holds.
std::vector<uint8_t> MakeFrame(uint32_t length)
{
    std::vector<uint8_t> data(length);
    for (uint32_t i = 0; i < length; ++i)
    {
        data[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    data[6] = 0xFF;
    data[7] = 0x07;
    return data;
}

// The library's side: a port of the interface manager on "lo".
class CLibraryClient
{
public:
    explicit CLibraryClient(CInterfaceManager& manager) : m_manager(manager) {}

    bool Open()
    {
        m_handle = m_manager.OpenInterfacePort("lo", "ETH0", nullptr);
        return m_handle != 0;
    }
    void Close()
    {
        m_manager.ClosePort(m_handle, nullptr);
        m_handle = 0;
    }

    bool RoundTrip(const std::vector<uint8_t>& data)
    {
        const auto length = static_cast<uint32_t>(data.size());
        m_write.ResetStatus();
        m_write.SetParameterData(0, &length, sizeof(length));
        m_write.SetParameterData(1, data.data(), length);
        if (!m_manager.ExecuteCommand(&m_write, m_handle, 0))
        {
            return false;
        }
        m_read.SetParameterData(0, &length, sizeof(length));
        const double deadline = Now().wall + kAnswerTimeoutMs * 1000.0;
        while (Now().wall < deadline)
        {
            m_read.ResetStatus();
            if (m_manager.ExecuteCommand(&m_read, m_handle, 0))
            {
                return m_read.GetReturnParameterLength(1) == length;
            }
        }
        return false;
    }

private:
    CInterfaceManager& m_manager;
    uint32_t m_handle = 0;
    CCommand_I_Socket m_write{CCommand_I_Socket::kWriteFrame};
    CCommand_I_Socket m_read{CCommand_I_Socket::kReadFrame};
};

// The raw side: the same datagrams, sent to the directed broadcast and taken from a socket of its
// own on 127.0.0.1:34980, without waiting in the kernel, as the library's read does.
class CRawClient
{
public:
    bool Open()
    {
        m_send = Bind(0);
        m_receive = m_send >= 0 ? Bind(kPort) : -1;
        const int on = 1;
        return m_receive >= 0 && setsockopt(m_send, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) == 0;
    }
    void Close()
    {
        for (int* fd : {&m_send, &m_receive})
        {
            if (*fd >= 0)
            {
                close(*fd);
                *fd = -1;
            }
        }
    }

    bool RoundTrip(const std::vector<uint8_t>& data)
    {
        m_datagram.assign({static_cast<uint8_t>(data.size() & 0xFF),
                           static_cast<uint8_t>(((data.size() >> 8) & 0x07) | 0x10)});
        m_datagram.insert(m_datagram.end(), data.begin(), data.end());
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_port = htons(kPort);
        target.sin_addr.s_addr = htonl(0x7FFFFFFF);
        if (sendto(m_send, m_datagram.data(), m_datagram.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                   sizeof(target)) != static_cast<ssize_t>(m_datagram.size()))
        {
            return false;
        }
        uint8_t answer[1472];
        const double deadline = Now().wall + kAnswerTimeoutMs * 1000.0;
        while (Now().wall < deadline)
        {
            const ssize_t length = recv(m_receive, answer, sizeof(answer), MSG_DONTWAIT);
            if (length > 0)
            {
                return static_cast<size_t>(length) == m_datagram.size();
            }
        }
        return false;
    }

private:
    static int Bind(uint16_t port)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
        {
            close(fd);
            return -1;
        }
        return fd;
    }

    int m_send = -1;
    int m_receive = -1;
    std::vector<uint8_t> m_datagram;
};

// Opens the side, times one block of round trips and closes it.
template <class TClient>
bool TimeSide(TClient& client, int calls, const std::vector<uint8_t>& frame, STimes& perCall)
{
    if (!client.Open())
    {
        return false;
    }
    const bool ok = TimeBlock(calls, [&] { return client.RoundTrip(frame); }, perCall);
    client.Close();
    return ok;
}

bool CompareFrames(uint32_t frameLength, int blocks, int calls, CLibraryClient& library, CRawClient& raw)
{
    const std::vector<uint8_t> frame = MakeFrame(frameLength);
    char title[64];
    std::snprintf(title, sizeof(title), "frame round trips of %u data bytes", frameLength);
    return CompareInBlocks(
        title, blocks, calls, [&](STimes& times) { return TimeSide(library, calls, frame, times); },
        [&](STimes& times) { return TimeSide(raw, calls, frame, times); });
}
}

int main(int argc, char** argv)
{
    std::string root = (std::filesystem::temp_directory_path() / "zelto-bench-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr)
    {
        return 1;
    }
    setenv("ZELTO_REGISTRY_ROOT", (root + "/registry").c_str(), 1);
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, true);
    int exitCode = 1;
    CSimulatorProcess simulator;
    std::string bound;
    if (key == nullptr || !key->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("lo") + '\0') ||
        !simulator.Start({"--ethercat-udp:127.255.255.255"}) || !simulator.ReadLine(bound, 5000))
    {
        std::fprintf(stderr, "cannot start the simulator: %s\n", simulator.GetErrorOutput().c_str());
    }
    else
    {
        CInterfaceManager manager(0x4E70);
        if (!manager.AddInterface("Socket", nullptr))
        {
            std::fprintf(stderr, "the socket interface lists no adapter \"lo\"\n");
        }
        else
        {
            CLibraryClient library(manager);
            CRawClient raw;
            const int blocks = IntOption(argc, argv, "--blocks", 21);
            const int calls = IntOption(argc, argv, "--calls", 2000);
            exitCode = CompareFrames(60, blocks, calls, library, raw) &&
                               CompareFrames(1470, blocks, calls, library, raw)
                           ? 0
                           : 1;
        }
        int simulatorExit = 0;
        simulator.Stop(SIGTERM, 5000, simulatorExit);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return exitCode;
}
