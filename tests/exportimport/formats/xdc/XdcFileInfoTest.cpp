/*
 * Tests how file info, commissioning, dummy usage, device info and object values travel between
 * their structures and the XML attributes, for the slave communication profile and for further
 * devices addressed by a zero-based number. Inputs are the skeleton with one passage replaced, or
 * a fixture with two devices; results are checked in the stored text or by loading it into a
 * second object. Times are kept as time_t but written as local date and time, so tests involving
 * times set the process's time zone first and LocalText depends on it. Fields are often preset to
 * unusual values to show whether a read left them alone.
 */
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/xdc/XdcSkeleton.h"
#include "parameters/description/DcfSections.h"
#include "support/ScopedTimeZone.h"
#include "tests/exportimport/formats/xdc/XdcTestTools.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace xdctest;

namespace
{
// POSIX zone rules count westwards, so "CET-1" is one hour ahead of UTC and "<+14>-14" fourteen
// hours ahead. The middle one has daylight saving from the last Sunday of March to the last Sunday
// of October.
constexpr const char* kZones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "<+14>-14"};

// This has to match the skeleton's text exactly, including the order of the attributes and the
// spaces between them, because it is the passage that gets replaced.
constexpr const char* kEmptyFileAttributes =
    R"(xsi:type="ProfileBody_CommunicationNetwork_CANopen" fileName="" fileCreator="" fileCreationDate="" )"
    R"(fileCreationTime="" fileModificationDate="" fileModificationTime="" fileModifiedBy="" fileVersion="" )"
    R"(supportedLanguages="en")";

// The skeleton whose slave communication profile has the given file attributes.
std::string SkeletonWithFileAttributes(const std::string& attributes)
{
    // The type attribute is part of the replaced passage and is therefore put back in front of the
    // new attributes.
    return Replaced(GetXdcSkeletonText(), kEmptyFileAttributes,
                    R"(xsi:type="ProfileBody_CommunicationNetwork_CANopen" )" + attributes);
}

std::string LocalText(int64_t time)
{
    // The result depends on the time zone in force, so call this while the CScopedTimeZone of the
    // test is alive. The text has 19 characters and fits the buffer.
    const auto value = static_cast<std::time_t>(time);
    std::tm fields{};
    localtime_r(&value, &fields);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
    return text;
}

// The attribute's value in the slave communication profile's ProfileBody.
std::string SlaveAttribute(const std::string& text, const std::string& name)
{
    // Takes the first body of this type in the text. The space before the name prevents a match on
    // the end of a longer attribute name, and the check against the next '>' rejects an attribute
    // of a later element.
    const size_t body = text.find("ProfileBody_CommunicationNetwork_CANopen");
    const size_t start = text.find(" " + name + "=\"", body);
    if (body == std::string::npos || start == std::string::npos || start > text.find('>', body))
    {
        // An attribute value in XML cannot contain a raw '<', so this text cannot be mistaken for
        // a stored value.
        return "<missing>";
    }
    // The 3 covers the space, the equals sign and the opening quote: for fileVersion, with 11
    // characters, the value begins 14 after start. The value is returned as it stands in the text,
    // with entities not decoded.
    const size_t value = start + name.size() + 3;
    return text.substr(value, text.find('"', value) - value);
}

// The node number also goes into the name, which tells one commissioning from another. The
// accented letter and the ampersand make the texts depend on correct encoding and escaping.
void FillCommissioning(CDeviceCommissioning& commissioning, uint8_t node)
{
    commissioning.NodeID = node;
    commissioning.SetNodeName("Node \xC3\xA9 " + std::to_string(node));
    commissioning.Baudrate = 250;
    commissioning.NetNumber = 4;
    commissioning.SetNetworkName("Net & Co");
    commissioning.CANopenManager = 1;
}
} // namespace

