/*
 * Answers dialogs, message boxes and folder pickers from the parsed statements of a script and
 * writes down what was shown as JSON lines. RunModal takes a dialog line and hands the dialog loop
 * a CDialogRun, whose Step plays at most one statement per call; End then records the result.
 * Statements are handed out in script order by TakeNext, can be returned with PutBack, and are
 * dropped by SkipDialogActions once a dialog has left its script. One mutex guards the script
 * position, the messages and the record, so no method may call another locking one while holding
 * it.
 */
#include "api/ui/ScriptedUiHost.h"

#include "api/ui/DialogLoop.h"
#include "api/ui/DialogViewModel.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace
{
// Appends the text as a quoted JSON string. Bytes from 0x20 up, other than the quote and the
// backslash, are copied unchanged, so UTF-8 sequences stay whole.
void AppendJsonText(std::string& json, const std::string& text)
{
    json += '"';
    for (const char c : text)
    {
        switch (c)
        {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            // The cast matters where char is signed: byte 0xC3 would be -61, count as less than
            // 0x20 and be escaped as a control character.
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned char>(c));
                json += escaped;
            }
            else
            {
                json += c;
            }
            break;
        }
    }
    json += '"';
}

std::string JsonText(const std::string& text)
{
    std::string json;
    AppendJsonText(json, text);
    return json;
}

const char* JsonBool(bool value)
{
    return value ? "true" : "false";
}

// The result points into the template's own list, so it must not be kept beyond the template. Null
// tells the caller that no control has the id.
const SDialogControlTemplate* FindTemplateControl(const SDialogTemplate& dialogTemplate, int id)
{
    for (const SDialogControlTemplate& control : dialogTemplate.controls)
    {
        if (control.id == id)
        {
            return &control;
        }
    }
    return nullptr;
}
}

// One dialog run by the script: the loop's step, which records what the dialog shows and plays
// the dialog's lines one per step.
class CScriptedUiHost::CDialogRun
{
public:
    // An empty reason: the script answers the dialog.
    CDialogRun(CScriptedUiHost& host, CDialogViewModel& dialog, CStdStr unscriptedReason)
        : m_host(host), m_dialog(dialog), m_unscripted(!unscriptedReason.empty()), m_reason(std::move(unscriptedReason))
    {
    }

    // True when the step did something, false when there is nothing to do for now: after a wait,
    // before an awaited progress position, or once the headless answer has been dealt with.
    bool Step()
    {
        // The first step plays no statement, so the record shows the dialog as it was before the
        // first action.
        if (!m_started)
        {
            m_started = true;
            std::string line = "{\"dialog\":" + std::to_string(m_dialog.GetTemplateId()) + ",\"caption\":" +
                               JsonText(m_dialog.GetCaption()) + ",\"hidden\":" +
                               JsonBool(m_dialog.IsWindowHidden()) + "}";
            m_host.Record(std::move(line));
            RecordControls();
            RecordProgress();
            return true;
        }
        // This comes before the early returns below, so that progress is still recorded while the
        // script waits.
        RecordProgress();
        if (m_waiting)
        {
            return false;
        }
        if (m_unscripted)
        {
            return PressHeadlessAnswer();
        }
        // The awaited line holds back the statements after it over as many steps as needed. Once
        // the position is reached, the same step goes on to the next statement.
        if (m_awaitedProgress != nullptr)
        {
            if (!HasReached(*m_awaitedProgress))
            {
                return false;
            }
            m_awaitedProgress = nullptr;
        }
        // Dialog, message and folder lines are not asked for here, so one of them being next gives
        // null, as the end of the script does. A message line must therefore have been taken by
        // ShowMessage, for instance during the press before it, when the next step comes.
        const SUiScriptStatement* statement =
            m_host.TakeNext({EUiScriptAction::SelectText, EUiScriptAction::SelectIndex, EUiScriptAction::Type,
                             EUiScriptAction::Press, EUiScriptAction::Wait, EUiScriptAction::Progress});
        if (statement == nullptr)
        {
            // Nothing is pressed yet: the next step finds m_unscripted set and gives the headless
            // answer.
            Unscripted("its lines ran out while it was open");
            return true;
        }
        if (statement->action == EUiScriptAction::Wait)
        {
            m_waiting = true;
            return false;
        }
        if (statement->action == EUiScriptAction::Progress)
        {
            // Checked before waiting, because HasReached answers false for an id without a control
            // and the dialog would be held back for good.
            const SDialogControlTemplate* control = FindTemplateControl(m_dialog.GetTemplate(), statement->id);
            if (control == nullptr || control->kind != EUiControlKind::ProgressBar)
            {
                CStdStr text;
                text.Format("line %i: the dialog has no progress bar %i", statement->line, statement->id);
                Unscripted(text);
                return true;
            }
            // The pointer may be kept over steps: the statements are parsed once, in the host's
            // constructor, and the list does not change afterwards.
            m_awaitedProgress = statement;
            return true;
        }
        CStdStr reason;
        if (!Play(*statement, &reason))
        {
            CStdStr text;
            text.Format("line %i: %s", statement->line, reason.c_str());
            Unscripted(text);
            return true;
        }
        RecordControls();
        return true;
    }

