// The Kora4 device commands on "EtherCAT-CoE" against the simulator's slave when frames and answers
// go wrong: an answer lost after the slave acted (drop) or a frame no slave processed (wkc0) at each
// frame of an expedited read, a segmented read and an FoE read; damaged CoE answers; a slave that
// stays silent. A failed call ends within its time-out, the next call works without a reopen and
// never yields the answer of the call before.
#include "core/error/ErrorCodes.h"
#include "device/Command_DCS_Kora4.h"
#include "tests/device_gateways/ethercat/Kora4EtherCatSimulator.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>

namespace
{
constexpr uint32_t kReadObject = 0x70010;
constexpr uint32_t kWriteObject = 0x70013;
constexpr uint32_t kInitiateSegmentedRead = 0x70011;
constexpr uint32_t kSegmentedRead = 0x70012;
constexpr uint32_t kAbortTransfer = 0x70016;
constexpr uint32_t kReadFile = 0x70070;
constexpr uint32_t kWriteFile = 0x70071;

// The time-out of the calls that meet a fault, and what a loaded sanitizer build may add to it;
// a call that waited two time-outs overruns it.
constexpr uint32_t kTimeout = 400;
constexpr int64_t kLeeway = 300;

constexpr uint16_t kFirstDomain = 0x2203;
constexpr uint16_t kSecondDomain = 0x2204;

using Bytes = std::vector<uint8_t>;

std::string Hex(const Bytes& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : bytes)
    {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

int64_t ElapsedMilliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// A call's outcome: success, the bytes it gave, the code of a failure and the longest time one of
// its device commands took.
struct SOutcome
{
    bool ok = false;
    Bytes data;
    uint32_t code = 0;
    int64_t longestMs = 0;
};

class EtherCatFaultsOnSimulator : public CKora4EtherCatSimulator
{
protected:
    // Two domain objects of 20 and 17 bytes, each more than an expedited transfer holds; a file
    // "a" of 10 bytes (three FoE packets through 16-byte mailboxes).
    std::string ExtraModelLines() const override
    {
        return "Object 0x2203 0 Domain ro hex:" + Hex(TestPattern(20, 1)) + "\nObject 0x2204 0 Domain ro hex:" +
               Hex(TestPattern(17, 0x80)) + "\nFile a 10\n";
    }

    // Opens the device with the time-out of the faulted calls on its port.
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(OpenDevice());
        uint32_t baudrate = 0;
        uint32_t timeout = 0;
        CErrorInfo errorInfo;
        ASSERT_TRUE(GetManager()->GetProtocolStackSettings(GetHandle(), &baudrate, &timeout, &errorInfo));
        ASSERT_TRUE(GetManager()->SetProtocolStackSettings(GetHandle(), baudrate, kTimeout, false, &errorInfo));
    }

    bool Run(CCommandRoot& command, SOutcome& outcome)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = RunDcs(command, m_timeout);
        outcome.longestMs = std::max(outcome.longestMs, ElapsedMilliseconds(start));
        outcome.code = ok ? 0 : ErrorCodeOf(command);
        return ok;
    }

public:
    // The calls of the scenarios.
    SOutcome ReadObject(uint16_t index, uint8_t subIndex)
    {
        SOutcome outcome;
        CCommand_DCS_Kora4 command(kReadObject);
        SetInput(command, 0, index);
        SetInput(command, 1, subIndex);
        SetInput(command, 2, uint32_t{4});
        outcome.ok = Run(command, outcome);
        outcome.data = ReturnBytesOf(command, 1);
        return outcome;
    }

    SOutcome WriteObject(uint16_t index, uint8_t subIndex, uint32_t value)
    {
        SOutcome outcome;
        CCommand_DCS_Kora4 command(kWriteObject);
        SetInput(command, 0, index);
        SetInput(command, 1, subIndex);
        command.SetParameterData(2, &value, sizeof(value));
        SetInput(command, 3, uint32_t{sizeof(value)});
        outcome.ok = Run(command, outcome);
        return outcome;
    }

    // Initiates the upload and reads its segments (toggle 0, 1, ...) up to the last one; stops
    // at the first command that fails.
    SOutcome ReadSegmented(uint16_t index)
    {
        SOutcome outcome;
        CCommand_DCS_Kora4 initiate(kInitiateSegmentedRead);
        SetInput(initiate, 0, index);
        SetInput(initiate, 1, uint8_t{0});
        if (!Run(initiate, outcome))
        {
            return outcome;
        }
        const auto size = ReturnOf<uint32_t>(initiate, 1);
        outcome.data = ReturnBytesOf(initiate, 3);
        for (uint8_t toggle = 0; outcome.data.size() < size && outcome.data.size() <= 1024; toggle ^= 1)
        {
            CCommand_DCS_Kora4 segment(kSegmentedRead);
            SetInput(segment, 0, toggle);
            SetInput(segment, 1, static_cast<uint32_t>(size - outcome.data.size()));
            if (!Run(segment, outcome))
            {
                return outcome;
            }
            const Bytes data = ReturnBytesOf(segment, 3);
            outcome.data.insert(outcome.data.end(), data.begin(), data.end());
            if ((ReturnOf<uint8_t>(segment, 1) & 0x02) != 0)
            {
                break;
            }
        }
        outcome.ok = outcome.data.size() == size;
        return outcome;
    }

