// The section readers of a device description: identity with its version words, the device
// manager's CAN and EtherCAT information, user levels, diagnosis and errors, inputs and outputs,
// hardware, and the elements of a data recorder.
#include "parameters/description/AnalogInputsOutputs.h"
#include "parameters/description/Connectors.h"
#include "parameters/description/DataRecorder.h"
#include "parameters/description/DataRecorderList.h"
#include "parameters/description/DeviceDiagnosis.h"
#include "parameters/description/DeviceErrors.h"
#include "parameters/description/DigitalInputsOutputs.h"
#include "parameters/description/EddDeviceErrorSolution.h"
#include "parameters/description/EdsDevice.h"
#include "parameters/description/EsiDevice.h"
#include "parameters/description/InputsOutputs.h"
#include "parameters/description/ParameterCommError.h"
#include "parameters/description/RecorderBuffer.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/description/RecorderConfiguration.h"
#include "parameters/description/RecorderTemplates.h"
#include "parameters/description/Trigger.h"
#include "parameters/description/TriggerCondition.h"
#include "parameters/description/TriggerConfiguration.h"
#include "parameters/description/TriggerGroup.h"
#include "parameters/model/CanBaudrate.h"
#include "parameters/model/UserLevels.h"
#include "tests/parameters/description/XddLoad.h"

#include <gtest/gtest.h>

using XddTest::Manager;
using XddTest::Sections;

namespace
{
// A reader on a document of the given sections, positioned as the load positions it.
struct SSectionReader
{
    CEddFile reader;
    CDeviceIdentity identity;
    CDeviceManager manager;
    CDeviceHardware hardware;

