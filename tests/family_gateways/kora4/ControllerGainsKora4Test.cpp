// The Kora4 controller-gain helpers: the gain object table, the line-and-box solver of the analog
// set-point characteristics, the characteristics written to the simulated drive and the state of
// an analog input read from it.
#include "core/error/ErrorCodes.h"
#include "family_gateways/kora4/ControllerGainsKora4.h"
#include "family_gateways/kora4/GatewayDriveToKora4.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Gains = CControllerGainsKora4;
// This is the CANopen abort code for a parameter value outside its range. The tests expect it in
// two places: for a characteristic the box solver cannot reduce to two points, and for an analog
// input configuration the helper does not know.
constexpr uint32_t kErrorValueRange = 0x06090030;

// One row of the expected table: controller and gain go into GetGainObject, while index, subIndex
// and type are what it must hand back.
struct SGainCase
{
    uint16_t controller;
    uint16_t gain;
    uint16_t index;
    uint16_t subIndex;
    int type;
};

// Every pair of the gain table with its object.
const std::vector<SGainCase>& GainTable()
{
    // The lambda builds the rows once, on the first call, and the static keeps them alive, so the
    // returned reference stays valid for every test.
    static const std::vector<SGainCase> table = []
    {
        std::vector<SGainCase> rows;
        // Pairs gains[i] with subIndexes[i], so both lists must have the same length: the loop is
        // bounded by gains alone. For controller 1 the lists {1, 2} and {1, 2} give the rows 1/1
        // at 0x30A0:1 and 1/2 at 0x30A0:2.
        const auto add = [&rows](uint16_t controller, std::vector<uint16_t> gains, uint16_t index,
                                 std::vector<uint16_t> subIndexes, int type)
        {
            for (size_t i = 0; i < gains.size(); ++i)
            {
                rows.push_back({controller, gains[i], index, subIndexes[i], type});
            }
        };
        add(1, {1, 2}, 0x30A0, {1, 2}, 7);
        add(10, {1, 2, 10, 11}, 0x30A2, {1, 2, 3, 4}, 7);
        // Controller 11 shares object 0x30A2 with controller 10 for these four gains, and has the
        // gains 20 to 22 in 0x30A3 on top.
        add(11, {1, 2, 10, 11}, 0x30A2, {1, 2, 3, 4}, 7);
        add(11, {20, 21, 22}, 0x30A3, {1, 2, 3}, 7);
        add(20, {1, 2, 3, 10, 11}, 0x30A1, {1, 2, 3, 4, 5}, 7);
        // All gains of controller 21 live in the one object 0x30AE and are told apart by their
        // block of subindexes, so a wrong subindex here would address another gain of the same
        // controller.
        add(21, {1, 2, 10, 11}, 0x30AE, {0x20, 0x21, 0x22, 0x23}, 7);
        add(21, {20, 21, 22}, 0x30AE, {0x30, 0x31, 0x32}, 7);
        add(21, {101, 102}, 0x30AE, {1, 2}, 7);
        // The only row of type 6; a lookup that answered one fixed type would fail here.
        add(21, {110}, 0x30AE, {3}, 6);
        add(21, {120, 121, 122, 123, 124}, 0x30AE, {0x10, 0x11, 0x12, 0x13, 0x14}, 7);
        return rows;
    }();
    return table;
}

TEST(ControllerGainsKora4, EveryGainOfTheTableHasItsObject)
{
    for (const SGainCase& row : GainTable())
    {
        uint16_t index = 0;
        uint16_t subIndex = 0;
        int type = 0;
        CErrorInfo errorInfo;
        // A fatal check, because the three outputs mean nothing once the lookup has failed.
        ASSERT_TRUE(Gains::GetGainObject(row.controller, row.gain, &index, &subIndex, &type, &errorInfo))
            << row.controller << "/" << row.gain;
        EXPECT_EQ(index, row.index) << row.controller << "/" << row.gain;
        EXPECT_EQ(subIndex, row.subIndex) << row.controller << "/" << row.gain;
        EXPECT_EQ(type, row.type) << row.controller << "/" << row.gain;
        EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
    }
}

