// The product's download methods run by their factory on their worker thread: the program
// download of the standard and recovery methods against a device that settles at once, and the
// initial method against the simulator's boot loader in-process, each with a package made from a
// fixture whose code files are replaced.
#include "firmware/download/TarvexFirmwareDownloadManager.h"
#include "firmware/download/TarvexFirmwareDownloadMethodFactory.h"
#include "firmware/download/TarvexInitialFirmwareDownloadMethod.h"
#include "firmware/download/TarvexRecoveryFirmwareDownloadMethod.h"
#include "firmware/download/TarvexSerialNumberHandler.h"
#include "firmware/download/TarvexStandardFirmwareDownloadMethod.h"
#include "firmware/download/FirmwareDownloader.h"
#include "tests/firmware/bootloader/BootLoaderImages.h"
#include "tests/firmware/bootloader/SimBootChannel.h"
#include "tests/firmware/code/CodeFileTools.h"
#include "tests/firmware/download/CodeFilePackage.h"
#include "tests/firmware/download/DownloadDoubles.h"
#include "tests/firmware/download/MethodSteps.h"
#include "tests/firmware/flash/FlashAnswerCommunication.h"
#include "tests/support/SleepSkippingClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using codefiletest::Bytes;
using codefiletest::Pattern;
using PackageFixture::CPackageFolder;

constexpr uint32_t kFlash = CSimSerialBootLoader::kFlashStart;

// A code file of one record whose file is exactly the length.
Bytes CodeFileOfLength(size_t length)
{
    // The bytes around the payload are measured on a 16-byte image, which holds as long as they do
    // not grow with the payload. The length must be at least this overhead, or the unsigned
    // subtraction below wraps to a huge size.
    const size_t overhead = codefiletest::SingleImage(kFlash, Pattern(16, 0)).size() - 16;
    return codefiletest::SingleImage(kFlash, Pattern(length - overhead, 5));
}

// The progress reports of the callback's reports.
std::vector<std::string> ProgressOf(const std::vector<std::string>& reports)
{
    std::vector<std::string> progress;
    for (const std::string& report : reports)
    {
        // A search that may start only at position 0 is a test for the prefix, so a report with
        // the word further inside is left out.
        if (report.rfind("progress ", 0) == 0)
        {
            progress.push_back(report);
        }
    }
    return progress;
}

// Starts the factory's method as the downloader does and waits for the end of its download.
int RunToEnd(CFirmwareDownloadMethodFactory& factory, int methodId, const std::string& package,
             CFirmwareDownloadCallback* callback)
{
    // Selecting makes the method the current one, which the next line fetches. The path and the
    // callback are set before Start because the worker thread uses them from then on. The checks
    // here are EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(factory.SelectMethod(methodId));
    CFirmwareDownloadMethod* method = factory.GetCurrentMethod();
    method->SetPackagePath(package);
    method->SetCallback(callback);
    EXPECT_TRUE(method->Start());
    // If the wait below gives up, the caller gets the running state, which equals neither the
    // succeeded nor the failed state the tests compare with.
    int state = CFirmwareDownloadMethodFactory::kStateRunning;
    EXPECT_TRUE(WaitUntil([&] {
        factory.GetDownloadState(state);
        return state != CFirmwareDownloadMethodFactory::kStateRunning;
    }));
    // An end state alone does not show that the worker has returned. Waiting for the thread as
    // well lets the caller read the steps and the callback's reports without a race, start the
    // same method again, or destroy the objects it used.
    EXPECT_TRUE(WaitUntil([&] { return !method->IsThreadAlive(); }));
    return state;
}

