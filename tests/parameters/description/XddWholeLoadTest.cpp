// Whole descriptions through CEddFile::Load: every section read, linked and converted; a missing
// section fails the load but leaves the other records filled; a real-sized generated description
// loads within a stated time and memory; passwords never reach a log line.
#include "parameters/description/AnalogInputsOutputs.h"
#include "parameters/description/CtoConfigurationList.h"
#include "parameters/description/DataRecorder.h"
#include "parameters/description/DataRecorderList.h"
#include "parameters/description/DeviceDiagnosis.h"
#include "parameters/description/DeviceErrors.h"
#include "parameters/description/DigitalInputsOutputs.h"
#include "parameters/description/EdsDevice.h"
#include "parameters/description/EsiDevice.h"
#include "parameters/description/InputsOutputs.h"
#include "parameters/description/ParameterCommError.h"
#include "parameters/description/RecorderBuffer.h"
#include "parameters/description/RecorderChannel.h"
#include "parameters/description/Trigger.h"
#include "parameters/description/TriggerCondition.h"
#include "parameters/description/TriggerConfiguration.h"
#include "parameters/description/TriggerGroup.h"
#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/UserLevels.h"
#include "tests/parameters/description/XddLoad.h"
#include "tests/support/ResidentMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>

using XddTest::DataPath;
using XddTest::ReadFile;
using XddTest::SWholeLoad;

namespace
{
// Erases from the opening tag through the closing tag, at the first match of each. In
// "<a><S>x</S></a>" the section S begins at 3 and its closing tag at 7, so 7 + 4 - 3 = 8
// characters go and "<a></a>" remains. The opening tag is matched without attributes; if either
// tag is not found, the document comes back unchanged.
std::string WithoutSection(std::string document, const std::string& section)
{
    const size_t begin = document.find("<" + section + ">");
    const std::string close = "</" + section + ">";
    const size_t end = document.find(close);
    if (begin != std::string::npos && end != std::string::npos)
    {
        document.erase(begin, end + close.size() - begin);
    }
    return document;
}
} // namespace

