// Fuzz target: the CAN frames as the stand-in vendor libraries hand them over, through the driver
// handles and interface gateways of every CAN adapter kind (IXXAT VCI 4 and VCI 2, Vector,
// Kvaser, NI-XNET, NI-CAN; one table) and the interface manager. The target is the simulated CAN
// bus itself: a hub on loopback that the stand-ins join (standins/README.md). The input picks the
// adapter, the frames the hub relays (identifier, standard or extended, remote or data, dlc, the
// eight bytes of the record) and the receive commands (plain or filtered, 11 or 29 bits) that
// read them, without waiting.
//   - A receive that succeeds returns a frame the hub relayed (a filtered receive only one of its
//     identifier kind): its identifier, remote flag, dlc and, for a data frame, exactly its dlc
//     bytes (none for a remote frame), never more than 8.
//   - Then a frame the hub relays is received and a frame transmitted reaches the hub: the port
//     still works.
#include "core/settings/SettingsKey.h"
#include "interface/InterfaceManager.h"
#include "tests/drivers/can/CanFrames.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{
struct SEndpoint
{
    const char* interfaceName;
    const char* portName;
    // Whether the adapter's driver has 29-bit identifiers (the Ex commands).
    bool extended;
};

const SEndpoint kEndpoints[] = {
    {"IXXAT_USB-to-CAN V2 0", "CAN0", false},     {"IXXAT_USB-to-CAN compact 1", "CAN0", false},
    {"Vector_VN1610 Channel 1", "CAN0", false},   {"Kvaser_Leaf Light v2 0", "CAN0", false},
    {"NI_PCI-8512 0", "CAN1", true},              {"NI_PCI-CAN 1", "CAN0", true},
};

constexpr const char* kAdapters = "vci | USB-to-CAN V2 | HW000001 | 1 | HS\n"
                                  "vci2 | USB-to-CAN compact | HW000011 | 1 | HS\n"
                                  "vector | VN1610 | 1001 | 1 | HS\n"
                                  "kvaser | Leaf Light v2 | 23456 | 1 | HS\n"
                                  "xnet | NI PCI-8512 | 01A2B3C4 | 1 | HS\n"
                                  "nican | PCI-CAN | 0 | 1 | LS\n";

constexpr size_t kRecordSize = 18;
constexpr int kMostFrames = 6;
constexpr int kMostReceives = 8;

struct SFrame
{
    uint32_t identifier = 0;
    bool extended = false;
    bool remote = false;
    uint8_t dlc = 0;
    uint8_t data[8] = {};
};

void PutBig32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

