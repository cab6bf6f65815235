/*
 * Tests a named semaphore of count one that keeps a lock file per name, so that objects, threads
 * and processes using one name exclude each other. The fixture points XDG_RUNTIME_DIR at a fresh
 * folder before a test body builds its semaphores, which keeps each test apart from locks held
 * elsewhere. The name tests do without it, as they only turn text into file names. For the process
 * tests SHolder forks a child that holds the semaphore and is steered through two pipes. Waits on
 * a count that is taken are bounded, so a broken lock fails a check instead of hanging.
 */
#include "core/platform/DvxClock.h"
#include "core/platform/DvxSemaphore.h"
#include "core/platform/DvxSingleLock.h"

#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// Declare it after the clock it installs: locals die in reverse order, so the library is given
// nullptr while the clock still exists.
struct SClockReplacement
{
    explicit SClockReplacement(CDvxClockBase* clock)
    {
        CDvxClock::Replace(clock);
    }
    ~SClockReplacement()
    {
        CDvxClock::Replace(nullptr);
    }
};

// Gives each test a runtime folder of its own.
class DvxSemaphoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, not a pointer to a literal: mkdtemp overwrites the X's with the name
        // it chose.
        char folder[] = "/tmp/dvx-semaphore-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_runtimeFolder = folder;
        setenv("XDG_RUNTIME_DIR", m_runtimeFolder.c_str(), 1);
    }

    void TearDown() override
    {
        // Runs after the locals of the test body are gone, so its semaphores are already closed
        // when the folder is deleted.
        std::filesystem::remove_all(m_runtimeFolder);
    }

    // The lock folder must exist, or directory_iterator throws; call it once a semaphore has been
    // built. The order of the names is unspecified, so compare whole lists only when one file is
    // expected.
    std::vector<std::string> LockFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(CDvxSemaphore::GetLockFolder()))
        {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Put back after the test, which may change or unset it too.
    const CScopedEnvironmentVariable m_savedRuntimeFolder{"XDG_RUNTIME_DIR"};
    std::string m_runtimeFolder;
};

// The three empty fixtures differ only in suite name, which lets a test filter pick the plain,
// thread or process tests separately.
class DvxSemaphore : public DvxSemaphoreFixture
{
};
class DvxSemaphoreConcurrency : public DvxSemaphoreFixture
{
};
class DvxSemaphoreProcess : public DvxSemaphoreFixture
{
};

// Waits a bounded time for one byte. When the child has died, poll still reports the pipe as
// ready, but read returns 0 and the result is false at once; this works because Start closes the
// parent's copy of the write end.
bool WaitForByte(int fd, char expected, int milliseconds)
{
    pollfd request = {fd, POLLIN, 0};
    if (poll(&request, 1, milliseconds) != 1)
    {
        return false;
    }
    char received = 0;
    return read(fd, &received, 1) == 1 && received == expected;
}

// A child process that takes the semaphore, reports 'L', and on the command 'U' releases it
// and reports 'U'. It ends by itself after a while so that it never outlives a failed test.
struct SHolder
{
    pid_t pid = -1;
    int commandFd = -1;
    int reportFd = -1;

    // Call it inside ASSERT_NO_FATAL_FAILURE: an ASSERT in here leaves only this method, not the
    // test. Call it also before the test builds its own semaphore, because fork would hand the
    // child a copy of that open file.
    void Start(const std::string& name)
    {
        int command[2];
        int report[2];
        ASSERT_EQ(pipe(command), 0);
        ASSERT_EQ(pipe(report), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            alarm(20);
            // With its own copy of the write end closed, the child's read returns 0 when the
            // parent goes away, instead of waiting on itself.
            close(command[1]);
            close(report[0]);
            try
            {
                CDvxSemaphore semaphore(name.c_str());
                CDvxSingleLock hold(&semaphore, true);
                if (write(report[1], "L", 1) != 1)
                {
                    // _exit skips the exit handlers and buffered output that the child copied from
                    // the test program; exit would run them a second time.
                    _exit(3);
                }
                char received = 0;
                if (read(command[0], &received, 1) == 1 && received == 'U')
                {
                    // Released before 'U' is reported, so a parent that has read 'U' can count on
                    // the semaphore being free.
                    hold.Unlock();
                    if (write(report[1], "U", 1) != 1)
                    {
                        _exit(3);
                    }
                }
                // Stays alive with the semaphore object still open. A Lock that succeeds in the
                // parent after 'U' is therefore due to Unlock and not to the end of this process.
                pause();
            }
            catch (...)
            {
                // An exception must not leave the child's branch, or the child would go on running
                // the parent's tests.
                _exit(2);
            }
            _exit(0);
        }
        close(command[0]);
        close(report[1]);
        commandFd = command[1];
        reportFd = report[0];
    }

