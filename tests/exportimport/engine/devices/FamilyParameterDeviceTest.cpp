// The CANopen family devices: each family's rules in their order, its converters, its class tags,
// its version objects, the Kora4 texts, the network names and the Brel restart.
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterDataConverter.h"
#include "exportimport/engine/ParameterDataConverterQueue.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "exportimport/engine/ParameterException.h"
#include "exportimport/engine/ParameterExportImportDeviceError.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/devices/BrelParameterDevice.h"
#include "exportimport/engine/devices/Kora2ParameterDevice.h"
#include "exportimport/engine/devices/Kora3ParameterDevice.h"
#include "exportimport/engine/devices/Kora4ParameterDevice.h"
#include "exportimport/engine/devices/KoraParameterDevice.h"
#include "exportimport/engine/devices/Lumo2ParameterDevice.h"
#include "exportimport/engine/devices/LumoParameterDevice.h"
#include "exportimport/engine/devices/Prax2ParameterDevice.h"
#include "exportimport/engine/devices/QuelParameterDevice.h"
#include "exportimport/engine/devices/TorvParameterDevice.h"
#include "exportimport/engine/devices/VintoParameterDevice.h"
#include "exportimport/engine/exceptions/BrelParameterSafeStateHandler.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"
#include "tests/exportimport/engine/RuleNames.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Builds each family's device and checks its fixed tables, its version decoding and its texts,
// then runs the Brel restart and a mapping download and compares the commands these send. A table
// holds one row per family with a factory and the expected tags, rules and converters, and two of
// the tests walk it. In the other tests Bind connects a device to the fixture's wrapper and
// report, so that its commands go through the wrapper and the recorder to an object model in
// memory. Where commands are compared, the recorder's log is emptied just before the step under
// test, as anything left in it would count as sent by that step.
struct SFamily
{
    const char* name;
    // Gives a new device on each call, so that a rebuilt list or a changed object in one test does
    // not reach the next.
    std::function<std::unique_ptr<CCANopenParameterDevice>()> make;
    // Runs from the most derived class down to the base, with a hyphen on both sides of each name.
    // The PRAX2 row therefore also holds CBrelParameterDevice.
    const char* tags;
    // Compared as a whole vector, so a rule that moves to another place fails just as a missing
    // one does.
    std::vector<std::string> rules;
    // The software versions each converter goes between.
    std::vector<std::pair<uint16_t, uint16_t>> converters;
};

// The lambda returns a unique_ptr to TDevice, which std::function converts to one of the common
// base. That is what lets one table hold factories for unrelated device classes; TDevice needs a
// default constructor and CCANopenParameterDevice as a base.
template <class TDevice>
std::function<std::unique_ptr<CCANopenParameterDevice>()> Maker()
{
    return [] { return std::make_unique<TDevice>(); };
}