TEST(ControllerGainsKora4, PairsOutsideTheTableAreNotSupported)
{
    // The pairs probe different ways to miss: gains that only another controller has (10/20 exists
    // for 11, 1/3 for 20), gains just past a run (21/103, 21/125) and controllers without any row
    // (0, 2, 30).
    const std::pair<uint16_t, uint16_t> pairs[] = {{1, 3},    {10, 20}, {20, 20}, {21, 3}, {21, 103},
                                                   {21, 125}, {0, 1},   {2, 1},   {11, 3}, {30, 1}};
    for (const auto& [controller, gain] : pairs)
    {
        // A marker value: a refused lookup must leave the caller's index as it was.
        uint16_t index = 0x1234;
        CErrorInfo errorInfo;
        // The subindex and type outputs are null, so the refusal has to work without writing
        // through them.
        EXPECT_FALSE(Gains::GetGainObject(controller, gain, &index, nullptr, nullptr, &errorInfo))
            << controller << "/" << gain;
        EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kControllerGainNotSupported);
        // The code is the library's own, without a producer.
        EXPECT_EQ(errorInfo.GetProducer(), nullptr);
        EXPECT_EQ(index, 0x1234);
    }
}

struct SLineCase
{
    // The line is Y = slope * X + offset, so offset is the Y value at X = 0.
    float slope;
    int32_t offset;
    // The expected return value. In the cases below true goes with exactly two points, and false
    // with four or none.
    bool twoPoints;
    // Compared position by position, so the order counts: top edge, bottom edge, right edge, left
    // edge, leaving out the edges the line misses.
    std::vector<Gains::SPoint> points;
};

TEST(ControllerGainsKora4, TheLineMeetsTheBoxOnTheEdgesItCrosses)
{
    // The box reaches from -10000 to 10000 in X and from -5000 to 5000 in Y. For slope 0.25 and
    // offset 4000 the top edge is met at (5000 - 4000) / 0.25 = 4000 and the left edge at 0.25 *
    // -10000 + 4000 = 1500. The right edge would need Y = 6500 and the bottom edge X = -36000,
    // both outside the box.
    const SLineCase cases[] = {
        // Steep enough to leave through top and bottom.
        {1.0F, 0, true, {{5000, 5000}, {-5000, -5000}}},
        // Flat: through the right and left edges.
        {0.1F, 0, true, {{10000, 1000}, {-10000, -1000}}},
        // Through two corners: each corner counts on two edges.
        {0.5F, 0, false, {{10000, 5000}, {-10000, -5000}, {10000, 5000}, {-10000, -5000}}},
        // Shifted up: through the top edge at X = 4000 and the left edge.
        {0.25F, 4000, true, {{4000, 5000}, {-10000, 1500}}},
        // Falling line: top on the left, bottom on the right.
        {-1.0F, 0, true, {{-5000, 5000}, {5000, -5000}}},
        // Entirely above the box.
        {0.1F, 8000, false, {}},
    };
    for (const SLineCase& line : cases)
    {
        std::vector<Gains::SPoint> points;
        EXPECT_EQ(Gains::IntersectLineWithBox(line.slope, line.offset, 10000, 5000, points), line.twoPoints)
            << line.slope << " " << line.offset;
        // Fatal, so that the loop below cannot index past the end of either list.
        ASSERT_EQ(points.size(), line.points.size()) << line.slope << " " << line.offset;
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_EQ(points[i].x, line.points[i].x) << line.slope << " " << line.offset << " point " << i;
            EXPECT_EQ(points[i].y, line.points[i].y) << line.slope << " " << line.offset << " point " << i;
        }
    }
}

