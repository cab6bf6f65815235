/*
 * Pins down the grammar of the user interface script by parsing short texts with CUiScript and
 * looking at what it keeps. A good script becomes a list of statements, each with its action and
 * line number; a bad one leaves an error line, a reason and an empty list. Beyond single lines,
 * the parser checks the order of statements, for example that a dialog's lines reach a press or a
 * wait.
 */
#include "api/ui/UiScript.h"

#include <gtest/gtest.h>

namespace
{
TEST(UiScript, ReadsEveryStatementWithItsLine)
{
    const char* script = "# the open-device dialog\n"
                         "\n"
                         "dialog 7686\r\n"
                         "  select 7681 \"KORA4\"   # by text\n"
                         "select\t7685 #2\n"
                         "type 7702 \"a \\\"quoted\\\" \\\\ text\"\n"
                         "select 7686 \"\"\n"
                         "press 1\n"
                         "message 6\n"
                         "dialog 7683\n"
                         "progress 7704 300\n"
                         "wait # to its end\n"
                         "message 1";
    CUiScript parsed;
    ASSERT_TRUE(parsed.Parse(script)) << parsed.GetError();
    EXPECT_EQ(parsed.GetErrorLine(), 0);
    struct SExpected
    {
        EUiScriptAction action;
        int line;
        int id;
        int index;
        const char* text;
    };
    // The id field holds the first number of a statement, also for press and message; the index
    // field also holds the position of progress, here 300. Fields a statement does not use are 0
    // or empty. In a select, the #2 after the blank is an index, not a comment.
    const SExpected expected[] = {
        {EUiScriptAction::Dialog, 3, 7686, 0, ""},
        {EUiScriptAction::SelectText, 4, 7681, 0, "KORA4"},
        {EUiScriptAction::SelectIndex, 5, 7685, 2, ""},
        {EUiScriptAction::Type, 6, 7702, 0, "a \"quoted\" \\ text"},
        {EUiScriptAction::SelectText, 7, 7686, 0, ""},
        {EUiScriptAction::Press, 8, 1, 0, ""},
        {EUiScriptAction::Message, 9, 6, 0, ""},
        {EUiScriptAction::Dialog, 10, 7683, 0, ""},
        {EUiScriptAction::Progress, 11, 7704, 300, ""},
        {EUiScriptAction::Wait, 12, 0, 0, ""},
        {EUiScriptAction::Message, 13, 1, 0, ""},
    };
    const std::vector<SUiScriptStatement>& statements = parsed.GetStatements();
    ASSERT_EQ(statements.size(), std::size(expected));
    for (size_t i = 0; i < statements.size(); ++i)
    {
        EXPECT_EQ(statements[i].action, expected[i].action) << i;
        EXPECT_EQ(statements[i].line, expected[i].line) << i;
        EXPECT_EQ(statements[i].id, expected[i].id) << i;
        EXPECT_EQ(statements[i].index, expected[i].index) << i;
        EXPECT_EQ(statements[i].text, expected[i].text) << i;
    }
    // The parser is used a second time here: an empty script is valid and drops the statements of
    // the first.
    EXPECT_TRUE(parsed.Parse(""));
    EXPECT_TRUE(parsed.GetStatements().empty());
}

TEST(UiScript, RefusesABadLineWithItsNumber)
{
    struct SCase
    {
        const char* script;
        int line;
        const char* reason;
    };
    const SCase cases[] = {
        {"dialog 7686\nklick 1\npress 1", 2, "unknown statement \"klick\""},
        {"Dialog 7686\npress 1", 1, "unknown statement \"Dialog\""},
        {"press1", 1, "unknown statement \"press1\""},
        {"dialog\npress 1", 1, "an id (a decimal number) is expected"},
        {"dialog -1\npress 1", 1, "an id (a decimal number) is expected"},
        {"dialog 0x1E06\npress 1", 1, "unexpected text after the statement"},
        {"dialog 2147483648\npress 1", 1, "an id (a decimal number) is expected"},
        {"dialog 7686\npress 1 2", 2, "unexpected text after the statement"},
        {"dialog 7686\npress 1#comment", 2, "unexpected text after the statement"},
        {"dialog 7686\nwait now", 2, "unexpected text after the statement"},
        {"dialog 7686\nselect 7681 KORA4\npress 1", 2, "a text in double quotes is expected"},
        {"dialog 7686\nselect 7681\npress 1", 2, "a blank and a text are expected after the id"},
        {"dialog 7686\nselect 7681\"x\"\npress 1", 2, "a blank and a text are expected after the id"},
        {"dialog 7686\nselect 7681 #\npress 1", 2, "an index (a decimal number) is expected after \"#\""},
        {"dialog 7686\nselect 7681 #-1\npress 1", 2, "an index (a decimal number) is expected after \"#\""},
        {"dialog 7686\ntype 7702 #1\npress 1", 2, "a text in double quotes is expected"},
        {"dialog 7686\ntype 7702 \"250\npress 1", 2, "the text has no closing quote"},
        {"dialog 7686\ntype 7702 \"a\\nb\"\npress 1", 2, "only \\\" and \\\\ are escapes"},
        {"dialog 7686\ntype 7702 \"a\\\"\npress 1", 2, "the text has no closing quote"},
        {"dialog 7686\ntype 7702 \"250\" ms\npress 1", 2, "unexpected text after the statement"},
        {"message 6\nselect 7681 \"KORA4\"", 2, "no dialog line comes before it"},
        {"press 1", 1, "no dialog line comes before it"},
        {"\n\ndialog 7686\nselect 7681 #0\ndialog 7684\npress 1", 3,
         "the dialog has no press or wait before the next dialog"},
        {"dialog 7686\nmessage 1\n", 1, "the dialog has no press or wait"},
        {"dialog 7683\nwait\npress 1", 3, "no action follows wait in a dialog's lines"},
        {"dialog 7683\nprogress 7704\nwait", 2, "a blank and a position (a decimal number) are expected after the id"},
        {"dialog 7683\nprogress 7704 -5\nwait", 2, "a blank and a position (a decimal number) are expected after the id"},
        {"dialog 7683\nprogress 7704 5 6\nwait", 2, "unexpected text after the statement"},
        {"progress 7704 5", 1, "no dialog line comes before it"},
        {"dialog 7683\nprogress 7704 5", 1, "the dialog has no press or wait"},
        {"folder /tmp", 1, "a text in double quotes is expected"},
        {"folder", 1, "a text in double quotes is expected"},
        {"folder \"/tmp\" now", 1, "unexpected text after the statement"},
    };
    for (const SCase& c : cases)
    {
        CUiScript parsed;
        EXPECT_FALSE(parsed.Parse(c.script)) << c.script;
        EXPECT_EQ(parsed.GetErrorLine(), c.line) << c.script;
        EXPECT_EQ(parsed.GetError(), "line " + std::to_string(c.line) + ": " + c.reason) << c.script;
        // One bad line discards the statements before it too, such as the good dialog line in the
        // first case.
        EXPECT_TRUE(parsed.GetStatements().empty()) << c.script;
    }
}

TEST(UiScript, AcceptsWhatFollowsAPressAndMessagesAfterAWait)
{
    // A dialog that stays open after a press (a refused value) is answered by its later lines.
    CUiScript parsed;
    // After a press, further actions for the same dialog are allowed; after a wait, messages still
    // are. The count is six statements for the first dialog and four for the second.
    EXPECT_TRUE(parsed.Parse("dialog 7686\ntype 7702 \"x\"\npress 1\nmessage 1\ntype 7702 \"250\"\npress 1\n"
                             "dialog 7683\nwait\nmessage 1\nmessage 1\n"))
        << parsed.GetError();
    EXPECT_EQ(parsed.GetStatements().size(), 10u);
}
}

TEST(UiScript, AFolderLineTakesItsPathInsideAndOutsideADialogsLines)
{
    CUiScript parsed;
    // The first folder line comes before any dialog, the second between dialog and press, where it
    // neither ends nor breaks the dialog's lines.
    ASSERT_TRUE(parsed.Parse("folder \"/srv/firmware \\\"new\\\"\"\ndialog 7686\nfolder \"/tmp\" # chosen\npress 1"))
        << parsed.GetError();
    const std::vector<SUiScriptStatement>& statements = parsed.GetStatements();
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0].action, EUiScriptAction::Folder);
    EXPECT_EQ(statements[0].text, "/srv/firmware \"new\"");
    EXPECT_EQ(statements[2].action, EUiScriptAction::Folder);
    EXPECT_EQ(statements[2].line, 3);
    EXPECT_EQ(statements[2].text, "/tmp");
}
