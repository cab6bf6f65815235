/*
 * The thread and process ids are compared with the kernel's own answers, on two threads and in a
 * forked child.
 */
#include "core/platform/DvxCurrentIds.h"

#include <gtest/gtest.h>

#include <thread>

#include <sys/wait.h>
#include <unistd.h>

TEST(DvxCurrentIds, TheKeptIdsAreTheKernelsForEachThread)
{
    EXPECT_EQ(DvxGetCurrentThreadId(), static_cast<uint32_t>(::gettid()));
    EXPECT_EQ(DvxGetCurrentProcessId(), static_cast<uint32_t>(::getpid()));
    uint32_t other = 0;
    uint32_t kernelOther = 0;
    std::thread([&] {
        other = DvxGetCurrentThreadId();
        kernelOther = static_cast<uint32_t>(::gettid());
    }).join();
    EXPECT_EQ(other, kernelOther);
    EXPECT_NE(other, DvxGetCurrentThreadId());
}

// A child made by fork runs on a copy of this thread: it must not answer its parent's ids.
TEST(DvxCurrentIds, AForkedChildReadsItsOwnIds)
{
    // Both ids are read before the fork, so any value kept by the parent is copied into the child.
    ASSERT_NE(DvxGetCurrentThreadId(), 0u);
    ASSERT_NE(DvxGetCurrentProcessId(), 0u);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The child reports through its exit status and leaves by _exit, which skips the exit
        // handlers and buffers copied from the parent.
        const bool own = DvxGetCurrentProcessId() == static_cast<uint32_t>(::getpid()) &&
                         DvxGetCurrentThreadId() == static_cast<uint32_t>(::gettid());
        ::_exit(own ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
