// The Torv and Vinto device models in-process: the CiA 402 drive with its axis, the I/O function
// codes refused above the simulator's knob, the parameter sets of 0x2110, the interpolated-position
// buffer and the reset through 0x1F51; and the Kora2 model's data recorder on the same fixture.
#include "simulator/SimAbortCodes.h"
#include "simulator/SimConfigFile.h"
#include "simulator/SimDeviceFactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace
{
// The added newline keeps the first extra line apart from the model's last line, even when the
// file does not end in one.
std::string GetModelText(const std::string& model, const std::string& extraLines)
{
    std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + model);
    std::stringstream text;
    text << file.rdbuf();
    return text.str() + "\n" + extraLines;
}

// The parameter is the file name of a model, so each test body runs once for every model its suite
// is instantiated with.
class TorvDevice : public ::testing::TestWithParam<const char*>
{
protected:
    // A failed ASSERT leaves only the function it stands in; the wrapper passes the failure on,
    // and gtest then skips the test body.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(CreateDevice("")); }

    // The model of the test's family with these lines after it.
    void CreateDevice(const std::string& extraLines)
    {
        CSimDeviceConfig config;
        CStdStr error;
        ASSERT_TRUE(CSimConfigFile::Parse(GetModelText(GetParam(), extraLines), GetParam(), config, error)) << error;
        // Assigning to m_device destroys the device made before, so a test that calls CreateDevice
        // again starts from configured values.
        m_device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
        ASSERT_NE(m_device, nullptr) << error;
    }

    // Sends the low size bytes of value, lowest first, and returns the device's abort code, 0
    // meaning accepted. Negative numbers are passed as two's complement of the object's width,
    // such as 0xFFFFFFFB for -5 in four bytes.
    uint32_t Write(uint16_t index, uint8_t subIndex, uint64_t value, size_t size)
    {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < size; ++i)
        {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
        return m_device->WriteObject(index, subIndex, bytes);
    }

    // Rebuilds the number from the last byte down, so E8 03 00 00 gives 1000. The result is not
    // sign-extended, and an object longer than eight bytes would lose its upper part.
    uint64_t Read(uint16_t index, uint8_t subIndex)
    {
        std::vector<uint8_t> value;
        EXPECT_EQ(m_device->ReadObject(index, subIndex, value), 0u) << std::hex << index << ":" << int(subIndex);
        uint64_t number = 0;
        for (size_t i = value.size(); i > 0; --i)
        {
            number = (number << 8) | value[i - 1];
        }
        return number;
    }

    // Takes the CiA 402 drive from switch on disabled through ready to switch on (0x06) to
    // operation enabled (0x0F), which the statusword shows as 0x27 under the mask 0x6F.
    // Controlword bit 4 is left low, so a later write that sets it is a rising edge.
    void EnableOperation()
    {
        ASSERT_EQ(Write(0x6040, 0, 0x06, 2), 0u);
        ASSERT_EQ(Write(0x6040, 0, 0x0F, 2), 0u);
        ASSERT_EQ(Read(0x6041, 0) & 0x6F, 0x27u);
    }

    std::unique_ptr<CSimDevice> m_device;
};

constexpr uint32_t kSave = 0x65766173;
constexpr uint32_t kLoad = 0x64616F6C;
} // namespace

TEST_P(TorvDevice, SerialNumberObjectIsTheFamilys)
{
    const bool vinto = std::string(GetParam()) == "vinto.sim";
    std::vector<uint8_t> value;
    // Both reads share one vector and exactly one of them may succeed. The size check below
    // therefore also needs the refused read on Torv, which comes second, to leave the eight bytes
    // in place.
    EXPECT_EQ(m_device->ReadObject(0x2004, 0, value) == 0, !vinto);
    EXPECT_EQ(m_device->ReadObject(0x2100, 1, value) == 0, vinto);
    EXPECT_EQ(value.size(), 8u);
}

