#include "SysfsFixture.h"

#include "core/platform/DvxClock.h"
#include "drivers/usb/UsbTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Bus 1: an FTDI bridge in port 1 of the root hub (its interface has no device node) and a hub in
// port 3 with a second bridge in its port 2. Bus 2: a hub in port 1 with a HID device in its port
// 4, whose interface has a hidraw node. The kernel lists the entries in no particular order.
class UsbTree : public testing::Test
{
protected:
    UsbTree()
    {
        m_sysfs.AddBus(2, 2);
        m_sysfs.AddHub("2-1", 2, 2, 4);
        m_sysfs.AddDevice("2-1.4", 2, 3, "046d", "c077", "");
        m_sysfs.AddInterface("2-1.4:1.0", "0003:046D:C077.0001/hidraw/hidraw0");
        m_sysfs.AddBus(1, 4);
        m_sysfs.AddHub("1-3", 1, 3, 4);
        m_sysfs.AddInterface("1-3:1.0", "");
        m_sysfs.AddDevice("1-3.2", 1, 4, "0403", "6001", "FT12AB34");
        m_sysfs.AddInterface("1-3.2:1.0", "ttyUSB0/tty/ttyUSB0");
        m_sysfs.AddDevice("1-1", 1, 2, "0403", "6001", "FT000001");
        m_sysfs.AddInterface("1-1:1.0", "");
        CDvxClock::Replace(&m_clock);
    }
    ~UsbTree() override { CDvxClock::Replace(nullptr); }

    // Whether the tree holds a device of that name.
    bool Holds(const CStdStr& name)
    {
        CStdStr path;
        CStdStr serialNumber;
        uint16_t vendorId = 0;
        uint16_t productId = 0;
        return m_tree.FindByName(name, path, vendorId, productId, serialNumber) != 0;
    }

    CSysfsFixture m_sysfs;
    CDvxManualClock m_clock{1000};
    CUsbTree m_tree;
};
}