// The table is built at the first call and then shared by reference, so callers must not expect a
// copy of their own.
const std::vector<SFamily>& Families()
{
    // Converter ranges need not touch: KORA ends one step at 0x2100 and starts the next at 0x2101.
    // KORA3 is the row without CPdoParameterException, which Kora3WritesMappingsPlainly shows in
    // the writes. PRAX2 repeats the BREL rules and differs in its tags.
    static const std::vector<SFamily> families = {
        {"KORA", Maker<CKoraParameterDevice>(), "-CKoraParameterDevice-CCANopenParameterDevice-CParameterDevice-",
         {"CPdoParameterException", "CSkippedParameterException", "CKoraCommunicationParameterException",
          "CKoraInputOutputParameterException", "CBlockCommutationParameterException",
          "CConfigurationDateTimeException"},
         {{0x2033, 0x2100}, {0x2101, 0x2110}}},
        {"KORA P", Maker<CLumoParameterDevice>(), "-CLumoParameterDevice-CCANopenParameterDevice-CParameterDevice-",
         {"CPdoParameterException", "CSkippedParameterException", "CLumoCommunicationParameterException"},
         {}},
        {"KORA2", Maker<CKora2ParameterDevice>(), "-CKora2ParameterDevice-CCANopenParameterDevice-CParameterDevice-",
         {"CPdoParameterException", "CKora2CommunicationParameterException",
          "CKora2RegAndSensorConfigurationException", "CKora2InputOutputParameterException",
          "CConfigurationDateTimeException"},
         {{0x2033, 0x2100}, {0x2101, 0x2110}, {0x2120, 0x2121}}},
        {"KORA3", Maker<CKora3ParameterDevice>(), "-CKora3ParameterDevice-CCANopenParameterDevice-CParameterDevice-",
         {"CKora2RegAndSensorConfigurationException", "CKora2InputOutputParameterException",
          "CConfigurationDateTimeException", "CEtherCATSyncManagerException"},
         {}},
        {"KORA4", Maker<CKora4ParameterDevice>(), "-CKora4ParameterDevice-CCANopenParameterDevice-CParameterDevice-",
         {"CPdoParameterException", "CKora4CommunicationParameterException", "CKora4InputOutputParameterException",
          "CConfigurationDateTimeException", "CKora4MotorSensorParameterException",
          "CKora4SsiAbsoluteEncoderException"},
         {{0x0100, 0x0110}, {0x0161, 0x0170}}},
        {"QUEL", Maker<CQuelParameterDevice>(), "-CQuelParameterDevice-CCANopenParameterDevice-CParameterDevice-",
         {"CPdoParameterException", "CKora4CommunicationParameterException", "CKora4InputOutputParameterException",
          "CConfigurationDateTimeException", "CKora4MotorSensorParameterException",
          "CQuelCurrentControllerGainException"},
         {{0x0161, 0x0170}}},
        {"KORA2 P", Maker<CLumo2ParameterDevice>(), "-CLumo2ParameterDevice-CCANopenParameterDevice-CParameterDevice-",
         {"CPdoParameterException", "CAxisDataException", "CLumo2CommunicationParameterException"},
         {}},
        {"TORV", Maker<CTorvParameterDevice>(), "-CTorvParameterDevice-CCANopenParameterDevice-CParameterDevice-",
         {"CPdoParameterException", "CTorvCommunicationParameterException", "CTorvInputOutputParameterException",
          "CConfigurationDateTimeException", "CTorvMotorSensorParameterException"},
         {}},
        {"VINTO", Maker<CVintoParameterDevice>(), "-CVintoParameterDevice-CCANopenParameterDevice-CParameterDevice-",
         {"CPdoParameterException", "CVintoCommunicationParameterException", "CVintoInputOutputParameterException",
          "CConfigurationDateTimeException", "CVintoMotorSensorParameterException"},
         {}},
        {"BREL", Maker<CBrelParameterDevice>(), "-CBrelParameterDevice-CCANopenParameterDevice-CParameterDevice-",
         {"CPdoParameterException", "CBrelCommunicationParameterException", "CBrelMotorSensorParameterException",
          "CBrelInputOutputParameterException", "CBrelModesOfOperationParameterException"},
         {}},
        {"PRAX2", Maker<CPrax2ParameterDevice>(),
         "-CPrax2ParameterDevice-CBrelParameterDevice-CCANopenParameterDevice-CParameterDevice-",
         {"CPdoParameterException", "CBrelCommunicationParameterException", "CBrelMotorSensorParameterException",
          "CBrelInputOutputParameterException", "CBrelModesOfOperationParameterException"},
         {}},
    };
    return families;
}

class FamilyDeviceTest : public ::testing::Test
{
protected:
    // No device is opened: the handle is a plain number, and the objects the devices read and
    // write live in m_model.
    void SetUp() override
    {
        m_wrapper.SetCommunicationModel(&m_recorder);
        m_wrapper.SetHandle(0x40001);
    }

    // The device gets the addresses of fixture members. Devices are locals of the test body, so
    // they are gone before the wrapper and the report are destroyed. A test that leaves this call
    // out checks how a device behaves without communication.
    void Bind(CParameterDevice& device)
    {
        device.SetCommunication(&m_wrapper);
        device.SetReportHandling(&m_report);
    }

    // Time comes from this clock, which lets BrelRestart compare the time taken as an exact
    // number.
    CManualClockScope m_clock;
    CObjectDeviceModel m_model;
    // Must stay below m_model: members are constructed in the order of declaration and destroyed
    // in reverse, so the model is there for the recorder's whole life.
    CRecordingCommunicationModel m_recorder{m_model};
    CExportImportCommunicationWrapper m_wrapper;
    // Shared by the devices bound in one test; BrelRestart reads the device error of the failed
    // reset from here.
    CParameterExportImportReportHandling m_report;
};
} // namespace