TEST(TarvexDownloadMethods, TheProductFactoryListsItsThreeMethodsAndTheManagerInstallsIt)
{
    CTarvexFirmwareDownloadManager manager;
    auto* factory = dynamic_cast<CTarvexFirmwareDownloadMethodFactory*>(manager.GetMethodFactory());
    ASSERT_NE(factory, nullptr);
    EXPECT_NE(dynamic_cast<CTarvexSerialNumberHandler*>(manager.GetSerialNumberHandler()), nullptr);
    ASSERT_EQ(factory->GetMethodCount(), 3u);
    EXPECT_NE(dynamic_cast<CTarvexStandardFirmwareDownloadMethod*>(factory->GetMethod(0)), nullptr);
    EXPECT_NE(dynamic_cast<CTarvexRecoveryFirmwareDownloadMethod*>(factory->GetMethod(1)), nullptr);
    EXPECT_NE(dynamic_cast<CTarvexInitialFirmwareDownloadMethod*>(factory->GetMethod(2)), nullptr);
    // The ids are not the positions: the third method has id 7. GetMethod takes the position,
    // while FindMethod and SelectMethod in the other tests take the id.
    const std::vector<std::pair<int, std::string>> expected{
        {1, "Standard Download"}, {2, "Recovery Download"}, {7, "ST Download"}};
    for (size_t position = 0; position < expected.size(); ++position)
    {
        CStdStr name;
        factory->GetMethod(position)->GetMethodName(name);
        EXPECT_EQ(factory->GetMethod(position)->GetMethodId(), expected[position].first);
        EXPECT_EQ(name, expected[position].second);
        EXPECT_EQ(factory->GetMethod(position)->GetCommunication(), manager.GetCommunication());
    }
    // Nothing has been selected yet, so the factory has no current method to name, although it
    // already lists three.
    int id = -1;
    EXPECT_FALSE(factory->GetCurrentMethodId(id));
}

TEST(TarvexDownloadMethods, StandardDetectsARunningProgramRecoveryAStoppedOrClearedOne)
{
    CFlashAnswerCommunication device;
    CTarvexFirmwareDownloadMethodFactory factory;
    factory.SetCommunication(&device);
    struct SCase
    {
        uint8_t programStatus;
        bool applicationAnswers;
        int standard;
        int recovery;
    };
    // Status 1 with an answering application is for the standard method, status 0 or 3 without an
    // answer for the recovery method. In the last case the status says running but the application
    // is silent, and neither method claims the device.
    for (const SCase& c : {SCase{1, true, 1, 0}, SCase{0, false, 0, 1}, SCase{3, false, 0, 1}, SCase{1, false, 0, 0}})
    {
        // The widening to int makes the trace print the status as a number; a uint8_t would be
        // streamed as a character.
        SCOPED_TRACE(int{c.programStatus});
        device.m_status = c.programStatus;
        // A read of another size than asked for fails.
        device.SetObject(0x6041, 0, c.applicationAnswers ? Bytes{0x37, 0x02} : Bytes{});
        EXPECT_EQ(factory.FindMethod(1)->IsDetected(), c.standard);
        EXPECT_EQ(factory.FindMethod(2)->IsDetected(), c.recovery);
        EXPECT_EQ(factory.FindMethod(7)->IsDetected(), 0);
    }
}

class TarvexProgramDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override { m_factory.SetCommunication(&m_device); }
    // The factory is unbound while the device still exists. The members are destroyed in reverse
    // order, so the factory also goes before the device it was bound to.
    void TearDown() override { m_factory.SetCommunication(nullptr); }

    CSleepSkippingClock m_clock;
    CPackageFolder m_folder;
    CFlashAnswerCommunication m_device;
    CTarvexFirmwareDownloadMethodFactory m_factory;
    CRecordingCallback m_callback;
};

TEST_F(TarvexProgramDownloadTest, AFiveHundredThousandByteImageIsProgrammedInUnitsOfTen)
{
    // Ten times the 50000 that the steps weigh, so at ten bytes a unit the code makes up half of
    // the progress and the steps the other half.
    const Bytes code = CodeFileOfLength(500000);
    ASSERT_EQ(code.size(), 500000u);
    const std::string package =
        PackageWithCodeFiles(m_folder, "prax2", "Prax2Firmware1", "big", {{"Prax2Code.vbnc", code}});
    // The check is more than a test of the package: it also tells the method which family folder
    // to load from, so it has to pass before the run.
    ASSERT_TRUE(m_factory.FindMethod(1)->CheckFileFormat(package, 0));

    EXPECT_EQ(RunToEnd(m_factory, 1, package, &m_callback), CFirmwareDownloadMethodFactory::kStateSucceeded);
    // The double appends the bytes of each accepted segment, so equality also rules out a segment
    // that was lost, repeated or sent out of order.
    EXPECT_EQ(m_device.m_taken, code) << "the device holds exactly the code file";
    // In the order of the steps below: 0 stops, 3 clears, 1 starts and 2 resets. The segments are
    // sent between the 3 and the 1.
    EXPECT_EQ(m_device.m_controls, (std::vector<uint8_t>{0, 3, 1, 2}));
    const std::vector<std::string> reports = m_callback.Take();
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front(), "started");
    EXPECT_EQ(reports[1], "critical begin");
    EXPECT_EQ(reports.back(), "finished 1");
    const std::vector<std::string> progress = ProgressOf(reports);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "progress 1000/100000") << "50000 units of 10 bytes and the steps' 50000";
    EXPECT_EQ(EndedStepTexts(*m_factory.FindMethod(1)),
              (std::vector<std::string>{"+Program code source file loaded", "+Device program stopped",
                                        "+Device program cleared", "+Device program downloaded",
                                        "+Device program started", "+Device program reset"}));
    CStdStr first;
    ASSERT_TRUE(m_factory.FindMethod(1)->FindStartedStep(1, first));
    EXPECT_EQ(first, "Loading program code source file");
}

