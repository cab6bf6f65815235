// COpenPlcDlg: the view-model of the open-PLC dialog, a PLC name and its node id.
#pragma once

#include "api/OpenNamedNodeDlg.h"

class COpenPlcDlg : public COpenNamedNodeDlg
{
public:
    static constexpr int kTemplateId = 7685;
    static constexpr int kNameList = 7687;

    COpenPlcDlg() : COpenNamedNodeDlg(kTemplateId, kNameList, "No Plc") {}
};
