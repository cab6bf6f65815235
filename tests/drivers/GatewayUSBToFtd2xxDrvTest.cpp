// The USB port and its FTDI gateway on the stand-in bridge library's scripted mode: what the
// commands and the settings make of the driver calls (62-byte pieces, three failed reads in a row,
// the accepted baud rates, change-only settings, the receive-queue flush), the cache's records
// that cannot be opened, and a gateway destroyed with its device open. The device sits in a
// fixture USB tree and in the stand-in's list, so that the listing pairs the two.
#include "drivers/gateways/GatewayUSBToFtd2xxDrv.h"

#include "core/error/ErrorCodes.h"
#include "core/settings/DvxUserSettings.h"
#include "drivers/ports/Port_USB.h"
#include "drivers/usb/Ftd2xxDeviceInfo.h"
#include "drivers/usb/UsbTree.h"
#include "interface/Command_I_USB.h"
#include "interface/UsbDeviceIdList.h"
#include "interface/UsbDeviceInfoHandling.h"
#include "support/StandinFtdiDevices.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/drivers/usb/SysfsFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Calls = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Given to the cache in SetUp and found again in the record of an open device as the instance that
// holds it.
constexpr int32_t kInstanceKey = 0x5F7D0001;
constexpr const char* kSerialNumber = "FT12AB34";
// Decimal 33, the number in the first entry of kOpenCalls; change both together.
constexpr unsigned kLocationId = 0x21;

// What an open with the defaults sends: time-outs, line configuration, baud rate, flush.
const Calls kOpenCalls = {"FT_OpenEx location 33",  "FT_SetTimeouts 100 200",       "FT_SetDataCharacteristics 8 0 0",
                          "FT_SetFlowControl 0 0 0", "FT_SetLatencyTimer 1",         "FT_SetUSBParameters 4096 4096",
                          "FT_SetBaudRate 1000000",  "FT_GetStatus 0"};

// Two upper-case digits a byte without separators, the form the script's read lines take: 0, 1, 2
// become 000102. The buffer holds the two digits and the closing zero.
std::string Hex(const Bytes& bytes)
{
    std::string text;
    char pair[3];
    for (const uint8_t byte : bytes)
    {
        std::snprintf(pair, sizeof(pair), "%02X", byte);
        text += pair;
    }
    return text;
}

// Bytes 0, 1, 2 and so on, starting again at 0 after 255. Up to 256 bytes no value repeats, so a
// lost or doubled piece shows in a comparison.
Bytes Counting(size_t count)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i);
    }
    return bytes;
}

class UsbPortOnStandin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list of ids is shared beyond a single test, and one test compares it as a whole, so
        // it has to start empty.
        ClearIgnoreSerialNumberDevices();
        m_tree.AddBus(1, 4);
        m_tree.AddDevice("1-2", 1, 2, "0403", "6001", kSerialNumber);
        m_tree.AddInterface("1-2:1.0", "ttyUSB0/tty/ttyUSB0");
        // Comes after the device and its interface were added; otherwise a tree read earlier could
        // still be in use when the template lists the devices.
        GetUsbTree().Invalidate();
        m_cache.SetInstanceKey(kInstanceKey);
        m_template.SetDeviceInfoHandling(&m_cache);
        m_template.SetInterfaceName("USB");
    }

    // The device with the script; the port template lists it anew.
    void Plug(const std::string& script)
    {
        m_devices.AddScriptedDevice(kSerialNumber, kLocationId, "0403:6001", script);
        ASSERT_TRUE(m_template.InitGateway("FTD2xx", nullptr));
    }

    // Gives back the code alone; the command stays with the caller, who can still read its return
    // parameters, also after a failure.
    uint32_t Run(CPortBase& port, CCommand_I_USB& command)
    {
        port.ExecuteCommand(&command, 0);
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code;
    }

    // The calls after the open, without the closing FT_Close.
    Calls CallsAfterOpen()
    {
        // Checks that the record starts with the eight calls of kOpenCalls and cuts them off, so
        // that a case lists just what its own action caused.
        Calls calls = m_devices.ReadCalls(kSerialNumber);
        // The size is compared first because std::equal reads as many entries from calls as
        // kOpenCalls has.
        if (calls.size() < kOpenCalls.size() || !std::equal(kOpenCalls.begin(), kOpenCalls.end(), calls.begin()))
        {
            // Does not end the test: the whole record is returned, and the caller's comparison
            // then prints what really happened.
            ADD_FAILURE() << "the open went otherwise";
            return calls;
        }
        calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(kOpenCalls.size()));
        // Taken off at the end of the record alone; a close in the middle of an action would stay
        // and fail the comparison.
        if (!calls.empty() && calls.back() == "FT_Close")
        {
            calls.pop_back();
        }
        return calls;
    }

    // The order of the members matters: they are destroyed from the last to the first, so the port
    // template goes before the cache it points to, and the settings root goes last.
    CTemporarySettingsRoot m_root;
    CSysfsFixture m_tree;
    CStandinFtdiDevices m_devices;
    CUsbDeviceInfoHandling m_cache;
    CPort_USB m_template;
};
} // namespace

