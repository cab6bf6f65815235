// Every route that KMX2_OpenDevice opens, end to end on the device simulator, one table over
// (device, protocol stack, interface): the family's model on a pseudo-terminal ("RS232"), behind a
// device of the stand-in USB bridge ("USB"), behind the pipe of a simulator that the library starts
// itself ("IPC"), as node 5 on the simulated CAN bus through the IXXAT
// stand-in ("CANopen") or as the EtherCAT slave on the loopback adapter ("EtherCAT-CoE"). On each
// route, with one simulator: the open, a 4-byte read, a segmented read of bytes the model holds, a
// write of each size read back, and a change of the node id; and apart, reads with counts far above
// the objects into a buffer that ends at a guard page. The same on "KORA2 P" over "CANopen",
// which KMX2_OpenDevice does not open, through the KMX manager's "PLC 2"; through the KMX manager
// also the Kora3's identity from its slave information and the Soriv's reset and reboot wait over
// "EtherCAT-CoE", and the Dekt's data recorder. Apart, reads of objects of 1 to 1000 bytes with
// counts on either side of 4 bytes and of the object's size, alike on the Kora4's three routes.
#include "api/Tarvex.h"

#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/settings/SettingsKey.h"
#include "drivers/handles/NetworkAdapters.h"
#include "drivers/ports/IpcInfoHandling.h"
#include "kmx/Command_KMX_DataRecorder.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "support/StandinFtdiDevices.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/drivers/usb/SysfsFixture.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/LoopbackUdpLock.h"
#include "tests/support/SimulatedCanBus.h"
#include "tests/support/TemporaryRuntimeFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr WORD kValueIndex = 0x5E02;
constexpr DWORD kModelValue = 0x1A2B3C4D;
constexpr WORD kDomainIndex = 0x5E01;
constexpr DWORD kDomainSize = 300;
constexpr DWORD kCanNode = 5;
// Longer than the EtherCAT port's 100 ms: a sanitizer build on a loaded machine may not run the
// simulator for that long, and no test here is about time-outs.
constexpr DWORD kEtherCatTimeout = 5000;

enum class ETransport
{
    Pty,
    Usb,
    Ipc,
    CanNode,
    EtherCat,
};

// What a node id other than the device's own does to the next read.
enum class EOtherNode
{
    // The device answers requests for any node id (it has none of its own, or the stack carries
    // none).
    Answered,
    // The node id is taken and the read fails with the code given.
    Unanswered,
    // KMX2_SetNodeId refuses it.
    Refused,
};

struct SRoute
{
    const char* device;
    const char* stack;
    const char* interfaceName;
    const char* model;
    ETransport transport;
    EOtherNode otherNode;
    // The code of a read at the other node id (Unanswered only).
    DWORD otherNodeCode;
};

constexpr const char* kSerialV2 = "ZELTO SERIAL V2";
constexpr const char* kCanOpen = "CANopen";
constexpr const char* kEtherCat = "EtherCAT-CoE";
// No node answers on a serial device's CAN side, and no SDO answer comes on the bus.
constexpr DWORD kNoNode = 0x05040000;
constexpr DWORD kNoFrame = ErrorCode::kCanReceiveFrame;

