/*
 * Runs the DCF to XDC conversion from input text to written file and checks the result. Lists of
 * SDcfObject are rendered twice, as the old device's DCF and as the new device's XDC template, so
 * both sides share one notation. SConversionBench stores the DCF in a temporary folder, hands the
 * template to the provider, runs the job and reads new.xdc back as one map of values per
 * communication profile. The tests then compare the job's final state, those maps and the direct
 * address moves in the report. Values() needs a written file, so it belongs after a run that
 * succeeded.
 */
#include "exportimport/engine/devices/CANopenParameterDevice.h"
#include "exportimport/engine/jobs/DcfToXdcParameterConversion.h"
#include "tests/exportimport/engine/JobBench.h"
#include "tests/exportimport/formats/xdc/XdcTestTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

using jobtest::SJobBench;

namespace
{
// A DCF object: "index" or "indexsubN" sections with their keys.
struct SDcfObject
{
    uint16_t index;
    int subIndex; // -1: a plain object
    // Must start with "0x": the DCF takes the text whole, while XdcObjects skips its first two
    // characters.
    const char* type;
    // Borrowed, not copied: the text has to live until Dcf or XdcTemplate has rendered the list,
    // which is why the tests keep computed values in named strings.
    const char* value;
    bool pdo = false;
};

// Pads to four uppercase digits, as section names and index attributes need. An index of 16 bits
// gives four characters and the terminator, well within the buffer.
std::string Hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%04X", value);
    return text;
}

// A DCF with the comment naming its software version and the objects (records get their sub 0).
std::string Dcf(const std::vector<SDcfObject>& objects)
{
    // Groups the entries by index and sorts the indexes, so the caller may list them in any order;
    // within one index the list order stays. The pointers refer to the caller's vector, which
    // outlives this call.
    std::map<uint16_t, std::vector<const SDcfObject*>> byIndex;
    for (const SDcfObject& object : objects)
    {
        byIndex[object.index].push_back(&object);
    }
    // The header is the same for every test, including the software version in the comment line;
    // only the objects vary. Every index goes under ManufacturerObjects, even 0x1000 or 0x1F81,
    // and the count is that of distinct indexes, so the four entries of 0x5003 count once.
    std::string text = "[FileInfo]\r\nFileName=old.dcf\r\nDescription=Old drive\r\n"
                       "FileVersion=1\r\nFileRevision=2\r\nEDSVersion=4.0\r\nCreationTime=09:00AM\r\nCreationDate=01-02-2024\r\nCreatedBy=Maker\r\nModificationTime=09:00AM\r\nModificationDate=01-02-2024\r\nModifiedBy=Maker\r\n\r\n"
                       "[DeviceInfo]\r\nVendorName=Maker\r\nVendorNumber=0x000000FB\r\nProductName=Old drive\r\n"
                       "ProductNumber=0x70010001\r\nRevisionNumber=0x01050002\r\nOrderCode=OLD-1\r\n"
                       "BaudRate_1000=1\r\nBaudRate_800=0\r\nBaudRate_500=1\r\nBaudRate_250=0\r\n"
                       "BaudRate_125=0\r\nBaudRate_50=0\r\nBaudRate_20=0\r\nBaudRate_10=0\r\n"
                       "SimpleBootUpMaster=0\r\nSimpleBootUpSlave=1\r\nGranularity=8\r\n"
                       "DynamicChannelsSupported=0\r\nGroupMessaging=0\r\nNrOfRXPDO=4\r\nNrOfTXPDO=4\r\n"
                       "LSS_Supported=1\r\n\r\n"
                       "[DummyUsage]\r\nDummy0001=0\r\nDummy0002=0\r\nDummy0003=0\r\nDummy0004=0\r\n"
                       "Dummy0005=0\r\nDummy0006=0\r\nDummy0007=0\r\n\r\n"
                       "[DeviceComissioning]\r\nNodeID=5\r\nNodeName=Axis 1\r\nBaudrate=1000\r\nNetNumber=1\r\n"
                       "NetworkName=Network 1\r\nCANopenManager=0\r\nLSS_SerialNumber=0x00001234\r\n\r\n"
                       "[Comments]\r\nLines=1\r\nLine1=Software Version:    0x0105\r\n\r\n"
                       "[MandatoryObjects]\r\nSupportedObjects=0\r\n\r\n[OptionalObjects]\r\nSupportedObjects=0\r\n\r\n"
                       "[ManufacturerObjects]\r\nSupportedObjects=" +
                       std::to_string(byIndex.size()) + "\r\n";
    // Keys run from 1 without gaps over the same map that gave SupportedObjects, so the count and
    // the list agree.
    int number = 1;
    for (const auto& [index, members] : byIndex)
    {
        text += std::to_string(number++) + "=0x" + Hex4(index) + "\r\n";
    }
    for (const auto& [index, members] : byIndex)
    {
        // Writes the section of one value. ParameterName repeats the section name, and a test
        // relies on that when it expects the old name "Object A0C0sub5" in the report.
        const auto plain = [](const SDcfObject& object, const std::string& section) {
            return "\r\n[" + section + "]\r\nParameterName=Object " + section + "\r\nObjectType=0x7\r\nDataType=" +
                   object.type + "\r\nAccessType=rw\r\nPDOMapping=" + (object.pdo ? "1" : "0") +
                   "\r\nParameterValue=" + object.value + "\r\n";
        };
        // The first entry decides for the whole index: with sub -1 only that entry is written, so
        // a list must not mix -1 with real subs under one index.
        if (members.front()->subIndex < 0)
        {
            text += plain(*members.front(), Hex4(index));
            continue;
        }
        // One more than the listed members, because sub 0 is added below: the four entries of
        // 0x5003 give SubNumber=5.
        text += "\r\n[" + Hex4(index) + "]\r\nSubNumber=" + std::to_string(members.size() + 1) +
                "\r\nParameterName=Record " + Hex4(index) + "\r\nObjectType=0x9\r\n";
        // Lists must leave out sub 0, since this one is added to every record and a second would
        // repeat the section.
        const SDcfObject count{index, 0, "0x0005", "0"};
        text += plain(count, Hex4(index) + "sub0");
        for (const SDcfObject* member : members)
        {
            char section[16];
            // The sub-index is hexadecimal without padding, so sub 130 of 0x1F81 becomes the
            // section "1F81sub82".
            std::snprintf(section, sizeof(section), "%04Xsub%X", index, member->subIndex);
            text += plain(*member, section);
        }
    }
    return text;
}

