// The virtual device kinds: the factory and the name list, each kind's devices, error stamp and
// command group, and the operations all kinds share (CreateGateway with its settings, Clone,
// ExecuteCommand, the command description, journals and the locking mode), the latter tried on a
// kind of the tests' own whose table makes test gateways.
#include "VirtualDeviceTestSupport.h"

#include "core/command/Command_KMX_Device.h"
#include "support/XmlLint.h"
#include "family_gateways/brel/GatewayAxisToPrax2.h"
#include "family_gateways/brel/GatewayControllerToPrax2.h"
#include "family_gateways/brel/GatewayDrive2ToPrax2.h"
#include "family_gateways/brel/GatewayDrive3ToPrax2.h"
#include "family_gateways/kora/GatewayDrive2ToKora.h"
#include "family_gateways/kora2/GatewayDrive2ToKora2.h"
#include "family_gateways/kora4/GatewayDrive2ToKora4.h"
#include "family_gateways/kora4/GatewayDrive2ToQuel.h"
#include "family_gateways/lumo/GatewayDriveToLumo.h"
#include "family_gateways/lumo/GatewayPlc2ToLumo2.h"
#include "family_gateways/lumo/GatewayPlcToLumo.h"
#include "family_gateways/prax/GatewayServoToPrax.h"
#include "family_gateways/torv/GatewayAxisToTorv.h"
#include "family_gateways/torv/GatewayAxisToVinto.h"
#include "family_gateways/torv/GatewayControllerToTorv.h"
#include "family_gateways/torv/GatewayControllerToVinto.h"
#include "family_gateways/torv/GatewayDrive2ToTorv.h"
#include "family_gateways/torv/GatewayDrive2ToVinto.h"
#include "family_gateways/torv/GatewayDrive3ToTorv.h"
#include "family_gateways/torv/GatewayDrive3ToVinto.h"
#include "kmx/CommandGroupStandard_KMX.h"
#include "kmx/VirtualDeviceKinds.h"
#include "kmx/gateways/GatewayAxisToKora4.h"
#include "kmx/gateways/GatewayControllerToKora4.h"
#include "kmx/gateways/GatewayDrive3ToKora4.h"
#include "kmx/gateways/GatewayDrive3ToQuel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <typeinfo>

using namespace vdtest;

namespace
{
// The tests fall into two groups: table-driven ones that take the real kinds from the factory, and
// fixture tests on a test kind whose gateways record what reaches them. In both, CreateGateway
// puts a gateway into a virtual device, Clone makes an independent copy, and ExecuteCommand and
// GetCommandInfo consult the gateway that is present. The rows of kKinds hold the expected names,
// classes and devices for the first group. The test gateways share static state: s_serves decides
// which commands they serve, and s_alive counts the living ones, so the fixture resets the former
// around each test and the tests read the latter as a difference.
struct SKindCase
{
    // The spelling handed to the factory; it mostly differs from the kind's own name in case, to
    // show that the lookup ignores case.
    const char* givenName;
    const char* name;
    // Type information cannot be copied, so the rows hold references; the objects behind typeid
    // live until the program ends.
    const std::type_info& kindClass;
    const std::type_info& groupClass;
    // The order matters, because the list is compared whole with the one the kind offers.
    std::vector<std::string> devices;
};

// The rows have to stand in the order of the factory's name list, since the factory test compares
// the two position by position.
const SKindCase kKinds[] = {
    {"drive", "DRIVE", typeid(CVirtualDevice_Drive), typeid(CCommandGroupStandard_KMX_Drive), {"KORA", "KORA P"}},
    {"Drive 2",
     "DRIVE 2",
     typeid(CVirtualDevice_Drive2),
     typeid(CCommandGroupStandard_KMX_Drive2),
     {"KORA", "KORA2", "KORA4", "QUEL", "TORV", "VINTO", "BREL", "PRAX2", "DEKT"}},
    {"drive 3",
     "DRIVE 3",
     typeid(CVirtualDevice_Drive3),
     typeid(CCommandGroupStandard_KMX_Drive3),
     {"PRAX2", "BREL", "KORA3", "KORA4", "QUEL", "TORV", "VINTO", "SORIV", "DEKT"}},
    {"controller",
     "CONTROLLER",
     typeid(CVirtualDevice_Controller),
     typeid(CCommandGroupStandard_KMX_Controller),
     {"PRAX2", "BREL", "KORA3", "KORA4", "TORV", "VINTO", "SORIV"}},
    {"aXiS",
     "AXIS",
     typeid(CVirtualDevice_Axis),
     typeid(CCommandGroupStandard_KMX_Axis),
     {"PRAX2", "BREL", "KORA3", "KORA4", "TORV", "VINTO", "SORIV"}},
    {"plc", "PLC", typeid(CVirtualDevice_Plc), typeid(CCommandGroupStandard_KMX_Plc), {"KORA P"}},
    {"plc 2", "PLC 2", typeid(CVirtualDevice_Plc2), typeid(CCommandGroupStandard_KMX_Plc2), {"KORA2 P"}},
    {"SERVO", "SERVO", typeid(CVirtualDevice_Servo), typeid(CCommandGroupStandard_KMX_Servo), {"PRAX"}},
};

// An unknown name records a failure and returns null, so callers assert on the result before they
// use it.
std::unique_ptr<CVirtualDeviceBase> Make(const char* name)
{
    std::unique_ptr<CVirtualDeviceBase> virtualDevice;
    EXPECT_TRUE(CreateVirtualDevice(name, virtualDevice)) << name;
    return virtualDevice;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa", at 0 and at 1.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t position = text.find(part); position != std::string::npos; position = text.find(part, position + 1))
    {
        ++count;
    }
    return count;
}

class VirtualDeviceKindTest : public ::testing::Test
{
protected:
    // The filter is static and outlives the test object. It is set before each test for a known
    // start and again afterwards, so that a filter a test installed does not reach tests outside
    // this fixture.
    void SetUp() override { CTestGateway::s_serves = [](uint32_t) { return true; }; }
    void TearDown() override { CTestGateway::s_serves = [](uint32_t) { return true; }; }

