/*
 * Checks how a process picks the object that shows messages and runs dialogs, and what that object
 * answers. The choice is tested as a plain function over a table of inputs; the object behind
 * GetUiHost() is tested in fresh processes. There a test sets the variables, AskAndRun() folds a
 * message answer and a dialog result into one number, and Exit() turns the comparison into the
 * exit code the parent expects. The last test builds CQtUiPlugin directly and needs no fresh
 * process.
 */
#include "api/ui/HeadlessUiHost.h"
#include "api/ui/QtUiPlugin.h"
#include "api/ui/UiHost.h"
#include "support/ScopedEnvironmentVariable.h"
#include "tests/api/ui/TestDialogs.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
TEST(UiHostChoice, TheVariableChoosesElseQtWithADisplayAndThePlugin)
{
    struct SCase
    {
        const char* variable;
        bool display;
        bool plugin;
        EUiHostKind kind;
        bool complains;
    };
    // The display and the plugin count while the variable is unset or empty, and both must be
    // there for Qt. A named kind wins over them: "qt" gives Qt with neither present. Names are
    // case-sensitive, so "Qt" is as unknown as "gtk" and gives headless with a complaint on
    // stderr.
    const SCase cases[] = {
        {nullptr, false, false, EUiHostKind::Headless, false},
        {nullptr, true, false, EUiHostKind::Headless, false},
        {nullptr, false, true, EUiHostKind::Headless, false},
        {nullptr, true, true, EUiHostKind::Qt, false},
        {"", true, true, EUiHostKind::Qt, false},
        {"headless", true, true, EUiHostKind::Headless, false},
        {"scripted", false, false, EUiHostKind::Scripted, false},
        {"qt", false, false, EUiHostKind::Qt, false},
        {"Qt", true, true, EUiHostKind::Headless, true},
        {"gtk", true, true, EUiHostKind::Headless, true},
    };
    for (const SCase& c : cases)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(ChooseUiHostKind(c.variable, c.display, c.plugin), c.kind) << (c.variable ? c.variable : "unset");
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(!error.empty(), c.complains) << error;
    }
}

TEST(UiHostChoice, TheTestsRunHeadless)
{
    EXPECT_EQ(&GetUiHost(), &GetHeadlessUiHost());
}