const SRoute kRoutes[] = {
    {"KORA3", kSerialV2, "RS232", "kora3.sim", ETransport::Pty, EOtherNode::Answered, 0},
    {"KORA3", kSerialV2, "IPC", "kora3.sim", ETransport::Ipc, EOtherNode::Answered, 0},
    {"KORA3", kSerialV2, "USB", "kora3.sim", ETransport::Usb, EOtherNode::Answered, 0},
    {"KORA3", kEtherCat, "lo", "kora3.sim", ETransport::EtherCat, EOtherNode::Answered, 0},
    {"KORA4", kSerialV2, "RS232", "kora4.sim", ETransport::Pty, EOtherNode::Unanswered, kNoNode},
    {"KORA4", kSerialV2, "IPC", "kora4.sim", ETransport::Ipc, EOtherNode::Unanswered, kNoNode},
    {"KORA4", kSerialV2, "USB", "kora4.sim", ETransport::Usb, EOtherNode::Unanswered, kNoNode},
    {"KORA4", kCanOpen, "IXXAT_USB-to-CAN V2 0", "kora4.sim", ETransport::CanNode, EOtherNode::Unanswered, kNoFrame},
    {"KORA4", kEtherCat, "lo", "kora4.sim", ETransport::EtherCat, EOtherNode::Answered, 0},
    {"QUEL", kSerialV2, "RS232", "kora4.sim", ETransport::Pty, EOtherNode::Unanswered, kNoNode},
    {"QUEL", kSerialV2, "IPC", "kora4.sim", ETransport::Ipc, EOtherNode::Unanswered, kNoNode},
    {"QUEL", kCanOpen, "IXXAT_USB-to-CAN V2 0", "kora4.sim", ETransport::CanNode, EOtherNode::Unanswered, kNoFrame},
    {"QUEL", kEtherCat, "lo", "kora4.sim", ETransport::EtherCat, EOtherNode::Answered, 0},
    {"TORV", kSerialV2, "RS232", "torv.sim", ETransport::Pty, EOtherNode::Answered, 0},
    {"TORV", kSerialV2, "IPC", "torv.sim", ETransport::Ipc, EOtherNode::Answered, 0},
    {"TORV", kCanOpen, "IXXAT_USB-to-CAN V2 0", "torv.sim", ETransport::CanNode, EOtherNode::Unanswered, kNoFrame},
    {"VINTO", kSerialV2, "RS232", "vinto.sim", ETransport::Pty, EOtherNode::Answered, 0},
    {"VINTO", kSerialV2, "IPC", "vinto.sim", ETransport::Ipc, EOtherNode::Answered, 0},
    {"VINTO", kCanOpen, "IXXAT_USB-to-CAN V2 0", "vinto.sim", ETransport::CanNode, EOtherNode::Unanswered, kNoFrame},
    {"BREL", kSerialV2, "RS232", "brel.sim", ETransport::Pty, EOtherNode::Answered, 0},
    {"BREL", kSerialV2, "IPC", "brel.sim", ETransport::Ipc, EOtherNode::Answered, 0},
    {"BREL", kSerialV2, "USB", "brel.sim", ETransport::Usb, EOtherNode::Answered, 0},
    {"BREL", kCanOpen, "IXXAT_USB-to-CAN V2 0", "brel.sim", ETransport::CanNode, EOtherNode::Unanswered, kNoFrame},
    {"PRAX2", kSerialV2, "RS232", "brel.sim", ETransport::Pty, EOtherNode::Answered, 0},
    {"PRAX2", kSerialV2, "IPC", "brel.sim", ETransport::Ipc, EOtherNode::Answered, 0},
    {"PRAX2", kCanOpen, "IXXAT_USB-to-CAN V2 0", "brel.sim", ETransport::CanNode, EOtherNode::Unanswered, kNoFrame},
    {"DEKT", kSerialV2, "RS232", "dekt.sim", ETransport::Pty, EOtherNode::Answered, 0},
    {"DEKT", kSerialV2, "IPC", "dekt.sim", ETransport::Ipc, EOtherNode::Answered, 0},
    {"SORIV", kSerialV2, "RS232", "soriv.sim", ETransport::Pty, EOtherNode::Refused, 0},
    {"SORIV", kSerialV2, "IPC", "soriv.sim", ETransport::Ipc, EOtherNode::Refused, 0},
    {"SORIV", kEtherCat, "lo", "soriv.sim", ETransport::EtherCat, EOtherNode::Refused, 0},
};

std::vector<BYTE> Pattern(DWORD size, DWORD seed)
{
    std::vector<BYTE> bytes(size);
    for (DWORD i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<BYTE>(i * 7 + seed + (i >> 8));
    }
    return bytes;
}

// Objects of these sizes from this index on, each its size's pattern, for the reads of every count.
constexpr WORD kSizedIndex = 0x5E10;
constexpr DWORD kObjectSizes[] = {1, 2, 4, 15, 1000};

// The family's model with the test's objects: a 4-byte value, a domain of the model's bytes and
// the objects of the sizes above.
std::string ModelText(const char* model)
{
    std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + model);
    std::stringstream text;
    text << file.rdbuf() << "\nObject 0x" << std::hex << kValueIndex << " 0 UInt32 rw 0x" << kModelValue << "\n"
         << "Object 0x" << kDomainIndex << " 0 Domain rw hex:";
    for (const BYTE byte : Pattern(kDomainSize, 1))
    {
        text << std::setw(2) << std::setfill('0') << static_cast<unsigned>(byte);
    }
    text << "\n";
    for (DWORD i = 0; i < std::size(kObjectSizes); ++i)
    {
        text << "Object 0x" << kSizedIndex + i << " 0 Domain rw hex:";
        for (const BYTE byte : Pattern(kObjectSizes[i], kObjectSizes[i]))
        {
            text << std::setw(2) << std::setfill('0') << static_cast<unsigned>(byte);
        }
        text << "\n";
    }
    return text.str();
}