    // It starts without a gateway; each test creates the one it needs. Every test gets a new
    // prototype, so nothing carries over.
    CTestVirtualDevice m_prototype;
};
} // namespace

TEST(VirtualDeviceFactory, MakesEachKindByNameWithoutRegardToCase)
{
    // The old entry shows that the list is replaced: if it were kept, the count below would be one
    // too high.
    std::vector<CStdStr> names{"left over"};
    ASSERT_TRUE(VirtualDeviceNameList(&names));
    // This has to stop the test on a mismatch, because the loop uses the same position in both
    // lists.
    ASSERT_EQ(names.size(), std::size(kKinds));
    EXPECT_FALSE(VirtualDeviceNameList(nullptr));

    for (size_t position = 0; position < std::size(kKinds); ++position)
    {
        const SKindCase& kind = kKinds[position];
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(names[position], kind.name);

        std::unique_ptr<CVirtualDeviceBase> virtualDevice = Make(kind.givenName);
        ASSERT_NE(virtualDevice, nullptr);
        // Applied to the object and not to the pointer, typeid gives the class that was really
        // made.
        EXPECT_EQ(typeid(*virtualDevice), kind.kindClass);
        CStdStr name;
        ASSERT_TRUE(virtualDevice->GetVirtualDeviceName(&name));
        EXPECT_EQ(name, kind.name);
        EXPECT_FALSE(virtualDevice->GetVirtualDeviceName(nullptr));

        const CErrorProducer* producer = virtualDevice->GetErrorHandling()->GetProducer();
        ASSERT_NE(producer, nullptr);
        EXPECT_EQ(producer->GetLayer(), Layer::Application);
        // Errors raised by the virtual device carry the kind's name, which is how the base tests
        // recognise their origin.
        EXPECT_EQ(producer->GetProducerName(), kind.name);

        ASSERT_NE(virtualDevice->GetCommandGroup(), nullptr);
        EXPECT_EQ(typeid(*virtualDevice->GetCommandGroup()), kind.groupClass);
        // All kinds give their group the same name, so only the class check above tells the groups
        // apart.
        EXPECT_EQ(virtualDevice->GetCommandGroup()->GetName(), "Standard");
        // A new virtual device is bare: key 0, no events source, no gateway and no managers. Later
        // steps add each of these separately.
        EXPECT_EQ(virtualDevice->GetInstanceKey(), 0);
        EXPECT_EQ(virtualDevice->GetVirtualDeviceManagerEvents(), nullptr);
        EXPECT_EQ(virtualDevice->GetGateway(), nullptr);
        EXPECT_TRUE(virtualDevice->GetDeviceManagers().empty());
    }

    // These are near misses: a missing blank, an empty text, a doubled blank, a leading blank and
    // a number that does not exist. Only case is forgiven, not spacing.
    for (const char* unknown : {"PLC2", "", "DRIVE  3", " DRIVE", "DRIVE 4"})
    {
        auto kept = std::make_unique<CVirtualDevice_Servo>();
        // The address is taken before the move, because the pointer it comes from is empty
        // afterwards.
        CVirtualDeviceBase* before = kept.get();
        std::unique_ptr<CVirtualDeviceBase> virtualDevice = std::move(kept);
        EXPECT_FALSE(CreateVirtualDevice(unknown, virtualDevice)) << unknown;
        // A failed creation must leave the caller's object in place, neither deleted nor replaced.
        EXPECT_EQ(virtualDevice.get(), before) << unknown;
    }
}

