/*
 * Checks how a dialog picks a help id for a control and passes it to a help sink, and what it
 * answers when it has no sink or no id. The derived dialog fills the base's fields with distinct
 * ids and the sink records the ids it receives, so the recorded sequence shows which rule chose
 * each one. The help menu switch is static, so a test that turns it on must turn it off again.
 */
#include "core/platform/ExtStandaloneResizableDialogHelpProvider.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A help sink that records the help ids it is asked for and answers 7.
class CRecordingSink : public CHelpSinkProvider
{
public:
    int OnHelpRequest(uint32_t helpId, const CStdStr& firstText, const CStdStr& secondText, int value1, int value2,
                      int value3, int value4, int value5, int value6) override
    {
        EXPECT_TRUE(firstText.empty() && secondText.empty());
        EXPECT_EQ(value1 | value2 | value3 | value4 | value5 | value6, 0);
        ids.push_back(helpId);
        // Non-zero, because the dialog's calls return 0 when nothing was asked; a 7 coming back
        // shows the sink's answer was passed on.
        return 7;
    }
    std::vector<uint32_t> ids;
};

// A dialog that registers help ids, as a dialog with help would.
class CHelpfulDialog : public CExtStandaloneResizableDialogHelpProvider
{
public:
    explicit CHelpfulDialog(CHelpSinkProvider* sink) : CExtStandaloneResizableDialogHelpProvider(1048)
    {
        m_helpSink = sink;
        m_defaultHelpId = 100;
        m_regionControlId = 20;
        m_regionHelpId = 200;
        m_insideFocusControlId = 21;
        m_outsideFocusControlId = 22;
        m_helpIds = {{1080, 300}, {1, 301}};
    }
};

// Keeps the switch on for one scope, even if the test leaves it early. The destructor sets false
// instead of restoring the earlier state, so an inner nested use would end the outer one's effect.
class CHelpMenuSwitchOn
{
public:
    CHelpMenuSwitchOn() { CExtStandaloneResizableDialogHelpProvider::SetHelpMenuSwitch(true); }
    ~CHelpMenuSwitchOn() { CExtStandaloneResizableDialogHelpProvider::SetHelpMenuSwitch(false); }
};
}

TEST(DialogHelp, ADialogOfTheLibraryEndsEveryRequestQuietly)
{
    CExtStandaloneResizableDialogHelpProvider dialog(1063);
    EXPECT_EQ(dialog.FindHelpId(1080), 0u);
    EXPECT_EQ(dialog.FocusAfterClick(true), 0u);
    EXPECT_EQ(dialog.FocusAfterClick(false), 0u);
    EXPECT_TRUE(dialog.OnHelp(0, false, false, false));
    EXPECT_EQ(dialog.OnCommandHelp(0), 0u);
    EXPECT_EQ(dialog.OnCommandHelp(1080), 0u);
    EXPECT_EQ(dialog.OnHelpHitTest(1, true), 0u);
    EXPECT_FALSE(dialog.IsHelpMenuEnabled());
    dialog.OnHelpButtonFocus();
}

TEST(DialogHelp, F1WithoutModifiersAsksForTheFocusedControlsHelp)
{
    CRecordingSink sink;
    CHelpfulDialog dialog(&sink);
    EXPECT_TRUE(dialog.OnHelp(1080, false, false, false));
    EXPECT_FALSE(dialog.OnHelp(1080, false, true, false));
    EXPECT_FALSE(dialog.OnHelp(1080, true, false, false));
    EXPECT_FALSE(dialog.OnHelp(1080, false, false, true));
    // One id for four calls: those with a modifier return false and never reach the sink.
    EXPECT_EQ(sink.ids, std::vector<uint32_t>{300});
}

TEST(DialogHelp, HelpIdsComeFromTheControlThenTheRegionThenTheDefault)
{
    CRecordingSink sink;
    CHelpfulDialog dialog(&sink);
    EXPECT_EQ(dialog.OnCommandHelp(1), 7u);
    EXPECT_EQ(dialog.OnCommandHelp(55), 7u);
    EXPECT_EQ(dialog.OnCommandHelp(0), 7u);
    EXPECT_EQ(dialog.OnHelpHitTest(1080, true), 7u);
    EXPECT_EQ(dialog.OnHelpHitTest(55, true), 7u);
    EXPECT_EQ(dialog.OnHelpHitTest(55, false), 7u);
    // Control 1 has its own id, 301; 55 and 0 have none and get the default 100. With the region
    // flag true, 1080 still gets its own 300 but 55 gets the region's 200; with it false, 55 gets
    // 100.
    EXPECT_EQ(sink.ids, (std::vector<uint32_t>{301, 100, 100, 300, 200, 100}));
    EXPECT_EQ(dialog.FocusAfterClick(true), 21u);
    EXPECT_EQ(dialog.FocusAfterClick(false), 22u);
}

TEST(DialogHelp, WithoutASinkOrAnIdNothingIsAsked)
{
    CHelpfulDialog withoutSink(nullptr);
    EXPECT_EQ(withoutSink.OnCommandHelp(1080), 0u);
    CRecordingSink sink;
    CExtStandaloneResizableDialogHelpProvider plain(1048);
    EXPECT_EQ(plain.OnCommandHelp(1080), 0u);
    EXPECT_TRUE(sink.ids.empty());
}

TEST(DialogHelp, TheHelpMenuFollowsTheProcessWideSwitch)
{
    CExtStandaloneResizableDialogHelpProvider dialog(1048);
    EXPECT_FALSE(dialog.IsHelpMenuEnabled());
    {
        const CHelpMenuSwitchOn on;
        EXPECT_TRUE(dialog.IsHelpMenuEnabled());
    }
    EXPECT_FALSE(dialog.IsHelpMenuEnabled());
}
