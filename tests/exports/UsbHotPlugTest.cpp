// The USB route end to end in the test's own process: a Kora4 of the simulator behind a device of
// the stand-in bridge library, which the fixture sysfs tree shows at port chain 1-3, or behind the
// simulator's stand-in HID device there. The device is pulled out and put back while a KMX handle
// holds it open, with the device changes injected into the port-update worker; the worker's
// rounds run on the manual clock. An open of another route lists no USB device.
#include "api/Tarvex.h"

#include "core/platform/DvxClock.h"
#include "core/platform/DvxCurrentIds.h"
#include "core/settings/SettingsKey.h"
#include "core/settings/DvxUserSettings.h"
#include "interface/UsbDeviceInfoHandling.h"
#include "protocol/InterfacePlugInManager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StandardOutputLogSettings.h"
#include "support/StandinFtdiDevices.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "support/UsbNodeStandin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace
{
// The whole program: a temporary settings store whose log sends "HotPlugIn" and "UsbEnum" lines
// to standard output, and a lock folder of its own, so that the system-wide locks of test programs running
// side by side do not hold each other up (on the manual clock such a wait would move the time).
class CLockFolderEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "usb-route-locks-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_lockFolder = pattern;
        m_lockVariable = std::make_unique<CScopedEnvironmentVariable>("XDG_RUNTIME_DIR", m_lockFolder);
    }
    void TearDown() override
    {
        m_lockVariable.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_lockFolder, ignored);
    }

private:
    std::string m_lockFolder;
    std::unique_ptr<CScopedEnvironmentVariable> m_lockVariable;
};

testing::Environment* const kLockFolder = testing::AddGlobalTestEnvironment(new CLockFolderEnvironment);
testing::Environment* const kLog =
    testing::AddGlobalTestEnvironment(new CStandardOutputLogEnvironment("HotPlugIn, +UsbEnum"));

// The device changes the test injects. Every port-update worker (one per protocol stack that
// watches "USB") has a source of its own, and every source hears every change, as every udev
// monitor hears every event. As the udev source does with a burst, a round takes all changes that
// wait and tells of the first. Every round records what the probe said then and the thread of the
// worker that asked.
struct SInjectedChanges
{
    struct SRound
    {
        bool probe;
        // The change handed out in this round: 1 arrival, 0 removal, -1 none.
        int change;
        uint32_t thread;
    };
    struct SSource
    {
        std::deque<bool> pending;
        std::vector<SRound> rounds;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<SSource>> sources;
    std::function<bool()> probe;
};

class CInjectedSource : public CIDeviceChangeSource
{
public:
    explicit CInjectedSource(std::shared_ptr<SInjectedChanges> changes) : m_changes(std::move(changes))
    {
        std::lock_guard<std::mutex> lock(m_changes->mutex);
        m_source = std::make_shared<SInjectedChanges::SSource>();
        m_changes->sources.push_back(m_source);
    }

    bool TakeNotification(bool& arrival) override
    {
        std::lock_guard<std::mutex> lock(m_changes->mutex);
        SInjectedChanges::SRound round{m_changes->probe && m_changes->probe(), -1, DvxGetCurrentThreadId()};
        const bool given = !m_source->pending.empty();
        if (given)
        {
            arrival = m_source->pending.front();
            m_source->pending.clear();
            round.change = arrival ? 1 : 0;
        }
        m_source->rounds.push_back(round);
        m_changes->changed.notify_all();
        return given;
    }

private:
    std::shared_ptr<SInjectedChanges> m_changes;
    std::shared_ptr<SInjectedChanges::SSource> m_source;
};

// The index of the source's last round that handed out a change (0 without one).
size_t LastChangeRound(const SInjectedChanges::SSource& source)
{
    for (size_t i = source.rounds.size(); i > 0; --i)
    {
        if (source.rounds[i - 1].change >= 0)
        {
            return i - 1;
        }
    }
    return 0;
}

size_t Count(const std::string& output, const std::string& text)
{
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
    {
        ++count;
    }
    return count;
}

// The device behind the port: an FTDI bridge of the stand-in library or a stand-in HID device.
enum class EUsbDevice
{
    Ftdi,
    Hid,
};

class UsbHotPlug : public testing::TestWithParam<EUsbDevice>
{
protected:
    static constexpr const char* kSerialNumber = "FT12AB34";
    static constexpr unsigned kLocationId = 0x21;

    void SetUp() override
    {
        m_changes = std::make_shared<SInjectedChanges>();
        auto changes = m_changes;
        CInterfacePlugInManager::SetDeviceChangeSourceFactory(
            [changes] { return std::make_unique<CInjectedSource>(changes); });
        if (GetParam() == EUsbDevice::Hid)
        {
            ASSERT_TRUE(m_nodes.Plug(CUsbNodeStandin::EKind::Hid, "1-3", "1234", "7E01"));
            return;
        }
        AddBridgeToTree();
        const std::string model = m_simulator.WriteFile("kora4.sim", GetKora4ModelText());
        m_socketPath = m_simulator.GetRuntimeFolder() + "/kora4-usb.sock";
        ASSERT_TRUE(m_simulator.Start({"--usb:" + m_socketPath, "-cf:" + model}));
        std::string listening;
        ASSERT_TRUE(m_simulator.ReadLine(listening, 5000));
        m_devices.AddSocketDevice(kSerialNumber, kLocationId, "0403:6001", m_socketPath);
    }

