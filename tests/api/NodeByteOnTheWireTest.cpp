// The node byte of the requests as they go on the line, through the exports: the test plays the
// device at the far end of each route that carries the byte ("ZELTO SERIAL V2" on a pseudo-terminal
// listed as a serial port, and behind a device of the stand-in USB bridge whose socket the test
// serves), reads each request frame and answers it. A handle opened on a port carries 0 until the
// host sets a node id, and then the id set.
#include "api/Tarvex.h"

#include "core/settings/SettingsKey.h"
#include "protocol/ZeltoSerialV2Frame.h"
#include "support/StandinFtdiDevices.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/drivers/usb/SysfsFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr int kFrameWaitMilliseconds = 5000;
constexpr auto kCallWait = std::chrono::seconds(10);
constexpr const char* kSerialNumber = "FT12AB34";

enum class ELine
{
    Rs232,
    Usb,
};

struct SRoute
{
    const char* name;
    ELine line;
    const char* device;
};

const SRoute kRoutes[] = {
    {"Kora4Rs232", ELine::Rs232, "KORA4"},
    {"Kora4Usb", ELine::Usb, "KORA4"},
    {"BrelUsb", ELine::Usb, "BREL"},
    {"DektRs232", ELine::Rs232, "DEKT"},
};

std::string RouteName(const ::testing::TestParamInfo<SRoute>& info)
{
    return info.param.name;
}

// One destuffed frame as it came: OpCode, Len and data (the CRC is left off).
struct SRequest
{
    uint8_t opCode = 0;
    Bytes data;
};

