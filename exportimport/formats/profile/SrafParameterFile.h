// CSrafParameterFile: the axis configuration file of the Soriv family ("SORIV Axis
// Configuration", sraf). It behaves as the controller configuration file in every operation;
// only its class tag, description and extension differ (its tag chain does not name the
// controller file).
#pragma once

#include "exportimport/formats/profile/SrcfParameterFile.h"

class CSrafParameterFile : public CSrcfParameterFile
{
public:
    CSrafParameterFile();
    void AddClassTag() override;
};
