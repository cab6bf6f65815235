// The Dekt helpers: the per-axis gain objects and, on the simulated drive through a handle with the
// Dekt settings, the encoder objects of the handle's "EncoderId", the analog input state and the
// touch probe of its "AxisId".
#include "core/error/ErrorCodes.h"
#include "family_gateways/dekt/ControllerGainsDekt.h"
#include "family_gateways/kora4/GatewayDriveToKora4.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Dekt = CControllerGainsDekt;
// The CiA 301 abort code for a value out of range, which the helpers also report for arguments
// they have no pattern or code for.
constexpr uint32_t kErrorValueRange = 0x06090030;

TEST(ControllerGainsDekt, GainObjectsMoveWithTheAxis)
{
    struct SCase
    {
        uint16_t controller;
        uint16_t gain;
        uint8_t axis;
        uint16_t index;
        uint16_t subIndex;
        int type;
    };
    // The index grows by 0x30 per axis: controller 20, gain 3 on axis 2 is 0x401C + 2 * 0x30 =
    // 0x407C, and controller 11, gain 10 on axis 3 is 0x401E + 3 * 0x30 = 0x40AE. Gain 110 of
    // controller 21 is the one row with type 6.
    const SCase cases[] = {
        {20, 3, 2, 0x407C, 3, 7},   {1, 1, 0, 0x4020, 1, 7},     {1, 2, 1, 0x4050, 2, 7},
        {10, 11, 0, 0x401E, 4, 7},  {11, 10, 3, 0x40AE, 3, 7},   {11, 22, 1, 0x404F, 3, 7},
        {20, 11, 1, 0x404C, 5, 7},  {21, 2, 0, 0x401D, 0x21, 7}, {21, 21, 1, 0x404D, 0x31, 7},
        {21, 101, 0, 0x401D, 1, 7}, {21, 110, 2, 0x407D, 3, 6},  {21, 124, 0, 0x401D, 0x14, 7},
    };
    for (const SCase& test : cases)
    {
        // The outputs start at 0 for each row, so a value left from the row before cannot satisfy
        // the checks.
        uint16_t index = 0;
        uint16_t subIndex = 0;
        int type = 0;
        CErrorInfo errorInfo;
        ASSERT_TRUE(Dekt::DektGainObject(test.controller, test.gain, test.axis, &index, &subIndex, &type, &errorInfo))
            << test.controller << "/" << test.gain;
        EXPECT_EQ(index, test.index) << test.controller << "/" << test.gain << " axis " << int(test.axis);
        EXPECT_EQ(subIndex, test.subIndex) << test.controller << "/" << test.gain;
        EXPECT_EQ(type, test.type) << test.controller << "/" << test.gain;
    }
    CErrorInfo errorInfo;
    uint16_t index = 0;
    // Whether a gain number exists depends on the controller: gain 3 is known for controller 20
    // above but not for controller 1.
    EXPECT_FALSE(Dekt::DektGainObject(1, 3, 0, &index, nullptr, nullptr, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kControllerGainNotSupported);
}

// A null gateway makes the helpers return false and leaves the error code at 0, so a caller has to
// check the return value and cannot rely on the error info.
TEST(ControllerGainsDekt, WithoutAGatewayNothingIsReached)
{
    CErrorInfo errorInfo;
    uint8_t edgeType = 0;
    int32_t value = 0;
    EXPECT_FALSE(Dekt::DektWriteEncoderSub1(nullptr, 1, nullptr, 0, 0, &errorInfo));
    EXPECT_FALSE(Dekt::DektSetProbeParameter(nullptr, 0, 0, nullptr, 0, 0, &errorInfo));
    EXPECT_FALSE(Dekt::DektGetProbeEdgeType(nullptr, &edgeType, nullptr, 0, 0, &errorInfo));
    EXPECT_FALSE(Dekt::DektReadAnalogInputState(nullptr, &value, 0, nullptr, 0, 0, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
}

// The encoder objects of encoders 0 and 1, the analog inputs, the nominal current of axis 1 and
// the touch probes of axes 0 and 1.
constexpr const char* kDektObjects = "Object 0x3004 1 UInt16 rw 0\n"
                                     "Object 0x3004 2 UInt32 rw 0\n"
                                     "Object 0x3004 3 UInt16 rw 0\n"
                                     "Object 0x3004 5 UInt16 rw 0\n"
                                     "Object 0x3004 8 UInt16 rw 0\n"
                                     "Object 0x300C 1 UInt16 rw 0\n"
                                     "Object 0x300C 2 UInt32 rw 0\n"
                                     "Object 0x300C 3 UInt16 rw 0x0021\n"
                                     "Object 0x300C 5 UInt16 rw 0\n"
                                     "Object 0x300C 8 UInt16 rw 0\n"
                                     "Object 0x3204 1 UInt16 rw 1\n"
                                     "Object 0x3206 1 Int16 rw 1111\n"
                                     "Object 0x3208 1 UInt16 rw 0\n"
                                     "Object 0x320A 1 Int16 rw -42\n"
                                     "Object 0x4055 3 UInt32 rw 3000\n"
                                     "Object 0x4010 1 UInt16 rw 0\n"
                                     "Object 0x4040 1 UInt16 rw 0x0001\n"
                                     "Object 0x4040 2 UInt16 rw 0\n"
                                     "Object 0x4040 3 Int32 rw 111\n"
                                     "Object 0x4040 4 Int32 rw -222\n"
                                     "Object 0x4040 6 UInt16 rw 3\n"
                                     "Object 0x4040 7 UInt16 rw 4\n";

// The manager of a handle whose layer-3 settings hold "AxisId" (2 bytes) and "EncoderId" (1
// byte), as a Dekt handle's do: it answers those two itself and runs every command on the
// simulator's handle.
class CDektSettingsManager : public CDeviceCommandSetManager
{
public:
    explicit CDektSettingsManager(CDeviceCommandSetManager& device) : CDeviceCommandSetManager(0x4B36), m_device(device)
    {
    }

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override
    {
        return m_device.ExecuteCommand(command, handle, transactionHandle);
    }

    // Layer, name and size must all match for an answer from here. A request for "AxisId" with a
    // size other than 2 goes on to the wrapped manager like any other setting.
    bool GetLayerParameter(int layer, uint32_t handle, const CStdStr& name, void* buffer, uint32_t size,
                           CErrorInfo* errorInfo) override
    {
        if (layer == Layer::Device && name == "AxisId" && size == sizeof(m_axis))
        {
            std::memcpy(buffer, &m_axis, sizeof(m_axis));
            return true;
        }
        if (layer == Layer::Device && name == "EncoderId" && size == sizeof(m_encoder))
        {
            std::memcpy(buffer, &m_encoder, sizeof(m_encoder));
            return true;
        }
        return m_device.GetLayerParameter(layer, handle, name, buffer, size, errorInfo);
    }

    // Both start at 1 so that the tests address the shifted objects, where a helper that ignored
    // the settings would hit the base objects and be noticed. Tests may change them between calls.
    uint16_t m_axis = 1;
    uint8_t m_encoder = 1;

private:
    // Not owned: the wrapped manager has to outlive this object.
    CDeviceCommandSetManager& m_device;
};

// Puts the settings manager in front of the simulator's own. Helpers called with Manager() see
// axis 1 and encoder 1, while those called with GetManager() do not get these settings. The Read
// and WriteDeviceValue calls name their object index outright, so they can check both the
// addressed object and its neighbour.
class ControllerGainsDektOnDevice : public CKora4SimulatorFixture
{
protected:
    std::string ExtraModelLines() const override { return kDektObjects; }

    void SetUp() override
    {
        CKora4SimulatorFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the next line could dereference a manager that was never created.
        if (!HasFatalFailure())
        {
            m_dekt = std::make_unique<CDektSettingsManager>(*GetManager());
        }
    }

    void TearDown() override
    {
        // The wrapper goes first, since it refers to the manager that the base fixture is about to
        // tear down.
        m_dekt.reset();
        CKora4SimulatorFixture::TearDown();
    }

    CDeviceCommandSetManager* Manager() const { return m_dekt.get(); }

    CGatewayDriveToKora4 m_gateway;
    std::unique_ptr<CDektSettingsManager> m_dekt;
};

TEST_F(ControllerGainsDektOnDevice, EncoderObjectsAreThoseOfTheHandlesEncoder)
{
    CErrorInfo errorInfo;
    // Encoder 1 lies 8 above the base object: 0x3004 + 8 = 0x300C.
    EXPECT_TRUE(Dekt::DektWriteEncoderSub1(&m_gateway, 1500, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_TRUE(Dekt::DektWriteEncoderSub2(&m_gateway, 1, 2, 3, 4, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_TRUE(Dekt::DektWriteEncoderSub5(&m_gateway, 55, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_TRUE(Dekt::DektWriteEncoderSub8(&m_gateway, 88, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x300C, 1), 1500);
    // The four counts from bit 24 down to bit 0.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x300C, 2), 0x01020304u);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x300C, 5), 55);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x300C, 8), 88);
    // The same subindex of encoder 0 must still hold its initial 0, which shows that the write
    // went to one encoder only.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3004, 5), 0);

    // A count above 255 spills into the next higher byte.
    EXPECT_TRUE(Dekt::DektWriteEncoderSub2(&m_gateway, 0, 0x1FF, 0, 0, Manager(), GetHandle(), 0, &errorInfo));
    // The count is neither clamped nor masked: 0x1FF shifted left by 16 is 0x01FF0000, so the top
    // byte reads 1 although the first count is 0.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x300C, 2), 0x01FF0000u);

    // Bit 4 of sub 3, the other bits kept.
    uint16_t flag = 9;
    // The argument 3 sets the bit and 2 clears it, taking the model's initial 0x0021 to 0x0031 and
    // back. Reading gives 1 or 0, not the 3 or 2 that was passed.
    EXPECT_TRUE(Dekt::DektSetEncoderSub3Bit4(&m_gateway, 3, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x300C, 3), 0x0031);
    EXPECT_TRUE(Dekt::DektReadEncoderSub3Bit4(&m_gateway, &flag, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(Dekt::DektSetEncoderSub3Bit4(&m_gateway, 2, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x300C, 3), 0x0021);
    EXPECT_TRUE(Dekt::DektReadEncoderSub3Bit4(&m_gateway, &flag, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(flag, 0);

    // Encoder 0 uses the base object.
    m_dekt->m_encoder = 0;
    // The same gateway and manager now reach another encoder, so the setting has to be looked up
    // on each call and not remembered from the first.
    EXPECT_TRUE(Dekt::DektWriteEncoderSub5(&m_gateway, 5, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3004, 5), 5);
}

TEST_F(ControllerGainsDektOnDevice, TheAnalogInputStateUsesTheAxisNominalCurrent)
{
    // The first case scales this value by the nominal current in 0x4055 subindex 3: 500 * 3000 /
    // 1000 = 1500.
    ASSERT_TRUE(WriteDeviceValue<int16_t>(0x6071, 0, 500));
    struct SCase
    {
        uint16_t configuration;
        bool ok;
        int32_t value;
        uint32_t error;
    };
    // Configurations 14 and 15 look for the input that is assigned function 1 or 0. The model
    // gives function 1 to the first input through 0x3204 and function 0 to the second through
    // 0x3208. Configuration 3 is refused.
    const SCase cases[] = {
        // 500 per mille of the 3000 of axis 1.
        {0, true, 1500, 0},
        // Function 1 is input 1's (0x3206), function 0 input 2's (0x320A).
        {14, true, 1111, 0},
        {15, true, -42, 0},
        {3, false, 0, kErrorValueRange},
    };
    for (const SCase& test : cases)
    {
        // Starts at 99 so that the refused configuration shows that the output is set to 0 and not
        // left alone.
        int32_t value = 99;
        CErrorInfo errorInfo;
        EXPECT_EQ(Dekt::DektReadAnalogInputState(&m_gateway, &value, test.configuration, Manager(), GetHandle(), 0,
                                                 &errorInfo),
                  test.ok)
            << test.configuration;
        EXPECT_EQ(value, test.value) << test.configuration;
        EXPECT_EQ(errorInfo.GetErrorCode(), test.error) << test.configuration;
    }
    // With function 7 on input 1 and function 0 on input 2, no input has function 1 any more.
    // Configuration 14, which worked above, now fails with a different code than an unknown
    // configuration does.
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x3204, 1, 7));
    int32_t value = 0;
    CErrorInfo errorInfo;
    EXPECT_FALSE(Dekt::DektReadAnalogInputState(&m_gateway, &value, 14, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kConfigurationNotSupported);
}

TEST_F(ControllerGainsDektOnDevice, TheTouchProbeIsTheAxissOwn)
{
    CErrorInfo errorInfo;
    // Positive edge, continuous: bits 4-5 = 0x10 and bit 1 set, bit 0 kept.
    EXPECT_TRUE(Dekt::DektSetProbeParameter(&m_gateway, 1, 0, Manager(), GetHandle(), 0, &errorInfo));
    // The model starts this object at 0x0001, so the result is 0x0001 + 0x0010 + 0x0002 = 0x0013.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x4040, 1), 0x0013);
    // The probe object of axis 0, 0x30 below that of axis 1, must stay untouched.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x4010, 1), 0x0000);
    uint8_t edgeType = 0;
    uint8_t mode = 9;
    EXPECT_TRUE(Dekt::DektGetProbeEdgeType(&m_gateway, &edgeType, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_TRUE(Dekt::DektGetProbeMode(&m_gateway, &mode, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(edgeType, 1);
    EXPECT_EQ(mode, 0);

    // An edge type without a pattern writes nothing.
    EXPECT_FALSE(Dekt::DektSetProbeParameter(&m_gateway, 3, 0, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), kErrorValueRange);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x4040, 1), 0x0013);

    // A mode without a code is written as first event only and reported.
    CErrorInfo modeErrorInfo;
    // The call succeeds and still fills the error info, so a caller that looks at the return value
    // alone misses the replaced mode. The separate error object matters because errorInfo already
    // holds the same code from the refused edge type.
    EXPECT_TRUE(Dekt::DektSetProbeParameter(&m_gateway, 0, 7, Manager(), GetHandle(), 0, &modeErrorInfo));
    EXPECT_EQ(modeErrorInfo.GetErrorCode(), kErrorValueRange);
    // Edge type 0 sets both bits 4 and 5, the fallback mode clears bit 1, and bit 0 is kept:
    // 0x0013 becomes 0x0031.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x4040, 1), 0x0031);
    EXPECT_TRUE(Dekt::DektGetProbeMode(&m_gateway, &mode, Manager(), GetHandle(), 0, &errorInfo));
    // The mode read back is the one that was written in place of 7.
    EXPECT_EQ(mode, 2);

    // Passing 0 clears bit 0 alone and leaves the edge bits: 0x0031 becomes 0x0030.
    EXPECT_TRUE(Dekt::DektModifyAxisSub1Bits(&m_gateway, 0, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x4040, 1), 0x0030);
}

TEST_F(ControllerGainsDektOnDevice, CounterAndCaptureFollowTheStoredEdges)
{
    // Only the negative edge stored: the negative counter and position of axis 1.
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x4040, 2, 0x0004));
    CErrorInfo errorInfo;
    uint16_t counter = 0;
    int32_t position = 0;
    EXPECT_TRUE(Dekt::DektReadProbeCounter(&m_gateway, &counter, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(counter, 4);
    EXPECT_TRUE(Dekt::DektReadProbeCapture(&m_gateway, 0, &position, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(position, -222);
    // Index 0 gave the negative position because it is the only one stored. Index 1 asks for a
    // second capture, which does not exist here, and is refused.
    EXPECT_FALSE(Dekt::DektReadProbeCapture(&m_gateway, 1, &position, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), kErrorValueRange);

    // Both stored, continuous: the sum.
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x4040, 1, 0x0033));
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x4040, 2, 0x0006));
    EXPECT_TRUE(Dekt::DektReadProbeCounter(&m_gateway, &counter, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(counter, 7);
    EXPECT_TRUE(Dekt::DektReadProbeCapture(&m_gateway, 1, &position, Manager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(position, -222);
}

// A handle without the settings "AxisId" and "EncoderId" addresses axis 0 and encoder 0.
TEST_F(ControllerGainsDektOnDevice, AxisAndEncoderDefaultToZero)
{
    CErrorInfo errorInfo;
    // Passes the simulator's own manager, not the wrapper. The missing settings are no error: the
    // calls succeed on 0x4010 and 0x3004, and the axis 1 object keeps its initial 0x0001.
    EXPECT_TRUE(Dekt::DektModifyAxisSub1Bits(&m_gateway, 1, GetManager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x4010, 1), 0x0001);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x4040, 1), 0x0001);
    EXPECT_TRUE(Dekt::DektWriteEncoderSub1(&m_gateway, 77, GetManager(), GetHandle(), 0, &errorInfo));
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3004, 1), 77);
}
}