TEST_F(TarvexProgramDownloadTest, WithoutAnEncipheredCodeFileTheRecoveryMethodTakesThePlainOne)
{
    // Shorter than the steps' weights: one unit per byte.
    const Bytes code = CodeFileOfLength(300);
    // The empty entry leaves the package without a usable Prax2Code.vbnc, so the load has to fall
    // back to DeviceCode.vbn.
    const std::string package = PackageWithCodeFiles(m_folder, "prax2", "Prax2Firmware1", "plain",
                                                     {{"Prax2Code.vbnc", {}}, {"DeviceCode.vbn", code}});
    ASSERT_TRUE(m_factory.FindMethod(2)->CheckFileFormat(package, 0));

    EXPECT_EQ(RunToEnd(m_factory, 2, package, &m_callback), CFirmwareDownloadMethodFactory::kStateSucceeded);
    EXPECT_EQ(m_device.m_taken, code);
    // 300 bytes at one unit each and the steps' 50000 make 50300.
    EXPECT_EQ(ProgressOf(m_callback.Take()).back(), "progress 1000/50300");
}

TEST_F(TarvexProgramDownloadTest, ACodeFileThatDoesNotLoadFailsBeforeTheDeviceIsTouched)
{
    struct SCase
    {
        const char* name;
        std::map<std::string, Bytes> files;
        bool checked;
    };
    const std::vector<SCase> cases{
        // The fixture's code files are texts, not code files.
        {"text", {}, true},
        {"none", {{"Prax2Code.vbnc", {}}, {"DeviceCode.vbn", {}}}, true},
        // Without a passed package check the body knows no family folder.
        {"unchecked", {{"Prax2Code.vbnc", CodeFileOfLength(400)}}, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new factory for each case: with a shared one the family folder found by an earlier
        // check would still be known in the "unchecked" case, and the ended steps of earlier runs
        // could be mixed in.
        CTarvexFirmwareDownloadMethodFactory factory;
        factory.SetCommunication(&m_device);
        const std::string package = PackageWithCodeFiles(m_folder, "prax2", "Prax2Firmware1", c.name, c.files);
        if (c.checked)
        {
            ASSERT_TRUE(factory.FindMethod(1)->CheckFileFormat(package, 0));
        }
        EXPECT_EQ(RunToEnd(factory, 1, package, &m_callback), CFirmwareDownloadMethodFactory::kStateFailed);
        const std::vector<std::string> reports = m_callback.Take();
        EXPECT_EQ(reports.back(), "finished 0");
        // The critical section must be closed on failure too. The report is searched for, since
        // only the last place, "finished 0", is fixed here.
        EXPECT_NE(std::find(reports.begin(), reports.end(), "critical end"), reports.end());
        const std::vector<std::string> ended = EndedStepTexts(*factory.FindMethod(1));
        ASSERT_FALSE(ended.empty());
        // The text file is read without error, so its loading step ends well and the run fails
        // only afterwards, when the content is used. The other two cases fail in the loading step
        // itself. The std::string makes this a comparison of contents, not of pointers.
        EXPECT_EQ(ended.back(), c.name == std::string("text") ? "+Program code source file loaded"
                                                              : "-Failed loading program code source file");
        // The device is shared by the three cases and its record is not emptied between them, so
        // this holds for all the runs so far.
        EXPECT_TRUE(m_device.m_controls.empty());
        EXPECT_FALSE(factory.FindMethod(1)->LeftDeviceWithoutProgram()) << "the device was not touched";
        // This factory ends with the loop pass while the device lives on for the next one, so it
        // is unbound first.
        factory.SetCommunication(nullptr);
    }
}

TEST_F(TarvexProgramDownloadTest, ARefusedSegmentLeavesTheDeviceWithoutProgramAndSaysSo)
{
    const Bytes code = CodeFileOfLength(700);
    const std::string package =
        PackageWithCodeFiles(m_folder, "prax2", "Prax2Firmware1", "refused", {{"Prax2Code.vbnc", code}});
    CFirmwareDownloadMethod& method = *m_factory.FindMethod(1);
    ASSERT_TRUE(method.CheckFileFormat(package, 0));
    // The first segment is accepted and the second refused with nothing taken. The code must
    // therefore be long enough to need more than one segment; once both answers are used up, later
    // segments are accepted by default.
    m_device.m_segmentScript = {SSegmentAnswer{}, SSegmentAnswer{false, 0}};

    EXPECT_EQ(RunToEnd(m_factory, 1, package, &m_callback), CFirmwareDownloadMethodFactory::kStateFailed);
    // The refusal comes after the stop and the clear, so the old program is gone and the new one
    // incomplete. That is what the mark tells, unlike a failed load, which leaves it unset.
    EXPECT_TRUE(method.LeftDeviceWithoutProgram());
    EXPECT_EQ(m_device.m_controls, (std::vector<uint8_t>{0, 3})) << "no start after the failed transfer";
    EXPECT_EQ(m_callback.Take().back(), "finished 0");

    // The next download starts the device again and clears the mark.
    EXPECT_EQ(RunToEnd(m_factory, 1, package, &m_callback), CFirmwareDownloadMethodFactory::kStateSucceeded);
    // The script was used up by the first run, so this one met no refusal. The device's taken
    // bytes still begin with the segment from the first run and would no longer equal the code
    // file.
    EXPECT_FALSE(method.LeftDeviceWithoutProgram());
}

// The initial method on the simulator's boot loader, in-process.
class TarvexInitialDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manual clock is put in place before the method runs and taken out in TearDown only
        // after the factory is unbound, while the clock member still exists.
        CDvxClock::Replace(&m_clock);
        m_channel.m_rs232 = true;
        m_factory.SetCommunication(&m_channel);
    }
    void TearDown() override
    {
        m_factory.SetCommunication(nullptr);
        CDvxClock::Replace(nullptr);
    }

    CTarvexInitialFirmwareDownloadMethod& Method()
    {
        // The cast result is used without a check, so id 7 must be the initial method, as the test
        // of the factory's list requires. The reference stays valid as long as the fixture's
        // factory.
        return *dynamic_cast<CTarvexInitialFirmwareDownloadMethod*>(m_factory.FindMethod(7));
    }

    CDvxManualClock m_clock;
    CPackageFolder m_folder;
    // Declared before the channel, which is built on it, and so destroyed after it.
    CSimSerialBootLoader m_chip{SSimBootChip()};
    CSimBootChannel m_channel{m_chip};
    CTarvexFirmwareDownloadMethodFactory m_factory;
    CRecordingCallback m_callback;
};

