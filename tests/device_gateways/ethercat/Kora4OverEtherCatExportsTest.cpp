// The exports on "EtherCAT-CoE" end to end: KMX2_OpenDevice("KORA4", "EtherCAT-CoE", "lo",
// "ETH0") against the simulator's Kora4 slave, objects of 1 to 1000 bytes each way through the
// default 16-byte mailboxes (7 data bytes a segment), and the capture as tshark shows it.
#include "api/Tarvex.h"
#include "tests/device_gateways/ethercat/Kora4EtherCatSimulator.h"

#include <gtest/gtest.h>

namespace
{
class Kora4OverEtherCatExports : public CKora4EtherCatSimulator
{
protected:
    void TearDown() override
    {
        KMX2_CloseAllDevices(nullptr);
        CKora4EtherCatSimulator::TearDown();
    }

    // The Kora4 opened on the loopback adapter, with answers waited for longer than the port's
    // 100 ms: a sanitizer build on a loaded machine may not run the simulator for that long.
    void Open()
    {
        char deviceName[] = "KORA4";
        char stack[] = "EtherCAT-CoE";
        char interfaceName[] = "lo";
        char port[] = "ETH0";
        m_device = KMX2_OpenDevice(deviceName, stack, interfaceName, port, &m_code);
        ASSERT_NE(m_device, nullptr) << std::hex << m_code;
        ASSERT_TRUE(KMX2_SetProtocolStackSettings(m_device, 0, 1000, &m_code)) << std::hex << m_code;
    }

    HANDLE m_device = nullptr;
    DWORD m_code = 0;
};
}

TEST_F(Kora4OverEtherCatExports, ObjectsOfOneTo1000BytesEachWayThroughTheDefaultMailboxes)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    HANDLE handle = m_device;
    DWORD code = 0;
    for (const DWORD size : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 10u, 14u, 15u, 59u, 255u, 256u, 999u, 1000u})
    {
        SCOPED_TRACE(size);
        std::vector<BYTE> data = TestPattern(size, size);
        DWORD written = 0;
        ASSERT_TRUE(KMX2_SetObject(handle, kDomainIndex, 0, data.data(), size, &written, &code)) << std::hex << code;
        EXPECT_EQ(written, size);
        std::vector<BYTE> readBack(size, 0xEE);
        DWORD read = 0;
        ASSERT_TRUE(KMX2_GetObject(handle, kDomainIndex, 0, readBack.data(), size, &read, &code)) << std::hex << code;
        EXPECT_EQ(read, size);
        EXPECT_EQ(readBack, data);
    }
    // The identity object, expedited.
    DWORD vendorId = 0;
    DWORD read = 0;
    ASSERT_TRUE(KMX2_GetObject(handle, 0x1018, 1, &vendorId, 4, &read, &code)) << std::hex << code;
    EXPECT_EQ(vendorId, kVendorId);
    EXPECT_TRUE(KMX2_CloseDevice(handle, &code)) << std::hex << code;

    std::vector<std::vector<std::string>> rows;
    if (!DecodeCapture({"ecat.cmd", "ecat.adp", "ecat.ado", "ecat_mailbox.length", "ecat_mailbox.coe.sdoreq",
                        "ecat_mailbox.coe.sdoccsds.size", "ecat_mailbox.coe.sdoccsds.lastseg"},
                       rows))
    {
        GTEST_SKIP() << "tshark is not installed (scripts/install-deps installs it)";
    }
    // Requests by FPWR into the write mailbox at 0x1000, polls by FPRD from 0x1080 (and of the
    // read mailbox's status at 0x080D), at the station address (0: no "StationId", the slave's
    // address after start); with 16-byte mailboxes every request has mailbox length 10.
    size_t lastSegmentsOfThree = 0;
    for (const auto& row : rows)
    {
        const bool request = row[0] == "0x05";
        ASSERT_TRUE(request || row[0] == "0x04") << row[0];
        EXPECT_EQ(row[1], "0x0000");
        EXPECT_TRUE(request ? row[2] == "0x1000" : row[2] == "0x1080" || row[2] == "0x080d") << row[2];
        if (request)
        {
            EXPECT_EQ(row[3], "10");
            // Download segments (ccs 0): the objects of 10, 59 and 255 bytes end with 3 bytes, n = 4.
            lastSegmentsOfThree += row[4] == "0" && row[5] == "4" && row[6] == "1" ? 1 : 0;
        }
    }
    EXPECT_EQ(lastSegmentsOfThree, 3u);
}

TEST_F(Kora4OverEtherCatExports, ACountOtherThanTheObjectsSizeGivesTheBytesReceived)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    HANDLE handle = m_device;
    DWORD code = 0;
    const std::vector<BYTE> domain = TestPattern(1000, 7);
    DWORD written = 0;
    ASSERT_TRUE(KMX2_SetObject(handle, kDomainIndex, 0, const_cast<BYTE*>(domain.data()), 1000, &written, &code))
        << std::hex << code;
    BYTE controlword[] = {0x06, 0x00};
    ASSERT_TRUE(KMX2_SetObject(handle, 0x6040, 0, controlword, 2, &written, &code)) << std::hex << code;
    const std::string name = "Kora4 Simulator";
    const struct
    {
        WORD index;
        DWORD count;
        std::vector<BYTE> object;
    } cases[] = {
        // The controlword of 2 bytes into 4.
        {0x6040, 4, {0x06, 0x00}},
        // The 15-byte name into 16 and into 64.
        {0x1008, 16, std::vector<BYTE>(name.begin(), name.end())},
        {0x1008, 64, std::vector<BYTE>(name.begin(), name.end())},
        {kDomainIndex, 1200, domain},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(std::to_string(item.index) + " into " + std::to_string(item.count));
        std::vector<BYTE> buffer(item.count, 0xEE);
        DWORD read = 0;
        ASSERT_TRUE(KMX2_GetObject(handle, item.index, 0, buffer.data(), item.count, &read, &code)) << std::hex << code;
        EXPECT_EQ(read, item.object.size());
        EXPECT_TRUE(std::equal(item.object.begin(), item.object.end(), buffer.begin()));
        if (item.count <= 4)
        {
            // The expedited answer's bytes the object does not fill are zero.
            EXPECT_EQ(std::vector<BYTE>(buffer.begin() + item.object.size(), buffer.end()),
                      std::vector<BYTE>(item.count - item.object.size(), 0));
        }
    }
    EXPECT_TRUE(KMX2_CloseDevice(handle, &code)) << std::hex << code;
}