    void Kill()
    {
        // The guard matters: kill with pid -1, the value before Start and after a failed fork,
        // would signal every process the user may signal.
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            int status = 0;
            // Returns once the child has ended and its files are closed, so whatever lock it held
            // is gone when Kill returns. It also leaves no zombie behind.
            waitpid(pid, &status, 0);
            // Makes the destructor's second Kill do nothing; the system may have given the old
            // number to another process.
            pid = -1;
        }
    }

    ~SHolder()
    {
        Kill();
        if (commandFd >= 0)
        {
            close(commandFd);
        }
        if (reportFd >= 0)
        {
            close(reportFd);
        }
    }
};
}

TEST(DvxSemaphoreName, LockFileNamesAreSingleReadableFileNames)
{
    struct SCase
    {
        const char* name;
        const char* fileName;
    };
    // Bytes that are awkward in a file name become '%' and two upper-case hexadecimal digits, byte
    // by byte, so the two bytes C3 A9 give "%C3%A9". Dots stay: ".." is harmless once the suffix
    // makes it "...lock". '%' itself becomes "%25", which is what keeps "a%2Fb" ("a%252Fb") apart
    // from "a/b" ("a%2Fb").
    const SCase cases[] = {
        {"Zelto-UsbDeviceInfoHandling", "Zelto-UsbDeviceInfoHandling.lock"},
        {"Zelto-Ftdi-GetDeviceInfos", "Zelto-Ftdi-GetDeviceInfos.lock"},
        {"Process-0x00001A2B_USB_USB0", "Process-0x00001A2B_USB_USB0.lock"},
        {"Process-0x00001A2B_RS232_/dev/ttyUSB0", "Process-0x00001A2B_RS232_%2Fdev%2FttyUSB0.lock"},
        {"../../etc/passwd", "..%2F..%2Fetc%2Fpasswd.lock"},
        {"..", "...lock"},
        {"", ".lock"},
        {"IXXAT USB-to-CAN\t#1\n", "IXXAT%20USB-to-CAN%09%231%0A.lock"},
        {"100%", "100%25.lock"},
        {"a%2Fb", "a%252Fb.lock"},
        {"\xC3\xA9t\x7F", "%C3%A9t%7F.lock"},
    };
    for (const SCase& test : cases)
    {
        EXPECT_EQ(CDvxSemaphore::GetLockFileName(test.name), test.fileName) << test.name;
    }
    // "a/b" and "a%2Fb" stay distinct.
    EXPECT_NE(CDvxSemaphore::GetLockFileName("a/b"), CDvxSemaphore::GetLockFileName("a%2Fb"));
}

TEST(DvxSemaphoreName, LongNamesAreCutButStayDistinct)
{
    // Each '/' takes three characters once escaped, so the prefix alone needs 1200, far beyond the
    // 255 a file name may have. The two names differ only behind the cut, so the shortened form
    // must still depend on the whole name.
    const std::string prefix(400, '/');
    const CStdStr first = CDvxSemaphore::GetLockFileName(CStdStr(prefix + "first"));
    const CStdStr second = CDvxSemaphore::GetLockFileName(CStdStr(prefix + "second"));
    const CStdStr plain = CDvxSemaphore::GetLockFileName(CStdStr(std::string(300, 'x')));
    for (const CStdStr& name : {first, second, plain})
    {
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(name.find('/'), std::string::npos);
        // No escape is cut in half: every '%' is followed by two hexadecimal digits.
        for (size_t at = name.find('%'); at != std::string::npos; at = name.find('%', at + 1))
        {
            // Must be an ASSERT: the next check reads the two characters after the '%'.
            ASSERT_LE(at + 2, name.size() - 1) << name;
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(name[at + 1])) &&
                        std::isxdigit(static_cast<unsigned char>(name[at + 2])))
                << name;
        }
    }
    EXPECT_NE(first, second);
}

