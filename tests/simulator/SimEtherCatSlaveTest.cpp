// The simulator's EtherCAT slave in process: the mailbox rules of its two SyncManagers (a full
// write mailbox and an empty read mailbox refuse, their registers place them), the addressing of
// the datagram kinds, and the CoE server's aborts and faults.
#include "simulator/SimPcapWriter.h"
#include "tests/simulator/SimEtherCatSlaveFixture.h"
#include "tests/support/Tshark.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

namespace
{
using Bytes = std::vector<uint8_t>;

// A CoE mailbox of the write mailbox's size holding the SDO bytes.
Bytes SdoMailbox(const Bytes& sdo, uint16_t size = 0x400)
{
    const auto length = static_cast<uint16_t>(2 + sdo.size());
    Bytes mailbox = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8), 0, 0, 0, 0x13, 0x00, 0x20};
    mailbox.insert(mailbox.end(), sdo.begin(), sdo.end());
    mailbox.resize(size, 0);
    return mailbox;
}

class SimEtherCatSlaveTest : public CSimEtherCatSlaveFixture
{
protected:
    void SetUp() override
    {
        CSimDeviceConfig config;
        CStdStr error;
        ASSERT_TRUE(CSimConfigFile::Load(std::string(PRAXSIMULATOR_MODELS_DIR) + "/kora3.sim", config, error)) << error;
        ASSERT_NO_FATAL_FAILURE(MakeSlave(config));
        // Station address 0x1001 at position 0.
        ASSERT_EQ(WorkingCounter(Process(Datagram(2, 0, 0x0010, {0x01, 0x10}))), 1u);
    }

    // The whole read mailbox at that address (empty when it refused).
    Bytes ReadMailbox(uint16_t start = 0x1400)
    {
        const Bytes read = Process(Datagram(4, 0x1001, start, Bytes(0x400, 0)));
        if (WorkingCounter(read) == 0)
        {
            return {};
        }
        return DataOf(read);
    }

    // The SDO bytes of the read mailbox at that address (empty when it refused).
    Bytes ReadAnswer(uint16_t start = 0x1400)
    {
        const Bytes read = ReadMailbox(start);
        if (read.empty())
        {
            return {};
        }
        const size_t length = read[0] | read[1] << 8;
        return Bytes(read.begin() + 8, read.begin() + 8 + static_cast<std::ptrdiff_t>(length - 2));
    }

    uint16_t Write(const Bytes& sdo)
    {
        return WorkingCounter(Process(Datagram(5, 0x1001, 0x1000, SdoMailbox(sdo))));
    }
};

TEST_F(SimEtherCatSlaveTest, AFullWriteMailboxAndAnEmptyReadMailboxRefuse)
{
    const Bytes upload = {0x40, 0x18, 0x10, 0x01, 0, 0, 0, 0};
    EXPECT_TRUE(ReadAnswer().empty());
    EXPECT_EQ(Write(upload), 1u);
    // The first request was answered at once; the second waits in the write mailbox, the third
    // finds it full.
    EXPECT_EQ(Write(upload), 1u);
    EXPECT_EQ(Write(upload), 0u);
    const Bytes expected = {0x43, 0x18, 0x10, 0x01, 0xFB, 0, 0, 0};
    EXPECT_EQ(ReadAnswer(), expected);
    EXPECT_EQ(ReadAnswer(), expected);
    EXPECT_TRUE(ReadAnswer().empty());
    // The master neither writes the read mailbox nor reads the write mailbox.
    EXPECT_EQ(WorkingCounter(Process(Datagram(5, 0x1001, 0x1400, {1}))), 0u);
    EXPECT_EQ(WorkingCounter(Process(Datagram(4, 0x1001, 0x1000, {0}))), 0u);

    // SyncManager 1 moved to 0x1800: the answer is there, and 0x1400 is plain memory.
    EXPECT_EQ(WorkingCounter(Process(Datagram(5, 0x1001, 0x0808, {0x00, 0x18}))), 1u);
    EXPECT_EQ(Write(upload), 1u);
    EXPECT_EQ(ReadAnswer(0x1800), expected);
    EXPECT_EQ(WorkingCounter(Process(Datagram(4, 0x1001, 0x1400, {0}))), 1u);
}