    // Called once the dialog loop has returned. The final state is recorded before the end line,
    // so that the end line closes the dialog's part of the record.
    void End(int result)
    {
        // What the dialog shows when it ends, unless that was recorded last (a dialog that ran to
        // its end on its own, such as a download's, has filled in its lists meanwhile).
        RecordControls(true);
        RecordProgress();
        std::string line = "{\"end\":" + std::to_string(m_dialog.GetTemplateId()) +
                           ",\"result\":" + std::to_string(result);
        if (m_unscripted)
        {
            line += ",\"unscripted\":true,\"reason\":" + JsonText(m_reason);
        }
        m_host.Record(line + "}");
    }

private:
    // Carries out one select, type or press. The template tells the kind of the control, the
    // dialog's current state whether it is visible and enabled, and both must know the id. On
    // failure the reason is filled in and the dialog has not been touched.
    bool Play(const SUiScriptStatement& statement, CStdStr* reason)
    {
        const SDialogControlTemplate* control = FindTemplateControl(m_dialog.GetTemplate(), statement.id);
        // A copy taken before the action: the iterator below points into it and stays valid
        // whatever the dialog does to its controls.
        const std::vector<SUiControlState> states = m_dialog.GetControls();
        const auto state = std::find_if(states.begin(), states.end(),
                                        [&statement](const SUiControlState& s) { return s.id == statement.id; });
        const bool usable = control != nullptr && state != states.end() && state->visible && state->enabled;
        switch (statement.action)
        {
        case EUiScriptAction::SelectText:
        case EUiScriptAction::SelectIndex:
        {
            if (!usable || control->kind != EUiControlKind::ComboBox)
            {
                reason->Format("the dialog has no usable combo box %i", statement.id);
                return false;
            }
            // Both forms of select end in an index. A text must match an item exactly, the first
            // of equal ones counts, and no match gives -1, which the range check refuses. With the
            // items "A" and "B", the text "B" gives 1, while index 2 is refused.
            int index = statement.index;
            if (statement.action == EUiScriptAction::SelectText)
            {
                const auto item = std::find(state->items.begin(), state->items.end(), statement.text);
                index = item != state->items.end() ? static_cast<int>(item - state->items.begin()) : -1;
            }
            if (index < 0 || index >= static_cast<int>(state->items.size()))
            {
                reason->Format("combo box %i has no such item", statement.id);
                return false;
            }
            m_dialog.OnSelect(statement.id, index);
            return true;
        }
        case EUiScriptAction::Type:
            if (!usable || control->kind != EUiControlKind::Edit)
            {
                reason->Format("the dialog has no usable edit %i", statement.id);
                return false;
            }
            // The focus loss follows the text at once, so that what the dialog does on leaving the
            // field has happened before the next statement is played.
            m_dialog.OnEditText(statement.id, statement.text);
            m_dialog.OnFocusLost(statement.id);
            return true;
        // Only press gets here, since Step deals with wait and progress itself.
        default:
            // Without such a button, 1 and 2 are the keyboard's Enter and Esc, which every dialog has.
            if (control == nullptr && (statement.id == CDialogViewModel::kResultOk ||
                                       statement.id == CDialogViewModel::kResultCancel))
            {
                m_dialog.OnButton(statement.id);
                return true;
            }
            if (!usable || (control->kind != EUiControlKind::Button && control->kind != EUiControlKind::DefaultButton))
            {
                reason->Format("the dialog has no usable button %i", statement.id);
                return false;
            }
            m_dialog.OnButton(statement.id);
            return true;
        }
    }