// An XDC object list: plain objects (sub -1) and records with their sub-objects.
std::string XdcObjects(const std::vector<SDcfObject>& objects)
{
    // The same grouping as in Dcf, so one list describes the same objects in both formats.
    std::map<uint16_t, std::vector<const SDcfObject*>> byIndex;
    for (const SDcfObject& object : objects)
    {
        byIndex[object.index].push_back(&object);
    }
    std::string text = "<CANopenObjectList>";
    // Shared by plain objects and sub-objects. Texts go in unescaped, so a value must not hold
    // quotes or markup characters.
    const auto attributes = [](const SDcfObject& object) {
        // Adding 2 to the pointer drops the "0x": "0x0006" is written as dataType="0006".
        return std::string(" name=\"Object\" objectType=\"7\" dataType=\"") + (object.type + 2) +
               "\" accessType=\"rw\" PDOmapping=\"" + (object.pdo ? "optional" : "no") + "\" actualValue=\"" +
               object.value + "\"";
    };
    for (const auto& [index, members] : byIndex)
    {
        if (members.front()->subIndex < 0)
        {
            text += "<CANopenObject index=\"" + Hex4(index) + "\"" + attributes(*members.front()) + "/>";
            continue;
        }
        text += "<CANopenObject index=\"" + Hex4(index) + "\" name=\"Record\" objectType=\"9\" subNumber=\"" +
                std::to_string(members.size() + 1) + "\">";
        const SDcfObject count{index, 0, "0x0005", "0"};
        text += "<CANopenSubObject subIndex=\"00\"" + attributes(count) + "/>";
        for (const SDcfObject* member : members)
        {
            char sub[4];
            // Two hexadecimal digits here, unlike the unpadded DCF section names; the script in
            // Values() turns them back into a decimal number.
            std::snprintf(sub, sizeof(sub), "%02X", member->subIndex);
            text += std::string("<CANopenSubObject subIndex=\"") + sub + "\"" + attributes(*member) + "/>";
        }
        text += "</CANopenObject>";
    }
    return text + "</CANopenObjectList>";
}