// Each family's rules in the order they run, its converters, its class tags; the lists are built
// again the same and every rule and converter gets the device's wrapper and report.
TEST_F(FamilyDeviceTest, RulesConvertersAndTagsOfEachFamily)
{
    for (const SFamily& family : Families())
    {
        const auto device = family.make();
        EXPECT_EQ(device->GetClassTags(), family.tags) << family.name;
        EXPECT_TRUE(device->IsKindOf("CCANopenParameterDevice")) << family.name;
        EXPECT_EQ(RuleNames(*device), family.rules) << family.name;
        // Only the software versions are collected; the other fields of the version records are
        // not compared.
        std::vector<std::pair<uint16_t, uint16_t>> converters;
        for (const auto& converter : device->GetDataConverters())
        {
            converters.emplace_back(converter->GetFromVersion().softwareVersion,
                                    converter->GetToVersion().softwareVersion);
        }
        EXPECT_EQ(converters, family.converters) << family.name;
        // The lists were already complete after construction, as the checks above show. Building
        // them a second time must replace them: if the calls appended, KORA would end with 12
        // rules instead of 6.
        device->CreateParameterExceptions();
        device->CreateDataConverters();
        EXPECT_EQ(RuleNames(*device), family.rules) << family.name;
        EXPECT_EQ(device->GetDataConverters().size(), family.converters.size()) << family.name;
        // A clone must keep the most derived type. A PRAX2 device copied as its Brel base would
        // lose the first tag and fail here.
        const auto clone = device->Clone();
        EXPECT_EQ(clone->GetClassTags(), family.tags) << family.name;
        // IsKindOf also holds for derived classes, so a safe-state handler is expected for BREL
        // and PRAX2 and a null pointer for the other rows.
        const bool brel = device->IsKindOf("CBrelParameterDevice");
        EXPECT_EQ(device->GetSafeStateHandler() != nullptr, brel) << family.name;
    }
}

TEST_F(FamilyDeviceTest, VersionObjectsOfTheFiles)
{
    struct SCase
    {
        const char* family;
        uint16_t index;
        uint8_t subIndex;
        // The raw bytes, lowest first: {0x10, 0x21} is 0x2110.
        std::vector<uint8_t> value;
        // The returned value alone does not tell that a field was set: the BREL case answers 1 and
        // leaves the record as it was.
        int answer;
        SVersionRecord expected;
    };
    // Four different start values, so that an expected record shows which fields a case writes and
    // that the rest are left alone.
    const SVersionRecord unchanged{1, 2, 3, 4};
    // KORA takes two-byte values from 0x2003 and refuses four bytes; KORA P uses 0x5003 instead.
    // KORA4 and QUEL split a four-byte identity value into words: 34 12 60 01 is 0x01601234, which
    // gives software 0x0160 and application version 0x1234. In the same way sub-index 2 with
    // 0x04020001 gives hardware 0x0402 and application number 1. Two bytes are refused there.
    const SCase cases[] = {
        {"KORA", 0x2003, 1, {0x10, 0x21}, 1, {0x2110, 2, 3, 4}},
        {"KORA", 0x2003, 4, {0x07, 0x00}, 1, {1, 2, 3, 7}},
        {"KORA", 0x2003, 5, {0x07, 0x00}, 0, unchanged},
        {"KORA", 0x2003, 1, {0x10, 0x21, 0, 0}, 0, unchanged},
        {"KORA", 0x5003, 1, {0x10, 0x21}, 0, unchanged},
        {"KORA P", 0x5003, 2, {0x02, 0x01}, 1, {1, 0x0102, 3, 4}},
        {"KORA P", 0x2003, 2, {0x02, 0x01}, 0, unchanged},
        {"KORA4", 0x1018, 3, {0x34, 0x12, 0x60, 0x01}, 1, {0x0160, 2, 3, 0x1234}},
        {"KORA4", 0x1018, 2, {0x01, 0x00, 0x02, 0x04}, 1, {1, 0x0402, 0x0001, 4}},
        {"KORA4", 0x1018, 4, {0x01, 0x00, 0x02, 0x04}, 0, unchanged},
        {"KORA4", 0x1018, 3, {0x60, 0x01}, 0, unchanged},
        {"QUEL", 0x1018, 3, {0x00, 0x00, 0x70, 0x01}, 1, {0x0170, 2, 3, 0}},
        {"BREL", 0x2003, 1, {0x10, 0x21}, 1, unchanged},
    };
    for (const SCase& c : cases)
    {
        for (const SFamily& family : Families())
        {
            // Whole names are compared, so KORA does not also pick KORA P or KORA2. A case must
            // spell its family exactly as the table does, or no device is checked for it.
            if (std::string(family.name) != c.family)
            {
                continue;
            }
            const auto device = family.make();
            SVersionRecord version = unchanged;
            // The entry is declared as UInt16 even where the value has four bytes, so the KORA4
            // cases pass on the length of the data and not on the declared type.
            const auto entry = MakeObjectEntry(c.index, c.subIndex, DataTypeUInt16, c.value);
            EXPECT_EQ(device->GetVersionFromEntry(entry.get(), version), c.answer) << c.family << " " << c.index;
            EXPECT_EQ(version.softwareVersion, c.expected.softwareVersion) << c.family;
            EXPECT_EQ(version.hardwareVersion, c.expected.hardwareVersion) << c.family;
            EXPECT_EQ(version.applicationNumber, c.expected.applicationNumber) << c.family;
            EXPECT_EQ(version.applicationVersion, c.expected.applicationVersion) << c.family;
        }
    }
    // A null entry must be answered with 0 and not be dereferenced.
    SVersionRecord version;
    EXPECT_FALSE(CKoraParameterDevice().GetVersionFromEntry(nullptr, version));
}