    // Whether the progress bar of the line shows its position or one beyond it.
    bool HasReached(const SUiScriptStatement& statement) const
    {
        // Position 5 satisfies a line that asks for 3, so a bar that jumps over the exact value
        // between two steps is not missed.
        for (const SUiControlState& state : m_dialog.GetControls())
        {
            if (state.id == statement.id)
            {
                return state.position >= statement.index;
            }
        }
        return false;
    }

    // Leaves the script for the rest of this dialog; m_unscripted is not cleared again. Skipping
    // the remaining actions keeps them from being taken as those of a later dialog. The reason
    // ends up in the end line.
    void Unscripted(const CStdStr& reason)
    {
        m_unscripted = true;
        m_reason = reason;
        m_host.SkipDialogActions();
    }

    bool PressHeadlessAnswer()
    {
        // An answer of 0 means that no button is pressed and the dialog has to end by itself. The
        // button is pressed once only, even if the dialog stays open after it.
        const int answer = m_dialog.GetHeadlessAnswer();
        if (answer == 0 || m_headlessPressed)
        {
            return false;
        }
        m_headlessPressed = true;
        m_dialog.OnButton(answer);
        RecordControls();
        return true;
    }

    // Only when changed since the last controls line, when asked so.
    void RecordControls(bool onlyChanged = false)
    {
        std::string line = "{\"controls\":[";
        bool first = true;
        for (const SUiControlState& state : m_dialog.GetControls())
        {
            if (!first)
            {
                line += ',';
            }
            first = false;
            line += "{\"id\":" + std::to_string(state.id) + ",\"text\":" + JsonText(state.text) + ",\"items\":[";
            for (size_t i = 0; i < state.items.size(); ++i)
            {
                if (i != 0)
                {
                    line += ',';
                }
                line += JsonText(state.items[i]);
            }
            line += "],\"selected\":" + std::to_string(state.selected) + ",\"visible\":" + JsonBool(state.visible) + "}";
        }
        line += "]}";
        // The finished lines are compared, so a change of text, items, selection or visibility
        // counts, while a change of the enabled state alone does not show.
        if (onlyChanged && line == m_lastControls)
        {
            return;
        }
        m_lastControls = line;
        m_host.Record(std::move(line));
    }

    // Writes a line for each progress bar whose position or upper limit differs from the last one
    // written. A bar not seen before has no entry and is written in any case; 3 of 10 seen twice
    // gives one line, and 4 of 10 then gives another.
    void RecordProgress()
    {
        for (const SUiControlState& state : m_dialog.GetControls())
        {
            const SDialogControlTemplate* control = FindTemplateControl(m_dialog.GetTemplate(), state.id);
            if (control == nullptr || control->kind != EUiControlKind::ProgressBar)
            {
                continue;
            }
            const std::pair<int, int> progress(state.position, state.rangeHigh);
            const auto known = m_progress.find(state.id);
            if (known != m_progress.end() && known->second == progress)
            {
                continue;
            }
            m_progress[state.id] = progress;
            m_host.Record("{\"progress\":{\"id\":" + std::to_string(state.id) + ",\"position\":" +
                          std::to_string(state.position) + ",\"high\":" + std::to_string(state.rangeHigh) + "}}");
        }
    }

    // Neither the host nor the dialog is owned; the run lives on the stack of RunModal and ends
    // before both.
    CScriptedUiHost& m_host;
    CDialogViewModel& m_dialog;
    bool m_started = false;
    // Set by a wait line and not cleared: from then on the script leaves the dialog to itself.
    bool m_waiting = false;
    // The controls line written last, kept even when it was written unconditionally, so that End
    // can tell whether anything changed since.
    std::string m_lastControls;
    // The progress line that the dialog runs until, or null.
    const SUiScriptStatement* m_awaitedProgress = nullptr;
    bool m_unscripted;
    bool m_headlessPressed = false;
    CStdStr m_reason;
    // The last progress recorded of each progress bar: position and upper limit.
    std::map<int, std::pair<int, int>> m_progress;
};

