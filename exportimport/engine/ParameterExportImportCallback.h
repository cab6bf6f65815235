// CParameterExportImportCallback: what a job tells its host while it runs (the progress dialog
// implements it). Every operation is called on the job's worker thread and answers non-zero when
// the news was delivered.
#pragma once

#include <cstdint>

class CParameterExportImportCallback
{
public:
    virtual ~CParameterExportImportCallback() = default;

    virtual int OnStarted() = 0;
    virtual int OnFinished(int success, int stopped) = 0;
    // A new progress text is kept under the key (CParameterProcessBase::GetProcessText).
    virtual int OnProcessText(uint16_t key) = 0;
    virtual int OnProgress(unsigned perMille) = 0;
    // A new result message is kept under the key.
    virtual int OnMessage(int key) = 0;
};