TEST_F(SimEtherCatSlaveTest, EachKindAddressesAsItsAddressingSays)
{
    struct SCase
    {
        uint8_t command;
        uint16_t adp;
        uint16_t workingCounter;
        uint16_t adpAfter;
    };
    const SCase cases[] = {
        {1, 0, 1, 1},           {1, 0xFFFF, 0, 0},       {2, 0, 1, 1},      {3, 0, 3, 1},
        {4, 0x1001, 1, 0x1001}, {4, 0x1002, 0, 0x1002}, {6, 0x1001, 3, 0x1001}, {7, 0x7777, 1, 0x7778},
        {8, 5, 1, 6},           {13, 0, 0, 0},
    };
    for (const SCase& test : cases)
    {
        const Bytes answered = Process(Datagram(test.command, test.adp, 0x0F00, {0, 0}));
        EXPECT_EQ(WorkingCounter(answered), test.workingCounter) << +test.command << " " << test.adp;
        EXPECT_EQ(answered[2] | answered[3] << 8, test.adpAfter) << +test.command;
    }
    // A chain: both datagrams are taken, the second only behind "more follows".
    Bytes chain = Datagram(1, 0, 0x0010, {0, 0});
    chain[7] |= 0x80;
    const Bytes second = Datagram(4, 0x1001, 0x0010, {0, 0});
    chain.insert(chain.end(), second.begin(), second.end());
    const Bytes answered = Process(chain);
    EXPECT_EQ(answered[12] | answered[13] << 8, 1);
    EXPECT_EQ(WorkingCounter(answered), 1u);
    EXPECT_EQ(Bytes(answered.begin() + 24, answered.begin() + 26), (Bytes{0x01, 0x10}));
}

TEST_F(SimEtherCatSlaveTest, TheCoeServerAbortsRefusedAccesses)
{
    struct SCase
    {
        Bytes sdo;
        uint32_t abortCode;
    };
    const SCase cases[] = {
        {{0x40, 0xFF, 0x2F, 0, 0, 0, 0, 0}, 0x06020000},
        {{0x40, 0x18, 0x10, 9, 0, 0, 0, 0}, 0x06090011},
        {{0x23, 0x18, 0x10, 1, 1, 2, 3, 4}, 0x06010002},
        {{0x00, 1, 2, 3, 4, 5, 6, 7}, 0x05040001},
        {{0x60, 0, 0, 0, 0, 0, 0, 0}, 0x05040001},
        {{0xE0, 0x18, 0x10, 1, 0, 0, 0, 0}, 0x05040001},
    };
    for (const SCase& test : cases)
    {
        ASSERT_EQ(Write(test.sdo), 1u);
        const Bytes answer = ReadAnswer();
        ASSERT_EQ(answer.size(), 8u);
        EXPECT_EQ(answer[0], 0x80);
        EXPECT_EQ(answer[4] | answer[5] << 8 | answer[6] << 16 | static_cast<uint32_t>(answer[7]) << 24,
                  test.abortCode)
            << std::hex << +test.sdo[0];
    }
    // A segmented download whose segment carries the wrong toggle.
    ASSERT_EQ(Write({0x21, 0x01, 0x22, 0, 20, 0, 0, 0}), 1u);
    EXPECT_EQ(ReadAnswer()[0], 0x60);
    ASSERT_EQ(Write({0x10, 1, 2, 3, 4, 5, 6, 7}), 1u);
    const Bytes toggled = ReadAnswer();
    EXPECT_EQ(toggled[0], 0x80);
    EXPECT_EQ(toggled[7], 0x05);
    // The master's abort is not answered.
    ASSERT_EQ(Write({0x80, 0x01, 0x22, 0, 0, 0, 0, 8}), 1u);
    EXPECT_TRUE(ReadAnswer().empty());
}