TEST_F(FamilyDeviceTest, Kora4FieldbusAndControllerTexts)
{
    struct SCase
    {
        int code; // -1: the object cannot be read
        int fieldbusAnswer;
        const char* fieldbus;
        int controllerAnswer;
        const char* controller;
    };
    // Both objects hold the same code in a case, but the two methods treat failure differently. An
    // unknown fieldbus code such as 3 leaves the caller's text alone, while a controller code
    // without a name, 2 or 3, empties it. If the object cannot be read, both texts stay as they
    // were.
    const SCase cases[] = {
        {0, 1, "None", 1, "Servo"},     {1, 1, "CAN", 1, "Positioning"}, {2, 1, "EtherCAT", 0, ""},
        {3, 0, "before", 0, ""},        {-1, 0, "before", 0, "before"},
    };
    CKora4ParameterDevice kora4;
    CQuelParameterDevice quel;
    // The casts give both pointers one type, without which the braced list could not be deduced.
    for (CCANopenParameterDevice* device : {static_cast<CCANopenParameterDevice*>(&kora4),
                                            static_cast<CCANopenParameterDevice*>(&quel)})
    {
        Bind(*device);
        for (const SCase& c : cases)
        {
            // A new model for each case, so that with code -1 no object from the case before can
            // be read.
            CObjectDeviceModel model;
            if (c.code >= 0)
            {
                model.SetObject(0x2010, 0, {static_cast<uint8_t>(c.code)});
                model.SetObject(0x2011, 0, {static_cast<uint8_t>(c.code)});
            }
            // Replaces the fixture's recorder for this case. The model lives for one round only,
            // and the next round sets its own before a device is asked.
            m_wrapper.SetCommunicationModel(&model);
            CStdStr fieldbus = "before";
            CStdStr controller = "before";
            EXPECT_EQ(device->GetFieldbus(fieldbus), c.fieldbusAnswer) << c.code;
            EXPECT_EQ(fieldbus, c.fieldbus) << c.code;
            EXPECT_EQ(device->GetControllerType(controller), c.controllerAnswer) << c.code;
            EXPECT_EQ(controller, c.controller) << c.code;
        }
    }
}

