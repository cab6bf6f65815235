// The exports on the CANopen route end to end: the simulator's Kora4 node 5 on the simulated CAN
// bus, reached through the stand-in adapter of every vendor (IXXAT, Vector, Kvaser, NI-XNET and NI-CAN)
// with KMX2_OpenDevice on "CANopen" and
// KMX2_SetNodeId. Objects of 1 to 1000 bytes are written and read back (the longer ones, and the
// ones whose expedited read is refused, by segmented SDO transfers), a device abort comes back as
// the device's code, and the handle starts with the family's default time-out.
#include "api/Tarvex.h"

#include "tests/device_gateways/Kora4OverCanOpenDevice.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/ExportsCanNodeFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr WORD kDomainIndex = 0x2201;
constexpr DWORD kNodeId = 5;

class Kora4OverCanOpenExports : public CExportsOnCanNodeTest
{
protected:
    void SetUp() override
    {
        StartNode("kora4.sim",
                  GetKora4ModelText("Object 0x2200 1 UInt8 rw 0\n"
                                    "Object 0x2201 0 Domain rw hex: size=1000\n"
                                    "Object 0x2202 0 UInt32 rw 0\n"),
                  kNodeId);
    }

    HANDLE Open() { return OpenKora4OverCanOpen(GetParam().interfaceName, GetParam().portName, kNodeId); }
};
}

TEST_P(Kora4OverCanOpenExports, ObjectsOfOneTo1000BytesEachWay)
{
    HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectObjectsTravelWhole(
        handle, kDomainIndex, {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 13u, 14u, 15u, 255u, 256u, 999u, 1000u}));

    // A one-byte object, and an object the node does not have.
    BYTE value = 0x5A;
    DWORD count = 0;
    DWORD code = 0;
    ASSERT_TRUE(KMX2_SetObject(handle, 0x2200, 1, &value, 1, &count, &code)) << std::hex << code;
    BYTE readValue = 0;
    ASSERT_TRUE(KMX2_GetObject(handle, 0x2200, 1, &readValue, 1, &count, &code)) << std::hex << code;
    EXPECT_EQ(readValue, 0x5A);
    BYTE buffer[4] = {};
    EXPECT_FALSE(KMX2_GetObject(handle, 0x5FFF, 0, buffer, sizeof(buffer), &count, &code));
    EXPECT_EQ(code, 0x06020000u);
    EXPECT_TRUE(KMX2_CloseDevice(handle, &code)) << std::hex << code;
}

// Once the first calls have made what the route keeps, a 4-byte write and read (expedited SDO
// transfers) allocate nothing on the calling thread, however many answers the adapter's receive
// queue has taken in and handed out by then.
TEST_P(Kora4OverCanOpenExports, AFourByteReadOrWriteAfterTheFirstAllocatesNothing)
{
    HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    DWORD value = 0;
    const auto writeAndRead = [&](DWORD written) {
        DWORD count = 0;
        DWORD code = 0;
        return KMX2_SetObject(handle, 0x2202, 0, &written, sizeof(written), &count, &code) && count == 4 &&
               KMX2_GetObject(handle, 0x2202, 0, &value, sizeof(value), &count, &code) && count == 4 &&
               value == written;
    };
    ASSERT_TRUE(writeAndRead(1));
    ASSERT_TRUE(writeAndRead(2));
    const AllocationCount::CWatch watch;
    size_t failed = 0;
    for (DWORD round = 0; round < 100; ++round)
    {
        failed += writeAndRead(0x01020300 + round) ? 0 : 1;
    }
    EXPECT_EQ(watch.Count(), 0u);
    EXPECT_EQ(failed, 0u);
}

// An open of the only handle builds the whole communication model and its close deletes it again;
// the commands and parameters of that model are cheap to build: an open plus close (after a
// first one, which loads what the process keeps) stays far below the tens of thousands of heap
// allocations the calling thread once made for it.
TEST_P(Kora4OverCanOpenExports, AnOpenPlusCloseOfTheOnlyHandleAllocatesFewerThan20000Times)
{
    HANDLE first = Open();
    ASSERT_NE(first, nullptr);
    DWORD code = 0;
    ASSERT_TRUE(KMX2_CloseDevice(first, &code)) << std::hex << code;

    const AllocationCount::CWatch watch;
    HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(KMX2_CloseDevice(handle, &code)) << std::hex << code;
    EXPECT_LT(watch.Count(), 20000u);
}

// The handle starts with the family's default time-out of the interface, 500 ms, not with the one
// the adapter's channel had before it was opened (the bit rate is the channel's).
TEST_P(Kora4OverCanOpenExports, TheHandleStartsWithTheDefaultTimeout)
{
    HANDLE handle = Open();
    ASSERT_NE(handle, nullptr);
    DWORD timeout = 0;
    DWORD code = 0;
    ASSERT_TRUE(KMX2_GetProtocolStackSettings(handle, nullptr, &timeout, &code)) << std::hex << code;
    EXPECT_EQ(timeout, 500u);
}

INSTANTIATE_TEST_SUITE_P(Vendors, Kora4OverCanOpenExports,
                         ::testing::Values(SCanAdapter{"IXXAT", "IXXAT_USB-to-CAN V2 0", "CAN0"},
                                           SCanAdapter{"Vector", "Vector_VN1610 Channel 1", "CAN0"},
                                           SCanAdapter{"Kvaser", "Kvaser_Leaf Light v2 0", "CAN0"},
                                           SCanAdapter{"NiXnet", "NI_PCI-8512 0", "CAN1"},
                                           SCanAdapter{"NiCan", "NI_PCI-CAN 1", "CAN0"}),
                         CanAdapterVendor);
