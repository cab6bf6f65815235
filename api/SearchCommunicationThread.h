// CSearchCommunicationThread: the worker of the communication search. It reads the setting the
// handle is in, then opens each candidate of its dialog in turn (a candidate that names the same
// combination as the one before only gets its baud rate and time-out), waits 500 ms and runs the
// test command on it; it stops at the first candidate on which the command succeeds, and otherwise
// reopens the setting it found in force. It tells the dialog its progress and its end through the
// dialog's queue, and hands it the result before the last message.
#pragma once

#include "api/CommunicationSetting.h"
#include "core/command/CommandRoot.h"
#include "core/platform/DvxThread.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSearchCommunicationDlg;
class CVirtualCommandSet_Manager;

class CSearchCommunicationThread : public CDvxThread
{
public:
    // The wait after a setting was applied, before the test command runs.
    static constexpr uint32_t kSettleMilliseconds = 500;

    CSearchCommunicationThread();
    ~CSearchCommunicationThread() override;

    void SetManager(CVirtualCommandSet_Manager* manager) { m_manager = manager; }
    // Keeps a plain copy of the command, in place of an earlier one.
    void SetTestCommand(const CCommandRoot& command);
    void SetTarget(CSearchCommunicationDlg* dialog) { m_dialog = dialog; }
    void SetHandle(uint32_t handle) { m_handle = handle; }
    // The dialog's candidates; they do not change while the worker runs.
    void SetCandidates(const std::vector<CCommunicationSetting>* candidates) { m_candidates = candidates; }

protected:
    uint32_t Run() override;

    // Opens the candidate (or keeps the handle open when the previous setting names the same
    // combination) and gives it the candidate's baud rate and time-out; false when either fails.
    bool ApplySetting(const CCommunicationSetting& candidate, const CCommunicationSetting* previous);
    // The setting of the handle now; none when it cannot be read.
    void ReadSettingInForce();
    // Closes the handle and reopens the setting in force (handle 0 without one, or when the open
    // fails).
    void RestoreSettingInForce();
    // Posts the message to the dialog.
    void Post(uint32_t message, uint64_t wParam, int64_t lParam);
    bool ExecuteTestCommand();

    CVirtualCommandSet_Manager* m_manager = nullptr;
    std::unique_ptr<CCommandRoot> m_testCommand;
    CSearchCommunicationDlg* m_dialog = nullptr;
    uint32_t m_handle = 0;
    const std::vector<CCommunicationSetting>* m_candidates = nullptr;
    std::unique_ptr<CCommunicationSetting> m_settingInForce;
};