// m_script is declared before m_scriptValid and so is constructed before Parse runs on it. A
// refused script holds no statements, which makes TakeNext return null each time and leads to the
// headless answers.
CScriptedUiHost::CScriptedUiHost(const std::string& script, bool putInPlace)
    : m_scriptValid(m_script.Parse(script)), m_inPlace(putInPlace)
{
    if (!m_scriptValid)
    {
        std::fprintf(stderr, "The user interface script is refused: %s\n", m_script.GetError().c_str());
    }
    // One flag per statement, at the same index; TakeNext and PutBack rely on the equal sizes.
    m_used.assign(m_script.GetStatements().size(), false);
    const char* recordPath = std::getenv("TARVEX_UI_RECORD");
    if (recordPath != nullptr && *recordPath != '\0')
    {
        // Opened for appending, so that hosts made one after another add to the same file. Without
        // the file the record is still kept in memory.
        m_recordFile = std::fopen(recordPath, "a");
        if (m_recordFile == nullptr)
        {
            std::fprintf(stderr, "The user interface record \"%s\" cannot be written\n", recordPath);
        }
    }
    if (m_inPlace)
    {
        // Comes last, because other threads can reach the host as soon as it is in place.
        m_previous = SetUiHost(this);
    }
}

CScriptedUiHost::~CScriptedUiHost()
{
    // Taken out of place before the file is closed. Hosts put in place on top of each other must
    // be destroyed in reverse order, or an outer one's m_previous would bring back a host that is
    // gone.
    if (m_inPlace)
    {
        SetUiHost(m_previous);
    }
    if (m_recordFile != nullptr)
    {
        std::fclose(m_recordFile);
    }
}

bool CScriptedUiHost::IsScriptValid() const
{
    return m_scriptValid;
}

const CStdStr& CScriptedUiHost::GetScriptError() const
{
    return m_script.GetError();
}

std::vector<std::string> CScriptedUiHost::GetRecord() const
{
    // The copy is made under the lock, so the caller can go through it while other threads go on
    // recording.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_record;
}

std::vector<SMessageBoxRequest> CScriptedUiHost::GetMessages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

int CScriptedUiHost::RunModal(CDialogViewModel& dialog)
{
    // Null also when an action or a message line comes first, for example when a press opens a
    // second dialog that the script does not mention.
    const SUiScriptStatement* opening = TakeNext({EUiScriptAction::Dialog});
    CStdStr unscriptedReason;
    if (opening == nullptr)
    {
        unscriptedReason = "no dialog line is next";
    }
    else if (opening->id != dialog.GetTemplateId())
    {
        // The run starts out unscripted and so takes no statements and skips none: the lines of
        // the dialog named here, or of an outer dialog still open, stay as they are.
        unscriptedReason.Format("line %i: the next dialog line is for template %i", opening->line, opening->id);
        // The line stays for the dialog it names.
        PutBack(opening);
    }
    CDialogRun run(*this, dialog, unscriptedReason);
    const int result = RunDialogLoop(dialog, [&run] { return run.Step(); });
    run.End(result);
    return result;
}

int CScriptedUiHost::ShowMessage(const SMessageBoxRequest& request)
{
    // The answer unless the script offers a fitting one below.
    int answer = GetSafeMessageAnswer(request.buttons);
    bool unscripted = true;
    {
        // The lock ends with this block, since TakeNext and Record lock the same mutex, which is
        // not recursive.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(request);
    }
    const SUiScriptStatement* statement = TakeNext({EUiScriptAction::Message});
    if (statement != nullptr && IsMessageButtonOffered(request.buttons, statement->id))
    {
        answer = statement->id;
        unscripted = false;
    }
    else if (statement != nullptr)
    {
        // An answer this box does not offer stays for a later one.
        PutBack(statement);
    }
    std::string line = "{\"message\":{\"kind\":" + std::to_string(request.kind) + ",\"title\":" +
                       JsonText(request.title) + ",\"text\":" + JsonText(request.text) + ",\"buttons\":\"" +
                       GetMessageButtonsName(request.buttons) + "\",\"answer\":" + std::to_string(answer) + "}";
    // The text so far closes only the inner object, so "unscripted" stands beside "message" and
    // not within it.
    Record(line + (unscripted ? ",\"unscripted\":true}" : "}"));
    return answer;
}

// Takes no statement, so a script needs no line for a viewer and its order is not disturbed by
// one.
int CScriptedUiHost::ShowText(const STextViewRequest& request)
{
    Record("{\"text\":{\"template\":" + std::to_string(request.templateId) + ",\"caption\":" +
           JsonText(request.caption) + ",\"text\":" + JsonText(request.text) + "}}");
    return CDialogViewModel::kResultOk;
}

