/*
 * Checks the state kept by the dialog view-models and the modal loop that drives them. A loop test
 * hands RunDialogLoop a dialog and a step callback, which returns true in a round where it acted
 * on the dialog and false otherwise. Between steps the loop passes queued messages to the dialog's
 * OnMessage, and it returns the dialog's result once the dialog has ended. The test dialogs write
 * the calls they get to m_events, so the order of events can be compared afterwards, also when a
 * worker thread posts the messages.
 */
#include "api/ui/DialogLoop.h"
#include "tests/api/ui/TestDialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Whole strings are compared, so "message 1025 10" does not count as "message 1025 1".
int CountOf(const std::vector<std::string>& events, const std::string& event)
{
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

TEST(DialogViewModel, ControlsComeFromTheTemplateAndChangesCount)
{
    CDialogViewModel openDevice(7686);
    EXPECT_EQ(openDevice.GetTemplate().caption, std::string("Open Device"));
    std::vector<int> ids;
    for (const SUiControlState& control : openDevice.GetControls())
    {
        ids.push_back(control.id);
    }
    // The named controls of the template, in its order; the labels have no state.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 7681, 7682, 7683, 7685, 7686, 7702}));
    EXPECT_EQ(openDevice.GetControls()[0].text, "&Open");

    // An unknown template id is kept as given and simply yields no controls.
    CDialogViewModel unknown(4711);
    EXPECT_EQ(unknown.GetTemplateId(), 4711);
    EXPECT_TRUE(unknown.GetControls().empty());

    CTestDialog dialog;
    dialog.OnInitDialog();
    // Taken after OnInitDialog, which fills the combo box, so that only the new selection can
    // raise the number.
    uint64_t revision = dialog.GetRevision();
    dialog.OnSelect(kTestCombo, 1);
    EXPECT_GT(dialog.GetRevision(), revision);
    revision = dialog.GetRevision();
    // Selecting the selected item again changes nothing; an index out of range selects none.
    dialog.OnSelect(kTestCombo, 1);
    EXPECT_EQ(dialog.GetRevision(), revision);
    // The combo box has three items, 0 to 2, so 3 is the first index out of range.
    dialog.OnSelect(kTestCombo, 3);
    EXPECT_EQ(dialog.Control(kTestCombo).selected, -1);
    revision = dialog.GetRevision();
    dialog.SetHeightChangePixels(-60);
    // Moves of one control add up in a single entry: -30 and -30 give {1, -60}.
    dialog.MoveControlPixels(1, -30);
    dialog.MoveControlPixels(1, -30);
    dialog.SetWindowHidden(true);
    EXPECT_GT(dialog.GetRevision(), revision);
    EXPECT_EQ(dialog.GetHeightChangePixels(), -60);
    EXPECT_EQ(dialog.GetControlMovesPixels(), (std::vector<std::pair<int, int>>{{1, -60}}));
    EXPECT_TRUE(dialog.IsWindowHidden());
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_EQ(dialog.GetResult(), 0);
    // Button 2 ends the dialog with 2. The first end counts: the EndDialog(1) that follows leaves
    // the result at 2.
    dialog.OnButton(2);
    dialog.EndDialog(1);
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.GetResult(), 2);
}

TEST(DialogLoopConcurrency, CancelKeepsItsResultWhenTheStoppedWorkersEndComesAfterIt)
{
    // 100000 steps of at least 2 ms take over 200 seconds, so the worker is still busy when the
    // button is pressed.
    CWorkerDialog dialog(100000, 2);
    bool pressed = false;
    const int result = RunDialogLoop(dialog, [&dialog, &pressed] {
        // Waits until the first 1025 has been handled, which proves that the worker runs, and then
        // presses once.
        if (pressed || CountOf(dialog.m_events, "message 1025 0") == 0)
        {
            return false;
        }
        pressed = true;
        dialog.OnButton(2);
        return true;
    });
    // Cancel ends the loop at once; the window's end stops the worker, whose 1026 is handled
    // during that stop and does not change the result.
    EXPECT_EQ(result, 2);
    // m_found starts at 99, so 0 shows that a 1026 with value 0 was handled.
    EXPECT_EQ(dialog.m_found, 0u);
    // Must hold before the next line, where size() - 2 would wrap around on a shorter list.
    ASSERT_GE(dialog.m_events.size(), 2u);
    EXPECT_EQ(dialog.m_events[dialog.m_events.size() - 2], "message 1026 0");
    EXPECT_EQ(dialog.m_events.back(), "destroy");
}

