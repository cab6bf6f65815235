// The simulated Kora reached through the KMX manager: a "DRIVE" virtual device opened on "KORA" /
// "ZELTO_RS232" / "RS232", KMX commands run on the KMX handle. Objects of 1 to 1000 bytes, a
// longer read than the object holds, and an identity read. The exported open knows no "KORA".
#include "api/Tarvex.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/KmxManagerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class KoraThroughKmxManagerTest : public CKmxManagerTest<>
{
protected:
    void SetUp() override
    {
        const std::string model = std::string(PRAXSIMULATOR_MODELS_DIR) + "/kora.sim";
        ASSERT_NO_FATAL_FAILURE(StartSimulator({"--pty", "--register-port", "-cf:" + model}, m_port));
        ASSERT_NO_FATAL_FAILURE(OpenDevice(0x4B38, "DRIVE", "KORA", "ZELTO_RS232", "RS232", "RS232", m_port));
        CErrorInfo errorInfo;
        const uint8_t nodeId = 1;
        ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "NodeId", &nodeId, 1, &errorInfo));
        // Answers come late on a loaded machine.
        ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 115200, 1000, true, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
    }
};
}

TEST_F(KoraThroughKmxManagerTest, ObjectsTravelWholeExpeditedAndInSegments)
{
    const struct
    {
        uint16_t index;
        uint8_t subIndex;
        uint32_t size;
    } cases[] = {{0x2200, 1, 1}, {0x2200, 2, 2}, {0x2200, 3, 4}, {0x2201, 0, 5}, {0x2201, 0, 60}, {0x2201, 0, 1000}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.size);
        std::vector<uint8_t> data(entry.size);
        for (uint32_t position = 0; position < entry.size; ++position)
        {
            data[position] = static_cast<uint8_t>(position * 13 + entry.size);
        }
        ASSERT_TRUE(SetObject(entry.index, entry.subIndex, data));
        std::vector<uint8_t> read;
        uint32_t bytesRead = 0;
        ASSERT_TRUE(GetObject(entry.index, entry.subIndex, entry.size, read, &bytesRead));
        EXPECT_EQ(read, data);
        EXPECT_EQ(bytesRead, entry.size);
    }
}

TEST_F(KoraThroughKmxManagerTest, ALongerReadThanTheObjectGivesZerosAfterItsBytes)
{
    ASSERT_TRUE(SetObject(0x2200, 3, {1, 2, 3, 4}));
    std::vector<uint8_t> read;
    uint32_t bytesRead = 0;
    ASSERT_TRUE(GetObject(0x2200, 3, 10, read, &bytesRead));
    EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytesRead, 4U);

    CCommand_KMX_Scanning vendor(KmxCommandId::Scanning::kReadVendorId);
    ASSERT_TRUE(Run(vendor));
    uint32_t vendorId = 0;
    vendor.GetReturnParameterData(0, &vendorId, sizeof(vendorId));
    EXPECT_EQ(vendorId, 0xFBU);
}

// The exports open only the device combinations the library registers, and "KORA" is none of
// them: the host reaches a Kora through the KMX manager.
TEST(KoraExports, OpenDeviceRefusesTheKoraName)
{
    CTemporarySettingsRoot root;
    std::string device = "KORA";
    std::string stack = "ZELTO_RS232";
    std::string interfaceName = "RS232";
    std::string port = "/dev/null";
    DWORD code = 0;
    EXPECT_EQ(KMX2_OpenDevice(device.data(), stack.data(), interfaceName.data(), port.data(), &code), nullptr);
    EXPECT_EQ(code, ErrorCode::kBadDeviceName);
    KMX2_CloseAllDevices(nullptr);
}