TEST(ControllerGainsKora4, ANearlyFlatLineStaysInRange)
{
    // The top and bottom edges lie far outside the 32-bit range; they are no candidates.
    std::vector<Gains::SPoint> points;
    // The top edge would be met at about 4900 / 1e-12 = 4.9e15, while a 32-bit integer ends near
    // 2.1e9. Converting such a float to an integer is undefined in C++, so the range has to be
    // judged before the conversion.
    EXPECT_TRUE(Gains::IntersectLineWithBox(1e-12F, 100, 10000, 5000, points));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].x, 10000);
    EXPECT_EQ(points[0].y, 100);
    EXPECT_EQ(points[1].x, -10000);
}

TEST(ControllerGainsKora4, WithoutAGatewayNothingIsRead)
{
    int32_t value = 1;
    CErrorInfo errorInfo;
    // The three calls share one errorInfo, so the single check at the end covers them all: a
    // missing gateway gives false but no error code.
    EXPECT_FALSE(Gains::ReadAnalogInputState(nullptr, &value, 0, nullptr, 0, 0, &errorInfo));
    EXPECT_FALSE(Gains::SetAnalogCurrentCharacteristic(nullptr, 1.0F, 0, nullptr, 0, 0, &errorInfo));
    uint16_t counter = 0;
    EXPECT_FALSE(Gains::ReadProbeCounter(nullptr, &counter, nullptr, 0, 0, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
}

// The objects of the analog inputs and the set-point characteristics.
constexpr const char* kAnalogObjects = "Object 0x3001 1 UInt32 rw 2000\n"
                                       "Object 0x3001 2 UInt32 rw 5000\n"
                                       "Object 0x6071 0 Int16 rw 0\n"
                                       "Object 0x6080 0 UInt32 rw 5000\n"
                                       "Object 0x60A9 0 UInt32 rw 0\n"
                                       "Object 0x3160 1 Int16 rw 0\n"
                                       "Object 0x3160 2 Int16 rw 0\n"
                                       "Object 0x3161 1 UInt8 rw 0\n"
                                       "Object 0x3161 2 UInt8 rw 0\n"
                                       "Object 0x3170 1 Int32 rw 7\n"
                                       "Object 0x3170 2 Int32 rw 7\n"
                                       "Object 0x3170 3 Int32 rw 7\n"
                                       "Object 0x3170 4 Int32 rw 7\n"
                                       "Object 0x3171 1 Int32 rw 7\n"
                                       "Object 0x3171 2 Int32 rw 7\n"
                                       "Object 0x3171 3 Int32 rw 7\n"
                                       "Object 0x3171 4 Int32 rw 7\n";

// Runs the helpers against the simulated drive extended by the analog objects. The wrappers below
// supply the gateway, manager and handle, so a test passes only the values it varies.
class ControllerGainsKora4OnDevice : public CKora4SimulatorFixture
{
protected:
    // The characteristic objects start with 7 in each subindex, a value no expected characteristic
    // contains, so a test can tell "not written" from "written".
    std::string ExtraModelLines() const override { return kAnalogObjects; }

    // Returns the subindexes 1 to 4 in order, which hold X1, Y1, X2, Y2 of the two points.
    std::vector<int32_t> Characteristic(uint16_t index)
    {
        std::vector<int32_t> values;
        for (uint8_t subIndex = 1; subIndex <= 4; ++subIndex)
        {
            values.push_back(ReadDeviceValue<int32_t>(index, subIndex));
        }
        return values;
    }

    bool SetCurrent(float scaling, int32_t offset, CErrorInfo& errorInfo)
    {
        return Gains::SetAnalogCurrentCharacteristic(&m_gateway, scaling, offset, GetManager(), GetHandle(), 0,
                                                     &errorInfo);
    }
    bool SetVelocity(float scaling, int32_t offset, CErrorInfo& errorInfo)
    {
        return Gains::SetAnalogVelocityCharacteristic(&m_gateway, scaling, offset, GetManager(), GetHandle(), 0,
                                                      &errorInfo);
    }
    // The value is taken by reference so that a test can preset it and see what a refused read
    // leaves there.
    bool ReadState(uint16_t configuration, int32_t& value, CErrorInfo& errorInfo)
    {
        return Gains::ReadAnalogInputState(&m_gateway, &value, configuration, GetManager(), GetHandle(), 0, &errorInfo);
    }

    CGatewayDriveToKora4 m_gateway;
};

TEST_F(ControllerGainsKora4OnDevice, TheCurrentCharacteristicTakesTheTwoPointsInAscendingX)
{
    struct SCase
    {
        float scaling;
        int32_t offset;
        std::vector<int32_t> expected;
    };
    // Scaling counts per volt while X is in millivolts, so the slope is scaling / 1000: 100 gives
    // 0.1 and Y = 1000 at X = 10000. A scaling of 1000 reaches the limit of 5000 (object 0x3001:2)
    // already at X = 5000. The solver lists the top edge first, so for a rising line the points
    // must be swapped before writing.
    const SCase cases[] = {
        {100.0F, 0, {-10000, -1000, 10000, 1000}},
        {1000.0F, 0, {-5000, -5000, 5000, 5000}},
        {-1000.0F, 0, {-5000, 5000, 5000, -5000}},
        // No slope: flat at the offset, limited to the current limit.
        {0.0F, 8000, {-10000, 5000, 10000, 5000}},
        {0.0F, -300, {-10000, -300, 10000, -300}},
    };
    for (const SCase& test : cases)
    {
        CErrorInfo errorInfo;
        EXPECT_TRUE(SetCurrent(test.scaling, test.offset, errorInfo)) << test.scaling << " " << test.offset;
        EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
        EXPECT_EQ(Characteristic(0x3170), test.expected) << test.scaling << " " << test.offset;
    }
    // The velocity characteristic is not touched.
    EXPECT_EQ(Characteristic(0x3171), (std::vector<int32_t>{7, 7, 7, 7}));
}

TEST_F(ControllerGainsKora4OnDevice, ALineThroughACornerIsRefusedWithoutWriting)
{
    CErrorInfo errorInfo;
    // A scaling of 500 is the slope 0.5, which runs through (10000, 5000) and (-10000, -5000).
    // Each corner counts on two edges, the solver reports four points instead of two, and all four
    // subindexes must keep their 7.
    EXPECT_FALSE(SetCurrent(500.0F, 0, errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), kErrorValueRange);
    EXPECT_EQ(Characteristic(0x3170), (std::vector<int32_t>{7, 7, 7, 7}));
}

TEST_F(ControllerGainsKora4OnDevice, VelocityValuesAreWrittenInTheDevicesVelocityUnit)
{
    struct SCase
    {
        // Written to 0x60A9 before the call. The top byte is a signed power of ten: 0xFD is -3,
        // 0x02 is 2 and 0xF7 is -9.
        uint32_t siUnit;
        float scaling;
        int32_t offset;
        std::vector<int32_t> expected;
    };
    // The line is first cut at the limit and only then converted, Y being divided by ten to the
    // exponent. With exponent -3 the cut at 5000 therefore becomes 5000000, and with exponent 2 an
    // offset of 1250 becomes 12.5 and is stored as 12.
    const SCase cases[] = {
        // Exponent -3: a Y of 12 becomes 12000; the X values keep their millivolts.
        {0xFD000000, 0.0F, 12, {-10000, 12000, 10000, 12000}},
        {0xFD000000, 1000.0F, 0, {-5000, -5000000, 5000, 5000000}},
        {0x00000000, 1000.0F, 0, {-5000, -5000, 5000, 5000}},
        // Exponent 2: hundredths, truncated.
        {0x02000000, 0.0F, 1250, {-10000, 12, 10000, 12}},
        // Exponent -9 would leave the 32-bit range: limited.
        {0xF7000000,
         0.0F,
         -5000,
         {-10000, std::numeric_limits<int32_t>::min(), 10000, std::numeric_limits<int32_t>::min()}},
    };
    for (const SCase& test : cases)
    {
        // The unit stays in the drive between cases, so each case has to write its own; going on
        // after a failed write would test the previous unit.
        ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x60A9, 0, test.siUnit));
        CErrorInfo errorInfo;
        EXPECT_TRUE(SetVelocity(test.scaling, test.offset, errorInfo)) << std::hex << test.siUnit;
        EXPECT_EQ(Characteristic(0x3171), test.expected) << std::hex << test.siUnit;
    }
}

