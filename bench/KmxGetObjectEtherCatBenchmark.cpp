// The CoE SDO rates of KMX2_GetObject on "EtherCAT-CoE" against the simulator's Kora4 EtherCAT
// slave on the loopback adapter, through the default 16-byte mailboxes: an expedited read of the
// 4-byte vendor id, and a segmented read of a 1000-byte domain object (7 data bytes a segment);
// against a raw UDP client that sends the same datagrams (the SDO request by FPWR into the write
// mailbox at 0x1000, FPRD polls of the read mailbox at 0x1080 until the slave answers) to the same
// slave. Only one socket can be bound to 127.0.0.1:34980, so each block opens its side (the
// library's device, or the raw client's socket) before it is timed and closes it after; the two
// sides run in interleaved blocks and the figures are medians over the blocks.
//
//   KmxGetObjectEtherCatBenchmark [--blocks=N] [--calls=N]
//
// The settings store is pointed at a temporary folder that admits the adapter "lo".
#include "api/Tarvex.h"
#include "bench/InterleavedBlocks.h"
#include "core/settings/SettingsKey.h"
#include "drivers/handles/NetworkAdapters.h"
#include "simulator/launcher/SimulatorProcess.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
constexpr uint16_t kVendorIdIndex = 0x1018;
constexpr uint16_t kDomainIndex = 0x2201;
constexpr uint32_t kDomainSize = 1000;
constexpr uint16_t kWriteMailbox = 0x1000;
constexpr uint16_t kReadMailbox = 0x1080;
constexpr uint16_t kMailboxSize = 16;

// The library's side: one KMX2_GetObject reads the whole object.
class CLibraryClient
{
public:
    bool Open()
    {
        DWORD code = 0;
        m_handle = KMX2_OpenDevice(const_cast<char*>("KORA4"), const_cast<char*>("EtherCAT-CoE"),
                                   const_cast<char*>("lo"), const_cast<char*>("ETH0"), &code);
        if (m_handle == nullptr)
        {
            std::fprintf(stderr, "KMX2_OpenDevice failed: 0x%08X\n", static_cast<unsigned>(code));
        }
        return m_handle != nullptr;
    }
    void Close()
    {
        DWORD code = 0;
        KMX2_CloseDevice(m_handle, &code);
        m_handle = nullptr;
    }

    bool Read(uint16_t index, uint8_t subIndex, uint32_t size)
    {
        m_buffer.resize(size);
        DWORD read = 0;
        DWORD code = 0;
        return KMX2_GetObject(m_handle, index, subIndex, m_buffer.data(), size, &read, &code) && read == size;
    }

    bool Write(uint16_t index, const std::vector<uint8_t>& data)
    {
        DWORD written = 0;
        DWORD code = 0;
        return KMX2_SetObject(m_handle, index, 0, const_cast<uint8_t*>(data.data()),
                              static_cast<DWORD>(data.size()), &written, &code) != 0;
    }

private:
    HANDLE m_handle = nullptr;
    std::vector<uint8_t> m_buffer;
};

// The raw side: the SDO telegrams in datagrams of its own, at station address 0.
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

    bool ReadExpedited()
    {
        return Exchange(Initiate(0x40, kVendorIdIndex, 1)) && m_answer[8] == 0x43;
    }

    bool ReadSegmented()
    {
        if (!Exchange(Initiate(0x40, kDomainIndex, 0)) || m_answer[8] != 0x41)
        {
            return false;
        }
        uint32_t received = 0;
        for (uint8_t toggle = 0;; toggle ^= 1)
        {
            const std::vector<uint8_t> segment = {static_cast<uint8_t>(0x60 | toggle << 4), 0, 0, 0, 0, 0, 0, 0};
            if (!Exchange(segment) || (m_answer[8] & 0xE0) != 0 || ((m_answer[8] >> 4) & 1) != toggle)
            {
                return false;
            }
            received += 7 - ((m_answer[8] >> 1) & 7);
            if ((m_answer[8] & 1) != 0)
            {
                return received == kDomainSize;
            }
        }
    }

