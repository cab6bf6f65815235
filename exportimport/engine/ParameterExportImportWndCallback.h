// CParameterExportImportWndCallback: the progress dialog's callback. Each report of the job's
// worker becomes a message posted to the dialog's queue (the dialog's window); the worker never
// touches the dialog itself. Without a queue nothing is posted and the reports answer 0.
#pragma once

#include "exportimport/engine/ParameterExportImportCallback.h"

class CDvxMessageQueue;

class CParameterExportImportWndCallback : public CParameterExportImportCallback
{
public:
    static constexpr uint32_t kStartedMessage = 1224;
    static constexpr uint32_t kFinishedMessage = 1225;
    static constexpr uint32_t kProgressMessage = 1244;
    static constexpr uint32_t kProcessTextMessage = 1245;
    static constexpr uint32_t kMessageMessage = 1254;

    void SetWindow(CDvxMessageQueue* window);

    int OnStarted() override;
    // wParam success, lParam stopped.
    int OnFinished(int success, int stopped) override;
    // wParam the text's key.
    int OnProcessText(uint16_t key) override;
    // wParam the per mille.
    int OnProgress(unsigned perMille) override;
    // wParam the message's key.
    int OnMessage(int key) override;

private:
    int Post(uint32_t message, uint64_t wParam, int64_t lParam);

    CDvxMessageQueue* m_window = nullptr;
};
