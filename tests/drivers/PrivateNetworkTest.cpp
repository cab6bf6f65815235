// The network of its own that a test program with EtherCAT-on-loopback tests runs on: entered as
// root (as CI runs), apart from the network of the program that started the tests, and then the
// machine-wide lock of the loopback port is not waited for.
#include "tests/support/LoopbackUdpLock.h"
#include "tests/support/PrivateNetwork.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace
{
std::string NetworkOf(const std::string& process)
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + process + "/ns/net", error).string();
}
}

TEST(PrivateNetwork, TheTestProcessRunsOnANetworkOfItsOwn)
{
    if (::geteuid() == 0)
    {
        EXPECT_TRUE(CPrivateNetwork::IsEntered());
    }
    if (!CPrivateNetwork::IsEntered())
    {
        GTEST_SKIP() << "no network namespace here: the loopback tests take turns";
    }
    const std::string own = NetworkOf("self");
    ASSERT_FALSE(own.empty());
    EXPECT_NE(own, NetworkOf(std::to_string(::getppid())));
}

TEST(PrivateNetwork, TheLoopbackPortIsNotWaitedForWhileAnotherProgramHoldsTheMachineWideLock)
{
    if (!CPrivateNetwork::IsEntered())
    {
        GTEST_SKIP() << "no network namespace here: the loopback tests take turns";
    }
    // A lock of its own open file is another holder, as another program's would be.
    const int other = ::open(CLoopbackUdpLock::kPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(other, 0);
    const bool held = ::flock(other, LOCK_EX | LOCK_NB) == 0;
    if (held)
    {
        const CLoopbackUdpLock lock(std::chrono::seconds(0));
        EXPECT_TRUE(lock.IsLocked());
    }
    ::close(other);
    if (!held)
    {
        GTEST_SKIP() << "another program holds the machine-wide lock";
    }
}
