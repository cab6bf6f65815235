/*
 * Runs an advisory lock on a file through its three results: acquired, timed out and failed. The
 * fixture opens one temporary file twice, and the tests let one descriptor hold the lock while the
 * other tries for it. The last test moves the waiting descriptor to its own thread, so that the
 * release happens while the wait is under way.
 */
#include "core/platform/DvxClock.h"
#include "core/platform/DvxSyncObject.h"
#include "core/platform/FileLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

namespace
{
// One lock file opened twice: two descriptors whose flocks exclude each other, as two processes'.
class FileLockFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char path[] = "/tmp/file-lock-test-XXXXXX";
        // mkstemp writes the chosen name into the array, which is why the path is a writable array
        // and not a pointer to a literal.
        const int created = mkstemp(path);
        ASSERT_GE(created, 0);
        close(created);
        m_path = path;
        // Two separate open calls are needed: a descriptor made with dup would share the first
        // one's lock and never be excluded by it.
        m_first = open(path, O_RDWR | O_CLOEXEC);
        m_second = open(path, O_RDWR | O_CLOEXEC);
        ASSERT_GE(m_first, 0);
        ASSERT_GE(m_second, 0);
    }

    void TearDown() override
    {
        close(m_first);
        close(m_second);
        unlink(m_path.c_str());
    }

    // The wait is counted from the tick read here, at the moment of the call; a timeout of 0 makes
    // a single try.
    static CFileLock::EResult TryLock(int descriptor, uint32_t timeout)
    {
        return CFileLock::Acquire(descriptor, CDvxClock::GetTickCount(), timeout);
    }

    std::string m_path;
    int m_first = -1;
    int m_second = -1;
};

class FileLock : public FileLockFixture
{
};
class FileLockConcurrency : public FileLockFixture
{
};
}

TEST_F(FileLock, HolderExcludesOthersUntilItReleases)
{
    ASSERT_EQ(TryLock(m_first, 0), CFileLock::EResult::Acquired);
    EXPECT_EQ(TryLock(m_second, 0), CFileLock::EResult::TimedOut);
    EXPECT_EQ(TryLock(m_second, 30), CFileLock::EResult::TimedOut);
    CFileLock::Release(m_first);
    EXPECT_EQ(TryLock(m_second, 0), CFileLock::EResult::Acquired);
    EXPECT_EQ(TryLock(m_first, 0), CFileLock::EResult::TimedOut);
    CFileLock::Release(m_second);
}

TEST_F(FileLock, DescriptorThatIsNoFileFails)
{
    EXPECT_EQ(TryLock(-1, 0), CFileLock::EResult::Failed);
    // An endless timeout must not turn a bad descriptor into an endless wait.
    EXPECT_EQ(TryLock(-1, kDvxInfinite), CFileLock::EResult::Failed);
}

TEST_F(FileLockConcurrency, WaiterTakesTheLockWhenTheHolderReleasesIt)
{
    for (const uint32_t timeout : {uint32_t{20000}, kDvxInfinite})
    {
        SCOPED_TRACE(timeout);
        ASSERT_EQ(TryLock(m_first, 0), CFileLock::EResult::Acquired);
        auto waiter = std::async(std::launch::async, [this, timeout] { return TryLock(m_second, timeout); });
        // No result after 150 ms means that the waiter is still blocked by the first descriptor.
        EXPECT_EQ(waiter.wait_for(150ms), std::future_status::timeout);
        CFileLock::Release(m_first);
        // The 10 s limit is shorter than the finite timeout of 20000 ms, so a result in time comes
        // from the release and not from the timeout running out.
        ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(waiter.get(), CFileLock::EResult::Acquired);
        EXPECT_EQ(TryLock(m_first, 0), CFileLock::EResult::TimedOut);
        CFileLock::Release(m_second);
    }
}