// Builds one whole communication profile around the object list. The entity tells the device's own
// profile ("slave") from a network behind it ("interconnection"), and the network name sets the
// networks apart from each other.
std::string CommunicationProfile(const char* entity, const std::vector<SDcfObject>& objects, const char* network)
{
    return std::string("<ISO15745Profile><ProfileHeader><ProfileIdentification>CAN Comm Net Profile"
                       "</ProfileIdentification><ProfileRevision>1</ProfileRevision><ProfileName>P</ProfileName>"
                       "<ProfileSource/><ProfileClassID>CommunicationNetwork</ProfileClassID></ProfileHeader>"
                       "<ProfileBody xsi:type=\"ProfileBody_CommunicationNetwork_CANopen\" fileName=\"t.xdc\" "
                       "fileCreator=\"T\" fileCreationDate=\"2021-03-07\" fileCreationTime=\"14:05:09\" "
                       "fileVersion=\"1\"><ApplicationLayers communicationEntityType=\"") +
           entity + "\">" + XdcObjects(objects) +
           "<dummyUsage><dummy entry=\"Dummy0001=0\"/></dummyUsage></ApplicationLayers><TransportLayers>"
           "<PhysicalLayer><baudRate><supportedBaudRate value=\"500 Kbps\"/></baudRate></PhysicalLayer>"
           "</TransportLayers><NetworkManagement><CANopenGeneralFeatures granularity=\"8\" nrOfRxPDO=\"4\" "
           "nrOfTxPDO=\"4\"/><deviceCommissioning nodeID=\"1\" nodeName=\"N\" actualBaudRate=\"500\" "
           "networkNumber=\"1\" networkName=\"" +
           network + "\" CANopenManager=\"FALSE\"/></NetworkManagement></ProfileBody></ISO15745Profile>";
}

// The description of the new device: its own objects, then the networks behind it.
std::string XdcTemplate(const std::vector<SDcfObject>& master, const std::vector<std::vector<SDcfObject>>& networks)
{
    // The order of the profiles matters: the device profile has no ApplicationLayers and is not
    // counted by Values(), so the master comes out as profile 0 and the networks follow from 1.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ISO15745ProfileContainer "
                       "xmlns=\"http://www.canopen.org/xml/1.0\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><ISO15745Profile><ProfileHeader>"
                       "<ProfileIdentification>CAN device profile</ProfileIdentification><ProfileRevision>1"
                       "</ProfileRevision><ProfileName>New</ProfileName><ProfileSource/><ProfileClassID>Device"
                       "</ProfileClassID></ProfileHeader><ProfileBody xsi:type=\"ProfileBody_Device_CANopen\">"
                       "<DeviceIdentity><vendorName>Maker</vendorName><productName>New drive</productName>"
                       "</DeviceIdentity></ProfileBody></ISO15745Profile>" +
                       CommunicationProfile("slave", master, "Master");
    for (size_t network = 0; network < networks.size(); ++network)
    {
        // The first network is the internal one and any later one the slave network, so a list
        // with a single entry describes a device that lacks the slave network.
        text += CommunicationProfile("interconnection", networks[network], network == 0 ? "Internal" : "Slave");
    }
    return text + "</ISO15745ProfileContainer>";
}

// The version object of the earlier generation with these hardware and software versions.
std::vector<SDcfObject> VersionObject(const char* software, const char* hardware)
{
    // Sub 1 carries the software version and sub 2 the hardware version, the pair that decides
    // whether a DCF is split. Both pointers are kept as they are, so pass literals or strings that
    // outlive the list.
    return {{0x5003, 1, "0x0006", software}, {0x5003, 2, "0x0006", hardware}, {0x5003, 3, "0x0006", "1"},
            {0x5003, 4, "0x0006", "2"}};
}