class RoutesOnSimulator : public ::testing::TestWithParam<SRoute>
{
protected:
    void SetUp() override
    {
        const SRoute& route = GetParam();
        // The library starts the simulator of an IPC route itself, from the configuration folder.
        const std::string model =
            route.transport == ETransport::Ipc ? std::string() : m_simulator.WriteFile(route.model, ModelText(route.model));
        std::string printed;
        std::string port;
        switch (route.transport)
        {
        case ETransport::Ipc:
        {
            m_runtime = std::make_unique<CTemporaryRuntimeFolder>();
            m_runtime->WriteFile(std::string("configurations/") + route.model, ModelText(route.model));
            const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, CIpcInfoHandling::kSettingsKey, true);
            ASSERT_NE(key, nullptr);
            ASSERT_TRUE(key->WriteValue("ConfigurationFolder", CSettingsKey::kTypeString,
                                        m_runtime->GetFolder() + "/configurations" + '\0'));
            ASSERT_TRUE(key->WriteValue("SimulatorPath", CSettingsKey::kTypeString,
                                        PRAXSIMULATOR_PATH + std::string(1, '\0')));
            port = "IPC0";
            break;
        }
        case ETransport::Pty:
            ASSERT_TRUE(m_simulator.Start({"--pty", "-cf:" + model}));
            ASSERT_TRUE(m_simulator.ReadLine(port, 5000)) << m_simulator.GetErrorOutput();
            ASSERT_TRUE(CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true)
                            ->WriteValue("\\Device\\RouteSimulator", CSettingsKey::kTypeString, port + '\0'));
            break;
        case ETransport::Usb:
        {
            m_tree = std::make_unique<CSysfsFixture>();
            m_tree->AddBus(1, 4);
            m_tree->AddDevice("1-3", 1, 2, "0403", "6001", "FT12AB34");
            m_tree->AddInterface("1-3:1.0", "ttyUSB0/tty/ttyUSB0");
            const std::string socketPath = m_simulator.GetRuntimeFolder() + "/usb.sock";
            ASSERT_TRUE(m_simulator.Start({"--usb:" + socketPath, "-cf:" + model}));
            ASSERT_TRUE(m_simulator.ReadLine(printed, 5000)) << m_simulator.GetErrorOutput();
            m_ftdi = std::make_unique<CStandinFtdiDevices>();
            m_ftdi->AddSocketDevice("FT12AB34", 0x21, "0403:6001", socketPath);
            port = "USB0";
            break;
        }
        case ETransport::CanNode:
            m_bus = std::make_unique<CSimulatedCanBus>();
            ASSERT_TRUE(m_bus->Start());
            m_bus->WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\n");
            ASSERT_TRUE(m_simulator.Start({"--can-hub:" + std::to_string(m_bus->GetPort()),
                                           "--can-node:" + std::to_string(kCanNode) + "," + model}));
            ASSERT_TRUE(m_simulator.ReadLine(printed, 5000)) << m_simulator.GetErrorOutput();
            port = "CAN0";
            break;
        case ETransport::EtherCat:
            m_lock = std::make_unique<CLoopbackUdpLock>();
            ASSERT_TRUE(m_lock->IsLocked());
            ASSERT_TRUE(CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, true)
                            ->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("lo") + '\0'));
            ASSERT_TRUE(m_simulator.Start({"--ethercat-udp:127.255.255.255", "-cf:" + model}));
            ASSERT_TRUE(m_simulator.ReadLine(printed, 5000)) << m_simulator.GetErrorOutput();
            port = "ETH0";
            break;
        }
        std::string device = route.device;
        std::string stack = route.stack;
        std::string interfaceName = route.interfaceName;
        DWORD code = 0;
        m_handle = KMX2_OpenDevice(device.data(), stack.data(), interfaceName.data(), port.data(), &code);
        ASSERT_NE(m_handle, nullptr) << std::hex << code;
        if (route.transport == ETransport::EtherCat)
        {
            ASSERT_TRUE(KMX2_SetProtocolStackSettings(m_handle, 0, kEtherCatTimeout, &code)) << std::hex << code;
        }
        if (route.transport == ETransport::CanNode)
        {
            ASSERT_TRUE(KMX2_SetNodeId(m_handle, kCanNode, &code)) << std::hex << code;
            // The hub relays to a new client from its next round on: a bounded number of tries.
            DWORD value = 0;
            DWORD read = 0;
            for (int attempt = 0; attempt < 10 && !KMX2_GetObject(m_handle, kValueIndex, 0, &value, 4, &read, &code);
                 ++attempt)
            {
            }
        }
    }

    void TearDown() override
    {
        KMX2_CloseAllDevices(nullptr);
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    // The value object as read; the code of a failure.
    bool ReadValue(DWORD& value, DWORD& code)
    {
        DWORD read = 0;
        value = 0;
        const bool ok = KMX2_GetObject(m_handle, kValueIndex, 0, &value, 4, &read, &code) != 0;
        EXPECT_TRUE(!ok || read == 4) << read;
        return ok;
    }

    std::vector<BYTE> ReadDomain()
    {
        std::vector<BYTE> bytes(kDomainSize, 0xEE);
        DWORD read = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, kDomainIndex, 0, bytes.data(), kDomainSize, &read, &code))
            << std::hex << code;
        EXPECT_EQ(read, kDomainSize);
        return bytes;
    }

    CTemporarySettingsRoot m_root;
    std::unique_ptr<CLoopbackUdpLock> m_lock;
    std::unique_ptr<CTemporaryRuntimeFolder> m_runtime;
    std::unique_ptr<CSysfsFixture> m_tree;
    std::unique_ptr<CStandinFtdiDevices> m_ftdi;
    std::unique_ptr<CSimulatedCanBus> m_bus;
    CSimulatorProcess m_simulator;
    HANDLE m_handle = nullptr;
};

