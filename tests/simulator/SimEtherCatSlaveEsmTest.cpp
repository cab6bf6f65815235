// The simulator's Kora4 EtherCAT slave in process: its SII EEPROM read through 0x0502 to 0x050B
// (the model's identity, the bootstrap and standard mailboxes), the mailboxes it starts with, the
// AL state machine with its refusals, error bit and status code, and SyncManagers that move and
// size the mailboxes.
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/simulator/SimEtherCatSlaveFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kAprd = 1;
constexpr uint8_t kApwr = 2;
constexpr uint8_t kFprd = 4;
constexpr uint8_t kFpwr = 5;

Bytes Le(uint64_t value, size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return bytes;
}

// A SyncManager block: start, length, control, status 0, activate 1, PDI control 0.
Bytes SyncManager(uint16_t start, uint16_t length, uint8_t control)
{
    Bytes block = Le(start, 2);
    const Bytes size = Le(length, 2);
    block.insert(block.end(), size.begin(), size.end());
    block.insert(block.end(), {control, 0, 1, 0});
    return block;
}

class SimEtherCatSlaveEsmTest : public CSimEtherCatSlaveFixture
{
protected:
    void SetUp() override
    {
        CSimDeviceConfig config;
        CStdStr error;
        // A vendor id of the test's own, so that the identity comes from the model the slave is given.
        ASSERT_TRUE(CSimConfigFile::Parse(GetKora4ModelText("Object 0x1018 1 UInt32 ro 0x0000A1B2\n"), "kora4.sim",
                                          config, error))
            << error;
        ASSERT_NO_FATAL_FAILURE(MakeSlave(config));
    }

    // The data and working counter of one datagram by position 0.
    Bytes Access(uint8_t command, uint16_t ado, const Bytes& data, uint16_t* counter = nullptr)
    {
        const Bytes datagram = Process(Datagram(command, 0, ado, data));
        if (counter != nullptr)
        {
            *counter = WorkingCounter(datagram);
        }
        return DataOf(datagram);
    }

    uint32_t ReadSii(uint32_t word)
    {
        Access(kApwr, 0x0502, {0x00, 0x01, static_cast<uint8_t>(word), 0, 0, 0});
        const Bytes data = Access(kAprd, 0x0508, Bytes(4, 0));
        return data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    }

    uint16_t Word(uint16_t ado)
    {
        const Bytes data = Access(kAprd, ado, Bytes(2, 0));
        return static_cast<uint16_t>(data[0] | data[1] << 8);
    }

    void Request(uint16_t control) { Access(kApwr, 0x0120, Le(control, 2)); }
};
}

TEST_F(SimEtherCatSlaveEsmTest, TheSiiHoldsTheModelsIdentityAndMailboxes)
{
    const struct
    {
        uint32_t word;
        uint32_t value;
    } cases[] = {
        {0x08, 0x0000A1B2},          // vendor id of 0x1018 sub 1
        {0x0A, 0x04020001},          // product code
        {0x0C, 0x01700000},          // revision number
        {0x0E, 0x00001234},          // serial number
        {0x14, 0x01001800},          // bootstrap receive mailbox 0x1800, 256 bytes
        {0x16, 0x01001900},          // bootstrap send mailbox 0x1900, 256 bytes
        {0x18, 0x00101000},          // standard receive mailbox 0x1000, 16 bytes
        {0x1A, 0x00101080},          // standard send mailbox 0x1080, 16 bytes
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.word);
        EXPECT_EQ(ReadSii(entry.word), entry.value);
    }
    // The read command is done at once: nothing busy, no command bits left.
    EXPECT_EQ(Word(0x0502) & 0x8700, 0);
    // The mailbox SyncManagers start as the standard mailboxes.
    EXPECT_EQ(Access(kAprd, 0x0800, Bytes(4, 0)), (Bytes{0x00, 0x10, 16, 0}));
    EXPECT_EQ(Access(kAprd, 0x0808, Bytes(4, 0)), (Bytes{0x80, 0x10, 16, 0}));
}

