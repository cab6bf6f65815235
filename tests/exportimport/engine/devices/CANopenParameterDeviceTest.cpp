/*
 * Checks a CANopen parameter device in two states: bound through the fixture, where its calls
 * reach the object model m_model by way of a wrapper, and unbound, as a bare local device. The
 * bound tests prepare an object in the model or write one through the device, then compare what
 * the device hands back. Failing calls are checked for their return value and, where an output was
 * preset, for leaving it alone.
 */
#include "exportimport/engine/devices/CANopenParameterDevice.h"
#include "exportimport/engine/exceptions/PdoParameterException.h"
#include "tests/exportimport/engine/exceptions/RuleFixture.h"

using namespace ruletest;

namespace
{
class CANopenParameterDeviceTest : public RuleTest
{
};

TEST_F(CANopenParameterDeviceTest, IsAParameterDeviceOfItsOwnKindAndClonesItsBindings)
{
    EXPECT_EQ(m_device.GetClassTags(), "-CCANopenParameterDevice-CParameterDevice-");
    EXPECT_TRUE(m_device.IsKindOf("CCANopenParameterDevice"));
    EXPECT_TRUE(m_device.IsKindOf("CParameterDevice"));
    // This name is a substring of the tag string, so the check holds only if whole tags between
    // the dashes are compared.
    EXPECT_FALSE(m_device.IsKindOf("CANopenParameterDevice"));
    // A plain CANopen device has no rules and no converters until they are made.
    EXPECT_TRUE(m_device.GetParameterExceptions().empty());
    EXPECT_TRUE(m_device.GetDataConverters().empty());

    const std::unique_ptr<CParameterDevice> clone = m_device.Clone();
    EXPECT_NE(dynamic_cast<CCANopenParameterDevice*>(clone.get()), nullptr);
    EXPECT_EQ(clone->GetClassTags(), m_device.GetClassTags());
    // Addresses are compared: the clone shares the wrapper and the report object with its source,
    // so both must outlive it.
    EXPECT_EQ(clone->GetCommunication(), &m_wrapper);
    EXPECT_EQ(clone->GetReportHandling(), &m_report);

    EXPECT_TRUE(m_device.CreateParameterExceptions());
    // The second call must rebuild the list, not append to it, or the size below would be 2.
    EXPECT_TRUE(m_device.CreateParameterExceptions());
    ASSERT_EQ(m_device.GetParameterExceptions().size(), 1u);
    EXPECT_NE(dynamic_cast<CPdoParameterException*>(m_device.GetParameterExceptions()[0].get()), nullptr);
}

TEST_F(CANopenParameterDeviceTest, AnswersNetworkSerialNumberAndObjectsThroughTheWrapper)
{
    CStdStr name;
    EXPECT_TRUE(m_device.GetNetworkName(name));
    EXPECT_EQ(name, "Network 0");

    // The device reads its serial number from subindex 4 of 0x1018, low byte first: 78 56 34 12
    // gives 0x12345678.
    m_model.SetObject(0x1018, 4, LittleEndian(0x12345678, 4));
    uint32_t serialNumber = 0;
    EXPECT_TRUE(m_device.GetSerialNumber(serialNumber));
    EXPECT_EQ(serialNumber, 0x12345678u);

    const uint16_t written = 0x0203;
    uint32_t code = 0;
    EXPECT_TRUE(m_device.WriteObjectData(0x3141, 2, &written, 2, &code));
    uint16_t read = 0;
    EXPECT_TRUE(m_device.ReadObjectData(0x3141, 2, &read, 2, &code));
    EXPECT_EQ(read, written);
    m_model.RefuseWrites(0x3141, 2);
    EXPECT_FALSE(m_device.WriteObjectData(0x3141, 2, &written, 2, &code));
    EXPECT_EQ(code, CObjectDeviceModel::kRefusedCode);
    // Only subindex 2 was written above, so reading subindex 3 has to fail.
    EXPECT_FALSE(m_device.ReadObjectData(0x3141, 3, &read, 2, &code));

    CStdStr text = "kept";
    EXPECT_FALSE(m_device.GetFieldbus(text));
    EXPECT_FALSE(m_device.GetControllerType(text));
    EXPECT_EQ(text, "kept");
    // No version objects: any entry is accepted and the record stays as it was.
    SVersionRecord version{1, 2, 3, 4};
    const auto identity = MakeObjectEntry(0x1018, 3, DataTypeUInt32, LittleEndian(0x01600402, 4));
    EXPECT_TRUE(m_device.GetVersionFromEntry(identity.get(), version));
    EXPECT_EQ(version.softwareVersion, 1);
    EXPECT_EQ(version.hardwareVersion, 2);
    EXPECT_EQ(version.applicationNumber, 3);
    EXPECT_EQ(version.applicationVersion, 4);
}

TEST(CANopenParameterDeviceUnbound, FailsEveryDeviceQueryWithoutAWrapper)
{
    CCANopenParameterDevice device;
    // The preset name and the nonzero serial number would reveal a failing query that still clears
    // or overwrites its output.
    CStdStr name = "kept";
    uint32_t serialNumber = 7;
    uint8_t byte = 0;
    uint32_t code = 0;
    EXPECT_FALSE(device.GetNetworkName(name));
    EXPECT_FALSE(device.GetSerialNumber(serialNumber));
    EXPECT_FALSE(device.ReadObjectData(0x1000, 0, &byte, 1, &code));
    EXPECT_FALSE(device.WriteObjectData(0x1000, 0, &byte, 1, &code));
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(serialNumber, 7u);
}
} // namespace