std::string RouteName(const ::testing::TestParamInfo<SRoute>& info)
{
    std::string name = std::string(info.param.device) + "_" + info.param.stack + "_" + info.param.interfaceName;
    for (char& c : name)
    {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}
}

TEST_P(RoutesOnSimulator, ReadsWritesAndTheNodeId)
{
    const SRoute& route = GetParam();
    DWORD code = 0xABCD;
    DWORD value = 0;
    {
        SCOPED_TRACE("4-byte read");
        ASSERT_TRUE(ReadValue(value, code)) << std::hex << code;
        EXPECT_EQ(value, kModelValue);
        EXPECT_EQ(code, 0u);
    }
    {
        SCOPED_TRACE("segmented read");
        EXPECT_EQ(ReadDomain(), Pattern(kDomainSize, 1));
    }
    {
        SCOPED_TRACE("writes");
        const DWORD written = 0x55AA7788;
        DWORD count = 0;
        ASSERT_TRUE(KMX2_SetObject(m_handle, kValueIndex, 0, const_cast<DWORD*>(&written), 4, &count, &code))
            << std::hex << code;
        EXPECT_EQ(count, 4u);
        ASSERT_TRUE(ReadValue(value, code)) << std::hex << code;
        EXPECT_EQ(value, written);
        std::vector<BYTE> domain = Pattern(kDomainSize, 9);
        ASSERT_TRUE(KMX2_SetObject(m_handle, kDomainIndex, 0, domain.data(), kDomainSize, &count, &code))
            << std::hex << code;
        EXPECT_EQ(count, kDomainSize);
        EXPECT_EQ(ReadDomain(), domain);
    }
    {
        SCOPED_TRACE("node id");
        const DWORD own = route.transport == ETransport::CanNode ? kCanNode : 1;
        const DWORD other = own + 2;
        const bool taken = KMX2_SetNodeId(m_handle, other, &code) != 0;
        ASSERT_EQ(taken, route.otherNode != EOtherNode::Refused) << std::hex << code;
        const bool answered = ReadValue(value, code);
        EXPECT_EQ(answered, route.otherNode != EOtherNode::Unanswered) << std::hex << code;
        if (!answered)
        {
            EXPECT_EQ(code, route.otherNodeCode);
        }
        if (taken)
        {
            ASSERT_TRUE(KMX2_SetNodeId(m_handle, own, &code)) << std::hex << code;
        }
        ASSERT_TRUE(ReadValue(value, code)) << std::hex << code;
        EXPECT_EQ(value, 0x55AA7788u);
    }
}

namespace
{
// 4 KiB of read-write memory that end where a page begins which no access may touch: a read that
// writes past the 4 KiB faults at once.
class CGuardedBuffer
{
public:
    static constexpr size_t kSize = 4096;

    CGuardedBuffer()
    {
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_region = (kSize + page - 1) / page * page;
        m_length = m_region + page;
        void* mapped = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED && mprotect(static_cast<BYTE*>(mapped) + m_region, page, PROT_NONE) == 0)
        {
            m_base = static_cast<BYTE*>(mapped);
        }
        else if (mapped != MAP_FAILED)
        {
            munmap(mapped, m_length);
        }
    }
    CGuardedBuffer(const CGuardedBuffer&) = delete;
    CGuardedBuffer& operator=(const CGuardedBuffer&) = delete;
    ~CGuardedBuffer()
    {
        if (m_base != nullptr)
        {
            munmap(m_base, m_length);
        }
    }

    // The 4 KiB before the guard page; null when the mapping failed.
    BYTE* Data() const { return m_base != nullptr ? m_base + m_region - kSize : nullptr; }

private:
    BYTE* m_base = nullptr;
    size_t m_region = 0;
    size_t m_length = 0;
};
}

