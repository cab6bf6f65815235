// The rules of the node id and the time-out on each route the simulator offers: the Kora4 on a
// pseudo-terminal (RS232), started by the library behind its pipe (IPC), behind a stand-in HID
// device (USB), and as node 5 on the simulated CAN bus through the IXXAT stand-in (CANopen). A
// handle on the serial protocol starts with a time-out of 500 ms; a node id the route cannot
// address and a time-out of 0 are refused with 0x1000000C and leave the handle's settings as they
// were.
#include "api/Tarvex.h"

#include "core/error/ErrorCodes.h"
#include "core/settings/SettingsKey.h"
#include "drivers/ports/IpcInfoHandling.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/api/SimulatedKora4.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/SimulatedCanBus.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/TemporaryRuntimeFolder.h"
#include "tests/support/UsbNodeStandin.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr DWORD kUntouched = 0xABCD;
constexpr DWORD kCanNode = 5;
// The time-out a Kora4 handle starts with on the serial protocol, whatever the interface.
constexpr DWORD kSerialTimeout = 500;

class ExportsRouteRules;

struct SRoute
{
    const char* name;
    HANDLE (*open)(ExportsRouteRules& fixture);
    // The node ids the route takes, and the one its device answers at.
    DWORD lowest;
    DWORD highest;
    DWORD deviceNode;
    // The time-out in ms a handle of the route starts with (0: not checked).
    DWORD defaultTimeout;
};

class ExportsRouteRules : public ::testing::TestWithParam<SRoute>
{
public:
    static HANDLE Open(const char* stack, const char* interfaceName, std::string port)
    {
        return OpenExportedDevice("KORA4", stack, interfaceName, port);
    }

    static HANDLE OpenSerial(ExportsRouteRules& fixture)
    {
        fixture.m_serial = std::make_unique<CSimulatedKora4>();
        if (!fixture.m_serial->Start("\\Device\\Kora4Simulator"))
        {
            return nullptr;
        }
        return Open("ZELTO SERIAL V2", "RS232", fixture.m_serial->Port());
    }

    static HANDLE OpenIpc(ExportsRouteRules& fixture)
    {
        fixture.m_runtime.WriteFile("configurations/kora4.sim", GetKora4ModelText());
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, CIpcInfoHandling::kSettingsKey, true);
        if (key == nullptr ||
            !key->WriteValue("ConfigurationFolder", CSettingsKey::kTypeString,
                             fixture.m_runtime.GetFolder() + "/configurations" + '\0') ||
            !key->WriteValue("SimulatorPath", CSettingsKey::kTypeString, PRAXSIMULATOR_PATH + std::string(1, '\0')))
        {
            return nullptr;
        }
        return Open("ZELTO SERIAL V2", "IPC", "IPC0");
    }

    static HANDLE OpenUsb(ExportsRouteRules& fixture)
    {
        fixture.m_usb = std::make_unique<CUsbNodeStandin>();
        if (!fixture.m_usb->Plug(CUsbNodeStandin::EKind::Hid, "1-3", "1234", "7E01"))
        {
            return nullptr;
        }
        return Open("ZELTO SERIAL V2", "USB", "USB0");
    }

    static HANDLE OpenCanOpen(ExportsRouteRules& fixture)
    {
        fixture.m_bus = std::make_unique<CSimulatedCanBus>();
        if (!fixture.m_bus->Start())
        {
            return nullptr;
        }
        fixture.m_bus->WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\n");
        const std::string model = fixture.m_canNode.WriteFile("kora4.sim", GetKora4ModelText());
        std::string printed;
        if (!fixture.m_canNode.Start({"--can-hub:" + std::to_string(fixture.m_bus->GetPort()),
                                      "--can-node:" + std::to_string(kCanNode) + "," + model}) ||
            !fixture.m_canNode.ReadLine(printed, 5000))
        {
            return nullptr;
        }
        HANDLE handle = Open("CANopen", "IXXAT_USB-to-CAN V2 0", "CAN0");
        DWORD code = 0;
        if (handle != nullptr && !KMX2_SetNodeId(handle, kCanNode, &code))
        {
            ADD_FAILURE() << std::hex << code;
        }
        return handle;
    }

protected:
    void SetUp() override
    {
        m_handle = GetParam().open(*this);
        ASSERT_NE(m_handle, nullptr);
        // The hub relays to a new client from its next round on: a bounded number of tries until
        // the device answers.
        bool answered = false;
        for (int attempt = 0; attempt < 10 && !answered; ++attempt)
        {
            answered = ReadDeviceType();
        }
        ASSERT_TRUE(answered);
    }

    void TearDown() override
    {
        KMX2_CloseAllDevices(nullptr);
        int exitCode = 0;
        m_canNode.Stop(SIGTERM, 5000, exitCode);
    }

    bool ReadDeviceType()
    {
        BYTE deviceType[4] = {};
        DWORD read = 0;
        DWORD code = 0;
        return KMX2_GetObject(m_handle, 0x1000, 0, deviceType, sizeof(deviceType), &read, &code) && read == 4 &&
               deviceType[0] == 0x92;
    }

    uint8_t ReadNodeId() { return ReadNodeIdOfHandle(m_handle); }

    CTemporarySettingsRoot m_settings;
    CTemporaryRuntimeFolder m_runtime;
    std::unique_ptr<CSimulatedKora4> m_serial;
    std::unique_ptr<CUsbNodeStandin> m_usb;
    std::unique_ptr<CSimulatedCanBus> m_bus;
    CSimulatorProcess m_canNode;
    HANDLE m_handle = nullptr;
};