class NodeByteOnTheWireTest : public ::testing::TestWithParam<SRoute>
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/node-byte-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        std::string port;
        if (GetParam().line == ELine::Rs232)
        {
            ASSERT_NO_FATAL_FAILURE(OpenPty(port));
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(ListenOnSocket(port));
        }
        DWORD code = 0;
        std::string device = GetParam().device;
        std::string stack = "ZELTO SERIAL V2";
        std::string interfaceName = GetParam().line == ELine::Rs232 ? "RS232" : "USB";
        m_handle = KMX2_OpenDevice(device.data(), stack.data(), interfaceName.data(), port.data(), &code);
        ASSERT_NE(m_handle, nullptr) << std::hex << code;
        if (GetParam().line == ELine::Usb)
        {
            ASSERT_NO_FATAL_FAILURE(AcceptBridge());
        }
    }

    void TearDown() override
    {
        KMX2_CloseAllDevices(nullptr);
        for (const int fd : {m_deviceEnd, m_listener})
        {
            if (fd >= 0)
            {
                close(fd);
            }
        }
        m_ftdi.reset();
        m_tree.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // A read of 0x1000 through the exports while the test plays the device: the request as it came,
    // answered with the value; the call must succeed with it.
    SRequest ReadDeviceType()
    {
        auto call = std::async(std::launch::async, [this] {
            DWORD value = 0;
            DWORD read = 0;
            DWORD code = 0xABCD;
            const BOOL ok = KMX2_GetObject(m_handle, 0x1000, 0, &value, sizeof(value), &read, &code);
            return ok && read == sizeof(value) ? value : code;
        });
        SRequest request;
        const bool came = ReadRequest(request);
        EXPECT_TRUE(came) << "no request frame on the line";
        if (came)
        {
            Answer({0x00, 0x00, 0x00, 0x00, 0x92, 0x01, 0x02, 0x00});
        }
        EXPECT_EQ(call.wait_for(kCallWait), std::future_status::ready);
        EXPECT_EQ(call.get(), 0x00020192u);
        return request;
    }

    HANDLE m_handle = nullptr;

private:
    void OpenPty(std::string& port)
    {
        int slave = -1;
        char path[256] = {};
        ASSERT_EQ(openpty(&m_deviceEnd, &slave, path, nullptr, nullptr), 0);
        // The library opens the slave by its path; the master stays the device's end.
        close(slave);
        port = path;
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue("\\Device\\NodeByteLine", CSettingsKey::kTypeString, port + '\0'));
    }

    void ListenOnSocket(std::string& port)
    {
        const std::string socketPath = m_folder + "/device.sock";
        m_listener = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(m_listener, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
        socketPath.copy(address.sun_path, socketPath.size());
        ASSERT_EQ(bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(listen(m_listener, 1), 0);
        m_tree = std::make_unique<CSysfsFixture>();
        m_tree->AddBus(1, 4);
        m_tree->AddDevice("1-3", 1, 2, "0403", "6001", kSerialNumber);
        m_tree->AddInterface("1-3:1.0", "ttyUSB0/tty/ttyUSB0");
        m_ftdi = std::make_unique<CStandinFtdiDevices>();
        m_ftdi->AddSocketDevice(kSerialNumber, 0x21, "0403:6001", socketPath);
        port = "USB0";
    }

    // The bridge connected while the device opened.
    void AcceptBridge()
    {
        pollfd waiting{m_listener, POLLIN, 0};
        ASSERT_EQ(poll(&waiting, 1, kFrameWaitMilliseconds), 1) << "the bridge did not connect";
        m_deviceEnd = accept(m_listener, nullptr, nullptr);
        ASSERT_GE(m_deviceEnd, 0);
    }

    bool ReadByte(uint8_t& byte)
    {
        pollfd waiting{m_deviceEnd, POLLIN, 0};
        return poll(&waiting, 1, kFrameWaitMilliseconds) == 1 && read(m_deviceEnd, &byte, 1) == 1;
    }

    // One request frame: its start, then every 0x90 after it doubled on the line.
    bool ReadRequest(SRequest& request)
    {
        uint8_t byte = 0;
        uint8_t previous = 0;
        do
        {
            previous = byte;
            if (!ReadByte(byte))
            {
                return false;
            }
        } while (previous != CZeltoSerialV2Frame::kDle || byte != CZeltoSerialV2Frame::kStx);
        Bytes body;
        size_t size = 2;
        while (body.size() < size)
        {
            if (!ReadByte(byte) ||
                (byte == CZeltoSerialV2Frame::kDle && (!ReadByte(byte) || byte != CZeltoSerialV2Frame::kDle)))
            {
                return false;
            }
            body.push_back(byte);
            if (body.size() == 2)
            {
                size = 2 + 2 * size_t{body[1]} + CZeltoSerialV2Frame::kCrcSize;
            }
        }
        request.opCode = body[0];
        request.data.assign(body.begin() + 2, body.end() - CZeltoSerialV2Frame::kCrcSize);
        return true;
    }

    void Answer(Bytes data)
    {
        CZeltoSerialV2Frame frame;
        uint8_t len = 0;
        uint16_t crc = 0;
        ASSERT_TRUE(frame.Build(0x00, &len, &data, &crc));
        const Bytes& bytes = frame.GetBytes();
        ASSERT_EQ(write(m_deviceEnd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    CTemporarySettingsRoot m_root;
    std::string m_folder;
    std::unique_ptr<CSysfsFixture> m_tree;
    std::unique_ptr<CStandinFtdiDevices> m_ftdi;
    int m_listener = -1;
    int m_deviceEnd = -1;
};
} // namespace

TEST_P(NodeByteOnTheWireTest, ARequestCarriesZeroUntilTheHostSetsANodeIdAndThenTheIdSet)
{
    // ReadObject: node byte, index low and high byte, subindex.
    SRequest request = ReadDeviceType();
    EXPECT_EQ(request.opCode, 0x60);
    EXPECT_EQ(request.data, (Bytes{0x00, 0x00, 0x10, 0x00}));

    for (const DWORD nodeId : {5u, 0x7Fu})
    {
        DWORD code = 0xABCD;
        ASSERT_TRUE(KMX2_SetNodeId(m_handle, nodeId, &code)) << std::hex << code;
        request = ReadDeviceType();
        EXPECT_EQ(request.data, (Bytes{static_cast<uint8_t>(nodeId), 0x00, 0x10, 0x00})) << nodeId;
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, NodeByteOnTheWireTest, ::testing::ValuesIn(kRoutes), RouteName);
