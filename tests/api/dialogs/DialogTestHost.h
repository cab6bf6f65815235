// A UI host for the dialog tests: each dialog run is answered by the next step the test queued,
// which gets the initialised dialog to act on; the host then ends the dialog as the step left it
// (a dialog the step did not end, or one without a step, is cancelled). Messages are recorded and
// answered with OK. It is the host in place while it lives.
#pragma once

#include "api/ui/DialogViewModel.h"
#include "api/ui/UiHost.h"

#include <deque>
#include <functional>
#include <vector>

class CDialogTestHost : public IUiHost
{
public:
    using Step = std::function<void(CDialogViewModel&)>;

    CDialogTestHost();
    ~CDialogTestHost() override;

    void AddStep(Step step) { m_steps.push_back(std::move(step)); }
    // The template ids of the dialogs run, in order.
    const std::vector<int>& GetDialogsRun() const { return m_dialogsRun; }
    const std::vector<SMessageBoxRequest>& GetMessages() const { return m_messages; }

    int RunModal(CDialogViewModel& dialog) override;
    int ShowMessage(const SMessageBoxRequest& request) override;
    // The viewers are closed with their button, the folder picker cancelled, a drag ends at once.
    int ShowText(const STextViewRequest&) override { return 1; }
    int ShowHtml(const SHtmlViewRequest&) override { return 1; }
    bool PickFolder(SFolderPickRequest&) override { return false; }
    bool StartDrag(const SDragRequest&) override { return true; }

private:
    IUiHost* m_previous;
    std::deque<Step> m_steps;
    std::vector<int> m_dialogsRun;
    std::vector<SMessageBoxRequest> m_messages;
};

// The state of one control of the dialog.
SUiControlState ControlOf(const CDialogViewModel& dialog, int id);
// The selected item's text, empty when none is selected.
CStdStr SelectedTextOf(const CDialogViewModel& dialog, int id);
// Selects the item of that text, as a user does; fails the test when the list has none.
void SelectText(CDialogViewModel& dialog, int id, const CStdStr& text);
