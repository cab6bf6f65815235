// CDialogViewModel: the base of every dialog's view-model. It holds the state of the dialog's
// controls by id and the dialog's logic, and runs on the thread of the dialog's modal loop; a
// host (api/ui/UiHost.h) shows the state and forwards the user's actions. Workers reach the
// dialog only through its message queue. Everything a host calls is virtual, so that a front
// end loaded at run time reaches it through the object alone.
#pragma once

#include "api/ui/DialogTemplate.h"
#include "core/platform/DvxMessageQueue.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

struct SUiControlState
{
    int id = -1;
    CStdStr text;
    // A combo box's items and the data of each.
    std::vector<CStdStr> items;
    std::vector<uint64_t> itemData;
    int selected = -1;
    bool visible = true;
    bool enabled = true;
    // A progress bar's range and position.
    int rangeLow = 0;
    int rangeHigh = 100;
    int position = 0;
};

class CDialogViewModel
{
public:
    // The dialog results.
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;

    // The controls are made from the template (every control with an id).
    explicit CDialogViewModel(int templateId);
    CDialogViewModel(const CDialogViewModel&) = delete;
    CDialogViewModel& operator=(const CDialogViewModel&) = delete;
    virtual ~CDialogViewModel();

    // --- What the host reads, from any thread (a snapshot under the view-model's lock). ---
    virtual int GetTemplateId() const;
    // An unknown template id gives a template with that id and no caption or controls.
    virtual const SDialogTemplate& GetTemplate() const;
    // The window's title: the template's caption unless the dialog set another.
    virtual CStdStr GetCaption() const;
    virtual std::vector<SUiControlState> GetControls() const;
    // Grows with every change of a control or of the layout.
    virtual uint64_t GetRevision() const;
    // True: the modal loop runs, but no window is shown.
    virtual bool IsWindowHidden() const;
    // How much shorter (negative) or taller the window is than its template, in pixels.
    virtual int GetHeightChangePixels() const;
    // The vertical moves of controls the dialog asked for: (control id, pixels), each control once.
    virtual std::vector<std::pair<int, int>> GetControlMovesPixels() const;
    virtual bool HasEnded() const;
    // 1 OK, 2 Cancel; 0 before the dialog ended.
    virtual int GetResult() const;
    // The queue that the dialog's modal loop drains (OnMessage handles each message).
    virtual CDvxMessageQueue& GetMessageQueue();

    // --- What the host calls, on the thread of the modal loop. ---
    // The window exists (also when it is hidden).
    virtual void OnInitDialog();
    // A combo box's selection was accepted; the base selects the item (a dialog that handles the
    // selection calls it first).
    virtual void OnSelect(int controlId, int index);
    // An edit's text as the user typed it; the base stores it as the edit's text (a dialog that
    // handles it calls it first).
    virtual void OnEditText(int controlId, const CStdStr& text);
    virtual void OnFocusLost(int controlId);
    // 1 calls OnOK, 2 OnCancel; other buttons do nothing unless a dialog handles them.
    virtual void OnButton(int buttonId);
    // A message posted to the dialog's queue.
    virtual void OnMessage(const SDvxMessage& message);
    // The window goes (workers are stopped here).
    virtual void OnDestroy();
    // The button the headless host presses: 2 (Cancel); 0 lets the dialog run to its own end.
    virtual int GetHeadlessAnswer() const;

protected:
    // End the dialog with 1 and with 2.
    virtual void OnOK();
    virtual void OnCancel();
    // Ends the modal loop with the result; a dialog that has ended keeps its first result.
    void EndDialog(int result);

    // The control's state for reading and changing it, on the loop's thread; counts as a change.
    // An id the template does not have gets a state of its own.
    SUiControlState& Control(int id);
    void SetText(int id, const CStdStr& text);
    // Replaces the items (data 0 each) and selects none.
    void SetItems(int id, const std::vector<CStdStr>& items);
    void ClearItems(int id);
    // Appends an item; answers its index.
    int AddItem(int id, const CStdStr& text, uint64_t data = 0);
    // -1 selects none.
    void SetSelected(int id, int index);
    void ShowControl(int id, bool visible);
    void EnableControl(int id, bool enabled);
    void SetProgressRange(int id, int low, int high);
    void SetProgress(int id, int position);
    void SetHeightChangePixels(int pixels);
    // Moves the control by that many pixels down (negative: up), added to earlier moves.
    void MoveControlPixels(int id, int dy);
    void SetWindowHidden(bool hidden);
    void SetCaption(const CStdStr& caption);

private:
    SUiControlState& FindControl(int id);
    // Sets the member of the control's state; a change counts.
    template <typename T>
    void SetMember(int id, T SUiControlState::*member, const T& value);
    void Changed();

    SDialogTemplate m_template;
    mutable std::recursive_mutex m_mutex;
    // Set by the dialog; none: the template's.
    std::optional<CStdStr> m_caption;
    std::vector<SUiControlState> m_controls;
    uint64_t m_revision = 0;
    bool m_hidden = false;
    int m_heightChange = 0;
    std::vector<std::pair<int, int>> m_moves;
    bool m_ended = false;
    int m_result = 0;
    CDvxMessageQueue m_queue;
};
