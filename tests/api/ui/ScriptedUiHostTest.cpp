/*
 * Plays scripts against dialogs and message boxes and compares three things: the results, the
 * calls the dialogs noted, and the host's record of JSON lines. A dialog line in a script names a
 * template id, and the select, type, press, wait and progress lines after it act on that dialog
 * while it is open; message lines answer message boxes inside and outside dialogs. Where the
 * script has no usable line, the dialog gets its headless answer and its end line is marked as
 * unscripted with a reason. A constructed CScriptedUiHost is the one GetUiHost returns. The last
 * test uses the headless host instead.
 */
#include "api/ui/HeadlessUiHost.h"
#include "api/ui/ScriptedUiHost.h"
#include "tests/api/ui/TestDialogs.h"
#include "support/ScopedEnvironmentVariable.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
// A dialog that asks a question when button 3 is pressed and keeps the answer as its status.
class CAskingDialog : public CTestDialog
{
public:
    // Button 3 is not passed on to CTestDialog, so here it neither hides the edit nor disables
    // itself, and a script can press it twice. The question goes through GetUiHost, so the host
    // that runs the dialog also answers the box opened from within it.
    void OnButton(int buttonId) override
    {
        if (buttonId == 3)
        {
            SMessageBoxRequest request;
            request.kind = 4;
            request.text = "Go on?";
            request.buttons = EMessageButtons::YesNo;
            // Each answer replaces the one before: after the answers 6 and 7 the status reads "7".
            SetText(kTestStatus, std::to_string(GetUiHost().ShowMessage(request)));
            return;
        }
        CTestDialog::OnButton(buttonId);
    }
};

// The lines of the record that begin so.
std::vector<std::string> LinesStarting(const std::vector<std::string>& record, const std::string& start)
{
    std::vector<std::string> lines;
    for (const std::string& line : record)
    {
        if (line.rfind(start, 0) == 0)
        {
            lines.push_back(line);
        }
    }
    return lines;
}

// Each test gets a settings root of its own, which outlives the hosts made in the test body.
class ScriptedUiHostTest : public ::testing::Test
{
protected:
    CTemporarySettingsRoot m_root;
};

TEST_F(ScriptedUiHostTest, PlaysTheDialogsLinesAndRecordsWhatItShows)
{
    // The combo box is addressed in both ways: "KORA2" is looked up among the items and found at
    // index 1, while #2 is the index itself.
    CScriptedUiHost host("dialog 9001\n"
                         "select 7681 \"KORA2\"\n"
                         "select 7681 #2\n"
                         "type 7702 \"250\"\n"
                         "press 1\n");
    ASSERT_TRUE(host.IsScriptValid());
    CTestDialog dialog;
    EXPECT_EQ(GetUiHost().RunModal(dialog), 1);
    // The edit loses the focus after the typing and before the press, so a dialog that reads its
    // edit at that point has the text when the button comes. The initial selection of item 0 is
    // missing because OnInitDialog sets it without OnSelect.
    const std::vector<std::string> events = {"init",           "select 7681 1", "select 7681 2", "type 7702 250",
                                             "focus 7702",     "button 1",      "destroy"};
    EXPECT_EQ(dialog.m_events, events);
    EXPECT_EQ(dialog.Control(kTestEdit).text, "250");

    const std::vector<std::string> record = host.GetRecord();
    // The dialog line, the first controls line, the progress line, four controls lines for the
    // four actions and the end line make 8. The indexes below rely on it.
    ASSERT_EQ(record.size(), 8u);
    EXPECT_EQ(record[0], "{\"dialog\":9001,\"caption\":\"Test \\\"Dialog\\\"\",\"hidden\":false}");
    // The controls stand in the order of the template. The label with id -1 is left out, and
    // quotes within an item are escaped.
    EXPECT_EQ(record[1],
              "{\"controls\":[{\"id\":1,\"text\":\"&Exit\",\"items\":[],\"selected\":-1,\"visible\":true},"
              "{\"id\":2,\"text\":\"&Cancel\",\"items\":[],\"selected\":-1,\"visible\":true},"
              "{\"id\":3,\"text\":\"&More\",\"items\":[],\"selected\":-1,\"visible\":true},"
              "{\"id\":7703,\"text\":\"Working ...\",\"items\":[],\"selected\":-1,\"visible\":true},"
              "{\"id\":7681,\"text\":\"\",\"items\":[\"KORA4\",\"KORA2\",\"with \\\"quotes\\\"\"],\"selected\":0,"
              "\"visible\":true},"
              "{\"id\":7702,\"text\":\"\",\"items\":[],\"selected\":-1,\"visible\":true},"
              "{\"id\":7704,\"text\":\"\",\"items\":[],\"selected\":-1,\"visible\":true}]}");
    EXPECT_EQ(record[2], "{\"progress\":{\"id\":7704,\"position\":0,\"high\":10}}");
    // One controls line after each of the four actions.
    EXPECT_NE(record[3].find("\"selected\":1,"), std::string::npos);
    EXPECT_NE(record[4].find("\"selected\":2,"), std::string::npos);
    EXPECT_NE(record[5].find("{\"id\":7702,\"text\":\"250\""), std::string::npos);
    EXPECT_EQ(LinesStarting(record, "{\"controls\"").size(), 5u);
    EXPECT_EQ(record[7], "{\"end\":9001,\"result\":1}");
}