TEST_F(TarvexInitialDownloadTest, StaticThenProgramBlocksAreWrittenAndTheChipRestarted)
{
    // The program block starts 0x4000 bytes into flash, well clear of the 513 static bytes at its
    // start, so each block can be read back without the other having changed it.
    const std::vector<SImageBlock> program{{"P_Main", kFlash + 0x4000, Pattern(300, 1)}};
    std::vector<SImageBlock> statics{{"S_Table", kFlash, Pattern(513, 2)}};
    // The vector table at the start of flash, which the restarted chip enters.
    const uint8_t vectors[] = {0x00, 0x00, 0x02, 0x20, 0x01, 0x01, 0x00, 0x08};
    // Overwrites the first eight bytes of the pattern and leaves the other 505. It has to happen
    // before the package is built, so that the image and the later comparison hold the same bytes.
    std::copy(std::begin(vectors), std::end(vectors), statics[0].data.begin());
    const std::string package = Kora4PackageWithCode(m_folder, "kora4", BootLoaderImage(program, statics));
    ASSERT_TRUE(Method().CheckFileFormat(package, 0)) << "checked against the package's Kora4 row";

    EXPECT_EQ(RunToEnd(m_factory, 7, package, &m_callback), CFirmwareDownloadMethodFactory::kStateSucceeded);
    EXPECT_EQ(Method().GetDefinition().GetFolderName(), "Kora4Firmware1");
    // The blocks are read back from the chip's memory rather than from the channel's record, which
    // shows that the data arrived at the right addresses.
    for (const SImageBlock& block : {program[0], statics[0]})
    {
        std::vector<uint8_t> flash;
        ASSERT_TRUE(m_chip.ReadMemory(block.address, static_cast<uint32_t>(block.data.size()), flash));
        EXPECT_EQ(flash, block.data) << block.name;
    }
    // The go command leads to the start of RAM, not to the flash just written; that the chip ends
    // up running its program is checked separately in the next line.
    EXPECT_EQ(m_chip.GetGoAddress(), Method().GetBootLoader().GetInfo().chip.ramStart);
    EXPECT_TRUE(m_chip.IsRunningProgram());
    EXPECT_EQ(m_channel.m_portModes, (std::vector<uint16_t>{1, 0})) << "even parity, then the mode before";
    const std::vector<std::string> ended = EndedStepTexts(Method());
    ASSERT_GE(ended.size(), 3u);
    EXPECT_EQ(ended.front(), "+Program code source file loaded");
    EXPECT_EQ(ended.back(), "+Disconnected from Bootloader");
    // 300 program bytes and 513 static bytes make 813. No weight for the steps is added here,
    // unlike in the program download.
    EXPECT_EQ(ProgressOf(m_callback.Take()).back(), "progress 1000/813");
}

