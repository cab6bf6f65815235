// Object access of the Kora4 drive gateway against the simulated drive: GetObject and SetObject
// of 1 to 1000 bytes, store and restore, NMT and LSS, the Device set, the vendor id, and the
// interface time-out of a CAN gateway device.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/platform/DvxClock.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using KmxCommandId::CanOpen::kGetObject;
using KmxCommandId::CanOpen::kSetObject;
constexpr uint16_t kDomain = 0x2200;
}

class GatewayDriveToKora4ObjectAccessTest : public CKora4SimulatorFixture
{
protected:
    std::string ExtraModelLines() const override
    {
        return "Object 0x2200 1 Domain rw hex: size=1000\n"
               "Object 0x2201 0 UInt32 rw 7\n";
    }

    int SetObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data, uint32_t* written)
    {
        CCommand_KMX_CanOpen command(kSetObject);
        SetInput<uint16_t>(command, 0, index);
        SetInput<uint8_t>(command, 1, subIndex);
        SetInputBytes(command, 2, data);
        SetInput<uint32_t>(command, 3, static_cast<uint32_t>(data.size()));
        const int result = Run(m_gateway, command);
        *written = Return<uint32_t>(command, 0);
        m_lastError = ErrorCodeOf(command);
        return result;
    }

    int GetObject(uint16_t index, uint8_t subIndex, uint32_t length, std::vector<uint8_t>& data, uint32_t* read)
    {
        CCommand_KMX_CanOpen command(kGetObject);
        SetInput<uint16_t>(command, 0, index);
        SetInput<uint8_t>(command, 1, subIndex);
        SetInput<uint32_t>(command, 2, length);
        const int result = Run(m_gateway, command);
        data = ReturnBytes(command, 0);
        *read = Return<uint32_t>(command, 1);
        m_lastError = ErrorCodeOf(command);
        return result;
    }

    CGatewayDriveToKora4 m_gateway;
    uint32_t m_lastError = 0;
};

TEST_F(GatewayDriveToKora4ObjectAccessTest, SetObjectAndGetObjectCarryOneToAThousandBytes)
{
    for (const uint32_t length : {1u, 2u, 3u, 4u, 5u, 8u, 254u, 255u, 256u, 300u, 510u, 511u, 600u, 1000u})
    {
        SCOPED_TRACE(length);
        std::vector<uint8_t> data(length);
        for (uint32_t i = 0; i < length; ++i)
        {
            data[i] = static_cast<uint8_t>(i * 7 + length);
        }
        uint32_t written = 0;
        ASSERT_EQ(SetObject(kDomain, 1, data, &written), 1) << std::hex << m_lastError;
        EXPECT_EQ(written, length);

        std::vector<uint8_t> read;
        uint32_t bytesRead = 0;
        ASSERT_EQ(GetObject(kDomain, 1, length, read, &bytesRead), 1) << std::hex << m_lastError;
        EXPECT_EQ(bytesRead, length);
        EXPECT_EQ(read, data);
    }
}

TEST_F(GatewayDriveToKora4ObjectAccessTest, GetObjectReturnsTheRequestedLengthWithZerosBeyondWhatArrived)
{
    const std::vector<uint8_t> data(300, 0xA5);
    uint32_t written = 0;
    ASSERT_EQ(SetObject(kDomain, 1, data, &written), 1);

    std::vector<uint8_t> read;
    uint32_t bytesRead = 0;
    ASSERT_EQ(GetObject(kDomain, 1, 1000, read, &bytesRead), 1) << std::hex << m_lastError;
    EXPECT_EQ(bytesRead, 300u);
    ASSERT_EQ(read.size(), 1000u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), read.begin()));
    EXPECT_TRUE(std::all_of(read.begin() + 300, read.end(), [](uint8_t byte) { return byte == 0; }));

    // An expedited read reports the requested length whatever the object's size.
    ASSERT_EQ(GetObject(0x2000, 0, 4, read, &bytesRead), 1);
    EXPECT_EQ(bytesRead, 4u);
    EXPECT_EQ(read, (std::vector<uint8_t>{1, 0, 0, 0}));
}

// The beginning of a long object, and an empty object (a recorder piece before any recording):
// each read succeeds and ends its transfer, so that the next access finds the device free.
TEST_F(GatewayDriveToKora4ObjectAccessTest, PartOfALongObjectAndAnEmptyObjectAreRead)
{
    std::vector<uint8_t> data(600);
    for (size_t i = 0; i < data.size(); ++i)
    {
        data[i] = static_cast<uint8_t>(i * 3);
    }
    uint32_t written = 0;
    ASSERT_EQ(SetObject(kDomain, 1, data, &written), 1) << std::hex << m_lastError;

    std::vector<uint8_t> read;
    uint32_t bytesRead = 0;
    for (const uint32_t length : {300u, 256u, 5u})
    {
        SCOPED_TRACE(length);
        ASSERT_EQ(GetObject(kDomain, 1, length, read, &bytesRead), 1) << std::hex << m_lastError;
        EXPECT_EQ(bytesRead, length);
        EXPECT_TRUE(std::equal(read.begin(), read.end(), data.begin()));
    }

    ASSERT_EQ(GetObject(0x31E6, 1, 100, read, &bytesRead), 1) << std::hex << m_lastError;
    EXPECT_EQ(bytesRead, 0u);
    EXPECT_EQ(read, std::vector<uint8_t>(100, 0));

    ASSERT_EQ(GetObject(kDomain, 1, 600, read, &bytesRead), 1) << std::hex << m_lastError;
    EXPECT_EQ(read, data);
}