TEST(XddWholeLoad, EverySectionIsReadLinkedAndConverted)
{
    SWholeLoad load(ReadFile(DataPath("sections.xdd")));
    ASSERT_TRUE(load.read);
    EXPECT_TRUE(load.linked);
    // The message is evaluated when the check fails, which means that the log has a line, so
    // front() is not called on an empty list.
    EXPECT_TRUE(load.reader.GetLogLines().empty()) << load.reader.GetLogLines().front();

    EXPECT_EQ(load.identity.productName, "Drive 70/10");
    EXPECT_EQ(load.identity.orderNumber, 0x5A3C1U);
    EXPECT_EQ(load.identity.softwareVersion, 0x0201U);
    EXPECT_EQ(load.identity.applicationNumber, 7U);

    CDeviceManager& manager = load.manager;
    EXPECT_EQ(manager.GetCanInformation().GetBaudRates().size(), 7U);
    EXPECT_EQ(manager.GetCanInformation().granularity, 8U);
    EXPECT_EQ(manager.GetEtherCatInformation().GetProductCode(), 0x30924U);
    EXPECT_EQ(manager.GetEtherCatInformation().GetBootStrap(), 0x0010800010108000ULL);
    // The sizes are asserted, not just expected, wherever an element is indexed afterwards.
    ASSERT_EQ(manager.GetDiagnosis().Histories().size(), 3U);
    EXPECT_EQ(manager.GetDiagnosis().Histories()[2]->Solutions().size(), 2U);
    ASSERT_EQ(manager.GetDeviceErrors().Bitfields().size(), 1U);
    EXPECT_EQ(manager.GetDeviceErrors().Bitfields()[0]->Errors().size(), 16U);
    EXPECT_EQ(manager.GetCommErrors().Errors().size(), 8U);
    EXPECT_EQ(manager.GetCtoConfigurations().GetConfigurations().size(), 1U);
    const auto& levels = manager.GetUserLevels().GetLevels();
    ASSERT_EQ(levels.size(), 3U);
    // The password is compared through Reveal(), which shows that it was really read; the test of
    // the log below looks for this same text.
    EXPECT_EQ(levels[1]->password.Reveal(), "srv-2718");

    // The device-manager half of the link pass.
    ASSERT_EQ(manager.GetInputsOutputs().Elements().size(), 1U);
    CInputsOutputs& group = *manager.GetInputsOutputs().Elements()[0];
    ASSERT_EQ(group.DigitalInputsOutputs().size(), 4U);
    // The reference in the XML has to end up as a pointer to the enumeration entry; null would
    // mean that the link pass did not bind it.
    EXPECT_NE(group.DigitalInputsOutputs()[0]->GetOutputDirection().GetEnumEntry(), nullptr);
    ASSERT_EQ(group.AnalogInputs().size(), 1U);
    ASSERT_EQ(group.AnalogInputs()[0]->Potentiometers().size(), 1U);
    EXPECT_NE(group.AnalogInputs()[0]->Potentiometers()[0]->GetPotentiometer(), nullptr);
    EXPECT_EQ(group.DigitalInputs().size(), 8U);
    EXPECT_EQ(group.DigitalOutputs().size(), 8U);

    ASSERT_EQ(manager.GetDataRecorders().GetRecorders().size(), 1U);
    const CDataRecorder& recorder = *manager.GetDataRecorders().GetRecorders()[0];
    ASSERT_EQ(recorder.Channels().size(), 4U);
    for (const auto& channel : recorder.Channels())
    {
        EXPECT_EQ(channel->ParameterSelections().size(), 1U) << channel->GetUniqueID();
        // Compares addresses: each channel has to point at the buffer its own recorder holds, not
        // at an equal one.
        EXPECT_EQ(channel->GetRecorderBuffer(), &recorder.GetBuffer());
    }
    ASSERT_EQ(recorder.TriggerGroups().size(), 1U);
    const auto& triggers = recorder.TriggerGroups()[0]->GetTriggers();
    ASSERT_EQ(triggers.size(), 5U) << "one trigger per channel of the selection, then the free trigger";
    // The four channels take triggers 0 to 3, so index 4 is the free trigger.
    const CTriggerConfiguration* configuration = triggers[4]->GetConfiguration();
    ASSERT_NE(configuration, nullptr);
    ASSERT_EQ(configuration->Conditions().size(), 2U);
    EXPECT_NE(configuration->Conditions()[1]->ModeEnumEntry(), nullptr);
    ASSERT_EQ(configuration->Attributes().size(), 1U) << "the attribute its high value takes";
    EXPECT_EQ(recorder.Configurations().size(), 2U);

    EXPECT_EQ(load.hardware.Potentiometers().size(), 2U);
    EXPECT_EQ(load.process.GetDictionary().GetEntries().size(), 64U);
    // Both converters run on the same loaded process, each into its own dictionary, so the second
    // run also shows that the first left the parameters usable.
    for (int kind : {1, 2})
    {
        CObjectDictionary objects;
        ASSERT_TRUE(XddTest::Convert(load.process, *XddTest::MakeConverter(kind), objects));
        EXPECT_EQ(objects.GetEntries().size(), 64U);
        // With 64 parameters counted from 0x2000, the last one lies at 0x2000 + 63 = 0x203F.
        ASSERT_NE(objects.FindEntry(0x2000 + 63, 0), nullptr);
    }
}