std::string RouteName(const ::testing::TestParamInfo<SRoute>& info)
{
    return info.param.name;
}

const SRoute kRoutes[] = {
    {"RS232", &ExportsRouteRules::OpenSerial, 0, 127, 0, kSerialTimeout},
    {"IPC", &ExportsRouteRules::OpenIpc, 0, 127, 0, kSerialTimeout},
    {"USB", &ExportsRouteRules::OpenUsb, 0, 127, 0, kSerialTimeout},
    {"CANopen", &ExportsRouteRules::OpenCanOpen, 1, 127, kCanNode, 0},
};
} // namespace

TEST_P(ExportsRouteRules, NodeIdsOutsideTheRoutesRangeAreRefusedAndChangeNothing)
{
    const SRoute& route = GetParam();
    // Each bound and the values just beyond it; values whose low byte is a node the route has, so
    // that a node id cut to its low byte would address another node.
    const DWORD values[] = {0, 1, 126, 127, 128, 255, 256, 0x100 + route.deviceNode, 0x17F, 0xFFFFFFFF, 0x80000001};
    DWORD expected = route.deviceNode;
    DWORD code = kUntouched;
    ASSERT_TRUE(KMX2_SetNodeId(m_handle, route.deviceNode, &code)) << std::hex << code;
    for (const DWORD nodeId : values)
    {
        SCOPED_TRACE(nodeId);
        const bool taken = nodeId >= route.lowest && nodeId <= route.highest;
        code = kUntouched;
        EXPECT_EQ(KMX2_SetNodeId(m_handle, nodeId, &code), taken ? 1 : 0);
        EXPECT_EQ(code, taken ? kUntouched : ErrorCode::kBadParameter) << std::hex << code;
        if (taken)
        {
            expected = nodeId;
        }
        EXPECT_EQ(ReadNodeId(), expected);
    }
    // A refused node id leaves the device the handle talks to.
    ASSERT_TRUE(KMX2_SetNodeId(m_handle, route.deviceNode, &code)) << std::hex << code;
    EXPECT_FALSE(KMX2_SetNodeId(m_handle, 0x100 + route.lowest + 1, &code));
    EXPECT_FALSE(KMX2_SetNodeId(m_handle, 128, &code));
    EXPECT_TRUE(ReadDeviceType());
}

TEST_P(ExportsRouteRules, ATimeoutOfZeroIsRefusedAsOnEveryRoute)
{
    DWORD baudrate = 0;
    DWORD timeout = 0;
    DWORD code = kUntouched;
    ASSERT_TRUE(KMX2_GetProtocolStackSettings(m_handle, &baudrate, &timeout, &code)) << std::hex << code;
    if (GetParam().defaultTimeout != 0)
    {
        EXPECT_EQ(timeout, GetParam().defaultTimeout);
    }
    ASSERT_NE(timeout, 0u);
    struct SCase
    {
        DWORD timeout;
        bool taken;
    };
    // The time-out in ms a request waits at most: 1 to 65535.
    for (const SCase& c : {SCase{0, false}, SCase{1, true}, SCase{65535, true}, SCase{65536, false},
                           SCase{0xFFFFFFFF, false}, SCase{0, false}})
    {
        SCOPED_TRACE(c.timeout);
        DWORD before = 0;
        ASSERT_TRUE(KMX2_GetProtocolStackSettings(m_handle, nullptr, &before, nullptr));
        code = kUntouched;
        EXPECT_EQ(KMX2_SetProtocolStackSettings(m_handle, baudrate, c.timeout, &code), c.taken ? 1 : 0);
        EXPECT_EQ(code, c.taken ? 0u : ErrorCode::kBadParameter) << std::hex << code;
        DWORD after = 0;
        ASSERT_TRUE(KMX2_GetProtocolStackSettings(m_handle, nullptr, &after, nullptr));
        EXPECT_EQ(after, c.taken ? c.timeout : before);
    }
    // The device still answers within the time-out the handle had.
    ASSERT_TRUE(KMX2_SetProtocolStackSettings(m_handle, baudrate, timeout, &code)) << std::hex << code;
    EXPECT_TRUE(ReadDeviceType());
}

INSTANTIATE_TEST_SUITE_P(Routes, ExportsRouteRules, ::testing::ValuesIn(kRoutes), RouteName);
