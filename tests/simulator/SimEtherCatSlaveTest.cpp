// The simulator's EtherCAT slave in process: the mailbox rules of its two SyncManagers (a full
// write mailbox and an empty read mailbox refuse, their registers place them), the addressing of
// the datagram kinds, and the CoE server's aborts and faults.
#include "simulator/SimConfigFile.h"
#include "simulator/SimDeviceFactory.h"
#include "simulator/SimEtherCatSlave.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Bytes = std::vector<uint8_t>;

// One datagram of n data bytes, as the last of its frame.
Bytes Datagram(uint8_t command, uint16_t adp, uint16_t ado, const Bytes& data)
{
    const auto n = static_cast<uint16_t>(data.size());
    Bytes datagram = {command, 0x80, static_cast<uint8_t>(adp & 0xFF), static_cast<uint8_t>(adp >> 8),
                      static_cast<uint8_t>(ado & 0xFF), static_cast<uint8_t>(ado >> 8), static_cast<uint8_t>(n & 0xFF),
                      static_cast<uint8_t>(n >> 8), 0, 0};
    datagram.insert(datagram.end(), data.begin(), data.end());
    datagram.push_back(0);
    datagram.push_back(0);
    return datagram;
}

uint16_t WorkingCounter(const Bytes& datagram)
{
    return static_cast<uint16_t>(datagram[datagram.size() - 2] | datagram[datagram.size() - 1] << 8);
}

// A CoE mailbox of the write mailbox's size holding the SDO bytes.
Bytes SdoMailbox(const Bytes& sdo, uint16_t size = 0x400)
{
    const auto length = static_cast<uint16_t>(2 + sdo.size());
    Bytes mailbox = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8), 0, 0, 0, 0x13, 0x00, 0x20};
    mailbox.insert(mailbox.end(), sdo.begin(), sdo.end());
    mailbox.resize(size, 0);
    return mailbox;
}

class SimEtherCatSlaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSimDeviceConfig config;
        CStdStr error;
        ASSERT_TRUE(CSimConfigFile::Load(std::string(PRAXSIMULATOR_MODELS_DIR) + "/kora3.sim", config, error)) << error;
        m_device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
        ASSERT_TRUE(m_device) << error;
        m_slave = std::make_unique<CSimEtherCatSlave>(*m_device, m_faults, config.m_family);
        // Station address 0x1001 at position 0.
        ASSERT_EQ(WorkingCounter(Process(Datagram(2, 0, 0x0010, {0x01, 0x10}))), 1u);
    }

    Bytes Process(Bytes datagram)
    {
        m_slave->ProcessDatagrams(datagram);
        return datagram;
    }

    // The SDO bytes of the read mailbox at that address (empty when it refused).
    Bytes ReadAnswer(uint16_t start = 0x1400)
    {
        const Bytes read = Process(Datagram(4, 0x1001, start, Bytes(0x400, 0)));
        if (WorkingCounter(read) == 0)
        {
            return {};
        }
        const size_t length = read[10] | read[11] << 8;
        return Bytes(read.begin() + 18, read.begin() + 18 + static_cast<std::ptrdiff_t>(length - 2));
    }

    uint16_t Write(const Bytes& sdo)
    {
        return WorkingCounter(Process(Datagram(5, 0x1001, 0x1000, SdoMailbox(sdo))));
    }

    CSimFaultPlan m_faults;
    std::unique_ptr<CSimDevice> m_device;
    std::unique_ptr<CSimEtherCatSlave> m_slave;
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
}