TEST_P(TorvDevice, ProfilePositionMoveAndHomingRunTheAxis)
{
    // Under the mask 0x4F, 0x40 is the CiA 402 state switch on disabled, where the drive starts.
    ASSERT_EQ(Read(0x6041, 0) & 0x4F, 0x40u);
    EnableOperation();
    ASSERT_EQ(Write(0x607A, 0, 1000, 4), 0u);
    ASSERT_EQ(Write(0x6040, 0, 0x0F, 2), 0u);
    // 0x7F adds bits 4, 5 and 6 to 0x0F: new set-point, change at once, and relative target. From
    // position 0 the relative 1000 ends at 1000.
    ASSERT_EQ(Write(0x6040, 0, 0x7F, 2), 0u);
    EXPECT_EQ(Read(0x6041, 0) & 0x0400, 0u) << "on its way";
    // 1000 units at the profile velocity of 1000 per second.
    m_device->Advance(2000000);
    // The move needs about one second and the device clock, counted in microseconds, has been
    // taken to two.
    EXPECT_EQ(Read(0x6064, 0), 1000u);
    EXPECT_NE(Read(0x6041, 0) & 0x0400, 0u) << "target reached";

    // Homing ends at the home position 0x2081.
    ASSERT_EQ(Write(0x2081, 0, 250, 4), 0u);
    ASSERT_EQ(Write(0x6060, 0, 6, 1), 0u);
    EXPECT_EQ(Read(0x6061, 0), 6u);
    // Lowers bit 4, still set from the 0x7F of the move, so that the 0x1F that follows is a rising
    // edge and starts homing.
    ASSERT_EQ(Write(0x6040, 0, 0x0F, 2), 0u);
    ASSERT_EQ(Write(0x6040, 0, 0x1F, 2), 0u);
    // Time is not advanced after the start, so homing has to finish within the controlword write
    // itself.
    EXPECT_EQ(Read(0x6064, 0), 250u);
    EXPECT_NE(Read(0x6041, 0) & 0x1000, 0u) << "homing attained";
}

TEST_P(TorvDevice, DeviceErrorLeadsToFault)
{
    EnableOperation();
    // Writing the error code 0x2310 here makes the simulated device raise that error: the drive
    // goes to fault (0x08) and the error history 0x1003 counts one entry.
    ASSERT_EQ(Write(0x5F00, 1, 0x2310, 4), 0u);
    EXPECT_EQ(Read(0x6041, 0) & 0x4F, 0x08u);
    EXPECT_EQ(Read(0x1003, 0), 1u);
    // Bit 7 rises, as the last controlword was 0x0F. That resets the fault and leads to switch on
    // disabled, not back to operation enabled.
    ASSERT_EQ(Write(0x6040, 0, 0x80, 2), 0u);
    EXPECT_EQ(Read(0x6041, 0) & 0x4F, 0x40u);
}

TEST_P(TorvDevice, FunctionCodesAboveTheKnobAreRefused)
{
    // The limit is inclusive: with 11 set, codes 15 and 12 are refused for each of the three
    // objects and 11 itself is taken.
    ASSERT_EQ(Write(0x5F10, 0, 11, 2), 0u);
    for (uint16_t index : {0x3142, 0x3151, 0x3161})
    {
        EXPECT_EQ(Write(index, 1, 15, 2), kSimAbortValueTooHigh) << std::hex << index;
        EXPECT_EQ(Write(index, 1, 12, 2), kSimAbortValueTooHigh) << std::hex << index;
        EXPECT_EQ(Write(index, 1, 11, 2), 0u) << std::hex << index;
        EXPECT_EQ(Read(index, 1), 11u);
    }
    // Other objects do not care about the knob.
    EXPECT_EQ(Write(0x2078, 1, 15, 2), 0u);
}

TEST_P(TorvDevice, ParameterSetsStoreAndLoadTheParameters)
{
    ASSERT_EQ(Write(0x6081, 0, 7, 4), 0u);
    // Sub 3 selects the set that the following store (sub 1) and load (sub 2) work on.
    ASSERT_EQ(Write(0x2110, 3, 2, 1), 0u);
    ASSERT_EQ(Write(0x2110, 1, kSave, 4), 0u);
    // Changes the live value after the store, so that reading 7 later can only come from loading
    // set 2.
    ASSERT_EQ(Write(0x6081, 0, 9, 4), 0u);

    ASSERT_EQ(Write(0x2110, 2, kLoad, 4), 0u);
    EXPECT_EQ(Read(0x6081, 0), 7u) << "set 2";
    // A set never stored holds the configured values.
    ASSERT_EQ(Write(0x2110, 3, 1, 1), 0u);
    ASSERT_EQ(Write(0x2110, 2, kLoad, 4), 0u);
    EXPECT_EQ(Read(0x6081, 0), 1000u) << "set 1";

    // Each command takes only its own signature: "load" does not store and "save" does not load.
    // Set number 4 is beyond the range.
    EXPECT_EQ(Write(0x2110, 1, kLoad, 4), kSimAbortStore);
    EXPECT_EQ(Write(0x2110, 2, kSave, 4), kSimAbortStore);
    EXPECT_EQ(Write(0x2110, 3, 4, 1), kSimAbortValueTooHigh);
}

