/*
 * Keeps a dialog's state behind one mutex: the constructor copies the template and makes a state
 * for each named control, setters change the states, and a host gets the controls as a copy.
 * Changes raise the revision, so comparing two revisions tells a host whether it has to read the
 * rest again. User actions come in through the On... handlers and posted messages through the
 * queue to OnMessage. EndDialog sets the flag at which the modal loop stops.
 */
#include "api/ui/DialogViewModel.h"

#include <algorithm>

namespace
{
SDialogTemplate TemplateOf(int templateId)
{
    const SDialogTemplate* found = FindDialogTemplate(templateId);
    // The fallback keeps the id that was asked for, so GetTemplateId still answers it, and its
    // empty control list leaves the constructor nothing to add.
    return found != nullptr ? *found : SDialogTemplate{templateId, "", 0, 0, "", 0, {}};
}
}

CDialogViewModel::CDialogViewModel(int templateId) : m_template(TemplateOf(templateId))
{
    for (const SDialogControlTemplate& control : m_template.controls)
    {
        // Nameless labels share the id -1, so a lookup by id could not tell their states apart.
        if (control.id == -1)
        {
            continue;
        }
        SUiControlState state;
        state.id = control.id;
        state.text = control.text;
        m_controls.push_back(std::move(state));
    }
    // Once construction is over, the virtual call in the lambda reaches a derived dialog's
    // override. The lambda holds this, so the destructor has to take it out of the queue.
    m_queue.SetDispatcher([this](const SDvxMessage& message) { OnMessage(message); });
}

CDialogViewModel::~CDialogViewModel()
{
    m_queue.SetDispatcher(nullptr);
}

int CDialogViewModel::GetTemplateId() const
{
    return m_template.id;
}

const SDialogTemplate& CDialogViewModel::GetTemplate() const
{
    // Needs no lock: m_template is filled in the constructor and not changed afterwards, so the
    // reference holds as long as the dialog does.
    return m_template;
}

CStdStr CDialogViewModel::GetCaption() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_caption)
    {
        return *m_caption;
    }
    const char* caption = GetTemplate().caption;
    return caption != nullptr ? caption : "";
}

std::vector<SUiControlState> CDialogViewModel::GetControls() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The copy is complete before the lock is released, so the caller can walk it while the dialog
    // goes on changing.
    return m_controls;
}

uint64_t CDialogViewModel::GetRevision() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_revision;
}

bool CDialogViewModel::IsWindowHidden() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_hidden;
}

int CDialogViewModel::GetHeightChangePixels() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_heightChange;
}

std::vector<std::pair<int, int>> CDialogViewModel::GetControlMovesPixels() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_moves;
}

bool CDialogViewModel::HasEnded() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_ended;
}

int CDialogViewModel::GetResult() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_result;
}

CDvxMessageQueue& CDialogViewModel::GetMessageQueue()
{
    return m_queue;
}

void CDialogViewModel::OnInitDialog()
{
}

void CDialogViewModel::OnSelect(int controlId, int index)
{
    SetSelected(controlId, index);
}

void CDialogViewModel::OnEditText(int controlId, const CStdStr& text)
{
    SetText(controlId, text);
}

void CDialogViewModel::OnFocusLost(int)
{
}

void CDialogViewModel::OnButton(int buttonId)
{
    if (buttonId == kResultOk)
    {
        OnOK();
    }
    else if (buttonId == kResultCancel)
    {
        OnCancel();
    }
}

void CDialogViewModel::OnMessage(const SDvxMessage&)
{
}

void CDialogViewModel::OnDestroy()
{
}

int CDialogViewModel::GetHeadlessAnswer() const
{
    return kResultCancel;
}

void CDialogViewModel::OnOK()
{
    EndDialog(kResultOk);
}

void CDialogViewModel::OnCancel()
{
    EndDialog(kResultCancel);
}

void CDialogViewModel::EndDialog(int result)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The first end holds: a worker's last message handled while the window goes does not turn
    // a Cancel into an OK.
    if (m_ended)
    {
        return;
    }
    // Flag and result change under one lock, so a thread that sees the dialog ended also reads its
    // final result, not the initial 0.
    m_ended = true;
    m_result = result;
    Changed();
}