// A count far above the object (2 or 4 GiB) only bounds the read: the object's bytes and their
// count come back, nothing after them is written (nor the guard page after the 4 KiB the buffer
// really has), and no layer allocates memory of the count's size. A count of the buffer's size
// fills the rest of it with zeros.
TEST_P(RoutesOnSimulator, AReadWritesTheObjectsBytesAndNoMoreOfAHugeCount)
{
    struct SObject
    {
        const char* name;
        WORD index;
        std::vector<BYTE> bytes;
    };
    const SObject objects[] = {
        {"4 bytes", kValueIndex, {0x4D, 0x3C, 0x2B, 0x1A}},
        {"300 bytes", kDomainIndex, Pattern(kDomainSize, 1)},
    };
    struct SCount
    {
        DWORD count;
        // What the rest of the buffer holds after the object's bytes.
        BYTE after;
    };
    constexpr BYTE kUntouched = 0xEE;
    const SCount counts[] = {
        {0xFFFFFFFF, kUntouched},
        {0x7FFFFFFF, kUntouched},
        {CGuardedBuffer::kSize, 0},
    };
    // Far below the counts, well above what the objects and the layers need.
    constexpr size_t kAllocationLimit = 1024 * 1024;
    const CGuardedBuffer buffer;
    BYTE* const data = buffer.Data();
    ASSERT_NE(data, nullptr);
    for (const SObject& object : objects)
    {
        for (const SCount& count : counts)
        {
            SCOPED_TRACE(testing::Message() << object.name << ", count 0x" << std::hex << count.count);
            std::memset(data, kUntouched, CGuardedBuffer::kSize);
            DWORD read = 0;
            DWORD code = 0xABCD;
            LargestAllocation::Watch(kAllocationLimit);
            const BOOL ok = KMX2_GetObject(m_handle, object.index, 0, data, count.count, &read, &code);
            EXPECT_LE(LargestAllocation::Stop(), kAllocationLimit);
            ASSERT_TRUE(ok) << std::hex << code;
            EXPECT_EQ(code, 0u);
            ASSERT_EQ(read, object.bytes.size());
            EXPECT_TRUE(std::equal(object.bytes.begin(), object.bytes.end(), data));
            EXPECT_TRUE(std::all_of(data + read, data + CGuardedBuffer::kSize,
                                    [&count](BYTE byte) { return byte == count.after; }));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, RoutesOnSimulator, ::testing::ValuesIn(kRoutes), RouteName);

namespace
{
// The Kora4 on its three object routes, RS232, CANopen and CoE, whose servers choose an
// expedited or a segmented answer by the object's size, whatever count the caller gives.
const SRoute kKora4SdoRoutes[] = {
    {"KORA4", kSerialV2, "RS232", "kora4.sim", ETransport::Pty, EOtherNode::Unanswered, kNoNode},
    {"KORA4", kCanOpen, "IXXAT_USB-to-CAN V2 0", "kora4.sim", ETransport::CanNode, EOtherNode::Unanswered, kNoFrame},
    {"KORA4", kEtherCat, "lo", "kora4.sim", ETransport::EtherCat, EOtherNode::Answered, 0},
};

class ObjectReadsOnTheSdoRoutes : public RoutesOnSimulator
{
};
}

// Each count on either side of 4 bytes and of the object's size gives, on each route alike, the
// object's first bytes up to the count, their count and no code, and zeros in the rest of the
// count; nothing beyond the count is written. One difference lies in the serial wire: its
// expedited answer carries 4 data bytes and no size, so a count of up to 4 on a smaller object
// counts the zeros the drive sent after the object's bytes; the bytes themselves are the same.
TEST_P(ObjectReadsOnTheSdoRoutes, GiveTheSameBytesCountsAndCodes)
{
    const bool expeditedStatesSize = std::strcmp(GetParam().stack, kSerialV2) != 0;
    constexpr BYTE kUntouched = 0xEE;
    constexpr DWORD kBeyond = 16;
    for (DWORD i = 0; i < std::size(kObjectSizes); ++i)
    {
        const DWORD size = kObjectSizes[i];
        const std::vector<BYTE> object = Pattern(size, size);
        for (const DWORD count : {1u, 3u, 4u, 5u, 8u, size - 1, size, size + 1, 1000u})
        {
            if (count == 0)
            {
                continue;
            }
            SCOPED_TRACE(testing::Message() << size << " bytes, count " << count);
            std::vector<BYTE> buffer(count + kBeyond, kUntouched);
            DWORD read = 0xFFFF;
            DWORD code = 0xABCD;
            const BOOL ok = KMX2_GetObject(m_handle, static_cast<WORD>(kSizedIndex + i), 0, buffer.data(), count,
                                           &read, &code);
            const DWORD expected = std::min(count, size);
            EXPECT_TRUE(ok) << std::hex << code;
            EXPECT_EQ(code, 0u) << std::hex << code;
            // Up to 4 bytes go expedited; over RS232 that answer states no size and counts as asked.
            const DWORD counted = !expeditedStatesSize && count <= 4 ? count : expected;
            EXPECT_EQ(read, counted);
            std::vector<BYTE> wanted(object.begin(), object.begin() + expected);
            wanted.resize(count, 0);
            wanted.resize(count + kBeyond, kUntouched);
            EXPECT_EQ(buffer, wanted);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kora4, ObjectReadsOnTheSdoRoutes, ::testing::ValuesIn(kKora4SdoRoutes), RouteName);

namespace
{
// The Lumo2 controller's own objects (the lines appended to its model go to its last node).
constexpr uint16_t kLumo2Value = 0x2200;
constexpr uint8_t kLumo2ValueSub = 3;
constexpr uint16_t kLumo2Domain = 0x2201;

// A handle of the KMX manager on a simulator, and its object commands.
class CKmxRouteOnSimulator : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_manager)
        {
            m_manager->CloseAllDevices(nullptr);
            m_manager.reset();
        }
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    void Open(const char* kind, const char* device, const char* stack, const char* library, const char* interfaceName,
              const char* port)
    {
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x5254);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface(kind, device, stack, library, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle = m_manager->OpenDevice(kind, device, stack, interfaceName, port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
    }

    template <class T> void SetDeviceSetting(const char* name, T value)
    {
        ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, name, &value, sizeof(value), nullptr)) << name;
    }

    std::unique_ptr<CCommandRoot> Run(std::unique_ptr<CCommandRoot> command)
    {
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        return command;
    }

    std::unique_ptr<CCommandRoot> Read(uint16_t index, uint8_t subIndex, uint32_t size)
    {
        auto command = std::make_unique<CCommand_KMX_CanOpen>(KmxCommandId::CanOpen::kGetObject);
        command->SetParameterData(0, &index, sizeof(index));
        command->SetParameterData(1, &subIndex, sizeof(subIndex));
        command->SetParameterData(2, &size, sizeof(size));
        return Run(std::move(command));
    }

    std::unique_ptr<CCommandRoot> Write(uint16_t index, uint8_t subIndex, const std::vector<BYTE>& data)
    {
        auto command = std::make_unique<CCommand_KMX_CanOpen>(KmxCommandId::CanOpen::kSetObject);
        const auto size = static_cast<uint32_t>(data.size());
        command->SetParameterData(0, &index, sizeof(index));
        command->SetParameterData(1, &subIndex, sizeof(subIndex));
        command->SetParameterData(2, data.data(), size);
        command->SetParameterData(3, &size, sizeof(size));
        return Run(std::move(command));
    }

    static std::vector<BYTE> Bytes(const CCommandRoot& command)
    {
        std::vector<BYTE> bytes(command.GetReturnParameterLength(0));
        if (!bytes.empty())
        {
            command.GetReturnParameterData(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        return bytes;
    }

    static uint32_t Code(const CCommandRoot& command)
    {
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code;
    }

    CTemporarySettingsRoot m_root;
    CSimulatorProcess m_simulator;
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    uint32_t m_handle = 0;
};

class Lumo2OverCanOpen : public CKmxRouteOnSimulator
{
protected:
    static constexpr uint8_t kNodeId = 6;

    void SetUp() override
    {
        ASSERT_TRUE(m_bus.Start());
        m_bus.WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\n");
        const std::string model = std::string(PRAXSIMULATOR_MODELS_DIR) + "/lumo2.sim";
        ASSERT_TRUE(m_simulator.Start({"--can-hub:" + std::to_string(m_bus.GetPort()),
                                       "--can-node:" + std::to_string(kNodeId) + "," + model}));
        std::string printed;
        ASSERT_TRUE(m_simulator.ReadLine(printed, 5000)) << m_simulator.GetErrorOutput();
        ASSERT_NO_FATAL_FAILURE(Open("PLC 2", "KORA2 P", "CANopen", "IXXAT", "IXXAT_USB-to-CAN V2 0", "CAN0"));
        ASSERT_NO_FATAL_FAILURE(SetDeviceSetting("NodeId", kNodeId));
        // The hub relays to a new client from its next round on: a bounded number of tries.
        for (int attempt = 0;
             attempt < 10 && Read(kLumo2Value, kLumo2ValueSub, 4)->GetStatus() != CommandStatus::Successful; ++attempt)
        {
        }
    }

    CSimulatedCanBus m_bus;
};
}

TEST_F(Lumo2OverCanOpen, ReadsWritesAndTheNodeId)
{
    const std::vector<BYTE> value = {0x4D, 0x3C, 0x2B, 0x1A};
    auto write = Write(kLumo2Value, kLumo2ValueSub, value);
    ASSERT_EQ(write->GetStatus(), CommandStatus::Successful) << std::hex << Code(*write);
    auto read = Read(kLumo2Value, kLumo2ValueSub, 4);
    ASSERT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << Code(*read);
    EXPECT_EQ(Bytes(*read), value);
    // The device name, segmented.
    read = Read(0x1008, 0, 15);
    ASSERT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << Code(*read);
    const std::string name = "Lumo2 Simulator";
    EXPECT_EQ(Bytes(*read), std::vector<BYTE>(name.begin(), name.end()));
    const std::vector<BYTE> domain = Pattern(kDomainSize, 5);
    write = Write(kLumo2Domain, 0, domain);
    ASSERT_EQ(write->GetStatus(), CommandStatus::Successful) << std::hex << Code(*write);
    read = Read(kLumo2Domain, 0, kDomainSize);
    ASSERT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << Code(*read);
    EXPECT_EQ(Bytes(*read), domain);

    // No node answers at another node id; the device's own reaches it again.
    ASSERT_NO_FATAL_FAILURE(SetDeviceSetting("NodeId", static_cast<uint8_t>(kNodeId + 2)));
    read = Read(kLumo2Value, kLumo2ValueSub, 4);
    EXPECT_EQ(read->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(Code(*read), kNoFrame);
    ASSERT_NO_FATAL_FAILURE(SetDeviceSetting("NodeId", kNodeId));
    read = Read(kLumo2Value, kLumo2ValueSub, 4);
    ASSERT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << Code(*read);
    EXPECT_EQ(Bytes(*read), value);
}

namespace
{
// A family's EtherCAT slave through the KMX manager's "DRIVE 3", its registers at position 0.
class CEtherCatKmxRoute : public CKmxRouteOnSimulator
{
protected:
    void OpenOverEtherCat(const char* device, const char* modelFile, const std::string& extraLines = std::string())
    {
        ASSERT_TRUE(m_lock.IsLocked());
        ASSERT_TRUE(CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, true)
                        ->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("lo") + '\0'));
        const std::string model = m_simulator.WriteFile(modelFile, ModelText(modelFile) + extraLines);
        ASSERT_TRUE(m_simulator.Start({"--ethercat-udp:127.255.255.255", "-cf:" + model}));
        std::string printed;
        ASSERT_TRUE(m_simulator.ReadLine(printed, 5000)) << m_simulator.GetErrorOutput();
        ASSERT_NO_FATAL_FAILURE(Open("DRIVE 3", device, "EtherCAT-CoE", "Socket", "lo", "ETH0"));
        ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 0, kEtherCatTimeout, false, nullptr));
        ASSERT_NO_FATAL_FAILURE(SetDeviceSetting("PositionAddr", uint16_t{0}));
    }

    CLoopbackUdpLock m_lock;
};

class SorivResetOverEtherCat : public CEtherCatKmxRoute
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenOverEtherCat("SORIV", "soriv.sim")); }

    // ResetDevice (with the wait for the reboot bounded by timeout) or WaitForReboot alone.
    std::unique_ptr<CCommandRoot> Reset(bool wait, uint32_t timeout)
    {
        auto command = std::make_unique<CCommand_KMX_ErrorHandling>(KmxCommandId::ErrorHandling::kResetDevice);
        const uint32_t waitFlag = wait ? 1 : 0;
        command->SetParameterData(0, &waitFlag, sizeof(waitFlag));
        command->SetParameterData(1, &timeout, sizeof(timeout));
        return Run(std::move(command));
    }

    std::unique_ptr<CCommandRoot> WaitForReboot(uint32_t timeout)
    {
        auto command = std::make_unique<CCommand_KMX_ErrorHandling>(KmxCommandId::ErrorHandling::kWaitForReboot);
        command->SetParameterData(0, &timeout, sizeof(timeout));
        return Run(std::move(command));
    }

    uint32_t ReadValue()
    {
        auto read = Read(kValueIndex, 0, 4);
        EXPECT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << Code(*read);
        const std::vector<BYTE> bytes = Bytes(*read);
        uint32_t value = 0;
        std::memcpy(&value, bytes.data(), std::min<size_t>(bytes.size(), sizeof(value)));
        return value;
    }
};
}

