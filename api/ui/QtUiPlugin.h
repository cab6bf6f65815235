// CQtUiPlugin: the Qt host as the library sees it. On its first dialog or message it loads the
// plug-in libTarvexUiQt.so from beside the library and asks its entry point
//     extern "C" IUiHost* TarvexCreateUiHost(int interfaceVersion)
// for the host that shows everything from then on. A plug-in that is missing, does not load or
// has no entry point, or gives no host, leaves the headless host in its place, with a log line.
// The plug-in stays loaded for the life of the process (its UI thread may still run).
#pragma once

#include "api/ui/UiHost.h"
#include "core/text/StdStr.h"

#include <mutex>

class CQtUiPlugin : public IUiHost
{
public:
    // The plug-in file; by default the one beside the library.
    explicit CQtUiPlugin(CStdStr pluginPath = GetDefaultPluginPath());

    int RunModal(CDialogViewModel& dialog) override;
    int ShowMessage(const SMessageBoxRequest& request) override;
    int ShowText(const STextViewRequest& request) override;
    int ShowHtml(const SHtmlViewRequest& request) override;
    bool PickFolder(SFolderPickRequest& request) override;
    bool StartDrag(const SDragRequest& request) override;

    // libTarvexUiQt.so in the library's folder.
    static CStdStr GetDefaultPluginPath();
    // The name of the plug-in's entry point.
    static constexpr const char* kEntryPointName = "TarvexCreateUiHost";

private:
    // The plug-in's host, or the headless one.
    IUiHost& GetHost();

    CStdStr m_pluginPath;
    std::once_flag m_loaded;
    IUiHost* m_host = nullptr;
};
