// The soak: eight threads on four devices over three routes through the exported functions, for
// TARVEX_SOAK_SECONDS seconds (5 unless set: the smoke run that CTest runs; scripts/soak runs it
// for minutes in a Release build). The devices are a Kora4 and a Brel on pseudo-terminals
// ("RS232"), a Kora4 node on the simulated CAN bus ("CANopen") and a Kora4 EtherCAT slave on the
// loopback adapter ("EtherCAT-CoE"), each with the simulator's faults planted throughout the run
// (repeated faults: lost, damaged, late and refused answers). Two threads share each device's
// handle; each owns one 4-byte object and one domain object, which it writes and reads back, and
// both read constants of the model. What must hold:
// - every call returns within its time-out plus a margin: a call that meets a fault waits one
//   time-out, and a small allowance covers each segment of a segmented call; on a serial line a
//   request after a failed one first waits for the line to settle (twice the time-out of quiet,
//   which a late answer restarts); since the two threads share the handle, a call may first wait
//   for the other thread's call, so the bound is twice that plus the margin;
// - a call that succeeds gives the value known, or one that may be in the device: the last value
//   written with success, or one written since whose call failed (a lost answer leaves a request
//   that acted);
// - in a run of at least a minute outside the sanitizers, the resident memory at the end is at
//   most kResidentGrowthKb above what it was at the end of the warm-up (the first quarter).
// It prints a summary of the calls, failures and times per device, and the resident memory.
#include "api/Tarvex.h"

#include "core/settings/SettingsKey.h"
#include "drivers/handles/NetworkAdapters.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/LoopbackUdpLock.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/SimulatedCanBus.h"
#include "tests/support/SimulatorModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr DWORD kTimeoutMs = 300;
// What a loaded machine (or a sanitizer build) may add to a call beyond its time-outs, and to each
// segment of a segmented one.
constexpr int64_t kMarginMs = 500;
constexpr int64_t kSegmentAllowanceMs = 20;
constexpr long kResidentGrowthKb = 2048;
// A run this long checks the resident memory.
constexpr int kLongRunSeconds = 60;
// How late the late answers come: beyond the time-out, so that their call fails.
constexpr int64_t kLateMs = 400;
constexpr DWORD kCanNode = 5;

constexpr WORD kDeviceType = 0x1000;
constexpr DWORD kDeviceTypeValue = 0x00020192;
constexpr WORD kIdentity = 0x1018;
constexpr DWORD kVendorId = 0xFB;
// The objects of the two threads: a 4-byte value and a domain each.
constexpr WORD kValues[] = {0x6081, 0x5E02};
constexpr WORD kDomains[] = {0x5E01, 0x5E03};
constexpr DWORD kDomainCapacity = 200;

// The objects the soak writes, beyond the model's own.
std::string SoakObjects()
{
    return "\nObject 0x6081 0 UInt32 rw 0\nObject 0x5E02 0 UInt32 rw 0\n"
           "Object 0x5E01 0 Domain rw hex: size=200\nObject 0x5E03 0 Domain rw hex: size=200\n";
}