TEST_F(GatewayDriveToKora4ObjectAccessTest, AnAbortRequestStopsLongTransfersButNotExpeditedOnes)
{
    ASSERT_TRUE(m_gateway.SetMode(1));
    std::vector<uint8_t> read;
    uint32_t bytesRead = 99;
    EXPECT_EQ(GetObject(kDomain, 1, 5, read, &bytesRead), 0);
    EXPECT_EQ(m_lastError, ErrorCode::kCommandAbortedByUser);
    EXPECT_EQ(bytesRead, 0u);
    EXPECT_EQ(read.size(), 5u);

    uint32_t written = 99;
    EXPECT_EQ(SetObject(kDomain, 1, std::vector<uint8_t>(600, 1), &written), 0);
    EXPECT_EQ(m_lastError, ErrorCode::kCommandAbortedByUser);
    EXPECT_EQ(written, 0u);

    EXPECT_EQ(GetObject(0x1018, 1, 4, read, &bytesRead), 1);
    EXPECT_EQ(bytesRead, 4u);
}

TEST_F(GatewayDriveToKora4ObjectAccessTest, ErrorsOfTheDevicePassUnchanged)
{
    std::vector<uint8_t> read;
    uint32_t bytesRead = 0;
    EXPECT_EQ(GetObject(0x5555, 0, 4, read, &bytesRead), 0);
    EXPECT_EQ(m_lastError, 0x06020000u);
    EXPECT_EQ(read, (std::vector<uint8_t>(4, 0)));

    uint32_t written = 0;
    EXPECT_EQ(SetObject(0x1000, 0, {1, 2, 3, 4}, &written), 0);
    EXPECT_EQ(m_lastError, 0x06010002u);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(SetObject(kDomain, 1, std::vector<uint8_t>(1001, 1), &written), 0);
    EXPECT_EQ(m_lastError, 0x06070012u);
}

TEST_F(GatewayDriveToKora4ObjectAccessTest, GetVersionSplitsTheIdentityWordsAndGetDeviceTypeReads0x1000)
{
    CCommand_KMX_Device version(0x40001);
    EXPECT_EQ(Run(m_gateway, version), 1);
    EXPECT_EQ(Return<uint16_t>(version, 0), 0x0402);  // hardware version: high word of sub 2
    EXPECT_EQ(Return<uint16_t>(version, 1), 0x0170);  // software version: high word of sub 3
    EXPECT_EQ(Return<uint16_t>(version, 2), 0x0001);  // application number: low word of sub 2
    EXPECT_EQ(Return<uint16_t>(version, 3), 0x0000);  // application version: low word of sub 3

    CCommand_KMX_Device deviceType(0x40002);
    EXPECT_EQ(Run(m_gateway, deviceType), 1);
    EXPECT_EQ(Return<uint32_t>(deviceType, 0), 0x00020192u);

    CCommand_KMX_Scanning vendor(0xD0001);
    EXPECT_EQ(Run(m_gateway, vendor), 1);
    EXPECT_EQ(Return<uint32_t>(vendor, 0), 0xFBu);
}

TEST_F(GatewayDriveToKora4ObjectAccessTest, StoreKeepsValuesOverAResetAndPutsTheTimeoutBack)
{
    uint32_t baudRate = 0;
    uint32_t timeoutBefore = 0;
    ASSERT_TRUE(GetManager()->GetProtocolStackSettings(GetHandle(), &baudRate, &timeoutBefore, nullptr));
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x2201, 0, 99));

    for (const uint32_t store : {0x10004u, 0xD0023u})
    {
        std::unique_ptr<CCommandRoot> command;
        if (store == 0x10004)
        {
            command = std::make_unique<CCommand_KMX_CanOpen>(store);
        }
        else
        {
            command = std::make_unique<CCommand_KMX_Scanning>(store);
        }
        EXPECT_EQ(Run(m_gateway, *command), 1) << std::hex << ErrorCodeOf(*command);
        uint32_t timeoutAfter = 0;
        ASSERT_TRUE(GetManager()->GetProtocolStackSettings(GetHandle(), &baudRate, &timeoutAfter, nullptr));
        EXPECT_EQ(timeoutAfter, timeoutBefore);
    }

    // A reset of the device now brings the stored value back, not the file's.
    CCommand_KMX_Scanning reset(0xD0024);
    SetInput<uint32_t>(reset, 1, 1);
    EXPECT_EQ(Run(m_gateway, reset), 1) << std::hex << ErrorCodeOf(reset);
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x2201, 0), 99u);
}