// The template values are zero, so a nonzero result must have come from the conversion. The width
// differs on purpose: 0x5280 sub 1 is a 16-bit entry, 0x5281 sub 1 only one byte.
const std::vector<SDcfObject> kMasterObjects = {
    {0x1000, -1, "0x0007", "0"},       {0x2003, 1, "0x0006", "0"}, {0x2003, 2, "0x0006", "0"},
    {0x2003, 3, "0x0006", "0"},        {0x2003, 4, "0x0006", "0"}, {0x5003, 1, "0x0006", "0"},
    {0x5003, 2, "0x0006", "0"},        {0x5003, 3, "0x0006", "0"}, {0x5003, 4, "0x0006", "0"},
    {0x5280, 1, "0x0006", "0"},        {0x5281, 1, "0x0005", "0"},
};

// A process image of INT inputs 0xA0C0 sub 1 to n and the receive PDO mappings given.
std::vector<SDcfObject> Network(int inputs, const std::vector<SDcfObject>& more)
{
    // 0x11 marks a value that still stems from the template; the source lists use other values for
    // 0x1F81, so an overwritten entry can be told apart.
    std::vector<SDcfObject> objects = {{0x1F81, 3, "0x0007", "0x11"}};
    static const char* const kZero = "0";
    for (int sub = 1; sub <= inputs; ++sub)
    {
        // The number of inputs limits how many mappings can find a place: with two inputs, a
        // mapping to sub 5 has to move to a free one or stay.
        objects.push_back({0xA0C0, sub, "0x0003", kZero, true});
    }
    objects.insert(objects.end(), more.begin(), more.end());
    return objects;
}

// Holds all that one run needs. The tests use a new bench for each run, so a new.xdc found in its
// folder cannot be left over from an earlier one.
struct SConversionBench : SJobBench
{
    SConversionBench()
    {
        // The wrapper belongs to the base, which is built before the device and destroyed after
        // it, so the pointer stays valid for the device's whole life.
        device.SetCommunication(&wrapper);
        provider.kind = "xml";
    }

    // True does not mean that the conversion worked: runs that end as failed or stopped return
    // true as well, so callers must also check GetProcessState().
    bool Convert(CDcfToXdcParameterConversion& job, const std::string& dcf, const std::string& xdcTemplate)
    {
        // Everything is set before Run, as the job works through the whole conversion inside that
        // call. The DCF goes in as a file, the template as text from the provider.
        provider.text = xdcTemplate;
        job.SetSourceFileName(folder.WriteFile("old.dcf", dcf));
        job.SetTargetFileName(folder.PathOf("new.xdc"));
        job.SetParameterDevice(&device);
        return Run(job);
    }

    // "index.sub" to the number each object of the written file holds, per communication profile
    // in file order: the master's, then each network's.
    std::vector<std::map<std::string, unsigned long>> Values()
    {
        const std::string written = xdctest::ReadFileText(folder.PathOf("new.xdc"));
        EXPECT_TRUE(xdctest::IsWellFormed(written)) << written;
        // ElementTree puts the namespace in front of each tag, so named() compares only the part
        // after the brace. A "#" line opens each ApplicationLayers. An object without sub-objects
        // is printed as sub 0, so 0x1000 has the key "1000.0", and sub-indexes become decimal:
        // "0A" gives 10.
        const std::string script = folder.WriteFile("profiles.py", R"(import sys
import xml.etree.ElementTree as tree
def named(element, name):
    return element.tag.rsplit('}', 1)[-1] == name
for layers in tree.parse(sys.argv[1]).getroot().iter():
    if not named(layers, 'ApplicationLayers'):
        continue
    print('#')
    for element in [e for e in layers.iter() if named(e, 'CANopenObject')]:
        subs = element.findall('{*}CANopenSubObject')
        if not subs:
            print('%s.0=%s' % (element.get('index'), element.get('actualValue', '')))
        for sub in subs:
            print('%s.%d=%s' % (element.get('index'), int(sub.get('subIndex'), 16), sub.get('actualValue', '')))
)");
        std::vector<std::map<std::string, unsigned long>> profiles;
        if (RunTool({"/usr/bin/python3", script, folder.PathOf("new.xdc")}, folder.PathOf("profiles.txt")) != 0)
        {
            // The empty list returned here fails the callers' check of the profile count, which
            // ends the test before they index into it.
            ADD_FAILURE() << "python3 could not read the file";
            return profiles;
        }
        std::istringstream lines(folder.ReadFile("profiles.txt"));
        for (std::string line; std::getline(lines, line);)
        {
            const size_t equals = line.find('=');
            if (line == "#")
            {
                profiles.emplace_back();
            }
            else if (equals != std::string::npos && !profiles.empty() && equals + 1 < line.size())
            {
                // Base 0 accepts both notations found in the file: "0x0205" gives 517 and "200"
                // gives 200.
                profiles.back()[line.substr(0, equals)] = std::stoul(line.substr(equals + 1), nullptr, 0);
            }
        }
        return profiles;
    }