TEST(VirtualDeviceKinds, OfferAndSupportTheirOwnDevicesOnly)
{
    for (const SKindCase& kind : kKinds)
    {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<CVirtualDeviceBase> virtualDevice = Make(kind.name);
        ASSERT_NE(virtualDevice, nullptr);
        EXPECT_FALSE(virtualDevice->GetSupportedDeviceNames(nullptr));

        std::vector<CStdStr> names{"left over"};
        ASSERT_TRUE(virtualDevice->GetSupportedDeviceNames(&names));
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), kind.devices);

        for (const std::string& device : kind.devices)
        {
            CStdStr lower = device;
            lower.ToLower();
            EXPECT_TRUE(virtualDevice->IsDeviceSupported(lower)) << device;
        }
        // One list serves as both positive and negative probe: the expected answer is looked up in
        // the row. For example, "KORA" is true for DRIVE and DRIVE 2 and false for the others,
        // while the empty text and "KORA4 " with its trailing blank are in no row and have to fail
        // everywhere.
        for (const char* other : {"KORA", "KORA P", "KORA2 P", "PRAX", "PRAX2", "KORA4", "", "KORA4 "})
        {
            const bool listed = std::find(kind.devices.begin(), kind.devices.end(), other) != kind.devices.end();
            EXPECT_EQ(virtualDevice->IsDeviceSupported(other), listed) << other;
        }
    }
}