// The hub and the adapters, made once for the process: the adapter file, the settings store with
// the VCI 2 board (both in a temporary folder, removed at the end), a listening socket on
// loopback, and the interface manager with the four kinds.
class CBus
{
public:
    CBus()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zelto-canfuzz-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        std::ofstream(m_folder + "/adapters.txt") << kAdapters;
        setenv("ZELTO_CAN_ADAPTERS", (m_folder + "/adapters.txt").c_str(), 1);
        setenv("ZELTO_REGISTRY_ROOT", (m_folder + "/registry").c_str(), 1);
        const auto board = CSettingsKey::Open(ESettingsHive::LocalMachine, "SOFTWARE\\IXXAT\\HW\\0", true);
        if (board != nullptr)
        {
            board->WriteValue("", CSettingsKey::kTypeString, std::string("USB-to-CAN compact") + '\0');
            board->WriteValue("ENABLED", CSettingsKey::kTypeString, std::string("1") + '\0');
        }
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            listen(m_listener, 4) == 0 && getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        {
            setenv("ZELTO_CAN_HUB", std::to_string(ntohs(address.sin_port)).c_str(), 1);
        }
        for (const char* kind : {"IXXAT", "Vector", "Kvaser", "NI"})
        {
            m_manager.AddInterface(kind, nullptr);
        }
    }

    ~CBus()
    {
        Close();
        close(m_listener);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Opens the port and takes the stand-in's connections to the hub (an open may join the bus
    // more than once; every connection is made by the time the open returns); false when either
    // fails.
    bool Open(const SEndpoint& endpoint)
    {
        m_handle = m_manager.OpenInterfacePort(endpoint.interfaceName, endpoint.portName, nullptr);
        pollfd polled = {m_listener, POLLIN, 0};
        while (m_handle != 0 && poll(&polled, 1, 0) == 1)
        {
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
            {
                break;
            }
            const int yes = 1;
            setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
            m_clients.push_back(client);
        }
        return !m_clients.empty();
    }

    void Close()
    {
        if (m_handle != 0)
        {
            m_manager.ClosePort(m_handle, nullptr);
            m_handle = 0;
        }
        for (const int client : m_clients)
        {
            close(client);
        }
        m_clients.clear();
    }

    // Relays the frame to the port as a hub record.
    void Relay(const SFrame& frame)
    {
        uint8_t record[kRecordSize] = {};
        PutBig32(record, kRecordSize - 4);
        PutBig32(record + 4, frame.identifier);
        record[8] = static_cast<uint8_t>((frame.extended ? 1 : 0) | (frame.remote ? 2 : 0));
        record[9] = frame.dlc;
        std::copy(std::begin(frame.data), std::end(frame.data), record + 10);
        for (const int client : m_clients)
        {
            send(client, record, sizeof(record), MSG_NOSIGNAL);
        }
    }

    // The next record the port sent to the hub, waiting at most a second for it; connections that
    // the stand-in has closed are dropped.
    bool Collect(SFrame& frame)
    {
        std::vector<std::vector<uint8_t>> pending(m_clients.size());
        for (int round = 0; round < 100 && !m_clients.empty(); ++round)
        {
            std::vector<pollfd> polled;
            for (const int client : m_clients)
            {
                polled.push_back({client, POLLIN, 0});
            }
            if (poll(polled.data(), polled.size(), 1000) < 1)
            {
                return false;
            }
            for (size_t i = polled.size(); i-- > 0;)
            {
                if ((polled[i].revents & (POLLIN | POLLHUP)) == 0)
                {
                    continue;
                }
                uint8_t buffer[kRecordSize];
                const ssize_t count = recv(m_clients[i], buffer, kRecordSize - pending[i].size(), 0);
                if (count <= 0)
                {
                    close(m_clients[i]);
                    m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(i));
                    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
                    continue;
                }
                pending[i].insert(pending[i].end(), buffer, buffer + count);
                if (pending[i].size() == kRecordSize)
                {
                    const uint8_t* record = pending[i].data();
                    frame.identifier = static_cast<uint32_t>(record[4]) << 24 |
                                       static_cast<uint32_t>(record[5]) << 16 |
                                       static_cast<uint32_t>(record[6]) << 8 | record[7];
                    frame.extended = (record[8] & 1) != 0;
                    frame.remote = (record[8] & 2) != 0;
                    frame.dlc = record[9];
                    std::copy(record + 10, record + kRecordSize, std::begin(frame.data));
                    return true;
                }
            }
        }
        return false;
    }

    CInterfaceManager m_manager{0x4E63};
    uint32_t m_handle = 0;

private:
    std::string m_folder;
    int m_listener = -1;
    std::vector<int> m_clients;
};

SFrame MakeFrame(CFuzzInput& input)
{
    SFrame frame;
    const uint8_t flags = input.Next();
    frame.extended = (flags & 1) != 0;
    frame.remote = (flags & 2) != 0;
    for (int i = 0; i < 4; ++i)
    {
        frame.identifier = frame.identifier << 8 | input.Next();
    }
    frame.identifier &= frame.extended ? 0x1FFFFFFFu : 0x7FFu;
    frame.dlc = input.Next() % 9;
    for (uint8_t& byte : frame.data)
    {
        byte = input.Next();
    }
    return frame;
}