    CCANopenParameterDevice device;
    CTemporaryFolder folder;
};

// Builds a CANopen PDO mapping entry: index in the upper 16 bits, then the sub-index, then the
// length in bits. Word(0xA0C0, 5, 16) is 0xA0C00510. Widening to 32 bits first keeps the shifted
// index out of signed arithmetic.
uint32_t Word(uint16_t index, uint8_t subIndex, uint8_t bits)
{
    return uint32_t{index} << 16 | uint32_t{subIndex} << 8 | bits;
}

// Returns an owned string; keep it in a variable before taking c_str() for an SDcfObject, or the
// pointer dangles.
std::string WordText(uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", word);
    return text;
}
} // namespace

TEST(DcfToXdcParameterConversion, OnlyTheEarlierGenerationsDcfIsSplit)
{
    struct SCase
    {
        const char* software;
        const char* hardware;
        bool split;
    };
    // The second and third case each change one version of the first, which shows that both must
    // match. The DCF's comment line says 0x0105 in all three, so the third case stays unsplit
    // because of object 0x5003.
    const SCase cases[] = {{"0x0105", "0x7001", true}, {"0x0105", "0x6001", false}, {"0x0205", "0x7001", false}};
    for (const SCase& test : cases)
    {
        SConversionBench bench;
        std::vector<SDcfObject> objects = VersionObject(test.software, test.hardware);
        objects.push_back({0x5280, 1, "0x0005", "5"});
        objects.push_back({0x5281, 1, "0x0005", "200"});
        CDcfToXdcParameterConversion job;
        // Both networks are present in every case because a split run fails without them.
        ASSERT_TRUE(bench.Convert(job, Dcf(objects), XdcTemplate(kMasterObjects, {Network(1, {}), Network(1, {})})))
            << test.hardware;
        EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded)
            << test.hardware << ::testing::PrintToString(xdctest::ReportTexts(bench.report));
        const auto profiles = bench.Values();
        ASSERT_EQ(profiles.size(), 3u) << test.hardware;
        const auto& master = profiles[0];
        // Split: the byte code 5 becomes 0x0205 and the versions move to 0x2003; not split: the
        // objects go over as they are.
        EXPECT_EQ(master.at("5280.1"), test.split ? 0x0205u : 5u) << test.hardware;
        // 200 lies in the range that is kept unchanged, so it fits the one-byte entry even when
        // the DCF is split.
        EXPECT_EQ(master.at("5281.1"), 200u) << test.hardware << ": 200 stays one byte";
        // When not split, 0x2003 keeps the zero of the template.
        EXPECT_EQ(master.at("2003.2"), test.split ? std::stoul(test.hardware, nullptr, 16) : 0u) << test.hardware;
        EXPECT_EQ(profiles[1].at("1F81.3"), 0x11u) << "the networks keep the template's objects";
    }
}

