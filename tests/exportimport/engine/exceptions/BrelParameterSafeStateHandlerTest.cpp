// The Brel safe-state check: the enabling functions withdrawn from the device's inputs, the
// search bounded by the device's input count, the checks of the file against the device's input
// states and the Yes/No question, with every withdrawn function written back on No.
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/devices/BrelParameterDevice.h"
#include "exportimport/engine/exceptions/BrelParameterSafeStateHandler.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"
#include "tests/exportimport/engine/exceptions/AnsweringMessageService.h"

#include "core/od/StructuredObjectEntry.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
// Sub-index 0 holds the number of inputs and sub-index n the function of input n, so inputs count
// from 1.
constexpr uint16_t kFunctions = 0x3142;
// Sub-index 1 is the state word of the device's inputs and sub-index 2 their polarities. Input n
// has bit n - 1 in both.
constexpr uint16_t kStates = 0x3141;

// The file's input configuration: the function of each input, the polarities and the mode.
struct SFile
{
    // The first element belongs to input 1. The value 255 is what a withdrawn function is replaced
    // with.
    std::vector<uint8_t> functions;
    // Without a value the entry is left out of the file, which is not the same as a polarity word
    // of 0.
    std::optional<uint16_t> polarities;
    // The mode is signed, so mode 136 is given as -120, which is the same byte.
    std::optional<int8_t> mode;
};

class BrelSafeStateTest : public ::testing::Test
{
protected:
    // Each test starts with eight inputs without an enabling function and with a state word of 0,
    // so nothing is withdrawn or asked unless the test sets it up.
    void SetUp() override
    {
        m_wrapper.SetCommunicationModel(&m_recorder);
        m_wrapper.SetHandle(0x40001);
        m_device.SetCommunication(&m_wrapper);
        m_device.SetReportHandling(&m_report);
        SetDeviceFunctions({255, 255, 255, 255, 255, 255, 255, 255});
        m_model.SetObject(kStates, 1, LittleEndian(0, 2));
    }

    // A shorter list does not remove the entries of a longer one set before. They stay in the
    // model beyond the count in sub-index 0.
    void SetDeviceFunctions(const std::vector<uint8_t>& functions)
    {
        m_model.SetObject(kFunctions, 0, {static_cast<uint8_t>(functions.size())});
        for (size_t i = 0; i < functions.size(); ++i)
        {
            m_model.SetObject(kFunctions, static_cast<uint8_t>(i + 1), {functions[i]});
        }
    }

    // This looks into the model directly, so it adds no commands to the recorder. The inputs up to
    // count must have been set, as the result of the search is used without a check.
    std::vector<uint8_t> DeviceFunctions(size_t count)
    {
        std::vector<uint8_t> functions;
        for (size_t i = 1; i <= count; ++i)
        {
            functions.push_back(m_model.FindObject(kFunctions, static_cast<uint8_t>(i))->at(0));
        }
        return functions;
    }

    void Fill(const SFile& file)
    {
        // The dictionary is used again for each case, so entries of the case before, such as a
        // mode this one lacks, must go first.
        m_file.Clear();
        CStructuredObjectEntry configuration;
        configuration.SetIndex(kFunctions);
        const auto count = MakeObjectEntry(kFunctions, 0, DataTypeUInt8, {static_cast<uint8_t>(file.functions.size())});
        configuration.AddSubEntry(count.get());
        for (size_t i = 0; i < file.functions.size(); ++i)
        {
            const auto entry =
                MakeObjectEntry(kFunctions, static_cast<uint8_t>(i + 1), DataTypeUInt8, {file.functions[i]});
            configuration.AddSubEntry(entry.get());
        }
        m_file.AddEntry(&configuration);
        if (file.polarities)
        {
            const auto polarities = MakeObjectEntry(kStates, 2, DataTypeUInt16, LittleEndian(*file.polarities, 2));
            m_file.AddEntry(polarities.get());
        }
        if (file.mode)
        {
            const auto mode = MakeObjectEntry(0x6060, 0, DataTypeInt8, {static_cast<uint8_t>(*file.mode)});
            m_file.AddEntry(mode.get());
        }
    }

    // The cast is unchecked and relies on the Brel device having a handler of this class.
    CBrelParameterSafeStateHandler& Handler()
    {
        return *static_cast<CBrelParameterSafeStateHandler*>(m_device.GetSafeStateHandler());
    }

    CObjectDeviceModel m_model;
    CRecordingCommunicationModel m_recorder{m_model};
    CExportImportCommunicationWrapper m_wrapper;
    CParameterExportImportReportHandling m_report;
    CBrelParameterDevice m_device;
    CObjectDictionary m_file;
};
} // namespace