    // Parsing comes first, then the profile, which prepares the reader for the section calls. The
    // application process is passed as null because these tests do not read one. EXPECT is used
    // since gtest's ASSERT macros cannot stand in a constructor.
    explicit SSectionReader(const std::string& document)
    {
        EXPECT_TRUE(reader.ParseDocument(document.data(), document.size()));
        EXPECT_TRUE(reader.ReadProfile("en", nullptr, &identity, &manager, &hardware, nullptr));
    }
    // A reader of the device manager's parts, run with the cursor on DeviceManager.
    template <class Read>
    bool InManager(const Read& read)
    {
        // The section readers work from the cursor, so it has to stand on DeviceManager before
        // read runs.
        EXPECT_TRUE(reader.GetHandle().GoToChildElement("DeviceManager", 0));
        const bool answer = read();
        // Moves the cursor back up before returning, so that the same test can call
        // ReadDeviceManager afterwards, which starts from the parent. The answer is stored first
        // for this reason.
        reader.GetHandle().GoToParentElement();
        return answer;
    }
    // Finds part anywhere within a log line, with letter case counting. False when nothing was
    // logged.
    bool Logged(const std::string& part) const
    {
        for (const CStdStr& line : reader.GetLogLines())
        {
            if (line.find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }
};

// The vendor name is fixed, so a case has to supply only the elements it is about.
std::string Identity(const std::string& children)
{
    return "<DeviceIdentity><vendorName>Maker</vendorName>" + children + "</DeviceIdentity>";
}

// By default a complete edsDeviceInfo, with all rates true except 800. The rates stand ahead of
// the boot-up flags, granularity and LSS, so a bad rate in the middle shows whether the values
// after it are still read. The vendor element, if given, comes before everything else.
std::string CanInformation(const std::string& rate125 = "true", const std::string& vendor = "")
{
    std::string info = "<canOpenInformation><edsDevice><edsDeviceInfo>" + vendor;
    for (const char* rate : {"10", "20", "50", "125", "250", "500", "800", "1000"})
    {
        // The rate becomes a std::string first because comparing two const char* with == would
        // compare addresses. 800 gives "false", 125 gives the caller's text, and the others give
        // "true".
        const std::string value = std::string(rate) == "800" ? "false" : std::string(rate) == "125" ? rate125 : "true";
        info += "<baudRate_" + std::string(rate) + ">" + value + "</baudRate_" + rate + ">";
    }
    // "TRUE" in capitals is deliberate: the slave flag must be read as set in spite of its letter
    // case.
    return info +
           "<simpleBootUpMaster>false</simpleBootUpMaster><simpleBootUpSlave>TRUE</simpleBootUpSlave>"
           "<granularity>8</granularity><dynamicChannelsSupported>false</dynamicChannelsSupported>"
           "<groupMessaging>false</groupMessaging><lssSupported>true</lssSupported>"
           "</edsDeviceInfo></edsDevice></canOpenInformation>";
}

// Keeps the stored order, so a comparison with a list checks the sequence as well as the content.
std::vector<int32_t> Rates(const CEdsDevice& information)
{
    std::vector<int32_t> rates;
    for (const auto& rate : information.GetBaudRates())
    {
        rates.push_back(rate->GetKilobitsPerSecond());
    }
    return rates;
}

std::string Ref(const std::string& name, const std::string& target = "P")
{
    return "<" + name + "><paramIDRef uniqueIDRef=\"" + target + "\"/></" + name + ">";
}

// The wizard type is passed through unchecked, so a test can hand in a misspelt one such as
// "Tuning".
std::string Solution(const std::string& type, const std::string& entry)
{
    return "<deviceErrorSolution><wizard type=\"" + type + "\"/><enumEntryIDRef uniqueIDRef=\"" + entry +
           "\"/></deviceErrorSolution>";
}

// Holds the four parameter references of a history, so it reads as complete; the uniqueID is what
// tells histories apart.
std::string DiagnosisHistory(const std::string& uniqueID)
{
    return "<deviceDiagnosisHistory uniqueID=\"" + uniqueID + "\">" + Ref("paramMaximumMessages") +
           Ref("paramNewestMessage") + Ref("paramLastMessage") + Ref("paramFirstMessageBuffer") +
           "</deviceDiagnosisHistory>";
}

// The two switches leave out one element each. They are not equal: an input without mask is kept,
// while one without polarity is refused together with its group.
std::string DigitalInput(const std::string& uniqueID, bool withPolarity = true, bool withMask = true)
{
    return "<digitalInput uniqueID=\"" + uniqueID + "\" id=\"1\"><label lang=\"en\">In</label>" +
           Ref("functionalitySelection") + Ref("functionalityState") + (withPolarity ? Ref("polarity") : "") +
           (withMask ? Ref("mask") : "") + Ref("state") + "</digitalInput>";
}

// Repeated values are written out as given: {1, 1, 2} makes three elements with the targets S1, S1
// and S2. The tests use this to see how duplicates are treated.
std::string States(std::initializer_list<int> values)
{
    std::string text = "<functionalityStates>";
    for (int value : values)
    {
        text += "<functionalityState selectionValue=\"" + std::to_string(value) + "\"><paramIDRef uniqueIDRef=\"S" +
                std::to_string(value) + "\"/></functionalityState>";
    }
    return text + "</functionalityStates>";
}

// One group with one connector. The three arguments are the values a case can spoil; label, id and
// selection reference stay good, so a failure can be traced to the argument.
std::string Connectors(const std::string& kind, const std::string& type, const std::string& index)
{
    return "<DeviceHardware><connectorsList><connectors uniqueID=\"X\" kindOfAccess=\"" + kind +
           "\"><connector uniqueID=\"X1\" id=\"1\" type=\"" + type + "\" index=\"" + index +
           "\"><label lang=\"en\">X1</label>" + Ref("functionalitySelection") +
           "</connector></connectors></connectorsList></DeviceHardware>";
}

// The parts of a data recorder, each replaceable by a case.
struct SRecorder
{
    // Selection A names channels C1 and C2, and selection B names C3. With two selections of
    // different length the test can tell that references end up in their own selection. Two
    // conditions, C and D, are there because a trigger refers to just one of them.
    std::string templates =
        "<channelSelection uniqueID=\"A\"><channelIDRef uniqueIDRef=\"C1\"/><channelIDRef uniqueIDRef=\"C2\"/>"
        "</channelSelection><channelSelection uniqueID=\"B\"><channelIDRef uniqueIDRef=\"C3\"/></channelSelection>"
        "<parameterSelection uniqueID=\"Sel\"><paramIDRef uniqueIDRef=\"P1\"/><paramIDRef uniqueIDRef=\"P2\"/>"
        "</parameterSelection>"
        "<triggerAttribute type=\"edit\" uniqueID=\"Level\"><label lang=\"en\">Level</label></triggerAttribute>" +
        Condition("C") + Condition("D");
    // Contains all the references a buffer needs. Leaving out the last, paramStartOffset, is
    // enough to lose the recorder.
    std::string buffer = "<buffer>" + Ref("paramBuffer") + Ref("paramSamplingPeriod") +
                         Ref("paramPrecedingSamplesRatio") + Ref("paramMaxNbOfSamples") +
                         Ref("paramNbOfRecordedSamples") + Ref("paramStartOffset") + "</buffer>";
    std::string channels = "<channels>" + Channel("C1") + Channel("C2") + Channel("C3") + "</channels>";
    // The group holds a reference to selection A and a free trigger T. T refers to condition C and
    // sets its own parameter, mode and high value, 7 in place of the template's 100. It gives no
    // low value, so that one has to come from the template.
    std::string triggers =
        "<triggerGroupSelection><triggerGroup uniqueID=\"G\"><label lang=\"en\">G</label><triggerSelection>"
        "<channelSelectionIDRef uniqueIDRef=\"A\"><triggerModeSelection><triggerMode uniqueID=\"M\">"
        "<label lang=\"en\">M</label></triggerMode></triggerModeSelection></channelSelectionIDRef>"
        "<trigger uniqueID=\"T\"><label lang=\"en\">T</label>"
        "<triggerConditionIDRef uniqueIDRef=\"C\"><triggerConditionParamValue><selectedChannel/>"
        "</triggerConditionParamValue><triggerConditionModeValue><enumEntryIDRef uniqueIDRef=\"E\"/>"
        "</triggerConditionModeValue><triggerConditionHighValue><value>7</value></triggerConditionHighValue>"
        "</triggerConditionIDRef></trigger></triggerSelection></triggerGroup></triggerGroupSelection>";
    // The third mode differs from the first only in its capital S, to show that letter case
    // counts.
    std::string configurations =
        "<recorderConfigurationList>" + Configuration("One", "singleTrigger") + Configuration("Two", "continuous") +
        Configuration("Three", "SingleTrigger") + "</recorderConfigurationList>";

    // High, low and mask each have a different target and default, so mixing them up would show in
    // a test. Being static, it serves the member initializers above without needing an object.
    static std::string Condition(const std::string& uniqueID)
    {
        return "<triggerCondition uniqueID=\"" + uniqueID + "\">" + Ref("triggerConditionParam") +
               Ref("triggerConditionMode") + "<triggerConditionHigh><paramIDRef uniqueIDRef=\"H\"/>"
               "<defaultValue>100</defaultValue></triggerConditionHigh><triggerConditionLow>"
               "<paramIDRef uniqueIDRef=\"L\"/><defaultValue>3</defaultValue></triggerConditionLow>"
               "<triggerConditionMask><paramIDRef uniqueIDRef=\"K\"/><defaultValue>0xFF</defaultValue>"
               "</triggerConditionMask></triggerCondition>";
    }
    static std::string Channel(const std::string& uniqueID, const std::string& buffer = "")
    {
        const std::string channelBuffer =
            buffer.empty() ? "<channelBuffer>" + Ref("paramBuffer") +
                                 "<channelSubBuffers><paramIDRef uniqueIDRef=\"Sub\"/></channelSubBuffers></channelBuffer>"
                           : buffer;
        return "<channel" + (uniqueID.empty() ? std::string() : " uniqueID=\"" + uniqueID + "\"") +
               "><label lang=\"en\">" + uniqueID + "</label><paramIDRef uniqueIDRef=\"V\"/>" + channelBuffer +
               "<parameterSelectionIDRef uniqueIDRef=\"Sel\"/></channel>";
    }
    // The mode is written as given, which lets the tests try known words and a misspelling.
    static std::string Configuration(const std::string& uniqueID, const std::string& mode)
    {
        return "<recorderConfiguration uniqueID=\"" + uniqueID + "\"><label lang=\"en\">" + uniqueID +
               "</label><configurationValue><paramIDRef uniqueIDRef=\"P1\"/><valueEntry><value>1</value></valueEntry></configurationValue>"
               "<acquisitionMode>" + mode + "</acquisitionMode></recorderConfiguration>";
    }
    // Only templates gets its enclosing element here; the other parts bring their own. Clearing
    // buffer therefore removes the element entirely, while clearing templates would leave an empty
    // recorderTemplateList.
    std::string Xml() const
    {
        return "<dataRecorderList><dataRecorder uniqueID=\"R\"><recorderTemplateList>" + templates +
               "</recorderTemplateList>" + buffer + channels + triggers + configurations +
               "</dataRecorder></dataRecorderList>";
    }
};

// Reads the manager and returns its first recorder, or null when none was kept. The manager must
// answer true in both cases, as a refused recorder does not fail it. The recorder belongs to
// section.manager, so the pointer is valid only while section lives.
const CDataRecorder* ReadRecorder(SSectionReader& section)
{
    EXPECT_TRUE(section.reader.ReadDeviceManager(&section.manager));
    const auto& recorders = section.manager.GetDataRecorders().GetRecorders();
    return recorders.empty() ? nullptr : recorders.front().get();
}
} // namespace

// Each version element goes to one of four words, chosen by its versionType. A text that is no
// 16-bit number leaves its word at 0 and adds a log line, but the identity still reads.
TEST(DeviceIdentityReader, VersionWordsByTypeAndText)
{
    // 0x0201 and 513 are the same number, 2 * 256 + 1. The prefix 0X is refused, and so is 70000,
    // which exceeds 65535. Of two SW entries the later wins. The types "hw" and none at all are
    // passed over without a log line, and the SW entry in fifth place leaves the software version
    // at 0.
    const struct
    {
        std::string versions;
        // The columns follow the types SW, HW, APPNB and APPVER.
        uint32_t software, hardware, number, version;
        bool warned;
    } cases[] = {
        {"<version versionType=\"HW\">0x0201</version>", 0, 513, 0, 0, false},
        {"<version versionType=\"HW\">513</version>", 0, 513, 0, 0, false},
        {"<version versionType=\"HW\">0X0201</version>", 0, 0, 0, 0, true},
        {"<version versionType=\"SW\">1</version><version versionType=\"SW\">2</version>", 2, 0, 0, 0, false},
        {"<version versionType=\"hw\">5</version><version>6</version><version versionType=\"APPNB\">7</version>"
         "<version versionType=\"APPVER\">8</version><version versionType=\"SW\">9</version>",
         0, 0, 7, 8, false},
        {"<version versionType=\"SW\">70000</version>", 0, 0, 0, 0, true},
    };
    for (const auto& test : cases)
    {
        // The order number stands after the versions and is checked in every case, which shows
        // that a refused version does not stop the rest; #x10 is 16.
        SSectionReader section(Sections(Identity(test.versions + "<orderNumber>#x10</orderNumber>"), "", "", ""));
        EXPECT_TRUE(section.reader.ReadDeviceIdentity(&section.identity)) << test.versions;
        EXPECT_EQ(section.identity.softwareVersion, test.software) << test.versions;
        EXPECT_EQ(section.identity.hardwareVersion, test.hardware) << test.versions;
        EXPECT_EQ(section.identity.applicationNumber, test.number) << test.versions;
        EXPECT_EQ(section.identity.applicationVersion, test.version) << test.versions;
        EXPECT_EQ(section.identity.orderNumber, 16U);
        EXPECT_EQ(section.Logged("is no version number"), test.warned) << test.versions;
    }
}

// The values are read one after another, and the first that cannot be read ends the reading. What
// came before it stays, and what comes after keeps its initial value.
TEST(DeviceManagerReader, CanInformationChainStopsAtTheFirstBadValue)
{
    // 800 is absent from the rates because its element says false. With "yes" at 125 only 10, 20
    // and 50 remain, and granularity stays 0 because it comes later. A vendorId of 0 counts the
    // same as none, so kMakerVendorId stays; #x00000012 replaces it with 18.
    const struct
    {
        std::string information;
        std::vector<int32_t> rates;
        bool canRead;
        uint32_t vendorId;
        uint32_t granularity;
    } cases[] = {
        {CanInformation(), {10, 20, 50, 125, 250, 500, 1000}, true, CEdsDevice::kMakerVendorId, 8},
        {CanInformation("yes"), {10, 20, 50}, false, CEdsDevice::kMakerVendorId, 0},
        {CanInformation("true", "<vendorId>0</vendorId>"), {10, 20, 50, 125, 250, 500, 1000}, true,
         CEdsDevice::kMakerVendorId, 8},
        {CanInformation("true", "<vendorId>#x00000012</vendorId>"), {10, 20, 50, 125, 250, 500, 1000}, true, 0x12, 8},
    };
    for (const auto& test : cases)
    {
        SSectionReader section(Sections("", Manager(test.information), "", ""));
        CEdsDevice information;
        // Calls the reader of this part directly, as its false answer cannot be seen through the
        // manager, which reads true regardless.
        EXPECT_EQ(section.InManager([&] { return section.reader.ReadCanOpenInformation(information); }), test.canRead);
        EXPECT_EQ(Rates(information), test.rates);
        EXPECT_EQ(information.vendorId, test.vendorId);
        EXPECT_EQ(information.granularity, test.granularity);
        // The text is "TRUE", so 1 also proves that capitals are accepted. After a bad rate the
        // flag is not reached and stays 0.
        EXPECT_EQ(information.simpleBootUpSlave, test.canRead ? 1U : 0U);
        EXPECT_EQ(information.lssSupported, test.canRead ? 1U : 0U);
        // The manager's answer does not depend on its CAN information.
        EXPECT_TRUE(section.reader.ReadDeviceManager(&section.manager));
        // The manager keeps the partial information too: the rates read before the bad one are not
        // withdrawn.
        EXPECT_EQ(Rates(section.manager.GetCanInformation()), test.rates);
    }
}

// Sync managers are told apart by their text, such as MBoxOut or Outputs, and each is packed into
// one 64-bit word. The boot strap is read as 8 bytes of hex digits.
TEST(DeviceManagerReader, EtherCatSyncManagersAndBootStrap)
{
    // Ends right inside the BootStrap element, so that the loop can add each spelling and close
    // the elements itself.
    const std::string esi =
        "<ethercatSlaveInformation><esiDevice><Type ProductCode=\"#x00030924\" RevisionNo=\"2\">Drive</Type>"
        "<Sm MinSize=\"34\" MaxSize=\"256\" DefaultSize=\"128\" StartAddress=\"#x1000\" ControlByte=\"#x26\" "
        "Enable=\"1\">MBoxOut</Sm><Sm StartAddress=\"#x1100\">Outputs</Sm><Fmmu>Inputs</Fmmu>"
        "<Eeprom><BootStrap>";
    // The prefixes #x and 0x and no prefix at all must give the same value, so the digits count as
    // hex even without a prefix.
    for (const char* bootStrap : {"#x0010800010108000", "0010800010108000", "0x0010800010108000"})
    {
        SSectionReader section(
            Sections("", Manager(esi + bootStrap + "</BootStrap></Eeprom></esiDevice></ethercatSlaveInformation>"),
                     "", ""));
        ASSERT_TRUE(section.reader.ReadDeviceManager(&section.manager));
        const CEsiDevice& information = section.manager.GetEtherCatInformation();
        EXPECT_EQ(information.GetProductCode(), 0x30924U);
        EXPECT_EQ(information.GetRevisionNumber(), 2U);
        // The start address takes the low 16 bits, the size the next 16, the control byte starts
        // at bit 32 and the enable flag is bit 48. Together this gives 0x0001002600801000. The
        // size is DefaultSize, 128, and not the MinSize of 34 or the MaxSize of 256.
        EXPECT_EQ(information.GetSyncManagerWord(CEsiDevice::kMailboxOut),
                  uint64_t{1} << 48 | uint64_t{0x26} << 32 | uint64_t{128} << 16 | 0x1000);
        // Only the start address is given for Outputs, so the other fields of the word are 0.
        EXPECT_EQ(information.GetSyncManagerWord(CEsiDevice::kOutputs), 0x1100U);
        // The document has no sync manager for the mailbox input, and its word stays 0.
        EXPECT_EQ(information.GetSyncManagerWord(CEsiDevice::kMailboxIn), 0U);
        EXPECT_EQ(information.GetBootStrap(), 0x0010800010108000ULL) << bootStrap;
        // The one Fmmu is for inputs, so its record must differ from a value-initialized one. The
        // exact bytes are not checked here.
        EXPECT_NE(information.GetInputsFmmu(), CEsiDevice::FmmuRecord{});
    }
    // Beyond the widths: a sync manager size of 17 bits is refused, not cut.
    SSectionReader section(Sections(
        "", Manager("<ethercatSlaveInformation><esiDevice><Sm DefaultSize=\"70000\">MBoxOut</Sm></esiDevice>"
                    "</ethercatSlaveInformation>"),
        "", ""));
    CEsiDevice information;
    // The part is read directly to see its own answer, false.
    EXPECT_FALSE(section.InManager([&] { return section.reader.ReadEthercatSlaveInformation(information); }));
    // 70000 is 0x11170; cut to 16 bits it would pass as 4464. The word stays 0 instead, so no
    // half-filled sync manager is left.
    EXPECT_EQ(information.GetSyncManagerWord(CEsiDevice::kMailboxOut), 0U);
    EXPECT_TRUE(section.Logged("\"70000\" is no 16-bit number"));
}

// A level without a role is dropped and makes the manager answer false, yet the levels around it
// are kept. A password is optional, and its text must not reach the log.
TEST(DeviceManagerReader, UserLevelsNeedTheirRoleAndKeepTheirPassword)
{
    // The three levels are complete, without role, and without password. Both passwords start with
    // "pw-", so one search over the log covers them.
    const std::string levels =
        "<userLevelList><userLevel uniqueID=\"Service\"><label lang=\"en\">Service</label><role>service</role>"
        "<password>pw-Secret-77</password></userLevel><userLevel uniqueID=\"NoRole\"><password>pw-Hidden-88</password>"
        "</userLevel><userLevel uniqueID=\"Plain\"><role>operator</role></userLevel></userLevelList>";
    SSectionReader section(Sections("", "<DeviceManager>" + levels + "</DeviceManager>", "", ""));
    EXPECT_FALSE(section.reader.ReadDeviceManager(&section.manager));
    const auto& read = section.manager.GetUserLevels().GetLevels();
    // ASSERT, because the lines below index both levels.
    ASSERT_EQ(read.size(), 2U);
    EXPECT_EQ(read[0]->uniqueID, "Service");
    EXPECT_EQ(read[0]->password.Reveal(), "pw-Secret-77");
    // The level after the dropped one moves up, so positions here do not match those in the
    // document.
    EXPECT_EQ(read[1]->uniqueID, "Plain");
    EXPECT_TRUE(read[1]->password.IsEmpty());
    EXPECT_TRUE(section.Logged("userLevel \"NoRole\": no role"));
    // The dropped level is the critical one: a log line is written about it, and that line must
    // name its uniqueID without quoting its password.
    for (const CStdStr& line : section.reader.GetLogLines())
    {
        EXPECT_EQ(line.find("pw-"), std::string::npos) << line;
    }

    // userLevels stands in for userLevelList; neither fails the manager.
    SSectionReader other(Sections("", "<DeviceManager><userLevels><userLevel uniqueID=\"U\"><role>r</role>"
                                      "</userLevel></userLevels></DeviceManager>",
                                  "", ""));
    EXPECT_TRUE(other.reader.ReadDeviceManager(&other.manager));
    EXPECT_EQ(other.manager.GetUserLevels().GetLevels().size(), 1U);
    SSectionReader none(Sections("", "<DeviceManager/>", "", ""));
    EXPECT_FALSE(none.reader.ReadDeviceManager(&none.manager));
}

// Solutions are listed once beside the histories, but every history holds the full set as objects
// of its own. Diagnosis and errors treat them alike, so both are tried here.
TEST(DiagnosisReader, EveryHistoryGetsItsOwnCopiesOfTheSolutions)
{
    // Two solutions and three histories make six copies. The solutions differ in wizard and entry,
    // so a swapped order would be noticed.
    const std::string diagnosis = "<deviceDiagnosis>" + Solution("diagnostic", "E1") + Solution("tuning", "E2") +
                                  DiagnosisHistory("H1") + DiagnosisHistory("H2") + DiagnosisHistory("H3") +
                                  "</deviceDiagnosis>";
    SSectionReader section(Sections("", Manager(diagnosis), "", ""));
    CDeviceDiagnosis read;
    EXPECT_TRUE(section.InManager([&] { return section.reader.ReadDeviceDiagnosis(read); }));
    ASSERT_EQ(read.Histories().size(), 3U);
    for (const auto& history : read.Histories())
    {
        ASSERT_EQ(history->Solutions().size(), 2U);
        EXPECT_EQ(history->Solutions()[0]->GetWizardKind(), CEddDeviceErrorSolution::kDiagnosticWizard);
        EXPECT_EQ(history->Solutions()[1]->GetWizardKind(), CEddDeviceErrorSolution::kTuningWizard);
        EXPECT_EQ(history->Solutions()[1]->GetEnumEntries(), std::vector<CStdStr>{"E2"});
    }
    // Different addresses show that the histories do not share solution objects. Comparing the
    // first with the second and the second with the third covers the later copies too.
    EXPECT_NE(read.Histories()[0]->Solutions()[0].get(), read.Histories()[1]->Solutions()[0].get());
    EXPECT_NE(read.Histories()[1]->Solutions()[1].get(), read.Histories()[2]->Solutions()[1].get());

    // A wizard "Tuning" fails and ends the solutions: the one after it is not read.
    SSectionReader capital(Sections(
        "",
        Manager("<deviceErrors>" + Solution("diagnostic", "E1") + Solution("Tuning", "E2") + Solution("tuning", "E3") +
                "<deviceErrorHistory uniqueID=\"Errors\">" + Ref("paramNumberOfErrors") + Ref("paramFirstErrorBuffer") +
                "</deviceErrorHistory><deviceErrorHistory uniqueID=\"NoBuffer\">" + Ref("paramNumberOfErrors") +
                "</deviceErrorHistory></deviceErrors>"),
        "", ""));
    // A bad wizard type in a solution does not fail the manager.
    ASSERT_TRUE(capital.reader.ReadDeviceManager(&capital.manager));
    const auto& histories = capital.manager.GetDeviceErrors().Histories();
    // "NoBuffer" lacks paramFirstErrorBuffer and is dropped, so "Errors" is the only history left.
    ASSERT_EQ(histories.size(), 1U);
    EXPECT_EQ(histories[0]->GetUniqueID(), "Errors");
    // Only E1 was read before the bad wizard. The good solution E3 behind it does not count,
    // although the histories after it are still read.
    ASSERT_EQ(histories[0]->Solutions().size(), 1U);
    EXPECT_EQ(histories[0]->Solutions()[0]->GetEnumEntries(), std::vector<CStdStr>{"E1"});
    EXPECT_TRUE(capital.Logged("wizard type \"Tuning\""));
}

// A bitfield needs at least one deviceError to be kept, while a deviceError needs neither label
// nor wizard. A communication error must give its code as a child element.
TEST(DiagnosisReader, ErrorBitsWizardsAndCommunicationErrors)
{
    // The bits are written once as hex, #x0A for 10, and once as decimal. The first error lists
    // tuning before diagnostic, against the order of their numbers, so that sorting would show.
    const std::string errors =
        "<deviceErrors><deviceErrorBitfield>" + Ref("errorRegister") + Ref("warningMask") +
        "<deviceError bit=\"#x0A\"><label lang=\"en\">Ten</label><wizard type=\"tuning\"/>"
        "<wizard type=\"diagnostic\"/></deviceError><deviceError bit=\"3\"/></deviceErrorBitfield>"
        "<deviceErrorBitfield>" + Ref("errorRegister") + Ref("warningMask") + "</deviceErrorBitfield>"
        "</deviceErrors><communicationErrors><communicationError uniqueID=\"Child\"><errorCode>0x05030000</errorCode>"
        "</communicationError><communicationError uniqueID=\"Attribute\" errorCode=\"1\"/></communicationErrors>";
    SSectionReader section(Sections("", Manager(errors), "", ""));
    ASSERT_TRUE(section.reader.ReadDeviceManager(&section.manager));
    const auto& bitfields = section.manager.GetDeviceErrors().Bitfields();
    ASSERT_EQ(bitfields.size(), 1U) << "a bitfield without deviceError is dropped";
    ASSERT_EQ(bitfields[0]->Errors().size(), 2U);
    EXPECT_EQ(bitfields[0]->Errors()[0]->GetBit(), 10);
    // Wizards are stored as numbers in document order: tuning is 1 and diagnostic is 0.
    EXPECT_EQ(bitfields[0]->Errors()[0]->GetWizards(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(bitfields[0]->Errors()[1]->GetBit(), 3);
    const auto& comm = section.manager.GetCommErrors().Errors();
    // The error "Attribute" gives errorCode as an attribute, which does not count as a code, so it
    // is not kept.
    ASSERT_EQ(comm.size(), 1U);
    EXPECT_EQ(comm[0]->GetUniqueID(), "Child");
    EXPECT_EQ(comm[0]->GetErrorCode(), 0x05030000);
}

// A group is kept whole or not at all: an item that cannot be read takes the good items of its
// group with it. Other groups are not affected, and the manager still answers true.
TEST(InputsOutputsReader, OneBadItemDropsItsWholeGroup)
{
    // Ten good inputs come before the bad output, so the group has plenty to lose by the time the
    // failure occurs.
    std::string inputs;
    for (int k = 0; k < 10; ++k)
    {
        inputs += DigitalInput("In" + std::to_string(k));
    }
    // Has a functionalitySelection but neither the states nor the state reference that the good
    // analog output below carries.
    const std::string badOutput = "<analogOutput uniqueID=\"Out\" id=\"1\">" + Ref("functionalitySelection") +
                                  "</analogOutput>";
    // The group that has to survive. It leaves out an optional mask and repeats the selection
    // value 1 for both the analog input and the output, whose readers treat duplicates
    // differently.
    const std::string good = "<inputsOutputs>" + DigitalInput("NoMask", true, false) +
                             "<digitalInputOutput uniqueID=\"Dio\" id=\"1\">" + Ref("mask") + Ref("polarity") +
                             "<direction><paramIDRef uniqueIDRef=\"Dir\"/><inputDirection><label lang=\"en\">in"
                             "</label><value>1</value><enumEntryIDRef uniqueIDRef=\"E\"/>" +
                             Ref("functionalitySelection") + "</inputDirection></direction></digitalInputOutput>"
                             "<analogInput uniqueID=\"Ain\" id=\"1\"><potentiometerIDRef uniqueIDRef=\"Pot\"/>" +
                             Ref("functionalitySelection") + States({1, 1, 2}) + Ref("state") + "</analogInput>" +
                             "<analogOutput uniqueID=\"Aout\" id=\"1\">" + Ref("functionalitySelection") +
                             States({1, 1, 2}) + Ref("state") + "</analogOutput></inputsOutputs>";
    SSectionReader section(Sections(
        "", Manager("<inputsOutputsList><inputsOutputs>" + inputs + badOutput + "</inputsOutputs>" +
                    "<inputsOutputs>" + DigitalInput("NoPolarity", false) + "</inputsOutputs>" + good +
                    "</inputsOutputsList>"),
        "", ""));
    EXPECT_TRUE(section.reader.ReadDeviceManager(&section.manager));
    const auto& groups = section.manager.GetInputsOutputs().Elements();
    // Of three groups only the last is left: the first falls with its bad output, the second with
    // the input that has no polarity.
    ASSERT_EQ(groups.size(), 1U);
    CInputsOutputs& group = *groups[0];
    ASSERT_EQ(group.DigitalInputs().size(), 1U);
    // The absent mask shows as an empty reference, not as an error.
    EXPECT_TRUE(group.DigitalInputs()[0]->GetMask().GetUniqueIDRef().empty());
    ASSERT_EQ(group.DigitalInputsOutputs().size(), 1U);
    CDigitalInputOutput& pin = *group.DigitalInputsOutputs()[0];
    EXPECT_EQ(pin.GetDirection().GetUniqueIDRef(), "Dir");
    EXPECT_EQ(pin.GetInputDirection().GetValue(), "1");
    // The document gives both a value and an enum entry for this direction. The value is taken,
    // and the enum entry stays empty.
    EXPECT_TRUE(pin.GetInputDirection().GetEnumEntryIDRef().empty());
    // No outputDirection was described, so its value is empty and the item is still kept.
    EXPECT_TRUE(pin.GetOutputDirection().GetValue().empty());
    ASSERT_EQ(group.AnalogInputs().size(), 1U);
    // An analog input keeps repeated selection values: 1, 1 and 2 remain three states.
    EXPECT_EQ(group.AnalogInputs()[0]->GetFunctionalityStates().size(), 3U);
    ASSERT_EQ(group.AnalogInputs()[0]->Potentiometers().size(), 1U);
    ASSERT_EQ(group.AnalogOutputs().size(), 1U);
    const auto& states = group.AnalogOutputs()[0]->GetFunctionalityStates();
    // An analog output keeps one state per selection value, so the same 1, 1, 2 leaves the states
    // 1 and 2.
    ASSERT_EQ(states.size(), 2U);
    EXPECT_EQ(states[0]->GetSelectionValue(), 1);
    EXPECT_EQ(states[1]->GetSelectionValue(), 2);
    EXPECT_TRUE(section.Logged("inputsOutputs"));
}

TEST(InputsOutputsReader, ConnectorsAndPotentiometersOfTheHardware)
{
    // Kind of access is matched with letter case, so "axis" is refused where "Axis" reads. The
    // type "Other" and an index without digits fail too. Cables are passed over without failing,
    // and a potentiometer with nothing but its uniqueID fails the hardware.
    const struct
    {
        std::string hardware;
        bool read;
        size_t groups;
    } cases[] = {
        {Connectors("Axis", "Sensor", "#x1F"), true, 1},
        {Connectors("axis", "Sensor", "#x1F"), false, 0},
        {Connectors("Controller", "Other", "1"), false, 0},
        {Connectors("Controller", "General", "x"), false, 0},
        {"<DeviceHardware><cables><cable/></cables></DeviceHardware>", true, 0},
        {"<DeviceHardware><potentiometers><potentiometer uniqueID=\"Pot\"/></potentiometers></DeviceHardware>", false,
         0},
    };
    for (const auto& test : cases)
    {
        SSectionReader section(Sections("", "", test.hardware, ""));
        EXPECT_EQ(section.reader.ReadDeviceHardware(&section.hardware), test.read) << test.hardware;
        const auto& groups = section.hardware.GetConnectors().Groups();
        // ASSERT, since the group is indexed further down.
        ASSERT_EQ(groups.size(), test.groups) << test.hardware;
        EXPECT_TRUE(section.hardware.Potentiometers().empty());
        if (test.groups == 1)
        {
            EXPECT_EQ(groups[0]->GetKindOfAccess(), CConnectors::kAxis);
            ASSERT_EQ(groups[0]->Connectors().size(), 1U);
            EXPECT_EQ(groups[0]->Connectors()[0]->GetType(), CConnector::kSensor);
            EXPECT_EQ(groups[0]->Connectors()[0]->GetIndex(), 0x1F);
        }
        // Ties the log to the answer in both directions: a good hardware section logs nothing, and
        // a refused one logs at least one line.
        EXPECT_EQ(section.reader.GetLogLines().empty(), test.read) << test.hardware;
    }
}

// Follows the references inside a full recorder: a channel selection named in a trigger group
// becomes one trigger per channel, and a condition named by a trigger becomes a copy with that
// trigger's values.
TEST(DataRecorderReader, TemplatesChannelsTriggersAndConfigurations)
{
    SSectionReader section(Sections("", Manager(SRecorder().Xml()), "", ""));
    const CDataRecorder* recorder = ReadRecorder(section);
    ASSERT_NE(recorder, nullptr);
    auto& selections = recorder->GetTemplates().ChannelSelections();
    ASSERT_EQ(selections.size(), 2U);
    ASSERT_EQ(selections[0]->References().size(), 2U);
    EXPECT_EQ(selections[0]->References()[1]->GetUniqueIDRef(), "C2");
    ASSERT_EQ(selections[1]->References().size(), 1U);
    EXPECT_EQ(selections[1]->References()[0]->GetUniqueIDRef(), "C3");
    // The flag is 1 only for parts found in the document. The buffer is there, while no recorder
    // parameters are.
    EXPECT_EQ(recorder->GetBuffer().IsDescribed(), 1);
    EXPECT_EQ(recorder->GetRecorderParameters().IsDescribed(), 0);
    ASSERT_EQ(recorder->Channels().size(), 3U);
    // Channel numbers count from 0 in document order, so the third channel has number 2.
    EXPECT_EQ(recorder->Channels()[2]->GetChannelNumber(), 2);

    ASSERT_EQ(recorder->TriggerGroups().size(), 1U);
    const CTriggerGroup& group = *recorder->TriggerGroups()[0];
    // Selection A contributes two triggers, for C1 and C2, and the free trigger T is the third.
    ASSERT_EQ(group.GetTriggers().size(), 3U);
    for (size_t k = 0; k < 2; ++k)
    {
        // Triggers made from a channel selection have a type of their own, which carries the
        // channel. The cast gives null for any other kind.
        const auto* channel = dynamic_cast<const CTriggerChannel*>(group.GetTriggers()[k].get());
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->GetChannelReference().GetUniqueIDRef(), k == 0 ? "C1" : "C2");
    }
    EXPECT_EQ(group.GetSelectedTriggers().size(), 3U);
    // The free trigger names C: its configuration holds copies of C and D, and only C has the
    // values of the reference (its low value stays the template's).
    const CTriggerConfiguration* configuration = group.GetTriggers()[2]->GetConfiguration();
    ASSERT_NE(configuration, nullptr);
    ASSERT_EQ(configuration->Conditions().size(), 2U);
    CTriggerCondition& c = *configuration->Conditions()[0];
    CTriggerCondition& d = *configuration->Conditions()[1];
    EXPECT_EQ(c.GetModeEnumId(), "E");
    EXPECT_EQ(c.UsesSelectedChannel(), 1);
    // The trigger's 7 has replaced the default of 100 in condition C.
    EXPECT_EQ(c.High()->GetValueText(), "7");
    EXPECT_EQ(c.Low()->GetTarget().GetUniqueIDRef(), "L");
    // Condition D is copied as well but not named by the trigger, so neither mode nor selected
    // channel may have been set on it.
    EXPECT_TRUE(d.GetModeEnumId().empty());
    EXPECT_EQ(d.UsesSelectedChannel(), 0);

    ASSERT_EQ(recorder->Configurations().size(), 3U);
    // singleTrigger is stored as 0 and continuous as 1. An unknown word such as "SingleTrigger"
    // ends up as 1 too, and the configuration is kept.
    EXPECT_EQ(recorder->Configurations()[0]->GetAcquisitionMode(), 0);
    EXPECT_EQ(recorder->Configurations()[1]->GetAcquisitionMode(), 1);
    EXPECT_EQ(recorder->Configurations()[2]->GetAcquisitionMode(), 1) << "SingleTrigger is not singleTrigger";
}

TEST(DataRecorderReader, ARecorderWithABadPartIsNotKept)
{
    // Takes a pointer to one of the text members, replaces that part in an otherwise good recorder
    // and returns the XML. Each case thus differs from a readable recorder in one place.
    const auto without = [](std::string SRecorder::*part, const std::string& text) {
        SRecorder recorder;
        recorder.*part = text;
        return recorder.Xml();
    };
    // Adds the bad attribute behind the good templates, so the recorder has everything it needs
    // and still one item too many.
    SRecorder listAttribute;
    listAttribute.templates += "<triggerAttribute type=\"list\" uniqueID=\"L\"/>";
    const struct
    {
        const char* name;
        std::string recorder;
    } cases[] = {
        {"a triggerAttribute of type list", listAttribute.Xml()},
        {"no triggerGroupSelection", without(&SRecorder::triggers, "")},
        {"a buffer without paramStartOffset",
         without(&SRecorder::buffer, "<buffer>" + Ref("paramBuffer") + Ref("paramSamplingPeriod") +
                                         Ref("paramPrecedingSamplesRatio") + Ref("paramMaxNbOfSamples") +
                                         Ref("paramNbOfRecordedSamples") + "</buffer>")},
        {"a recorderConfiguration without acquisitionMode",
         without(&SRecorder::configurations,
                 "<recorderConfigurationList><recorderConfiguration uniqueID=\"X\"/></recorderConfigurationList>")},
        {"no recorderTemplateList", "<dataRecorder uniqueID=\"R\"/>"},
    };
    for (const auto& test : cases)
    {
        SSectionReader section(Sections("", Manager(test.recorder), "", ""));
        // The helper also expects the manager to answer true, so each case checks that the damage
        // stays within the recorder.
        EXPECT_EQ(ReadRecorder(section), nullptr) << test.name;
        // Two texts are accepted because a recorder without a template list is reported with its
        // own message.
        EXPECT_TRUE(section.Logged("not kept") || section.Logged("no recorderTemplateList")) << test.name;
    }
    // Without buffer and parameters the recorder reads, neither described; a dataRecorder
    // directly under DeviceManager reads as one in the list.
    SRecorder plain;
    // An absent buffer is allowed, in contrast to the incomplete one among the cases above.
    plain.buffer.clear();
    std::string direct = plain.Xml();
    // Strips the opening tag of the list here and the closing tag in the next step, which leaves
    // the bare dataRecorder element.
    direct = direct.substr(std::string("<dataRecorderList>").size());
    direct.resize(direct.size() - std::string("</dataRecorderList>").size());
    SSectionReader section(Sections("", Manager(direct), "", ""));
    const CDataRecorder* recorder = ReadRecorder(section);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->GetBuffer().IsDescribed(), 0);
    EXPECT_EQ(recorder->GetRecorderParameters().IsDescribed(), 0);
}

TEST(DataRecorderReader, AChannelIsKeptOnlyWithItsIdentityWhateverItsBuffers)
{
    // The channel buffers' answer does not decide: a channel without uniqueID is dropped even
    // with a good buffer, one with its identity is kept without any buffer.
    SRecorder recorder;
    // Four channels: one without uniqueID, one without a channelBuffer, one whose channelBuffer
    // has no sub-buffers, and one with neither label nor parameterSelectionIDRef. The first and
    // the last have to go.
    recorder.channels = "<channels>" + SRecorder::Channel("") + SRecorder::Channel("NoBuffer", "<none/>") +
                        SRecorder::Channel("BadBuffer", "<channelBuffer>" + Ref("paramBuffer") + "</channelBuffer>") +
                        "<channel uniqueID=\"NoSelection\"><paramIDRef uniqueIDRef=\"V\"/></channel></channels>";
    SSectionReader section(Sections("", Manager(recorder.Xml()), "", ""));
    const CDataRecorder* read = ReadRecorder(section);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->Channels().size(), 2U);
    EXPECT_EQ(read->Channels()[0]->GetUniqueID(), "NoBuffer");
    // The number is the position in the document and not in the kept list, so NoBuffer has 1
    // although it is now first.
    EXPECT_EQ(read->Channels()[0]->GetChannelNumber(), 1) << "the dropped channel still took its number";
    EXPECT_EQ(read->Channels()[1]->GetUniqueID(), "BadBuffer");
}