TEST_F(TarvexInitialDownloadTest, APackageWithoutTheKora4FolderFailsItsCheckAndItsLoad)
{
    const std::string package =
        PackageWithCodeFiles(m_folder, "prax2", "Prax2Firmware1", "prax2", {{"Prax2Code.vbn", Pattern(40, 1)}});
    EXPECT_FALSE(Method().CheckFileFormat(package, 0));
    // The failed check does not keep the method from being started; the run then fails on its own
    // in the loading step, before a byte is written to the channel.
    EXPECT_EQ(RunToEnd(m_factory, 7, package, &m_callback), CFirmwareDownloadMethodFactory::kStateFailed);
    EXPECT_EQ(EndedStepTexts(Method()), (std::vector<std::string>{"-Failed loading program code source file"}));
    EXPECT_TRUE(m_channel.m_written.empty());
    EXPECT_EQ(m_callback.Take().back(), "finished 0");
}

TEST_F(TarvexInitialDownloadTest, AStopDuringTheStaticBlocksRefusesTheRestAndRestoresThePort)
{
    const std::vector<SImageBlock> program{{"P_Main", kFlash + 0x4000, Pattern(64, 1)}};
    const std::vector<SImageBlock> statics{{"S_Table", kFlash, Pattern(64, 2)}};
    const std::string package = Kora4PackageWithCode(m_folder, "stopped", BootLoaderImage(program, statics));
    // The stop is asked for from within the method's own report, after the static step has begun
    // and before its blocks are written. The callback is local, which is sound because RunToEnd
    // returns only after the worker's end.
    CAtStaticBlocks callback(Method(), [this] { Method().RequestStop(); });

    EXPECT_EQ(RunToEnd(m_factory, 7, package, &callback), CFirmwareDownloadMethodFactory::kStateFailed);
    // A step already begun is carried through: the static blocks end with success in spite of the
    // stop, which takes effect at the next step.
    EXPECT_EQ(EndedStepTexts(Method()).back(), "+Firmware Downloaded - Static Block");
    // The program blocks are refused at their start; nothing more is begun.
    CStdStr text;
    // The ids run without gaps from 1, so the first id that is not found ends the search. Step 1
    // is taken for granted here and confirmed by the lookup after the loop.
    int last = 1;
    while (Method().FindStartedStep(last + 1, text))
    {
        ++last;
    }
    ASSERT_TRUE(Method().FindStartedStep(last, text));
    EXPECT_EQ(text, "Downloading Firmware - Program Block");
    std::vector<uint8_t> flash;
    ASSERT_TRUE(m_chip.ReadMemory(program[0].address, 64, flash));
    // The program step was started but its bytes must not have reached flash.
    EXPECT_NE(flash, program[0].data);
    EXPECT_FALSE(m_chip.IsRunningProgram()) << "no disconnect";
    // The port mode is restored even though the run ended without the disconnect step, so the
    // restoring does not depend on that step.
    EXPECT_EQ(m_channel.m_portModes, (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(callback.Take().back(), "finished 0");
}
} // namespace