int SoakSeconds()
{
    const char* text = std::getenv("TARVEX_SOAK_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 5;
}

constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

enum class ERoute
{
    Pty,
    CanNode,
    EtherCat,
};

struct SDeviceSpec
{
    const char* name;
    const char* device;
    const char* stack;
    const char* interfaceName;
    const char* model;
    ERoute route;
    // The faults planted, repeated through the run.
    std::vector<std::string> faults;
    // The most bytes one request moves of a segmented transfer.
    DWORD segmentBytes;
};

// Late answers come kLateMs late, beyond the time-out: their call fails, and the answer arrives
// while the next request waits on the line.
const std::vector<SDeviceSpec>& DeviceSpecs()
{
    static const std::vector<SDeviceSpec> specs = {
        {"Kora4 RS232", "KORA4", "ZELTO SERIAL V2", "RS232", "kora4.sim", ERoute::Pty,
         {"--fault:drop@40/47", "--fault:crc@41/61", "--fault:late@42/89:" + std::to_string(kLateMs), "--fault:error@43/97:0x06020000"},
         255},
        {"Brel RS232", "BREL", "ZELTO SERIAL V2", "RS232", "brel.sim", ERoute::Pty,
         {"--fault:drop@45/53", "--fault:crc@46/71", "--fault:late@47/83:" + std::to_string(kLateMs), "--fault:error@48/101:0x08000020"},
         255},
        {"Kora4 CANopen", "KORA4", "CANopen", "IXXAT_USB-to-CAN V2 0", "kora4.sim", ERoute::CanNode,
         {"drop@30/59", "abort@31/97:0x08000020"}, 7},
        {"Kora4 EtherCAT", "KORA4", "EtherCAT-CoE", "lo", "kora4.sim", ERoute::EtherCat,
         {"--fault:drop@200/131", "--fault:wkc0@201/149", "--fault:late@202/173:" + std::to_string(kLateMs), "--fault:abort@60/67:0x08000020"},
         9},
    };
    return specs;
}

// The longest a call on the device may take: its own and the other thread's call before it, each
// with one time-out and the allowance for the segments of the largest domain, on a serial line
// also the settle before it and before the abort of a transfer that failed (twice the time-out
// after the late answer, which comes kLateMs after its request, and the gap that checks the first
// answer after it), and the margin.
int64_t CallBound(const SDeviceSpec& spec)
{
    const int64_t segments = (kDomainCapacity + spec.segmentBytes - 1) / spec.segmentBytes;
    const int64_t settle = spec.route == ERoute::Pty ? 2 * (kLateMs + 2 * kTimeoutMs + 100) : 0;
    return 2 * (kTimeoutMs + settle + segments * kSegmentAllowanceMs) + kMarginMs;
}

// What one device's calls came to.
struct SDeviceTally
{
    uint64_t calls = 0;
    uint64_t failures = 0;
    uint64_t wrongData = 0;
    uint64_t overruns = 0;
    int64_t longestMs = 0;
    std::string longestCall;
    std::map<DWORD, uint64_t> codes;
    std::vector<std::string> firstProblems;
};

struct SDevice
{
    const SDeviceSpec* spec = nullptr;
    HANDLE handle = nullptr;
    std::mutex mutex;
    SDeviceTally tally;
};

// The values an object may hold: the last one a call confirmed, and those written since by calls
// that failed.
template <class T>
class CPossibleValues
{
public:
    explicit CPossibleValues(T confirmed) : m_values{std::move(confirmed)} {}
    void Confirm(const T& value) { m_values = {value}; }
    void MayHold(const T& value)
    {
        if (std::find(m_values.begin(), m_values.end(), value) == m_values.end())
        {
            m_values.push_back(value);
        }
    }
    bool Holds(const T& value) const { return std::find(m_values.begin(), m_values.end(), value) != m_values.end(); }

private:
    std::vector<T> m_values;
};

std::vector<BYTE> DomainPattern(DWORD size, DWORD seed)
{
    std::vector<BYTE> bytes(size);
    for (DWORD i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<BYTE>(seed * 31 + i * 7 + (seed >> 8));
    }
    return bytes;
}

// One thread's calls on its device until the deadline.
class CSoakWorker
{
public:
    CSoakWorker(SDevice& device, int slot, Clock::time_point deadline)
        : m_device(device), m_slot(slot), m_deadline(deadline), m_value(0),
          m_domain(DomainPattern(8, static_cast<DWORD>(slot)))
    {
    }

    void Run()
    {
        uint32_t round = 0;
        // Each thread starts from values it wrote with success, within a bounded number of tries.
        for (int attempt = 0; attempt < 20 && !m_started; ++attempt)
        {
            m_started = Write32(kValues[m_slot], 0, 0) &&
                        WriteDomain(kDomains[m_slot], DomainPattern(8, static_cast<DWORD>(m_slot)));
        }
        if (!m_started)
        {
            Problem("the first writes never succeeded");
            return;
        }
        while (Clock::now() < m_deadline)
        {
            ++round;
            const DWORD value = (static_cast<DWORD>(m_slot) << 28) ^ (round * 2654435761u);
            if (Write32(kValues[m_slot], 0, value))
            {
                m_value.Confirm(value);
            }
            else
            {
                m_value.MayHold(value);
            }
            CheckValue(kValues[m_slot], 0, m_value);
            CheckConstant(round % 2 == 0 ? kDeviceType : kIdentity, round % 2 == 0 ? 0 : 1,
                          round % 2 == 0 ? kDeviceTypeValue : kVendorId);
            if (round % 4 == 0)
            {
                // More than an expedited transfer holds: a serial line's expedited read gives 4
                // bytes, whatever the value's size.
                const DWORD size = 5 + (round * 37 + static_cast<DWORD>(m_slot) * 11) % (kDomainCapacity - 4);
                const std::vector<BYTE> pattern = DomainPattern(size, round);
                if (WriteDomain(kDomains[m_slot], pattern))
                {
                    m_domain.Confirm(pattern);
                }
                else
                {
                    m_domain.MayHold(pattern);
                }
                CheckDomain(kDomains[m_slot]);
            }
        }
    }

private:
    // Times one call and counts it; true when it answered success.
    template <class TCall>
    bool Call(const char* what, WORD index, DWORD bytes, TCall call)
    {
        DWORD code = 0xABCD;
        const auto start = Clock::now();
        const bool ok = call(code);
        const int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        const int64_t bound = CallBound(*m_device.spec);
        std::lock_guard<std::mutex> lock(m_device.mutex);
        SDeviceTally& tally = m_device.tally;
        ++tally.calls;
        if (elapsed > tally.longestMs)
        {
            tally.longestMs = elapsed;
            tally.longestCall = std::string(what) + " of 0x" + Hex(index) + " (" + std::to_string(bytes) + " bytes, " +
                                (ok ? std::string("success") : "code 0x" + Hex(code)) + ")";
        }
        if (!ok)
        {
            ++tally.failures;
            ++tally.codes[code];
        }
        if (elapsed > bound)
        {
            ++tally.overruns;
            Note(tally, std::string(what) + " of 0x" + Hex(index) + " took " + std::to_string(elapsed) +
                            " ms, beyond " + std::to_string(bound) + " ms");
        }
        return ok;
    }

    bool Write32(WORD index, BYTE subIndex, DWORD value)
    {
        return Call("a write", index, 4, [&](DWORD& code) {
            DWORD written = 0;
            return KMX2_SetObject(m_device.handle, index, subIndex, &value, 4, &written, &code) != 0 && written == 4;
        });
    }

    bool WriteDomain(WORD index, std::vector<BYTE> bytes)
    {
        return Call("a domain write", index, static_cast<DWORD>(bytes.size()), [&](DWORD& code) {
            DWORD written = 0;
            return KMX2_SetObject(m_device.handle, index, 0, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                  &code) != 0 &&
                   written == bytes.size();
        });
    }

    void CheckValue(WORD index, BYTE subIndex, CPossibleValues<DWORD>& possible)
    {
        DWORD value = 0;
        DWORD read = 0;
        const bool ok = Call("a read", index, 4, [&](DWORD& code) {
            return KMX2_GetObject(m_device.handle, index, subIndex, &value, 4, &read, &code) != 0;
        });
        if (ok && (read != 4 || !possible.Holds(value)))
        {
            WrongData("0x" + Hex(index) + " read " + Hex(value) + " (" + std::to_string(read) + " bytes)");
        }
        else if (ok)
        {
            possible.Confirm(value);
        }
    }

    void CheckConstant(WORD index, BYTE subIndex, DWORD expected)
    {
        CPossibleValues<DWORD> known(expected);
        CheckValue(index, subIndex, known);
    }

    void CheckDomain(WORD index)
    {
        std::vector<BYTE> bytes(kDomainCapacity, 0xEE);
        DWORD read = 0;
        const bool ok = Call("a domain read", index, kDomainCapacity, [&](DWORD& code) {
            return KMX2_GetObject(m_device.handle, index, 0, bytes.data(), kDomainCapacity, &read, &code) != 0;
        });
        if (!ok)
        {
            return;
        }
        // The buffer beyond what the device sent is zeros.
        const size_t sent = std::min(read, kDomainCapacity);
        const bool zerosBeyond = std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(sent), bytes.end(),
                                             [](BYTE byte) { return byte == 0; });
        bytes.resize(sent);
        if (!zerosBeyond || !m_domain.Holds(bytes))
        {
            std::string first;
            for (size_t i = 0; i < bytes.size() && i < 8; ++i)
            {
                first += " " + Hex(bytes[i]);
            }
            WrongData("0x" + Hex(index) + " read " + std::to_string(read) + " bytes not written:" + first);
        }
        else
        {
            m_domain.Confirm(bytes);
        }
    }

    void WrongData(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_device.mutex);
        ++m_device.tally.wrongData;
        Note(m_device.tally, text);
    }

    void Problem(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_device.mutex);
        Note(m_device.tally, text);
    }

    static void Note(SDeviceTally& tally, const std::string& text)
    {
        if (tally.firstProblems.size() < 5)
        {
            tally.firstProblems.push_back(text);
        }
    }

    static std::string Hex(DWORD value)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%X", static_cast<unsigned>(value));
        return text;
    }

    SDevice& m_device;
    int m_slot;
    Clock::time_point m_deadline;
    bool m_started = false;
    CPossibleValues<DWORD> m_value;
    CPossibleValues<std::vector<BYTE>> m_domain;
};