TEST(XdcFileInfoTest, DatesAndTimesReadByTheirRulesInEveryZone)
{
    // Seconds are dropped, so 14:05:09 reads as 14:05:00. A missing time reads as 01:00:00 and a
    // missing modification date as 1970-01-01, while slashes are accepted in dates. The read fails
    // for a date before 1970, for month 13, hour 24 or minute 60, and when the creator or the
    // version is missing. The failing rows hold null for both times.
    const struct
    {
        const char* attributes;
        bool result;
        const char* creation;
        const char* modification;
    } cases[] = {
        {R"(fileName="a.xdc" fileCreator="me" fileCreationDate="2021-03-07" fileCreationTime="14:05:09" )"
         R"(fileModificationDate="2022-11-30" fileModificationTime="23:59:59" fileVersion="2")",
         true, "2021-03-07 14:05:00", "2022-11-30 23:59:00"},
        {R"(fileName="a.xdc" fileCreator="me" fileCreationDate="2021/03/07" fileVersion="2")", true,
         "2021-03-07 01:00:00", "1970-01-01 01:00:00"},
        {R"(fileName="a.xdc" fileCreator="me" fileCreationDate="1970-01-01" fileCreationTime="00:30:00" )"
         R"(fileModificationDate="1970-01-01" fileModificationTime="00:00:10" fileVersion="2")",
         true, "1970-01-01 00:30:00", "1970-01-01 00:00:00"},
        {R"(fileName="a.xdc" fileCreator="me" fileCreationDate="1969-12-31" fileVersion="2")", false, nullptr,
         nullptr},
        {R"(fileName="a.xdc" fileCreator="me" fileCreationDate="2021-13-07" fileVersion="2")", false, nullptr,
         nullptr},
        {R"(fileName="a.xdc" fileCreator="me" fileCreationDate="2021-03-07" fileCreationTime="24:00:00" )"
         R"(fileVersion="2")",
         false, nullptr, nullptr},
        {R"(fileName="a.xdc" fileCreator="me" fileCreationDate="2021-03-07" fileModificationTime="12:60:00" )"
         R"(fileVersion="2")",
         false, nullptr, nullptr},
        {R"(fileName="a.xdc" fileCreator="me" fileCreationDate="2021-03-07")", false, nullptr, nullptr},
        {R"(fileName="a.xdc" fileCreationDate="2021-03-07" fileVersion="2")", false, nullptr, nullptr},
    };
    // The expected texts are local times and hold in every zone, although the time_t values behind
    // them differ.
    for (const char* zone : kZones)
    {
        CScopedTimeZone timeZone(zone);
        for (const auto& item : cases)
        {
            SCOPED_TRACE(std::string(zone) + ": " + item.attributes);
            CXdcParameterFile file;
            ASSERT_TRUE(LoadText(file, SkeletonWithFileAttributes(item.attributes)));
            CFileInfo info;
            // A successful read sets this to "4.0", while a failed one must leave the preset
            // "1.0".
            info.SetEdsVersion("1.0");
            EXPECT_EQ(file.ReadFileInfo(nullptr, info, nullptr) != 0, item.result);
            EXPECT_EQ(info.EDSVersion, item.result ? "4.0" : "1.0");
            if (!item.result)
            {
                // The expected times are null in failing rows, and building a string from null
                // further down would be undefined behaviour.
                continue;
            }
            EXPECT_EQ(LocalText(info.CreationTime), item.creation);
            EXPECT_EQ(LocalText(info.ModificationTime), item.modification);
            EXPECT_EQ(info.FileName, "a.xdc");
            EXPECT_EQ(info.CreatedBy, "me");
            EXPECT_EQ(info.FileVersion, 2);
            // Written back, the attributes hold what was read.
            CXdcParameterFile written;
            // Writing into a new skeleton ensures that the attributes checked below come from info
            // and not from the text loaded before.
            ASSERT_TRUE(written.LoadSkeleton(nullptr));
            EXPECT_TRUE(written.WriteFileInfo(nullptr, info, nullptr));
            const std::string stored = StoreText(written);
            const std::string creation = item.creation;
            // In "2021-03-07 14:05:00" the date takes the first ten characters, position 10 is the
            // space, and the time starts at 11.
            EXPECT_EQ(SlaveAttribute(stored, "fileCreationDate"), creation.substr(0, 10));
            EXPECT_EQ(SlaveAttribute(stored, "fileCreationTime"), creation.substr(11));
            EXPECT_EQ(SlaveAttribute(stored, "fileModificationTime"), std::string(item.modification).substr(11));
        }
    }
}