// The search reads no further than the count of sub-index 0 (at most 254), also on a device
// that answers every sub-index.
TEST_F(BrelSafeStateTest, TheFunctionSearchStopsAtTheInputCount)
{
    struct SCase
    {
        int count; // -1: sub-index 0 cannot be read
        int answered;
        int expectedReads;
    };
    // The expected reads include the one of sub-index 0. A count of 2 gives 1 + 2 = 3, and 255 is
    // cut to 254, giving 255. An unreadable count still costs its read and then allows 254 inputs.
    // With 8 inputs of which 4 answer, the read of input 5 fails and ends the search after 1 + 5 =
    // 6.
    const SCase cases[] = {{2, 255, 3}, {255, 255, 255}, {-1, 255, 255}, {8, 4, 6}};
    for (const SCase& c : cases)
    {
        CObjectDeviceModel model;
        for (int i = 1; i <= c.answered; ++i)
        {
            model.SetObject(kFunctions, static_cast<uint8_t>(i), {0});
        }
        // Without this entry the read of sub-index 0 is refused, which is the case of -1.
        if (c.count >= 0)
        {
            model.SetObject(kFunctions, 0, {static_cast<uint8_t>(c.count)});
        }
        // Input 3 lies just beyond a count of 2, so the first case must not find it although the
        // device would answer.
        model.SetObject(kFunctions, 3, {27});
        CRecordingCommunicationModel recorder{model};
        m_wrapper.SetCommunicationModel(&recorder);
        int input = 0;
        // Function 30 is on no input, so the search has to run to its limit and the number of
        // reads shows where that is.
        EXPECT_EQ(Handler().FindFunctionOnDevice(30, input), 0) << c.count;
        EXPECT_EQ(recorder.TakeCommands().size(), static_cast<size_t>(c.expectedReads)) << c.count;
        EXPECT_EQ(Handler().FindFunctionOnDevice(27, input), c.count == 2 ? 0 : 1) << c.count;
    }
}

// Which files make the controller enable with the device's input states, and what Yes and No do.
TEST_F(BrelSafeStateTest, ChecksAndQuestions)
{
    struct SCase
    {
        const char* name;
        SFile file;
        uint16_t deviceStates;
        // 6 is Yes and 7 is No.
        int answer; // 0: no question expected
        // The result is 0 whenever the question was asked, after Yes as well, so a caller has to
        // look at proceed to tell the two answers apart.
        int result;
        // Yes sets 1 and No sets 0. Without a question it keeps the -1 it was given.
        int proceed;
    };
    // Function 27 is at input 3, so its bit in the state and polarity words is 0x0004.
    const std::vector<uint8_t> enable3 = {255, 255, 27, 255};
    // Function 30 is at input 4, so its bit is 0x0008.
    const std::vector<uint8_t> function30At4 = {255, 255, 255, 30};
    // For function 27 the question comes when the state bit and the polarity bit differ: 0x0004
    // against 0x0000 asks, 0x0000 against 0x0004 asks, and 0x0000 against 0x0000 passes. A missing
    // polarity word or a state that cannot be known asks as well. Function 30 also needs one of
    // the two modes -121 and -120 in the file.
    const SCase cases[] = {
        {"27 at an active input whose polarity bit is clear asks", {enable3, 0x0000, 1}, 0x0004, 6, 0, 1},
        {"... and No fails", {enable3, 0x0000, 1}, 0x0004, 7, 0, 0},
        {"27 at an inactive input passes", {enable3, 0x0000, 1}, 0x0000, 0, 1, -1},
        {"27 at an inactive input of inverted polarity asks", {enable3, 0x0004, 1}, 0x0000, 7, 0, 0},
        {"27 without the file's polarities asks", {enable3, std::nullopt, 1}, 0x0000, 6, 0, 1},
        {"30 in profile position mode at an active input asks", {function30At4, 0x0000, -121}, 0x0008, 7, 0, 0},
        {"30 in mode 136 at an active input asks", {function30At4, 0x0000, -120}, 0x0008, 6, 0, 1},
        {"30 in mode 136 at an inactive input passes", {function30At4, 0x0000, -120}, 0x0000, 0, 1, -1},
        {"30 in another mode passes whatever the inputs", {function30At4, 0x0000, 1}, 0x0008, 0, 1, -1},
        {"30 without the file's mode passes", {function30At4, 0x0000, std::nullopt}, 0x0008, 0, 1, -1},
        {"31 without the file's polarities asks", {{31}, std::nullopt, -121}, 0x0000, 6, 0, 1},
        {"no enabling function passes", {{1, 2, 3}, 0x0000, -121}, 0xFFFF, 0, 1, -1},
        // The state word has no bit for input 20: its state is unknown.
        {"27 beyond the inputs of the state word asks",
         {{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 27},
          0x0000,
          1},
         0xFFFF,
         6,
         0,
         1},
    };
    for (const SCase& c : cases)
    {
        // The device carries the functions at inputs 1, 2 and 5; they are withdrawn first.
        SetDeviceFunctions({30, 31, 255, 255, 27, 255, 255, 255});
        m_model.SetObject(kStates, 1, LittleEndian(c.deviceStates, 2));
        Fill(c.file);
        // A new service for each case keeps questions and unused answers from running over into
        // the next one.
        CAnsweringService answers;
        if (c.answer != 0)
        {
            answers.Answer(c.answer);
        }
        // The -1 shows whether the check has written to proceed at all.
        int proceed = -1;
        EXPECT_EQ(Handler().CheckBeforeDownload(&m_file, proceed), c.result) << c.name;
        EXPECT_EQ(proceed, c.proceed) << c.name;
        const std::vector<SMessage> shown = answers.Shown();
        // This must stop the test on a wrong count, because the first message is read below.
        ASSERT_EQ(shown.size(), c.answer != 0 ? 1u : 0u) << c.name;
        if (c.answer != 0)
        {
            EXPECT_EQ(shown[0].kind, 1);
            EXPECT_EQ(shown[0].mainText,
                      "Actual status of digital inputs will force the controller to <Enable> state.");
            EXPECT_EQ(shown[0].questionText, "Do you want to continue?");
            EXPECT_EQ(shown[0].title, "Warning");
        }
        // No gives every withdrawn function back; otherwise they stay withdrawn for the download.
        const std::vector<uint8_t> restored = {30, 31, 255, 255, 27, 255, 255, 255};
        const std::vector<uint8_t> withdrawn = {255, 255, 255, 255, 255, 255, 255, 255};
        EXPECT_EQ(DeviceFunctions(8), c.answer == 7 ? restored : withdrawn) << c.name;
        // What is remembered is the input on the device, counted from 1, and not the one in the
        // file: 27 was at input 5 here while most files of the table have it elsewhere or not at
        // all. The memory outlasts the check, also after the functions went back.
        EXPECT_EQ(Handler().GetRememberedInput(27), 5) << c.name;
        EXPECT_EQ(Handler().GetRememberedInput(30), 1) << c.name;
        EXPECT_EQ(Handler().GetRememberedInput(31), 2) << c.name;
    }
}

