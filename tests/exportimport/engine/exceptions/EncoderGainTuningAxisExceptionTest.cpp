/*
 * Runs five download rules against an in-memory device and compares the writes it receives, in
 * order and with their widths, with the expected ones; refused objects and progress are checked
 * where they matter. Some tests register the rule with AddRule and run a whole Download, so
 * entries the rule does not claim take part too. The others build the rule themselves and drive it
 * by hand: communication first, then the claims, then the dictionary if the rule compares file
 * values, then Execute. Two tables supply the cases for the rules whose writes depend on what the
 * device answers.
 */
#include "exportimport/engine/exceptions/AxisDataException.h"
#include "exportimport/engine/exceptions/BrelModesOfOperationParameterException.h"
#include "exportimport/engine/exceptions/Kora4SsiAbsoluteEncoderException.h"
#include "exportimport/engine/exceptions/PraxTuningOutputParameterException.h"
#include "exportimport/engine/exceptions/QuelCurrentControllerGainException.h"
#include "core/command/KmxCommandIds.h"
#include "parameters/model/ParameterEntry.h"
#include "tests/exportimport/engine/exceptions/RuleFixture.h"
#include "tests/parameters/model/ParameterTestTypes.h"

#include <optional>

using namespace ruletest;

namespace
{
struct SEncoderCase
{
    // Becomes part of the test's name, so it must be unique and hold nothing but letters, digits
    // and underscores.
    const char* name;
    uint16_t softwareVersion;
    // The device's versions cannot be read.
    bool versionsFail;
    // An empty value means the file has no such entry. A case must set at least one of the two,
    // because without sub-index 2 the test offers sub-index 11 unconditionally.
    std::optional<uint32_t> subIndex2;
    std::optional<uint32_t> subIndex11;
    // The writes expected in this order; object, value and width all count.
    std::vector<SWrite> writes;
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const SEncoderCase& test, std::ostream* stream)
{
    *stream << test.name;
}

// The derived value is bits 8 to 23 of sub-index 2: 0x00123456 shifted right by 8 gives 0x1234,
// and 0xFF9876AB gives 0xFF9876, of which the low sixteen bits 0x9876 remain. 0x015F and 0x0160
// sit on either side of the version from which the rule derives it.
const SEncoderCase kEncoderCases[] = {
    {"OlderFirmwareWritesOnlySubIndex2", 0x015F, false, 0x00123456, std::nullopt, {Write(0x3012, 2, 0x00123456, 4)}},
    {"NewerFirmwareDerivesSubIndex11", 0x0160, false, 0x00123456, std::nullopt,
     {Write(0x3012, 2, 0x00123456, 4), Write(0x3012, 11, 0x00001234, 4)}},
    {"DerivedValueKeepsSixteenBits", 0x0170, false, 0xFF9876AB, std::nullopt,
     {Write(0x3012, 2, 0xFF9876AB, 4), Write(0x3012, 11, 0x00009876, 4)}},
    {"UnknownFirmwareDerivesNothing", 0x0170, true, 0x00123456, std::nullopt, {Write(0x3012, 2, 0x00123456, 4)}},
    {"FilesSubIndex11WhateverTheFirmware", 0x015F, false, 0x00123456, 0x77,
     {Write(0x3012, 2, 0x00123456, 4), Write(0x3012, 11, 0x77, 4)}},
    {"SubIndex11Alone", 0x0170, false, std::nullopt, 0x77, {Write(0x3012, 11, 0x77, 4)}},
};

class Kora4SsiAbsoluteEncoderExceptionTest : public RuleTest, public ::testing::WithParamInterface<SEncoderCase>
{
};

TEST_P(Kora4SsiAbsoluteEncoderExceptionTest, WritesSubIndex2ThenSubIndex11)
{
    const SEncoderCase& test = GetParam();
    AddRule<CKora4SsiAbsoluteEncoderException>();
    // The rule's choice depends on this version, so it has to be in place before Download.
    m_model.m_versions[0] = test.softwareVersion;
    if (test.versionsFail)
    {
        // The case's version 0x0170 would derive sub-index 11 if it could be read, so a missing
        // second write shows that a failed read counts as too old.
        m_model.FailCommand(KmxCommandId::Device::kGetVersion, 0x10000001);
    }
    // Both entries are built for each case; one made from the fallback 0 is not offered, since the
    // choice below goes by the optionals.
    const auto subIndex11 = MakeObjectEntry(0x3012, 11, DataTypeUInt32, LittleEndian(test.subIndex11.value_or(0), 4));
    const auto subIndex2 = MakeObjectEntry(0x3012, 2, DataTypeUInt32, LittleEndian(test.subIndex2.value_or(0), 4));
    // Sub-index 11 listed first is still written after sub-index 2.
    if (test.subIndex2 && test.subIndex11)
    {
        EXPECT_TRUE(Download({subIndex11.get(), subIndex2.get()}));
    }
    else
    {
        EXPECT_TRUE(Download({test.subIndex2 ? subIndex2.get() : subIndex11.get()}));
    }
    EXPECT_EQ(TakeWrites(), test.writes);
}

INSTANTIATE_TEST_SUITE_P(Kora4SsiAbsoluteEncoderExceptionTest, Kora4SsiAbsoluteEncoderExceptionTest,
                         ::testing::ValuesIn(kEncoderCases),
                         [](const ::testing::TestParamInfo<SEncoderCase>& info) { return info.param.name; });

class DeviceRuleTest : public RuleTest
{
};

// A refused first write must not stop the second: the derived value comes from the file's entry
// and not from what the device accepted. Download still returns failure. No version is set here,
// so the test relies on the model's preset one being new enough to derive.
TEST_F(DeviceRuleTest, RefusedEncoderSettingIsReportedAndTheDerivedOneStillWritten)
{
    AddRule<CKora4SsiAbsoluteEncoderException>();
    m_model.RefuseWrites(0x3012, 2);
    const auto subIndex2 = MakeObjectEntry(0x3012, 2, DataTypeUInt32, LittleEndian(0x00123456, 4));
    EXPECT_FALSE(Download({subIndex2.get()}));
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Write(0x3012, 2, 0x00123456, 4), Write(0x3012, 11, 0x1234, 4)}));
    EXPECT_EQ(ErrorObjects(), (std::vector<std::pair<uint16_t, uint8_t>>{{0x3012, 2}}));
    // The derived entry takes a step of its own beyond the one claim, then the final position.
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{1000, 2000, 1000}));
}