// The caller must hold m_mutex. Adding a state for an unknown id can move the whole vector, which
// makes references from earlier calls invalid.
SUiControlState& CDialogViewModel::FindControl(int id)
{
    const auto found =
        std::find_if(m_controls.begin(), m_controls.end(), [id](const SUiControlState& state) { return state.id == id; });
    if (found != m_controls.end())
    {
        return *found;
    }
    SUiControlState state;
    state.id = id;
    m_controls.push_back(std::move(state));
    return m_controls.back();
}

// Called with m_mutex held, since the increment itself is not atomic.
void CDialogViewModel::Changed()
{
    ++m_revision;
}

template <typename T>
void CDialogViewModel::SetMember(int id, T SUiControlState::*member, const T& value)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    T& current = FindControl(id).*member;
    // Setting the value that is already there leaves the revision alone, so repeated calls with an
    // unchanged text or position cause no refresh.
    if (!(current == value))
    {
        current = value;
        Changed();
    }
}

// The revision grows even if the caller only reads. The lock ends with this call, so it does not
// cover what the caller does through the reference.
SUiControlState& CDialogViewModel::Control(int id)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Changed();
    return FindControl(id);
}

void CDialogViewModel::SetText(int id, const CStdStr& text)
{
    SetMember(id, &SUiControlState::text, text);
}

void CDialogViewModel::SetItems(int id, const std::vector<CStdStr>& items)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SUiControlState& control = FindControl(id);
    control.items = items;
    // Keeps the data as long as the items, one entry for each index.
    control.itemData.assign(items.size(), 0);
    control.selected = -1;
    Changed();
}

void CDialogViewModel::ClearItems(int id)
{
    SetItems(id, {});
}

int CDialogViewModel::AddItem(int id, const CStdStr& text, uint64_t data)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SUiControlState& control = FindControl(id);
    control.items.push_back(text);
    // Evens out the data before the new entry goes in: with 3 items already there, items now
    // counts 4, data is brought to 3 entries, and the new one lands at index 3 beside its text.
    control.itemData.resize(control.items.size() - 1);
    control.itemData.push_back(data);
    Changed();
    return static_cast<int>(control.items.size()) - 1;
}

void CDialogViewModel::SetSelected(int id, int index)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SUiControlState& control = FindControl(id);
    // Out-of-range indexes mean no selection: with 3 items, 2 is kept, while 3 and -5 both become
    // -1.
    const int selected = (index >= 0 && index < static_cast<int>(control.items.size())) ? index : -1;
    if (control.selected != selected)
    {
        control.selected = selected;
        Changed();
    }
}

void CDialogViewModel::ShowControl(int id, bool visible)
{
    SetMember(id, &SUiControlState::visible, visible);
}

void CDialogViewModel::EnableControl(int id, bool enabled)
{
    SetMember(id, &SUiControlState::enabled, enabled);
}

void CDialogViewModel::SetProgressRange(int id, int low, int high)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SUiControlState& control = FindControl(id);
    if (control.rangeLow != low || control.rangeHigh != high)
    {
        control.rangeLow = low;
        control.rangeHigh = high;
        Changed();
    }
}

void CDialogViewModel::SetProgress(int id, int position)
{
    SetMember(id, &SUiControlState::position, position);
}

void CDialogViewModel::SetHeightChangePixels(int pixels)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_heightChange != pixels)
    {
        m_heightChange = pixels;
        Changed();
    }
}

void CDialogViewModel::MoveControlPixels(int id, int dy)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found =
        std::find_if(m_moves.begin(), m_moves.end(), [id](const std::pair<int, int>& move) { return move.first == id; });
    if (found != m_moves.end())
    {
        // Moves add up in one entry for each control: 10 and then -4 leave a single pair with 6.
        found->second += dy;
    }
    else
    {
        m_moves.emplace_back(id, dy);
    }
    Changed();
}

void CDialogViewModel::SetCaption(const CStdStr& caption)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // An unset caption differs from any text, so the first call counts as a change even when it
    // repeats the template's caption. An empty text also counts as set and hides the template's.
    if (m_caption != caption)
    {
        m_caption = caption;
        Changed();
    }
}

void CDialogViewModel::SetWindowHidden(bool hidden)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_hidden != hidden)
    {
        m_hidden = hidden;
        Changed();
    }
}