// A write-back that the device refuses is an object error of the report; the others still go back.
TEST_F(BrelSafeStateTest, AFailedWriteBackIsReported)
{
    SetDeviceFunctions({30, 255, 27, 255});
    m_model.SetObject(kStates, 1, LittleEndian(0x0004, 2));
    Fill({{255, 255, 27, 255}, 0x0000, 1});
    CAnsweringService answers;
    // The refusal starts with the answer. Set earlier, it would already stop the withdrawal of
    // function 27, and there would be nothing to write back.
    answers.Answer(7, [this] { m_model.RefuseWrites(kFunctions, 3); });
    int proceed = -1;
    EXPECT_FALSE(Handler().CheckBeforeDownload(&m_file, proceed));
    EXPECT_EQ(proceed, 0);
    // Function 30 is back at input 1, while input 3 keeps the 255 of the withdrawal because its
    // write-back was refused.
    EXPECT_EQ(DeviceFunctions(4), (std::vector<uint8_t>{30, 255, 255, 255}));
    ASSERT_EQ(m_report.GetNetworks().size(), 1u);
    const auto& errors = m_report.GetNetworks().front()->GetObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->kind, 1);
    EXPECT_EQ(errors[0]->index, kFunctions);
    EXPECT_EQ(errors[0]->subIndex, 3);
    // The value is the function that could not be restored, as decimal text.
    EXPECT_EQ(errors[0]->value, "27");
    EXPECT_EQ(errors[0]->errorCode, CObjectDeviceModel::kRefusedCode);
}

// Before the checks a device in state 2 or 3 leaves it for state 1.
TEST_F(BrelSafeStateTest, TheDeviceLeavesItsEnabledStateFirst)
{
    // Function 1 does not enable, so the check passes without a question and the state commands
    // are all that differs between the passes.
    Fill({{1}, 0x0000, 1});
    for (const int32_t state : {2, 3, 1})
    {
        m_model.m_deviceState = state;
        // Commands of the pass before are dropped, so that the count below belongs to this state
        // alone.
        m_recorder.TakeCommands();
        int proceed = 0;
        EXPECT_TRUE(Handler().CheckBeforeDownload(&m_file, proceed));
        int setStates = 0;
        for (const SRecordedCommand& command : m_recorder.TakeCommands())
        {
            if (command.id == KmxCommandId::StateMachine::kSetDeviceState)
            {
                // The state asked for is 1, whichever of the two states the device was in.
                EXPECT_EQ(command.firstInput, 1u);
                ++setStates;
            }
        }
        // A device that is already in state 1 gets no command.
        EXPECT_EQ(setStates, state == 1 ? 0 : 1) << state;
    }
}
