/*
 * Checks the rules that take single objects out of a parameter job and handle them themselves, and
 * the UTF-16 to UTF-8 conversion. A rule is first offered entries through CollectObject, which
 * says whether it claims them, and Execute then deals with what was claimed and moves the job's
 * position on. Writes go through a communication wrapper into a recording model, so a test can
 * read back the commands in their order. Errors land in a report handling object that has to be
 * attached before anything can be recorded.
 */
#include "exportimport/engine/ConfigurationDateTimeException.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/SkippedParameterException.h"
#include "exportimport/engine/ToUtf8.h"
#include "exportimport/engine/devices/PraxParameterDevice.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/ParameterEntries.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace
{
// The claim depends on index and subindex together: 0x1011 is claimed at subindexes 1 and 5 but
// not at 2, and 0x2026 at 1 and 2 but not at 0.
TEST(ParameterExceptionTest, SkippedObjectsAreClaimedExactly)
{
    const std::pair<uint16_t, uint8_t> claimed[] = {{0x1003, 0}, {0x2030, 0}, {0x6089, 0}, {0x608E, 0}, {0x1010, 1},
                                                    {0x2FFF, 1}, {0x1011, 1}, {0x1011, 5}, {0x2026, 1}, {0x2026, 2}};
    const std::pair<uint16_t, uint8_t> notClaimed[] = {{0x1003, 1}, {0x1011, 2}, {0x2026, 0}, {0x1010, 2}, {0x6088, 0}};
    CSkippedParameterException exception;
    for (const auto& [index, subIndex] : claimed)
    {
        const auto entry = MakeObjectEntry(index, subIndex, DataTypeUInt32);
        EXPECT_TRUE(exception.CollectObject(entry.get())) << std::hex << index << " " << int{subIndex};
    }
    for (const auto& [index, subIndex] : notClaimed)
    {
        const auto entry = MakeObjectEntry(index, subIndex, DataTypeUInt32);
        EXPECT_FALSE(exception.CollectObject(entry.get())) << std::hex << index << " " << int{subIndex};
    }
    // Skipped objects still count as progress: starting from 4, the ten claimed entries bring the
    // position to 14 with no communication attached. The count of 0 afterwards shows that Execute
    // empties the collection.
    uint32_t position = 4;
    std::atomic<int> runFlag{1};
    EXPECT_TRUE(exception.Execute(nullptr, position, runFlag));
    EXPECT_EQ(position, 14u);
    EXPECT_EQ(exception.GetCount(), 0u);
}

// The collection order is deliberately not the write order: the time at subindex 2 comes in before
// two dates at subindex 1, yet the date has to be written first.
TEST(ParameterExceptionTest, ConfigurationDateAndTimeGoLastDateFirstAndOnlyWhileTheJobRuns)
{
    CObjectDeviceModel model;
    CRecordingCommunicationModel recorder(model);
    CExportImportCommunicationWrapper wrapper;
    wrapper.SetCommunicationModel(&recorder);
    wrapper.SetHandle(0x40001);
    CParameterExportImportReportHandling report;
    CConfigurationDateTimeException exception(0x2F20);
    exception.SetCommunication(&wrapper);
    exception.SetReportHandling(&report);
    const auto time = MakeObjectEntry(0x2F20, 2, DataTypeUInt32, LittleEndian(2, 4));
    const auto earlierDate = MakeObjectEntry(0x2F20, 1, DataTypeUInt32, LittleEndian(1, 4));
    const auto date = MakeObjectEntry(0x2F20, 1, DataTypeUInt32, LittleEndian(3, 4));
    const auto other = MakeObjectEntry(0x1020, 1, DataTypeUInt32, LittleEndian(4, 4));
    EXPECT_TRUE(exception.CollectObject(time.get()));
    EXPECT_TRUE(exception.CollectObject(earlierDate.get()));
    EXPECT_TRUE(exception.CollectObject(date.get()));
    EXPECT_FALSE(exception.CollectObject(other.get()));
    // Refusing just the time lets the date write succeed, so the run fails on its second command
    // and the report gets exactly one object error.
    model.RefuseWrites(0x2F20, 2);
    uint32_t position = 0;
    std::atomic<int> runFlag{1};
    EXPECT_FALSE(exception.Execute(nullptr, position, runFlag));
    // Three entries were collected and count as progress, although two commands are sent, because
    // the later date (value 3) replaces the earlier one (value 1).
    EXPECT_EQ(position, 3u);
    const auto commands = recorder.TakeCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].data, LittleEndian(3, 4));
    EXPECT_EQ(commands[1].subIndex, 2);
    ASSERT_EQ(report.GetNetworks().size(), 1u);
    EXPECT_EQ(report.GetNetworks()[0]->GetObjectErrors().size(), 1u);

    // Forgotten after the run; a stopped job writes nothing.
    EXPECT_TRUE(exception.Execute(nullptr, position, runFlag));
    EXPECT_TRUE(exception.CollectObject(date.get()));
    // With the run flag at 0 the collected date must not reach the device, and Execute still
    // returns true: stopping is not a failure of the rule.
    runFlag = 0;
    EXPECT_TRUE(exception.Execute(nullptr, position, runFlag));
    EXPECT_TRUE(recorder.TakeCommands().empty());
}