TEST_P(TorvDevice, InterpolatedPositionBufferFillsAndClears)
{
    // The extra lines give a small buffer of three entries and an overflow warning limit of 1, so
    // a few writes reach every state.
    ASSERT_NO_FATAL_FAILURE(CreateDevice("Object 0x60C4 1 UInt32 ro 3\n"
                                         "Object 0x20C4 3 UInt16 rw 1\n"));
    EXPECT_EQ(Read(0x60C4, 2), 3u);
    EXPECT_EQ(Read(0x20C4, 1), 0x0001u) << "underflow warning while empty";
    ASSERT_EQ(Write(0x20C1, 0, 0x0AFFFFFE00001000, 8), 0u);
    ASSERT_EQ(Write(0x20C1, 0, 0x0AFFFFFE00001000, 8), 0u);
    // Two of three places are taken: one is free, the underflow warning has gone and the overflow
    // warning is on.
    EXPECT_EQ(Read(0x60C4, 2), 1u);
    EXPECT_EQ(Read(0x20C4, 1), 0x0002u) << "overflow warning above its limit";
    ASSERT_EQ(Write(0x20C1, 0, 0, 8), 0u);
    EXPECT_EQ(Write(0x20C1, 0, 0, 8), kSimAbortDeviceState) << "full";
    // The refused fourth entry adds the error bit 0x0200 to the warning 0x0002 that was already
    // there.
    EXPECT_EQ(Read(0x20C4, 1), 0x0202u) << "overflow error";

    // Writing 0 empties the buffer, clears the overflow error and disables input; entries are
    // refused until 1 is written.
    ASSERT_EQ(Write(0x60C4, 6, 0, 1), 0u);
    EXPECT_EQ(Read(0x60C4, 2), 3u);
    EXPECT_EQ(Read(0x20C4, 1), 0x0001u);
    EXPECT_EQ(Write(0x20C1, 0, 0, 8), kSimAbortDeviceState) << "disabled";
    ASSERT_EQ(Write(0x60C4, 6, 1, 1), 0u);
    EXPECT_EQ(Write(0x20C1, 0, 0, 8), 0u);

    // The trajectory runs on a rising set-point bit in the interpolated position mode.
    ASSERT_EQ(Write(0x6060, 0, 7, 1), 0u);
    EnableOperation();
    // EnableOperation left bit 4 low, so 0x1F raises it and bit 15 of the buffer status shows the
    // running trajectory.
    ASSERT_EQ(Write(0x6040, 0, 0x1F, 2), 0u);
    EXPECT_NE(Read(0x20C4, 1) & 0x8000, 0u);
    // 0x010F sets the halt bit 8 and drops bit 4 in one write; after it the trajectory must no
    // longer be active.
    ASSERT_EQ(Write(0x6040, 0, 0x010F, 2), 0u);
    EXPECT_EQ(Read(0x20C4, 1) & 0x8000, 0u);
}

TEST_P(TorvDevice, ProgramControlResetsTheDevice)
{
    EnableOperation();
    ASSERT_EQ(Write(0x6081, 0, 5, 4), 0u);
    ASSERT_EQ(Write(0x1F51, 1, 2, 4), 0u);
    EXPECT_EQ(m_device->GetResetCount(), 1u);
    // The reset brings back the configured 1000 in place of the 5 written above, and the drive
    // leaves operation enabled.
    EXPECT_EQ(Read(0x6081, 0), 1000u);
    EXPECT_EQ(Read(0x6041, 0) & 0x4F, 0x40u);
}

// The name generator cuts at the dot, "torv.sim" becoming "torv", because gtest accepts only
// letters, digits and underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(Families, TorvDevice, ::testing::Values("torv.sim", "vinto.sim"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param).substr(0, std::string(info.param).find('.')); });

namespace
{
// The same in-process fixture on the Kora2 model.
using Kora2Device = TorvDevice;
}