TEST_F(UsbTree, FindByNameAnswersDevicesByExactPortChainOnly)
{
    ASSERT_TRUE(m_tree.Refresh());
    const struct
    {
        const char* name;
        int answer;
        const char* path;
        uint16_t vendorId;
        uint16_t productId;
        const char* serialNumber;
    } cases[] = {
        // The interface's tty node is the device's path.
        {"1-3-2", 1, "/dev/ttyUSB0", 0x0403, 0x6001, "FT12AB34"},
        {"2-1-4", 1, "/dev/hidraw0", 0x046D, 0xC077, ""},
        // The device's first child node: its own node, no ids.
        {"2-1-4-1", 1, "/dev/hidraw0", 0, 0, ""},
        // An interface without a node: the device's usbfs node.
        {"1-1", 1, "/dev/bus/usb/001/002", 0x0403, 0x6001, "FT000001"},
        // A host controller and its root hub, and a hub, carry the name but answer nothing.
        {"1", 0, nullptr, 0, 0, nullptr},
        {"2-1", 0, nullptr, 0, 0, nullptr},
        {"1-3", 0, nullptr, 0, 0, nullptr},
        {" 1-3-2", 0, nullptr, 0, 0, nullptr},
        {"1-3-2 ", 0, nullptr, 0, 0, nullptr},
        {"1-3.2", 0, nullptr, 0, 0, nullptr},
        {"1-3-3", 0, nullptr, 0, 0, nullptr},
        {"", 0, nullptr, 0, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CStdStr path = "untouched";
        CStdStr serialNumber = "untouched";
        uint16_t vendorId = 0x1111;
        uint16_t productId = 0x2222;
        EXPECT_EQ(m_tree.FindByName(c.name, path, vendorId, productId, serialNumber), c.answer);
        if (c.answer == 0)
        {
            EXPECT_EQ(path, "untouched");
            EXPECT_EQ(serialNumber, "untouched");
            EXPECT_EQ(vendorId, 0x1111);
            EXPECT_EQ(productId, 0x2222);
            continue;
        }
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(vendorId, c.vendorId);
        EXPECT_EQ(productId, c.productId);
        EXPECT_EQ(serialNumber, c.serialNumber);
    }
}

TEST_F(UsbTree, BusesHubsAndDevicesSitInTopologyOrder)
{
    ASSERT_TRUE(m_tree.Refresh());
    m_tree.Lock();
    const auto& buses = m_tree.GetHostControllers();
    ASSERT_EQ(buses.size(), 2u);
    EXPECT_EQ(buses[0]->GetName(), "1");
    const auto* rootHub = dynamic_cast<const CUsbHub*>(buses[0]->GetChildren().at(0).get());
    ASSERT_NE(rootHub, nullptr);
    EXPECT_TRUE(rootHub->IsRootHub());
    EXPECT_EQ(rootHub->GetNumberOfPorts(), 4u);
    EXPECT_EQ(rootHub->GetName(), "1");
    ASSERT_EQ(rootHub->GetChildren().size(), 2u);
    EXPECT_EQ(rootHub->GetChildren()[0]->GetName(), "1-1");
    EXPECT_EQ(rootHub->GetChildren()[1]->GetName(), "1-3");
    EXPECT_EQ(buses[1]->GetChildren().at(0)->GetChildren().at(0)->GetChildren().at(0)->GetName(), "2-1-4");
    m_tree.Unlock();

    std::vector<CStdStr> chains{"stale"};
    ASSERT_TRUE(m_tree.FindPortChainsByVidPid(0x0403, 0x6001, chains));
    EXPECT_EQ(chains, (std::vector<CStdStr>{"1-1", "1-3-2"}));
    // The child nodes have ids 0 and 0.
    ASSERT_TRUE(m_tree.FindPortChainsByVidPid(0, 0, chains));
    EXPECT_EQ(chains, (std::vector<CStdStr>{"1-1-1", "1-3-2-1", "2-1-4-1"}));
}

TEST_F(UsbTree, RescansOnlyAfterTheIntervalOrAnInvalidate)
{
    ASSERT_TRUE(m_tree.Refresh());
    m_sysfs.AddDevice("1-2", 1, 5, "0403", "6001", "FT000002");
    m_clock.Advance(CUsbTree::kRefreshInterval);
    ASSERT_TRUE(m_tree.Refresh());
    EXPECT_FALSE(Holds("1-2"));
    m_clock.Advance(1);
    ASSERT_TRUE(m_tree.Refresh());
    EXPECT_TRUE(Holds("1-2"));

    m_sysfs.Remove("1-2");
    m_tree.Invalidate();
    ASSERT_TRUE(m_tree.Refresh());
    EXPECT_FALSE(Holds("1-2"));
}

TEST_F(UsbTree, TheIntervalHoldsAcrossAWrapOfTheTickCount)
{
    CDvxManualClock nearWrap(0xFFFFFFFFull - 30);
    CDvxClock::Replace(&nearWrap);
    ASSERT_TRUE(m_tree.Refresh());
    m_sysfs.AddDevice("1-2", 1, 5, "0403", "6001", "FT000002");
    // 60 ms later the tick count has wrapped to 29: still within the interval.
    nearWrap.Advance(60);
    ASSERT_LT(CDvxClock::GetTickCount(), 100u);
    ASSERT_TRUE(m_tree.Refresh());
    EXPECT_FALSE(Holds("1-2"));
    nearWrap.Advance(41);
    ASSERT_TRUE(m_tree.Refresh());
    EXPECT_TRUE(Holds("1-2"));
    CDvxClock::Replace(&m_clock);
}

TEST_F(UsbTree, AMissingRootGivesAnEmptyTreeAndAFailedScan)
{
    ASSERT_TRUE(m_tree.Refresh());
    CScopedEnvironmentVariable root(CUsbTreeFactory::kRootVariable, m_sysfs.GetRoot() + "/missing");
    m_tree.Invalidate();
    EXPECT_FALSE(m_tree.Refresh());
    EXPECT_FALSE(Holds("1-1"));
    // Within the interval the failed scan stands.
    root.Restore();
    EXPECT_TRUE(m_tree.Refresh());
    EXPECT_FALSE(Holds("1-1"));
}

TEST(UsbTreeConcurrency, RefreshesInvalidatesAndSearchesFromSeveralThreads)
{
    CSysfsFixture sysfs;
    sysfs.AddBus(1, 4);
    sysfs.AddDevice("1-1", 1, 2, "0403", "6001", "FT000001");
    sysfs.AddInterface("1-1:1.0", "ttyUSB0/tty/ttyUSB0");
    CUsbTree tree;
    std::atomic<int> misses{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&tree, &misses, t] {
            for (int i = 0; i < 25; ++i)
            {
                if (t == 0)
                {
                    tree.Invalidate();
                }
                tree.Refresh();
                CStdStr path;
                CStdStr serialNumber;
                uint16_t vendorId = 0;
                uint16_t productId = 0;
                std::vector<CStdStr> chains;
                tree.FindPortChainsByVidPid(0x0403, 0x6001, chains);
                if (tree.FindByName("1-1", path, vendorId, productId, serialNumber) != 1 || path != "/dev/ttyUSB0" ||
                    chains != std::vector<CStdStr>{"1-1"})
                {
                    ++misses;
                }
            }
        });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(misses, 0);
}