TEST_F(ScriptedUiHostTest, WaitLetsTheDialogRunToItsEndAndRecordsItsProgress)
{
    // The wait line plays no action; it lets the loop handle the worker's messages until 1026 ends
    // the dialog.
    CScriptedUiHost host("dialog 9001\nwait\n");
    CWorkerDialog dialog(3);
    // Replaces the 0 set by the constructor. If the wait line were not played, the result would be
    // 2 and not the worker's 1.
    dialog.m_headlessAnswer = 2;
    EXPECT_EQ(GetUiHost().RunModal(dialog), 1);
    EXPECT_EQ(dialog.m_found, 1u);
    const std::vector<std::string> record = host.GetRecord();
    // Position 0 stands here once, although the opening state and the first 1025 both give 0: an
    // unchanged bar adds no line. Steps 1 and 2 follow, and 1026 sets 10.
    const std::vector<std::string> progress = {
        "{\"progress\":{\"id\":7704,\"position\":0,\"high\":10}}",
        "{\"progress\":{\"id\":7704,\"position\":1,\"high\":10}}",
        "{\"progress\":{\"id\":7704,\"position\":2,\"high\":10}}",
        "{\"progress\":{\"id\":7704,\"position\":10,\"high\":10}}",
    };
    EXPECT_EQ(LinesStarting(record, "{\"progress\""), progress);
    EXPECT_EQ(record.back(), "{\"end\":9001,\"result\":1}");
}

TEST_F(ScriptedUiHostTest, PressingExitMidRunStopsTheWorker)
{
    CScriptedUiHost host("dialog 9001\npress 1\n");
    CWorkerDialog dialog(100000, 2);
    EXPECT_EQ(GetUiHost().RunModal(dialog), 1);
    // 0 means stopped. A worker that had run through its steps would have left 1.
    EXPECT_EQ(dialog.m_found, 0u);
    EXPECT_EQ(host.GetRecord().back(), "{\"end\":9001,\"result\":1}");
}