TEST_F(ControllerGainsKora4OnDevice, TheAnalogInputStateFollowsTheConfiguration)
{
    // Gives each source its own value, so that an answer shows where it was read. 0x3160 holds the
    // values of the two inputs and 0x3161 their functions under the same subindex.
    ASSERT_TRUE(WriteDeviceValue<int16_t>(0x6071, 0, -500));
    ASSERT_TRUE(WriteDeviceValue<int16_t>(0x3160, 1, 1111));
    ASSERT_TRUE(WriteDeviceValue<int16_t>(0x3160, 2, -300));
    ASSERT_TRUE(WriteDeviceValue<uint8_t>(0x3161, 1, 0));
    ASSERT_TRUE(WriteDeviceValue<uint8_t>(0x3161, 2, 1));

    struct SCase
    {
        uint16_t configuration;
        bool ok;
        int32_t value;
        uint32_t error;
    };
    // Configuration 0 is worked out as -500 * 2000 / 1000 = -1000, with the 2000 from 0x3001:1.
    // Configurations 14 and 15 search 0x3161 for function 1 and function 0 and return the value of
    // the input that has it.
    const SCase cases[] = {
        // Target torque -500 per mille of a nominal current of 2000.
        {0, true, -1000, 0},
        // The drive's own velocity demand (the simulated drive stands still).
        {1, true, ReadDeviceValue<int32_t>(0x606B, 0), 0},
        // Function 1 is the second input's, function 0 the first's.
        {14, true, -300, 0},
        {15, true, 1111, 0},
        {2, false, 0, kErrorValueRange},
        {13, false, 0, kErrorValueRange},
    };
    for (const SCase& test : cases)
    {
        // The refused cases expect 0 rather than 99, so the helper itself must clear the output
        // even when it fails.
        int32_t value = 99;
        CErrorInfo errorInfo;
        EXPECT_EQ(ReadState(test.configuration, value, errorInfo), test.ok) << test.configuration;
        EXPECT_EQ(value, test.value) << test.configuration;
        EXPECT_EQ(errorInfo.GetErrorCode(), test.error) << test.configuration;
    }

    // No input with the function sought.
    ASSERT_TRUE(WriteDeviceValue<uint8_t>(0x3161, 2, 8));
    int32_t value = 0;
    CErrorInfo errorInfo;
    // Input 1 still has function 0, so the search for function 1 runs through both inputs without
    // a match. This is reported differently from an unknown configuration, which gives the value
    // range error.
    EXPECT_FALSE(ReadState(14, value, errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kConfigurationNotSupported);
}

// A drive whose current limit cannot be read.
class ControllerGainsKora4WithoutLimit : public ControllerGainsKora4OnDevice
{
protected:
    // The object is already listed as rw in kAnalogObjects; the test depends on the appended wo
    // line taking effect over it.
    std::string ExtraModelLines() const override
    {
        return std::string(kAnalogObjects) + "Object 0x3001 2 UInt32 wo 5000\n";
    }
};

TEST_F(ControllerGainsKora4WithoutLimit, AnUnreadableLimitGivesAFlatCharacteristicAtZero)
{
    CErrorInfo errorInfo;
    // With a readable limit this line would run from -200 to 1800. The failed read counts as a
    // limit of 0 instead, which flattens both Y values, and its error does not reach the caller.
    EXPECT_TRUE(SetCurrent(100.0F, 800, errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0u);
    EXPECT_EQ(Characteristic(0x3170), (std::vector<int32_t>{-10000, 0, 10000, 0}));
}
}