// The byte codes of a split DCF in the template's 16-bit entries: converted, or kept as they are
// (128 to 254) in the wider entry; a converted code that a one-byte entry cannot hold fails the run.
TEST(DcfToXdcParameterConversion, EveryByteCodeReachesTheNewDevicesEntry)
{
    struct SCode
    {
        uint16_t index;
        const char* value;
        unsigned long expected;
    };
    // The values sit on the edges of the ranges: 127 is the last converted code, 128 the first and
    // 254 the last kept one, and 255 becomes 0. The upper byte is not constant: 0 gives 0x0101,
    // while 5 gives 0x0205.
    const SCode codes[] = {{0x5282, "0", 0x0101}, {0x5283, "5", 0x0205},  {0x5284, "127", 0x027F},
                           {0x5285, "128", 128},  {0x5286, "254", 254}, {0x5287, "255", 0}};
    std::vector<SDcfObject> source = VersionObject("0x0105", "0x7001");
    std::vector<SDcfObject> master = kMasterObjects;
    for (const SCode& code : codes)
    {
        // Each code has its own index, one byte wide in the source and 16 bits in the template,
        // which leaves room for results such as 0x027F.
        source.push_back({code.index, 1, "0x0005", code.value});
        master.push_back({code.index, 1, "0x0006", "0"});
    }
    SConversionBench bench;
    CDcfToXdcParameterConversion job;
    ASSERT_TRUE(bench.Convert(job, Dcf(source), XdcTemplate(master, {Network(1, {}), Network(1, {})})));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded)
        << ::testing::PrintToString(xdctest::ReportTexts(bench.report));
    const auto profiles = bench.Values();
    ASSERT_EQ(profiles.size(), 3u);
    for (const SCode& code : codes)
    {
        char key[16];
        std::snprintf(key, sizeof(key), "%04X.1", code.index);
        // Stops here with the key's name, since at() on a missing key would throw.
        ASSERT_EQ(profiles[0].count(key), 1u) << key << " lost";
        EXPECT_EQ(profiles[0].at(key), code.expected) << key;
    }

    // 5281 sub 1 is one byte in the template: 200 fits, the converted 0x0205 does not.
    for (const char* value : {"200", "5"})
    {
        SConversionBench narrow;
        std::vector<SDcfObject> objects = VersionObject("0x0105", "0x7001");
        objects.push_back({0x5281, 1, "0x0005", value});
        CDcfToXdcParameterConversion narrowJob;
        ASSERT_TRUE(narrow.Convert(narrowJob, Dcf(objects), XdcTemplate(kMasterObjects, {Network(1, {}), Network(1, {})})));
        // 0x0205 is 517 and exceeds the 255 that one byte can hold, so "5" ends the run as failed.
        EXPECT_EQ(narrowJob.GetProcessState(), std::string(value) == "200" ? CParameterProcessBase::kStateSucceeded
                                                                           : CParameterProcessBase::kStateFailed)
            << value;
    }
}

