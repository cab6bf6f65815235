/*
 * Tests how a message's kind and texts become a box request, and how the answer travels back from
 * the host. ShowMessage sends its request to the host in place at the time: a CScriptedUiHost puts
 * itself there for its own lifetime, answers from its script and keeps the requests, so the tests
 * read them back with GetMessages. With no other host set, the headless one answers with the safe
 * choice of the button set. The last test sends messages from several threads to one host.
 */
#include "api/MessageDialog.h"

#include "api/ui/HeadlessUiHost.h"
#include "api/ui/ScriptedUiHost.h"
#include "core/log/Log.h"
#include "core/settings/DvxUserSettings.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>


namespace
{
// The headless host logs, so every test keeps the settings store in a temporary root.
class MessageDialogTest : public ::testing::Test
{
protected:
    CTemporarySettingsRoot m_root;
};

// One row covers two calls of the same kind: buttons is expected without a question,
// questionButtons with one. Icon and topmost must be the same for both.
struct SKindCase
{
    int kind;
    EMessageIcon icon;
    EMessageButtons buttons;
    EMessageButtons questionButtons;
    bool topmost;
};

TEST_F(MessageDialogTest, KindsChooseIconButtonsAndTopmost)
{
    // A question turns Ok or OkCancel into YesNo, but kinds 0 and 6 keep Ok, and a set with three
    // buttons stays as it is. The last three rows lie outside 0 to 9: they get no icon and a plain
    // Ok, even with a question.
    const SKindCase cases[] = {
        {0, EMessageIcon::Error, EMessageButtons::Ok, EMessageButtons::Ok, false},
        {1, EMessageIcon::Warning, EMessageButtons::OkCancel, EMessageButtons::YesNo, false},
        {2, EMessageIcon::Warning, EMessageButtons::YesNoCancel, EMessageButtons::YesNoCancel, false},
        {3, EMessageIcon::Information, EMessageButtons::Ok, EMessageButtons::YesNo, false},
        {4, EMessageIcon::Question, EMessageButtons::OkCancel, EMessageButtons::YesNo, false},
        {5, EMessageIcon::Question, EMessageButtons::YesNoCancel, EMessageButtons::YesNoCancel, false},
        {6, EMessageIcon::Error, EMessageButtons::Ok, EMessageButtons::Ok, true},
        {7, EMessageIcon::Warning, EMessageButtons::OkCancel, EMessageButtons::YesNo, true},
        {8, EMessageIcon::Information, EMessageButtons::Ok, EMessageButtons::YesNo, true},
        {9, EMessageIcon::Question, EMessageButtons::OkCancel, EMessageButtons::YesNo, true},
        {10, EMessageIcon::None, EMessageButtons::Ok, EMessageButtons::Ok, false},
        {12, EMessageIcon::None, EMessageButtons::Ok, EMessageButtons::Ok, false},
        {-1, EMessageIcon::None, EMessageButtons::Ok, EMessageButtons::Ok, false},
    };
    CScriptedUiHost host("");
    for (const SKindCase& c : cases)
    {
        // Each row sends two messages, so row i is found at 2 * i and 2 * i + 1 below; row 3, for
        // example, at 6 and 7.
        ShowMessage(c.kind, "main");
        ShowMessage(c.kind, "main", "", "", "question?");
    }
    const std::vector<SMessageBoxRequest> shown = host.GetMessages();
    // Must stop the test on a mismatch, since the loop below indexes shown by the number of rows.
    ASSERT_EQ(shown.size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const SKindCase& c = cases[i];
        for (const SMessageBoxRequest& request : {shown[2 * i], shown[2 * i + 1]})
        {
            EXPECT_EQ(request.kind, c.kind);
            EXPECT_EQ(request.icon, c.icon) << c.kind;
            EXPECT_EQ(request.topmost, c.topmost) << c.kind;
            // The string table holds no default titles and no button captions: the box bears the
            // library's name, and the host's own captions show.
            EXPECT_EQ(request.title, "Tarvex Library") << c.kind;
            // The joined string is empty only if all four captions are, so one comparison checks
            // them all.
            EXPECT_EQ(request.okCaption + request.yesCaption + request.noCaption + request.cancelCaption, "");
        }
        EXPECT_EQ(shown[2 * i].buttons, c.buttons) << c.kind;
        EXPECT_EQ(shown[2 * i].text, "main");
        EXPECT_EQ(shown[2 * i + 1].buttons, c.questionButtons) << c.kind;
        EXPECT_EQ(shown[2 * i + 1].text, "main\n\nquestion?");
    }
}

TEST_F(MessageDialogTest, TextIsComposedOfTheNonEmptyParts)
{
    struct SCase
    {
        const char* main;
        const char* detail;
        const char* note;
        const char* question;
        const char* expected;
    };
    // The detail follows the main text after one line break, while note and question are set off
    // by a blank line. A separator appears only between two parts that are present. In the last
    // row the main text keeps its own line break, so with the separator a blank line results.
    const SCase cases[] = {
        {"", "", "", "", ""},
        {"m", "", "", "", "m"},
        {"m", "d", "", "", "m\nd"},
        {"", "d", "", "", "d"},
        {"", "", "n", "", "n"},
        {"", "", "", "q", "q"},
        {"m", "", "n", "", "m\n\nn"},
        {"", "d", "", "q", "d\n\nq"},
        {"m", "d", "n", "q", "m\nd\n\nn\n\nq"},
        {"line\n", "d", "", "", "line\n\nd"},
    };
    for (const SCase& c : cases)
    {
        const CMessageDialog dialog(0, "", c.main, c.detail, c.note, c.question);
        EXPECT_EQ(dialog.BuildText(), c.expected);
    }
}

TEST_F(MessageDialogTest, TitleIsTheGivenOne)
{
    for (int kind : {0, 5, 6, 9, 12})
    {
        // The constructor takes the title second, before the texts, whereas ShowMessage takes it
        // last.
        EXPECT_EQ(CMessageDialog(kind, "Parameter upload", "m", "", "", "").BuildTitle(), "Parameter upload");
        EXPECT_EQ(CMessageDialog(kind, "", "m", "", "", "").BuildTitle(), "");
    }
    CScriptedUiHost host("");
    ShowMessage(4, "main", "", "", "", "My title");
    ASSERT_EQ(host.GetMessages().size(), 1u);
    EXPECT_EQ(host.GetMessages()[0].title, "My title");
}

TEST_F(MessageDialogTest, OverwriteQuestionIsAnsweredFromTheScript)
{
    // Each message uses up one line of the script, in order: 6 comes back as Yes, 7 as No. The
    // third and fourth calls find no line left.
    CScriptedUiHost host("message 6\nmessage 7\n");
    const char* main = "The existing parameter file will be overwritten.";
    const char* question = "Do you want to continue?";
    EXPECT_EQ(ShowMessage(3, main, "", "", question), MessageButtonYes);
    EXPECT_EQ(ShowMessage(3, main, "", "", question), MessageButtonNo);
    // Once the script is used up the host answers the safe choice.
    EXPECT_EQ(ShowMessage(3, main, "", "", question), MessageButtonNo);
    // Without a question kind 3 offers only Ok, so the safe answer is Ok here and not No.
    EXPECT_EQ(ShowMessage(3, main), MessageButtonOk);

    const std::vector<SMessageBoxRequest> shown = host.GetMessages();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].icon, EMessageIcon::Information);
    EXPECT_EQ(shown[0].buttons, EMessageButtons::YesNo);
    EXPECT_EQ(shown[0].text, "The existing parameter file will be overwritten.\n\nDo you want to continue?");
    EXPECT_EQ(shown[3].buttons, EMessageButtons::Ok);
}