// Removes one section at a time and checks all four records after each load, so a section that
// disturbs another when it is missing shows up here.
TEST(XddWholeLoad, AMissingSectionFailsTheLoadAndLeavesTheOthersFilled)
{
    const std::string whole = ReadFile(DataPath("sections.xdd"));
    for (const char* section : {"DeviceIdentity", "DeviceManager", "DeviceHardware", "ApplicationProcess"})
    {
        SWholeLoad load(WithoutSection(whole, section));
        EXPECT_FALSE(load.read) << section;
        EXPECT_TRUE(load.Logged(std::string(section) + ": missing")) << section;
        // As a std::string the name is compared by its characters below; two const char pointers
        // would be compared by address.
        const std::string name(section);
        // Both sides are truth values: the record has to be empty exactly when its own section was
        // removed and filled in the other three rounds.
        EXPECT_EQ(load.identity.productName.empty(), name == "DeviceIdentity") << section;
        EXPECT_EQ(load.manager.GetCommErrors().Errors().empty(), name == "DeviceManager") << section;
        EXPECT_EQ(load.hardware.Potentiometers().empty(), name == "DeviceHardware") << section;
        EXPECT_EQ(load.process.GetDictionary().GetEntries().empty(), name == "ApplicationProcess") << section;
        // Without the ApplicationProcess there are no parameters, so the count of 64 below could
        // not hold.
        if (name != "ApplicationProcess")
        {
            CObjectDictionary objects;
            // Conversion needs the process alone, so it succeeds although the load as a whole
            // reported failure.
            EXPECT_TRUE(XddTest::Convert(load.process, *XddTest::MakeConverter(1), objects)) << section;
            EXPECT_EQ(objects.GetEntries().size(), 64U) << section;
        }
    }
    // Not a description at all: nothing is read and the records are left cleared.
    SWholeLoad broken(whole.substr(0, whole.size() / 2));
    // Half the text lacks the closing tags at its end, so it is not well-formed XML. Unlike a
    // missing section, this fails the parse itself and no record is filled.
    EXPECT_FALSE(broken.read);
    EXPECT_TRUE(broken.manager.GetCommErrors().Errors().empty());
    EXPECT_TRUE(broken.identity.productName.empty());
}

TEST(XddWholeLoad, PasswordsAreNeverLogged)
{
    std::string document = ReadFile(DataPath("sections.xdd"));
    // A user level without its role and a CTO configuration without parameters, both with
    // passwords: each is logged by its uniqueID (or its list) only.
    const std::string role = "<role>maker</role>";
    // If the fixture no longer held this text, find would give npos and replace would throw, so
    // the test cannot pass on an unchanged document.
    document.replace(document.find(role), role.size(), "");
    const std::string parameter = "<ctoParameter";
    // Renaming the element hides it from the reader while its content stays in place. The closing
    // tag has to be renamed as well, or the document would fail to parse before the configuration
    // is reached.
    document.replace(document.find(parameter), parameter.size(), "<notCtoParameter");
    // 15 is the length of "</ctoParameter>".
    document.replace(document.find("</ctoParameter>"), 15, "</notCtoParameter>");
    SWholeLoad load(document);
    EXPECT_FALSE(load.read);
    // These two lines show that both faults were met and logged, so the search below does not run
    // over an empty log.
    EXPECT_TRUE(load.Logged("userLevel \"Maker\": no role"));
    EXPECT_TRUE(load.Logged("ctoConfigurationList"));
    for (const CStdStr& line : load.reader.GetLogLines())
    {
        for (const char* password : {"srv-2718", "mk-3141", "cto-1618"})
        {
            EXPECT_EQ(line.find(password), std::string::npos) << line;
        }
    }
}