TEST(VirtualDeviceKinds, CreateGatewayMakesTheFamilyGatewayOfTheRowWithTheKindsSettings)
{
    const struct
    {
        const char* kind;
        const char* device;
        const std::type_info& gatewayClass;
        // True for the rows of DRIVE 3 and AXIS, whose gateways carry the one setting "AxisId";
        // the gateways of the other kinds have no settings.
        bool axisId;
    } rows[] = {
        {"DRIVE 2", "KORA4", typeid(CGatewayDrive2ToKora4), false},
        {"DRIVE 2", "quel", typeid(CGatewayDrive2ToQuel), false},
        {"DRIVE 3", "kora4", typeid(CGatewayDrive3ToKora4), true},
        {"DRIVE 3", "Quel", typeid(CGatewayDrive3ToQuel), true},
        {"CONTROLLER", "KORA4", typeid(CGatewayControllerToKora4), false},
        {"AXIS", "KORA4", typeid(CGatewayAxisToKora4), true},
        {"DRIVE 2", "TORV", typeid(CGatewayDrive2ToTorv), false},
        {"DRIVE 2", "VINTO", typeid(CGatewayDrive2ToVinto), false},
        {"DRIVE 2", "KORA2", typeid(CGatewayDrive2ToKora2), false},
        {"DRIVE", "kora", typeid(CGatewayDriveToKora), false},
        {"DRIVE 2", "KORA", typeid(CGatewayDrive2ToKora), false},
        {"DRIVE 3", "TORV", typeid(CGatewayDrive3ToTorv), true},
        {"DRIVE 3", "VINTO", typeid(CGatewayDrive3ToVinto), true},
        {"CONTROLLER", "TORV", typeid(CGatewayControllerToTorv), false},
        {"CONTROLLER", "VINTO", typeid(CGatewayControllerToVinto), false},
        {"AXIS", "TORV", typeid(CGatewayAxisToTorv), true},
        {"AXIS", "VINTO", typeid(CGatewayAxisToVinto), true},
        {"DRIVE 2", "BREL", typeid(CGatewayDrive2ToBrel), false},
        {"DRIVE 2", "prax2", typeid(CGatewayDrive2ToPrax2), false},
        {"DRIVE 3", "BREL", typeid(CGatewayDrive3ToBrel), true},
        {"DRIVE 3", "PRAX2", typeid(CGatewayDrive3ToPrax2), true},
        {"CONTROLLER", "BREL", typeid(CGatewayControllerToBrel), false},
        {"CONTROLLER", "PRAX2", typeid(CGatewayControllerToPrax2), false},
        {"AXIS", "BREL", typeid(CGatewayAxisToBrel), true},
        {"AXIS", "PRAX2", typeid(CGatewayAxisToPrax2), true},
        {"SERVO", "PRAX", typeid(CGatewayServoToPrax), false},
        {"DRIVE", "kora p", typeid(CGatewayDriveToLumo), false},
        {"PLC", "KORA P", typeid(CGatewayPlcToLumo), false},
        {"PLC 2", "Kora2 P", typeid(CGatewayPlc2ToLumo2), false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.kind) + " " + row.device);
        std::unique_ptr<CVirtualDeviceBase> virtualDevice = Make(row.kind);
        ASSERT_NE(virtualDevice, nullptr);
        ASSERT_TRUE(virtualDevice->CreateGateway(row.device));
        CGatewayKMXtoDCS* gateway = virtualDevice->GetGateway();
        ASSERT_NE(gateway, nullptr);
        // The class depends on both kind and device: KORA4 gives a different gateway for DRIVE 2,
        // DRIVE 3, CONTROLLER and AXIS.
        EXPECT_EQ(typeid(*gateway), row.gatewayClass);
        const CParameterSet* settings = gateway->GetParameterSet();
        // An assertion, because entry 0 is read next and must exist.
        ASSERT_EQ(settings->GetEntryCount(), row.axisId ? 1u : 0u);
        if (row.axisId)
        {
            EXPECT_EQ(settings->GetEntry(0)->GetName(), "AxisId");
            // The two bytes hold the number 1 with the low byte first. The default is kept apart
            // from the value, which stays empty until someone sets it.
            EXPECT_EQ(settings->GetEntry(0)->GetDefaultValue(), (std::vector<uint8_t>{1, 0}));
            EXPECT_TRUE(settings->GetEntry(0)->GetValue().empty());
        }

        // The clone keeps the family class; the support probe of the description reaches no
        // device.
        std::unique_ptr<CVirtualDeviceBase> clone = virtualDevice->Clone();
        ASSERT_NE(clone, nullptr);
        ASSERT_NE(clone->GetGateway(), nullptr);
        EXPECT_EQ(typeid(*clone->GetGateway()), row.gatewayClass);
        CStdStr text;
        // With a real gateway present, the group asks it which commands it handles, so this also
        // runs the support probe of each family class.
        EXPECT_TRUE(clone->GetCommandInfo(&text));
        // Without the external checker the text is not examined for well-formedness, and the test
        // still passes.
        if (xmltest::HaveXmlLint())
        {
            EXPECT_EQ(xmltest::RunXmlLint(text), 0) << text;
        }
    }
}

TEST(VirtualDeviceKinds, AGatewayTheLibraryLacksFailsTheCreationAndLeavesNoGateway)
{
    for (const SKindCase& kind : kKinds)
    {
        std::unique_ptr<CVirtualDeviceBase> virtualDevice = Make(kind.name);
        ASSERT_NE(virtualDevice, nullptr);
        EXPECT_FALSE(virtualDevice->CreateGateway("NOT A DEVICE")) << kind.name;
        // There was no gateway before the call, so this shows only that a failure creates none;
        // that a failure also drops an existing one is checked with the test kind below.
        EXPECT_EQ(virtualDevice->GetGateway(), nullptr);
    }
}