// A progress line lets the dialog run until its bar gets there; the press then stops the worker
// mid-run. A line naming no progress bar leaves the dialog to the headless answer.
TEST_F(ScriptedUiHostTest, AProgressLineLetsTheDialogRunUntilTheBarGetsThere)
{
    {
        // The block destroys this host before the second one is constructed below.
        CScriptedUiHost host("dialog 9001\nprogress 7704 4\npress 1\n");
        CWorkerDialog dialog(100000, 2);
        EXPECT_EQ(GetUiHost().RunModal(dialog), 1);
        EXPECT_EQ(dialog.m_found, 0u);
        // The press (the controls line after the first) comes after the bar showed 4.
        const std::vector<std::string> record = host.GetRecord();
        // Stays -1 if no progress line comes before the press, so the check for at least 4 would
        // fail.
        int position = -1;
        int controls = 0;
        // Walks the record up to the second controls line and keeps the last position seen before
        // it.
        for (const std::string& line : record)
        {
            controls += line.rfind("{\"controls\"", 0) == 0 ? 1 : 0;
            if (controls == 2)
            {
                break;
            }
            if (line.rfind("{\"progress\"", 0) == 0)
            {
                // 11 is the length of "position": with its quotes and colon. stoi stops at the
                // comma, so 4,"high":10} gives 4.
                position = std::stoi(line.substr(line.find("\"position\":") + 11));
            }
        }
        EXPECT_EQ(controls, 2) << testing::PrintToString(record);
        // Not exactly 4: the worker goes on, and the bar may have moved further by the time of the
        // press.
        EXPECT_GE(position, 4) << testing::PrintToString(record);
        EXPECT_EQ(record.back(), "{\"end\":9001,\"result\":1}");
    }
    CScriptedUiHost host("dialog 9001\nprogress 7702 4\npress 1\n");
    CTestDialog dialog;
    EXPECT_EQ(GetUiHost().RunModal(dialog), 2);
    EXPECT_EQ(host.GetRecord().back(), "{\"end\":9001,\"result\":2,\"unscripted\":true,\"reason\":\"line 2: the "
                                       "dialog has no progress bar 7702\"}");
}

TEST_F(ScriptedUiHostTest, AnswersMessagesShownInsideAndOutsideDialogs)
{
    // A message line stands after the press that opens its box. The first one answers the box
    // shown before the dialog, 6 answers the first question, and the last 1 waits for the box
    // shown after the dialog.
    CScriptedUiHost host("message 1\n"
                         "dialog 9001\n"
                         "press 3\n"
                         "message 6\n"
                         "press 3\n"
                         "message 1\n" // not offered by the question: left for the next box
                         "press 2\n");
    SMessageBoxRequest okBox;
    okBox.text = "first";
    EXPECT_EQ(GetUiHost().ShowMessage(okBox), 1);
    CAskingDialog dialog;
    EXPECT_EQ(GetUiHost().RunModal(dialog), 2);
    // The second question offers Yes and No, and the next message line says 1. It therefore gets
    // the headless answer 7, and the line is not used up.
    EXPECT_EQ(dialog.Control(kTestStatus).text, "7");
    okBox.text = "after";
    EXPECT_EQ(GetUiHost().ShowMessage(okBox), 1);
    const std::vector<std::string> messages = LinesStarting(host.GetRecord(), "{\"message\"");
    const std::vector<std::string> expected = {
        "{\"message\":{\"kind\":0,\"title\":\"\",\"text\":\"first\",\"buttons\":\"Ok\",\"answer\":1}}",
        "{\"message\":{\"kind\":4,\"title\":\"\",\"text\":\"Go on?\",\"buttons\":\"YesNo\",\"answer\":6}}",
        "{\"message\":{\"kind\":4,\"title\":\"\",\"text\":\"Go on?\",\"buttons\":\"YesNo\",\"answer\":7},"
        "\"unscripted\":true}",
        "{\"message\":{\"kind\":0,\"title\":\"\",\"text\":\"after\",\"buttons\":\"Ok\",\"answer\":1}}",
    };
    EXPECT_EQ(messages, expected);
    // The box without a scripted answer is counted too.
    EXPECT_EQ(host.GetMessages().size(), 4u);
}