TEST(XdcFileInfoTest, FileInfoCommissioningAndDummyUsageSurviveAStoreAndALoad)
{
    for (const char* zone : kZones)
    {
        SCOPED_TRACE(zone);
        CScopedTimeZone timeZone(zone);
        CFileInfo info;
        info.SetFileName("drive \xC3\xA4.xdc");
        info.SetCreatedBy("Ann <A>");
        info.SetModifiedBy("Bob");
        info.SetDescription("A description");
        info.FileVersion = 9;
        // Both times are whole minutes, because seconds are lost on the way and the comparison
        // after loading would fail. In the zone fourteen hours ahead the creation time falls on
        // the next day, 2021-03-08 03:05, so a mix-up of UTC and local date would show.
        info.CreationTime = 1615122300;    // 2021-03-07 13:05:00 UTC
        info.ModificationTime = 1709596800; // 2024-03-05 00:00:00 UTC
        CDeviceCommissioning commissioning;
        FillCommissioning(commissioning, 17);
        CDummyUsage usage;
        usage.dummies = {1, 0, 1, 1, 0, 0, 1};

        CXdcParameterFile file;
        ASSERT_TRUE(file.LoadSkeleton(nullptr));
        EXPECT_TRUE(file.WriteFileInfo(nullptr, info, nullptr));
        EXPECT_TRUE(file.WriteDeviceCommissioning(nullptr, commissioning, nullptr));
        EXPECT_TRUE(file.WriteDummyUsage(usage));
        // The repeated write must replace the first dummy usage and not append another.
        EXPECT_TRUE(file.WriteDummyUsage(usage));
        const std::string stored = StoreText(file);
        EXPECT_TRUE(IsWellFormed(stored));
        // "comment" follows "supportedLanguages"; the dummy usage is there once, with seven entries.
        EXPECT_NE(stored.find(R"(supportedLanguages="en" comment="A description")"), std::string::npos);
        // Equal first and last positions mean at most one element, since both would be npos if
        // there were none. The count of seven entries below rules that out.
        EXPECT_EQ(stored.find("<dummyUsage>"), stored.rfind("<dummyUsage>"));
        EXPECT_NE(stored.find(R"(<deviceCommissioning xmlns="" nodeID="17")"), std::string::npos);
        EXPECT_NE(stored.find(R"(CANopenManager="TRUE")"), std::string::npos);
        size_t dummies = 0;
        // The space after "<dummy" keeps the search from matching "<dummyUsage>".
        for (size_t at = stored.find("<dummy "); at != std::string::npos; at = stored.find("<dummy ", at + 1))
        {
            ++dummies;
        }
        EXPECT_EQ(dummies, 7u);

        CXdcParameterFile loaded;
        ASSERT_TRUE(LoadText(loaded, stored));
        CFileInfo readInfo;
        EXPECT_TRUE(loaded.ReadFileInfo(nullptr, readInfo, nullptr));
        EXPECT_EQ(readInfo.FileName, info.FileName);
        EXPECT_EQ(readInfo.CreatedBy, info.CreatedBy);
        EXPECT_EQ(readInfo.ModifiedBy, info.ModifiedBy);
        EXPECT_EQ(readInfo.FileVersion, info.FileVersion);
        EXPECT_EQ(readInfo.CreationTime, info.CreationTime);
        EXPECT_EQ(readInfo.ModificationTime, info.ModificationTime);
        CDeviceCommissioning readCommissioning;
        EXPECT_TRUE(loaded.ReadDeviceCommissioning(nullptr, readCommissioning, nullptr));
        EXPECT_EQ(readCommissioning.NodeID, 17);
        EXPECT_EQ(readCommissioning.NodeName, commissioning.NodeName);
        EXPECT_EQ(readCommissioning.Baudrate, 250u);
        EXPECT_EQ(readCommissioning.NetNumber, 4u);
        EXPECT_EQ(readCommissioning.NetworkName, commissioning.NetworkName);
        EXPECT_EQ(readCommissioning.CANopenManager, 1);
        CDummyUsage readUsage;
        EXPECT_TRUE(loaded.ReadDummyUsage(readUsage));
        EXPECT_EQ(readUsage.dummies, usage.dummies);
    }
}

