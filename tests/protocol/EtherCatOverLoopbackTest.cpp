// The "EtherCAT-CoE" stack through the protocol stack manager on the loopback adapter ("lo",
// port "ETH0") against the simulator's EtherCAT slave: the datagrams with their working counters,
// expedited and segmented SDO transfers made of the telegram commands ("KeepLock" 1 on the
// request, polling of the response, the unlock service at the end), the slave's faults, and the
// capture as tshark decodes it.
#include "core/error/ErrorCodes.h"
#include "core/settings/SettingsKey.h"
#include "core/settings/TemporarySettingsRoot.h"
#include "drivers/handles/NetworkAdapters.h"
#include "protocol/Command_PS_EtherCAT.h"
#include "tests/protocol/EtherCatCommandValues.h"
#include "protocol/ProtocolStackManager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/support/LoopbackUdpLock.h"
#include "tests/support/Tshark.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <fstream>
#include <sstream>

namespace
{
using Bytes = std::vector<uint8_t>;
using EtherCat = CCommand_PS_EtherCAT;

constexpr const char* kStack = "EtherCAT-CoE";
// Start writes this address into register 0x0010, low byte first, so reading the register back
// gives 0x01, 0x10. Until that write has been taken, the slave can only be reached by position or
// broadcast.
constexpr uint16_t kStation = 0x1001;
constexpr uint16_t kWriteMailbox = 0x1000;
constexpr uint16_t kReadMailbox = 0x1400;
constexpr uint16_t kMailboxSize = 0x400;
// The longest mailbox data behind the 6-byte mailbox header.
constexpr uint16_t kMailboxData = kMailboxSize - 6;

// Each test gets its own simulator process and protocol stack, with one datagram already sent. The
// helpers build commands and run them through m_manager. KeepLock 1 holds the mailbox lock from
// one command to the next, so a transfer has to end with Unlock or with a last telegram that has
// KeepLock 0.
class EtherCatOverLoopback : public ::testing::Test
{
protected:
    void SetUp() override { Start({}); }

