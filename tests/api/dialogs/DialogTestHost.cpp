/*
 * Constructing a host installs it as the UI host and destroying it puts the former one back, so
 * hosts that overlap must end in reverse order. While in place, it runs a modal dialog
 * synchronously: initialise, one queued step, cancel if still open, destroy. The free functions
 * look at a dialog only through its control states and act on it through its selection handler.
 */
#include "tests/api/dialogs/DialogTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>

CDialogTestHost::CDialogTestHost() : m_previous(SetUiHost(this))
{
}

CDialogTestHost::~CDialogTestHost()
{
    SetUiHost(m_previous);
}

int CDialogTestHost::RunModal(CDialogViewModel& dialog)
{
    m_dialogsRun.push_back(dialog.GetTemplateId());
    dialog.OnInitDialog();
    if (!m_steps.empty())
    {
        // Taken off the queue before it runs, so a step that opens another dialog leaves that one
        // the next step.
        const Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step(dialog);
    }
    if (!dialog.HasEnded())
    {
        dialog.OnButton(CDialogViewModel::kResultCancel);
    }
    dialog.OnDestroy();
    return dialog.GetResult();
}

int CDialogTestHost::ShowMessage(const SMessageBoxRequest& request)
{
    m_messages.push_back(request);
    return 1;
}

SUiControlState ControlOf(const CDialogViewModel& dialog, int id)
{
    const std::vector<SUiControlState> controls = dialog.GetControls();
    const auto found =
        std::find_if(controls.begin(), controls.end(), [id](const SUiControlState& state) { return state.id == id; });
    EXPECT_NE(found, controls.end()) << id;
    // EXPECT_NE does not leave the function, so the end iterator must not be dereferenced here.
    return found != controls.end() ? *found : SUiControlState();
}

CStdStr SelectedTextOf(const CDialogViewModel& dialog, int id)
{
    const SUiControlState control = ControlOf(dialog, id);
    return control.selected >= 0 && control.selected < static_cast<int>(control.items.size())
               ? control.items[static_cast<size_t>(control.selected)]
               : CStdStr();
}

void SelectText(CDialogViewModel& dialog, int id, const CStdStr& text)
{
    const std::vector<CStdStr> items = ControlOf(dialog, id).items;
    const auto found = std::find(items.begin(), items.end(), text);
    ASSERT_NE(found, items.end()) << id << " has no " << text;
    dialog.OnSelect(id, static_cast<int>(found - items.begin()));
}
