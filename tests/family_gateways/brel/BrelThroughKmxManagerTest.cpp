// The simulated Brel device reached through the KMX manager as "BREL" and as "PRAX2": on
// "DRIVE 2", "DRIVE 3", "CONTROLLER" and "AXIS" over "ZELTO SERIAL V2" / "RS232" objects of 1 to
// 1000 bytes, identity, and an id of another family's table; over "CANopen" on the simulated CAN
// bus objects, the CAN bit-rate codes, the resets by NMT broadcast and by program control, and
// identification by LSS.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/family_gateways/KmxRouteFixture.h"
#include "tests/support/SimulatedCanBus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace KmxCommandId;
using Bytes = std::vector<uint8_t>;

// A KMX manager with one Brel or Prax2 handle, and the commands run on it.
class CBrelKmxRoute : public CKmxRouteTest
{
protected:
    // Objects of 1 to 1000 bytes written and read back whole.
    void WriteAndReadBack(std::initializer_list<uint32_t> sizes)
    {
        uint32_t read = 0;
        for (const uint32_t size : sizes)
        {
            Bytes written(size);
            for (uint32_t i = 0; i < size; ++i)
            {
                written[i] = static_cast<uint8_t>(i * 7 + size);
            }
            ASSERT_TRUE(SetObject(0x2201, 0, written)) << size;
            EXPECT_EQ(GetObject(0x2201, 0, size, &read), written) << size;
            EXPECT_EQ(read, size);
        }
    }
};

class BrelThroughKmxManagerTest : public CBrelKmxRoute
{
protected:
    void SetUp() override { StartOnSerialPort(SimulatorModelText("brel.sim")); }
};

// Two simulated Brel nodes on the CAN bus behind the stand-in IXXAT adapter: node 5 of the model
// as it is, node 6 an older device whose CAN bit-rate object takes no code above 6, with a serial
// number of its own.
constexpr uint8_t kNewerNode = 5;
constexpr uint8_t kOlderNode = 6;
constexpr uint32_t kSerialNumber = 0x4321;

class BrelOverCanOpenTest : public CBrelKmxRoute
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.Start());
        m_bus.WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\n");
        const std::string newer = m_simulator.WriteFile("newer.sim", SimulatorModelText("brel.sim"));
        const std::string older = m_simulator.WriteFile(
            "older.sim", SimulatorModelText("brel.sim") + "Object 0x2001 0 UInt16 rw 0 range=0..6\nObject 0x1018 4 UInt32 ro 0x4322\n");
        ASSERT_TRUE(m_simulator.Start({"--can-hub:" + std::to_string(m_bus.GetPort()),
                                       "--can-node:" + std::to_string(kNewerNode) + "," + newer,
                                       "--can-node:" + std::to_string(kOlderNode) + "," + older}));
        std::string printed;
        ASSERT_TRUE(m_simulator.ReadLine(printed, 5000)) << m_simulator.GetErrorOutput();
        ASSERT_NO_FATAL_FAILURE(Open("CANopen", "IXXAT", "IXXAT_USB-to-CAN V2 0", "CAN0"));
        uint32_t baudrate = 0;
        uint32_t timeout = 0;
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->GetProtocolStackSettings(m_handle, &baudrate, &timeout, &errorInfo));
        ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, baudrate, 1000, false, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        ASSERT_NO_FATAL_FAILURE(SelectNode(kNewerNode));
        // The hub relays to a new client from its next round on: once the node has answered, the
        // adapter is on the bus (a bounded number of tries).
        for (int attempt = 0; attempt < 10 && !Succeeded(*Run(CanOpen::kGetObject, uint16_t{0x1000}, uint8_t{0},
                                                               uint32_t{4}));
             ++attempt)
        {
        }
    }

    void SelectNode(uint8_t nodeId)
    {
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "NodeId", &nodeId, 1, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
    }

    // The unsigned value of an object of that many bytes.
    uint32_t ReadValue(uint16_t index, uint8_t subIndex, uint32_t size)
    {
        uint32_t read = 0;
        const Bytes bytes = GetObject(index, subIndex, size, &read);
        uint32_t value = 0;
        for (size_t i = bytes.size(); i-- > 0;)
        {
            value = (value << 8) | bytes[i];
        }
        return value;
    }

    std::unique_ptr<CCommandRoot> StartIdentify(uint32_t serialNumber)
    {
        return Run(Scanning::kStartIdentify, uint8_t{1}, uint32_t{0xFB}, uint32_t{0x02000001}, uint32_t{0x01000000},
                   serialNumber, uint16_t{1000});
    }

    CSimulatedCanBus m_bus;
};

}

