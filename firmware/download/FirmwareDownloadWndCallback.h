// CFirmwareDownloadWndCallback: the firmware download dialog's callback. Each report of the
// method's worker becomes a message posted to the dialog's queue (its window), followed by the
// callback's delay; the worker never touches the dialog itself. Without a window nothing is
// posted and every report answers 0.
#pragma once

#include "firmware/download/FirmwareDownloadCallback.h"

#include <atomic>
#include <cstdint>

class CDvxMessageQueue;

class CFirmwareDownloadWndCallback : public CFirmwareDownloadCallback
{
public:
    static constexpr uint32_t kDownloadStartedMessage = 1124;
    // wParam the success flag.
    static constexpr uint32_t kDownloadFinishedMessage = 1125;
    static constexpr uint32_t kCriticalPhaseBeginMessage = 1134;
    static constexpr uint32_t kCriticalPhaseEndMessage = 1135;
    // wParam the per mille.
    static constexpr uint32_t kProgressMessage = 1144;
    // wParam the step's id.
    static constexpr uint32_t kStepStartedMessage = 1145;
    static constexpr uint32_t kStepEndedMessage = 1146;

    // Null: nothing is posted any more (a report already under way still posts once).
    void SetWindow(CDvxMessageQueue* window);
    CDvxMessageQueue* GetWindow() const;
    // The pause after each post, on the library clock.
    void SetDelay(uint32_t milliseconds);

    int OnDownloadStarted() override;
    int OnDownloadFinished(int success) override;
    int OnCriticalPhaseBegin() override;
    int OnCriticalPhaseEnd() override;
    int OnStepStarted(int stepId) override;
    // The total is not sent.
    int OnProgress(int perMille, unsigned int total) override;
    int OnStepEnded(int stepId) override;

private:
    int Post(uint32_t message, uint64_t wParam);

    std::atomic<CDvxMessageQueue*> m_window{nullptr};
    std::atomic<uint32_t> m_delay{0};
};