TEST(DcfToXdcParameterConversion, ASplitDcfGoesIntoTheThreePartsAndItsProcessObjectsMove)
{
    // The slave network's image has inputs 1 and 2 only: sub 1 exists there, subs 5 and 4 do not.
    // The three words thus cover a mapping that keeps its place, one that moves and one that finds
    // no place.
    const uint32_t kept = Word(0xA0C0, 1, 16);
    const uint32_t missing = Word(0xA0C0, 5, 16);
    const uint32_t unplaced = Word(0xA0C0, 4, 16);
    std::vector<SDcfObject> source = VersionObject("0x0105", "0x7001");
    // Named strings, because the object list stores only pointers and is rendered later.
    const std::string keptText = WordText(kept);
    const std::string missingText = WordText(missing);
    const std::string unplacedText = WordText(unplaced);
    const std::vector<SDcfObject> more = {
        {0x1F81, 3, "0x0007", "0x33"},
        {0x1F81, 130, "0x0007", "0x82"},
        {0x1600, 1, "0x0007", keptText.c_str()},
        {0x1601, 1, "0x0007", missingText.c_str()},
        {0x1602, 1, "0x0007", unplacedText.c_str()},
    };
    source.insert(source.end(), more.begin(), more.end());
    for (int sub = 1; sub <= 5; ++sub)
    {
        source.push_back({0xA0C0, sub, "0x0003", "0", true});
    }
    // The slave network's image has two INT inputs and three receive mappings.
    const std::vector<SDcfObject> slaveMappings = {
        {0x1600, 1, "0x0007", "0"}, {0x1601, 1, "0x0007", "0"}, {0x1602, 1, "0x0007", "0"}};
    SConversionBench bench;
    CDcfToXdcParameterConversion job;
    ASSERT_TRUE(bench.Convert(job, Dcf(source), XdcTemplate(kMasterObjects, {Network(3, {}), Network(2, slaveMappings)})));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded);

    const auto profiles = bench.Values();
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[1].at("1F81.3"), 0x82u) << "sub 130 becomes sub 3 of the internal network";
    EXPECT_EQ(profiles[2].at("1F81.3"), 0x33u) << "sub 3 stays sub 3 of the slave network";
    EXPECT_EQ(profiles[2].at("1600.1"), kept);
    // Sub 1 is taken by the mapping in 0x1600, so the missing sub 5 gets sub 2.
    EXPECT_EQ(profiles[2].at("1601.1"), Word(0xA0C0, 2, 16)) << "the first INT input not yet used";
    // Nothing is left for sub 4, so the entry remains 0xA0C00410. The third input of the internal
    // network does not count for the slave network.
    EXPECT_EQ(profiles[2].at("1602.1"), unplaced) << "with every input used the mapping stays";

    // The slave network's section lists both moves with their direct addresses and the versions.
    const CParameterExportImportNetwork* slave = nullptr;
    for (const auto& network : bench.report.GetNetworks())
    {
        slave = network->GetName() == "Slave Network" ? network.get() : slave;
    }
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(slave->GetOldVersion(), 0x0105);
    EXPECT_EQ(slave->GetNewVersion(), 0x0170);
    const auto& moves = slave->GetDirectAddressConversions();
    // The mapping that kept its sub-index is listed too, as its direct address changes; the one
    // without a place is not.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0]->oldIndex, 0xA0C0);
    EXPECT_EQ(moves[0]->oldSubIndex, 1);
    EXPECT_EQ(moves[0]->newSubIndex, 1);
    // An INT takes two bytes, so sub 1 starts at offset 0. In the new form the leading 2 stands
    // for the slave network, followed by the index group and the offset.
    EXPECT_EQ(moves[0]->oldDirectAddress, "%IW 0.0: INT;");
    EXPECT_EQ(moves[0]->newDirectAddress, "%IW 2.0.0.0: INT;");
    EXPECT_EQ(moves[1]->oldSubIndex, 5);
    EXPECT_EQ(moves[1]->newSubIndex, 2);
    // Sub 5 was at offset (5 - 1) * 2 = 8; its new place, sub 2, is at (2 - 1) * 2 = 2.
    EXPECT_EQ(moves[1]->oldDirectAddress, "%IW 8.0: INT;");
    EXPECT_EQ(moves[1]->newDirectAddress, "%IW 2.0.2.0: INT;");
    EXPECT_EQ(moves[1]->oldName, "Object A0C0sub5");
}

TEST(DcfToXdcParameterConversion, ASplitDcfNeedsBothNetworksAndWritesNothingWithout)
{
    SConversionBench bench;
    std::vector<SDcfObject> source = VersionObject("0x0105", "0x7001");
    source.push_back({0x1F81, 3, "0x0007", "0x33"});
    CDcfToXdcParameterConversion job;
    // The only network given is the internal one, so the entry for the slave network has no
    // target. Convert still returns true; the failure shows in the state and in the absent file.
    ASSERT_TRUE(bench.Convert(job, Dcf(source), XdcTemplate(kMasterObjects, {Network(1, {})})));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    EXPECT_FALSE(std::filesystem::exists(bench.folder.PathOf("new.xdc")));
}

TEST(DcfToXdcParameterConversion, ATemplateWithoutNetworksGivesTheMasterPartOnly)
{
    SConversionBench bench;
    // Hardware 0x6001 keeps the DCF unsplit, which is why the missing networks do not fail this
    // run.
    std::vector<SDcfObject> source = VersionObject("0x0105", "0x6001");
    source.push_back({0x1000, -1, "0x0007", "0x00020192"});
    CDcfToXdcParameterConversion job;
    ASSERT_TRUE(bench.Convert(job, Dcf(source), XdcTemplate(kMasterObjects, {})));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded);
    const auto profiles = bench.Values();
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].at("1000.0"), 0x00020192u);
}

