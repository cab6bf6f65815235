// The FTDI driver handle over the stand-in bridge library: the listing that pairs the USB tree
// (a fixture sysfs tree) with the library's list, the checks before each call, the accepted baud
// rates, reads that deliver nothing, a library without its optional entry points or without the
// library at all, and the system-wide listing lock, which dies with a holder that dies.
#include "drivers/handles/DvxFtd2xxHndl.h"

#include "core/platform/DvxSemaphore.h"
#include "drivers/usb/Ftd2xxDeviceInfo.h"
#include "drivers/usb/UsbTree.h"
#include "support/StandinFtdiDevices.h"
#include "tests/drivers/usb/SysfsFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
// One listed record as text: class, chain, serial number and location id.
std::string Describe(const CUsbDeviceInfo& record)
{
    const auto* ftdi = dynamic_cast<const CFtd2xxDeviceInfo*>(&record);
    return std::string(ftdi != nullptr ? "ftdi " : "usb ") + record.GetPortChain() + " " +
           record.GetSerialNumber() + (ftdi != nullptr ? " " + std::to_string(ftdi->GetLocationId()) : "");
}

std::vector<std::string> List(CDvxFtd2xxHndl& handle, uint16_t productId, int isFtdiDevice, bool* result = nullptr)
{
    GetUsbTree().Invalidate();
    CUsbDeviceInfoList list;
    const bool listed = handle.GetDeviceInfos(list, 0x0403, productId, isFtdiDevice);
    if (result != nullptr)
    {
        *result = listed;
    }
    std::vector<std::string> texts;
    for (const auto& record : list)
    {
        texts.push_back(Describe(*record));
    }
    return texts;
}

const CFtd2xxDeviceInfo& Record(uint32_t locationId, const char* serialNumber)
{
    static CFtd2xxDeviceInfo record;
    record.Init(CStdStr(), CStdStr(), 0x0403, 0x6001, CStdStr(serialNumber));
    record.SetLocationId(locationId);
    return record;
}

class DvxFtd2xxHndlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tree.AddBus(1, 8);
        m_tree.AddBus(2, 4);
    }

    CSysfsFixture m_tree;
    CStandinFtdiDevices m_devices;
};
} // namespace

TEST_F(DvxFtd2xxHndlTest, ListingPairsTheTreeWithTheLibrarysList)
{
    m_tree.AddDevice("1-3", 1, 2, "0403", "6001", "FT12AB34");
    m_tree.AddDevice("1-4", 1, 3, "0403", "6001", "");
    m_tree.AddDevice("1-5", 1, 4, "0403", "6001", "NOTINLIB");
    m_tree.AddDevice("2-1", 2, 2, "0403", "6001", "TWIN");
    m_tree.AddDevice("2-2", 2, 3, "0403", "6001", "TWIN");
    m_tree.AddDevice("2-3", 2, 4, "0403", "a8b0", "OTHER");
    m_devices.AddScriptedDevice("TWIN", 0x31, "0403:6001", "");
    m_devices.AddScriptedDevice("FT12AB34", 0x21, "0403:6001", "");
    m_devices.AddScriptedDevice("ONLYLIB", 0x41, "0403:6001", "");
    m_devices.AddScriptedDevice("OTHER", 0x51, "0403:a8b0", "");
    CDvxFtd2xxHndl handle;
    ASSERT_TRUE(handle.IsLibraryLoaded()) << "the stand-in must come first on LD_LIBRARY_PATH";

    // The ids of the FTDI route: paired devices become FTDI records with their location id, a
    // tree device without serial number is left out, one the library does not list stays a plain
    // record (also the second TWIN: the library's one TWIN pairs once), and what only the library
    // lists comes last, without chain.
    bool listed = false;
    EXPECT_EQ(List(handle, 0x6001, 1, &listed),
              (std::vector<std::string>{"ftdi 1-3 FT12AB34 33", "usb 1-5 NOTINLIB", "ftdi 2-1 TWIN 49",
                                        "usb 2-2 TWIN", "ftdi  ONLYLIB 65"}));
    EXPECT_TRUE(listed);
    // Ids of another route: the tree's devices as they are, the one without serial number too.
    EXPECT_EQ(List(handle, 0x6001, 0),
              (std::vector<std::string>{"usb 1-3 FT12AB34", "usb 1-4 ", "usb 1-5 NOTINLIB", "usb 2-1 TWIN",
                                        "usb 2-2 TWIN"}));
    EXPECT_EQ(List(handle, 0xA8B0, 1), (std::vector<std::string>{"ftdi 2-3 OTHER 81"}));
}

TEST_F(DvxFtd2xxHndlTest, TwoTreeDevicesOfOneSerialNumberPairWithTwoLibraryRecordsInOrder)
{
    m_tree.AddDevice("1-1", 1, 2, "0403", "6001", "TWIN");
    m_tree.AddDevice("1-2", 1, 3, "0403", "6001", "TWIN");
    // Two lines of the same serial number, as two bridges with equal EEPROMs report.
    std::ofstream(m_devices.GetFolder() + "/devices.txt")
        << "TWIN 0x31 0403:6001 script:" << m_devices.GetFolder() << "/a\n"
        << "TWIN 0x32 0403:6001 script:" << m_devices.GetFolder() << "/b\n";
    CDvxFtd2xxHndl handle;
    EXPECT_EQ(List(handle, 0x6001, 1), (std::vector<std::string>{"ftdi 1-1 TWIN 49", "ftdi 1-2 TWIN 50"}));
}