TEST_F(ScriptedUiHostTest, UnansweredDialogsGetTheHeadlessAnswerAndAreMarked)
{
    // One script with the headless answer of the dialog it meets, the expected result and the
    // expected reason. The reason counts script lines from 1.
    struct SCase
    {
        const char* script;
        int headlessAnswer;
        int result;
        const char* reason;
    };
    // After a line that cannot be played, the rest is not tried: with "select 7681 #3" on three
    // items, the valid "press 1" behind it has no effect and the result is the headless one.
    // Controls of the wrong kind fail like missing ones, as 7702 is an edit and 7704 a progress
    // bar.
    const SCase cases[] = {
        {"", 2, 2, "no dialog line is next"},
        {"message 1\ndialog 9001\npress 1", 2, 2, "no dialog line is next"},
        {"dialog 7686\npress 1", 2, 2, "line 1: the next dialog line is for template 7686"},
        {"dialog 9001\nselect 7681 \"KORA9\"\npress 1", 2, 2, "line 2: combo box 7681 has no such item"},
        {"dialog 9001\nselect 7681 #3\npress 1", 2, 2, "line 2: combo box 7681 has no such item"},
        {"dialog 9001\nselect 7702 #0\npress 1", 2, 2, "line 2: the dialog has no usable combo box 7702"},
        {"dialog 9001\ntype 7681 \"x\"\npress 1", 2, 2, "line 2: the dialog has no usable edit 7681"},
        {"dialog 9001\npress 7704", 2, 2, "line 2: the dialog has no usable button 7704"},
        {"dialog 9001\npress 4", 2, 2, "line 2: the dialog has no usable button 4"},
        // Button 3 hides the edit and disables itself: neither can be used afterwards.
        {"dialog 9001\npress 3\ntype 7702 \"x\"\npress 1", 2, 2, "line 3: the dialog has no usable edit 7702"},
        {"dialog 9001\npress 3\npress 3", 2, 2, "line 3: the dialog has no usable button 3"},
        {"dialog 9001\nselect 7681 #1\npress 3", 2, 2, "its lines ran out while it was open"},
        // A dialog whose headless answer is OK.
        {"dialog 9001\nselect 7681 #1\npress 3", 1, 1, "its lines ran out while it was open"},
    };
    for (const SCase& c : cases)
    {
        // A fresh host and dialog for each case, so that no lines and no disabled button are
        // carried over.
        CScriptedUiHost host(c.script);
        // These scripts are well formed: their lines fail only when they meet the dialog, not when
        // the script is read.
        ASSERT_TRUE(host.IsScriptValid()) << c.script;
        CTestDialog dialog;
        dialog.m_headlessAnswer = c.headlessAnswer;
        EXPECT_EQ(host.RunModal(dialog), c.result) << c.script;
        EXPECT_EQ(host.GetRecord().back(), "{\"end\":9001,\"result\":" + std::to_string(c.result) +
                                               ",\"unscripted\":true,\"reason\":\"" + c.reason + "\"}")
            << c.script;
    }
}

TEST_F(ScriptedUiHostTest, WithoutSuchButtonsOneAndTwoAreTheKeyboardsEnterAndEsc)
{
    // The test dialog on a template of a label alone.
    class CButtonlessDialog : public CTestDialog
    {
    public:
        // Keeps the template id 9001, so the same dialog line applies. The buttons are looked up
        // in this template: "press 3" fails here, though it works on the full test dialog.
        const SDialogTemplate& GetTemplate() const override
        {
            static const SDialogTemplate buttonless{
                kTestTemplateId, "Buttonless", 80, 40, "MS Shell Dlg 2", 8,
                {{kTestStatus, EUiControlKind::Label, "Working ...", 10, 10, 60, 8, false}}};
            return buttonless;
        }
    };
    // 1 and 2 end the dialog without a mark, as a key press would. 3 stands for no key, so the
    // headless answer 2 is given and marked.
    const std::pair<const char*, const char*> cases[] = {
        {"dialog 9001\npress 1", "{\"end\":9001,\"result\":1}"},
        {"dialog 9001\npress 2", "{\"end\":9001,\"result\":2}"},
        {"dialog 9001\npress 3",
         "{\"end\":9001,\"result\":2,\"unscripted\":true,\"reason\":\"line 2: the dialog has no usable button 3\"}"},
    };
    for (const auto& [script, end] : cases)
    {
        CScriptedUiHost host(script);
        CButtonlessDialog dialog;
        host.RunModal(dialog);
        EXPECT_EQ(host.GetRecord().back(), end) << script;
    }
}