TEST(XdcFileInfoTest, CommissioningAndDummyTextsReadByTheirRules)
{
    // The element exactly as the skeleton holds it; the tests below replace it or take it out.
    const std::string commissioning =
        R"(<deviceCommissioning xmlns="" nodeID="" nodeName="" actualBaudRate="" networkNumber="" networkName="" CANopenManager="FALSE"/>)";
    // "TRUE" is accepted in the three spellings shown, and other text such as "yes" reads as 0
    // without an error. An empty text makes the read fail and leaves the preset 7 in place.
    const struct
    {
        const char* manager;
        bool result;
        uint8_t value;
    } managers[] = {{"TRUE", true, 1}, {"true", true, 1}, {"True", true, 1}, {"FALSE", true, 0}, {"yes", true, 0},
                    {"", false, 7}};
    for (const auto& item : managers)
    {
        SCOPED_TRACE(item.manager);
        CXdcParameterFile file;
        ASSERT_TRUE(LoadText(file, Replaced(GetXdcSkeletonText(), commissioning,
                                            std::string(R"(<deviceCommissioning nodeID="0x10" nodeName="n" )"
                                                        R"(actualBaudRate="#x1F4" networkNumber="2" networkName="w" )"
                                                        R"(CANopenManager=")") +
                                                item.manager + "\"/>")));
        CDeviceCommissioning read;
        read.CANopenManager = 7;
        EXPECT_EQ(file.ReadDeviceCommissioning(nullptr, read, nullptr) != 0, item.result);
        EXPECT_EQ(read.CANopenManager, item.value);
        // Node and rate are taken even when the empty manager text fails the call. Both
        // hexadecimal prefixes are understood: 0x10 is 16, and #x1F4 is 256 + 240 + 4 = 500.
        EXPECT_EQ(read.NodeID, 16);
        EXPECT_EQ(read.Baudrate, 500u);
    }
    // Without deviceCommissioning a write appends one.
    CXdcParameterFile file;
    ASSERT_TRUE(LoadText(file, Replaced(GetXdcSkeletonText(), commissioning, "")));
    CDeviceCommissioning read;
    // Confirms that the element is really gone, so the successful read further down can only come
    // from the write.
    EXPECT_FALSE(file.ReadDeviceCommissioning(nullptr, read, nullptr));
    CDeviceCommissioning written;
    FillCommissioning(written, 3);
    EXPECT_TRUE(file.WriteDeviceCommissioning(nullptr, written, nullptr));
    EXPECT_TRUE(file.ReadDeviceCommissioning(nullptr, read, nullptr));
    EXPECT_EQ(read.NodeID, 3);

    // One dummy entry sets its field only; entries without a number leave theirs.
    CXdcParameterFile dummies;
    ASSERT_TRUE(LoadText(dummies, Replaced(GetXdcSkeletonText(), "<CANopenObjectList/>",
                                           R"(<CANopenObjectList/><dummyUsage><dummy entry="Dummy0003=1"/>)"
                                           R"(<dummy entry="Dummy0005"/><dummy entry="Dummy0006=x"/>)"
                                           R"(<dummy entry="Other=1"/><dummy/></dummyUsage>)")));
    CDummyUsage usage;
    // The preset 5 is neither 0 nor 1, so a field that was set by mistake stands out.
    usage.dummies = {5, 5, 5, 5, 5, 5, 5};
    EXPECT_TRUE(dummies.ReadDummyUsage(usage));
    // Dummy0003 belongs to position 2, as the numbers in the names start at one. An entry without
    // "=", with a value that is no number, with another name or without the attribute changes
    // nothing, and the call still succeeds.
    EXPECT_EQ(usage.dummies, (std::array<uint8_t, 7>{5, 5, 1, 5, 5, 5, 5}));
    CXdcParameterFile skeleton;
    ASSERT_TRUE(skeleton.LoadSkeleton(nullptr));
    // Without a dummyUsage element the read fails, unlike the case above where the element exists
    // but few of its entries count.
    EXPECT_FALSE(skeleton.ReadDummyUsage(usage));
}