TEST_F(DvxFtd2xxHndlTest, CallsNeedTheLibraryAndAnOpenDeviceAndAcceptThreeBaudRates)
{
    m_devices.AddScriptedDevice("SCRIPT01", 0x22, "0403:6001", "read silence\nread 41\n");
    CDvxFtd2xxHndl handle;
    uint8_t buffer[8] = {};
    uint32_t count = 0;
    // No device open: error 2, nothing reaches the library.
    EXPECT_FALSE(handle.SetBaudrate(1000000));
    EXPECT_EQ(handle.GetLastError(), CDvxErrorHndl::kPortNotOpen);
    EXPECT_FALSE(handle.CloseDevice());
    // Neither a location id nor a serial number: no open, the error number as it was.
    EXPECT_FALSE(handle.OpenDevice(Record(0, "")));
    EXPECT_EQ(handle.GetLastError(), CDvxErrorHndl::kPortNotOpen);
    // Location id 0 opens by serial number.
    ASSERT_TRUE(handle.OpenDevice(Record(0, "SCRIPT01")));
    EXPECT_TRUE(handle.IsDeviceOpen());
    for (const uint32_t baudrate : {38400u, 1000000u, 1041700u})
    {
        EXPECT_TRUE(handle.SetBaudrate(baudrate)) << baudrate;
    }
    for (const uint32_t baudrate : {115200u, 0u, 1041701u})
    {
        EXPECT_FALSE(handle.SetBaudrate(baudrate)) << baudrate;
    }
    // A read that delivers nothing is a failure for data and a success for one byte.
    EXPECT_FALSE(handle.ReadData(buffer, 8, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(handle.ReadByte(buffer, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(buffer[0], 0x41);
    EXPECT_TRUE(handle.ReadByte(buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(handle.CloseDevice());
    EXPECT_FALSE(handle.IsDeviceOpen());
    EXPECT_EQ(m_devices.ReadCalls("SCRIPT01"),
              (std::vector<std::string>{"FT_OpenEx serial SCRIPT01", "FT_SetBaudRate 38400", "FT_SetBaudRate 1000000",
                                        "FT_SetBaudRate 1041700", "FT_Read 8 0", "FT_Read 1 1", "FT_Read 1 0",
                                        "FT_Close"}));
    EXPECT_EQ(handle.GetStatusText(7), "FT_INVALID_BAUD_RATE");
    EXPECT_EQ(handle.GetStatusText(19), "Unknown");
}

TEST_F(DvxFtd2xxHndlTest, ALibraryWithoutOptionalEntryPointsLoadsAndAMissingOneFailsEverything)
{
    m_devices.AddScriptedDevice("SCRIPT01", 0x22, "0403:6001", "");
    m_tree.AddDevice("1-3", 1, 2, "0403", "6001", "SCRIPT01");
    CDvxFtd2xxHndl minimal("libftd2xx-minimal.so");
    ASSERT_TRUE(minimal.IsLibraryLoaded());
    EXPECT_FALSE(minimal.Rescan());
    EXPECT_FALSE(minimal.ReloadAll());
    EXPECT_TRUE(minimal.OpenDevice(Record(0x22, "")));
    EXPECT_TRUE(minimal.CloseDevice());

    CDvxFtd2xxHndl missing("libzelto-no-such-library.so");
    EXPECT_FALSE(missing.IsLibraryLoaded());
    EXPECT_FALSE(missing.OpenDevice(Record(0x22, "")));
    EXPECT_EQ(missing.GetLastError(), CDvxErrorHndl::kLibraryNotLoaded);
    EXPECT_FALSE(missing.Rescan());
    // The tree alone still lists the devices of other routes.
    EXPECT_EQ(List(missing, 0x6001, 0), std::vector<std::string>{"usb 1-3 SCRIPT01"});
    bool listed = true;
    EXPECT_TRUE(List(missing, 0x6001, 1, &listed).empty());
    EXPECT_FALSE(listed);
}

// The listing lock is a lock file: a listing waits while another process holds it, and goes on
// as soon as that process dies without giving it back.
TEST_F(DvxFtd2xxHndlTest, TheListingLockDiesWithItsHolder)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0)
    {
        CDvxSemaphore lock{CStdStr(CDvxFtd2xxHndlBase::kListingLockName)};
        lock.Lock();
        const char byte = 1;
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    CDvxFtd2xxHndl handle;
    auto listing = std::async(std::launch::async, [&] { return List(handle, 0x6001, 1); });
    EXPECT_EQ(listing.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    kill(holder, SIGKILL);
    int status = 0;
    waitpid(holder, &status, 0);
    ASSERT_EQ(listing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    close(ready[0]);
    close(ready[1]);
}
