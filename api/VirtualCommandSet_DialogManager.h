// CVirtualCommandSet_DialogManager: runs the library's opening dialogs for the communication model
// and opens what the user chose through the KMX manager. The model owns one, made by its set-up.
// This build has no dialog front end yet: every dialog ends as if the user had cancelled it.
#pragma once

#include "core/error/ErrorInfo.h"
#include "core/text/StdStr.h"

#include <cstdint>
#include <vector>

class CVirtualCommandSet_Manager;

class CVirtualCommandSet_DialogManager
{
public:
    CVirtualCommandSet_DialogManager() = default;
    virtual ~CVirtualCommandSet_DialogManager();

    // The open-device dialog over the combinations of the named virtual devices that the KMX
    // manager knows: the handle of the device opened, or 0. A cancelled dialog (the only end
    // without a front end) answers 0 and leaves the error info untouched.
    uint32_t OpenDeviceDlg(CVirtualCommandSet_Manager* manager, const std::vector<CStdStr>& virtualDeviceNames,
                           CErrorInfo* errorInfo);
};