TEST(XdcFileInfoTest, FurtherDevicesAreTheInterconnectionProfilesInOrder)
{
    // Half past midnight in this zone is 23:30 of the previous day in UTC, so reading the first
    // device's creation time as UTC would give a different local time.
    CScopedTimeZone timeZone("CET-1CEST,M3.5.0,M10.5.0/3");
    CXdcParameterFile file;
    ASSERT_TRUE(LoadText(file, Fixture("two-devices.xdc")));
    const struct
    {
        const char* fileName;
        const char* created;
        uint8_t node;
        std::vector<std::string> values;
        std::array<uint8_t, 7> dummies;
        int rate;
        uint32_t groupMessaging;
    } devices[] = {
        {"axis-a.xdc", "2022-01-02 00:30:00", 2, {"2000.0=100", "2001.0=Achse Gr\xC3\xB6\xC3\x9F" "e"},
         {1, 0, 1, 0, 0, 0, 0}, 1000, 1},
        {"axis-b.xdc", "2023-12-31 23:59:00", 3, {"2000.0=200", "2100.0=2", "2100.1=77"}, {0, 1, 0, 1, 0, 1, 0}, 125, 0},
    };
    // Device numbers start at zero and follow the order of the interconnection profiles in the
    // document.
    for (uint32_t device = 0; device < 2; ++device)
    {
        SCOPED_TRACE(device);
        const auto& expected = devices[device];
        CFileInfo info;
        EXPECT_TRUE(file.ReadDeviceFileInfo(nullptr, device, info, nullptr));
        EXPECT_EQ(info.FileName, expected.fileName);
        EXPECT_EQ(LocalText(info.CreationTime), expected.created);
        CDeviceCommissioning commissioning;
        EXPECT_TRUE(file.ReadCommissioningOfDevice(device, commissioning, nullptr));
        EXPECT_EQ(commissioning.NodeID, expected.node);
        CObjectDictionary dictionary;
        EXPECT_TRUE(file.ReadDeviceObjectDictionary(nullptr, device, dictionary, nullptr));
        EXPECT_EQ(DictionaryObjectValues(dictionary), expected.values);
        CDummyUsage usage;
        EXPECT_TRUE(file.ReadDeviceDummyUsage(device, usage));
        EXPECT_EQ(usage.dummies, expected.dummies);
        FileSection::CDeviceInfo deviceInfo;
        EXPECT_TRUE(file.ReadDeviceInfoOfDevice(device, deviceInfo, nullptr));
        // Both devices report the same product name, while the baud rates and group messaging
        // checked below differ between them.
        EXPECT_EQ(deviceInfo.ProductName, "Gateway");
        ASSERT_FALSE(deviceInfo.GetBaudrates().empty());
        EXPECT_EQ(deviceInfo.GetBaudrates()[0]->GetKilobitsPerSecond(), expected.rate);
        EXPECT_EQ(deviceInfo.GroupMessaging, expected.groupMessaging);
    }
    // The slave communication profile is none of the devices.
    CFileInfo slave;
    EXPECT_TRUE(file.ReadFileInfo(nullptr, slave, nullptr));
    EXPECT_EQ(slave.FileName, "gateway.xdc");
}

