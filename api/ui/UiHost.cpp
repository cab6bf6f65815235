/*
 * Decides which host receives the dialogs. A host set with SetUiHost comes first; otherwise
 * GetUiHost falls back to one made from the environment on first use. ChooseUiHostKind only names
 * the kind, and a scripted host that cannot be made gives way to the headless one.
 */
#include "api/ui/UiHost.h"

#include "api/ui/HeadlessUiHost.h"
#include "api/ui/QtUiPlugin.h"
#include "api/ui/ScriptedUiHost.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace
{
// Null while no host is put in place. The pointer is not owned, and being atomic protects the
// pointer, not the life of the host behind it.
std::atomic<IUiHost*> g_host{nullptr};

bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// The scripted host of TARVEX_UI_SCRIPT; null (reported on the standard error) when the script
// cannot be read or is refused.
IUiHost* CreateScriptedHost()
{
    const char* path = std::getenv("TARVEX_UI_SCRIPT");
    if (path == nullptr || *path == '\0')
    {
        std::fprintf(stderr, "TARVEX_UI is scripted, but TARVEX_UI_SCRIPT names no script\n");
        return nullptr;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream script;
    script << file.rdbuf();
    // Only the file's state counts: an empty file sets the fail bit of the output stream instead
    // and passes as an empty script.
    if (!file)
    {
        std::fprintf(stderr, "The user interface script \"%s\" cannot be read\n", path);
        return nullptr;
    }
    // Not put in place: it is to be the chosen host, and g_host stays free for SetUiHost.
    auto host = std::make_unique<CScriptedUiHost>(script.str(), false);
    return host->IsScriptValid() ? host.release() : nullptr;
}

IUiHost& GetChosenUiHost()
{
    // Made once and kept for the life of the process: dialogs may run until its very end.
    static IUiHost* const chosen = []() -> IUiHost* {
        const bool display = IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
        const CStdStr pluginPath = CQtUiPlugin::GetDefaultPluginPath();
        const bool plugin = ::access(pluginPath.c_str(), R_OK) == 0;
        switch (ChooseUiHostKind(std::getenv("TARVEX_UI"), display, plugin))
        {
        case EUiHostKind::Scripted:
            if (IUiHost* scripted = CreateScriptedHost())
            {
                return scripted;
            }
            break;
        case EUiHostKind::Qt:
            return new CQtUiPlugin(pluginPath);
        case EUiHostKind::Headless:
            break;
        }
        return &GetHeadlessUiHost();
    }();
    return *chosen;
}
}

EUiHostKind ChooseUiHostKind(const char* uiVariable, bool displayPresent, bool pluginPresent)
{
    if (uiVariable == nullptr || *uiVariable == '\0')
    {
        return displayPresent && pluginPresent ? EUiHostKind::Qt : EUiHostKind::Headless;
    }
    const std::string value = uiVariable;
    if (value == "scripted")
    {
        return EUiHostKind::Scripted;
    }
    // Taken at its word, without regard to display or plug-in; those count only when the variable
    // is unset or empty.
    if (value == "qt")
    {
        return EUiHostKind::Qt;
    }
    if (value != "headless")
    {
        std::fprintf(stderr, "TARVEX_UI \"%s\" is none of headless, scripted and qt; dialogs run headless\n",
                     uiVariable);
    }
    return EUiHostKind::Headless;
}

IUiHost& GetUiHost()
{
    // Loaded once, so that the test and the use see the same host.
    IUiHost* host = g_host.load();
    return host != nullptr ? *host : GetChosenUiHost();
}

IUiHost* SetUiHost(IUiHost* host)
{
    return g_host.exchange(host);
}