// Each case gets a new script and a newly opened port, runs one action, closes the port and
// compares the error code and the calls. The open itself already uses up a queue query, which the
// scripts have to allow for.
TEST_F(UsbPortOnStandin, CommandsAndSettingsBecomeTheseDriverCalls)
{
    struct SCase
    {
        // Also picks the additional checks at the end of the loop, which compare this text; rename
        // it in both places.
        const char* name;
        // One answer a line, handed out in order for its kind of call. With "status 0" and "status
        // 3" the open's flush sees an empty queue, and the reset that follows sees 3 bytes.
        std::string script;
        // Runs on the open port; answers the error code.
        std::function<uint32_t(CPortBase&)> action;
        uint32_t code;
        Calls calls;
    };
    // Shared by the actions and the checks in the loop: the lambdas hold references to them, so
    // they must live as long as the cases do.
    Bytes readBack;
    uint32_t written = 0;
    // Makes an action for a given count. The count is captured by copy because the outer call has
    // long returned when the action runs; a reference to it would dangle.
    const auto write = [&](size_t count) {
        return [&, count](CPortBase& port) {
            CCommand_I_USB command(CCommand_I_USB::kWriteData);
            const Bytes bytes = Counting(count);
            command.SetParameterData(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
            const uint32_t code = Run(port, command);
            // Read after a failure too, so that a case can check what a failed write reports.
            command.GetReturnParameterData(0, &written, sizeof(written));
            return code;
        };
    };
    // The size of readBack comes from the command and not from the count asked for: the read of
    // 100 that breaks off after 40 bytes leaves 40 here.
    const auto read = [&](uint32_t count) {
        return [&, count](CPortBase& port) {
            CCommand_I_USB command(CCommand_I_USB::kReadData);
            command.SetParameterData(0, &count, sizeof(count));
            const uint32_t code = Run(port, command);
            readBack.assign(command.GetReturnParameterLength(0), 0);
            command.GetReturnParameterData(0, readBack.data(), static_cast<uint32_t>(readBack.size()));
            return code;
        };
    };
    // The code is taken from the error info, not from the result of the call, so that it can be
    // compared like that of a command. An open sets 1000000 baud and 100 ms, and the change-only
    // cases are measured against these.
    const auto settings = [](uint32_t baudrate, uint32_t timeout, bool changeOnly) {
        return [=](CPortBase& port) {
            CErrorInfo errorInfo;
            port.SetPortSettings(baudrate, timeout, changeOnly, &errorInfo);
            return errorInfo.GetErrorCode();
        };
    };
    // Needs no argument, so it is an action itself, while the three above make one.
    const auto reset = [](CPortBase& port) {
        CErrorInfo errorInfo;
        port.ResetPort(&errorInfo);
        return errorInfo.GetErrorCode();
    };
    const std::string forty = "read " + Hex(Counting(40)) + "\n";
    // The read of 100 asks for 62 and gets 40, then asks for the missing 60; three empty reads in
    // a row end it. The write of 70 survives two failures: the same 62 bytes are offered a third
    // time, then the remaining 8. The refused 115200 is noticed after the other settings went out,
    // so five calls are recorded and no baud rate. In full, settings end with a flush; change-only
    // sends just what differs.
    const SCase cases[] = {
        {"WriteOf130BytesIn62_62_6", "", write(130), 0, {"FT_Write 62 62", "FT_Write 62 62", "FT_Write 6 6"}},
        {"EmptyDataIsANullPointer", "", write(0), ErrorCode::kNullPointer, {}},
        {"ThirdFailedWriteInARow", "write fail\nwrite fail\nwrite fail\n", write(10), ErrorCode::kUsbWriteData,
         {"FT_Write 10 0", "FT_Write 10 0", "FT_Write 10 0"}},
        {"FailuresNotInARowAreForgiven", "write fail\nwrite fail\n", write(70), 0,
         {"FT_Write 62 0", "FT_Write 62 0", "FT_Write 62 62", "FT_Write 8 8"}},
        // The open's flush must not take the 40 bytes: its query finds the queue empty.
        {"ReadOf100With40ThenSilence", "status 0\n" + forty, read(100), ErrorCode::kUsbReadData,
         {"FT_Read 62 40", "FT_Read 60 0", "FT_Read 60 0", "FT_Read 60 0"}},
        {"ReadOfNothingIsANullPointer", "", read(0), ErrorCode::kNullPointer, {}},
        {"ReadOverTheLargestIsRefusedUnread", "", read(65537), ErrorCode::kBadParameter, {}},
        {"Baud115200RefusedOnAnOpenPort", "", settings(115200, 100, false), ErrorCode::kConfiguringPortSettings,
         {"FT_SetTimeouts 100 200", "FT_SetDataCharacteristics 8 0 0", "FT_SetFlowControl 0 0 0",
          "FT_SetLatencyTimer 1", "FT_SetUSBParameters 4096 4096"}},
        {"Baud38400", "", settings(38400, 100, true), 0, {"FT_SetBaudRate 38400"}},
        {"Baud1041700", "", settings(1041700, 100, true), 0, {"FT_SetBaudRate 1041700"}},
        {"Baud1000000InFull", "", settings(1000000, 100, false), 0,
         {"FT_SetTimeouts 100 200", "FT_SetDataCharacteristics 8 0 0", "FT_SetFlowControl 0 0 0",
          "FT_SetLatencyTimer 1", "FT_SetUSBParameters 4096 4096", "FT_SetBaudRate 1000000", "FT_GetStatus 0"}},
        {"ChangeOnlyWithTheSameValuesSendsNothing", "", settings(1000000, 100, true), 0, {}},
        {"ChangeOnlyWithANewTimeOutSendsOnlyTheTimeOuts", "", settings(1000000, 250, true), 0,
         {"FT_SetTimeouts 250 200"}},
        {"ResetDropsTheReceiveQueue", "status 0\nread 0102\n", reset, 0,
         {"FT_GetStatus 2", "FT_Read 1 1", "FT_Read 1 1"}},
        // The queue says 3, but the bytes never come: the flush ends at the first empty read.
        {"ResetOfAQueueThatNeverDelivers", "status 0\nstatus 3\n", reset, ErrorCode::kResettingPort,
         {"FT_GetStatus 3", "FT_Read 1 0"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Lists the device anew for each script; the clone made next starts from that listing.
        Plug(c.script);
        std::unique_ptr<CPortBase> port = m_template.Clone();
        CErrorInfo errorInfo;
        ASSERT_TRUE(port->OpenPort("USB0", &errorInfo)) << std::hex << errorInfo.GetErrorCode();
        // Both are set to values no case expects, so that nothing left by the case before can pass
        // a check.
        readBack.clear();
        written = 0xFFFF;
        EXPECT_EQ(c.action(*port), c.code) << std::hex << c.code;
        // The port is closed before the calls are read; CallsAfterOpen takes the FT_Close off
        // again.
        EXPECT_TRUE(port->ClosePort(nullptr));
        EXPECT_EQ(CallsAfterOpen(), c.calls);
        // A read that fails still hands over the bytes that came before the silence.
        if (std::string(c.name) == "ReadOf100With40ThenSilence")
        {
            EXPECT_EQ(readBack, Counting(40));
        }
        // The 0 replaces the 0xFFFF set above, so the command does report a length when it refuses
        // its input.
        if (std::string(c.name) == "EmptyDataIsANullPointer")
        {
            EXPECT_EQ(written, 0u);
        }
        if (std::string(c.name) == "ThirdFailedWriteInARow")
        {
            EXPECT_EQ(written, 0u);
        }
    }
}

// The cache is shared by gateways of different drivers. This goes through what a gateway may list
// and open from it, and how the record of a device changes while the port is open.
TEST_F(UsbPortOnStandin, TheCacheTellsWhoHoldsTheDeviceAndWhichRecordsOpen)
{
    // A record of another driver under USB3, as another USB gateway left it in the shared cache.
    {
        CDvxUserSettings key(CUsbDeviceInfoHandling::GetKeyPath() + "\\3 HidDeviceInfo", true);
        ASSERT_TRUE(key.WriteString("", "USB3"));
        ASSERT_TRUE(key.WriteString("PortChain", "1-4"));
    }
    Plug("");
    std::vector<CStdStr> names;
    // The foreign record is in the cache but is not offered: the gateway names just the device of
    // its own driver.
    ASSERT_TRUE(m_template.GetPortNames(&names, nullptr));
    EXPECT_EQ(names, std::vector<CStdStr>{"USB0"});
    std::unique_ptr<CPortBase> port = m_template.Clone();
    // USB3 has a record, but one of another driver; USB7 has none. Both are refused with the same
    // code.
    for (const char* portName : {"USB3", "USB7"})
    {
        CErrorInfo errorInfo;
        EXPECT_FALSE(port->OpenPort(portName, &errorInfo)) << portName;
        EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kOpeningPort) << portName;
    }
    // The refusal comes from the cache alone: not even an FT_OpenEx reached the driver.
    EXPECT_TRUE(m_devices.ReadCalls(kSerialNumber).empty());

    // Open: held by this process and instance; closed: free again.
    ASSERT_TRUE(port->OpenPort("USB0", nullptr));
    // The clone and m_cache work on the same record, so the cache shows the holder as soon as the
    // port is open.
    EXPECT_TRUE(port->IsPortOpen("USB0", nullptr));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), getpid());
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByInstance(), kInstanceKey);
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetPortChain(), "1-2");
    ASSERT_TRUE(port->ClosePort(nullptr));
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), 0);
    EXPECT_TRUE(m_cache.FindDeviceInfo("USB0")->GetOpenedBy().empty());

    // A gateway destroyed with its device open closes it and gives it free.
    {
        // Used here without a port around it, so the test itself sets the filter and lists the
        // names before the open. The end of the block runs the destructor, and no ClosePort comes
        // before it.
        CGatewayUSBToFtd2xxDrv gateway;
        gateway.SetDeviceInfoHandling(&m_cache);
        ASSERT_TRUE(gateway.SetDeviceFilter("FTD2xx", ""));
        ASSERT_TRUE(gateway.ReadPortNames());
        ASSERT_TRUE(gateway.OpenPort("USB0", nullptr));
        EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), getpid());
    }
    // The earlier ClosePort left an FT_Close as well, but the second open was recorded after it;
    // the last entry can only come from the destructor.
    EXPECT_EQ(m_devices.ReadCalls(kSerialNumber).back(), "FT_Close");
    EXPECT_EQ(m_cache.FindDeviceInfo("USB0")->GetOpenedByProcess(), 0);
    EXPECT_TRUE(m_cache.FindDeviceInfo("USB0")->GetOpenedBy().empty());
}