    // The settings are written and the simulator is running before the stack is opened. An ASSERT
    // here leaves only Start, but since SetUp calls it, googletest then skips the test body and
    // still runs TearDown.
    void Start(const std::vector<std::string>& faults)
    {
        ASSERT_TRUE(m_lock.IsLocked());
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, true);
        ASSERT_TRUE(key->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("lo") + '\0'));
        std::ifstream model(std::string(PRAXSIMULATOR_MODELS_DIR) + "/kora3.sim");
        std::stringstream text;
        // The added object is larger than the 1018 data bytes of a mailbox, so it can only be
        // moved in segments.
        text << model.rdbuf() << "Object 0x2202 0 Domain rw hex: size=3000\n";
        const std::string config = m_simulator.WriteFile("slave.sim", text.str());
        m_capture = m_simulator.GetRuntimeFolder() + "/frames.pcap";
        std::vector<std::string> arguments = {"--ethercat-udp:127.255.255.255", "-cf:" + config, "--pcap:" + m_capture};
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        ASSERT_TRUE(m_simulator.Start(arguments));
        std::string bound;
        // Waits for the simulator's first line of output, so that no datagram is sent before the
        // slave is there to take it.
        ASSERT_TRUE(m_simulator.ReadLine(bound, 5000)) << m_simulator.GetErrorOutput();
        m_manager = std::make_unique<CProtocolStackManager>(0x4E61);
        ASSERT_TRUE(m_manager->AddProtocolStackInterface(kStack, "Socket", nullptr));
        CErrorInfo error;
        m_handle = m_manager->OpenProtocolStackHandle(kStack, "lo", "ETH0", &error);
        ASSERT_NE(m_handle, 0u) << std::hex << error.GetErrorCode();
        // The master gives the slave (position 0) its station address.
        auto address = Datagram(EtherCat::kApwr, 0, 0x0010, 2);
        // Parameter 6 holds the data and 7 the working counter. A counter of 1 shows that exactly
        // one slave took the address.
        Set<uint16_t>(*address, 6, kStation);
        ASSERT_TRUE(Run(*address));
        ASSERT_EQ(Returned<uint16_t>(*address, 7), 1u);
    }

    // Runs after a failed Start too, so m_manager may still be null. The handles are closed while
    // the slave is still running. The result of Stop is not checked, as a test may already have
    // stopped the simulator itself.
    void TearDown() override
    {
        if (m_manager)
        {
            m_manager->CloseAllProtocolStackHandles(nullptr);
        }
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    // Needs both the manager's acceptance of the command and a successful final status. Callers
    // that expect a miss pass a short time-out, because the miss is reported only when it has run
    // out.
    bool Run(CCommandRoot& command, uint32_t timeout = 1000)
    {
        command.SetTimeout(timeout);
        return m_manager->ExecuteCommand(&command, m_handle, 0) && command.GetStatus() == CommandStatus::Successful;
    }

    // The low byte of the command id is the EtherCAT command byte: kApwr gives 0x02 and kFprd 0x04
    // in the capture. The data are left to the caller, in parameter 6.
    std::unique_ptr<EtherCat> Datagram(uint32_t commandId, uint16_t adp, uint16_t ado, uint16_t len)
    {
        auto command = std::make_unique<EtherCat>(commandId);
        Set<uint8_t>(*command, 0, static_cast<uint8_t>(commandId & 0xFF));
        Set<uint8_t>(*command, 1, m_index++);
        Set<uint16_t>(*command, 2, adp);
        Set<uint16_t>(*command, 3, ado);
        Set<uint16_t>(*command, 4, len);
        return command;
    }

    // A logical datagram has one 32-bit address in place of ADP and ADO, so its later parameters
    // move down by one: length 3, data 5, working counter 6.
    std::unique_ptr<EtherCat> Logical(uint32_t commandId, uint32_t address, uint16_t len)
    {
        auto command = std::make_unique<EtherCat>(commandId);
        Set<uint8_t>(*command, 0, static_cast<uint8_t>(commandId & 0xFF));
        Set<uint8_t>(*command, 1, m_index++);
        Set<uint32_t>(*command, 2, address);
        Set<uint16_t>(*command, 3, len);
        return command;
    }

    // A CoE telegram: requests go into the write mailbox (FPWR), responses come from the read
    // mailbox (FPRD); the mailbox length is the one given, or the whole mailbox for a response.
    std::unique_ptr<EtherCat> Telegram(uint32_t commandId, bool response, uint16_t mailboxLength, uint8_t keepLock)
    {
        auto command = std::make_unique<EtherCat>(commandId);
        // Telegram ids are not used for the command byte as in Datagram; the direction chooses it,
        // 4 (FPRD) for a response and 5 (FPWR) for a request.
        Set<uint8_t>(*command, 0, response ? 4 : 5);
        Set<uint8_t>(*command, 1, m_index++);
        Set<uint16_t>(*command, 2, kStation);
        Set<uint16_t>(*command, 3, response ? kReadMailbox : kWriteMailbox);
        // The datagram spans the whole mailbox even for a 10-byte request, because a SyncManager
        // hands a mailbox over only when its last byte is accessed.
        Set<uint16_t>(*command, 4, kMailboxSize);
        // A response ignores mailboxLength, which is why callers pass 0 for it.
        Set<uint16_t>(*command, 6, response ? kMailboxData : mailboxLength);
        // The low nibble 3 marks CoE and the bits above it hold the mailbox counter, which runs
        // from 1 to 7 and skips 0: m_counter 0 gives 0x13, 6 gives 0x73 and 7 gives 0x13 again.
        Set<uint8_t>(*command, 9, static_cast<uint8_t>(0x03 | (m_counter++ % 7 + 1) << 4));
        // The top four bits of the CoE header name the service: 2 is an SDO request, 3 an SDO
        // response.
        Set<uint16_t>(*command, 10, response ? 0x3000 : 0x2000);
        // KeepLock is looked for by name in the last place, since its index differs with the
        // number of fields in the telegram.
        const CParameter* last = command->GetParameterInfo()->GetParameter(command->GetParameterCount() - 1);
        if (last->GetName() == "KeepLock")
        {
            command->SetParameterData(last->GetIndex(), &keepLock, 1);
        }
        return command;
    }

    // Polls the response until the read mailbox holds it (bounded).
    bool Poll(CCommandRoot& response)
    {
        // The deadline is checked only after a failed try, so the response is asked for at least
        // once, and the wait can exceed five seconds by the length of one try. The same command
        // object is run again, with the same datagram index.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!Run(response, 200))
        {
            if (std::chrono::steady_clock::now() >= deadline)
            {
                return false;
            }
        }
        return true;
    }

    bool Unlock()
    {
        EtherCat unlock(EtherCat::kUnlockMailboxService);
        return Run(unlock);
    }

    // An expedited upload of the object; the returned response.
    std::unique_ptr<EtherCat> UploadExpedited(uint16_t index, uint8_t subIndex)
    {
        // The length 10 is the 2-byte CoE header and the 8-byte SDO record. The checks below are
        // EXPECTs because ASSERT cannot be used in a function that returns a value; a failed step
        // therefore still reaches Unlock.
        auto request = Telegram(EtherCat::kSdoUploadExpeditedRequest, false, 10, 1);
        Set<uint8_t>(*request, 11, 0x40);
        Set<uint16_t>(*request, 12, index);
        Set<uint8_t>(*request, 13, subIndex);
        EXPECT_TRUE(Run(*request));
        EXPECT_EQ(request->GetKeepLock(), 1);
        auto response = Telegram(EtherCat::kSdoUploadExpeditedResponse, true, 0, 1);
        EXPECT_TRUE(Poll(*response));
        EXPECT_TRUE(Unlock());
        return response;
    }

    // Members are destroyed in reverse order, so the manager goes before the simulator, and the
    // lock is given up last.
    CLoopbackUdpLock m_lock;
    CTemporarySettingsRoot m_settings;
    CSimulatorProcess m_simulator;
    std::string m_capture;
    std::unique_ptr<CProtocolStackManager> m_manager;
    uint32_t m_handle = 0;
    // Datagram, Logical and Telegram each take the next index. The address write of the set-up
    // uses 0x80, so a test's first command gets 0x81.
    uint8_t m_index = 0x80;
    uint8_t m_counter = 0;
};

