// COpenDriveDlg: the view-model of the open-drive dialog, a drive name and its node id.
#pragma once

#include "api/OpenNamedNodeDlg.h"

class COpenDriveDlg : public COpenNamedNodeDlg
{
public:
    static constexpr int kTemplateId = 7684;
    static constexpr int kNameList = 7688;

    COpenDriveDlg() : COpenNamedNodeDlg(kTemplateId, kNameList, "No Drive") {}
};
