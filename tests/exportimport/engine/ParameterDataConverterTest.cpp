/*
 * Checks how parameters saved under one software version are converted for a device of another:
 * first which converters a device chains for a pair of versions, then what single converters do to
 * the values. Each test fills the dictionary, hands the converter the report or the communication
 * where it needs them, converts, and compares the dictionary, the report and the number of
 * commands sent. Device reads and writes pass from the wrapper through the recorder to the
 * in-memory model. The fixture is new for each test, but within one test a further Convert works
 * on the result of the one before unless the dictionary is cleared.
 */
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterDataConverterQueue.h"
#include "exportimport/engine/ParameterDataConverter_2033hTo2100h.h"
#include "exportimport/engine/ParameterDataConverter_2101hTo2110h.h"
#include "exportimport/engine/ParameterDataConverter_2120hTo2121h.h"
#include "exportimport/engine/ParameterDataConverter_Kora4_0100hTo0110h.h"
#include "exportimport/engine/ParameterDataConverter_Kora4_0161hTo0170h.h"
#include "exportimport/engine/ParameterDevice.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A device of the converters the test registers.
class CConvertingDevice : public CParameterDevice
{
public:
    using CParameterDevice::AddDataConverter;
};

// Lists the converters in the order the queue holds them. A converter is named by its lower
// version in both directions: the one from 0x2033 to 0x2100 shows as 0x2033 on the way down too.
std::vector<uint16_t> FromVersionsOf(const CParameterDataConverterQueue& queue)
{
    std::vector<uint16_t> versions;
    for (const CParameterDataConverter* converter : queue.m_converters)
    {
        versions.push_back(converter->GetFromVersion().softwareVersion);
    }
    return versions;
}

// Reads the value low byte first: the bytes 00 7D give 0x7D00, which is 32000. A missing entry and
// one that is not 2 bytes long both give 0xFFFF, so a comparison fails instead of reading past the
// value.
uint16_t WordOf(const CObjectDictionary& dictionary, uint16_t index, uint8_t subIndex)
{
    const CObjectEntry* entry = dictionary.FindEntry(index, subIndex);
    return entry != nullptr && entry->m_value.size() == 2 ? static_cast<uint16_t>(entry->m_value[0] | entry->m_value[1] << 8)
                                                          : 0xFFFF;
}

// Connects the wrapper to the device model, but hands it to no converter. A test whose converter
// has to reach the device passes it on with SetCommunication, and reports are collected only after
// SetReportHandling.
class ParameterDataConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_wrapper.SetCommunicationModel(&m_recorder);
        // No test here searches for a device, so the model answers on this handle as it would on
        // any other.
        m_wrapper.SetHandle(0x40001);
    }

    // Entries of 2-byte words.
    void AddWords(std::initializer_list<std::tuple<uint16_t, uint8_t, uint16_t>> words, int dataType = DataTypeUInt16)
    {
        for (const auto& [index, subIndex, value] : words)
        {
            const auto entry = MakeObjectEntry(index, subIndex, dataType, LittleEndian(value, 2));
            // The entry is destroyed at the end of each pass, so this relies on the dictionary
            // keeping a copy.
            m_dictionary.AddEntry(entry.get());
        }
    }

    CObjectDeviceModel m_model;
    // Must be declared after m_model: members are built in the order of declaration, and the
    // recorder takes the model in its constructor.
    CRecordingCommunicationModel m_recorder{m_model};
    CExportImportCommunicationWrapper m_wrapper;
    CParameterExportImportReportHandling m_report;
    CObjectDictionary m_dictionary;
};