// The cases share one slave and depend on their order: reads check what earlier writes left, and
// the logical accesses need FMMU 0 to be set up first. LWR to 0x00012345 is then seen in physical
// memory at 0x0F20.
TEST_F(EtherCatOverLoopback, DatagramsOfEveryKindAreCounted)
{
    struct SCase
    {
        const char* what;
        std::function<std::unique_ptr<EtherCat>()> make;
        // The working counter is the parameter after the data: 7 for Datagram, 6 for Logical.
        int dataIndex;
        Bytes written;
        bool succeeds;
        // Left empty where the returned data are not compared.
        Bytes read;
    };
    // The commands are made by functions, so each takes its datagram index only when its turn
    // comes. ADP 0xFFFF addresses position 1 because each slave adds one to it and the slave that
    // receives 0 answers; the only slave here receives 0xFFFF.
    const SCase cases[] = {
        {"APRD of the station address", [&] { return Datagram(EtherCat::kAprd, 0, 0x0010, 2); }, 6, {}, true,
         {0x01, 0x10}},
        {"FPRD of the station address", [&] { return Datagram(EtherCat::kFprd, kStation, 0x0010, 2); }, 6, {}, true,
         {0x01, 0x10}},
        {"FPWR into memory", [&] { return Datagram(EtherCat::kFpwr, kStation, 0x0F00, 4); }, 6, {1, 2, 3, 4}, true,
         {1, 2, 3, 4}},
        {"FPRD back", [&] { return Datagram(EtherCat::kFprd, kStation, 0x0F00, 4); }, 6, {}, true, {1, 2, 3, 4}},
        {"BWR into memory", [&] { return Datagram(EtherCat::kBwr, 0, 0x0F04, 2); }, 6, {0x0A, 0x0B}, true,
         {0x0A, 0x0B}},
        {"BRD back", [&] { return Datagram(EtherCat::kBrd, 0, 0x0F04, 2); }, 6, {}, true, {0x0A, 0x0B}},
        {"APWR at position 0", [&] { return Datagram(EtherCat::kApwr, 0, 0x0F06, 1); }, 6, {0x77}, true, {0x77}},
        // FMMU 0: logical 0x00012345, 4 bytes, from physical 0x0F20, read and write, active.
        {"FPWR of FMMU 0",
         [&] { return Datagram(EtherCat::kFpwr, kStation, 0x0600, 16); }, 6,
         {0x45, 0x23, 0x01, 0x00, 4, 0, 0, 7, 0x20, 0x0F, 0, 3, 1, 0, 0, 0}, true, {}},
        {"LWR through the FMMU", [&] { return Logical(EtherCat::kLwr, 0x00012345, 4); }, 5, {9, 8, 7, 6}, true,
         {9, 8, 7, 6}},
        {"LRD through the FMMU", [&] { return Logical(EtherCat::kLrd, 0x00012345, 4); }, 5, {}, true, {9, 8, 7, 6}},
        {"FPRD of the FMMU's memory", [&] { return Datagram(EtherCat::kFprd, kStation, 0x0F20, 4); }, 6, {}, true,
         {9, 8, 7, 6}},
        // Nobody answers another station or position: WKC 0 stays a miss until the time-out.
        {"FPRD of another station", [&] { return Datagram(EtherCat::kFprd, 0x2002, 0x0010, 2); }, 6, {}, false, {}},
        {"APRD of position 1", [&] { return Datagram(EtherCat::kAprd, 0xFFFF, 0x0010, 2); }, 6, {}, false, {}},
        {"LRD without FMMU", [&] { return Logical(EtherCat::kLrd, 0x00020000, 4); }, 5, {}, false, {}},
    };
    for (const SCase& test : cases)
    {
        std::unique_ptr<EtherCat> command = test.make();
        command->SetParameterData(test.dataIndex, test.written.data(), static_cast<uint32_t>(test.written.size()));
        // The misses get a short time-out, since each has to run out in full.
        ASSERT_EQ(Run(*command, test.succeeds ? 1000 : 100), test.succeeds) << test.what;
        if (test.succeeds)
        {
            EXPECT_EQ(Returned<uint16_t>(*command, test.dataIndex + 1), 1u) << test.what;
            if (!test.read.empty())
            {
                EXPECT_EQ(ReturnedBytes(*command, test.dataIndex), test.read) << test.what;
            }
        }
        else
        {
            EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kEtherCatFrameNotReceived) << test.what;
        }
    }
}