// Whether the answer is one of the frames: its identifier (the filter's, for a filtered
// receive), remote flag, dlc and data. A filtered receive takes only frames of its identifier
// kind; a plain one takes every frame.
bool IsRelayed(const SCanAnswer& answer, const std::vector<SFrame>& frames, bool extended, bool filtered)
{
    return std::any_of(frames.begin(), frames.end(), [&](const SFrame& frame) {
        const size_t count = frame.remote ? 0 : frame.dlc;
        return (!filtered || frame.extended == extended) && frame.identifier == answer.cobId &&
               frame.remote == (answer.rtr != 0) && frame.dlc == answer.dlc && answer.data.size() == count &&
               std::equal(answer.data.begin(), answer.data.end(), frame.data);
    });
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CBus bus;
    CFuzzInput input(data, size);
    const SEndpoint& endpoint = kEndpoints[input.Next() % std::size(kEndpoints)];
    if (!bus.Open(endpoint))
    {
        bus.Close();
        return 0;
    }
    std::vector<SFrame> frames;
    for (int count = input.Next() % (kMostFrames + 1); count > 0; --count)
    {
        frames.push_back(MakeFrame(input));
        bus.Relay(frames.back());
    }
    for (int step = input.Next() % kMostReceives; step >= 0; --step)
    {
        const uint8_t kind = input.Next();
        const bool extended = endpoint.extended && (kind & 1) != 0;
        const bool filtered = (kind & 2) != 0;
        uint32_t filter = 0;
        bool remoteFilter = false;
        if (filtered)
        {
            const SFrame& wanted = frames.empty() ? SFrame() : frames[input.Next() % frames.size()];
            filter = (kind & 4) != 0 ? wanted.identifier : input.Next();
            remoteFilter = (kind & 8) != 0 ? wanted.remote : (input.Next() & 1) != 0;
        }
        const SCanAnswer answer =
            ReceiveCan(bus.m_manager, bus.m_handle, extended, filtered ? &filter : nullptr, remoteFilter, 0);
        if (answer.code == 0)
        {
            FuzzCheck(answer.data.size() <= 8, "a receive returns more than 8 bytes");
            FuzzCheck(IsRelayed(answer, frames, extended, filtered), "a receive returns a frame the bus did not carry");
            FuzzCheck(!filtered || (answer.cobId == filter && (answer.rtr != 0) == remoteFilter),
                      "a filtered receive returns a frame the filter does not pass");
        }
    }
    // The port still works: a frame relayed now is received (after those of its identifier that
    // were left), and one sent reaches the hub.
    SFrame last;
    last.identifier = 0x123;
    last.dlc = 3;
    last.data[0] = 0xA5;
    last.data[1] = 0x5A;
    frames.push_back(last);
    bus.Relay(last);
    uint32_t filter = last.identifier;
    bool received = false;
    for (int attempt = 0; attempt <= kMostFrames && !received; ++attempt)
    {
        const SCanAnswer answer = ReceiveCan(bus.m_manager, bus.m_handle, false, &filter, false, 1000);
        FuzzCheck(answer.code == 0, "a frame relayed after the fuzzed ones is not received");
        FuzzCheck(IsRelayed(answer, frames, false, true), "a receive returns a frame the bus did not carry");
        received = answer.data == std::vector<uint8_t>({0xA5, 0x5A, 0});
    }
    FuzzCheck(received, "a frame relayed after the fuzzed ones is not received");
    FuzzCheck(TransmitCan(bus.m_manager, bus.m_handle, 0x321, false, 2, {0x5A, 0x5B}) == 0,
              "a transmit after the fuzzed frames fails");
    SFrame sent;
    FuzzCheck(bus.Collect(sent) && sent.identifier == 0x321 && sent.dlc == 2 && sent.data[0] == 0x5A &&
                  sent.data[1] == 0x5B,
              "a frame transmitted does not reach the hub");
    bus.Close();
    return 0;
}