TEST_F(SimEtherCatSlaveTest, FaultsGiveTheWrongToggleAndAnotherSize)
{
    m_faults.Add({ESimFaultKind::OtherSize, 1, std::nullopt});
    m_faults.Add({ESimFaultKind::WrongToggle, 3, std::nullopt});
    // Request 1: the 2-byte object announced as 3 bytes.
    ASSERT_EQ(Write({0x40, 0x00, 0x22, 2, 0, 0, 0, 0}), 1u);
    EXPECT_EQ(ReadAnswer()[0], 0x47);
    // Requests 2 and 3: a download of 9 bytes, its first segment answered with toggle 1.
    ASSERT_EQ(Write({0x21, 0x01, 0x22, 0, 9, 0, 0, 0}), 1u);
    EXPECT_EQ(ReadAnswer()[0], 0x60);
    ASSERT_EQ(Write({0x00, 1, 2, 3, 4, 5, 6, 7}), 1u);
    EXPECT_EQ(ReadAnswer()[0], 0x30);
    // The device still took the segment: the next one (toggle 1) ends the download.
    ASSERT_EQ(Write({0x1B, 8, 9, 0, 0, 0, 0, 0}), 1u);
    EXPECT_EQ(ReadAnswer()[0], 0x30);
    ASSERT_EQ(Write({0x40, 0x01, 0x22, 0, 0, 0, 0, 0}), 1u);
    const Bytes uploaded = ReadAnswer();
    ASSERT_EQ(uploaded.size(), 17u);
    EXPECT_EQ(uploaded[0], 0x41);
    EXPECT_EQ(Bytes(uploaded.begin() + 8, uploaded.end()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(SimEtherCatSlaveTest, FaultsDamageTheAnswerOfTheirSdoRequest)
{
    struct SCase
    {
        ESimFaultKind kind;
        uint32_t argument;
        Bytes request;
        // The mailbox answer: its type, its length and its first bytes behind the mailbox header.
        uint8_t type;
        uint16_t length;
        Bytes answer;
    };
    const Bytes readVendor = {0x40, 0x18, 0x10, 0x01, 0, 0, 0, 0};
    const SCase cases[] = {
        {ESimFaultKind::SdoAbort, 0, readVendor, 3, 10, {0x00, 0x20, 0x80, 0x18, 0x10, 0x01, 0, 0, 0, 0}},
        {ESimFaultKind::SdoAbort, 0x08000020, readVendor, 3, 10, {0x00, 0x20, 0x80, 0x18, 0x10, 0x01, 0x20, 0, 0, 0x08}},
        {ESimFaultKind::OtherIndex, 0, readVendor, 3, 10, {0x00, 0x30, 0x43, 0x19, 0x10, 0x01, 0xFB, 0, 0, 0}},
        {ESimFaultKind::OtherSubIndex, 0, readVendor, 3, 10, {0x00, 0x30, 0x43, 0x18, 0x10, 0x02, 0xFB, 0, 0, 0}},
        // The abort of a missing object names the next one.
        {ESimFaultKind::OtherIndex, 0, {0x40, 0xFF, 0x2F, 0, 0, 0, 0, 0}, 3, 10,
         {0x00, 0x20, 0x80, 0x00, 0x30, 0x00, 0x00, 0x00, 0x02, 0x06}},
        {ESimFaultKind::OtherMailboxType, 4, readVendor, 4, 10, {0x00, 0x30, 0x43, 0x18, 0x10, 0x01, 0xFB, 0, 0, 0}},
        {ESimFaultKind::OtherMailboxLength, 203, readVendor, 3, 203, {0x00, 0x30, 0x43, 0x18, 0x10, 0x01, 0xFB}},
        // A 2-byte value without the size indicated: command 0x42, the unused bytes 0.
        {ESimFaultKind::UnsizedExpedited, 0, {0x40, 0x00, 0x22, 0x02, 0, 0, 0, 0}, 3, 10,
         {0x00, 0x30, 0x42, 0x00, 0x22, 0x02, 0, 0, 0, 0}},
    };
    uint32_t request = 0;
    for (const SCase& test : cases)
    {
        m_faults.Add({test.kind, ++request, test.argument});
        ASSERT_EQ(Write(test.request), 1u);
        const Bytes mailbox = ReadMailbox();
        ASSERT_EQ(mailbox.size(), 0x400u) << request;
        EXPECT_EQ(mailbox[0] | mailbox[1] << 8, test.length) << request;
        EXPECT_EQ(mailbox[5] & 0x0F, test.type) << request;
        EXPECT_EQ(Bytes(mailbox.begin() + 6, mailbox.begin() + 6 + static_cast<std::ptrdiff_t>(test.answer.size())),
                  test.answer)
            << request;
    }
    // Unfaulted requests answer as before.
    ASSERT_EQ(Write(readVendor), 1u);
    EXPECT_EQ(ReadAnswer(), (Bytes{0x43, 0x18, 0x10, 0x01, 0xFB, 0, 0, 0}));
}

TEST_F(SimEtherCatSlaveTest, AnAbortOrAnEchoStandsInForARequestThatDoesNotAct)
{
    m_faults.Add({ESimFaultKind::SdoAbort, 1, 0x06010002});
    m_faults.Add({ESimFaultKind::EchoedRequest, 2, std::nullopt});
    ASSERT_EQ(Write({0x2F, 0x00, 0x22, 0x01, 5, 0, 0, 0}), 1u);
    const Bytes aborted = ReadAnswer();
    EXPECT_EQ(aborted, (Bytes{0x80, 0x00, 0x22, 0x01, 0x02, 0x00, 0x01, 0x06}));
    const Bytes echoed = {0x2F, 0x00, 0x22, 0x01, 7, 0, 0, 0};
    ASSERT_EQ(Write(echoed), 1u);
    EXPECT_EQ(ReadMailbox(), SdoMailbox(echoed));
    ASSERT_EQ(Write({0x40, 0x00, 0x22, 0x01, 0, 0, 0, 0}), 1u);
    EXPECT_EQ(ReadAnswer(), (Bytes{0x4F, 0x00, 0x22, 0x01, 0, 0, 0, 0}));
    // A segment's abort names the object of its transfer.
    m_faults.Add({ESimFaultKind::SdoAbort, 5, 0x05040000});
    ASSERT_EQ(Write({0x21, 0x01, 0x22, 0, 20, 0, 0, 0}), 1u);
    EXPECT_EQ(ReadAnswer()[0], 0x60);
    ASSERT_EQ(Write({0x00, 1, 2, 3, 4, 5, 6, 7}), 1u);
    EXPECT_EQ(ReadAnswer(), (Bytes{0x80, 0x01, 0x22, 0x00, 0x00, 0x00, 0x04, 0x05}));
}

TEST_F(SimEtherCatSlaveTest, AHeldAnswerComesAfterItsPolls)
{
    m_faults.Add({ESimFaultKind::HeldAnswer, 1, 3});
    const Bytes readVendor = {0x40, 0x18, 0x10, 0x01, 0, 0, 0, 0};
    const Bytes readType = {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0};
    ASSERT_EQ(Write(readVendor), 1u);
    // Reads of the read mailbox and of its SyncManager's status both poll; the mailbox shows empty.
    EXPECT_TRUE(ReadMailbox().empty());
    const Bytes status = Process(Datagram(4, 0x1001, 0x080D, {0}));
    EXPECT_EQ(WorkingCounter(status), 1u);
    EXPECT_EQ(status[10] & 0x08, 0);
    // A request written meanwhile waits in the write mailbox behind the held answer.
    ASSERT_EQ(Write(readType), 1u);
    EXPECT_EQ(Write(readType), 0u);
    EXPECT_TRUE(ReadMailbox().empty());
    EXPECT_EQ(ReadAnswer(), (Bytes{0x43, 0x18, 0x10, 0x01, 0xFB, 0, 0, 0}));
    const Bytes type = ReadAnswer();
    ASSERT_GE(type.size(), 4u);
    EXPECT_EQ(Bytes(type.begin() + 1, type.begin() + 4), (Bytes{0x00, 0x10, 0x00}));
    EXPECT_TRUE(ReadMailbox().empty());
}

TEST(SimFaultPlanEtherCat, MailboxFaultsTakeWhatAMailboxHeaderHolds)
{
    const struct
    {
        const char* text;
        bool ok;
    } cases[] = {
        {"type@1:15", true}, {"type@1:16", false},      {"length@2:65535", true}, {"length@2:65536", false},
        {"abort@3:0", true}, {"abort@3", false},         {"hold@1:4294967295", true}, {"echo@1:1", false},
        {"index@4", true},   {"unsized@1", true},        {"silent@2", true},       {"silent@2:1", false},
    };
    for (const auto& test : cases)
    {
        CSimFaultPlan plan;
        CStdStr error;
        EXPECT_EQ(plan.AddFromText(test.text, error), test.ok) << test.text << " " << error;
    }
}

TEST_F(SimEtherCatSlaveTest, FaultedAnswersStayWellFormedFramesAsTsharkDecodesThem)
{
    if (!IsOnPath("tshark"))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    m_faults.Add({ESimFaultKind::SdoAbort, 1, 0});
    m_faults.Add({ESimFaultKind::OtherIndex, 2, std::nullopt});
    m_faults.Add({ESimFaultKind::OtherSubIndex, 3, std::nullopt});
    m_faults.Add({ESimFaultKind::UnsizedExpedited, 4, std::nullopt});
    m_faults.Add({ESimFaultKind::EchoedRequest, 5, std::nullopt});
    m_faults.Add({ESimFaultKind::HeldAnswer, 6, 1});
    const std::string folder = std::filesystem::temp_directory_path() / ("simethercat-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    CSimPcapWriter capture;
    CStdStr error;
    ASSERT_TRUE(capture.Open(CStdStr(folder + "/answers.pcap"), error)) << error;
    // Each answer as the frame that brings it back: the FPRD of the read mailbox behind the header.
    for (int request = 1; request <= 6; ++request)
    {
        ASSERT_EQ(Write({0x40, 0x00, 0x22, 0x02, 0, 0, 0, 0}), 1u) << request;
        Bytes datagram = Process(Datagram(4, 0x1001, 0x1400, Bytes(0x400, 0)));
        if (WorkingCounter(datagram) == 0)
        {
            // The held answer: the empty poll goes into the capture too, then the answer.
            datagram = Process(Datagram(4, 0x1001, 0x1400, Bytes(0x400, 0)));
        }
        ASSERT_EQ(WorkingCounter(datagram), 1u) << request;
        const auto length = static_cast<uint16_t>(datagram.size() | 0x1000);
        Bytes frame = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
        frame.insert(frame.end(), datagram.begin(), datagram.end());
        ASSERT_TRUE(capture.WriteDatagram(inet_addr("127.255.255.255"), htons(34980), inet_addr("127.0.0.1"),
                                          htons(34980), frame, 1000u * static_cast<uint64_t>(request)));
    }
    std::string text;
    ASSERT_TRUE(RunTshark(folder + "/answers.pcap",
                          {"ecatf.length", "ecat.cmd", "ecat.cnt", "ecat_mailbox.length", "ecat_mailbox.type",
                           "ecat_mailbox.coe.sdoidx", "ecat_mailbox.coe.sdosub", "ecat_mailbox.coe.abortcode",
                           "_ws.malformed", "_ws.expert.severity"},
                          folder + "/tshark.txt", text));
    std::filesystem::remove_all(folder);
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
    {
        lines.push_back(line);
    }
    // Frame length 0x40C (a datagram of 1024 bytes), FPRD, working counter 1, a CoE mailbox of
    // length 10, no malformed packet or error: the abort of code 0, the answers naming 0x2201
    // and subindex 3, the unsized one, the echoed request and the answer held back for a poll.
    const std::vector<std::string> expected = {
        "0x040c\t0x04\t1\t10\t3\t\t\t0x00000000\t\t", "0x040c\t0x04\t1\t10\t3\t0x2201\t0x02\t\t\t",
        "0x040c\t0x04\t1\t10\t3\t0x2200\t0x03\t\t\t", "0x040c\t0x04\t1\t10\t3\t0x2200\t0x02\t\t\t",
        "0x040c\t0x04\t1\t10\t3\t0x2200\t0x02\t\t\t", "0x040c\t0x04\t1\t10\t3\t0x2200\t0x02\t\t\t",
    };
    EXPECT_EQ(lines, expected) << text;
}
}