// The registered converters leave gaps, from 0x2100 to 0x2101 and from 0x2110 to 0x2120. A chain
// has to step over them, as no converter ends exactly where the next begins.
TEST_F(ParameterDataConverterTest, ChainsRunFromTheFileVersionToTheDevicesOnly)
{
    CConvertingDevice device;
    device.AddDataConverter(std::make_unique<CParameterDataConverter_2033hTo2100h>());
    device.AddDataConverter(std::make_unique<CParameterDataConverter_2101hTo2110h>());
    device.AddDataConverter(std::make_unique<CParameterDataConverter_2120hTo2121h>());
    struct SCase
    {
        uint16_t source;
        uint16_t target;
        // The lower versions of the expected converters in the order of their use. Empty means
        // that no queue may be found; the direction is then not compared.
        std::vector<uint16_t> chain;
        int direction;
    };
    // Going down reverses the chain. A source inside a converter's range skips that converter:
    // 0x2050 lies between 0x2033 and 0x2100, so only the one from 0x2101 is left on the way to
    // 0x2110. From 0x2034 to 0x2100 the skipped converter was the only candidate, so nothing is
    // found.
    const SCase cases[] = {
        {0x2033, 0x2110, {0x2033, 0x2101}, CParameterDataConverter::kUpward},
        {0x2110, 0x2033, {0x2101, 0x2033}, CParameterDataConverter::kDownward},
        {0x2050, 0x2110, {0x2101}, CParameterDataConverter::kUpward},
        {0x2033, 0x2121, {0x2033, 0x2101, 0x2120}, CParameterDataConverter::kUpward},
        {0x2100, 0x2100, {}, 0},
        {0x2034, 0x2100, {}, 0},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << test.source << " to " << test.target);
        CParameterDataConverterQueue queue;
        // Only the software versions differ; the other three numbers of each version record are 0
        // throughout, as in the converters' favour no other number may decide.
        const bool found = device.FindConverterQueue({test.source, 0, 0, 0}, {test.target, 0, 0, 0}, queue);
        EXPECT_EQ(found, !test.chain.empty());
        EXPECT_EQ(FromVersionsOf(queue), test.chain);
        if (found)
        {
            EXPECT_EQ(queue.m_direction, test.direction);
        }
    }
}

TEST_F(ParameterDataConverterTest, EqualVersionsConvertNothing)
{
    CConvertingDevice device;
    device.AddDataConverter(std::make_unique<CParameterDataConverter_Kora4_0161hTo0170h>());
    device.SetCommunication(&m_wrapper);
    device.SetReportHandling(&m_report);
    // 0x30A1 sub 2 is an object that the registered converter rescales, so the entry gives it
    // something to work on if it were chosen by mistake.
    AddWords({{0x30A1, 2, 5}});
    // The file version equals the model's default software version 0x0170. Having nothing to
    // convert counts as success, so the call returns true.
    ASSERT_TRUE(device.ConvertParameters(&m_dictionary, {0x0170, 0, 0, 0}));
    // Only the device's versions were asked.
    EXPECT_EQ(m_recorder.TakeCommands().size(), 1u);
    EXPECT_TRUE(m_report.GetNetworks().empty());
}

TEST_F(ParameterDataConverterTest, OneWayConvertersGoOnlyTheirWay)
{
    class COneWay : public CParameterDataConverter
    {
    public:
        COneWay() : CParameterDataConverter({0x10, 0, 0, 0}, {0x20, 0, 0, 0}, kOneWay) {}
    };
    COneWay converter;
    SVersionRecord start;
    SVersionRecord end;
    // The target 0x30 lies beyond the converter's end. The versions handed back are the
    // converter's own, 0x10 and 0x20, not the ones asked for, so a chain can go on from 0x20.
    EXPECT_TRUE(converter.CanConvert({0x10, 0, 0, 0}, {0x30, 0, 0, 0}, start, end));
    EXPECT_EQ(start.softwareVersion, 0x10);
    EXPECT_EQ(end.softwareVersion, 0x20);
    // The way from 0x30 down to 0x10 covers the converter's whole range, so only kOneWay can be
    // the reason for the refusal.
    EXPECT_FALSE(converter.CanConvert({0x30, 0, 0, 0}, {0x10, 0, 0, 0}, start, end));
    // A file version between the converter's versions does not use it.
    EXPECT_FALSE(converter.CanConvert({0x15, 0, 0, 0}, {0x30, 0, 0, 0}, start, end));
}