TEST(XdcFileInfoTest, WritesToADeviceReadBackAndDeviceCountChangesNothing)
{
    CXdcParameterFile file;
    ASSERT_TRUE(LoadText(file, Fixture("two-devices.xdc")));
    CFileInfo info;
    info.SetFileName("new-b.xdc");
    info.SetCreatedBy("Writer");
    // WriteFileInfo stores the description as a comment attribute, but the write for a device
    // leaves it out. The search for "never written" below relies on this wording.
    info.SetDescription("never written to a device");
    info.FileVersion = 4;
    CDeviceCommissioning commissioning;
    FillCommissioning(commissioning, 42);
    CDummyUsage usage;
    usage.dummies = {1, 1, 1, 1, 1, 1, 1};
    FileSection::CDeviceInfo deviceInfo;
    deviceInfo.SetBaudrate(800, true);
    deviceInfo.Granularity = 3;
    CObjectDictionary dictionary;
    // Starting from the device's own dictionary ensures that the entry looked up next exists. The
    // new value stays in memory until the dictionary is written, so it is not part of the snapshot
    // in before.
    ASSERT_TRUE(file.ReadDeviceObjectDictionary(nullptr, 1, dictionary, nullptr));
    dictionary.FindEntry(0x2100, 1)->SetValueText("99");
    const std::string before = StoreText(file);

    // Device 2 is one past the last: every operation fails and the document stays as it was.
    uint32_t count = 0;
    ASSERT_TRUE(file.GetDeviceCount(count));
    ASSERT_EQ(count, 2u);
    // The count itself serves as the first invalid number, since the valid ones are 0 and 1.
    EXPECT_FALSE(file.WriteDeviceFileInfo(count, info, nullptr));
    EXPECT_FALSE(file.WriteCommissioningOfDevice(count, commissioning, nullptr));
    EXPECT_FALSE(file.WriteDeviceDummyUsage(count, usage));
    EXPECT_FALSE(file.WriteDeviceInfoOfDevice(count, deviceInfo, nullptr));
    EXPECT_FALSE(file.WriteDeviceObjectDictionary(nullptr, count, dictionary, nullptr));
    CFileInfo readInfo;
    EXPECT_FALSE(file.ReadDeviceFileInfo(nullptr, count, readInfo, nullptr));
    CObjectDictionary readDictionary;
    EXPECT_FALSE(file.ReadDeviceObjectDictionary(nullptr, count, readDictionary, nullptr));
    CDummyUsage readUsage;
    EXPECT_FALSE(file.ReadDeviceDummyUsage(count, readUsage));
    CDeviceCommissioning readCommissioning;
    EXPECT_FALSE(file.ReadCommissioningOfDevice(count, readCommissioning, nullptr));
    // Compares the whole stored text, so even a partial change by one of the refused writes would
    // be found.
    EXPECT_EQ(StoreText(file), before);

    EXPECT_TRUE(file.WriteDeviceFileInfo(1, info, nullptr));
    EXPECT_TRUE(file.WriteCommissioningOfDevice(1, commissioning, nullptr));
    EXPECT_TRUE(file.WriteDeviceDummyUsage(1, usage));
    EXPECT_TRUE(file.WriteDeviceInfoOfDevice(1, deviceInfo, nullptr));
    EXPECT_TRUE(file.WriteDeviceObjectDictionary(nullptr, 1, dictionary, nullptr));
    const std::string stored = StoreText(file);
    EXPECT_TRUE(IsWellFormed(stored));
    EXPECT_EQ(stored.find("never written"), std::string::npos);

    CXdcParameterFile loaded;
    ASSERT_TRUE(LoadText(loaded, stored));
    EXPECT_TRUE(loaded.ReadDeviceFileInfo(nullptr, 1, readInfo, nullptr));
    EXPECT_EQ(readInfo.FileName, "new-b.xdc");
    EXPECT_EQ(readInfo.CreatedBy, "Writer");
    EXPECT_EQ(readInfo.FileVersion, 4);
    EXPECT_TRUE(loaded.ReadCommissioningOfDevice(1, readCommissioning, nullptr));
    EXPECT_EQ(readCommissioning.NodeID, 42);
    EXPECT_TRUE(loaded.ReadDeviceDummyUsage(1, readUsage));
    EXPECT_EQ(readUsage.dummies, usage.dummies);
    EXPECT_TRUE(loaded.ReadDeviceObjectDictionary(nullptr, 1, readDictionary, nullptr));
    // Only subindex 1 changes, from 77 to 99; the other values come back as they were read.
    EXPECT_EQ(DictionaryObjectValues(readDictionary),
              (std::vector<std::string>{"2000.0=200", "2100.0=2", "2100.1=99"}));
    FileSection::CDeviceInfo readDeviceInfo;
    EXPECT_TRUE(loaded.ReadDeviceInfoOfDevice(1, readDeviceInfo, nullptr));
    // The device listed 125 first before. A single entry of 800 shows that the write replaces the
    // list of rates and does not add to it.
    ASSERT_EQ(readDeviceInfo.GetBaudrates().size(), 1u);
    EXPECT_EQ(readDeviceInfo.GetBaudrates()[0]->GetKilobitsPerSecond(), 800);
    EXPECT_EQ(readDeviceInfo.Granularity, 3);
    // The other profiles keep their contents.
    EXPECT_TRUE(loaded.ReadDeviceFileInfo(nullptr, 0, readInfo, nullptr));
    // readInfo still held the values of device 1, so this name must come from the read just done.
    EXPECT_EQ(readInfo.FileName, "axis-a.xdc");
    EXPECT_TRUE(loaded.ReadFileInfo(nullptr, readInfo, nullptr));
    EXPECT_EQ(readInfo.FileName, "gateway.xdc");
}
