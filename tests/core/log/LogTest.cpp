/*
 * Checks the log from the settings key it reads to the finished line on standard output or
 * standard error. A test writes values below the application key, makes a CLog and asks it through
 * IsEnabled or Write. The log reads its configuration once, at SetUp or at first use, so the
 * settings must be in the store before that. CFakeLineEnvironment fixes the clock and the ids
 * where whole lines are compared. IsLogEnabled and Log share one log per process and are tested in
 * child processes, while CWorker keeps a thread alive over several lines to show state held per
 * thread.
 */
#include "core/log/Log.h"

#include "core/log/ApplicationKey.h"
#include "core/platform/ModuleVersion.h"
#include "core/settings/DvxUserSettings.h"
#include "tests/core/log/FakeLineEnvironment.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace
{
struct SSetting
{
    // Path below the application key without a leading backslash, for example Log\Filter;
    // WriteSettings and ReadSetting put the backslash in.
    const char* key;
    const char* name;
    const char* text;
};

// A failed write ends only this helper, because ASSERT_TRUE returns from the function it stands
// in. The test goes on, but is marked as failed.
void WriteSettings(std::initializer_list<SSetting> settings)
{
    for (const SSetting& setting : settings)
    {
        CDvxUserSettings key(GetApplicationKeyText() + "\\" + setting.key, true);
        ASSERT_TRUE(key.WriteString(setting.name, setting.text)) << setting.key << " " << setting.name;
    }
}

// A missing value reads as an empty text, so the result does not tell a missing value from an
// empty one.
CStdStr ReadSetting(const char* key, const char* name)
{
    return CDvxUserSettings(GetApplicationKeyText() + "\\" + key, false).ReadString(name);
}

// std::getline drops the line feed and gives no extra entry after the last one: two lines that
// each end in a line feed give two entries, an empty text gives none. The line count checked
// further down depends on that.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// GoogleTest builds a new fixture object for each test, so each test gets a settings root of its
// own.
class LogSetUpTest : public ::testing::Test
{
protected:
    CTemporarySettingsRoot m_root;
};

TEST(LogHostTest, ApplicationKeyIsHostNameAndVersion)
{
    EXPECT_EQ(GetHostFileName(), "test_core");
    // The ten characters are the slash and the nine of test_core, so a longer file name that
    // merely ends in test_core does not match.
    EXPECT_EQ(GetHostFilePath().Right(10), "/test_core");
    // The library is linked into this executable, so the host has the library's version.
    EXPECT_EQ(GetLibraryFilePath(), GetHostFilePath());
    EXPECT_EQ(GetLibraryFileName(), "test_core");
    EXPECT_EQ(GetHostVersion(), GetModuleFileVersion(GetHostFilePath()));
    // Rules out that the comparison above holds only because no version was found on either side.
    EXPECT_NE(GetHostVersion(), "No data");
    EXPECT_EQ(GetApplicationKeyText(), CStdStr("Software\\Zelto\\test_core ") + GetHostVersion());

    // The cut is at the last dot: "a.b.c" keeps "a.b", a name without a dot stays whole, and
    // ".hidden" becomes empty because its only dot is the first character.
    const std::pair<const char*, const char*> extensions[] = {
        {"MyTool.exe", "MyTool"}, {"a.b.c", "a.b"}, {"noext", "noext"}, {".hidden", ""}, {"", ""}};
    for (const auto& [text, expected] : extensions)
    {
        EXPECT_EQ(RemoveFileExtension(text), expected) << text;
    }
}

// The key of another program, as a tool that sets up that program's log builds it: the folder and
// the extension go, the version follows after a blank.
TEST(LogHostTest, ApplicationKeyOfAnotherProgram)
{
    // Whatever follows the last dot counts as the extension, so python3.11 gives python3. The
    // version is appended as it is given, even when it is the text "No data".
    const struct
    {
        const char* fileName;
        const char* version;
        const char* key;
    } cases[] = {
        {"/opt/tools/MyTool.exe", "2.1", "Software\\Zelto\\MyTool 2.1"},
        {"MyTool", "No data", "Software\\Zelto\\MyTool No data"},
        {"/usr/bin/python3.11", "No data", "Software\\Zelto\\python3 No data"},
        {"./host", "2.1.0.7", "Software\\Zelto\\host 2.1.0.7"},
    };
    for (const auto& row : cases)
    {
        EXPECT_EQ(GetApplicationKeyTextOf(row.fileName, row.version), row.key) << row.fileName;
    }
}

TEST_F(LogSetUpTest, FirstUseWritesTheDefaultsAndLogsNothing)
{
    // SetUp is not called here: the defaults checked at the end have to appear through ordinary
    // use of the log alone.
    CLog log;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const CUserDefinedMessageLevel gateway("Gateway");
    // The range starts below zero, so a negative type is asked for too and must be refused like
    // the others. Lines further down show 0 as Info, 1 as Error and 2 as Warning.
    for (int type = -1; type <= 5; ++type)
    {
        for (int layer = 0; layer < 4; ++layer)
        {
            EXPECT_FALSE(log.IsEnabled(type, CCommunicationMessageLevel(layer)));
        }
        EXPECT_FALSE(log.IsEnabled(type, gateway));
        EXPECT_FALSE(log.Write(type, gateway, "never"));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // The default Type would pass errors and exceptions, but Level "-" passes nothing, and a line
    // needs both. That is why the loop above finds type 1 refused as well.
    const SSetting defaults[] = {
        {"Log\\Filter", "Level", "-"},
        {"Log\\Filter", "ProcessId", "*"},
        {"Log\\Filter", "ThreadId", "*"},
        {"Log\\Filter", "Type", "+Error, +Exception"},
        {"Log\\FilterTemplate", "ProcessId", "*"},
        {"Log\\FilterTemplate", "ThreadId", "*"},
        {"Log\\FilterTemplate", "Level",
         "*, +KMX, +DCS, +PS, +I, -Gateway, -UpdateValue, -UpdateValue_Cache, -ParameterConnection"},
        {"Log\\FilterTemplate", "Type", "*, +Info, +Error, +Exception, +Warning, -Debug"},
        {"Log\\Output", "Type", "DebugOutput"},
    };
    for (const SSetting& setting : defaults)
    {
        EXPECT_EQ(ReadSetting(setting.key, setting.name), setting.text) << setting.key << " " << setting.name;
    }
}

TEST_F(LogSetUpTest, TheTemplateIsWrittenOnlyWhenItsKeyIsMissing)
{
    // One unrelated value is enough to make the key exist, which is all that the set-up looks at
    // before it leaves the template alone.
    WriteSettings({{"Log\\FilterTemplate", "Mine", "kept"}});
    CLog log;
    log.SetUp();
    CDvxUserSettings templateKey(GetApplicationKeyText() + "\\Log\\FilterTemplate", false);
    EXPECT_EQ(templateKey.ReadString("Mine"), "kept");
    EXPECT_EQ(templateKey.ReadString("Level"), "");
    // The filter is treated differently from the template: its missing values are filled in one by
    // one.
    EXPECT_EQ(ReadSetting("Log\\Filter", "Level"), "-");
}

TEST_F(LogSetUpTest, AMissingValueIsWrittenAndTheOthersApplyInTheSameRun)
{
    // ProcessId is left out so that the set-up has a value to add. "Nowhere" names no known
    // output, so lines that pass the filters are not printed.
    WriteSettings({{"Log\\Filter", "Level", "*, -Gateway"},
                   {"Log\\Filter", "ThreadId", "*"},
                   {"Log\\Filter", "Type", "*"},
                   {"Log\\Output", "Type", "Nowhere"}});
    CLog log;
    EXPECT_TRUE(log.IsEnabled(0, CUserDefinedMessageLevel("UsbEnum")));
    EXPECT_FALSE(log.IsEnabled(0, CUserDefinedMessageLevel("Gateway")));
    // The level passes here, so the refusal comes from the type filter: a bare "*" does not take
    // in type 3.
    EXPECT_FALSE(log.IsEnabled(3, CCommunicationMessageLevel(0)));
    EXPECT_EQ(ReadSetting("Log\\Filter", "ProcessId"), "*");

    // The configuration was read once: later changes wait for the next set-up.
    WriteSettings({{"Log\\Filter", "Level", "-"}});
    EXPECT_TRUE(log.Write(0, CUserDefinedMessageLevel("UsbEnum"), "still on"));
    // The temporary CLog sets itself up from the store as it is now, reads "-" and refuses what
    // the older log still passes.
    EXPECT_FALSE(CLog().IsEnabled(0, CUserDefinedMessageLevel("UsbEnum")));
}

TEST_F(LogSetUpTest, TheOutputTypeChoosesWhereLinesGo)
{
    struct SCase
    {
        const char* type;
        bool toStandardOutput;
        bool toStandardError;
    };
    // The output is found by searching the text for a name, with regard to case. DebugOutput wins
    // when both names occur, extra characters around a name do no harm, and a text without either
    // name prints nothing.
    const SCase cases[] = {
        {"StandardOutput", true, false},
        {"DebugOutput", false, true},
        {"my DebugOutput, not StandardOutput", false, true},
        {"xStandardOutputx", true, false},
        {"standardoutput", false, false},
        {"File", false, false},
    };
    for (const SCase& c : cases)
    {
        // Each case gets a store of its own inside the fixture's, so no value of the previous case
        // is left when the settings are written.
        CTemporarySettingsRoot root;
        WriteSettings({{"Log\\Filter", "Level", "*"}, {"Log\\Filter", "Type", "*"}, {"Log\\Output", "Type", c.type}});
        CFakeLineEnvironment environment(14, 3, 27, 512);
        CLog log(&environment);
        log.SetUp();
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        // CR, LF and a blank stand between two words; the finished line must hold a single blank
        // there, so that one message stays on one line.
        const bool written = log.Write(1, CCommunicationMessageLevel(1), "text of the\r\n message");
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Write answers whether the filters passed the message, not whether a line came out, so
        // this holds for "File" too.
        EXPECT_TRUE(written) << c.type;
        // After the time comes the span since the thread's previous line, which is zero for a
        // first line. Both ids come from the fake environment.
        const std::string line = "Dvx|14:03:27,512|000000.000|Error|P:4711|T:9120|DCS|text of the message\n";
        EXPECT_EQ(out, c.toStandardOutput ? line : "") << c.type;
        EXPECT_EQ(err, c.toStandardError ? line : "") << c.type;
    }
}

TEST_F(LogSetUpTest, TheProcessLogIsSetUpOnceFromTheStore)
{
    // The process log is set up once per process, so the check runs in a fresh process (the test
    // run again up to here, with a store of its own).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An EXPECT that fails in the child would not reach the parent, so the result is gathered in a
    // bool and reported by the exit code. The && chain stops at the first step that fails.
    EXPECT_EXIT(
        {
            CDvxUserSettings filter(GetApplicationKeyText() + "\\Log\\Filter", true);
            CDvxUserSettings output(GetApplicationKeyText() + "\\Log\\Output", true);
            bool ok = filter.WriteString("Level", "*") && filter.WriteString("Type", "*") &&
                      output.WriteString("Type", "Nowhere");
            const CCommunicationMessageLevel kmx(0);
            ok = ok && IsLogEnabled(0, kmx) && Log(4, kmx, "passes") && !IsLogEnabled(3, kmx) &&
                 !Log(3, kmx, "debug");
            // Changes made now wait for the next process.
            ok = ok && filter.WriteString("Level", "-") && IsLogEnabled(0, kmx);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LogSetUpTest, TheProcessLogsAnswerComesFromItsOwnSetUp)
{
    // Each EXPECT_EXIT below runs in its own child, so the process log of the first block has no
    // effect on the second. The first block would fail if the answer "passes nothing" were shared
    // between logs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A log of its own that passes nothing says nothing of the process log, set up later.
    EXPECT_EXIT(
        {
            CDvxUserSettings filter(GetApplicationKeyText() + "\\Log\\Filter", true);
            bool ok = filter.WriteString("Level", "-") && filter.WriteString("Type", "*");
            const CCommunicationMessageLevel kmx(0);
            CLog own;
            ok = ok && !own.MayPassAny() && !own.IsEnabled(0, kmx);
            ok = ok && filter.WriteString("Level", "*") && IsLogEnabled(0, kmx) && !IsLogEnabled(3, kmx);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // A process log that passes nothing keeps that answer for every level, also once the
    // configuration would pass, while a new log reads the new one.
    EXPECT_EXIT(
        {
            CDvxUserSettings filter(GetApplicationKeyText() + "\\Log\\Filter", true);
            bool ok = filter.WriteString("Level", "-") && filter.WriteString("Type", "*");
            const CCommunicationMessageLevel kmx(0);
            ok = ok && !IsLogEnabled(0, kmx) && filter.WriteString("Level", "*");
            ok = ok && !IsLogEnabled(0, kmx) && !IsLogEnabled(1, CUserDefinedMessageLevel("Gateway")) &&
                 !Log(0, kmx, "never");
            ok = ok && CLog().MayPassAny() && CLog().IsEnabled(0, kmx);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A thread that runs the functions it is given, one at a time, until it is destroyed.
class CWorker
{
public:
    explicit CWorker(long threadId) : m_thread([this, threadId] { Loop(threadId); }) {}
    // The empty function is the stop request; the thread has to leave Loop before join can return.
    ~CWorker()
    {
        Run(nullptr);
        m_thread.join();
    }

    // Runs the function on the worker and waits (bounded) until it is done.
    void Run(std::function<void()> work)
    {
        // The flag is taken before work is moved from. A stop request gets an empty task, so that
        // it too has a future to wait for.
        const bool stop = !work;
        std::packaged_task<void()> task(stop ? [] {} : std::move(work));
        // The future has to be fetched before the task is moved into m_task, because a moved-from
        // task has no state left to give one.
        std::future<void> done = task.get_future();
        {
            // Task, stop flag and pending flag change under one lock, so Loop cannot see a new
            // pending flag with an old task. There is a single slot, which Run's wait keeps from
            // being overwritten by the same caller.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_task = std::move(task);
            m_stop = stop;
            m_pending = true;
        }
        m_condition.notify_all();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }

private:
    void Loop(long threadId)
    {
        // Runs on the worker thread itself, so the id belongs to the lines written from there.
        CFakeLineEnvironment::SetThreadId(threadId);
        for (;;)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The condition is tested before sleeping, so a notification sent before the worker
            // got here is not lost, and a wake-up without work goes back to waiting.
            m_condition.wait(lock, [this] { return m_pending; });
            m_pending = false;
            std::packaged_task<void()> task = std::move(m_task);
            const bool stop = m_stop;
            // Task and flag have been taken out by now, so the slot is free and the lock is not
            // held while the work runs.
            lock.unlock();
            task();
            if (stop)
            {
                return;
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::packaged_task<void()> m_task;
    bool m_pending = false;
    bool m_stop = false;
    // Declared last, because the thread starts Loop as soon as it is constructed and Loop uses the
    // members above.
    std::thread m_thread;
};

TEST(LogLineConcurrency, EachThreadSeesTheSpanSinceItsOwnPreviousLine)
{
    CTemporarySettingsRoot root;
    WriteSettings({{"Log\\Filter", "Level", "*"}, {"Log\\Filter", "Type", "*"}, {"Log\\Output", "Type", "StandardOutput"}});
    CFakeLineEnvironment environment(14, 3, 27, 512);
    CLog log(&environment);
    log.SetUp();
    CWorker first(100);
    CWorker second(200);
    const CUserDefinedMessageLevel level("Gateway");
    auto logFrom = [&](CWorker& worker, const char* text) {
        // Capturing the log and the level by reference works because Run waits for the task. The
        // same wait fixes the order of the lines.
        worker.Run([&log, &level, text] { log.Write(0, level, text); });
    };

    ::testing::internal::CaptureStdout();
    logFrom(first, "a1");
    environment.Advance(1000.0);
    logFrom(second, "b1");
    environment.Advance(4000.0);
    logFrom(first, "a2");
    environment.Advance(7125.0);
    logFrom(second, "b2");
    logFrom(first, "a3");
    const std::vector<std::string> lines = SplitLines(::testing::internal::GetCapturedStdout());
    // Advance(1000.0) adds 1.000 to the span. For a2 that is 1000 + 4000 = 5.000, for b2 4000 +
    // 7125 = 11.125, for a3 7125 alone. One span shared by both threads would give 4.000 for a2.
    // The clock time does not move with Advance.
    const std::vector<std::string> expected = {
        "Dvx|14:03:27,512|000000.000|Info|P:4711|T:100|Gateway|a1",
        "Dvx|14:03:27,512|000000.000|Info|P:4711|T:200|Gateway|b1",
        "Dvx|14:03:27,512|000005.000|Info|P:4711|T:100|Gateway|a2",
        "Dvx|14:03:27,512|000011.125|Info|P:4711|T:200|Gateway|b2",
        "Dvx|14:03:27,512|000007.125|Info|P:4711|T:100|Gateway|a3",
    };
    EXPECT_EQ(lines, expected);
}

TEST(LogLineConcurrency, LinesFromManyThreadsStayWhole)
{
    CTemporarySettingsRoot root;
    WriteSettings({{"Log\\Filter", "Level", "+KMX"}, {"Log\\Filter", "Type", "*"}, {"Log\\Output", "Type", "StandardOutput"}});
    // With no environment given, time and ids are the real ones, so the checks below look at parts
    // of the line only. SetUp is not called, so the first writes of several threads can meet in
    // the set-up.
    CLog log;
    constexpr int kThreads = 4;
    constexpr int kLines = 50;
    ::testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
            {
                log.Write(2, CCommunicationMessageLevel(0), "thread " + std::to_string(t));
                log.Write(2, CCommunicationMessageLevel(1), "filtered");
            }
        });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    const std::vector<std::string> lines = SplitLines(::testing::internal::GetCapturedStdout());
    // 4 threads with 50 lines each give 200. The DCS lines must not count, since "+KMX" without
    // "*" passes KMX alone.
    EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    for (const std::string& line : lines)
    {
        // rfind with position 0 only tests the beginning of the line, where a line broken into by
        // another thread would show.
        EXPECT_EQ(line.rfind("Dvx|", 0), 0u) << line;
        EXPECT_NE(line.find("|Warning|P:" + std::to_string(::getpid()) + "|T:"), std::string::npos) << line;
        EXPECT_NE(line.find("|KMX|thread "), std::string::npos) << line;
    }
}
}