// Every device a kind lists makes its gateway: a row left empty or pointing at the wrong kind
// shows here.
TEST(VirtualDeviceKinds, EveryListedDeviceMakesAGateway)
{
    for (const SKindCase& kind : kKinds)
    {
        for (const std::string& device : kind.devices)
        {
            SCOPED_TRACE(std::string(kind.name) + " " + device);
            // A new virtual device for each name keeps the gateway of the device before from
            // satisfying the check.
            std::unique_ptr<CVirtualDeviceBase> virtualDevice = Make(kind.name);
            ASSERT_NE(virtualDevice, nullptr);
            EXPECT_TRUE(virtualDevice->CreateGateway(device));
            EXPECT_NE(virtualDevice->GetGateway(), nullptr);
        }
    }
}

TEST(VirtualDeviceKinds, DescribeTheirGroupAsWellFormedXml)
{
    for (const SKindCase& kind : kKinds)
    {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<CVirtualDeviceBase> virtualDevice = Make(kind.name);
        ASSERT_NE(virtualDevice, nullptr);
        EXPECT_FALSE(virtualDevice->GetCommandInfo(nullptr));
        CStdStr text;
        // No gateway has been created, so this is the description of the group alone; it has to be
        // complete and well formed even then.
        ASSERT_TRUE(virtualDevice->GetCommandInfo(&text));
        EXPECT_EQ(CountOf(text, "<CommandInfo"), 1u) << text;
        EXPECT_EQ(CountOf(text, "<CommandGroup Name=\"Standard\""), 1u) << text;
        if (xmltest::HaveXmlLint())
        {
            EXPECT_EQ(xmltest::RunXmlLint(text), 0) << text;
        }
    }
}