TEST(DcfToXdcParameterConversion, AStopEndsTheRunWithoutAFile)
{
    SConversionBench bench;
    CDcfToXdcParameterConversion job;
    // The stopper has to know the job before Convert, because the run is over when that call
    // returns.
    bench.stopper.m_job = &job;
    bench.stopper.m_atText = true;
    // The same versions and template succeed in the test above, so the stopped state comes from
    // the stopper and not from the input.
    ASSERT_TRUE(bench.Convert(job, Dcf(VersionObject("0x0105", "0x6001")), XdcTemplate(kMasterObjects, {})));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateStopped);
    EXPECT_EQ(bench.stopper.GetEvents().back(), "finished 0 1");
    EXPECT_FALSE(std::filesystem::exists(bench.folder.PathOf("new.xdc")));
}

TEST(DcfToXdcParameterConversion, InternalMappingsOutputsAndIndexGroupsMoveAlike)
{
    // Sub 3 exists in the internal network's image of three inputs, so this mapping keeps its
    // sub-index and only its mapping object changes, from 0x1700 to 0x1600.
    const uint32_t third = Word(0xA0C0, 3, 16);
    const uint32_t unsignedInput = Word(0xA100, 1, 16);
    const uint32_t secondOutput = Word(0xA540, 2, 16);
    const std::string thirdText = WordText(third);
    const std::string unsignedText = WordText(unsignedInput);
    const std::string outputText = WordText(secondOutput);
    std::vector<SDcfObject> source = VersionObject("0x0105", "0x7001");
    const std::vector<SDcfObject> more = {
        // The internal network's receive mapping sits 0x100 higher in the earlier device.
        {0x1700, 1, "0x0007", thirdText.c_str()},
        {0x1603, 1, "0x0007", unsignedText.c_str()},
        {0x1A00, 1, "0x0007", outputText.c_str()},
        {0xA0C0, 1, "0x0003", "0", true},
        {0xA0C0, 2, "0x0003", "0", true},
        {0xA0C0, 3, "0x0003", "0", true},
        {0xA100, 1, "0x0006", "0", true},
        {0xA540, 1, "0x0003", "0", true},
        {0xA540, 2, "0x0003", "0", true},
    };
    source.insert(source.end(), more.begin(), more.end());
    // Only one output exists here, so the mapping to output 2 must move to sub 1, while the UINT
    // input keeps its sub-index.
    const std::vector<SDcfObject> slave = {
        {0x1603, 1, "0x0007", "0"}, {0x1A00, 1, "0x0007", "0"}, {0xA100, 1, "0x0006", "0", true},
        {0xA540, 1, "0x0003", "0", true}};
    SConversionBench bench;
    CDcfToXdcParameterConversion job;
    ASSERT_TRUE(bench.Convert(job, Dcf(source),
                              XdcTemplate(kMasterObjects, {Network(3, {{0x1600, 1, "0x0007", "0"}}), Network(2, slave)})));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded);
    const auto profiles = bench.Values();
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[1].at("1600.1"), third);
    EXPECT_EQ(profiles[2].at("1603.1"), unsignedInput);
    EXPECT_EQ(profiles[2].at("1A00.1"), Word(0xA540, 1, 16)) << "the output moves to the free output";

    // Keyed by network name, so the checks do not depend on the order of the report's sections. A
    // network without moves gives an empty list and a plain mismatch.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> moves;
    for (const auto& network : bench.report.GetNetworks())
    {
        for (const auto& move : network->GetDirectAddressConversions())
        {
            moves[network->GetName()].emplace_back(move->oldDirectAddress, move->newDirectAddress);
        }
    }
    using Moves = std::vector<std::pair<std::string, std::string>>;
    // Input 3 lies at (3 - 1) * 2 = 4 in both forms; the leading 1 stands for the internal
    // network.
    EXPECT_EQ(moves["Internal Network"], (Moves{{"%IW 4.0: INT;", "%IW 1.0.4.0: INT;"}}));
    // The inputs of the second index form group 1, whose offsets start again at 0.
    EXPECT_EQ(moves["Slave Network"],
              (Moves{{"%IW 6.0: UINT;", "%IW 2.1.0.0: UINT;"}, {"%QW 2.0: INT;", "%QW 2.0.0.0: INT;"}}));
}