    static void SetFileName(CCommand_DCS_Kora4& command, const std::string& name)
    {
        SetInput(command, 0, uint32_t{0});
        command.SetParameterData(1, name.c_str(), static_cast<uint32_t>(name.size() + 1));
    }

    SOutcome ReadFile(const std::string& name)
    {
        SOutcome outcome;
        CCommand_DCS_Kora4 command(kReadFile);
        SetFileName(command, name);
        outcome.ok = Run(command, outcome);
        outcome.data = ReturnBytesOf(command, 1);
        return outcome;
    }

    SOutcome WriteFile(const std::string& name, const Bytes& data)
    {
        SOutcome outcome;
        CCommand_DCS_Kora4 command(kWriteFile);
        SetFileName(command, name);
        command.SetParameterData(2, data.data(), static_cast<uint32_t>(data.size()));
        outcome.ok = Run(command, outcome);
        return outcome;
    }

    // The time-out of the calls.
    uint32_t m_timeout = kTimeout;
};

// A call that meets the fault, the call after it, and what each gives when it succeeds.
struct SScenario
{
    const char* name;
    // What the device needs before the calls (e.g. a second file); runs before the frames count.
    std::function<void(EtherCatFaultsOnSimulator&)> prepare;
    std::function<SOutcome(EtherCatFaultsOnSimulator&)> call;
    Bytes callGives;
    std::function<SOutcome(EtherCatFaultsOnSimulator&)> next;
    Bytes nextGives;
};

const Bytes kSecondFile = TestPattern(6, 0x55);

const SScenario kScenarios[] = {
    {"ExpeditedRead", [](EtherCatFaultsOnSimulator&) {},
     [](EtherCatFaultsOnSimulator& test) { return test.ReadObject(0x1018, 1); },
     CKora4EtherCatSimulator::VendorIdBytes(),
     [](EtherCatFaultsOnSimulator& test) { return test.ReadObject(0x1000, 0); }, {0x92, 0x01, 0x02, 0x00}},
    {"SegmentedRead", [](EtherCatFaultsOnSimulator&) {},
     [](EtherCatFaultsOnSimulator& test) { return test.ReadSegmented(kFirstDomain); }, TestPattern(20, 1),
     [](EtherCatFaultsOnSimulator& test) { return test.ReadSegmented(kSecondDomain); }, TestPattern(17, 0x80)},
    // The file "b" after a lost poll during a read of "a" never yields "a".
    {"FileRead", [](EtherCatFaultsOnSimulator& test) { ASSERT_TRUE(test.WriteFile("b", kSecondFile).ok); },
     [](EtherCatFaultsOnSimulator& test) { return test.ReadFile("a"); }, TestPattern(10, 0),
     [](EtherCatFaultsOnSimulator& test) { return test.ReadFile("b"); }, kSecondFile},
};

struct SFrameFault
{
    const SScenario* scenario;
    const char* kind;
};

class EtherCatFrameFaultsOnSimulator : public EtherCatFaultsOnSimulator,
                                       public ::testing::WithParamInterface<SFrameFault>
{
};

std::vector<SFrameFault> AllFrameFaults()
{
    std::vector<SFrameFault> faults;
    for (const SScenario& scenario : kScenarios)
    {
        for (const char* kind : {"drop", "wkc0"})
        {
            faults.push_back({&scenario, kind});
        }
    }
    return faults;
}
} // namespace

