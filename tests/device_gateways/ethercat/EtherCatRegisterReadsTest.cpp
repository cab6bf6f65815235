// The register and AL status reads of the Kora4 EtherCAT gateway through the datagram gateway over
// the scripted socket, against the honest scripted slave controller whose frames are damaged one
// way per row: a read that succeeds holds the slave's bytes, one that fails hands back no length,
// no bytes and no state.
#include "core/error/ErrorCodes.h"
#include "core/platform/DvxClock.h"
#include "device/Command_DCS_Kora4.h"
#include "device_gateways/ethercat/GatewayKora4ToEtherCAT.h"
#include "tests/device_gateways/ethercat/EtherCatEscSlave.h"
#include "tests/device_gateways/ethercat/EtherCatObjectReader.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Bytes = std::vector<uint8_t>;

// The four bytes match the length of 4 that the register read asks for. SetUp puts them at 0x1000
// of the slave's memory, the address read.
const Bytes kHeld = {0x11, 0x22, 0x33, 0x44};

// Both tests walk these rows in order, and each row runs on the same slave and gateway.
const struct
{
    const char* what;
    // A frame starts at its first datagram: byte 1 is the datagram index, byte 4 the low byte of
    // the register address, and the last two bytes are the working counter. A null function leaves
    // the frame as the slave made it.
    std::function<void(Bytes&)> damage;
    bool ok;
} kCases[] = {
    {"honest", nullptr, true},
    {"every frame lost on its way back", [](Bytes& frame) { frame.clear(); }, false},
    {"back without the slave's count", [](Bytes& frame) { frame[frame.size() - 2] = frame[frame.size() - 1] = 0; },
     false},
    {"an answer of another datagram index", [](Bytes& frame) { ++frame[1]; }, false},
    {"an answer of another register", [](Bytes& frame) { ++frame[4]; }, false},
};

// The gateway at position 0 on the slave, its frames damaged as the case says.
class EtherCatRegisterReads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The gateway's waits run on the manual clock, which the scripted socket shares, so a lost
        // frame costs no real time.
        CDvxClock::Replace(&m_clock);
        m_manager.m_socket.m_clock = &m_clock;
        std::copy(kHeld.begin(), kHeld.end(), m_slave.m_memory.begin() + 0x1000);
        m_manager.m_socket.m_peer = [this](const Bytes& frame) { return m_slave.Process(frame); };
        const uint16_t position = 0;
        ASSERT_TRUE(m_gateway.GetParameterSet()->AddEntry("PositionAddr", &position, sizeof(position)));
        ASSERT_TRUE(m_gateway.SetParameterValue("PositionAddr", &position, sizeof(position)));
    }
    // The global clock pointer must let go of m_clock before the fixture and its members are
    // destroyed.
    void TearDown() override { CDvxClock::Replace(nullptr); }

    // Lends the gateway to the command for one execution only. The status and return parameters
    // stay in the command for the caller to check.
    void Run(CCommandRoot& command)
    {
        command.SetTimeout(100);
        command.SetGateway(&m_gateway);
        command.Execute(&m_manager, 1, 0);
        command.SetGateway(nullptr);
    }

    // The value passed in is also the sentinel: it comes back unchanged when nothing is copied
    // over it. T must have the width of the return parameter.
    template <class T>
    static T Returned(const CCommandRoot& command, int index, T value)
    {
        command.GetReturnParameterData(index, &value, sizeof(value));
        return value;
    }

    // Declared before the manager, whose socket keeps a pointer to it, so it is destroyed after
    // it.
    CDvxManualClock m_clock{1000};
    CRoutedEtherCatManager m_manager;
    // The same three identity numbers are handed to kInitEsm in the state test.
    CEtherCatEscSlave m_slave{0xFB, 0x04020001, 0x01700000};
    CGatewayKora4ToEtherCAT m_gateway;
};
}

TEST_F(EtherCatRegisterReads, ARegisterReadHoldsTheSlavesBytesOrNone)
{
    for (const auto& item : kCases)
    {
        SCOPED_TRACE(item.what);
        // Assigning on every row also removes the damage of the row before.
        m_slave.m_damageFrame = item.damage;
        CCommand_DCS_Kora4 read(CGatewayKora4ToEtherCAT::kReadRegister);
        const uint16_t address = 0x1000;
        const uint16_t length = 4;
        read.SetParameterData(0, &address, sizeof(address));
        read.SetParameterData(1, &length, sizeof(length));
        Run(read);
        EXPECT_EQ(read.GetStatus() == CommandStatus::Successful, item.ok);
        EXPECT_EQ(Returned<uint32_t>(read, 0, 0), item.ok ? 0 : ErrorCode::kEtherCatFrameNotReceived);
        // Starting from 0xFFFF shows that a failed read really writes a length of 0 instead of
        // leaving the parameter alone.
        EXPECT_EQ(Returned<uint16_t>(read, 1, 0xFFFF), item.ok ? length : 0);
        EXPECT_EQ(CEtherCatObjectReader::ReturnedBytes(read, 2), item.ok ? kHeld : Bytes());
    }
}

TEST_F(EtherCatRegisterReads, AStateReadShowsTheSlavesStateOrNone)
{
    // The slave is initialised while its frames are still undamaged, so each row below starts from
    // a known state, INIT, which reads as 1.
    CCommand_DCS_Kora4 init(CGatewayKora4ToEtherCAT::kInitEsm);
    const uint32_t identity[] = {0xFB, 0x04020001, 0x01700000};
    for (int i = 0; i < 3; ++i)
    {
        init.SetParameterData(i, &identity[i], sizeof(identity[i]));
    }
    Run(init);
    ASSERT_EQ(init.GetStatus(), CommandStatus::Successful);
    for (const auto& item : kCases)
    {
        SCOPED_TRACE(item.what);
        m_slave.m_damageFrame = item.damage;
        CCommand_DCS_Kora4 get(CGatewayKora4ToEtherCAT::kGetEsmState);
        Run(get);
        EXPECT_EQ(get.GetStatus() == CommandStatus::Successful, item.ok);
        // A failed read must give 0, which is no AL state, and not the 1 that an earlier row read.
        // Here the state comes first and the error code second, the other way round from the
        // register read.
        EXPECT_EQ(Returned<uint16_t>(get, 0, 0xFFFF), item.ok ? 1 : 0);
        EXPECT_EQ(Returned<uint32_t>(get, 1, 0xFFFF), item.ok ? 0 : ErrorCode::kEtherCatFrameNotReceived);
    }
}