TEST_F(MessageDialogTest, TheHostsAnswerComesBackUnchanged)
{
    // A host of a front end may answer any id; the dialog passes it on as it is.
    class CFixedHost : public IUiHost
    {
    public:
        int RunModal(CDialogViewModel&) override { return 0; }
        int ShowMessage(const SMessageBoxRequest&) override { return 42; }
        int ShowText(const STextViewRequest&) override { return 1; }
        int ShowHtml(const SHtmlViewRequest&) override { return 1; }
        bool PickFolder(SFolderPickRequest&) override { return false; }
        bool StartDrag(const SDragRequest&) override { return true; }
    } host;
    // SetUiHost returns the host it replaces. That one has to be put back before this function
    // ends, or the global host would point to a destroyed local object.
    IUiHost* previous = SetUiHost(&host);
    // An EXPECT and not an ASSERT, so that a wrong answer still reaches the line that restores the
    // previous host.
    EXPECT_EQ(ShowMessage(3, "main", "", "", "question?"), 42);
    SetUiHost(previous);
}

TEST_F(MessageDialogTest, ScriptedHostsNestAndPutThePreviousHostBack)
{
    // Kept for the comparison at the end, after both scripted hosts have gone out of scope in
    // reverse order.
    IUiHost* chosen = &GetUiHost();
    EXPECT_EQ(chosen, &GetHeadlessUiHost());
    {
        CScriptedUiHost outer("");
        {
            CScriptedUiHost inner("");
            EXPECT_EQ(&GetUiHost(), &inner);
            ShowMessage(0, "to inner");
            EXPECT_EQ(inner.GetMessages().size(), 1u);
        }
        EXPECT_EQ(&GetUiHost(), &outer);
        ShowMessage(0, "to outer");
        // A count of one also shows that the message sent to the inner host was not recorded by
        // the outer one.
        EXPECT_EQ(outer.GetMessages().size(), 1u);
    }
    EXPECT_EQ(&GetUiHost(), chosen);
}