struct SGainCase
{
    const char* name;
    // The device's motor data (none: the device has no such object).
    std::optional<std::vector<uint8_t>> deviceSubIndex1;
    // If empty, SetObject is not called, and the rule's read of this sub-index has nothing to
    // compare with.
    std::optional<std::vector<uint8_t>> deviceSubIndex2;
    // The file's motor data sub-index 1 (the file's sub-index 2 is 0x0203 in two bytes).
    std::optional<std::vector<uint8_t>> fileSubIndex1;
    // Whether the two gains reach the device. The rule returns success either way, so the writes
    // are what tells the cases apart.
    bool written;
};

void PrintTo(const SGainCase& test, std::ostream* stream)
{
    *stream << test.name;
}

// The first row meets every condition: both device values equal the file's, in four and two bytes.
// Each following row breaks one of them, and a single broken condition is enough to withhold both
// gains.
const SGainCase kGainCases[] = {
    {"SameMotorData", LittleEndian(0x01020304, 4), LittleEndian(0x0203, 2), LittleEndian(0x01020304, 4), true},
    {"OtherFirstValue", LittleEndian(0x01020305, 4), LittleEndian(0x0203, 2), LittleEndian(0x01020304, 4), false},
    {"OtherSecondValue", LittleEndian(0x01020304, 4), LittleEndian(0x0204, 2), LittleEndian(0x01020304, 4), false},
    {"DeviceLacksTheSecondValue", LittleEndian(0x01020304, 4), std::nullopt, LittleEndian(0x01020304, 4), false},
    {"FileLacksTheFirstValue", LittleEndian(0x01020304, 4), LittleEndian(0x0203, 2), std::nullopt, false},
    // Equal bytes of the wrong width are no match.
    {"FirstValueOfTwoBytes", LittleEndian(0x0304, 2), LittleEndian(0x0203, 2), LittleEndian(0x0304, 2), false},
};

class QuelCurrentControllerGainExceptionTest : public RuleTest, public ::testing::WithParamInterface<SGainCase>
{
};