TEST_P(EtherCatFrameFaultsOnSimulator, AtEachFrameOfTheCallTheNextCallStillWorks)
{
    const SScenario& scenario = *GetParam().scenario;
    // Without a fault: the frames before the call and those the call takes.
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(scenario.prepare(*this));
    const size_t before = CountCapturedFrames();
    const SOutcome clean = scenario.call(*this);
    ASSERT_TRUE(clean.ok) << std::hex << clean.code;
    ASSERT_EQ(clean.data, scenario.callGives);
    const size_t steps = CountCapturedFrames() - before;
    ASSERT_GT(steps, 1u);

    for (size_t step = 1; step <= steps; ++step)
    {
        const std::string fault = "--fault:" + std::string(GetParam().kind) + "@" + std::to_string(before + step);
        SCOPED_TRACE(fault);
        ASSERT_NO_FATAL_FAILURE(RestartSimulator({fault}));
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_NO_FATAL_FAILURE(scenario.prepare(*this));
        ASSERT_EQ(CountCapturedFrames(), before);
        const SOutcome faulted = scenario.call(*this);
        if (faulted.ok)
        {
            EXPECT_EQ(faulted.data, scenario.callGives);
        }
        EXPECT_LE(faulted.longestMs, kTimeout + kLeeway);
        const SOutcome next = scenario.next(*this);
        EXPECT_TRUE(next.ok) << std::hex << next.code;
        EXPECT_EQ(next.data, scenario.nextGives);
        EXPECT_LE(next.longestMs, kTimeout + kLeeway);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, EtherCatFrameFaultsOnSimulator, ::testing::ValuesIn(AllFrameFaults()),
                         [](const ::testing::TestParamInfo<SFrameFault>& info) {
                             return std::string(info.param.scenario->name) +
                                    (std::string(info.param.kind) == "drop" ? "Drop" : "Wkc0");
                         });

TEST_F(EtherCatFaultsOnSimulator, ADroppedRequestHasActedOnTheDevice)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const size_t before = CountCapturedFrames();
    // The write's first frame carries the request into the write mailbox; its answer is lost.
    ASSERT_NO_FATAL_FAILURE(RestartSimulator({"--fault:drop@" + std::to_string(before + 1)}));
    ASSERT_NO_FATAL_FAILURE(Open());
    const SOutcome write = WriteObject(0x30AE, 0x22, 0x12345678);
    EXPECT_LE(write.longestMs, kTimeout + kLeeway);
    const SOutcome read = ReadObject(0x30AE, 0x22);
    ASSERT_TRUE(read.ok) << std::hex << read.code;
    EXPECT_EQ(read.data, (Bytes{0x78, 0x56, 0x34, 0x12}));
}

TEST_F(EtherCatFaultsOnSimulator, DamagedCoeAnswersNeverGiveBytesTheDeviceDidNotSendAndTheNextCallWorks)
{
    // Each fault on the call's SDO request (the first one): what a success gives, the code of a
    // failure (kAnyCode: any but 0); a row without one of them does not allow that outcome.
    constexpr uint32_t kAnyCode = 0xFFFFFFFF;
    const struct
    {
        const char* fault;
        std::optional<Bytes> gives;
        std::optional<uint32_t> code;
    } cases[] = {
        {"abort@1:0x06020000", std::nullopt, 0x06020000},
        // An abort without a code fails with the library's code for it.
        {"abort@1:0", std::nullopt, 0x32000004},
        {"index@1", std::nullopt, kAnyCode},
        {"subindex@1", std::nullopt, kAnyCode},
        {"type@1:4", std::nullopt, kAnyCode},
        {"length@1:203", std::nullopt, kAnyCode},
        {"echo@1", std::nullopt, kAnyCode},
        // The 4-byte value announced as 3 bytes: those 3, or the length's abort code.
        {"size@1", VendorIdBytes(3), 0x06070010},
        // An expedited answer without the size indicated: the object's 4 bytes.
        {"unsized@1", VendorIdBytes(), std::nullopt},
        // Two empty polls, then the answer.
        {"hold@1:2", VendorIdBytes(), std::nullopt},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.fault);
        ASSERT_NO_FATAL_FAILURE(RestartSimulator({std::string("--fault:") + test.fault}));
        ASSERT_NO_FATAL_FAILURE(Open());
        const SOutcome faulted = ReadObject(0x1018, 1);
        if (faulted.ok)
        {
            ASSERT_TRUE(test.gives.has_value()) << "succeeded with " << Hex(faulted.data);
            EXPECT_EQ(faulted.data, *test.gives);
        }
        else
        {
            ASSERT_TRUE(test.code.has_value()) << std::hex << faulted.code;
            EXPECT_TRUE(*test.code == kAnyCode ? faulted.code != 0 : faulted.code == *test.code)
                << std::hex << faulted.code;
        }
        EXPECT_LE(faulted.longestMs, kTimeout + kLeeway);
        const SOutcome next = ReadObject(0x1000, 0);
        EXPECT_TRUE(next.ok) << std::hex << next.code;
        EXPECT_EQ(next.data, (Bytes{0x92, 0x01, 0x02, 0x00}));
    }
}