TEST_F(ParameterDataConverterTest, GainsOf2033hTo2100hScaleRoundAndLimit)
{
    // Upward, 0x60FB sub 1 and sub 3 are doubled (7 to 14, 100 to 200), sub 2 is multiplied by 32
    // (1000 to 32000) and 0x60F9 sub 2 by 4 (3 to 12). The 5 in 0x2001 is a code that is exchanged
    // for 6, not scaled.
    AddWords({{0x2001, 0, 5}, {0x60FB, 1, 7}, {0x60FB, 2, 1000}, {0x60FB, 3, 100}, {0x60F9, 1, 40000}, {0x60F9, 2, 3}});
    CParameterDataConverter_2033hTo2100h converter;
    converter.SetReportHandling(&m_report);
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kUpward));
    EXPECT_EQ(WordOf(m_dictionary, 0x2001, 0), 6);
    EXPECT_EQ(WordOf(m_dictionary, 0x60FB, 1), 14);
    EXPECT_EQ(WordOf(m_dictionary, 0x60FB, 2), 32000);
    EXPECT_EQ(WordOf(m_dictionary, 0x60FB, 3), 200);
    // Kept, but limited like every result.
    EXPECT_EQ(WordOf(m_dictionary, 0x60F9, 1), 32767);
    EXPECT_EQ(WordOf(m_dictionary, 0x60F9, 2), 12);

    m_dictionary.Clear();
    // 2000 x 32 is 64000, which is over the limit of 32767 though it would still fit an unsigned
    // 16-bit word.
    AddWords({{0x60FB, 1, 7}, {0x60FB, 2, 2000}, {0x60FB, 3, 1}});
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kUpward));
    EXPECT_EQ(WordOf(m_dictionary, 0x60FB, 2), 32767);
    // 7 x 0.5 is 3.5, which rounds up.
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kDownward));
    // The downward run starts from the upward results: 7 was doubled to 14 and is halved back to
    // 7, and the 1 in sub 3 went to 2 and returns to 1.
    EXPECT_EQ(WordOf(m_dictionary, 0x60FB, 1), 7);
    EXPECT_EQ(WordOf(m_dictionary, 0x60FB, 3), 1);
    m_dictionary.Clear();
    // The zeros complete the group: without sub 2 and sub 3 the converter would leave sub 1 alone,
    // as GroupsWithAMissingMemberStayAsTheyAre shows.
    AddWords({{0x60FB, 1, 7}, {0x60FB, 2, 0}, {0x60FB, 3, 0}});
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kDownward));
    EXPECT_EQ(WordOf(m_dictionary, 0x60FB, 1), 4);
}

TEST_F(ParameterDataConverterTest, ChangedValuesAreReportedWithTheirVersions)
{
    AddWords({{0x2001, 0, 7}, {0x60F9, 1, 100}, {0x60F9, 2, 3}});
    CParameterDataConverter_2033hTo2100h converter;
    converter.SetReportHandling(&m_report);
    // Downward, so the old version in the report is the higher one, 0x2100. The dictionary holds
    // no 0x60FB entries, and the conversion succeeds all the same.
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kDownward));
    // An ASSERT, because the next line takes the first network of the list.
    ASSERT_EQ(m_report.GetNetworks().size(), 1u);
    const auto& conversions = m_report.GetNetworks()[0]->GetObjectConversions();
    // 0x60F9 sub 1 keeps its value; sub 2 goes to 1 (0.75 rounds up); the code 7 becomes 6.
    ASSERT_EQ(conversions.size(), 2u);
    EXPECT_EQ(conversions[0]->index, 0x2001);
    EXPECT_EQ(conversions[0]->oldVersion, 0x2100);
    EXPECT_EQ(conversions[0]->newVersion, 0x2033);
    EXPECT_EQ(conversions[1]->index, 0x60F9);
    EXPECT_EQ(conversions[1]->subIndex, 2);
}

TEST_F(ParameterDataConverterTest, GroupsWithAMissingMemberStayAsTheyAre)
{
    // Sub 3 is missing. With it, sub 1 would go from 10 to 20; without it the value stays and the
    // conversion still returns true. No report is set either, so the converter has to work without
    // one.
    AddWords({{0x60FB, 1, 10}, {0x60FB, 2, 10}});
    CParameterDataConverter_2033hTo2100h converter;
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kUpward));
    EXPECT_EQ(WordOf(m_dictionary, 0x60FB, 1), 10);
    CObjectDictionary none;
    // A dictionary without any entries is a failure, unlike one that only lacks some of a group's
    // members.
    EXPECT_FALSE(converter.Convert(&none, CParameterDataConverter::kUpward));
}