TEST_F(SorivResetOverEtherCat, TheResetActsAndTheRebootWaitEndsOnceTheSlaveAnswers)
{
    auto write = Write(kValueIndex, 0, {0x88, 0x77, 0xAA, 0x55});
    ASSERT_EQ(write->GetStatus(), CommandStatus::Successful) << std::hex << Code(*write);
    ASSERT_EQ(ReadValue(), 0x55AA7788u);
    // The reset brings back the model's value, which was never stored; the wait for the reboot
    // ends with the slave's first answer, long before its bound.
    const auto start = std::chrono::steady_clock::now();
    auto reset = Reset(true, 20000);
    EXPECT_EQ(reset->GetStatus(), CommandStatus::Successful) << std::hex << Code(*reset);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(ReadValue(), kModelValue);
    auto wait = WaitForReboot(20000);
    EXPECT_EQ(wait->GetStatus(), CommandStatus::Successful) << std::hex << Code(*wait);
    // Without the wait, the reset acts as well.
    ASSERT_EQ(Write(kValueIndex, 0, {1, 2, 3, 4})->GetStatus(), CommandStatus::Successful);
    reset = Reset(false, 0);
    EXPECT_EQ(reset->GetStatus(), CommandStatus::Successful) << std::hex << Code(*reset);
    EXPECT_EQ(ReadValue(), kModelValue);
}

