// The CoE SDO rates of KMX2_GetObject on "EtherCAT-CoE" against the simulator's Kora4 EtherCAT
// slave on the loopback adapter, through the default 16-byte mailboxes: an expedited read of the
// 4-byte vendor id, and a segmented read of a 1000-byte domain object (7 data bytes a segment);
// against a raw UDP client that sends the same datagrams (the SDO request by FPWR into the write
// mailbox at 0x1000, FPRD polls of the read mailbox at 0x1080, each as soon as the last came back
// empty, until the slave answers; each answer waited for in the kernel; and, as the library does
// before the first request after an open, the read mailbox emptied while SyncManager 1's status
// says it is full) to the same slave. Each
// block opens its side (the library's device, or the raw client's socket) before it is timed and
// closes it after; the two sides run in interleaved blocks and the figures are medians over the
// blocks. Then the time of an open plus close of the device.
//
//   KmxGetObjectEtherCatBenchmark [--blocks=N] [--calls=N] [--library-only=object|segmented|open]
//                                 [--raw-only=object|segmented]
//
// --library-only or --raw-only runs that side's loop alone for --calls calls (of the read, or of
// an open plus close of the device), so that `strace -c -f` counts the system calls per call.
//
// The settings store (which admits the adapter "lo") and the lock files are in a temporary folder.
#include "api/Tarvex.h"
#include "bench/EtherCatBenchFixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace bench;