// A rule and a device report the same failed parameter, and the two records must agree, so that a
// reader of the report cannot tell which of them wrote it.
TEST(ParameterExceptionTest, AParameterErrorOfARuleIsTheDevicesWriteErrorOfIt)
{
    CObjectDeviceModel model;
    CRecordingCommunicationModel recorder(model);
    CExportImportCommunicationWrapper wrapper;
    wrapper.SetCommunicationModel(&recorder);
    wrapper.SetHandle(0x40001);
    CParameterExportImportReportHandling report;
    CSkippedParameterException exception;
    CPraxParameterDevice device;
    // The raw value 25 with the multiplier 0.5 gives 12.5, which the report is expected to show
    // without decimals as "13 rpm". The label becomes the parameter name in the record.
    const auto entry = MakeParameterEntry(
        {.index = 0x3010, .subIndex = 2, .value = "25", .label = "Speed", .unitMultiplier = "0.5", .unitLabel = "rpm"});

    // Without wrapper or report nothing is reported.
    EXPECT_EQ(exception.ReportParameterError(entry.get(), CObjectDeviceModel::kRefusedCode), 0);
    exception.SetCommunication(&wrapper);
    EXPECT_EQ(exception.ReportParameterError(entry.get(), CObjectDeviceModel::kRefusedCode), 0);
    // The report is not attached to the rule yet, so it may hold no network, or one without object
    // errors.
    EXPECT_TRUE(report.GetNetworks().empty() || report.GetNetworks()[0]->GetObjectErrors().empty());

    exception.SetReportHandling(&report);
    device.SetCommunication(&wrapper);
    device.SetReportHandling(&report);
    // The rule reports first and the device second, which fixes the records below: errors[0] is
    // the rule's and errors[1] the device's.
    EXPECT_EQ(exception.ReportParameterError(entry.get(), CObjectDeviceModel::kRefusedCode), 1);
    EXPECT_EQ(device.ReportParameterError(CParameterDevice::kObjectErrorWriting, entry.get(),
                                          CObjectDeviceModel::kRefusedCode),
              1);
    ASSERT_EQ(report.GetNetworks().size(), 1u);
    const auto& errors = report.GetNetworks()[0]->GetObjectErrors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0]->kind, 1);
    EXPECT_EQ(errors[0]->index, 0x3010);
    EXPECT_EQ(errors[0]->subIndex, 2);
    EXPECT_EQ(errors[0]->parameterName, "Speed");
    EXPECT_EQ(errors[0]->value, "13 rpm");
    EXPECT_EQ(errors[0]->errorCode, CObjectDeviceModel::kRefusedCode);
    EXPECT_FALSE(errors[0]->errorDescription.empty());
    // Pointers to members let one loop compare the three text fields of both records.
    for (const auto& field : {&CParameterExportImportObjectError::parameterName, &CParameterExportImportObjectError::value,
                              &CParameterExportImportObjectError::errorDescription})
    {
        EXPECT_EQ((*errors[1]).*field, (*errors[0]).*field);
    }
    EXPECT_EQ(errors[1]->kind, errors[0]->kind);
    EXPECT_EQ(errors[1]->errorCode, errors[0]->errorCode);
}

// Without a wrapper the answer is no. With one, the name has to match in case and length, so a
// trailing space is enough to fail.
TEST(ParameterExceptionTest, KnowsTheCanopenStackByItsExactName)
{
    CObjectDeviceModel model;
    CExportImportCommunicationWrapper wrapper;
    wrapper.SetCommunicationModel(&model);
    wrapper.SetHandle(0x40001);
    CSkippedParameterException exception;
    EXPECT_FALSE(exception.IsCANopenStack());
    exception.SetCommunication(&wrapper);
    // The name changes while the same rule stays attached, so an answer remembered from the first
    // round would fail the second.
    for (const auto& [name, expected] : {std::pair<const char*, int>{"CANopen", 1}, {"CANOPEN", 0}, {"CANopen ", 0}})
    {
        model.m_stackName = name;
        EXPECT_EQ(exception.IsCANopenStack(), expected) << name;
    }
}

TEST(ToUtf8Test, EncodesAsRfc3629)
{
    struct SCase
    {
        std::u16string text;
        std::string utf8;
    };
    // The cases sit on the borders of the encoding lengths: U+07FF is the last code point with two
    // bytes, U+0800 the first with three, and U+10000 and U+10FFFF are the ends of the four-byte
    // range. A surrogate without its partner becomes U+FFFD, the bytes EF BF BD, and the text
    // after it is kept. The literal for the degree sign is split before "C" because C is a hex
    // digit and would otherwise be read as part of the escape.
    const SCase cases[] = {
        {u"", ""},
        {u"A", "A"},
        {u"\u00B0C", "\xC2\xB0" "C"},
        {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80"},
        {u"\uFFFD", "\xEF\xBF\xBD"},
        // A surrogate pair is one four-byte sequence, never two encoded surrogates.
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        // Surrogates without their partner.
        {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},
        {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const SCase& test : cases)
    {
        EXPECT_EQ(ToUtf8(test.text.c_str()), test.utf8);
    }
    EXPECT_EQ(ToUtf8(nullptr), "");
    // The text ends at its first NUL.
    const char16_t withNul[] = {u'a', 0, u'b', 0};
    EXPECT_EQ(ToUtf8(withNul), "a");
}
} // namespace