namespace
{
// The Dekt on "DRIVE 2" over "ZELTO SERIAL V2" / "RS232", its recorder holding three samples of a
// 4-byte and a 2-byte channel.
class DektRecorderOnSimulator : public CKmxRouteOnSimulator
{
protected:
    static std::vector<BYTE> Memory() { return Pattern(18, 3); }

    void SetUp() override
    {
        std::ostringstream lines;
        lines << "Object 0x2705 1 UInt16 ro 3\nObject 0x2706 1 Domain ro hex:" << std::hex;
        for (const BYTE byte : Memory())
        {
            lines << std::setw(2) << std::setfill('0') << static_cast<unsigned>(byte);
        }
        lines << " size=8000";
        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/dekt.sim");
        std::stringstream text;
        text << file.rdbuf() << "\n" << lines.str() << "\n";
        const std::string model = m_simulator.WriteFile("dekt.sim", text.str());
        ASSERT_TRUE(m_simulator.Start({"--pty", "--register-port", "-cf:" + model}));
        std::string port;
        ASSERT_TRUE(m_simulator.ReadLine(port, 5000)) << m_simulator.GetErrorOutput();
        ASSERT_NO_FATAL_FAILURE(Open("DRIVE 2", "DEKT", "ZELTO SERIAL V2", "RS232", "RS232", port.c_str()));
    }