// The motor data is the condition and the gains are the payload: the rule claims the gains, looks
// up the file's motor data in the dictionary, reads the same objects from the device and writes if
// both agree.
TEST_P(QuelCurrentControllerGainExceptionTest, GainsAreWrittenOnlyForTheDevicesMotorData)
{
    const SGainCase& test = GetParam();
    CQuelCurrentControllerGainException rule;
    rule.SetCommunication(&m_wrapper);
    rule.SetReportHandling(&m_report);
    if (test.deviceSubIndex1)
    {
        m_model.SetObject(0x3002, 1, *test.deviceSubIndex1);
    }
    if (test.deviceSubIndex2)
    {
        m_model.SetObject(0x3002, 2, *test.deviceSubIndex2);
    }
    // Sub-index 2 is offered ahead of sub-index 1, yet the writes are expected as 1 then 2, so the
    // order of the claims must not decide the order of writing.
    const auto integral = MakeObjectEntry(0x30A0, 2, DataTypeUInt16, LittleEndian(20, 2));
    const auto proportional = MakeObjectEntry(0x30A0, 1, DataTypeUInt16, LittleEndian(10, 2));
    const auto motor2 = MakeObjectEntry(0x3002, 2, DataTypeUInt16, LittleEndian(0x0203, 2));
    // The type follows the size of the value, so the two-byte case is a consistent entry and fails
    // for its width alone.
    const int firstType = test.fileSubIndex1 && test.fileSubIndex1->size() == 2 ? DataTypeUInt16 : DataTypeUInt32;
    const auto motor1 = MakeObjectEntry(0x3002, 1, firstType, test.fileSubIndex1.value_or(std::vector<uint8_t>{}));
    m_dictionary.Clear();
    // The dictionary must hold the file's motor data before Execute, as this is the rule's way to
    // it. The first value is added separately so that a case can leave it out.
    FillDictionary(m_dictionary, {motor2.get()});
    if (test.fileSubIndex1)
    {
        FillDictionary(m_dictionary, {motor1.get()});
    }
    EXPECT_TRUE(rule.CollectObject(integral.get()));
    EXPECT_TRUE(rule.CollectObject(proportional.get()));
    // Motor data is compared but not claimed; claiming it would keep it from being handled as an
    // ordinary entry.
    EXPECT_FALSE(rule.CollectObject(motor2.get()));
    rule.SetDictionary(&m_dictionary);
    uint32_t position = 0;
    EXPECT_TRUE(rule.Execute(nullptr, position, m_runFlag));
    // Both claims count as done even when the gains are withheld, otherwise the progress of what
    // follows would fall short by two.
    EXPECT_EQ(position, 2u);
    std::vector<SWrite> expected;
    if (test.written)
    {
        expected = {Write(0x30A0, 1, 10, 2), Write(0x30A0, 2, 20, 2)};
    }
    EXPECT_EQ(TakeWrites(), expected);
    // Differing motor data is no error.
    EXPECT_TRUE(ErrorObjects().empty());
}

INSTANTIATE_TEST_SUITE_P(QuelCurrentControllerGainExceptionTest, QuelCurrentControllerGainExceptionTest,
                         ::testing::ValuesIn(kGainCases),
                         [](const ::testing::TestParamInfo<SGainCase>& info) { return info.param.name; });

// Device and file hold the same values, 1 and 2, so the access of the first entry is all that can
// prevent a match. If the comparison fell back on the file's own value, it would compare 1 with 1
// and write the gain. Execute still succeeds, because no match is not a failure.
TEST_F(DeviceRuleTest, MotorDataTheDeviceDoesNotUploadIsNoMatch)
{
    CQuelCurrentControllerGainException rule;
    rule.SetCommunication(&m_wrapper);
    m_model.SetObject(0x3002, 1, LittleEndian(1, 4));
    m_model.SetObject(0x3002, 2, LittleEndian(2, 2));
    // A write-only object is not read, so the file's value must not stand in for the device's.
    const auto motor1 = MakeObjectEntry(0x3002, 1, DataTypeUInt32, LittleEndian(1, 4), AccessWO);
    const auto motor2 = MakeObjectEntry(0x3002, 2, DataTypeUInt16, LittleEndian(2, 2));
    const auto gain = MakeObjectEntry(0x30A0, 1, DataTypeUInt16, LittleEndian(10, 2));
    FillDictionary(m_dictionary, {motor1.get(), motor2.get()});
    rule.CollectObject(gain.get());
    rule.SetDictionary(&m_dictionary);
    uint32_t position = 0;
    EXPECT_TRUE(rule.Execute(nullptr, position, m_runFlag));
    EXPECT_TRUE(TakeWrites().empty());
}