TEST_F(MessageDialogTest, HeadlessHostAnswersTheSafeChoice)
{
    struct SCase
    {
        int kind;
        const char* question;
        int answer;
    };
    // The answer follows from the button set, not from the kind alone: kind 1 offers OkCancel and
    // gets Cancel, but with a question it offers YesNo and gets No. Kind 5 keeps its three
    // buttons, so Cancel remains the safe choice.
    const SCase cases[] = {
        {0, "", MessageButtonOk},     {0, "q", MessageButtonOk},     {1, "", MessageButtonCancel},
        {1, "q", MessageButtonNo},    {2, "", MessageButtonCancel},  {3, "", MessageButtonOk},
        {3, "q", MessageButtonNo},    {5, "q", MessageButtonCancel}, {9, "", MessageButtonCancel},
        {9, "q", MessageButtonNo},    {12, "q", MessageButtonOk},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(ShowMessage(c.kind, "main", "", "", c.question), c.answer) << c.kind << " " << c.question;
    }
}

TEST_F(MessageDialogTest, HeadlessHostLogsTheMessage)
{
    // The process log is set up once per process, so the message is shown in a fresh process
    // (the test run again up to here, with a store of its own) that logs to the standard error.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The filter is written before the first message, as the log is set up only once. The child
    // exits with 0 only if both settings were stored and the answer was Cancel, the 2 in the
    // expected line. That line has a space between main and detail text, where the box has a line
    // break.
    EXPECT_EXIT(
        {
            CDvxUserSettings filter(GetApplicationKeyText() + "\\Log\\Filter", true);
            const bool configured = filter.WriteString("Level", "MessageBox") && filter.WriteString("Type", "*");
            const bool answered = ShowMessage(1, "Main text", "Detail text", "", "", "Title") == MessageButtonCancel;
            std::exit(configured && answered ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "Dvx\\|[0-9:,]+\\|[0-9.]+\\|Warning\\|P:[0-9]+\\|T:[0-9]+\\|MessageBox\\|"
        "Message \"Title\": Main text Detail text \\(answered 2\\)\n");
}

TEST_F(MessageDialogTest, SafeAnswerAndButtonsOfEachButtonSet)
{
    struct SCase
    {
        EMessageButtons buttons;
        int safe;
        std::vector<int> offered;
        const char* name;
    };
    const SCase cases[] = {
        {EMessageButtons::Ok, MessageButtonOk, {MessageButtonOk}, "Ok"},
        {EMessageButtons::OkCancel, MessageButtonCancel, {MessageButtonOk, MessageButtonCancel}, "OkCancel"},
        {EMessageButtons::YesNo, MessageButtonNo, {MessageButtonYes, MessageButtonNo}, "YesNo"},
        {EMessageButtons::YesNoCancel, MessageButtonCancel, {MessageButtonYes, MessageButtonNo, MessageButtonCancel},
         "YesNoCancel"},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(GetSafeMessageAnswer(c.buttons), c.safe) << c.name;
        EXPECT_STREQ(GetMessageButtonsName(c.buttons), c.name);
        // Each id is tried against each set, so buttons that belong to another set are checked as
        // refused: YesNo offers 6 and 7 but not 2.
        for (int id : {0, 1, 2, 3, 6, 7, 8})
        {
            const bool offered = std::find(c.offered.begin(), c.offered.end(), id) != c.offered.end();
            EXPECT_EQ(IsMessageButtonOffered(c.buttons, id), offered) << c.name << " " << id;
        }
    }
}

TEST(MessageServiceConcurrency, MessagesFromWorkerThreadsAreAllRecorded)
{
    CTemporarySettingsRoot root;
    constexpr int kThreads = 4;
    constexpr int kMessages = 25;
    std::string script;
    // One answer for each message, 4 * 25 = 100 in all. Should the threads lose a line between
    // them, a later call would find the script used up and get No, and the count of Yes would fall
    // short.
    for (int i = 0; i < kThreads * kMessages; ++i)
    {
        script += "message 6\n";
    }
    CScriptedUiHost host(script);
    std::atomic<int> yes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value because the loop goes on changing t while the
        // threads run; yes outlives them, as they are joined below.
        threads.emplace_back([&yes, t] {
            for (int i = 0; i < kMessages; ++i)
            {
                if (ShowMessage(4, "thread " + std::to_string(t), "", "", "Continue?") == MessageButtonYes)
                {
                    ++yes;
                }
            }
        });
    }
    // All threads must have ended before the counts are read and before the host, which they still
    // call, is destroyed.
    for (auto& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(yes.load(), kThreads * kMessages);
    // Fewer than 100 requests would mean that one was lost while two threads recorded at once.
    EXPECT_EQ(host.GetMessages().size(), static_cast<size_t>(kThreads * kMessages));
    EXPECT_EQ(host.GetRecord().size(), static_cast<size_t>(kThreads * kMessages));
}
}
