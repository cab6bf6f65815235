/*
 * Exercises interfaces and ports directly, without a manager: the list and factory of kinds, name
 * matching and merging, error codes, port copies, and a bus that builds gateways and port
 * templates per driver. Most tests put a CFakeInterface or CFakePort on an SFakeDriver and call
 * InitPorts or InitGateway first, since without that call there is no template or gateway to ask.
 * They then compare the return value, the output argument and the error code. The bus tests at the
 * end use CAdapterBus, whose overrides decide which adapters each driver lists and which port a
 * template offers.
 */
#include "FakeRoute.h"

#include "core/error/ErrorCodes.h"
#include "interface/BusInterface.h"
#include "interface/InterfaceKinds.h"
#include "tests/support/NullJournal.h"

#include <gtest/gtest.h>

namespace
{
// Each call makes a new driver record, so tests share no state through it. A test that needs two
// objects on one driver must keep the pointer and pass it twice.
std::shared_ptr<SFakeDriver> NewDriver()
{
    return std::make_shared<SFakeDriver>();
}
}

TEST(InterfaceKinds, AreListedInTheirFixedOrder)
{
    // The entry put in beforehand shows that the list is replaced and not appended to; if it
    // survived, the comparison would see ten names instead of nine.
    std::vector<CStdStr> kinds{"left over"};
    ASSERT_TRUE(GetInterfaceKinds(&kinds));
    EXPECT_EQ(kinds, (std::vector<CStdStr>{"NI", "IXXAT", "Vector", "Kvaser", "RS232", "USB", "Socket", "TwinCAT",
                                           "IPC"}));
}

TEST(InterfaceKinds, CreateInterfaceNamesTheInterfaceLikeItsKind)
{
    struct SCase
    {
        const char* kind;
        const char* name;
        const char* className;
        const char* producer;
    };
    // Four of the five kinds are asked for in lower case, which pins that the lookup ignores case
    // while the results use the kind's own spelling: "twincat" gives the name "TwinCAT" and the
    // producer "Interface_TwinCAT".
    const SCase cases[] = {
        {"ixxat", "IXXAT", "CInterface_IXXAT", "Interface_IXXAT"},
        {"usb", "USB", "CInterface_USB", "Interface_USB"},
        {"RS232", "RS232", "CInterface_RS232", "Interface_RS232"},
        {"twincat", "TwinCAT", "CInterface_TwinCAT", "Interface_TwinCAT"},
        {"ipc", "IPC", "CInterface_IPC", "Interface_IPC"},
    };
    for (const SCase& testCase : cases)
    {
        std::unique_ptr<CInterfaceBase> created;
        // A fatal check, because the lines after it dereference the created interface.
        ASSERT_TRUE(CreateInterface(testCase.kind, created)) << testCase.kind;
        EXPECT_EQ(created->GetName(), testCase.name);
        EXPECT_EQ(created->GetClassName(), testCase.className);
        ASSERT_NE(created->GetErrorHandling()->GetProducer(), nullptr);
        EXPECT_EQ(created->GetErrorHandling()->GetProducer()->GetProducerName(), testCase.producer);
        EXPECT_EQ(created->GetJournal(), nullptr);
    }
    // "CAN" is not among the nine listed kinds, so the factory has to answer false and leave the
    // caller's pointer empty.
    std::unique_ptr<CInterfaceBase> none;
    EXPECT_FALSE(CreateInterface("CAN", none));
    EXPECT_EQ(none, nullptr);
}

TEST(InterfaceKinds, SortNamesUsesByteOrder)
{
    // Names are compared character by character and not by their number: "USB10" comes before
    // "USB2" because '1' is less than '2', and "usb0" comes last because lower-case letters have
    // higher codes than upper-case ones.
    std::vector<CStdStr> names{"USB2", "USB10", "USB1", "COM", "usb0"};
    SortNames(names);
    EXPECT_EQ(names, (std::vector<CStdStr>{"COM", "USB1", "USB10", "USB2", "usb0"}));
}

TEST(InterfaceBase, IsEqualNeedsTheSameNameAndInstanceKey)
{
    auto driver = NewDriver();
    // Both objects have the same name and driver, so the key set below is the only thing that can
    // make them differ.
    CFakeInterface first("USB", driver, {});
    CFakeInterface second("USB", driver, {});
    EXPECT_TRUE(first.IsEqual(&second));
    second.SetInstanceKey(7);
    EXPECT_FALSE(first.IsEqual(&second));
    // Letter case counts here, unlike in FindPort, so the two comparisons cannot stand in for each
    // other.
    CFakeInterface lowerCase("usb", driver, {});
    EXPECT_FALSE(first.IsEqual(&lowerCase));
    EXPECT_FALSE(first.IsEqual(nullptr));
}

