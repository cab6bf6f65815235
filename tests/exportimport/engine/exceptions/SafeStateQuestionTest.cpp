// The safe-state questions of a download come from the job's worker thread while the host's thread
// runs the progress dialog or polls the job: the message dialog hands them to the user interface
// host, which answers them from its script, one at a time.
#include "api/MessageDialog.h"
#include "api/ParameterProgressDialogService.h"
#include "api/ui/ScriptedUiHost.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "core/od/StructuredObjectEntry.h"
#include "exportimport/engine/devices/BrelParameterDevice.h"
#include "exportimport/engine/devices/PraxParameterDevice.h"
#include "exportimport/engine/exceptions/PraxParameterSafeStateHandler.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/ParameterEntries.h"
#include "tests/exportimport/engine/TestJobs.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace enginetest;

namespace
{
// The library's message dialog and progress dialog in place for the test's lifetime.
class CDialogServicesScope
{
public:
    CDialogServicesScope()
        : m_previousMessages(SetMessageService(&m_messages)),
          m_previousProgress(SetParameterProgressService(&m_progress))
    {
    }
    ~CDialogServicesScope()
    {
        SetParameterProgressService(m_previousProgress);
        SetMessageService(m_previousMessages);
    }
    CDialogServicesScope(const CDialogServicesScope&) = delete;
    CDialogServicesScope& operator=(const CDialogServicesScope&) = delete;

private:
    CMessageDialogService m_messages;
    CMessageService* m_previousMessages;
    CParameterProgressDialogService m_progress;
    CParameterProgressService* m_previousProgress;
};

std::vector<std::string> MessageLines(const CScriptedUiHost& host)
{
    std::vector<std::string> lines;
    for (const std::string& line : host.GetRecord())
    {
        if (line.rfind("{\"message\"", 0) == 0)
        {
            lines.push_back(line);
        }
    }
    return lines;
}

bool RecordHolds(const CScriptedUiHost& host, const std::string& piece)
{
    for (const std::string& line : host.GetRecord())
    {
        if (line.find(piece) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

// Moves the progress bar and waits (bounded) until the dialog shows it: the dialog then runs its
// loop, and the question meets it open.
bool WaitForDialog(CTestImport& job, const CScriptedUiHost& host)
{
    job.Progress(1, 4);
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (!RecordHolds(host, "\"position\":250"))
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

// A Prax download whose inputs stay unsafe: the worker asks, OK asks again, Cancel ends the
// preparation and the device gets its value back; under the dialog and under the busy poll.
TEST(SafeStateQuestionConcurrency, PraxQuestionsFromTheWorker)
{
    for (const int showDialog : {1, 0})
    {
        CManualClockScope clock;
        CDialogServicesScope services;
        CScriptedUiHost host(showDialog ? "dialog 9220\nwait\nmessage 1\nmessage 2\n" : "message 1\nmessage 2\n");
        CObjectDeviceModel model;
        model.SetObject(0x3012, 0, {0x02});
        model.SetObject(0x2003, 1, {0x00});
        model.SetObject(0x4122, 2, LittleEndian(3, 2));
        CExportImportCommunicationWrapper wrapper;
        wrapper.SetCommunicationModel(&model);
        wrapper.SetHandle(0x40001);
        CPraxParameterDevice device;
        device.SetCommunication(&wrapper);
        CParameterDictionary file;
        AddParameters(file, {{0x4122, 2, "UINT", "1"}, {0x4120, 0, "UDINT", "0"}, {0x4121, 0, "UDINT", "16"}});

        CTestFamilyManager manager;
        bool dialogSeen = true;
        manager.Family().importBody = [&](CTestImport& job) {
            dialogSeen = !showDialog || WaitForDialog(job, host);
            int proceed = 0;
            const int prepared = device.GetSafeStateHandler()->PrepareDownload(&file, proceed);
            job.SetFinished(prepared, 0);
        };
        EXPECT_EQ(manager.RunImport("axis.dcf", showDialog, 0), 0) << showDialog;
        EXPECT_TRUE(dialogSeen);
        const std::vector<std::string> messages = MessageLines(host);
        ASSERT_EQ(messages.size(), 2u) << showDialog << ::testing::PrintToString(host.GetRecord());
        for (const std::string& line : messages)
        {
            EXPECT_NE(line.find("\"buttons\":\"OkCancel\""), std::string::npos) << line;
            EXPECT_NE(line.find("- Digital Input 2"), std::string::npos) << line;
            EXPECT_EQ(line.find("unscripted"), std::string::npos) << line;
        }
        EXPECT_EQ(*model.FindObject(0x4122, 2), LittleEndian(3, 2));
    }
}

// A Brel download under the dialog: the worker asks Yes or No, and No gives the withdrawn function
// back before the job fails.
TEST(SafeStateQuestionConcurrency, BrelQuestionUnderTheDialog)
{
    for (const int answer : {6, 7})
    {
        CManualClockScope clock;
        CDialogServicesScope services;
        CScriptedUiHost host("dialog 9220\nwait\nmessage " + std::to_string(answer) + "\n");
        CObjectDeviceModel model;
        model.SetObject(0x3142, 0, {4});
        for (uint8_t input = 1; input <= 4; ++input)
        {
            model.SetObject(0x3142, input, {static_cast<uint8_t>(input == 3 ? 27 : 255)});
        }
        model.SetObject(0x3141, 1, LittleEndian(0x0004, 2));
        CExportImportCommunicationWrapper wrapper;
        wrapper.SetCommunicationModel(&model);
        wrapper.SetHandle(0x40001);
        CBrelParameterDevice device;
        device.SetCommunication(&wrapper);
        CObjectDictionary file;
        CStructuredObjectEntry functions;
        functions.SetIndex(0x3142);
        for (uint8_t sub = 0; sub <= 4; ++sub)
        {
            const uint8_t value = sub == 0 ? 4 : sub == 3 ? 27 : 255;
            const auto entry = MakeObjectEntry(0x3142, sub, DataTypeUInt8, {value});
            functions.AddSubEntry(entry.get());
        }
        file.AddEntry(&functions);
        const auto polarities = MakeObjectEntry(0x3141, 2, DataTypeUInt16, LittleEndian(0, 2));
        file.AddEntry(polarities.get());

        CTestFamilyManager manager;
        bool dialogSeen = false;
        int proceed = -1;
        manager.Family().importBody = [&](CTestImport& job) {
            dialogSeen = WaitForDialog(job, host);
            const int checked = device.GetSafeStateHandler()->CheckBeforeDownload(&file, proceed);
            job.SetFinished(checked || proceed ? 1 : 0, 0);
        };
        EXPECT_EQ(manager.RunImport("axis.dcf", 1, 0), answer == 6 ? 1 : 0);
        EXPECT_TRUE(dialogSeen);
        EXPECT_EQ(proceed, answer == 6 ? 1 : 0);
        const std::vector<std::string> messages = MessageLines(host);
        ASSERT_EQ(messages.size(), 1u) << answer;
        EXPECT_NE(messages[0].find("\"buttons\":\"YesNo\""), std::string::npos) << messages[0];
        EXPECT_EQ(messages[0].find("unscripted"), std::string::npos) << messages[0];
        EXPECT_EQ(*model.FindObject(0x3142, 3), std::vector<uint8_t>{static_cast<uint8_t>(answer == 6 ? 255 : 27)});
    }
}