TEST_F(EtherCatFaultsOnSimulator, ACallThatWaitsOutItsTimeOutOnASilentSlaveCostsLittleCpu)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const size_t before = CountCapturedFrames();
    // The slave is gone from the call's first frame on: no frame comes back.
    ASSERT_NO_FATAL_FAILURE(RestartSimulator({"--fault:silent@" + std::to_string(before + 1)}));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(CountCapturedFrames(), before);
    m_timeout = 2000;
    const auto cpuSeconds = [] {
        timespec now = {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const SOutcome silent = ReadObject(0x1018, 1);
    const double cpu = cpuSeconds() - cpuBefore;
    const int64_t wall = ElapsedMilliseconds(start);
    EXPECT_FALSE(silent.ok);
    EXPECT_GE(wall, 1900);
    EXPECT_LE(wall, 2000 + kLeeway);
    // Under 5 % of one core for the time waited.
    EXPECT_LT(cpu * 1000, 0.05 * static_cast<double>(wall)) << cpu << " s of CPU in " << wall << " ms";
}

TEST_F(EtherCatFaultsOnSimulator, AnAnswerHeldBackCostsFewPollsAndLittleCpuWhileTheCallWaitsForIt)
{
    // The slave holds its answer back for 45 polls: about two seconds once the polls have backed
    // off, a twentieth of one at a poll a millisecond.
    ASSERT_NO_FATAL_FAILURE(RestartSimulator({"--fault:hold@1:45"}));
    ASSERT_NO_FATAL_FAILURE(Open());
    m_timeout = 5000;
    // The call polls in the thread that makes it: that thread's time, apart from what other
    // threads of the test program spend meanwhile.
    rusage before = {};
    getrusage(RUSAGE_THREAD, &before);
    const size_t framesBefore = CountCapturedFrames();
    const auto start = std::chrono::steady_clock::now();
    const SOutcome held = ReadObject(0x1018, 1);
    const int64_t wall = ElapsedMilliseconds(start);
    rusage after = {};
    getrusage(RUSAGE_THREAD, &after);
    const size_t frames = CountCapturedFrames() - framesBefore;
    const auto microseconds = [](const timeval& time) { return int64_t{time.tv_sec} * 1000000 + time.tv_usec; };
    const int64_t cpu = microseconds(after.ru_utime) + microseconds(after.ru_stime) - microseconds(before.ru_utime) -
                        microseconds(before.ru_stime);
    ASSERT_TRUE(held.ok) << std::hex << held.code;
    EXPECT_EQ(held.data, VendorIdBytes());
    EXPECT_GE(wall, 1000);
    // At most 40 frames a second once the polls have backed off; under 5 % of one core for the
    // time the answer was held, as for a call that waits on a silent slave.
    EXPECT_LE(static_cast<double>(frames), 0.04 * static_cast<double>(wall)) << frames << " frames in " << wall << " ms";
    EXPECT_LT(static_cast<double>(cpu), 0.05 * 1000 * static_cast<double>(wall))
        << cpu << " us of CPU in " << wall << " ms";
}

TEST_F(EtherCatFaultsOnSimulator, ASegmentedReadOnASlaveFallenSilentEndsWithinItsOneTimeOutItsAbortIncluded)
{
    // The object read as the device layer makes it: initiate, segments and, after a segment
    // that failed without an SDO abort, the abort of the transfer it left open.
    const auto readDomain = [this](int64_t& wallMs) {
        const auto start = std::chrono::steady_clock::now();
        const SOutcome outcome = ReadSegmented(kFirstDomain);
        const bool sdoAbort = outcome.code >= 0x05000000 && outcome.code < 0x09000000;
        if (!outcome.ok && !sdoAbort)
        {
            CCommand_DCS_Kora4 abort(kAbortTransfer);
            SetInput(abort, 0, kFirstDomain);
            SetInput(abort, 1, uint8_t{0});
            SetInput(abort, 2, uint32_t{0xFFFFFFFF});
            RunDcs(abort, m_timeout);
        }
        wallMs = ElapsedMilliseconds(start);
        return outcome;
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    const size_t before = CountCapturedFrames();
    int64_t wall = 0;
    ASSERT_TRUE(readDomain(wall).ok);
    const size_t frames = CountCapturedFrames() - before;
    // Silent from a frame amid the segments on (the 20 bytes take three).
    ASSERT_GT(frames, 6u);
    ASSERT_NO_FATAL_FAILURE(RestartSimulator({"--fault:silent@" + std::to_string(before + frames / 2)}));
    ASSERT_NO_FATAL_FAILURE(Open());
    const SOutcome silent = readDomain(wall);
    EXPECT_FALSE(silent.ok);
    // The initiate came, a segment met the silence.
    EXPECT_LT(silent.data.size(), 20u);
    // The segment waits out its time-out; the abort after it adds no second one.
    EXPECT_GE(wall, kTimeout - 10);
    EXPECT_LE(wall, kTimeout + kLeeway);
}