TEST_P(BrelThroughKmxManagerTest, ObjectsOfOneTo1000BytesTravelWhole)
{
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack({1u, 2u, 4u, 5u, 255u, 256u, 600u, 1000u}));
    const std::string expected = "Brel Simulator";
    const auto name = Run(Scanning::kReadDeviceName);
    ASSERT_TRUE(Succeeded(*name)) << std::hex << KmxErrorCode(*name);
    std::string text(name->GetReturnParameterLength(0), '\0');
    name->GetReturnParameterData(0, text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(text.c_str(), expected);
}

TEST_P(BrelThroughKmxManagerTest, IdentityAndOtherFamiliesIds)
{
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(Scanning::kReadVendorId), 0), 0xFBu);
    const auto version = Run(Device::kGetVersion);
    ASSERT_TRUE(Succeeded(*version)) << std::hex << KmxErrorCode(*version);
    EXPECT_EQ(KmxReturn<uint16_t>(*version, 0), 0x0200);
    EXPECT_EQ(KmxReturn<uint16_t>(*version, 2), 0x0001);
    const auto quickStop = Run(StateMachine::kGetQuickStopState);
    EXPECT_EQ(quickStop->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(KmxErrorCode(*quickStop), ErrorCode::kFunctionNotSupported);
}

TEST_P(BrelThroughKmxManagerTest, StateMachineAndSetPointsReachTheDrive)
{
    uint32_t read = 0;
    ASSERT_TRUE(Succeeded(*Run(OperationMode::kSetOperationMode, int8_t{-1})));
    EXPECT_EQ(KmxReturn<int8_t>(*Run(OperationMode::kGetOperationMode), 0), 8);
    for (const auto& [must, written] : {std::pair<int32_t, Bytes>{1234, {247, 0}}, {-1234, {0x09, 0xFF}}})
    {
        ASSERT_TRUE(Succeeded(*Run(OperationMode::kSetCurrentMustWithNominalCurrent,
                                   static_cast<uint64_t>(static_cast<int64_t>(must)), uint32_t{5000})));
        EXPECT_EQ(GetObject(0x6071, 0, 2, &read), written);
    }
    const auto enable = Run(StateMachine::kSetEnableState);
    ASSERT_TRUE(Succeeded(*enable)) << std::hex << KmxErrorCode(*enable);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetDeviceState), 0), 2u);
    const auto disable = Run(StateMachine::kSetDisableState);
    ASSERT_TRUE(Succeeded(*disable)) << std::hex << KmxErrorCode(*disable);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetDisableState), 0), 1u);
}

INSTANTIATE_TEST_SUITE_P(Routes, BrelThroughKmxManagerTest,
                         ::testing::Values(SKmxRoute{"DRIVE 2", "PRAX2"}, SKmxRoute{"DRIVE 2", "BREL"},
                                           SKmxRoute{"DRIVE 3", "PRAX2"}, SKmxRoute{"DRIVE 3", "BREL"},
                                           SKmxRoute{"CONTROLLER", "PRAX2"}, SKmxRoute{"CONTROLLER", "BREL"},
                                           SKmxRoute{"AXIS", "PRAX2"}, SKmxRoute{"AXIS", "BREL"}),
                         KmxRouteName);

TEST_P(BrelOverCanOpenTest, ObjectsOfOneTo1000BytesTravelAsSdoTransfers)
{
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack({1u, 4u, 5u, 255u, 1000u}));
    ASSERT_NO_FATAL_FAILURE(SelectNode(kOlderNode));
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack({2u, 600u}));
}