    void TearDown() override
    {
        CDvxClock::Replace(nullptr);
        DWORD code = 0;
        KMX2_CloseAllDevices(&code);
        CInterfacePlugInManager::SetDeviceChangeSourceFactory(nullptr);
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    void PlugIntoTree()
    {
        if (GetParam() == EUsbDevice::Hid)
        {
            m_nodes.Replug("1-3");
            return;
        }
        AddBridgeToTree();
        m_devices.AddSocketDevice(kSerialNumber, kLocationId, "0403:6001", m_socketPath);
    }

    void AddBridgeToTree()
    {
        m_nodes.GetTree().AddDevice("1-3", 1, 4, "0403", "6001", kSerialNumber);
        m_nodes.GetTree().AddInterface("1-3:1.0", "ttyUSB0/tty/ttyUSB0");
    }

    void PullOutOfTree()
    {
        if (GetParam() == EUsbDevice::Hid)
        {
            m_nodes.Unplug("1-3");
            return;
        }
        m_nodes.Unplug("1-3");
        m_devices.Remove(kSerialNumber);
    }

    void Inject(std::initializer_list<bool> changes)
    {
        std::lock_guard<std::mutex> lock(m_changes->mutex);
        for (const auto& source : m_changes->sources)
        {
            source->pending.insert(source->pending.end(), changes);
        }
    }

    // Waits (in real time, bounded) until every source has taken its changes and had that many
    // rounds after them: its worker has finished the update the changes called for.
    bool WaitForRoundsAfterChanges(size_t rounds)
    {
        std::unique_lock<std::mutex> lock(m_changes->mutex);
        return m_changes->changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return !m_changes->sources.empty() &&
                   std::all_of(m_changes->sources.begin(), m_changes->sources.end(), [&](const auto& source) {
                       return source->pending.empty() && source->rounds.size() > LastChangeRound(*source) + rounds;
                   });
        });
    }

    // How long after the arrival the update that showed the device back was decided, in the
    // rounds of the worker whose thread logged "Event PlugIn" in the output: its first round after
    // the arrival in which the probe held; the update ran at the end of the round before it. The
    // rounds are counted, 100 ms each, since every worker's wait moves the shared manual clock.
    bool GetDecisionDelay(const std::string& output, uint32_t& elapsed)
    {
        const size_t event = output.find("|HotPlugIn|Event PlugIn");
        const size_t thread = output.rfind("|T:", event);
        if (event == std::string::npos || thread == std::string::npos)
        {
            return false;
        }
        const uint32_t updater = static_cast<uint32_t>(std::stoul(output.substr(thread + 3)));
        std::lock_guard<std::mutex> lock(m_changes->mutex);
        for (const auto& source : m_changes->sources)
        {
            const size_t arrival = LastChangeRound(*source);
            if (source->rounds.empty() || source->rounds[arrival].thread != updater)
            {
                continue;
            }
            for (size_t i = arrival + 1; i < source->rounds.size(); ++i)
            {
                if (source->rounds[i].probe)
                {
                    elapsed = static_cast<uint32_t>(i - arrival) * 100;
                    return true;
                }
            }
        }
        return false;
    }

    size_t SourceCount()
    {
        std::lock_guard<std::mutex> lock(m_changes->mutex);
        return m_changes->sources.size();
    }

    // Whether the shared cache has the device of USB0 plugged in.
    static bool IsUsb0PluggedIn(EUsbDevice device)
    {
        CDvxUserSettings key(CUsbDeviceInfoHandling::GetKeyPath() +
                                 (device == EUsbDevice::Hid ? "\\0 HidDeviceInfo" : "\\0 Ftd2xxDeviceInfo"),
                             false);
        return key.IsOpen() && key.ReadDword("PluggedIn") == 1;
    }

    bool GetObject(HANDLE handle)
    {
        BYTE data[4] = {};
        DWORD read = 0;
        DWORD code = 0;
        const BOOL done = KMX2_GetObject(handle, 0x1000, 0, data, sizeof(data), &read, &code);
        EXPECT_EQ(code, 0u) << std::hex << code;
        return done != 0 && read == 4;
    }

    CUsbNodeStandin m_nodes;
    CStandinFtdiDevices m_devices;
    CSimulatorProcess m_simulator;
    std::string m_socketPath;
    std::shared_ptr<SInjectedChanges> m_changes;
    // The manual clock of a test lives as long as the fixture, so that a check that ends the test
    // early leaves no worker thread on a clock that is gone.
    std::unique_ptr<CDvxManualClock> m_clock;
};
}

