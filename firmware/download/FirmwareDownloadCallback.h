// CFirmwareDownloadCallback: what a running download tells whoever watches it (the dialog's
// window callback). Called on the method's worker thread; each answers non-zero when delivered.
#pragma once

class CFirmwareDownloadCallback
{
public:
    virtual ~CFirmwareDownloadCallback() = default;
    virtual int OnDownloadStarted() = 0;
    virtual int OnDownloadFinished(int success) = 0;
    virtual int OnCriticalPhaseBegin() = 0;
    virtual int OnCriticalPhaseEnd() = 0;
    virtual int OnStepStarted(int stepId) = 0;
    virtual int OnProgress(int perMille, unsigned int total) = 0;
    virtual int OnStepEnded(int stepId) = 0;
};