class Soak : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_lock = std::make_unique<CLoopbackUdpLock>();
        ASSERT_TRUE(m_lock->IsLocked());
        ASSERT_TRUE(m_bus.Start());
        m_bus.WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\n");
        ASSERT_TRUE(CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, true)
                        ->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("lo") + '\0'));
        // Every port is listed before the first open, which takes the list of ports.
        std::vector<std::string> ports;
        for (const SDeviceSpec& spec : DeviceSpecs())
        {
            ports.emplace_back();
            ASSERT_NO_FATAL_FAILURE(Start(spec, ports.back()));
        }
        for (size_t i = 0; i < ports.size(); ++i)
        {
            auto device = std::make_unique<SDevice>();
            device->spec = &DeviceSpecs()[i];
            ASSERT_NO_FATAL_FAILURE(Open(*device, ports[i]));
            m_devices.push_back(std::move(device));
        }
    }

    void TearDown() override
    {
        KMX2_CloseAllDevices(nullptr);
        for (const auto& simulator : m_simulators)
        {
            int exitCode = 0;
            simulator->Stop(SIGTERM, 5000, exitCode);
        }
    }

    // The device's simulator; the port it is opened at.
    void Start(const SDeviceSpec& spec, std::string& port)
    {
        m_simulators.push_back(std::make_unique<CSimulatorProcess>());
        CSimulatorProcess& simulator = *m_simulators.back();
        const std::string model = simulator.WriteFile(spec.model, SimulatorModelText(spec.model) + SoakObjects());
        std::vector<std::string> arguments;
        switch (spec.route)
        {
        case ERoute::Pty:
            arguments = {"--pty", "-cf:" + model};
            break;
        case ERoute::CanNode:
        {
            std::string node = "--can-node:" + std::to_string(kCanNode) + "," + model;
            for (const std::string& fault : spec.faults)
            {
                node += "," + fault;
            }
            arguments = {"--can-hub:" + std::to_string(m_bus.GetPort()), node};
            port = "CAN0";
            break;
        }
        case ERoute::EtherCat:
            arguments = {"--ethercat-udp:127.255.255.255", "-cf:" + model};
            port = "ETH0";
            break;
        }
        for (const std::string& fault : spec.route == ERoute::CanNode ? std::vector<std::string>() : spec.faults)
        {
            arguments.push_back(fault);
        }
        ASSERT_TRUE(simulator.Start(arguments));
        std::string printed;
        ASSERT_TRUE(simulator.ReadLine(printed, 5000)) << simulator.GetErrorOutput();
        if (spec.route == ERoute::Pty)
        {
            port = printed;
            ASSERT_TRUE(CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true)
                            ->WriteValue(std::string("\\Device\\Soak") + std::to_string(m_simulators.size()),
                                         CSettingsKey::kTypeString, port + '\0'));
        }
    }

    // The device's handle, with the soak's time-out.
    void Open(SDevice& device, const std::string& portName)
    {
        const SDeviceSpec& spec = *device.spec;
        std::string port = portName;
        std::string name = spec.device;
        std::string stack = spec.stack;
        std::string interfaceName = spec.interfaceName;
        DWORD code = 0;
        // The open meets no fault: the first ones come after its requests.
        device.handle = KMX2_OpenDevice(name.data(), stack.data(), interfaceName.data(), port.data(), &code);
        ASSERT_NE(device.handle, nullptr) << spec.name << std::hex << ": 0x" << code;
        DWORD baudrate = 0;
        DWORD timeout = 0;
        ASSERT_TRUE(KMX2_GetProtocolStackSettings(device.handle, &baudrate, &timeout, &code)) << std::hex << code;
        ASSERT_TRUE(KMX2_SetProtocolStackSettings(device.handle, baudrate, kTimeoutMs, &code)) << std::hex << code;
        if (spec.route == ERoute::CanNode)
        {
            ASSERT_TRUE(KMX2_SetNodeId(device.handle, kCanNode, &code)) << std::hex << code;
        }
    }

    CTemporarySettingsRoot m_root;
    std::unique_ptr<CLoopbackUdpLock> m_lock;
    CSimulatedCanBus m_bus;
    std::vector<std::unique_ptr<CSimulatorProcess>> m_simulators;
    std::vector<std::unique_ptr<SDevice>> m_devices;
};
} // namespace

