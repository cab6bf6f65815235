// CScriptedUiHost: the host of tests. It answers dialogs and message boxes from a script
// (api/ui/UiScript.h) and records everything it was shown as JSON lines, kept in memory and
// appended to the file that TARVEX_UI_RECORD names:
//     {"dialog":7686,"caption":"Open Device","hidden":false}          after the dialog's init
//     {"controls":[{"id":7681,"text":"","items":["KORA4"],"selected":0,"visible":true},...]}
//                                                                     after init and each action,
//                                                                     and at the end when changed
//     {"progress":{"id":7704,"position":3,"high":10}}                 after init and each change
//     {"message":{"kind":3,"title":"","text":"...","buttons":"Ok","answer":1}}
//     {"end":7686,"result":1}
//     {"text":{"template":1048,"caption":"Report","text":"..."}}      a text viewer, closed at once
//     {"html":{"template":1063,"caption":"Report","html":"..."}}      an HTML viewer, closed at once
//     {"folder":{"title":"Open","caption":"","start":"/tmp","status":"","answer":"/tmp/a"}}
//     {"drag":{"format":"ObjectEntry","data":"01"}}                   the data in hexadecimal
// A folder picker takes the path of the next folder line when the picker lets it be chosen;
// without one it is cancelled ("answer":null,"unscripted":true).
// A dialog or message the script does not answer (the next line is not for it: another template,
// a button the box does not offer; a select names no item, an action names no usable control, or
// the dialog's lines run out while it is open) gets the headless answer, and its message or end line gets
// "unscripted":true (the end line also the "reason"). A refused script answers everything so.
#pragma once

#include "api/ui/UiHost.h"
#include "api/ui/UiScript.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class CScriptedUiHost : public IUiHost
{
public:
    // Reads the script and, with putInPlace, puts itself in place while it lives (SetUiHost). A
    // refused script is reported on the standard error.
    explicit CScriptedUiHost(const std::string& script, bool putInPlace = true);
    ~CScriptedUiHost() override;
    CScriptedUiHost(const CScriptedUiHost&) = delete;
    CScriptedUiHost& operator=(const CScriptedUiHost&) = delete;

    bool IsScriptValid() const;
    // "line 3: ..." for a refused script.
    const CStdStr& GetScriptError() const;
    // The record lines so far, oldest first.
    std::vector<std::string> GetRecord() const;
    // The message boxes shown so far, oldest first.
    std::vector<SMessageBoxRequest> GetMessages() const;

    int RunModal(CDialogViewModel& dialog) override;
    int ShowMessage(const SMessageBoxRequest& request) override;
    int ShowText(const STextViewRequest& request) override;
    int ShowHtml(const SHtmlViewRequest& request) override;
    bool PickFolder(SFolderPickRequest& request) override;
    bool StartDrag(const SDragRequest& request) override;

private:
    class CDialogRun;

    // The next statement not used yet, taken when it has one of the actions; null otherwise.
    const SUiScriptStatement* TakeNext(std::initializer_list<EUiScriptAction> actions);
    void PutBack(const SUiScriptStatement* statement);
    // Marks the actions of the current dialog's lines as used, up to the next dialog line.
    void SkipDialogActions();
    void Record(std::string line);

    CUiScript m_script;
    bool m_scriptValid;
    bool m_inPlace;
    IUiHost* m_previous = nullptr;
    mutable std::mutex m_mutex;
    std::vector<bool> m_used;
    size_t m_firstUnused = 0;
    std::vector<std::string> m_record;
    std::vector<SMessageBoxRequest> m_messages;
    FILE* m_recordFile = nullptr;
};
