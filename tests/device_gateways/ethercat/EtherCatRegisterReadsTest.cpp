// The register reads of the Kora4 EtherCAT gateway through the datagram gateway over the scripted
// socket, against the honest scripted slave controller whose frames are damaged one way per row:
// a read that succeeds holds the slave's bytes, one that fails hands back no length and no bytes.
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
}

TEST(EtherCatRegisterReads, AReadHoldsTheSlavesBytesOrNone)
{
    const struct
    {
        const char* what;
        std::function<void(CEtherCatEscSlave&)> damage;
        bool ok;
        uint32_t code;
    } cases[] = {
        {"honest", [](CEtherCatEscSlave&) {}, true, 0},
        {"every frame lost on its way back",
         [](CEtherCatEscSlave& slave) { slave.m_damageFrame = [](Bytes& frame) { frame.clear(); }; }, false,
         ErrorCode::kEtherCatFrameNotReceived},
        {"back without the slave's count",
         [](CEtherCatEscSlave& slave) {
             slave.m_damageFrame = [](Bytes& frame) { frame[frame.size() - 2] = frame[frame.size() - 1] = 0; };
         },
         false, ErrorCode::kEtherCatFrameNotReceived},
        {"an answer of another datagram index",
         [](CEtherCatEscSlave& slave) { slave.m_damageFrame = [](Bytes& frame) { ++frame[1]; }; }, false,
         ErrorCode::kEtherCatFrameNotReceived},
        {"an answer of another register",
         [](CEtherCatEscSlave& slave) { slave.m_damageFrame = [](Bytes& frame) { ++frame[4]; }; }, false,
         ErrorCode::kEtherCatFrameNotReceived},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        CDvxManualClock clock(1000);
        CDvxClock::Replace(&clock);
        CRoutedEtherCatManager manager;
        manager.m_socket.m_clock = &clock;
        CEtherCatEscSlave slave(0xFB, 0x04020001, 0x01700000);
        const Bytes held = {0x11, 0x22, 0x33, 0x44};
        std::copy(held.begin(), held.end(), slave.m_memory.begin() + 0x1000);
        manager.m_socket.m_peer = [&slave](const Bytes& frame) { return slave.Process(frame); };
        item.damage(slave);
        CGatewayKora4ToEtherCAT gateway;
        const uint16_t position = 0;
        ASSERT_TRUE(gateway.GetParameterSet()->AddEntry("PositionAddr", &position, sizeof(position)));
        ASSERT_TRUE(gateway.SetParameterValue("PositionAddr", &position, sizeof(position)));
        CCommand_DCS_Kora4 read(CGatewayKora4ToEtherCAT::kReadRegister);
        const uint16_t address = 0x1000;
        const uint16_t length = 4;
        read.SetParameterData(0, &address, sizeof(address));
        read.SetParameterData(1, &length, sizeof(length));
        read.SetTimeout(100);
        read.SetGateway(&gateway);
        read.Execute(&manager, 1, 0);
        read.SetGateway(nullptr);
        CDvxClock::Replace(nullptr);
        EXPECT_EQ(read.GetStatus() == CommandStatus::Successful, item.ok);
        uint32_t code = 0;
        read.GetReturnParameterData(0, &code, sizeof(code));
        EXPECT_EQ(code, item.code) << std::hex << code;
        uint16_t lengthRead = 0xFFFF;
        read.GetReturnParameterData(1, &lengthRead, sizeof(lengthRead));
        EXPECT_EQ(lengthRead, item.ok ? length : 0);
        EXPECT_EQ(CEtherCatObjectReader::ReturnedBytes(read, 2), item.ok ? held : Bytes());
    }
}