TEST_F(VirtualDeviceKindTest, CreateGatewayMakesTheRowsClassWithTheKindsSettings)
{
    ASSERT_TRUE(m_prototype.CreateGateway("kora4"));
    CGatewayKMXtoDCS* gateway = m_prototype.GetGateway();
    ASSERT_NE(gateway, nullptr);
    EXPECT_EQ(typeid(*gateway), typeid(CTestGateway));

    // Exactly the one entry "AxisId", default 1 in two bytes, with no value until one is set.
    CParameterSet* settings = gateway->GetParameterSet();
    ASSERT_EQ(settings->GetEntryCount(), 1u);
    const CParameterSetEntry* axisId = settings->GetEntry(0);
    EXPECT_EQ(axisId->GetName(), "AxisId");
    EXPECT_EQ(axisId->GetDefaultValue(), (std::vector<uint8_t>{1, 0}));
    EXPECT_TRUE(axisId->GetValue().empty());
    uint16_t value = 0;
    CErrorInfo errorInfo;
    // Reading a setting that has no value fails with its own error code; the default 1 is not
    // returned in its place.
    EXPECT_FALSE(gateway->GetParameterValue("AxisId", &value, sizeof(value), &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x1000000Cu);
    const uint16_t two = 2;
    // The entry is found without regard to case: it is written as "axisid" and read back as
    // "AxisId".
    EXPECT_TRUE(gateway->SetParameterValue("axisid", &two, sizeof(two)));
    EXPECT_TRUE(gateway->GetParameterValue("AxisId", &value, sizeof(value), nullptr));
    EXPECT_EQ(value, 2);
    // Writing to an unknown name is refused and does not create a new entry.
    EXPECT_FALSE(gateway->SetParameterValue("Left over", &two, sizeof(two)));

    // The second creation goes through another row of the same table, which names another class.
    ASSERT_TRUE(m_prototype.CreateGateway("Quel"));
    EXPECT_EQ(typeid(*m_prototype.GetGateway()), typeid(COtherTestGateway));

    // The same test class with a table that has no settings: the gateway has no entry, so even
    // "AxisId" is refused.
    CTestVirtualDevice plain(kTestPlainKind);
    ASSERT_TRUE(plain.CreateGateway("KORA4"));
    EXPECT_EQ(plain.GetGateway()->GetParameterSet()->GetEntryCount(), 0u);
    EXPECT_FALSE(plain.GetGateway()->SetParameterValue("AxisId", &two, sizeof(two)));
}

TEST_F(VirtualDeviceKindTest, ASecondCreateGatewayReplacesOnlyThePrototypesGateway)
{
    // The counter is shared by all test gateways, so only the difference to this starting value
    // has a meaning.
    const int aliveBefore = CTestGateway::s_alive;
    ASSERT_TRUE(m_prototype.CreateGateway("KORA4"));
    std::unique_ptr<CVirtualDeviceBase> clone = m_prototype.Clone();
    ASSERT_NE(clone, nullptr);
    CGatewayKMXtoDCS* cloneGateway = clone->GetGateway();
    // One gateway for the prototype and one for the clone.
    EXPECT_EQ(CTestGateway::s_alive, aliveBefore + 2);

    ASSERT_TRUE(m_prototype.CreateGateway("QUEL"));
    // The prototype's old gateway is destroyed and a new one made, so the total stays at two. A
    // leaked gateway would give three.
    EXPECT_EQ(CTestGateway::s_alive, aliveBefore + 2);
    // The clone still has the same object of the old class, so the two do not share their gateway.
    EXPECT_EQ(clone->GetGateway(), cloneGateway);
    EXPECT_EQ(typeid(*clone->GetGateway()), typeid(CTestGateway));

    // A row without a way to make its gateway, and a device without a row: no gateway at all,
    // and the group describes itself as one that never had a gateway.
    CStdStr withoutGateway;
    // The reference text comes from an object that never had a gateway, so the comparison below
    // finds commands still bound to a dropped one.
    ASSERT_TRUE(CTestVirtualDevice().GetCommandInfo(&withoutGateway));
    for (const char* device : {"KORA3", "PRAX"})
    {
        // Each round first creates a gateway, so that the failing call has one to drop.
        ASSERT_TRUE(m_prototype.CreateGateway("KORA4"));
        EXPECT_FALSE(m_prototype.CreateGateway(device)) << device;
        EXPECT_EQ(m_prototype.GetGateway(), nullptr);
        // Only the clone's gateway is left, because the prototype's was destroyed by the failed
        // creation.
        EXPECT_EQ(CTestGateway::s_alive, aliveBefore + 1);
        CStdStr text;
        EXPECT_TRUE(m_prototype.GetCommandInfo(&text));
        EXPECT_EQ(text, withoutGateway);
    }
    clone.reset();
    // The prototype has no gateway after the last round, so with the clone gone the count is back
    // at its start.
    EXPECT_EQ(CTestGateway::s_alive, aliveBefore);
}

TEST_F(VirtualDeviceKindTest, CloneHasItsOwnGatewayAndGroupAndNoDeviceManager)
{
    CNullJournal journal;
    CVirtualDeviceManagerEvents events;
    m_prototype.SetInstanceKey(0x5A17);
    m_prototype.SetVirtualDeviceManagerEvents(&events);
    m_prototype.SetJournal(&journal);
    CRegistryRoot registryRoot;
    ASSERT_TRUE(m_prototype.AddSupportedDevice("KORA4", nullptr));
    ASSERT_EQ(m_prototype.GetDeviceManagers().size(), 1u);
    // The address is kept to show at the end that the life and death of the clone left this
    // manager in place.
    CDeviceCommandSetManager* manager = m_prototype.GetDeviceManagers().front().get();
    ASSERT_TRUE(m_prototype.CreateGateway("KORA4"));
    // The value 3 differs from the default 1, so the clone's reading below can only come from a
    // copied value.
    const uint16_t three = 3;
    ASSERT_TRUE(m_prototype.GetGateway()->SetParameterValue("AxisId", &three, sizeof(three)));

    std::unique_ptr<CVirtualDeviceBase> clone = m_prototype.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(typeid(*clone), typeid(CTestVirtualDevice));
    EXPECT_TRUE(clone->IsEqual(&m_prototype));
    EXPECT_EQ(clone->GetName(), "TEST AXIS");
    EXPECT_EQ(clone->GetInstanceKey(), 0x5A17);
    EXPECT_EQ(clone->GetJournal(), &journal);
    EXPECT_EQ(clone->GetVirtualDeviceManagerEvents(), &events);
    // Managers stay with the prototype, unlike the key, the journal and the events source, which
    // the clone takes over.
    EXPECT_TRUE(clone->GetDeviceManagers().empty());
    EXPECT_EQ(clone->GetErrorHandling()->GetProducer()->GetProducerName(), "TEST AXIS");

    ASSERT_NE(clone->GetGateway(), nullptr);
    EXPECT_NE(clone->GetGateway(), m_prototype.GetGateway());
    EXPECT_EQ(typeid(*clone->GetGateway()), typeid(CTestGateway));
    uint16_t axisId = 0;
    EXPECT_TRUE(clone->GetGateway()->GetParameterValue("AxisId", &axisId, sizeof(axisId), nullptr));
    EXPECT_EQ(axisId, 3);

    // The clone's group has its own commands, bound to the clone's gateway and the journal.
    ASSERT_NE(clone->GetCommandGroup(), nullptr);
    EXPECT_NE(clone->GetCommandGroup(), m_prototype.GetCommandGroup());
    const CCommandSet_KMX& prototypeSet = m_prototype.GetCommandGroup()->GetCommandSet(0);
    const CCommandSet_KMX& cloneSet = clone->GetCommandGroup()->GetCommandSet(0);
    ASSERT_GT(cloneSet.GetCommandCount(), 0u);
    // The clone's commands have to point to the clone's gateway. If they still pointed to the
    // prototype's, replacing that one would leave them with a dangling pointer.
    EXPECT_EQ(cloneSet.GetCommand(0).GetGateway(), clone->GetGateway());
    EXPECT_EQ(cloneSet.GetCommand(0).GetJournal(), &journal);
    EXPECT_EQ(prototypeSet.GetCommand(0).GetGateway(), m_prototype.GetGateway());

    // Changing the clone leaves the prototype as it was.
    const uint16_t four = 4;
    // Writing 4 into the clone and still reading 3 from the prototype shows that the settings are
    // separate too.
    ASSERT_TRUE(clone->GetGateway()->SetParameterValue("AxisId", &four, sizeof(four)));
    EXPECT_TRUE(m_prototype.GetGateway()->GetParameterValue("AxisId", &axisId, sizeof(axisId), nullptr));
    EXPECT_EQ(axisId, 3);
    // The clone is destroyed before the search, so the search also shows that its destruction
    // takes no manager away from the prototype.
    clone.reset();
    CDeviceCommandSetManager* found = nullptr;
    EXPECT_TRUE(m_prototype.FindDeviceManager("KORA4", &found));
    EXPECT_EQ(found, manager);

    // Without a gateway the clone has none either.
    CTestVirtualDevice bare;
    std::unique_ptr<CVirtualDeviceBase> bareClone = bare.Clone();
    ASSERT_NE(bareClone, nullptr);
    EXPECT_EQ(bareClone->GetGateway(), nullptr);
    // The journal is a local and is destroyed before the fixture's prototype, so it is detached
    // first.
    m_prototype.ResetJournal();
}

TEST_F(VirtualDeviceKindTest, ExecuteCommandAttachesGatewayAndJournalOnlyForTheRun)
{
    CNullJournal journal;
    m_prototype.SetJournal(&journal);
    ASSERT_TRUE(m_prototype.CreateGateway("KORA4"));
    // The cast relies on the KORA4 row making exactly this class; it gives access to what the
    // gateway records during a call.
    auto* gateway = static_cast<CTestGateway*>(m_prototype.GetGateway());
    CDeviceCommandSetManager manager(0);

    // A null command is refused before anything is attached to it.
    EXPECT_FALSE(m_prototype.ExecuteCommand(nullptr, &manager, 0x30001, 0));

    // The upper half of the id is the set and the lower half the number in it, so 0x40001 is
    // number 1 of set 4, the set of this command class.
    CCommand_KMX_Device command(0x40001);
    EXPECT_TRUE(m_prototype.ExecuteCommand(&command, &manager, 0x30001, 0));
    EXPECT_EQ(command.GetStatus(), 1);
    // The gateway noted these pointers while it processed the command, so they show the state
    // during the run; the two null checks below show the state after it.
    EXPECT_EQ(gateway->m_seenGateway, gateway);
    EXPECT_EQ(gateway->m_seenJournal, &journal);
    EXPECT_EQ(gateway->m_seenLowerLayer, &manager);
    EXPECT_EQ(gateway->m_seenHandle, 0x30001u);
    EXPECT_EQ(command.GetGateway(), nullptr);
    EXPECT_EQ(command.GetJournal(), nullptr);

    // A command nobody serves fails as not supported, and is detached all the same.
    CTestGateway::s_serves = [](uint32_t) { return false; };
    CCommand_KMX_Device unserved(0x40002);
    EXPECT_FALSE(m_prototype.ExecuteCommand(&unserved, &manager, 0x30001, 0));
    EXPECT_EQ(unserved.GetStatus(), 2);
    uint32_t code = 0;
    unserved.GetErrorCode(&code);
    EXPECT_EQ(code, 0x10000010u);
    EXPECT_EQ(unserved.GetGateway(), nullptr);
    EXPECT_EQ(unserved.GetJournal(), nullptr);
    m_prototype.ResetJournal();
}

TEST_F(VirtualDeviceKindTest, CommandInfoListsTheCommandsTheGatewayHandles)
{
    // Some commands are described without asking the gateway; the others only when it serves them.
    CStdStr none;
    // This count, taken without a gateway, is the baseline that the later comparisons subtract.
    ASSERT_TRUE(m_prototype.GetCommandInfo(&none));
    ASSERT_TRUE(m_prototype.CreateGateway("KORA4"));
    CStdStr all;
    ASSERT_TRUE(m_prototype.GetCommandInfo(&all));
    EXPECT_GT(CountOf(all, "<Command "), CountOf(none, "<Command "));
    EXPECT_EQ(CountOf(all, "<CommandGroup Name=\"Standard\""), 1u);
    if (xmltest::HaveXmlLint())
    {
        EXPECT_EQ(xmltest::RunXmlLint(all), 0) << all;
    }

    // The filter changes while the gateway stays the same, so the description has to ask again on
    // each call and must not reuse an earlier answer.
    CTestGateway::s_serves = [](uint32_t commandId) { return commandId == 0x40001; };
    CStdStr one;
    ASSERT_TRUE(m_prototype.GetCommandInfo(&one));
    // The description writes ids in decimal: 0x40001 is 4 * 65536 + 1 = 262145.
    const char* const getVersion = "CommandId=\"262145\"";
    EXPECT_GE(CountOf(one, getVersion), 1u);
    // Subtracting the baseline leaves only the commands that the gateway's answers added. Both
    // differences are equal exactly when every added command has this id, however often the group
    // lists it.
    EXPECT_EQ(CountOf(one, "<Command ") - CountOf(none, "<Command "),
              CountOf(one, getVersion) - CountOf(none, getVersion));
    EXPECT_LT(one.size(), all.size());
    if (xmltest::HaveXmlLint())
    {
        EXPECT_EQ(xmltest::RunXmlLint(one), 0) << one;
    }
}

TEST_F(VirtualDeviceKindTest, JournalAndLockingModeReachGroupAndGateway)
{
    CNullJournal journal;
    m_prototype.SetJournal(&journal);
    // The reference is held across both journal calls, so it shows that they update the existing
    // command in place.
    const CCommand_KMX& command = m_prototype.GetCommandGroup()->GetCommandSet(0).GetCommand(0);
    EXPECT_EQ(command.GetJournal(), &journal);
    EXPECT_EQ(m_prototype.GetJournal(), &journal);
    m_prototype.ResetJournal();
    EXPECT_EQ(command.GetJournal(), nullptr);
    EXPECT_EQ(m_prototype.GetJournal(), nullptr);

    // Without a gateway the call still answers true.
    EXPECT_TRUE(m_prototype.SetGatewayLockingMode(1));
    ASSERT_TRUE(m_prototype.CreateGateway("KORA4"));
    // The mode is set again now that a gateway exists; the check that follows therefore says
    // nothing about whether the earlier setting was remembered.
    EXPECT_TRUE(m_prototype.SetGatewayLockingMode(1));
    EXPECT_EQ(m_prototype.GetGateway()->GetMode(), 1);
    // Going back to 0 shows that the mode can also be switched off on the same gateway.
    EXPECT_TRUE(m_prototype.SetGatewayLockingMode(0));
    EXPECT_EQ(m_prototype.GetGateway()->GetMode(), 0);
}