TEST_F(ParameterDataConverterTest, GainsOf2101hTo2110hFollowTheSensorResolution)
{
    // Sensor type 1 with 500 pulses: n = 2000 and f = 2, which leaves these gains as they are;
    // 1000 pulses (n = 4000, f = 2) doubles them.
    for (const auto& [pulses, expected] : {std::pair<uint16_t, uint16_t>{500, 1000}, {1000, 2000}})
    {
        SCOPED_TRACE(pulses);
        m_dictionary.Clear();
        AddWords({{0x2210, 1, pulses}, {0x2210, 2, 1}, {0x60FB, 1, 1000}, {0x60FB, 2, 1000}, {0x60FB, 3, 1000},
                  {0x60F9, 1, 1000}, {0x60F9, 2, 1000}});
        // Built by hand because this object is a single byte, while AddWords makes entries of 2
        // bytes.
        const auto polePairs = MakeObjectEntry(0x6410, 3, DataTypeUInt8, {4});
        m_dictionary.AddEntry(polePairs.get());
        CParameterDataConverter_2101hTo2110h converter;
        ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kUpward));
        for (const auto& [index, subIndex] : {std::pair<uint16_t, uint8_t>{0x60FB, 1}, {0x60FB, 2}, {0x60FB, 3},
                                              {0x60F9, 1}, {0x60F9, 2}})
        {
            EXPECT_EQ(WordOf(m_dictionary, index, subIndex), expected) << std::hex << index << " " << int{subIndex};
        }
    }
    // Hall sensors: n = 6 x pole pairs = 24, f = 1.
    m_dictionary.Clear();
    AddWords({{0x2210, 1, 0}, {0x2210, 2, 3}, {0x60F9, 1, 10}, {0x60F9, 2, 0}});
    const auto polePairs = MakeObjectEntry(0x6410, 3, DataTypeUInt8, {4});
    m_dictionary.AddEntry(polePairs.get());
    CParameterDataConverter_2101hTo2110h converter;
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kDownward));
    // The way down divides by the same ratio: 10 x 2000 / 24 is 833.3, which rounds to 833.
    EXPECT_EQ(WordOf(m_dictionary, 0x60F9, 1), 833);
}

TEST_F(ParameterDataConverterTest, UnknownSensorTypeIsAskedOfTheDevice)
{
    // Type 9 is not one the converter knows, so it reads 0x2210 sub 2 from the device. There are
    // no gains in the dictionary; only the return value and the number of reads matter here.
    AddWords({{0x2210, 1, 500}, {0x2210, 2, 9}});
    const auto polePairs = MakeObjectEntry(0x6410, 3, DataTypeUInt8, {1});
    m_dictionary.AddEntry(polePairs.get());
    CParameterDataConverter_2101hTo2110h converter;
    converter.SetCommunication(&m_wrapper);
    m_model.SetObject(0x2210, 2, LittleEndian(1, 4));
    EXPECT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kUpward));
    // The device's answer is no help either: 7 is as unknown as 9, and the conversion fails.
    m_model.SetObject(0x2210, 2, LittleEndian(7, 4));
    EXPECT_FALSE(converter.Convert(&m_dictionary, CParameterDataConverter::kUpward));
    // 0x10000 needs more than 16 bits. It must fail as well, and not pass as the 0 that its low
    // word holds.
    m_model.SetObject(0x2210, 2, LittleEndian(0x10000, 4));
    EXPECT_FALSE(converter.Convert(&m_dictionary, CParameterDataConverter::kUpward));
    // One read for each of the three conversions: the device's answer is neither remembered by the
    // converter nor put into the dictionary in place of the 9.
    EXPECT_EQ(m_recorder.TakeCommands().size(), 3u);
}

TEST_F(ParameterDataConverterTest, FeedForwardOf2120hTo2121hScalesAlsoWithoutTheGainSwitch)
{
    // With 0x2220 at 0 the gains in sub 1 to sub 3 keep their 30. The feed-forward values in sub 4
    // and sub 5 are multiplied by 64 regardless: 2 becomes 128 and 5 becomes 320.
    AddWords({{0x2220, 0, 0}, {0x60FB, 1, 30}, {0x60FB, 2, 30}, {0x60FB, 3, 30}, {0x60FB, 4, 2}, {0x60FB, 5, 3},
              {0x60F9, 4, 4}, {0x60F9, 5, 5}});
    CParameterDataConverter_2120hTo2121h converter;
    converter.SetReportHandling(&m_report);
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kUpward));
    EXPECT_EQ(WordOf(m_dictionary, 0x60FB, 1), 30);
    EXPECT_EQ(WordOf(m_dictionary, 0x60FB, 4), 128);
    EXPECT_EQ(WordOf(m_dictionary, 0x60F9, 5), 320);
    ASSERT_EQ(m_report.GetNetworks().size(), 1u);
    // The remark is compared as a whole list, so it must appear exactly once and word for word.
    EXPECT_EQ(m_report.GetNetworks()[0]->GetRemarks(),
              std::vector<CStdStr>{"Regulation gains have been converted. It is highly recommended to tune the system anyway!"});
}