TEST_P(UsbHotPlug, APulledOutDeviceIsReopenedUnderItsHandleWhenItComesBack)
{
    const EUsbDevice device = GetParam();
    HANDLE handle = OpenExportedDevice("KORA4", "ZELTO SERIAL V2", "USB", "USB0");
    ASSERT_NE(handle, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(GetObject(handle));
    ASSERT_TRUE(IsUsb0PluggedIn(device));

    // From here the worker's rounds run on the manual clock, from the time it shows now.
    m_clock = std::make_unique<CDvxManualClock>(CDvxClock::NowMilliseconds());
    CDvxClock::Replace(m_clock.get());

    PullOutOfTree();
    // Every worker that watches "USB" hears the removal; one of them updates.
    const size_t workers = SourceCount();
    ASSERT_GE(workers, 1u);
    testing::internal::CaptureStdout();
    Inject({false});
    const bool sawRemoval = WaitForRoundsAfterChanges(3);
    std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(sawRemoval);
    EXPECT_FALSE(IsUsb0PluggedIn(device));
    EXPECT_EQ(Count(output, "|Event PlugOut"), 1u) << output;
    EXPECT_EQ(Count(output, "|Event PlugIn"), 0u);
    EXPECT_EQ(Count(output, "ReopenInterfacePort"), 0u);

    PlugIntoTree();
    {
        std::lock_guard<std::mutex> lock(m_changes->mutex);
        m_changes->probe = [device] { return IsUsb0PluggedIn(device); };
    }
    testing::internal::CaptureStdout();
    Inject({true});
    const bool sawArrival = WaitForRoundsAfterChanges(3);
    output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(sawArrival);
    EXPECT_TRUE(IsUsb0PluggedIn(device));
    EXPECT_EQ(Count(output, "|Event PlugIn"), 1u) << output;
    // One change, one update: the port is reopened once.
    EXPECT_EQ(Count(output, "ReopenInterfacePort: USB:USB0"), 1u) << output;
    EXPECT_EQ(Count(output, "I_OpenInterfacePort: USB0 - Succeeded"), 1u) << output;
    // The update decided 100 to 200 ms after the arrival on the manual clock.
    uint32_t elapsed = 0;
    ASSERT_TRUE(GetDecisionDelay(output, elapsed)) << output;
    EXPECT_GE(elapsed, 100u);
    EXPECT_LE(elapsed, 200u);

    // An arrival followed by two removals is one update, named by the first.
    testing::internal::CaptureStdout();
    Inject({true, false, false});
    const bool sawBurst = WaitForRoundsAfterChanges(3);
    output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(sawBurst);
    EXPECT_EQ(Count(output, "|Event PlugIn"), 1u) << output;
    EXPECT_EQ(Count(output, "|Event PlugOut"), 0u) << output;

    CDvxClock::Replace(nullptr);
    // The same KMX handle reaches the device through the reopened port.
    EXPECT_TRUE(GetObject(handle));
    EXPECT_TRUE(KMX2_CloseDevice(handle, &code)) << std::hex << code;
}

// The open of a route of another interface lists no USB device; the USB open after it lists them
// and still finds the device at USB0.
TEST_P(UsbHotPlug, OnlyTheOpenOfAUsbRouteListsTheUsbDevices)
{
    CSimulatorProcess serial;
    const std::string model = serial.WriteFile("kora4.sim", GetKora4ModelText());
    ASSERT_TRUE(serial.Start({"--pty", "-cf:" + model}));
    std::string port;
    ASSERT_TRUE(serial.ReadLine(port, 5000)) << serial.GetErrorOutput();
    const auto portMap = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
    ASSERT_NE(portMap, nullptr);
    const CStdStr portEntry = "\\Device\\Kora4Simulator";
    ASSERT_TRUE(portMap->WriteValue(portEntry, CSettingsKey::kTypeString, port + '\0'));

    testing::internal::CaptureStdout();
    HANDLE serialHandle = OpenExportedDevice("KORA4", "ZELTO SERIAL V2", "RS232", port);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(output, "|UsbEnum|"), 0u) << output;
    EXPECT_NE(serialHandle, nullptr);

    testing::internal::CaptureStdout();
    HANDLE usbHandle = OpenExportedDevice("KORA4", "ZELTO SERIAL V2", "USB", "USB0");
    output = testing::internal::GetCapturedStdout();
    EXPECT_NE(Count(output, "|UsbEnum|"), 0u);
    ASSERT_NE(usbHandle, nullptr);
    EXPECT_TRUE(GetObject(usbHandle));
    EXPECT_TRUE(GetObject(serialHandle));

    DWORD code = 0;
    KMX2_CloseAllDevices(&code);
    portMap->DeleteValue(portEntry);
    int exitCode = 0;
    serial.Stop(SIGTERM, 5000, exitCode);
}

INSTANTIATE_TEST_SUITE_P(Devices, UsbHotPlug, testing::Values(EUsbDevice::Ftdi, EUsbDevice::Hid),
                         [](const testing::TestParamInfo<EUsbDevice>& info) {
                             return info.param == EUsbDevice::Hid ? std::string("Hid") : std::string("Ftdi");
                         });