// 20000 bit/s has code 7 on a device that takes it and the older code 6 on one that does not: the
// probe finds out which, and the code it tried does not stay.
TEST_P(BrelOverCanOpenTest, TheBitRateCodeIsTheOneTheDeviceTakes)
{
    for (const auto& [node, code] : {std::pair<uint8_t, uint32_t>{kNewerNode, 7}, {kOlderNode, 6}})
    {
        SCOPED_TRACE(static_cast<int>(node));
        ASSERT_NO_FATAL_FAILURE(SelectNode(node));
        const auto write = Run(Scanning::kWriteTransferRate, uint32_t{20000});
        ASSERT_TRUE(Succeeded(*write)) << std::hex << KmxErrorCode(*write);
        EXPECT_EQ(ReadValue(0x2001, 0, 2), code);
        const auto read = Run(Scanning::kReadTransferRate);
        ASSERT_TRUE(Succeeded(*read)) << std::hex << KmxErrorCode(*read);
        EXPECT_EQ(KmxReturn<uint32_t>(*read, 0), 20000u);
        EXPECT_EQ(ReadValue(0x2001, 0, 2), code);
    }
}

// The NMT broadcast resets every node; program control only the addressed one. Values that were
// not stored are gone after a reset.
TEST_P(BrelOverCanOpenTest, TheBroadcastResetsEveryNodeAndProgramControlOnlyTheAddressedOne)
{
    const auto mark = [this] {
        for (const uint8_t node : {kNewerNode, kOlderNode})
        {
            SelectNode(node);
            EXPECT_TRUE(SetObject(0x2200, 1, {node}));
        }
    };
    mark();
    ASSERT_NO_FATAL_FAILURE(SelectNode(kOlderNode));
    const auto addressed = Run(ErrorHandling::kResetDevice, uint32_t{1});
    ASSERT_TRUE(Succeeded(*addressed)) << std::hex << KmxErrorCode(*addressed);
    EXPECT_EQ(ReadValue(0x2200, 1, 1), 0u);
    ASSERT_NO_FATAL_FAILURE(SelectNode(kNewerNode));
    EXPECT_EQ(ReadValue(0x2200, 1, 1), uint32_t{kNewerNode});

    mark();
    const auto broadcast = Run(Scanning::kResetDevice, uint32_t{1}, uint32_t{1});
    ASSERT_TRUE(Succeeded(*broadcast)) << std::hex << KmxErrorCode(*broadcast);
    for (const uint8_t node : {kNewerNode, kOlderNode})
    {
        ASSERT_NO_FATAL_FAILURE(SelectNode(node));
        EXPECT_EQ(ReadValue(0x2200, 1, 1), 0u) << static_cast<int>(node);
    }
}

// Identification by LSS: every node is stopped, the selective switch by the identity finds the one
// node whose serial number it names; the stop puts every node back into pre-operational. No node
// of another serial number answers.
TEST_P(BrelOverCanOpenTest, StartIdentifySelectsTheNodeByLssAndStopIdentifyWakesTheBus)
{
    const auto start = StartIdentify(kSerialNumber);
    ASSERT_TRUE(Succeeded(*start)) << std::hex << KmxErrorCode(*start);
    // Stopped nodes serve no SDO transfers.
    const auto stopped = Run(CanOpen::kGetObject, uint16_t{0x1000}, uint8_t{0}, uint32_t{4});
    EXPECT_FALSE(Succeeded(*stopped));
    const auto stop = Run(Scanning::kStopIdentify, uint8_t{1}, uint8_t{0}, uint32_t{0});
    ASSERT_TRUE(Succeeded(*stop)) << std::hex << KmxErrorCode(*stop);
    EXPECT_EQ(ReadValue(0x2200, 1, 1), 0u);

    const auto nobody = StartIdentify(0x9999);
    EXPECT_FALSE(Succeeded(*nobody));
    EXPECT_NE(KmxErrorCode(*nobody), 0u);
    // A failed start leaves the nodes pre-operational.
    ASSERT_NO_FATAL_FAILURE(SelectNode(kOlderNode));
    EXPECT_EQ(ReadValue(0x2200, 1, 1), 0u);
}

INSTANTIATE_TEST_SUITE_P(Routes, BrelOverCanOpenTest,
                         ::testing::Values(SKmxRoute{"DRIVE 2", "BREL"}, SKmxRoute{"DRIVE 3", "PRAX2"}), KmxRouteName);