TEST_F(EtherCatOverLoopback, ExpeditedSdoTransfersRunUnderOneLock)
{
    auto request = Telegram(EtherCat::kSdoDownloadExpeditedRequest, false, 10, 1);
    // 0x23 is an expedited download with its size given and none of the four data bytes unused.
    Set<uint8_t>(*request, 11, 0x23);
    Set<uint16_t>(*request, 12, 0x2200);
    Set<uint8_t>(*request, 13, 3);
    Set<uint32_t>(*request, 14, 0x12345678);
    ASSERT_TRUE(Run(*request));
    EXPECT_EQ(Returned<uint16_t>(*request, 15), 1u);
    EXPECT_EQ(request->GetKeepLock(), 1);
    auto response = Telegram(EtherCat::kSdoDownloadExpeditedResponse, true, 0, 0);
    ASSERT_TRUE(Poll(*response));
    EXPECT_EQ(Returned<uint8_t>(*response, 11), 0x60);
    EXPECT_EQ(Returned<uint16_t>(*response, 12), 0x2200);
    EXPECT_EQ(Returned<uint8_t>(*response, 13), 3);
    EXPECT_EQ(Returned<uint16_t>(*response, 10), 0x3000);
    // "KeepLock" 0 on the response released; the unlock service is harmless then.
    EXPECT_EQ(response->GetKeepLock(), 0);
    EXPECT_TRUE(Unlock());

    const std::unique_ptr<EtherCat> upload = UploadExpedited(0x2200, 3);
    // 0x43 is an expedited upload answer with all four bytes used. They come low byte first, so
    // 0x12345678 reads as 78 56 34 12.
    EXPECT_EQ(Returned<uint8_t>(*upload, 11), 0x43);
    EXPECT_EQ(ReturnedBytes(*upload, 14), (Bytes{0x78, 0x56, 0x34, 0x12}));
    // A missing object is aborted with its CiA 301 code.
    const std::unique_ptr<EtherCat> missing = UploadExpedited(0x2FFF, 0);
    EXPECT_EQ(Returned<uint8_t>(*missing, 11), 0x80);
    // An abort arrives under the SDO request service (2), not the response service (3) that the
    // command was set up with, and the gateway still accepts it as the answer. Its code is
    // 0x06020000, object does not exist.
    EXPECT_EQ(Returned<uint16_t>(*missing, 10), 0x2000);
    EXPECT_EQ(ReturnedBytes(*missing, 14), (Bytes{0x00, 0x00, 0x02, 0x06}));
}