TEST_F(SimEtherCatSlaveEsmTest, TheStateMachineTakesTransitionsAndRefusesOthers)
{
    EXPECT_EQ(Word(0x0130), 1);
    const struct
    {
        uint16_t control;
        uint16_t status;
        uint16_t code;
    } steps[] = {
        {0x0008, 0x0011, 0x0011},  // INIT to OP: refused, error bit, invalid state change
        {0x0002, 0x0011, 0x0011},  // not acknowledged: the error stays
        {0x0012, 0x0002, 0x0000},  // acknowledged: PREOP
        {0x0004, 0x0004, 0x0000},  // SAFEOP
        {0x0008, 0x0008, 0x0000},  // OP
        {0x0003, 0x0018, 0x0011},  // OP to BOOT: refused
        {0x0015, 0x0018, 0x0012},  // 5 is no state
        {0x0011, 0x0001, 0x0000},  // INIT
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.control);
        Request(step.control);
        EXPECT_EQ(Word(0x0130), step.status);
        EXPECT_EQ(Word(0x0134), step.code);
    }
}

TEST_F(SimEtherCatSlaveEsmTest, BootNeedsTheBootstrapMailboxesAndTheyMoveTheMailbox)
{
    // With the 16-byte standard mailboxes BOOT is refused.
    Request(0x0003);
    EXPECT_EQ(Word(0x0130), 0x0011);
    EXPECT_EQ(Word(0x0134), 0x0015);
    Access(kApwr, 0x0010, {0x01, 0x10});
    Bytes mailboxes = SyncManager(0x1800, 256, 0x26);
    const Bytes read = SyncManager(0x1900, 256, 0x22);
    mailboxes.insert(mailboxes.end(), read.begin(), read.end());
    uint16_t counter = 0;
    Bytes datagram = Datagram(kFpwr, 0x1001, 0x0800, mailboxes);
    m_slave->ProcessDatagrams(datagram);
    Request(0x0013);
    EXPECT_EQ(Word(0x0130), 3);
    // A 256-byte write mailbox fills only with its last byte: a 16-byte write leaves it empty
    // and the read mailbox gives nothing.
    Bytes upload = {10, 0, 0, 0, 0, 0x13, 0x00, 0x20, 0x40, 0x18, 0x10, 0x01, 0, 0, 0, 0};
    Bytes shortWrite = Datagram(kFpwr, 0x1001, 0x1800, upload);
    m_slave->ProcessDatagrams(shortWrite);
    Access(kFprd, 0x1900, Bytes(256, 0), &counter);
    EXPECT_EQ(counter, 0u);
    upload.resize(256, 0);
    Bytes fullWrite = Datagram(kFpwr, 0x1001, 0x1800, upload);
    m_slave->ProcessDatagrams(fullWrite);
    Bytes answer = Datagram(kFprd, 0x1001, 0x1900, Bytes(256, 0));
    m_slave->ProcessDatagrams(answer);
    EXPECT_EQ(answer[answer.size() - 2], 1);
    // Expedited upload answer of the vendor id.
    EXPECT_EQ(answer[10 + 8], 0x43);
    EXPECT_EQ(Bytes(answer.begin() + 10 + 12, answer.begin() + 10 + 16), Le(0x0000A1B2, 4));
}

TEST_F(SimEtherCatSlaveEsmTest, PreopNeedsActiveMailboxes)
{
    Bytes zeros = Datagram(kApwr, 0, 0x0800, Bytes(16, 0));
    m_slave->ProcessDatagrams(zeros);
    Request(0x0002);
    EXPECT_EQ(Word(0x0130), 0x0011);
    EXPECT_EQ(Word(0x0134), 0x0016);
    Bytes mailboxes = SyncManager(0x1000, 128, 0x26);
    const Bytes read = SyncManager(0x1080, 128, 0x22);
    mailboxes.insert(mailboxes.end(), read.begin(), read.end());
    Access(kApwr, 0x0800, mailboxes);
    Request(0x0012);
    EXPECT_EQ(Word(0x0130), 2);
}