private:
    static std::vector<uint8_t> Initiate(uint8_t command, uint16_t index, uint8_t subIndex)
    {
        return {command, static_cast<uint8_t>(index & 0xFF), static_cast<uint8_t>(index >> 8), subIndex, 0, 0, 0, 0};
    }

    // The SDO bytes into the write mailbox, then polls of the read mailbox until it is full; the
    // answered mailbox in m_answer.
    bool Exchange(const std::vector<uint8_t>& sdo)
    {
        m_counter = static_cast<uint8_t>(m_counter % 7 + 1);
        std::vector<uint8_t> mailbox = {10, 0, 0, 0, 0, static_cast<uint8_t>(0x03 | m_counter << 4), 0x00, 0x20};
        mailbox.insert(mailbox.end(), sdo.begin(), sdo.end());
        mailbox.resize(kMailboxSize, 0);
        if (Datagram(5, kWriteMailbox, mailbox) != 1)
        {
            return false;
        }
        const double deadline = Now().wall + kAnswerTimeoutMs * 1000.0;
        while (Now().wall < deadline)
        {
            if (Datagram(4, kReadMailbox, std::vector<uint8_t>(kMailboxSize, 0)) == 1)
            {
                return true;
            }
        }
        return false;
    }

    // One datagram in a frame; its working counter (data into m_answer), or -1.
    int Datagram(uint8_t command, uint16_t ado, const std::vector<uint8_t>& data)
    {
        const auto length = static_cast<uint16_t>(data.size());
        const auto frameLength = static_cast<uint16_t>(10 + length + 2);
        m_frame = {static_cast<uint8_t>(frameLength & 0xFF), static_cast<uint8_t>((frameLength >> 8) | 0x10),
                   command, ++m_index, 0, 0, static_cast<uint8_t>(ado & 0xFF), static_cast<uint8_t>(ado >> 8),
                   static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8), 0, 0};
        m_frame.insert(m_frame.end(), data.begin(), data.end());
        m_frame.insert(m_frame.end(), {0, 0});
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_port = htons(kPort);
        target.sin_addr.s_addr = htonl(0x7FFFFFFF);
        if (sendto(m_send, m_frame.data(), m_frame.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                   sizeof(target)) != static_cast<ssize_t>(m_frame.size()))
        {
            return -1;
        }
        uint8_t answer[1472];
        const double deadline = Now().wall + kAnswerTimeoutMs * 1000.0;
        while (Now().wall < deadline)
        {
            const ssize_t received = recv(m_receive, answer, sizeof(answer), MSG_DONTWAIT);
            if (received == static_cast<ssize_t>(m_frame.size()) && answer[3] == m_index)
            {
                m_answer.assign(answer + 12, answer + 12 + length);
                return answer[12 + length] | answer[13 + length] << 8;
            }
        }
        return -1;
    }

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
    uint8_t m_index = 0;
    uint8_t m_counter = 0;
    std::vector<uint8_t> m_frame;
    std::vector<uint8_t> m_answer;
};

// Opens the side, times one block of calls and closes it.
template <class TClient, class TCall>
bool TimeSide(TClient& client, int calls, TCall call, STimes& perCall)
{
    if (!client.Open())
    {
        return false;
    }
    const bool ok = TimeBlock(calls, [&] { return call(client); }, perCall);
    client.Close();
    return ok;
}

bool Compare(int blocks, int calls)
{
    CLibraryClient library;
    CRawClient raw;
    std::vector<uint8_t> domain(kDomainSize);
    for (uint32_t i = 0; i < kDomainSize; ++i)
    {
        domain[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    if (!library.Open() || !library.Write(kDomainIndex, domain))
    {
        return false;
    }
    library.Close();
    const int segmentedCalls = std::max(1, calls / 50);
    return CompareInBlocks(
               "CoE SDO expedited reads of 4 bytes", blocks, calls,
               [&](STimes& times) {
                   return TimeSide(library, calls, [](CLibraryClient& c) { return c.Read(kVendorIdIndex, 1, 4); },
                                   times);
               },
               [&](STimes& times) {
                   return TimeSide(raw, calls, [](CRawClient& c) { return c.ReadExpedited(); }, times);
               }) &&
           CompareInBlocks(
               "CoE SDO segmented reads of 1000 bytes", blocks, segmentedCalls,
               [&](STimes& times) {
                   return TimeSide(library, segmentedCalls,
                                   [](CLibraryClient& c) { return c.Read(kDomainIndex, 0, kDomainSize); }, times);
               },
               [&](STimes& times) {
                   return TimeSide(raw, segmentedCalls, [](CRawClient& c) { return c.ReadSegmented(); }, times);
               });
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
    const std::string model =
        simulator.WriteFile("kora4.sim", GetKora4ModelText("Object 0x2201 0 Domain rw hex: size=1000\n"));
    std::string bound;
    if (key == nullptr || !key->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("lo") + '\0') ||
        !simulator.Start({"--ethercat-udp:127.255.255.255", "-cf:" + model}) || !simulator.ReadLine(bound, 5000))
    {
        std::fprintf(stderr, "cannot start the simulator: %s\n", simulator.GetErrorOutput().c_str());
    }
    else
    {
        exitCode = Compare(IntOption(argc, argv, "--blocks", 21), IntOption(argc, argv, "--calls", 500)) ? 0 : 1;
        int simulatorExit = 0;
        simulator.Stop(SIGTERM, 5000, simulatorExit);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return exitCode;
}