TEST_F(ParameterDataConverterTest, Kora4SensorObjectsMoveBothWays)
{
    const auto first = MakeObjectEntry(0x324B, 4, DataTypeUInt32, LittleEndian(11, 4));
    const auto second = MakeObjectEntry(0x324B, 5, DataTypeUInt32, LittleEndian(12, 4));
    const auto function = MakeObjectEntry(0x3151, 2, DataTypeUInt8, {24});
    FillDictionary(m_dictionary, {first.get(), second.get(), function.get()});
    CParameterDataConverter_Kora4_0100hTo0110h converter;
    converter.SetReportHandling(&m_report);
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kUpward));
    // An ASSERT, because 0x3002 sub 2 was not in the dictionary before. The conversion has to
    // create it, here with the 12 from 0x324B sub 5, and the next line dereferences it.
    ASSERT_NE(m_dictionary.FindEntry(0x3002, 2), nullptr);
    EXPECT_EQ(m_dictionary.FindEntry(0x3002, 2)->m_value, LittleEndian(12, 4));
    EXPECT_EQ(m_dictionary.FindEntry(0x3151, 2)->m_value, std::vector<uint8_t>{24});
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kDownward));
    EXPECT_EQ(m_dictionary.FindEntry(0x324B, 4)->m_value, LittleEndian(11, 4));
    // The two ways are not mirror images for this object: 24 passes upward unchanged, but comes
    // back down as 0xFF.
    EXPECT_EQ(m_dictionary.FindEntry(0x3151, 2)->m_value, std::vector<uint8_t>{0xFF});
    CObjectDictionary none;
    EXPECT_FALSE(converter.Convert(&none, CParameterDataConverter::kUpward));
}

TEST_F(ParameterDataConverterTest, Kora4ControllerSettingOutOfRangeIsReportedAndKeptFromTheDownload)
{
    // Downward the setting is multiplied by 1000. 5000000 x 1000 is 5000000000, more than the
    // 4294967295 that 32 bits can hold.
    const auto setting = MakeObjectEntry(0x30A1, 2, DataTypeUInt32, LittleEndian(5000000, 4));
    const auto scaling = MakeObjectEntry(0x30A1, 9, DataTypeUInt32, LittleEndian(0xFD000000, 4));
    FillDictionary(m_dictionary, {setting.get(), scaling.get()});
    CParameterDataConverter_Kora4_0161hTo0170h converter;
    converter.SetReportHandling(&m_report);
    converter.SetCommunication(&m_wrapper);
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kDownward));
    // The value is neither cut off nor limited: the entry keeps what the file held and is barred
    // from the download instead. The scaling word in sub 9 is barred with it.
    EXPECT_EQ(m_dictionary.FindEntry(0x30A1, 2)->m_value, LittleEndian(5000000, 4));
    EXPECT_FALSE(m_dictionary.FindEntry(0x30A1, 2)->IsDownloadAllowed());
    EXPECT_FALSE(m_dictionary.FindEntry(0x30A1, 9)->IsDownloadAllowed());
    ASSERT_EQ(m_report.GetNetworks().size(), 1u);
    const auto& errors = m_report.GetNetworks()[0]->GetObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->kind, 4);
    // The report shows the scaled result that did not fit, not the 5000000 that stays in the
    // dictionary.
    EXPECT_EQ(errors[0]->value, "5000000000");
    EXPECT_EQ(errors[0]->errorCode, 0x06090030u);

    // A setting that fits is scaled; upward the device's scaling word is set once.
    m_dictionary.FindEntry(0x30A1, 2)->m_value = LittleEndian(5000, 4);
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kDownward));
    EXPECT_EQ(m_dictionary.FindEntry(0x30A1, 2)->m_value, LittleEndian(5000000, 4));
    // Gives the device the object that the upward conversion looks at; until here the model did
    // not hold it and would have refused the read.
    m_model.SetObject(0x30A1, 9, LittleEndian(0xFD000000, 4));
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kUpward));
    ASSERT_TRUE(converter.Convert(&m_dictionary, CParameterDataConverter::kUpward));
    EXPECT_EQ(*m_model.FindObject(0x30A1, 9), LittleEndian(0xFA040300, 4));
    // Counts the commands of the whole test. Three fit one read and one write for the first upward
    // conversion and a single read for the second, which finds the word already set.
    EXPECT_EQ(m_recorder.TakeCommands().size(), 3u);
}
} // namespace