TEST(DialogLoopConcurrency, AWorkersMessagesAreHandledInOrderUntilOneEndsTheDialog)
{
    CWorkerDialog dialog(5);
    int steps = 0;
    // The step returns false every time; the loop goes on handling messages until 1026 ends the
    // dialog.
    const int result = RunDialogLoop(dialog, [&steps] {
        ++steps;
        return false;
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.m_found, 1u);
    const std::vector<std::string> expected = {"init",      "message 1025 0", "message 1025 1", "message 1025 2",
                                               "message 1025 3", "message 1025 4", "message 1026 1", "destroy"};
    EXPECT_EQ(dialog.m_events, expected);
    EXPECT_GE(steps, 1);
    // The last 1025 set the bar to 4; the 10 comes from the handling of 1026.
    EXPECT_EQ(dialog.Control(kTestProgress).position, 10);
    // The loop's queue is bound only while it runs.
    EXPECT_EQ(CDvxMessageQueue::GetCurrentForThread(), nullptr);
}

TEST(DialogLoopConcurrency, ExitStopsTheWorkerWhoseLastMessageIsHandledWhileStopWaits)
{
    // A worker of many slow steps: Exit comes while it runs.
    CWorkerDialog dialog(100000, 2);
    bool pressed = false;
    const int result = RunDialogLoop(dialog, [&dialog, &pressed] {
        if (pressed || CountOf(dialog.m_events, "message 1025 0") == 0)
        {
            return false;
        }
        pressed = true;
        dialog.OnButton(1);
        return true;
    });
    // The 1 comes from the EndDialog in the handling of 1026. CWorkerDialog does not pass button 1
    // on, so the press itself ends nothing.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.m_found, 0u);
    // 1026 came while Exit waited for the worker, and ended the dialog there.
    const auto exit = std::find(dialog.m_events.begin(), dialog.m_events.end(), "exit");
    const auto end = std::find(dialog.m_events.begin(), dialog.m_events.end(), "message 1026 0");
    const auto stopped = std::find(dialog.m_events.begin(), dialog.m_events.end(), "stopped");
    ASSERT_NE(end, dialog.m_events.end());
    EXPECT_LT(exit, end);
    EXPECT_LT(end, stopped);
    EXPECT_EQ(dialog.m_events.back(), "destroy");
}

TEST(DialogLoop, StepsRunUntilTheDialogEndsAndNestedLoopsBindTheirOwnQueue)
{
    CTestDialog outer;
    CTestDialog inner;
    std::vector<CDvxMessageQueue*> current;
    int step = 0;
    const int result = RunDialogLoop(outer, [&] {
        current.push_back(CDvxMessageQueue::GetCurrentForThread());
        // Step 0 posts a message, step 1 runs the inner dialog to its end, step 2 closes the outer
        // one.
        switch (step++)
        {
        case 0:
            outer.GetMessageQueue().Post({7, 0, 0});
            return true;
        case 1:
            // A dialog run from inside the dialog: its loop is the thread's current one.
            EXPECT_EQ(RunDialogLoop(inner,
                                    [&] {
                                        current.push_back(CDvxMessageQueue::GetCurrentForThread());
                                        inner.OnButton(2);
                                        return true;
                                    }),
                      2);
            return true;
        default:
            outer.OnButton(1);
            return true;
        }
    });
    EXPECT_EQ(result, 1);
    // Outer steps 0 and 1, the inner step, outer step 2: the last entry shows that the outer queue
    // is bound again after the nested loop has returned.
    EXPECT_EQ(current, (std::vector<CDvxMessageQueue*>{&outer.GetMessageQueue(), &outer.GetMessageQueue(),
                                                       &inner.GetMessageQueue(), &outer.GetMessageQueue()}));
    EXPECT_EQ(outer.m_events, (std::vector<std::string>{"init", "message 7 0", "button 1", "destroy"}));
    EXPECT_EQ(inner.m_events, (std::vector<std::string>{"init", "button 2", "destroy"}));
}
}