TEST_F(Soak, EightThreadsOnFourDevicesOverThreeRoutesWithFaults)
{
    const int seconds = SoakSeconds();
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(seconds);
    const auto warmedUp = start + std::chrono::milliseconds(seconds * 250);
    std::vector<std::unique_ptr<CSoakWorker>> workers;
    for (const auto& device : m_devices)
    {
        for (int slot = 0; slot < 2; ++slot)
        {
            workers.push_back(std::make_unique<CSoakWorker>(*device, slot, deadline));
        }
    }
    std::vector<std::thread> threads;
    for (const auto& worker : workers)
    {
        threads.emplace_back([&worker] { worker->Run(); });
    }
    std::this_thread::sleep_until(warmedUp);
    const long warmResident = ResidentKilobytes();
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    const long endResident = ResidentKilobytes();
    const double ran = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("Soak of %.0f s: 8 threads on 4 devices, time-out %u ms\n", ran, static_cast<unsigned>(kTimeoutMs));
    std::printf("%-16s %9s %9s %7s %9s %11s %9s  %s\n", "device", "calls", "failed", "wrong", "overruns",
                "longest ms", "bound ms", "failures by code");
    uint64_t calls = 0;
    for (const auto& device : m_devices)
    {
        const SDeviceTally& tally = device->tally;
        std::string codes;
        for (const auto& [code, count] : tally.codes)
        {
            char text[32];
            std::snprintf(text, sizeof(text), "%s0x%08X:%llu", codes.empty() ? "" : " ", static_cast<unsigned>(code),
                          static_cast<unsigned long long>(count));
            codes += text;
        }
        std::printf("%-16s %9llu %9llu %7llu %9llu %11lld %9lld  %s\n", device->spec->name,
                    static_cast<unsigned long long>(tally.calls), static_cast<unsigned long long>(tally.failures),
                    static_cast<unsigned long long>(tally.wrongData), static_cast<unsigned long long>(tally.overruns),
                    static_cast<long long>(tally.longestMs), static_cast<long long>(CallBound(*device->spec)),
                    codes.c_str());
        std::printf("%-16s longest: %s\n", "", tally.longestCall.c_str());
        calls += tally.calls;
        EXPECT_EQ(tally.wrongData, 0u) << device->spec->name;
        EXPECT_EQ(tally.overruns, 0u) << device->spec->name;
        EXPECT_LT(tally.failures, tally.calls / 2) << device->spec->name << ": most calls failed";
        EXPECT_TRUE(tally.firstProblems.empty())
            << device->spec->name << ": " << ::testing::PrintToString(tally.firstProblems);
    }
    const bool checked = seconds >= kLongRunSeconds && !kSanitized;
    std::printf("%llu calls; resident memory %ld kB after the warm-up, %ld kB at the end (%+ld kB; %s %ld kB)\n",
                static_cast<unsigned long long>(calls), warmResident, endResident, endResident - warmResident,
                checked ? "bound" : "not checked in a run this short or under a sanitizer, bound", kResidentGrowthKb);
    std::fflush(stdout);
    if (checked)
    {
        EXPECT_LE(endResident - warmResident, kResidentGrowthKb);
    }
}