// The rule claims sub-index 1 of the axis data objects and makes two passes over them: zeros to
// all claimed objects, then the file's values. Clearing each object just before its own value
// would leave old data in the later ones while the first new value is written.
TEST_F(DeviceRuleTest, AxisDataIsClearedEverywhereBeforeTheFilesValues)
{
    AddRule<CAxisDataException>();
    // This refuses both writes to the object, the clearing 0 and the value 0x0101, so one setting
    // covers both outcomes.
    m_model.RefuseWrites(0x529F, 1);
    const auto first = MakeObjectEntry(0x5280, 1, DataTypeUInt16, LittleEndian(0x0205, 2));
    const auto notAxisData = MakeObjectEntry(0x5280, 2, DataTypeUInt16, LittleEndian(7, 2));
    // The clearing 0 has the width of the file's entry.
    const auto last = MakeObjectEntry(0x529F, 1, DataTypeUInt32, LittleEndian(0x0101, 4));
    // 0x5280 and 0x529F are the ends of the claimed range. This entry lies one index past it, and
    // the one at 0x5280 sub 2 has the wrong sub-index; both are written as plain entries ahead of
    // the rule's.
    const auto beyond = MakeObjectEntry(0x52A0, 1, DataTypeUInt16, LittleEndian(9, 2));
    EXPECT_FALSE(Download({first.get(), notAxisData.get(), last.get(), beyond.get()}));
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Write(0x5280, 2, 7, 2), Write(0x52A0, 1, 9, 2),
                                                 Write(0x5280, 1, 0, 2), Write(0x529F, 1, 0, 4),
                                                 Write(0x5280, 1, 0x0205, 2), Write(0x529F, 1, 0x0101, 4)}));
    // The refused clearing is not reported; the refused value is.
    EXPECT_EQ(ErrorObjects(), (std::vector<std::pair<uint16_t, uint8_t>>{{0x529F, 1}}));
    // Two plain writes, then two steps per axis data object: six of the four entries.
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{250, 500, 750, 1000, 1250, 1500}));
}

TEST_F(DeviceRuleTest, ModeOfOperationIsWrittenAfterEveryOtherObject)
{
    AddRule<CBrelModesOfOperationParameterException>();
    // Offered first so that being written last can only come from the rule. Sub-index 1 of the
    // same object is not claimed and keeps its place among the plain writes.
    const auto mode = MakeObjectEntry(0x6060, 0, DataTypeInt8, {8});
    const auto otherSubIndex = MakeObjectEntry(0x6060, 1, DataTypeInt8, {1});
    const auto input = MakeObjectEntry(0x3141, 2, DataTypeUInt16, LittleEndian(4, 2));
    EXPECT_TRUE(Download({mode.get(), otherSubIndex.get(), input.get()}));
    EXPECT_EQ(TakeWrites(),
              (std::vector<SWrite>{Write(0x6060, 1, 1, 1), Write(0x3141, 2, 4, 2), Write(0x6060, 0, 8, 1)}));
    // Three entries give 1/3, 2/3 and 3/3, cut to whole per mille, and the second 1000 is the
    // final position.
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{333, 666, 1000, 1000}));

    // The same rule serves a second download, whose single write is refused: the refusal both
    // fails the download and names the object in the report.
    m_model.RefuseWrites(0x6060, 0);
    EXPECT_FALSE(Download({mode.get()}));
    EXPECT_EQ(ErrorObjects(), (std::vector<std::pair<uint16_t, uint8_t>>{{0x6060, 0}}));
}