// Lumo2 names its networks by the remote network the commands go to; Kora3 names none.
TEST_F(FamilyDeviceTest, NetworkNames)
{
    CLumo2ParameterDevice lumo2;
    CStdStr name = "before";
    // Not bound yet: the answer is 0 and the text is not touched.
    EXPECT_FALSE(lumo2.GetNetworkName(name));
    EXPECT_EQ(name, "before");
    Bind(lumo2);
    // From 3 on the number in the name is one less than the network: 3 is Slave Network 2 and 5 is
    // Slave Network 4.
    const std::pair<uint16_t, const char*> cases[] = {
        {0, "Master Network"}, {1, "Internal Network"}, {2, "Slave Network"}, {3, "Slave Network 2"},
        {5, "Slave Network 4"}};
    for (const auto& [network, expected] : cases)
    {
        // The network stands in the upper word: for network 2 the value is 0x00020700, stored as
        // 00 07 02 00. It is set before SelectNetwork so that the selection works with this case's
        // value.
        m_model.SetObject(0x1F2C, 1, LittleEndian(uint32_t{network} << 16 | 0x0700, 4));
        ASSERT_TRUE(lumo2.SelectNetwork(0));
        EXPECT_TRUE(lumo2.GetNetworkName(name));
        EXPECT_EQ(name, expected);
    }
    // The text still holds Slave Network 4 from the last case, so the empty result shows that
    // Kora3 overwrites it and still answers 1.
    CKora3ParameterDevice kora3;
    Bind(kora3);
    EXPECT_TRUE(kora3.GetNetworkName(name));
    EXPECT_EQ(name, "");
    CKora4ParameterDevice kora4;
    Bind(kora4);
    EXPECT_TRUE(kora4.GetNetworkName(name));
    EXPECT_EQ(name, "Network 5");
}

// The Brel restart: the store, the enabling functions withdrawn, a device in state 2 or 3 set to
// state 1, the reset and the errors cleared, and no GotoSafeState.
TEST_F(FamilyDeviceTest, BrelRestart)
{
    // States 2 and 3 must be left before the reset; 4 stands for a state in which no state command
    // is sent.
    for (const int32_t state : {2, 3, 4})
    {
        CPrax2ParameterDevice device;
        Bind(device);
        // Set again in each round, because the restart before wrote 255 over inputs 2 and 3 and
        // there would be nothing left to withdraw. Input 1 already holds 255 and must get no
        // write.
        m_model.SetObject(0x3142, 0, {3});
        m_model.SetObject(0x3142, 1, {255});
        m_model.SetObject(0x3142, 2, {30});
        m_model.SetObject(0x3142, 3, {27});
        m_model.m_deviceState = state;
        m_recorder.TakeCommands();
        const uint64_t start = m_clock.Now();
        EXPECT_TRUE(device.StoreAndReset());
        // The same figure for all three states, so setting the device to state 1 adds no waiting
        // time.
        EXPECT_EQ(m_clock.Now() - start, 333u);
        std::vector<uint32_t> ids;
        std::vector<std::pair<uint8_t, uint8_t>> writes;
        uint32_t stateSet = 0;
        for (const SRecordedCommand& command : m_recorder.TakeCommands())
        {
            if (IsWriteCommand(command.id))
            {
                // Takes the first data byte, which is the whole value for these inputs; at()
                // throws on an empty command instead of reading past its end.
                writes.emplace_back(command.subIndex, command.data.at(0));
            }
            else if (!IsReadCommand(command.id))
            {
                ids.push_back(command.id);
                // Keeps the state that was asked for, and stays 0 if no such command was sent.
                // That tells a missing command from one with the wrong state.
                stateSet = command.id == KmxCommandId::StateMachine::kSetDeviceState ? command.firstInput : stateSet;
            }
        }
        const bool leaves = state != 4;
        // Object reads and writes are not in this list; the state query counts as neither and so
        // appears in it.
        std::vector<uint32_t> expected = {KmxCommandId::Parameter::kStore, KmxCommandId::StateMachine::kGetDeviceState};
        if (leaves)
        {
            expected.push_back(KmxCommandId::StateMachine::kSetDeviceState);
        }
        expected.push_back(KmxCommandId::ErrorHandling::kResetDevice);
        expected.push_back(KmxCommandId::ErrorHandling::kClearDeviceErrors);
        EXPECT_EQ(ids, expected) << state;
        EXPECT_EQ(stateSet, leaves ? 1u : 0u);
        // Input 3 with function 27 is withdrawn before input 2 with function 30, so the order does
        // not follow the sub-indices.
        EXPECT_EQ(writes, (std::vector<std::pair<uint8_t, uint8_t>>{{3, 255}, {2, 255}})) << state;
    }

    // A failed store stops before the restart; a failed reset is the device error.
    CBrelParameterDevice brel;
    Bind(brel);
    // The store still succeeds here, so the restart gets as far as the reset and fails there.
    m_model.FailCommand(KmxCommandId::ErrorHandling::kResetDevice, 0x06060000);
    EXPECT_FALSE(brel.StoreAndReset());
    // Stops the test on a null pointer, as the next line dereferences it.
    ASSERT_NE(m_report.GetDeviceError(), nullptr);
    EXPECT_EQ(m_report.GetDeviceError()->GetKind(), 1);
    // Without a wrapper and a report both calls must answer 0 and not reach for either.
    CBrelParameterDevice unbound;
    EXPECT_FALSE(unbound.PrepareReset());
    EXPECT_FALSE(unbound.StoreAndReset());
}

