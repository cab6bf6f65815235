// The UDP driver handle: the directed broadcast of a subnet; the adapters it is offered; a handle
// never opened, or opened on an adapter that is not there or has no IPv4 address, touches no
// socket; and on the loopback adapter the frame length limit, the receive that never waits, the
// datagram longer than the buffer and the datagrams from outside the adapter's subnet, which are
// dropped.
#include "drivers/handles/DvxSocketHndl.h"

#include "core/settings/TemporarySettingsRoot.h"
#include "drivers/handles/NetworkAdapters.h"
#include "tests/support/LoopbackUdpLock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
uint32_t Address(const char* text)
{
    in_addr address = {};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

TEST(DvxSocketHndlTest, FramesGoToTheDirectedBroadcastOfTheSubnet)
{
    const struct
    {
        const char* address;
        const char* mask;
        const char* broadcast;
    } cases[] = {
        {"192.168.1.20", "255.255.255.0", "192.168.1.255"},
        {"10.1.2.3", "255.255.0.0", "10.1.255.255"},
        {"127.0.0.1", "255.0.0.0", "127.255.255.255"},
        {"172.16.5.9", "255.255.255.252", "172.16.5.11"},
    };
    for (const auto& testCase : cases)
    {
        EXPECT_EQ(GetDirectedBroadcast(Address(testCase.address), Address(testCase.mask)), Address(testCase.broadcast))
            << testCase.address;
    }
    EXPECT_TRUE(IsInSubnet(Address("192.168.1.200"), Address("192.168.1.20"), Address("255.255.255.0")));
    EXPECT_FALSE(IsInSubnet(Address("192.168.2.20"), Address("192.168.1.20"), Address("255.255.255.0")));
}

// The listing takes each adapter's index and hardware type from getifaddrs: it offers the
// adapters of this process's network whose hardware type the kernel gives as Ethernet, under their
// indexes (the test program may run on a network of its own, where that is the loopback adapter
// alone, which is not offered).
TEST(DvxSocketHndlTest, TheListedAdaptersAreTheEthernetAdaptersOfTheNetworkWithTheirIndexes)
{
    CTemporarySettingsRoot settings;
    std::vector<SNetworkAdapter> adapters;
    ASSERT_TRUE(ListNetworkAdapters(adapters));
    std::set<std::string> listed;
    for (const SNetworkAdapter& adapter : adapters)
    {
        listed.insert(adapter.name);
        EXPECT_EQ(adapter.index, if_nametoindex(adapter.name.c_str())) << adapter.name;
    }
    std::set<std::string> ethernet;
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(probe, 0);
    struct if_nameindex* const names = if_nameindex();
    ASSERT_NE(names, nullptr);
    for (const struct if_nameindex* name = names; name->if_index != 0; ++name)
    {
        ifreq request = {};
        std::strncpy(request.ifr_name, name->if_name, IFNAMSIZ - 1);
        if (::ioctl(probe, SIOCGIFHWADDR, &request) == 0 && request.ifr_hwaddr.sa_family == ARPHRD_ETHER)
        {
            ethernet.insert(name->if_name);
        }
    }
    if_freenameindex(names);
    ::close(probe);
    EXPECT_EQ(listed, ethernet);
}

TEST(DvxSocketHndlTest, AHandleWithoutAnOpenAdapterTouchesNoSocket)
{
    const std::vector<SNetworkAdapter> adapters = {{.index = 7, .name = "noaddress"}};
    CDvxSocketHndl handle;
    for (const char* name : {"NoSuchAdapter", "noaddress"})
    {
        EXPECT_FALSE(handle.OpenAdapter(name, adapters)) << name;
    }
    EXPECT_FALSE(handle.OpenAdapter("NoSuchAdapter"));
    EXPECT_FALSE(handle.CloseAdapter());
    const uint8_t frame[4] = {};
    uint32_t sent = 77;
    EXPECT_FALSE(handle.SendFrame(frame, sizeof(frame), &sent));
    EXPECT_EQ(handle.GetLastSocketError(), CDvxSocketHndl::kNoAdapter);
    EXPECT_EQ(sent, 77u);
    uint8_t buffer[16];
    uint32_t received = 77;
    EXPECT_FALSE(handle.ReceiveFrame(buffer, sizeof(buffer), &received));
    EXPECT_EQ(received, 77u);
}

// The handle on a stand-in adapter of the loopback: 127.0.0.1 in the subnet 127.0.0.0/24, so that
// senders bound to 127.0.1.x lie outside it.
class DvxSocketHndlOnLoopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_lock.IsLocked());
        const std::vector<SNetworkAdapter> adapters = {
            {.index = 1, .name = "loop", .address = Address("127.0.0.1"), .mask = Address("255.255.255.0")}};
        ASSERT_TRUE(m_handle.OpenAdapter("loop", adapters)) << m_handle.GetLastSocketError();
    }

    // Sends the bytes to the handle's receive socket from a socket bound to the source address.
    static void SendFrom(const char* source, const std::vector<uint8_t>& bytes)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = Address(source);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)), 0);
        sockaddr_in target = {};
        target.sin_family = AF_INET;
        target.sin_port = htons(CDvxSocketHndl::kPort);
        target.sin_addr.s_addr = Address("127.0.0.1");
        EXPECT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target)),
                  static_cast<ssize_t>(bytes.size()));
        close(fd);
    }

    CLoopbackUdpLock m_lock;
    CDvxSocketHndl m_handle;
};