// Without a wrapper nothing can be sent. The mode rule reports success all the same, the other
// four report failure, and each of them drops its claims, so a later run does not start with stale
// entries.
TEST(DeviceRuleUnbound, OnlyTheModeOfOperationSucceedsWithoutAWrapper)
{
    std::atomic<int> runFlag{1};
    const auto mode = MakeObjectEntry(0x6060, 0, DataTypeInt8, {8});
    const auto axis = MakeObjectEntry(0x5281, 1, DataTypeUInt16, LittleEndian(1, 2));
    const auto encoder = MakeObjectEntry(0x3012, 2, DataTypeUInt32, LittleEndian(1, 4));
    const auto gain = MakeObjectEntry(0x30A0, 1, DataTypeUInt16, LittleEndian(1, 2));
    CBrelModesOfOperationParameterException modeRule;
    CAxisDataException axisRule;
    CKora4SsiAbsoluteEncoderException encoderRule;
    CQuelCurrentControllerGainException gainRule;
    CPraxTuningOutputParameterException tuningRule;
    const std::pair<CParameterException*, CObjectEntry*> rules[] = {
        {&modeRule, mode.get()}, {&axisRule, axis.get()}, {&encoderRule, encoder.get()}, {&gainRule, gain.get()},
        {&tuningRule, nullptr}};
    for (const auto& [rule, entry] : rules)
    {
        // The tuning rule has no entry here because it claims parameters, not objects. It fails
        // even with nothing claimed.
        if (entry != nullptr)
        {
            EXPECT_TRUE(rule->CollectObject(entry));
        }
        uint32_t position = 0;
        EXPECT_EQ(rule->Execute(nullptr, position, runFlag), rule == &modeRule ? 1 : 0);
        EXPECT_EQ(rule->GetCount(), 0u);
    }
}

// Builds a parameter with the given address and value text. The type is passed on by address, so
// the caller must keep it alive as long as the entry.
std::unique_ptr<CParameterEntry> MakeParameter(uint16_t index, uint8_t subIndex, const CParameterDataType& type,
                                               const char* value)
{
    auto entry = std::make_unique<CParameterEntry>();
    SParameterEntryAttributes attributes;
    attributes.index = index;
    attributes.subIndex = subIndex;
    attributes.dataType = &type;
    entry->SetAttributes(attributes);
    entry->GetValue().SetValueEntry(value, "", nullptr, nullptr, "1", "0");
    entry->GetValue().SetDataType(&type);
    return entry;
}

TEST_F(DeviceRuleTest, TuningOutputsAreWrittenInClaimOrderOneStepEach)
{
    const CParameterSimpleDataType word = ParameterTest::Simple("UINT");
    CPraxTuningOutputParameterException rule;
    rule.SetCommunication(&m_wrapper);
    rule.SetReportHandling(&m_report);
    // The names give the place by index, while the claims below run 0x3304, 0x3302, 0x3303.
    // Sorting by index would therefore show up in the writes.
    const auto last = MakeParameter(0x3304, 7, word, "3");
    const auto first = MakeParameter(0x3302, 0, word, "1");
    const auto middle = MakeParameter(0x3303, 1, word, "2");
    const auto before = MakeParameter(0x3301, 1, word, "4");
    const auto after = MakeParameter(0x3305, 1, word, "5");
    for (CParameterEntry* entry : {last.get(), first.get(), middle.get()})
    {
        EXPECT_TRUE(rule.CollectParameter(entry));
    }
    // 0x3301 and 0x3305 lie directly outside the claimed range of 0x3302 to 0x3304.
    EXPECT_FALSE(rule.CollectParameter(before.get()));
    EXPECT_FALSE(rule.CollectParameter(after.get()));
    // Its claims are not counted.
    EXPECT_EQ(rule.GetCount(), 0u);
    // The refused write is the middle one, so the write to 0x3303 after it shows that the rule
    // carries on.
    m_model.RefuseWrites(0x3302, 0);
    m_job.AddProgressTotal(4);
    // One of the four steps counts as already done, and the three claims take the position from 1
    // to 4: 2/4, 3/4 and 4/4 give 500, 750 and 1000, followed by the final 1000.
    uint32_t position = 1;
    EXPECT_FALSE(rule.Execute(&m_job, position, m_runFlag));
    EXPECT_EQ(position, 4u);
    EXPECT_EQ(TakeWrites(), (std::vector<SWrite>{Write(0x3304, 7, 3, 2), Write(0x3302, 0, 1, 2),
                                                 Write(0x3303, 1, 2, 2)}));
    EXPECT_EQ(ErrorObjects(), (std::vector<std::pair<uint16_t, uint8_t>>{{0x3302, 0}}));
    EXPECT_EQ(m_progress.m_perMille, (std::vector<unsigned>{500, 750, 1000, 1000}));
}
} // namespace