constexpr uint16_t kVendorIdIndex = 0x1018;
constexpr uint16_t kDomainIndex = 0x2201;
constexpr uint32_t kDomainSize = 1000;
constexpr uint16_t kWriteMailbox = 0x1000;
constexpr uint16_t kReadMailbox = 0x1080;
constexpr uint16_t kMailboxSize = 16;
// SyncManager 1's status byte; bit 3 says the read mailbox is full.
constexpr uint16_t kReadMailboxStatus = 0x080D;
constexpr uint8_t kMailboxFull = 0x08;
constexpr int kMaxMailboxReads = 4;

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
        m_mailboxEmpty = false;
        return m_socket.Open();
    }
    void Close() { m_socket.Close(); }

    bool ReadExpedited()
    {
        return OpenTransfer(Initiate(0x40, kVendorIdIndex, 1)) && m_answer[8] == 0x43;
    }

    bool ReadSegmented()
    {
        if (!OpenTransfer(Initiate(0x40, kDomainIndex, 0)) || m_answer[8] != 0x41)
        {
            return false;
        }
        uint32_t received = 0;
        for (uint8_t toggle = 0;; toggle ^= 1)
        {
            const std::vector<uint8_t> segment = {static_cast<uint8_t>(0x60 | toggle << 4), 0, 0, 0, 0, 0, 0, 0};
            if (!Exchange(segment))
            {
                m_mailboxEmpty = false;
                return false;
            }
            if ((m_answer[8] & 0xE0) != 0 || ((m_answer[8] >> 4) & 1) != toggle)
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
    // The request that opens a transfer; before it the read mailbox is emptied, unless the last
    // exchange took its answer from there, which leaves it empty.
    bool OpenTransfer(const std::vector<uint8_t>& sdo)
    {
        if (!m_mailboxEmpty)
        {
            EmptyReadMailbox();
        }
        m_mailboxEmpty = Exchange(sdo);
        return m_mailboxEmpty;
    }

    // Reads the read mailbox while SyncManager 1's status says it is full, as the library does;
    // true once it shows the mailbox empty.
    bool EmptyReadMailbox()
    {
        for (int reads = 0;; ++reads)
        {
            if (Datagram(4, kReadMailboxStatus, m_statusFiller) != 1)
            {
                return false;
            }
            if ((m_answer[0] & kMailboxFull) == 0)
            {
                return true;
            }
            if (reads == kMaxMailboxReads)
            {
                return false;
            }
            Datagram(4, kReadMailbox, m_emptyMailbox);
        }
    }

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
        const double deadline = WallNow() + kEtherCatAnswerTimeoutMs * 1000.0;
        while (WallNow() < deadline)
        {
            if (Datagram(4, kReadMailbox, m_emptyMailbox) == 1)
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
        if (!m_socket.Send(m_frame))
        {
            return -1;
        }
        uint8_t answer[1472];
        const double deadline = WallNow() + kEtherCatAnswerTimeoutMs * 1000.0;
        for (;;)
        {
            const ssize_t received = m_socket.Receive(answer, sizeof(answer), deadline);
            if (received < 0)
            {
                return -1;
            }
            if (received == static_cast<ssize_t>(m_frame.size()) && answer[3] == m_index)
            {
                m_answer.assign(answer + 12, answer + 12 + length);
                return answer[12 + length] | answer[13 + length] << 8;
            }
        }
    }

    CEtherCatRawSocket m_socket;
    const std::vector<uint8_t> m_emptyMailbox = std::vector<uint8_t>(kMailboxSize, 0);
    // What a register read carries out, as the library's.
    const std::vector<uint8_t> m_statusFiller = std::vector<uint8_t>(1, 0xBA);
    bool m_mailboxEmpty = false;
    uint8_t m_index = 0;
    uint8_t m_counter = 0;
    std::vector<uint8_t> m_frame;
    std::vector<uint8_t> m_answer;
};

bool WriteDomain()
{
    CLibraryClient library;
    std::vector<uint8_t> domain(kDomainSize);
    for (uint32_t i = 0; i < kDomainSize; ++i)
    {
        domain[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    const bool ok = library.Open() && library.Write(kDomainIndex, domain);
    library.Close();
    return ok;
}

bool ReadObject(CLibraryClient& c)
{
    return c.Read(kVendorIdIndex, 1, 4);
}

bool ReadDomain(CLibraryClient& c)
{
    return c.Read(kDomainIndex, 0, kDomainSize);
}

// Opens and closes the device; with no handle open each open is a first open of the port.
bool OpenAndClose()
{
    CLibraryClient library;
    if (!library.Open())
    {
        return false;
    }
    library.Close();
    return true;
}

void ReportOpenAndClose()
{
    std::vector<double> times;
    std::vector<double> cpuTimes;
    for (int i = 0; i < 10; ++i)
    {
        STimes one;
        if (!TimeBlock(1, OpenAndClose, one))
        {
            return;
        }
        times.push_back(one.wall / 1000);
        cpuTimes.push_back(one.cpu / 1000);
    }
    std::printf("open plus close of the device: %.2f ms (median of 10; calling thread's CPU %.2f ms)\n", Median(times),
                Median(cpuTimes));
}

// One side alone: "object", "segmented" or (the library only) "open".
int RunOnly(bool librarySide, const std::string& name, int calls)
{
    if (librarySide && name == "open")
    {
        int failures = 0;
        for (int i = 0; i < calls; ++i)
        {
            failures += OpenAndClose() ? 0 : 1;
        }
        std::printf("library only: %d calls of open plus close (%d failed)\n", calls, failures);
        return failures == 0 ? 0 : 1;
    }
    if (name != "object" && name != "segmented")
    {
        std::fprintf(stderr, "unknown case \"%s\"\n", name.c_str());
        return 1;
    }
    const bool segmented = name == "segmented";
    if (librarySide)
    {
        CLibraryClient library;
        return RunOneSide("library", name.c_str(), library, calls, segmented ? ReadDomain : ReadObject);
    }
    CRawClient raw;
    return RunOneSide("raw client", name.c_str(), raw, calls,
                      [segmented](CRawClient& c) { return segmented ? c.ReadSegmented() : c.ReadExpedited(); });
}

bool Compare(int blocks, int calls)
{
    CLibraryClient library;
    CRawClient raw;
    const int segmentedCalls = std::max(1, calls / 50);
    return CompareInBlocks(
               "CoE SDO expedited reads of 4 bytes", blocks, calls,
               [&](STimes& times) {
                   return TimeSide(library, calls, ReadObject, times);
               },
               [&](STimes& times) {
                   return TimeSide(raw, calls, [](CRawClient& c) { return c.ReadExpedited(); }, times);
               }) &&
           CompareInBlocks(
               "CoE SDO segmented reads of 1000 bytes", blocks, segmentedCalls,
               [&](STimes& times) {
                   return TimeSide(library, segmentedCalls, ReadDomain, times);
               },
               [&](STimes& times) {
                   return TimeSide(raw, segmentedCalls, [](CRawClient& c) { return c.ReadSegmented(); }, times);
               });
}
}

int main(int argc, char** argv)
{
    CEtherCatBenchFixture fixture;
    const std::string model = fixture.GetSimulator().WriteFile(
        "kora4.sim", GetKora4ModelText("Object 0x2201 0 Domain rw hex: size=1000\n"));
    if (!fixture.Start({"-cf:" + model}) || !WriteDomain())
    {
        return 1;
    }
    const char* libraryOnly = OptionValue(argc, argv, "--library-only");
    const char* rawOnly = OptionValue(argc, argv, "--raw-only");
    if (libraryOnly != nullptr || rawOnly != nullptr)
    {
        const bool librarySide = libraryOnly != nullptr;
        const std::string name = librarySide ? libraryOnly : rawOnly;
        return RunOnly(librarySide, name, IntOption(argc, argv, "--calls", name == "open" ? 20 : 10000));
    }
    if (!Compare(IntOption(argc, argv, "--blocks", 21), IntOption(argc, argv, "--calls", 500)))
    {
        return 1;
    }
    ReportOpenAndClose();
    return 0;
}