// Kora3 has no PDO rule: its mapping objects go in the plain walk, in the file's order, while the
// Kora4 device writes the count 0 first and last.
TEST_F(FamilyDeviceTest, Kora3WritesMappingsPlainly)
{
    // Sub-index 2 stands before 1 on purpose: a download that sorted the entries would write 1
    // first and fail both cases. The list owns the entries until the end of the test, while the
    // file is handed plain pointers.
    const auto entries = {MakeObjectEntry(0x1600, 0, DataTypeUInt8, {2}),
                          MakeObjectEntry(0x1600, 2, DataTypeUInt32, LittleEndian(0x60410010, 4)),
                          MakeObjectEntry(0x1600, 1, DataTypeUInt32, LittleEndian(0x60400010, 4))};
    CObjectDictionary file;
    for (const auto& entry : entries)
    {
        file.AddEntry(entry.get());
    }
    CParameterProcessBase job;
    std::atomic<int> runFlag{1};
    using Writes = std::vector<std::pair<uint8_t, uint32_t>>;
    // Expected writes as sub-index and value. CANopen has mapping entries changed while the count
    // is 0, so Kora4 writes 0, then the entries, then the file's count 2. Kora3 writes the count 2
    // where the file lists it, before the entries.
    const std::pair<std::function<std::unique_ptr<CCANopenParameterDevice>()>, Writes> cases[] = {
        {Maker<CKora3ParameterDevice>(), {{0, 2}, {2, 0x60410010}, {1, 0x60400010}}},
        {Maker<CKora4ParameterDevice>(), {{0, 0}, {2, 0x60410010}, {1, 0x60400010}, {0, 2}}},
    };
    for (const auto& [make, expected] : cases)
    {
        const auto device = make();
        Bind(*device);
        m_recorder.TakeCommands();
        device->WriteObjectDictionary(&job, &file, runFlag);
        Writes writes;
        for (const SRecordedCommand& command : m_recorder.TakeCommands())
        {
            // The download may also write objects that the file does not list, so only the mapping
            // object is compared.
            if (IsWriteCommand(command.id) && command.index == 0x1600)
            {
                uint32_t value = 0;
                // Puts the little-endian bytes together from the last one down: 10 00 41 60
                // becomes 0x60410010. The one-byte count goes through the same loop.
                for (size_t i = command.data.size(); i > 0; --i)
                {
                    value = (value << 8) | command.data[i - 1];
                }
                writes.emplace_back(command.subIndex, value);
            }
        }
        EXPECT_EQ(writes, expected) << device->GetClassTags();
    }
}

// A Kora2 file of software 0x2033 reaches a device of 0x2121 through all three converters.
TEST_F(FamilyDeviceTest, Kora2ConvertsThroughTheWholeChain)
{
    // Finding the queue needs no communication, so the device is left unbound.
    CKora2ParameterDevice device;
    CParameterDataConverterQueue queue;
    SVersionRecord file;
    file.softwareVersion = 0x2033;
    SVersionRecord target;
    target.softwareVersion = 0x2121;
    // The steps do not join exactly: the first ends at 0x2100 and the next starts at 0x2101, the
    // second ends at 0x2110 and the third starts at 0x2120. The search must bridge these gaps and
    // still reach 0x2121.
    ASSERT_TRUE(device.FindConverterQueue(file, target, queue));
    std::vector<uint16_t> starts;
    // The order in the queue is checked too, as each conversion builds on the result of the one
    // before.
    for (const CParameterDataConverter* converter : queue.m_converters)
    {
        starts.push_back(converter->GetFromVersion().softwareVersion);
    }
    EXPECT_EQ(starts, (std::vector<uint16_t>{0x2033, 0x2101, 0x2120}));
}