int CScriptedUiHost::ShowHtml(const SHtmlViewRequest& request)
{
    Record("{\"html\":{\"template\":" + std::to_string(request.templateId) + ",\"caption\":" +
           JsonText(request.caption) + ",\"html\":" + JsonText(request.html) + "}}");
    return CDialogViewModel::kResultOk;
}

bool CScriptedUiHost::PickFolder(SFolderPickRequest& request)
{
    // Both the outer and the "folder" object stay open here; the answer closes the inner one and
    // the last Record call the outer one.
    std::string line = "{\"folder\":{\"title\":" + JsonText(request.title) + ",\"caption\":" +
                       JsonText(request.caption) + ",\"start\":" + JsonText(request.startFolder);
    const SUiScriptStatement* statement = TakeNext({EUiScriptAction::Folder});
    bool chosen = false;
    if (statement != nullptr)
    {
        std::string status;
        // Without a callback any folder is accepted. With one, it decides and may give a status
        // text. A refused folder line is used up all the same, unlike a message line, and
        // selectedPath is left untouched.
        chosen = !request.selectionChanged || request.selectionChanged(statement->text, &status);
        line += ",\"status\":" + JsonText(status);
        if (chosen)
        {
            request.selectedPath = statement->text;
        }
    }
    // A folder the picker does not let be chosen is cancelled, as a picker left without a choice.
    line += ",\"answer\":" + (chosen ? JsonText(statement->text) : std::string("null")) + "}";
    Record(line + (chosen ? "}" : ",\"unscripted\":true}"));
    return chosen;
}

bool CScriptedUiHost::StartDrag(const SDragRequest& request)
{
    std::string data;
    for (const uint8_t byte : request.data)
    {
        // Two digits and the terminating null: byte 1 becomes "01", so the length of the text is
        // twice that of the data.
        char hex[3];
        std::snprintf(hex, sizeof(hex), "%02x", byte);
        data += hex;
    }
    Record("{\"drag\":{\"format\":" + JsonText(request.format) + ",\"data\":\"" + data + "\"}}");
    return true;
}

// Looks at the first unused statement only and does not search further, which keeps the script in
// order: a statement of another kind blocks those behind it until it is taken. The pointer stays
// valid as long as the host.
const SUiScriptStatement* CScriptedUiHost::TakeNext(std::initializer_list<EUiScriptAction> actions)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::vector<SUiScriptStatement>& statements = m_script.GetStatements();
    while (m_firstUnused < statements.size() && m_used[m_firstUnused])
    {
        ++m_firstUnused;
    }
    if (m_firstUnused >= statements.size())
    {
        return nullptr;
    }
    const SUiScriptStatement& next = statements[m_firstUnused];
    if (std::find(actions.begin(), actions.end(), next.action) == actions.end())
    {
        return nullptr;
    }
    // m_firstUnused stays on the taken statement; the next call moves it on.
    m_used[m_firstUnused] = true;
    return &next;
}

// The index comes from the distance to the start of the list, so the pointer must be one that
// TakeNext returned.
void CScriptedUiHost::PutBack(const SUiScriptStatement* statement)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t index = static_cast<size_t>(statement - m_script.GetStatements().data());
    m_used[index] = false;
    // The position only ever moves back here. If statement 4 is returned while it stands at 6, it
    // goes back to 4, and a used 5 is passed over again by its flag.
    m_firstUnused = std::min(m_firstUnused, index);
}

void CScriptedUiHost::SkipDialogActions()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::vector<SUiScriptStatement>& statements = m_script.GetStatements();
    // The callers have just called TakeNext, which moved m_firstUnused past the opening dialog
    // line; starting on that line would end the loop at once.
    for (size_t i = m_firstUnused; i < statements.size() && statements[i].action != EUiScriptAction::Dialog; ++i)
    {
        // Message and folder lines stay for boxes still to come. Of select, message, press and
        // dialog, the first and third are marked, and the message is then next.
        if (statements[i].action != EUiScriptAction::Message && statements[i].action != EUiScriptAction::Folder)
        {
            m_used[i] = true;
        }
    }
}

// File and memory are written under one lock, so both hold the lines in the same order. The flush
// hands each line to the system at once, so it is not lost if the process ends abruptly. The line
// is moved away last, after the file has had it.
void CScriptedUiHost::Record(std::string line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_recordFile != nullptr)
    {
        std::fputs((line + "\n").c_str(), m_recordFile);
        std::fflush(m_recordFile);
    }
    m_record.push_back(std::move(line));
}