TEST_F(GatewayDriveToKora4ObjectAccessTest, RestoreBringsBackTheFilesValues)
{
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x2201, 0, 99));
    CCommand_KMX_CanOpen store(0x10004);
    ASSERT_EQ(Run(m_gateway, store), 1);
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x2005, 0, 700));

    // The reset's pause passes on the manual clock: 2 s of it, no real time.
    CManualClockScope clock;
    const uint64_t start = clock.Now();
    CCommand_KMX_CanOpen restore(0x10003);
    EXPECT_EQ(Run(m_gateway, restore), 1) << std::hex << ErrorCodeOf(restore);
    EXPECT_EQ(restore.GetStatus(), CommandStatus::Successful);
    EXPECT_GE(clock.Now() - start, 2000u);
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x2201, 0), 7u);
}

TEST_F(GatewayDriveToKora4ObjectAccessTest, NmtAndLssFramesReachTheDevice)
{
    // Reset node to all nodes: the value that was never stored is gone afterwards.
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x2201, 0, 99));
    CCommand_KMX_CanOpen nmt(0x10014);
    SetInput<uint16_t>(nmt, 0, 0);
    SetInput<uint16_t>(nmt, 1, 0x81);
    EXPECT_EQ(Run(m_gateway, nmt), 1) << std::hex << ErrorCodeOf(nmt);
    uint32_t value = 99;
    for (int attempt = 0; attempt < 40 && value != 7; ++attempt)
    {
        CDvxClock::Sleep(50);
        value = ReadDeviceValue<uint32_t>(0x2201, 0);
    }
    EXPECT_EQ(value, 7u);

    // Twelve bytes of data: the first eight make the frame.
    CCommand_KMX_CanOpen send(0x10021);
    SetInputBytes(send, 0, {0x04, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(Run(m_gateway, send), 1) << std::hex << ErrorCodeOf(send);
    EXPECT_EQ(Return<uint32_t>(send, 0), 0u);

    // No LSS slave answers on the simulated CAN side: the code is returned as errorCode too.
    CCommand_KMX_CanOpen read(0x10022);
    SetInput<uint16_t>(read, 0, 10);
    EXPECT_EQ(Run(m_gateway, read), 0);
    EXPECT_EQ(ErrorCodeOf(read), 0x05040000u);
    EXPECT_EQ(Return<uint32_t>(read, 0), 0x05040000u);
    EXPECT_EQ(ReturnBytes(read, 1), std::vector<uint8_t>(8, 0));
}

TEST_F(GatewayDriveToKora4ObjectAccessTest, WriteIfDifferentActsOnlyOnANodeBehindAGateway)
{
    // A directly connected node: nothing is read or written.
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x2005, 0, 500));
    EXPECT_EQ(m_gateway.WriteIfDifferent(GetManager(), GetHandle(), 0, 800), 1);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x2005, 0), 500);

    // Node 5 behind the gateway device 1 (the simulated drive): the gateway device's RS232
    // time-out object takes the value, and the handle addresses node 5 again afterwards.
    const uint8_t gatewayNodeId = 1;
    const uint8_t nodeId = 5;
    ASSERT_TRUE(GetManager()->SetLayerParameter(Layer::Device, GetHandle(), "GatewayNodeId", &gatewayNodeId, 1,
                                                nullptr));
    ASSERT_TRUE(GetManager()->SetLayerParameter(Layer::Device, GetHandle(), "NodeId", &nodeId, 1, nullptr));
    EXPECT_EQ(m_gateway.WriteIfDifferent(GetManager(), GetHandle(), 0, 800), 1);
    uint8_t nodeIdAfter = 0;
    ASSERT_TRUE(GetManager()->GetLayerParameter(Layer::Device, GetHandle(), "NodeId", &nodeIdAfter, 1, nullptr));
    EXPECT_EQ(nodeIdAfter, nodeId);
    ASSERT_TRUE(GetManager()->SetLayerParameter(Layer::Device, GetHandle(), "NodeId", &gatewayNodeId, 1, nullptr));
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x2005, 0), 800);
    // A time-out longer than the object holds is given as its largest value.
    ASSERT_TRUE(GetManager()->SetLayerParameter(Layer::Device, GetHandle(), "NodeId", &nodeId, 1, nullptr));
    EXPECT_EQ(m_gateway.WriteIfDifferent(GetManager(), GetHandle(), 0, 70000), 1);
    ASSERT_TRUE(GetManager()->SetLayerParameter(Layer::Device, GetHandle(), "NodeId", &gatewayNodeId, 1, nullptr));
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x2005, 0), 0xFFFF);
}