// Runs the body in a fresh process (the host is chosen once per process) with the variables set.
// The fresh process runs the test again up to there, with a folder of its own, and ends itself.
class UiHostChoiceInAProcess : public ::testing::Test
{
protected:
    // The threadsafe style starts the test program again for an exit test instead of carrying on
    // in a fork, so the child has not chosen a host yet.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    std::string PathOf(const char* name) const { return m_root.GetDirectory() + "/" + name; }
    std::string Write(const char* name, const std::string& text) const
    {
        std::ofstream(PathOf(name)) << text;
        return PathOf(name);
    }
    std::string Read(const char* name) const
    {
        std::ifstream file(PathOf(name));
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Ends the fresh process: 0 when it passed.
    [[noreturn]] void Exit(bool passed) const
    {
        // std::exit does not destroy the fixture, so the child's folder is removed here by hand.
        // The error code keeps a failed removal from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(m_root.GetDirectory(), ignored);
        std::exit(passed ? 0 : 1);
    }

    CTemporarySettingsRoot m_root;
    CScopedEnvironmentVariable m_ui{"TARVEX_UI"};
    CScopedEnvironmentVariable m_script{"TARVEX_UI_SCRIPT"};
    CScopedEnvironmentVariable m_record{"TARVEX_UI_RECORD"};
};

// Asks a question and runs a dialog; answers the question's answer times 10 plus the dialog's result.
int AskAndRun()
{
    SMessageBoxRequest question;
    question.text = "Go on?";
    question.buttons = EMessageButtons::YesNoCancel;
    const int answer = GetUiHost().ShowMessage(question);
    CTestDialog dialog;
    // Reads as two digits while the dialog's result stays below 10: message 7 and dialog 1 give
    // 71, the headless answers 2 and 2 give 22.
    return answer * 10 + GetUiHost().RunModal(dialog);
}

TEST_F(UiHostChoiceInAProcess, ScriptedAnswersFromTheScriptFileAndRecordsToTheRecordFile)
{
    ::setenv("TARVEX_UI", "scripted", 1);
    ::setenv("TARVEX_UI_SCRIPT", Write("script.txt", "message 7\ndialog 9001\npress 1\n").c_str(), 1);
    ::setenv("TARVEX_UI_RECORD", PathOf("record.jsonl").c_str(), 1);
    // The record is read before Exit() deletes its folder and while the recording process still
    // runs, so its lines must have reached the file by then.
    EXPECT_EXIT(
        {
            const bool answered = AskAndRun() == 71;
            const std::string record = Read("record.jsonl");
            Exit(answered && record.find("\"buttons\":\"YesNoCancel\",\"answer\":7}}\n") != std::string::npos &&
                 record.find("{\"end\":9001,\"result\":1}\n") != std::string::npos);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(UiHostChoiceInAProcess, ARefusedOrMissingScriptGivesTheHeadlessAnswers)
{
    ::setenv("TARVEX_UI", "scripted", 1);
    ::setenv("TARVEX_UI_SCRIPT", Write("script.txt", "message 7\n\ndialog 9001\npres 1\n").c_str(), 1);
    // The bad line is the fourth because the blank one counts. It refuses the script as a whole:
    // the valid "message 7" before it is not used, or the result would begin with 7.
    EXPECT_EXIT(Exit(AskAndRun() == 22), ::testing::ExitedWithCode(0),
                "The user interface script is refused: line 4: unknown statement \"pres\"");
    ::setenv("TARVEX_UI_SCRIPT", PathOf("none.txt").c_str(), 1);
    EXPECT_EXIT(Exit(AskAndRun() == 22), ::testing::ExitedWithCode(0), "cannot be read");
    ::unsetenv("TARVEX_UI_SCRIPT");
    EXPECT_EXIT(Exit(AskAndRun() == 22), ::testing::ExitedWithCode(0), "names no script");
}

TEST_F(UiHostChoiceInAProcess, QtWithoutThePluginRunsHeadless)
{
    ::setenv("TARVEX_UI", "qt", 1);
    // The cast shows that the Qt host was still the one chosen, which the headless answers alone
    // cannot tell.
    EXPECT_EXIT(Exit(AskAndRun() == 22 && dynamic_cast<CQtUiPlugin*>(&GetUiHost()) != nullptr),
                ::testing::ExitedWithCode(0), "");
}

TEST(QtUiPlugin, LoadsThePluginsHostOrFallsBackToHeadless)
{
    CTemporarySettingsRoot root;
    const std::string notALibrary = root.GetDirectory() + "/libTarvexUiQt.so";
    std::ofstream(notALibrary) << "not a library";
    struct SCase
    {
        std::string path;
        int messageAnswer;
        int dialogResult;
    };
    // The loaded plugin and the fallback differ in both answers, so a row shows which of them
    // replied.
    const SCase cases[] = {
        {TEST_UI_PLUGIN, MessageButtonYes, 1},
        {TEST_UI_PLUGIN_WITHOUT_ENTRY, MessageButtonNo, 2},
        {notALibrary, MessageButtonNo, 2},
        {root.GetDirectory() + "/missing.so", MessageButtonNo, 2},
    };
    for (const SCase& c : cases)
    {
        CQtUiPlugin plugin(c.path);
        SMessageBoxRequest question;
        question.buttons = EMessageButtons::YesNo;
        EXPECT_EQ(plugin.ShowMessage(question), c.messageAnswer) << c.path;
        CTestDialog dialog;
        EXPECT_EQ(plugin.RunModal(dialog), c.dialogResult) << c.path;
        EXPECT_EQ(dialog.m_events.front(), "init");
    }
    EXPECT_EQ(CQtUiPlugin::GetDefaultPluginPath().substr(CQtUiPlugin::GetDefaultPluginPath().rfind('/') + 1),
              "libTarvexUiQt.so");
}
}
