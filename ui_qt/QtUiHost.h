// CQtUiHost: the Qt front end of the UI port, the object the plug-in's entry point hands to the
// library. Qt has one UI thread: the host program's GUI thread when it has a QApplication, else
// the plug-in's own (CUiThread). A dialog asked for on the UI thread runs there in a nested event
// loop; one asked for on any other thread runs on the UI thread while the caller waits for its
// end. A dialog asked for on the UI thread while one of its nested loops runs is refused, so that
// nothing is opened or closed under the dialog that waits below it.
#pragma once

#include "api/ui/UiHost.h"

#include <functional>

class QApplication;
class QThread;

class CQtUiHost : public IUiHost
{
public:
    // Null when Qt cannot show windows here: no application and no display to make one on, or an
    // application without widgets.
    static CQtUiHost* Create();
    ~CQtUiHost() override;

    // 0 for a refused call.
    int RunModal(CDialogViewModel& dialog) override;
    int ShowMessage(const SMessageBoxRequest& request) override;
    int ShowText(const STextViewRequest& request) override;
    int ShowHtml(const SHtmlViewRequest& request) override;
    bool PickFolder(SFolderPickRequest& request) override;
    bool StartDrag(const SDragRequest& request) override;

private:
    CQtUiHost() = default;
    struct SUiApplication
    {
        QApplication* application = nullptr;
        QThread* thread = nullptr;
    };
    // The host's application, else the plug-in's own (started on first use), with its thread;
    // none once the own one has stopped.
    static SUiApplication GetApplication();
    // Runs the modal call on the UI thread, there or while the calling thread waits; the answer
    // given when Qt cannot show windows, or when the own UI thread has stopped.
    static int RunOnUiThread(const std::function<int()>& modal, int unavailableAnswer);

    // The nested loops of dialogs running on the UI thread (touched there only).
    int m_nestedDialogLoops = 0;
};
