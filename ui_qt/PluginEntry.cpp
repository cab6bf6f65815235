// The plug-in's one entry point, which the library looks up after loading it.
#include "ui_qt/QtUiHost.h"

#include <cstdio>

extern "C" __attribute__((visibility("default"))) IUiHost* TarvexCreateUiHost(int interfaceVersion)
{
    if (interfaceVersion != kUiHostInterfaceVersion)
    {
        std::fprintf(stderr, "TarvexUiQt: built for UI interface %d, asked for %d\n", kUiHostInterfaceVersion,
                     interfaceVersion);
        return nullptr;
    }
    return CQtUiHost::Create();
}