TEST_F(DvxSocketHndlOnLoopback, FramesUpTo1485BytesAreSent)
{
    EXPECT_EQ(m_handle.GetDestination(), Address("127.0.0.255"));
    const std::vector<uint8_t> frame(1486, 0x5A);
    uint32_t sent = 0;
    EXPECT_TRUE(m_handle.SendFrame(frame.data(), 1485, &sent));
    EXPECT_EQ(sent, 1485u);
    sent = 77;
    EXPECT_FALSE(m_handle.SendFrame(frame.data(), 1486, &sent));
    EXPECT_EQ(m_handle.GetLastSocketError(), CDvxSocketHndl::kFrameTooLong);
    EXPECT_EQ(sent, 77u);
    EXPECT_TRUE(m_handle.CloseAdapter());
    EXPECT_FALSE(m_handle.CloseAdapter());
}

TEST_F(DvxSocketHndlOnLoopback, OnlyDatagramsOfTheSubnetThatFitTheBufferAreTaken)
{
    uint8_t buffer[1472];
    uint32_t received = 77;
    // Nothing waits: true with no bytes, at once.
    EXPECT_TRUE(m_handle.ReceiveFrame(buffer, sizeof(buffer), &received));
    EXPECT_EQ(received, 0u);

    SendFrom("127.0.1.5", {1, 2, 3});
    SendFrom("127.0.0.7", {4, 5});
    ASSERT_TRUE(m_handle.ReceiveFrame(buffer, sizeof(buffer), &received));
    ASSERT_EQ(received, 2u);
    EXPECT_EQ(buffer[0], 4);

    // One byte longer than the buffer: failed, and the next datagram is still there.
    SendFrom("127.0.0.7", std::vector<uint8_t>(1473, 9));
    SendFrom("127.0.0.7", std::vector<uint8_t>(1472, 8));
    EXPECT_FALSE(m_handle.ReceiveFrame(buffer, sizeof(buffer), &received));
    EXPECT_EQ(m_handle.GetLastSocketError(), EMSGSIZE);
    EXPECT_EQ(received, 0u);
    ASSERT_TRUE(m_handle.ReceiveFrame(buffer, sizeof(buffer), &received));
    EXPECT_EQ(received, 1472u);
    EXPECT_EQ(buffer[1471], 8);
}
}