TEST_P(Kora2Device, RecorderKeepsThePrecedingSamplesAndStopsWhenFull)
{
    ASSERT_NO_FATAL_FAILURE(CreateDevice("Object 0x2018 0 UInt16 ro 4\n"));
    // Every 1 ms: channel 1 the target position (signed), channel 2 the 16-bit 0x2200 sub 2; two
    // samples kept before the trigger.
    for (const auto& [index, subIndex, value] : {std::tuple{0x2012, 0, 10}, {0x2013, 0, 2}, {0x2014, 0, 2},
                                                 {0x2015, 1, 0x607A}, {0x2016, 1, 0}, {0x2015, 2, 0x2200},
                                                 {0x2016, 2, 2}})
    {
        // 0x2015 and 0x2016 hold the index and sub-index of the object a channel records, with the
        // channel number as their own sub-index.
        ASSERT_EQ(Write(static_cast<uint16_t>(index), static_cast<uint8_t>(subIndex), value, 2), 0u);
    }
    ASSERT_EQ(Write(0x607A, 0, 0xFFFFFFFB, 4), 0u);
    ASSERT_EQ(Write(0x2200, 2, 0x1234, 2), 0u);
    constexpr uint64_t kStart = 1000000;
    // Advance takes a point in time, not a step, so later calls add to kStart. Recording starts
    // from this time.
    m_device->Advance(kStart);
    ASSERT_EQ(Write(0x2010, 0, 1, 2), 0u);
    EXPECT_EQ(Read(0x2017, 0), 0x1u) << "running";
    // Samples at 0, 1 and 2 ms: the oldest is dropped before the trigger.
    m_device->Advance(kStart + 2500);
    EXPECT_EQ(Read(0x2019, 0), 2u);
    // Falls between the samples at 2 and 3 ms, so those before the trigger hold -5 and those after
    // it 7.
    ASSERT_EQ(Write(0x607A, 0, 7, 4), 0u);
    ASSERT_EQ(Write(0x2010, 0, 2, 2), 0u);
    EXPECT_EQ(Read(0x2017, 0), 0x3u) << "running and triggered";
    // The samples at 3 and 4 ms fill the buffer; the recorder stops there.
    m_device->Advance(kStart + 10000);
    // Two preceding and two later samples fill the four places at 4 ms, so the time up to 10 ms
    // adds nothing.
    EXPECT_EQ(Read(0x2017, 0), 0x2u) << "stopped after the trigger";
    EXPECT_EQ(Read(0x2019, 0), 4u);
    EXPECT_EQ(Read(0x201A, 0), 0u);
    std::vector<uint8_t> buffer;
    ASSERT_EQ(m_device->ReadObject(0x201B, 0, buffer), 0u);
    // A sample takes four bytes for each channel, low byte first: -5 is FB FF FF FF, and the
    // 16-bit 0x1234 is widened to 34 12 00 00.
    const std::vector<uint8_t> before = {0xFB, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00};
    const std::vector<uint8_t> after = {0x07, 0x00, 0x00, 0x00, 0x34, 0x12, 0x00, 0x00};
    std::vector<uint8_t> expected;
    for (const auto* sample : {&before, &before, &after, &after})
    {
        expected.insert(expected.end(), sample->begin(), sample->end());
    }
    EXPECT_EQ(buffer, expected);

    // A new start forgets the samples; the stop keeps them.
    ASSERT_EQ(Write(0x2010, 0, 1, 2), 0u);
    // Samples are taken as time advances, so the count is 0 right after the start. Going on to
    // 10.5 ms then takes the one sample due at 10 ms.
    EXPECT_EQ(Read(0x2019, 0), 0u);
    m_device->Advance(kStart + 10500);
    ASSERT_EQ(Write(0x2010, 0, 0xFFFE, 2), 0u);
    // 0xFFFE has bit 1 set, yet the stop must not count as a trigger, so both status bits read 0.
    EXPECT_EQ(Read(0x2017, 0), 0x0u);
    EXPECT_EQ(Read(0x2019, 0), 1u);
}

// The alias shares the fixture's code, but gtest registers tests under the name given to TEST_P,
// so the recorder test runs on this model only and the tests above do not.
INSTANTIATE_TEST_SUITE_P(Family, Kora2Device, ::testing::Values("kora2.sim"));