TEST_F(EtherCatOverLoopback, SegmentedSdoTransfersMoveLargeObjects)
{
    Bytes object(3000);
    for (size_t i = 0; i < object.size(); ++i)
    {
        // The pattern repeats every 256 bytes, which divides neither the first part nor a full
        // segment, so swapped or repeated parts show up in the final comparison.
        object[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    // Download: the initiate carries the first part, the segments the rest.
    const size_t first = kMailboxData - 10;
    // The first part is 1018 - 10 = 1008 bytes, behind the CoE header and the 8-byte SDO record.
    // That leaves 1992 bytes for the segments. KeepLock stays 1 on every telegram until Unlock, so
    // the whole transfer runs under one lock.
    auto initiate = Telegram(EtherCat::kSdoDownloadNormalRequest, false, kMailboxData, 1);
    // 0x21 starts a normal download with its size given; the size goes into the four bytes where
    // an expedited download has its data.
    Set<uint8_t>(*initiate, 11, 0x21);
    Set<uint16_t>(*initiate, 12, 0x2202);
    Set<uint8_t>(*initiate, 13, 0);
    Set<uint32_t>(*initiate, 14, static_cast<uint32_t>(object.size()));
    initiate->SetParameterData(15, object.data(), static_cast<uint32_t>(first));
    ASSERT_TRUE(Run(*initiate));
    auto initiated = Telegram(EtherCat::kSdoDownloadNormalResponse, true, 0, 1);
    ASSERT_TRUE(Poll(*initiated));
    ASSERT_EQ(Returned<uint8_t>(*initiated, 11), 0x60);
    uint8_t toggle = 0;
    for (size_t offset = first; offset < object.size(); toggle ^= 0x10)
    {
        // A segment has only the CoE header and one command byte before its data, so it carries up
        // to 1015 bytes: here 1015 and then 977.
        const size_t count = std::min<size_t>(object.size() - offset, kMailboxData - 3);
        const bool last = offset + count == object.size();
        auto segment = Telegram(EtherCat::kSdoDownloadSegmentRequest, false, static_cast<uint16_t>(3 + count), 1);
        // Bit 4 alternates from segment to segment and bit 0 marks the last one, so the two
        // commands are 0x00 and 0x11. The count of unused bytes stays 0, as it matters only for
        // segments of fewer than 7 bytes.
        Set<uint8_t>(*segment, 11, static_cast<uint8_t>(toggle | (last ? 1 : 0)));
        segment->SetParameterData(12, object.data() + offset, static_cast<uint32_t>(count));
        ASSERT_TRUE(Run(*segment)) << offset;
        auto answered = Telegram(EtherCat::kSdoDownloadSegmentResponse, true, 0, 1);
        ASSERT_TRUE(Poll(*answered)) << offset;
        // The answer has to repeat the toggle of its segment: 0x20, then 0x30.
        ASSERT_EQ(Returned<uint8_t>(*answered, 11), 0x20 | toggle) << offset;
        offset += count;
    }
    ASSERT_TRUE(Unlock());

    // Upload: the normal response carries the first part and the size, the segments the rest.
    auto upload = Telegram(EtherCat::kSdoUploadNormalRequest, false, 10, 1);
    Set<uint8_t>(*upload, 11, 0x40);
    Set<uint16_t>(*upload, 12, 0x2202);
    ASSERT_TRUE(Run(*upload));
    auto uploaded = Telegram(EtherCat::kSdoUploadNormalResponse, true, 0, 1);
    ASSERT_TRUE(Poll(*uploaded));
    ASSERT_EQ(Returned<uint8_t>(*uploaded, 11), 0x41);
    ASSERT_EQ(Returned<uint32_t>(*uploaded, 14), object.size());
    Bytes received = ReturnedBytes(*uploaded, 15);
    toggle = 0;
    for (bool last = false; !last; toggle ^= 0x10)
    {
        auto segment = Telegram(EtherCat::kSdoUploadSegmentRequest, false, 10, 1);
        // The toggle starts again at 0 for the upload, so the requests go 0x60, 0x70, 0x60 and so
        // on.
        Set<uint8_t>(*segment, 11, static_cast<uint8_t>(0x60 | toggle));
        ASSERT_TRUE(Run(*segment));
        auto answered = Telegram(EtherCat::kSdoUploadSegmentResponse, true, 0, 1);
        ASSERT_TRUE(Poll(*answered));
        const uint8_t command = Returned<uint8_t>(*answered, 11);
        // An upload segment answer has 0 in its top three bits, so the high nibble is the toggle
        // alone; an abort (0x80) fails here.
        ASSERT_EQ(command & 0xF0, toggle);
        const uint16_t length = Returned<uint16_t>(*answered, 6);
        const Bytes data = ReturnedBytes(*answered, 12);
        // The mailbox length includes the CoE header and the command byte, so 1018 means 1015 data
        // bytes. A segment is padded to at least 7 data bytes, so at length 10 bits 1 to 3 give
        // the unused ones: command 0x09 leaves 7 - 4 = 3.
        const size_t count = length <= 10 ? 7 - (command >> 1 & 7) : length - 3u;
        received.insert(received.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(count));
        last = (command & 1) != 0;
        // Stops the loop if the slave keeps sending data without marking a last segment.
        ASSERT_LE(received.size(), object.size());
    }
    ASSERT_TRUE(Unlock());
    EXPECT_EQ(received, object);
}

TEST_F(EtherCatOverLoopback, TsharkDecodesTheSlavesCapture)
{
    if (!IsOnPath("tshark"))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    auto read = Datagram(EtherCat::kFprd, kStation, 0x0130, 2);
    // Replaces the index 0x81 that Datagram assigned. The counter has moved on all the same, so
    // the SDO request gets 0x82 and its polls 0x83.
    Set<uint8_t>(*read, 1, 0x9A);
    ASSERT_TRUE(Run(*read));
    const std::unique_ptr<EtherCat> upload = UploadExpedited(0x1018, 2);
    EXPECT_EQ(ReturnedBytes(*upload, 14), (Bytes{0x01, 0x00, 0x00, 0x02}));
    int exitCode = 0;
    // The simulator has to end first, so that the capture is finished when tshark reads it.
    ASSERT_TRUE(m_simulator.Stop(SIGTERM, 5000, exitCode));
    std::string text;
    ASSERT_TRUE(RunTshark(m_capture,
                          {"ecat.cmd", "ecat.idx", "ecat.adp", "ecat.ado", "ecat.cnt", "ecat_mailbox.coe.sdoidx",
                           "ecat_mailbox.coe.sdosub"},
                          m_simulator.GetRuntimeFolder() + "/tshark.txt", text));
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
    {
        lines.push_back(line);
    }
    // The set-up's APWR of the station address, the FPRD, the SDO request in the write mailbox,
    // then the polls of the read mailbox; each frame as the host sent it (working counter 0).
    ASSERT_GE(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "0x02\t0x80\t0x0000\t0x0010\t0\t\t") << text;
    EXPECT_EQ(lines[1], "0x04\t0x9a\t0x1001\t0x0130\t0\t\t") << text;
    // Only the request has SDO columns; a poll leaves the host with an empty mailbox, so its last
    // two fields are blank.
    EXPECT_EQ(lines[2], "0x05\t0x82\t0x1001\t0x1000\t0\t0x1018\t0x02") << text;
    EXPECT_EQ(lines[3], "0x04\t0x83\t0x1001\t0x1400\t0\t\t") << text;
}

// Frames are counted from the station address write of the set-up (frame 1), SDO requests from 1.
class EtherCatSlaveFaults : public EtherCatOverLoopback
{
protected:
    // Replaces the base set-up, so the simulator is started once, with the faults. They are tied
    // to frame numbers, so a datagram added to or removed from the test moves every later fault
    // onto another command.
    void SetUp() override
    {
        Start({"--fault:drop@2", "--fault:drop@3", "--fault:wkc0@5", "--fault:late@7:300", "--fault:size@1"});
    }
};

TEST_F(EtherCatSlaveFaults, ShowAsTheGatewaySeesThem)
{
    // Frame 2 is lost; the read goes out once more at half its time-out (frame 3), lost too.
    auto dropped = Datagram(EtherCat::kFprd, kStation, 0x0010, 2);
    EXPECT_FALSE(Run(*dropped, 100));
    EXPECT_EQ(ErrorCodeOf(*dropped), ErrorCode::kEtherCatFrameNotReceived);
    // This is frame 4, which has no fault, and it shows that the stack works again after the miss.
    auto fine = Datagram(EtherCat::kFprd, kStation, 0x0010, 2);
    EXPECT_TRUE(Run(*fine));
    // Frame 5 comes back unprocessed; the datagram goes out again (frame 6) and is taken.
    auto unprocessed = Datagram(EtherCat::kFprd, kStation, 0x0010, 2);
    EXPECT_TRUE(Run(*unprocessed, 100));
    EXPECT_EQ(Returned<uint16_t>(*unprocessed, 7), 1u);
    auto late = Datagram(EtherCat::kFprd, kStation, 0x0010, 2);
    const auto start = std::chrono::steady_clock::now();
    // The repeat at half the time-out would come after 1000 ms, well behind the 300 ms delay, so
    // the late answer itself is what is accepted.
    EXPECT_TRUE(Run(*late, 2000)) << "frame 7";
    // The bound lies a little under the delay to allow for timer tolerance.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    // SDO request 1 announces another size: the 4-byte object as 3 bytes.
    const std::unique_ptr<EtherCat> sized = UploadExpedited(0x2200, 3);
    // 0x47 is 0x43 with an unused count of 1 in bits 2 and 3, so 4 - 1 = 3 bytes.
    EXPECT_EQ(Returned<uint8_t>(*sized, 11), 0x47);
}
}
