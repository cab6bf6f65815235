/*
 * Forwards each request to a host that GetHost settles on first use: the plug-in's, or the
 * headless one if loading fails at any stage. The choice is made once for each object and then
 * kept, so a failed load is not tried again.
 */
#include "api/ui/QtUiPlugin.h"

#include "api/ui/HeadlessUiHost.h"
#include "core/log/Log.h"

#include <dlfcn.h>

namespace
{
constexpr const char* kPluginFileName = "libTarvexUiQt.so";

using CreateUiHostFunction = IUiHost* (*)(int interfaceVersion);

void LogFallback(const CStdStr& reason)
{
    const CUserDefinedMessageLevel level("Dialog");
    if (IsLogEnabled(LogTypeWarning, level))
    {
        Log(LogTypeWarning, level, "The Qt user interface is not available (" + reason + "); dialogs run headless");
    }
}
}

CQtUiPlugin::CQtUiPlugin(CStdStr pluginPath) : m_pluginPath(std::move(pluginPath))
{
}

int CQtUiPlugin::RunModal(CDialogViewModel& dialog)
{
    return GetHost().RunModal(dialog);
}

int CQtUiPlugin::ShowMessage(const SMessageBoxRequest& request)
{
    return GetHost().ShowMessage(request);
}

int CQtUiPlugin::ShowText(const STextViewRequest& request)
{
    return GetHost().ShowText(request);
}

int CQtUiPlugin::ShowHtml(const SHtmlViewRequest& request)
{
    return GetHost().ShowHtml(request);
}

bool CQtUiPlugin::PickFolder(SFolderPickRequest& request)
{
    return GetHost().PickFolder(request);
}

bool CQtUiPlugin::StartDrag(const SDragRequest& request)
{
    return GetHost().StartDrag(request);
}

CStdStr CQtUiPlugin::GetDefaultPluginPath()
{
    const CStdStr library = GetLibraryFilePath();
    const int slash = library.ReverseFind('/');
    // The slash is kept: "/a/lib.so" gives "/a/" plus the file name. Without a slash the bare name
    // remains, which dlopen looks up in the system's library search path.
    return (slash >= 0 ? library.Left(slash + 1) : CStdStr()) + kPluginFileName;
}

IUiHost& CQtUiPlugin::GetHost()
{
    // Threads that arrive during the load wait here until it is over, so they all read the same
    // m_host below.
    std::call_once(m_loaded, [this] {
        // Never closed: the plug-in's host and its UI thread live as long as the process.
        void* module = ::dlopen(m_pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
        {
            // Read directly after the failure, because a further dl call would replace the text.
            const char* error = ::dlerror();
            LogFallback(error != nullptr ? CStdStr(error) : m_pluginPath);
            return;
        }
        const auto create = reinterpret_cast<CreateUiHostFunction>(::dlsym(module, kEntryPointName));
        if (create == nullptr)
        {
            LogFallback(m_pluginPath + " has no " + kEntryPointName);
            return;
        }
        // The plug-in is told which interface version the caller was built with and can refuse it
        // by returning null.
        m_host = create(kUiHostInterfaceVersion);
        if (m_host == nullptr)
        {
            LogFallback(m_pluginPath + " gives no host for this interface");
        }
    });
    return m_host != nullptr ? *m_host : static_cast<IUiHost&>(GetHeadlessUiHost());
}