// While the port is closed, settings are stored without being checked against the driver's rates.
// The open applies them and fails there, with the code that an open port gives at once for the
// same rate.
TEST_F(UsbPortOnStandin, ABaudRateStoredWhileClosedFailsTheNextOpen)
{
    Plug("");
    std::unique_ptr<CPortBase> port = m_template.Clone();
    CErrorInfo errorInfo;
    EXPECT_TRUE(port->SetPortSettings(115200, 100, false, &errorInfo));
    EXPECT_FALSE(port->OpenPort("USB0", &errorInfo));
    // The failed open reports the settings as the cause, not kOpeningPort.
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kConfiguringPortSettings);
    // Nothing stays open.
    EXPECT_EQ(m_devices.ReadCalls(kSerialNumber).back(), "FT_Close");
}

// The first word of the text chooses the gateway, whatever follows it becomes the device filter,
// and blanks around it are dropped. Along the way the chosen drivers fill the shared list of ids,
// which is compared at the end.
TEST_F(UsbPortOnStandin, TheDriverTextChoosesTheGatewayAndItsDeviceIds)
{
    struct SCase
    {
        const char* text;
        // Expected of InitGateway and of GetDeviceFilter alike: a port whose text was refused has
        // no filter to tell.
        bool result;
        const char* driverName;
        const char* deviceFilter;
    };
    const SCase cases[] = {
        {"  hid  ", true, "hid", ""},
        {"FTD2xx VID_0403&PID_6001 VID_0403&PID_A8B0", true, "FTD2xx", "VID_0403&PID_6001 VID_0403&PID_A8B0"},
        {"mcp", true, "mcp", ""},
        {"CDC", true, "CDC", ""},
        {"RS232", false, nullptr, nullptr},
        {"   ", false, nullptr, nullptr},
        {"", false, nullptr, nullptr},
    };
    // Without InitGateway on the template, which would register ids of its own and upset the list
    // compared below; the ports in the loop do the listing.
    m_devices.AddScriptedDevice(kSerialNumber, kLocationId, "0403:6001", "");
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A new port for each text, so that a refused text can't lean on the gateway of the case
        // before.
        CPort_USB port;
        port.SetDeviceInfoHandling(&m_cache);
        EXPECT_EQ(port.InitGateway(c.text, nullptr), c.result);
        CStdStr driverName;
        CStdStr deviceFilter;
        EXPECT_EQ(port.GetDeviceFilter(&driverName, &deviceFilter), c.result);
        // The refused cases have null pointers as expected texts and no gateway to ask, so they
        // must stop here.
        if (!c.result)
        {
            continue;
        }
        EXPECT_EQ(driverName, c.driverName);
        EXPECT_EQ(deviceFilter, c.deviceFilter);
        CParameterSet* settings = port.GetGateway()->GetParameterSet();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->GetEntryCount(), 2u);
        // Only the FTDI bridge is in the tree.
        std::vector<CStdStr> names;
        ASSERT_TRUE(port.GetPortNames(&names, nullptr));
        // CompareNoCase gives 0 for equal texts, so the list may be empty for the other drivers
        // and must not be for FTD2xx.
        EXPECT_EQ(names.empty(), driverName.CompareNoCase("FTD2xx") != 0);
    }
    // Collected over the whole loop: six ids from hid, two from FTD2xx, three from mcp and one
    // from CDC, in the order of the cases. The refused texts add none. The comparison goes by
    // position, so a new or moved case changes the expected list too.
    std::vector<SUsbDeviceId> ids;
    GetIgnoreSerialNumberDevices(ids);
    // Each driver registers its default ids under the name it was given.
    const std::vector<SUsbDeviceId> expected = {
        {"hid", 0x1234, 0x7E01}, {"hid", 0x1234, 0x6E01},    {"hid", 0x1234, 0x1C01},    {"hid", 0x1234, 0x3B01},
        {"hid", 0x1234, 0x4E01}, {"hid", 0x1234, 0x5E01},    {"FTD2xx", 0x0403, 0x6001}, {"FTD2xx", 0x0403, 0xA8B0},
        {"mcp", 0x04D8, 0x00DE}, {"mcp", 0x1234, 0x2D01},    {"mcp", 0x1234, 0x0000},    {"CDC", 0x1234, 0xF001}};
    EXPECT_EQ(ids, expected);
    // The command information lists the read command first.
    CPort_USB port;
    // This port was never given a driver text; the command information is there without a gateway.
    CStdStr info;
    ASSERT_TRUE(port.GetCommandInfo(&info));
    EXPECT_LT(info.find("USB ReadData"), info.find("USB WriteData"));
}