TEST(InterfaceBase, FindPortMatchesTheInterfaceWithoutCaseAndThePortExactly)
{
    CFakeInterface fake("Fake", NewDriver(), {"P1", "P2"});
    ASSERT_TRUE(fake.InitPorts(nullptr));
    CPortBase* port = nullptr;
    EXPECT_TRUE(fake.FindPort("fAKE", "P2", &port));
    // The result points at the interface's own template and not at a copy. One template stands for
    // both P1 and P2, which is why the front element is the answer for P2.
    EXPECT_EQ(port, fake.GetPortTemplates().front().get());
    CPortBase* untouched = nullptr;
    // A failed search leaves the caller's pointer as it was, so callers must start from null if
    // they test the pointer afterwards.
    EXPECT_FALSE(fake.FindPort("Fake", "p2", &untouched));
    EXPECT_EQ(untouched, nullptr);
    // 5 is neither of the expected results, so a call that forgot to write the index would show.
    // Unlike FindPort, GetPortIndex does write on failure: it sets -1.
    int16_t index = 5;
    EXPECT_TRUE(fake.GetPortIndex("FAKE", &index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(fake.GetPortIndex("Other", &index));
    EXPECT_EQ(index, -1);
}

TEST(InterfaceBase, GetPortNamesMergesTheTemplatesAndSortsByBytes)
{
    // A second template offers one name again, in other letter case.
    class CTwoTemplates : public CFakeInterface
    {
    public:
        CTwoTemplates() : CFakeInterface("Fake", std::make_shared<SFakeDriver>(), {"USB2", "USB10"}) {}
        bool InitPorts(CErrorInfo* errorInfo) override
        {
            // The base runs first so that its template with USB2 and USB10 is at the front of
            // m_ports; the order decides whose spelling survives the merge.
            CFakeInterface::InitPorts(errorInfo);
            auto port = std::make_unique<CFakePort>(std::make_shared<SFakeDriver>(), std::vector<CStdStr>{"usb2", "USB1"});
            // The gateway is made before the port is moved into the list, since the local pointer
            // is empty after the move.
            port->InitGateway("Fake", nullptr);
            m_ports.push_back(std::move(port));
            return true;
        }
    };
    CTwoTemplates fake;
    fake.InitPorts(nullptr);
    std::vector<CStdStr> names{"stale"};
    ASSERT_TRUE(fake.GetPortNames(&names, nullptr));
    // The first template gives USB2 and USB10. From the second, "usb2" is dropped as a repeat of
    // USB2 without regard to case, and USB1 is added. Sorting by bytes then puts USB10 between
    // USB1 and USB2.
    EXPECT_EQ(names, (std::vector<CStdStr>{"USB1", "USB10", "USB2"}));
    CErrorInfo errorInfo;
    EXPECT_FALSE(fake.GetPortNames(nullptr, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kNullPointer);
}

TEST(InterfaceBase, DefaultSettingsOfAPortNoTemplateOffersFail)
{
    CFakeInterface fake("Fake", NewDriver(), {"P1"});
    fake.InitPorts(nullptr);
    CErrorInfo setError;
    // Setting and reading must refuse an unknown port with the same code, so each call gets an
    // error object of its own.
    EXPECT_FALSE(fake.SetDefaultPortSettings("P9", 9600, 100, &setError));
    EXPECT_EQ(setError.GetErrorCode(), ErrorCode::kBadPortName);
    CErrorInfo getError;
    uint32_t baudrate = 0;
    EXPECT_FALSE(fake.GetDefaultPortSettings("P9", &baudrate, nullptr, &getError));
    EXPECT_EQ(getError.GetErrorCode(), ErrorCode::kBadPortName);

    ASSERT_TRUE(fake.SetDefaultPortSettings("P1", 9600, 100, nullptr));
    // The timeout pointer is null: a caller may ask for the baud rate alone. The value read back
    // also shows that the refused calls above did no harm.
    ASSERT_TRUE(fake.GetDefaultPortSettings("P1", &baudrate, nullptr, nullptr));
    EXPECT_EQ(baudrate, 9600u);
}

TEST(InterfaceBase, NullPortsAndMissingGatewaysAreReported)
{
    // No ports are listed and InitPorts is not called, so there is neither a template nor an
    // interface gateway to work with.
    CFakeInterface fake("Fake", NewDriver(), {});
    struct SCase
    {
        const char* what;
        std::function<bool(CErrorInfo*)> call;
        uint32_t code;
    };
    // A null port gives kNullPointer, while a missing interface gateway gives kInternal. The last
    // case passes a null list as well and still expects kInternal.
    const SCase cases[] = {
        {"open port", [&](CErrorInfo* e) { return fake.OpenPort(nullptr, "P1", e); }, ErrorCode::kNullPointer},
        {"close port", [&](CErrorInfo* e) { return fake.ClosePort(nullptr, e); }, ErrorCode::kNullPointer},
        {"reset port", [&](CErrorInfo* e) { return fake.ResetPort(nullptr, e); }, ErrorCode::kNullPointer},
        {"start trace", [&](CErrorInfo* e) { return fake.StartTrace(nullptr, "x", e); }, ErrorCode::kNullPointer},
        {"open interface", [&](CErrorInfo* e) { return fake.OpenInterface(e); }, ErrorCode::kInternal},
        {"close interface", [&](CErrorInfo* e) { return fake.CloseInterface(e); }, ErrorCode::kInternal},
        {"port modes", [&](CErrorInfo* e) { return fake.GetPortModes(nullptr, e); }, ErrorCode::kInternal},
    };
    for (const SCase& testCase : cases)
    {
        // A new error object for each case keeps a code from one call from satisfying the check of
        // the next.
        CErrorInfo errorInfo;
        EXPECT_FALSE(testCase.call(&errorInfo)) << testCase.what;
        EXPECT_EQ(errorInfo.GetErrorCode(), testCase.code) << testCase.what;
        ASSERT_NE(errorInfo.GetProducer(), nullptr);
        EXPECT_EQ(errorInfo.GetProducer()->GetProducerName(), "Interface_Fake");
    }
}

TEST(PortBase, ACopyKeepsNamesFlagAndJournalWithAGatewayOfItsOwn)
{
    auto driver = NewDriver();
    CFakePort port(driver, {"P1"});
    ASSERT_TRUE(port.InitGateway("Fake", nullptr));
    port.SetInterfaceName("Fake");
    port.SetPortName("P1");
    // The flag, the names and the journal are given values a new port would not have, so the copy
    // can only get them from its source.
    port.SetReopenFlag();
    CNullJournal journal;
    port.SetJournal(&journal);

    std::unique_ptr<CPortBase> copy = port.Clone();
    CStdStr name;
    copy->GetPortName(&name);
    EXPECT_EQ(name, "P1");
    copy->GetInterfaceName(&name);
    EXPECT_EQ(name, "Fake");
    EXPECT_EQ(copy->GetReopenFlag(), 1);
    EXPECT_EQ(copy->GetJournal(), &journal);
    ASSERT_NE(copy->GetGateway(), nullptr);
    // The copy has a gateway, but a different object, so the two ports never own one gateway
    // between them.
    EXPECT_NE(copy->GetGateway(), port.GetGateway());
    EXPECT_TRUE(copy->IsPortName("P1"));
    // The source, like the serial port, gives its name up to the copy.
    port.GetPortName(&name);
    EXPECT_EQ(name, "");
}

TEST(PortBase, AClosedPortHasNoGatewayLeft)
{
    auto driver = NewDriver();
    CFakePort port(driver, {"P1"});
    ASSERT_TRUE(port.InitGateway("Fake", nullptr));
    ASSERT_TRUE(port.OpenPort("P1", nullptr));
    EXPECT_TRUE(port.HasPortName("P1"));
    ASSERT_TRUE(port.ClosePort(nullptr));
    EXPECT_EQ(port.GetGateway(), nullptr);
    CErrorInfo errorInfo;
    // Closing gave the gateway up, so a second close finds none and reports kInternal instead of
    // succeeding silently.
    EXPECT_FALSE(port.ClosePort(&errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kInternal);
    CErrorInfo notSupported;
    // The gateway is already gone here, yet the expected code is that of an unsupported function
    // and not kInternal.
    EXPECT_FALSE(port.UpdatePortNames(&notSupported));
    EXPECT_EQ(notSupported.GetErrorCode(), ErrorCode::kFunctionNotSupported);
}

TEST(BusInterface, InterfacesWithoutAnInterfaceGatewayOpenAndCloseNothing)
{
    for (const char* kind : {"RS232", "USB"})
    {
        std::unique_ptr<CInterfaceBase> created;
        ASSERT_TRUE(CreateInterface(kind, created));
        // These kinds succeed with nothing to open, whereas the fake interface above fails with
        // kInternal for want of a gateway. Reset has no such exception and fails for both.
        EXPECT_TRUE(created->OpenInterface(nullptr)) << kind;
        EXPECT_TRUE(created->CloseInterface(nullptr)) << kind;
        CErrorInfo errorInfo;
        EXPECT_FALSE(created->ResetInterface(&errorInfo)) << kind;
        EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kInternal) << kind;
    }
}

namespace
{
// A bus whose interfaces are its adapters, with two drivers: the first lists two adapters, the
// second answers true without listing any.
class CFakeGatewayListing : public CFakeGateway
{
public:
    CFakeGatewayListing(std::vector<CStdStr> adapters) : CFakeGateway(std::make_shared<SFakeDriver>(), {}), m_adapters(std::move(adapters)) {}
    bool UpdateDeviceInfos(std::vector<CStdStr>* names) override
    {
        // Appends without clearing, so names that are already in the caller's list stay. The list
        // pointer must not be null.
        names->insert(names->end(), m_adapters.begin(), m_adapters.end());
        return true;
    }

private:
    std::vector<CStdStr> m_adapters;
};

class CAdapterBus : public CBusInterface
{
public:
    CAdapterBus() : CBusInterface("Adapters", {"First", "Second"}, true, true) {}
    std::unique_ptr<CInterfaceBase> Clone() const override { return CloneLeaf(*this); }
    bool HasDriverRoute() const override { return true; }

protected:
    std::unique_ptr<CGatewayIToDrv> CreateDriverGateway(const CStdStr& driverName) const override
    {
        // Each driver name other than "First" gets an empty list, so "Second" is a driver that
        // works but finds no adapter, which differs from one that fails.
        return std::make_unique<CFakeGatewayListing>(driverName == "First" ? std::vector<CStdStr>{"A_1", "A_2"}
                                                                           : std::vector<CStdStr>{});
    }
    std::unique_ptr<CPortBase> CreatePortTemplate() const override
    {
        return std::make_unique<CFakePort>(std::make_shared<SFakeDriver>(), std::vector<CStdStr>{"CAN0"});
    }
};
}

TEST(BusInterface, ListsEachDriversAdaptersOnce)
{
    CAdapterBus bus;
    std::vector<CStdStr> names;
    // "First" adds A_1 and A_2, and "Second" adds nothing; its empty answer must neither fail the
    // call nor leave an empty name in the list.
    ASSERT_TRUE(bus.GetInterfaceNames(&names));
    EXPECT_EQ(names, (std::vector<CStdStr>{"A_1", "A_2"}));
    std::vector<CStdStr> none;
    EXPECT_FALSE(bus.GetInterfaceNames("Third", &none));
    EXPECT_TRUE(none.empty());
}

TEST(BusInterface, InitPortMakesTheInterfaceGatewayOfAKnownDriverOnly)
{
    CAdapterBus bus;
    // Driver names are matched with their case, and the refusal comes before anything is made:
    // neither a gateway nor a template may be left behind.
    EXPECT_FALSE(bus.InitPort("first", nullptr));
    EXPECT_EQ(bus.GetInterfaceGateway(), nullptr);
    EXPECT_TRUE(bus.GetPortTemplates().empty());
    ASSERT_TRUE(bus.InitPort("First", nullptr));
    EXPECT_NE(bus.GetInterfaceGateway(), nullptr);
    ASSERT_EQ(bus.GetPortTemplates().size(), 1u);
    EXPECT_EQ(bus.GetClassName(), "CInterface_Adapters");

    std::unique_ptr<CInterfaceBase> copy = bus.Clone();
    // A copy takes over the fact that it has a gateway, by way of one of its own, but starts
    // without port templates.
    EXPECT_TRUE(copy->GetPortTemplates().empty());
    EXPECT_NE(copy->GetInterfaceGateway(), nullptr);
    EXPECT_NE(copy->GetInterfaceGateway(), bus.GetInterfaceGateway());

    // A second family asking for the same driver's ports keeps the gateway and the port made
    // from it; a copy, which has no ports, makes its own.
    CGatewayIToDrv* const gateway = bus.GetInterfaceGateway();
    const CPortBase* const port = bus.GetPortTemplates().front().get();
    ASSERT_TRUE(bus.InitPort("First", nullptr));
    EXPECT_EQ(bus.GetInterfaceGateway(), gateway);
    ASSERT_EQ(bus.GetPortTemplates().size(), 1u);
    EXPECT_EQ(bus.GetPortTemplates().front().get(), port);
    ASSERT_TRUE(copy->InitPort("First", nullptr));
    EXPECT_EQ(copy->GetPortTemplates().size(), 1u);
    bus.DeletePorts();
    // After DeletePorts the same request has to make a template again, so having served this
    // driver once is not reason enough to skip the work.
    ASSERT_TRUE(bus.InitPort("First", nullptr));
    EXPECT_EQ(bus.GetPortTemplates().size(), 1u);
}