    template <class T> static T ReturnOf(const CCommandRoot& command, int index)
    {
        T value{};
        command.GetReturnParameterData(index, &value, sizeof(value));
        return value;
    }
};
}

TEST_F(DektRecorderOnSimulator, TheDataBufferHoldsTheRecordedSamplesOfTheActiveChannels)
{
    const struct
    {
        uint8_t channel;
        uint16_t index;
        uint8_t size;
    } channels[] = {{1, 0x6064, 4}, {2, 0x6041, 2}};
    for (const auto& channel : channels)
    {
        auto activate = std::make_unique<CCommand_KMX_DataRecorder>(KmxCommandId::DataRecorder::kActivateChannel);
        const uint8_t subIndex = 0;
        activate->SetParameterData(0, &channel.channel, 1);
        activate->SetParameterData(1, &channel.index, 2);
        activate->SetParameterData(2, &subIndex, 1);
        activate->SetParameterData(3, &channel.size, 1);
        const auto done = Run(std::move(activate));
        ASSERT_EQ(done->GetStatus(), CommandStatus::Successful) << std::hex << Code(*done);
    }
    const auto readBuffer = [this](uint32_t size) {
        auto command = std::make_unique<CCommand_KMX_DataRecorder>(KmxCommandId::DataRecorder::kReadDataBuffer);
        command->SetParameterData(0, &size, sizeof(size));
        return Run(std::move(command));
    };
    auto read = readBuffer(100);
    ASSERT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << Code(*read);
    const std::vector<BYTE> memory = Memory();
    EXPECT_EQ(ReturnOf<uint32_t>(*read, 1), memory.size());
    std::vector<BYTE> data = Bytes(*read);
    data.resize(std::min(data.size(), memory.size()));
    EXPECT_EQ(data, memory);
    EXPECT_EQ(ReturnOf<uint16_t>(*read, 3), 256);
    EXPECT_EQ(ReturnOf<uint16_t>(*read, 4), 3);
    // A buffer one byte short of the samples.
    read = readBuffer(17);
    EXPECT_EQ(read->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(Code(*read), ErrorCode::kBufferTooSmall);
}

namespace
{
class Kora3IdentityOverEtherCat : public CEtherCatKmxRoute
{
protected:
    // A vendor id of the slave's own, so that a value from anywhere else does not pass.
    static constexpr uint32_t kVendorId = 0x0000A3B5;

    void SetUp() override
    {
        std::ostringstream line;
        line << "Object 0x1018 1 UInt32 ro 0x" << std::hex << kVendorId << "\n";
        ASSERT_NO_FATAL_FAILURE(OpenOverEtherCat("KORA3", "kora3.sim", line.str()));
    }

    std::unique_ptr<CCommandRoot> Scan(uint32_t commandId) { return Run(std::make_unique<CCommand_KMX_Scanning>(commandId)); }
};
}

// The identity commands read the slave information EEPROM through the ESC registers, which the
// device's position address reaches.
TEST_F(Kora3IdentityOverEtherCat, TheIdentityComesFromTheSlaveInformation)
{
    using namespace KmxCommandId;
    auto vendor = Scan(Scanning::kReadVendorId);
    ASSERT_EQ(vendor->GetStatus(), CommandStatus::Successful) << std::hex << Code(*vendor);
    uint32_t value = 0;
    vendor->GetReturnParameterData(0, &value, sizeof(value));
    EXPECT_EQ(value, kVendorId);
    auto product = Scan(Scanning::kReadProductCode);
    ASSERT_EQ(product->GetStatus(), CommandStatus::Successful) << std::hex << Code(*product);
    product->GetReturnParameterData(0, &value, sizeof(value));
    EXPECT_EQ(value, 0x02000001u);
    auto name = Scan(Scanning::kReadDeviceName);
    ASSERT_EQ(name->GetStatus(), CommandStatus::Successful) << std::hex << Code(*name);
    const std::vector<BYTE> bytes = Bytes(*name);
    EXPECT_EQ(std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), BYTE{0})), "Kora3 Simulator");
}
