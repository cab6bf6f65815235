// Round trips of EtherCAT frames over UDP on the loopback adapter, against the simulator's EtherCAT
// transport: through the interface manager ("writeSocketFrame", then "readSocketFrame", which
// waits on the socket for the answer as the EtherCAT gateway's reads do), and by a raw UDP client
// that sends the same datagrams to the same simulator and waits for the answers itself. Each block
// opens its side's port before it is timed and closes it after; the two sides run in interleaved
// blocks (which one goes first alternates) and the figures are medians over the blocks. Frames of
// 60 and of 1470 data bytes.
//
//   SocketFrameBenchmark [--blocks=N] [--calls=N] [--library-only=60|1470] [--raw-only=60|1470]
//
// --library-only or --raw-only runs that side's round trips of frames of that many data bytes
// alone for --calls calls, so that `strace -c -f` counts the system calls per call.
//
// The settings store (which admits the adapter "lo") and the lock files are in a temporary folder.
#include "bench/EtherCatBenchFixture.h"
#include "interface/Command_I_Socket.h"
#include "interface/InterfaceManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace bench;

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
        m_read.SetTimeout(kEtherCatAnswerTimeoutMs);
        const double deadline = WallNow() + kEtherCatAnswerTimeoutMs * 1000.0;
        while (WallNow() < deadline)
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
// own on 127.0.0.1:34980.
class CRawClient
{
public:
    bool Open() { return m_socket.Open(); }
    void Close() { m_socket.Close(); }

    bool RoundTrip(const std::vector<uint8_t>& data)
    {
        m_datagram.assign({static_cast<uint8_t>(data.size() & 0xFF),
                           static_cast<uint8_t>(((data.size() >> 8) & 0x07) | 0x10)});
        m_datagram.insert(m_datagram.end(), data.begin(), data.end());
        if (!m_socket.Send(m_datagram))
        {
            return false;
        }
        uint8_t answer[1472];
        const ssize_t length =
            m_socket.Receive(answer, sizeof(answer), WallNow() + kEtherCatAnswerTimeoutMs * 1000.0);
        return length > 0 && static_cast<size_t>(length) == m_datagram.size();
    }

private:
    CEtherCatRawSocket m_socket;
    std::vector<uint8_t> m_datagram;
};

template <class TClient>
auto RoundTripOf(const std::vector<uint8_t>& frame)
{
    return [&frame](TClient& client) { return client.RoundTrip(frame); };
}

bool CompareFrames(uint32_t frameLength, int blocks, int calls, CLibraryClient& library, CRawClient& raw)
{
    const std::vector<uint8_t> frame = MakeFrame(frameLength);
    char title[64];
    std::snprintf(title, sizeof(title), "frame round trips of %u data bytes", frameLength);
    return CompareInBlocks(
        title, blocks, calls,
        [&](STimes& times) { return TimeSide(library, calls, RoundTripOf<CLibraryClient>(frame), times); },
        [&](STimes& times) { return TimeSide(raw, calls, RoundTripOf<CRawClient>(frame), times); });
}
}

int main(int argc, char** argv)
{
    CEtherCatBenchFixture fixture;
    if (!fixture.Start({}))
    {
        return 1;
    }
    CInterfaceManager manager(0x4E70);
    if (!manager.AddInterface("Socket", nullptr))
    {
        std::fprintf(stderr, "the socket interface lists no adapter \"lo\"\n");
        return 1;
    }
    CLibraryClient library(manager);
    CRawClient raw;
    const int calls = IntOption(argc, argv, "--calls", 2000);
    const char* libraryOnly = OptionValue(argc, argv, "--library-only");
    const char* rawOnly = OptionValue(argc, argv, "--raw-only");
    if (libraryOnly != nullptr || rawOnly != nullptr)
    {
        const std::string name = libraryOnly != nullptr ? libraryOnly : rawOnly;
        if (name != "60" && name != "1470")
        {
            std::fprintf(stderr, "unknown case \"%s\"\n", name.c_str());
            return 1;
        }
        const std::vector<uint8_t> frame = MakeFrame(static_cast<uint32_t>(std::stoul(name)));
        const std::string what = "frame round trips of " + name + " data bytes";
        return libraryOnly != nullptr
                   ? RunOneSide("library", what.c_str(), library, calls, RoundTripOf<CLibraryClient>(frame))
                   : RunOneSide("raw client", what.c_str(), raw, calls, RoundTripOf<CRawClient>(frame));
    }
    const int blocks = IntOption(argc, argv, "--blocks", 21);
    return CompareFrames(60, blocks, calls, library, raw) && CompareFrames(1470, blocks, calls, library, raw) ? 0 : 1;
}