TEST(XddWholeLoad, ARealSizedDescriptionLoadsLinksAndConvertsWithinItsMemoryBound)
{
    // 5,000 parameters and every section, about 4 MB of XML, made by the fixture generator.
    const std::string path = testing::TempDir() + "xdd-whole-5000.xdd";
    const std::string command =
        "/usr/bin/python3 " + DataPath("generate_xdd.py") + " --whole 5000 " + path + " > /dev/null 2>&1";
    // A machine without a working python3 skips the test instead of failing it.
    if (std::system(command.c_str()) != 0)
    {
        GTEST_SKIP() << "python3 cannot generate the fixture";
    }
    const std::string document = ReadFile(path);
    // The text is in memory by now; removing the file before the first assertion keeps a failure
    // from leaving it behind.
    std::remove(path.c_str());
    // A file that is missing or cut short would make the memory bound below meaningless, so the
    // size is checked first.
    ASSERT_GT(document.size(), 3'000'000U);

    // Taken after the document was read, so the growth does not count the text itself.
    const long before = ResidentKilobytes();
    auto load = std::make_unique<SWholeLoad>(document);
    CObjectDictionary objects;
    const bool converted = XddTest::Convert(load->process, *XddTest::MakeConverter(1), objects);
    // The load and the objects are both still alive here, so their memory is counted. The bound
    // below allows twenty times the file size: a file of 4,000,000 bytes may add 80,000,000 bytes,
    // which is 78,125 kB.
    const long grown = ResidentKilobytes() - before;

    ASSERT_TRUE(load->read);
    EXPECT_TRUE(load->linked);
    ASSERT_TRUE(converted);
    EXPECT_EQ(objects.GetEntries().size(), 5000U);
    EXPECT_EQ(load->manager.GetDataRecorders().GetRecorders().size(), 1U);
    // Memory, not time, is bounded here (its speed is measured in bench/): a reader that keeps
    // copies per item grows far beyond this.
    EXPECT_LT(grown * 1024, static_cast<long>(document.size()) * 20)
        << "resident memory grew by " << grown << " kB for a " << document.size() / 1024 << " kB file";
    // Printed on success too, so the growth can be followed while it is still within the bound.
    std::cout << "[ measured ] " << document.size() / 1024 << " kB loaded, linked and converted, resident memory grew by "
              << grown << " kB\n";
}

TEST(XddWholeLoad, ValuesKeepTheirUserMessagesAndSupportsTheirCommunicationErrors)
{
    std::string document = ReadFile(DataPath("sections.xdd"));
    // Inserts in front of the first match. The ASSERT leaves just this lambda, so with an anchor
    // not found the failure is recorded and the test goes on with the document as it was.
    const auto insertBefore = [&document](const std::string& anchor, const std::string& text) {
        const size_t at = document.find(anchor);
        ASSERT_NE(at, std::string::npos) << anchor;
        document.insert(at, text);
    };
    // The three insertions build two chains: a parameter refers to the support CS, which refers to
    // the error Comm1, and an upper limit gets a message that refers to P00001. No inserted text
    // contains a later anchor, so the matches stay in the fixture's own text.
    insertBefore("</templateList>",
                 "<conditionalSupport uniqueID=\"CS\" communicationErrorIDRef=\"Comm1\"><supportCase/>"
                 "</conditionalSupport>");
    insertBefore("<unitPhysicalQuantityIDRef uniqueIDRef=\"Velocity\" />",
                 "<conditionalSupportIDRef uniqueIDRef=\"CS\"/>");
    insertBefore("<value>200</value>",
                 "<userMessage><label lang=\"en\">at most as </label><paramLabel><paramIDRef uniqueIDRef=\"P00001\"/>"
                 "</paramLabel></userMessage>");
    SWholeLoad load(document);
    ASSERT_TRUE(load.read);
    EXPECT_TRUE(load.linked);
    CParameterEntry* entry = load.process.GetDictionary().FindParameterEntry("P00000");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->GetConditionalSupport(), nullptr);
    // Two references have to be resolved to get here, from the parameter to the template and from
    // the template to the error in the device manager.
    const CParameterCommError* error = entry->GetConditionalSupport()->GetCommunicationError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetUniqueID(), "Comm1");
    // The first "<value>200</value>" in the document is the maximum of P00000, so the inserted
    // message belongs to this value.
    const CParameterValue& bound = *entry->AllowedValues()[0]->Ranges()[0]->Maximums()[0];
    // The parameter label names the bound entry once the references are resolved.
    EXPECT_EQ(bound.GetUserMessageText(), "at most as Parameter 1");
}
