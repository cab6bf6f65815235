// A callback of the export and import jobs that keeps every progress figure it is given, in order,
// and answers every other call with success.
#pragma once

#include "exportimport/engine/ParameterExportImportCallback.h"

#include <cstdint>
#include <vector>

class CProgressRecorder : public CParameterExportImportCallback
{
public:
    int OnStarted() override { return 1; }
    int OnFinished(int, int) override { return 1; }
    int OnProcessText(uint16_t) override { return 1; }
    int OnProgress(unsigned perMille) override
    {
        m_perMille.push_back(perMille);
        return 1;
    }
    int OnMessage(int) override { return 1; }

    std::vector<unsigned> m_perMille;
};