TEST_F(DvxSemaphore, LockFolderIsTheUsersRuntimeFolderElseTmp)
{
    // The environment is read at each call, so the unsetenv below takes effect at once. The user
    // id in the folder name keeps users apart under the shared /tmp.
    EXPECT_EQ(CDvxSemaphore::GetLockFolder(), m_runtimeFolder + "/zelto-locks-" + std::to_string(getuid()));
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(CDvxSemaphore::GetLockFolder(), "/tmp/zelto-locks-" + std::to_string(getuid()));
}

TEST_F(DvxSemaphore, TwoObjectsOfOneNameShareOneCount)
{
    CDvxSemaphore first("Zelto-UsbDeviceInfoHandling");
    CDvxSemaphore second("Zelto-UsbDeviceInfoHandling");
    CDvxSemaphore other("Zelto-Ftdi-GetDeviceInfos");
    EXPECT_FALSE(first.Unlock());
    ASSERT_TRUE(first.Lock(0));
    EXPECT_FALSE(second.Lock(0));
    EXPECT_FALSE(second.Lock(30));
    // Only the object that holds the count can give it back; a failed Unlock must not free it for
    // others.
    EXPECT_FALSE(second.Unlock());
    EXPECT_TRUE(other.Lock(0));
    EXPECT_TRUE(first.Unlock());
    EXPECT_FALSE(first.Unlock());
    EXPECT_TRUE(second.Lock(0));
    // The count now belongs to the second object, so the first is refused like any other.
    EXPECT_FALSE(first.Lock(0));
    EXPECT_TRUE(second.Unlock());
    EXPECT_TRUE(other.Unlock());
}

TEST_F(DvxSemaphore, TimedWaitRunsOnTheLibraryClock)
{
    CDvxManualClock clock(1000);
    // Installed before the semaphores are used, so that their waits are measured on the manual
    // clock.
    SClockReplacement replacement(&clock);
    CDvxSemaphore holder("Zelto-InterfacePlugInManager-Update");
    CDvxSemaphore waiter("Zelto-InterfacePlugInManager-Update");
    ASSERT_TRUE(holder.Lock());
    // A minute of waiting passes on the manual clock without passing in real time.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(waiter.Lock(60000));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    // The clock started at 1000, so a full wait of 60000 ends at 61000 or later. An earlier end
    // would mean that Lock gave up too soon.
    EXPECT_GE(clock.NowMilliseconds(), 61000u);
    EXPECT_TRUE(holder.Unlock());
    EXPECT_TRUE(waiter.Lock(60000));
    EXPECT_TRUE(waiter.Unlock());
}