TEST_F(ScriptedUiHostTest, ALineForAnotherDialogStaysForItAndAFailedDialogsLinesAreSkipped)
{
    CScriptedUiHost host("dialog 9001\n"
                         "select 7681 \"KORA9\"\n"
                         "press 1\n"
                         "message 6\n"
                         "select 7681 #1\n"
                         "dialog 9001\n"
                         "press 1\n");
    CTestDialog other;
    // A dialog of another template is not answered by the lines of 9001, which stay.
    CDialogViewModel openDevice(7686);
    EXPECT_EQ(host.RunModal(openDevice), 2);
    CTestDialog first;
    EXPECT_EQ(host.RunModal(first), 2);
    // The message line among the failed dialog's lines stays for the next box; its actions went.
    SMessageBoxRequest question;
    question.buttons = EMessageButtons::YesNo;
    EXPECT_EQ(host.ShowMessage(question), 6);
    EXPECT_EQ(host.RunModal(other), 1);
    // No "select 7681 1" appears: the action after the message line belonged to the failed dialog
    // and was dropped with it.
    EXPECT_EQ(other.m_events, (std::vector<std::string>{"init", "button 1", "destroy"}));
}

TEST_F(ScriptedUiHostTest, ARefusedScriptAnswersEverythingHeadless)
{
    // Capturing starts before the host is constructed, because the constructor already reports the
    // error.
    testing::internal::CaptureStderr();
    CScriptedUiHost host("dialog 9001\nclick 1\n");
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(host.IsScriptValid());
    EXPECT_EQ(host.GetScriptError(), "line 2: unknown statement \"click\"");
    EXPECT_NE(error.find("line 2: unknown statement \"click\""), std::string::npos) << error;
    CTestDialog dialog;
    // The first line is valid by itself, but one unknown statement refuses the whole script, so
    // the dialog gets its headless answer 2.
    EXPECT_EQ(host.RunModal(dialog), 2);
    SMessageBoxRequest question;
    question.buttons = EMessageButtons::YesNoCancel;
    // With a Cancel button on offer the headless answer is 2; a box with Yes and No alone gets 7.
    EXPECT_EQ(host.ShowMessage(question), 2);
}

TEST_F(ScriptedUiHostTest, TheRecordGoesToTheFileThatTheEnvironmentNames)
{
    const std::string path = m_root.GetDirectory() + "/record.jsonl";
    std::vector<std::string> record;
    {
        // Set before the host is constructed and restored after it is destroyed, as locals go in
        // reverse order.
        const CScopedEnvironmentVariable variable("TARVEX_UI_RECORD", path);
        CScriptedUiHost host("message 2\n");
        SMessageBoxRequest box;
        box.buttons = EMessageButtons::OkCancel;
        box.text = "line\none\ttab";
        host.ShowMessage(box);
        // Copied because the host ends with the block. The file is read after that, when it is
        // complete.
        record = host.GetRecord();
    }
    std::ifstream file(path);
    std::string line;
    std::vector<std::string> lines;
    // Reading by lines works because a line break within a text is escaped; a raw one would split
    // the entry in two.
    while (std::getline(file, line))
    {
        lines.push_back(line);
    }
    EXPECT_EQ(lines, record);
    EXPECT_EQ(lines, (std::vector<std::string>{"{\"message\":{\"kind\":0,\"title\":\"\",\"text\":\"line\\none\\ttab\","
                                               "\"buttons\":\"OkCancel\",\"answer\":2}}"}));
}

TEST_F(ScriptedUiHostTest, TheHeadlessHostCancelsDialogsAndLetsSearchesRunToTheirEnd)
{
    CHeadlessUiHost& host = GetHeadlessUiHost();
    CTestDialog dialog;
    EXPECT_EQ(host.RunModal(dialog), 2);
    // The headless answer arrives as a press of that button, so the dialog's own OnButton runs and
    // ends it.
    EXPECT_EQ(dialog.m_events, (std::vector<std::string>{"init", "button 2", "destroy"}));
    CTestDialog okOnly;
    okOnly.m_headlessAnswer = 1;
    EXPECT_EQ(host.RunModal(okOnly), 1);
    // Headless answer 0: the dialog runs unseen until its worker ends it.
    CWorkerDialog search(3);
    EXPECT_EQ(host.RunModal(search), 1);
    EXPECT_EQ(search.m_found, 1u);
    EXPECT_EQ(search.m_events.back(), "destroy");
}
}
