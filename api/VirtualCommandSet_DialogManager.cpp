#include "api/VirtualCommandSet_DialogManager.h"

CVirtualCommandSet_DialogManager::~CVirtualCommandSet_DialogManager() = default;

uint32_t CVirtualCommandSet_DialogManager::OpenDeviceDlg(CVirtualCommandSet_Manager* /*manager*/,
                                                         const std::vector<CStdStr>& /*virtualDeviceNames*/,
                                                         CErrorInfo* /*errorInfo*/)
{
    // No front end shows the dialog, so it ends with Cancel.
    return 0;
}