TEST_F(DvxSemaphore, NameFromOutsideTextStaysInTheLockFolder)
{
    {
        CDvxSemaphore semaphore("Process-0x00000001_RS232_../../escape");
        ASSERT_TRUE(semaphore.Lock(0));
        EXPECT_EQ(LockFiles(), std::vector<std::string>{"Process-0x00000001_RS232_..%2F..%2Fescape.lock"});
        semaphore.Unlock();
    }
    EXPECT_FALSE(std::filesystem::exists(m_runtimeFolder + "/escape.lock"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/escape.lock"));
}

TEST_F(DvxSemaphore, LastUserRemovesTheFileAndExclusionHolds)
{
    // On the heap so that it can be destroyed in the middle of the test, while the waiting object
    // lives on.
    auto first = std::make_unique<CDvxSemaphore>("Zelto-UsbDeviceInfoHandling");
    CDvxSemaphore waiting("Zelto-UsbDeviceInfoHandling");
    ASSERT_TRUE(first->Lock(0));
    first->Unlock();
    first.reset();
    // The file is gone; the next object makes a new one.
    EXPECT_TRUE(LockFiles().empty());
    CDvxSemaphore next("Zelto-UsbDeviceInfoHandling");
    ASSERT_TRUE(next.Lock(0));
    // The waiting object still has the removed file open; it must not pass beside the holder.
    EXPECT_FALSE(waiting.Lock(20));
    next.Unlock();
    EXPECT_TRUE(waiting.Lock(0));
    // Checks the other direction: after moving to the current file, the waiting object shuts out
    // the one that created it.
    EXPECT_FALSE(next.Lock(0));
    waiting.Unlock();
}

TEST_F(DvxSemaphore, UnusableLockFolderFailsConstruction)
{
    // Not even the parent of this folder exists. The constructor has to throw, so that no caller
    // ends up with a semaphore that excludes nobody.
    setenv("XDG_RUNTIME_DIR", (m_runtimeFolder + "/missing/deeper").c_str(), 1);
    EXPECT_THROW(CDvxSemaphore("Zelto-UsbDeviceInfoHandling"), CDvxResourceException);
}

TEST_F(DvxSemaphoreConcurrency, ThreadsOfOneObjectExcludeEachOther)
{
    CDvxSemaphore semaphore("Zelto-Ftdi-GetDeviceInfos");
    ASSERT_TRUE(semaphore.Lock());
    // The count is not tied to a thread or re-entered through the object: a second thread is
    // refused although it uses the very object that holds it.
    auto blocked = std::async(std::launch::async, [&] { return semaphore.Lock(50); });
    ASSERT_EQ(blocked.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(blocked.get());

    auto waiting = std::async(std::launch::async, [&] {
        // Bounded because the future of std::async waits for its thread when destroyed; an endless
        // Lock would hang the test after a failed check.
        const bool acquired = semaphore.Lock(10000);
        return acquired && semaphore.Unlock();
    });
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    EXPECT_TRUE(semaphore.Unlock());
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
}

TEST_F(DvxSemaphoreConcurrency, ThreadsOverTwoObjectsExcludeEachOther)
{
    CDvxSemaphore first("Zelto-InterfacePlugInManager-Update");
    CDvxSemaphore second("Zelto-InterfacePlugInManager-Update");
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<std::future<void>> workers;
    for (int t = 0; t < 4; ++t)
    {
        // Threads 0 and 2 share the first object, 1 and 3 the second, so exclusion is tested
        // within one object and between two at the same time.
        CDvxSemaphore* semaphore = t % 2 ? &second : &first;
        workers.push_back(std::async(std::launch::async, [&, semaphore] {
            for (int round = 0; round < 50; ++round)
            {
                CDvxSingleLock hold(semaphore);
                if (!hold.Lock(20000))
                {
                    // A wait that runs out is counted too, so zero at the end means that no
                    // threads met inside and that every Lock succeeded.
                    ++overlaps;
                    continue;
                }
                if (++inside != 1)
                {
                    ++overlaps;
                }
                // Leaves before hold is destroyed at the end of the round, which gives the count
                // back. In the other order the next thread could enter early and be counted as an
                // overlap.
                --inside;
            }
        }));
    }
    for (auto& worker : workers)
    {
        ASSERT_EQ(worker.wait_for(60s), std::future_status::ready);
    }
    EXPECT_EQ(overlaps, 0);
}

TEST_F(DvxSemaphoreProcess, SecondProcessWaitsForTheFirst)
{
    SHolder holder;
    ASSERT_NO_FATAL_FAILURE(holder.Start("Zelto-UsbDeviceInfoHandling"));
    ASSERT_TRUE(WaitForByte(holder.reportFd, 'L', 10000));

    CDvxSemaphore semaphore("Zelto-UsbDeviceInfoHandling");
    EXPECT_FALSE(semaphore.Lock(100));
    ASSERT_EQ(write(holder.commandFd, "U", 1), 1);
    // Waiting for the report first means that the Lock below meets a semaphore that is already
    // released.
    ASSERT_TRUE(WaitForByte(holder.reportFd, 'U', 10000));
    EXPECT_TRUE(semaphore.Lock(5000));
    EXPECT_TRUE(semaphore.Unlock());
}

TEST_F(DvxSemaphoreProcess, KilledHolderFreesTheSemaphore)
{
    SHolder holder;
    ASSERT_NO_FATAL_FAILURE(holder.Start("Zelto-Ftdi-GetDeviceInfos"));
    ASSERT_TRUE(WaitForByte(holder.reportFd, 'L', 10000));

    CDvxSemaphore semaphore("Zelto-Ftdi-GetDeviceInfos");
    EXPECT_FALSE(semaphore.Lock(100));
    // SIGKILL runs no destructor, so nothing in the child unlocks or removes the file. The
    // semaphore must become free through the death of the process alone, and a leftover file must
    // not count as held.
    holder.Kill();
    EXPECT_TRUE(semaphore.Lock(5000));
    EXPECT_TRUE(semaphore.Unlock());
}
