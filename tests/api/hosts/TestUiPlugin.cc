// A user interface plug-in for the tests of the plug-in loader: its host presses OK in every
// dialog and answers Yes to a question. It uses of the library only what a plug-in may: the
// interfaces' virtual operations and inline code. Built with TEST_UI_PLUGIN_WITHOUT_ENTRY it
// lacks the entry point.
#include "api/ui/DialogViewModel.h"
#include "api/ui/UiHost.h"

namespace
{
class CTestPluginHost : public IUiHost
{
public:
    int RunModal(CDialogViewModel& dialog) override
    {
        dialog.OnInitDialog();
        dialog.OnButton(1);
        dialog.OnDestroy();
        return dialog.GetResult();
    }
    int ShowMessage(const SMessageBoxRequest& request) override
    {
        return request.buttons == EMessageButtons::YesNo ? MessageButtonYes : MessageButtonOk;
    }
    int ShowText(const STextViewRequest&) override { return 1; }
    int ShowHtml(const SHtmlViewRequest&) override { return 1; }
    bool PickFolder(SFolderPickRequest&) override { return false; }
    bool StartDrag(const SDragRequest&) override { return true; }
};
}

#ifndef TEST_UI_PLUGIN_WITHOUT_ENTRY
extern "C" __attribute__((visibility("default"))) IUiHost* TarvexCreateUiHost(int interfaceVersion)
{
    static CTestPluginHost host;
    return interfaceVersion == kUiHostInterfaceVersion ? &host : nullptr;
}
#endif
