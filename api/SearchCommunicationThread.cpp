/*
 * Tries the candidate settings on a worker thread until the test command succeeds on one. Run
 * drives the sequence of applying, waiting and testing. m_handle is the one open device handle
 * throughout: it comes in from the dialog, is replaced whenever a device is reopened and goes back
 * through SetResult.
 */
#include "api/SearchCommunicationThread.h"

#include "api/SearchCommunicationDlg.h"
#include "core/platform/DvxClock.h"
#include "kmx/VirtualCommandSet_Manager.h"

CSearchCommunicationThread::CSearchCommunicationThread() = default;

CSearchCommunicationThread::~CSearchCommunicationThread()
{
    Stop();
}

void CSearchCommunicationThread::SetTestCommand(const CCommandRoot& command)
{
    m_testCommand = CCommandRoot::CreatePlainCopy(command);
}

uint32_t CSearchCommunicationThread::Run()
{
    SetState(kStateRunning);
    int found = 0;
    if (m_candidates != nullptr && m_manager != nullptr && m_testCommand && m_dialog != nullptr)
    {
        ReadSettingInForce();
        // previous is the setting the handle is known to have, which decides whether it can stay
        // open; ended is the setting reported as the result.
        const CCommunicationSetting* previous = m_settingInForce.get();
        const CCommunicationSetting* ended = m_settingInForce.get();
        // A stop request is noticed between candidates, so an attempt under way, including its
        // wait, is completed first.
        for (size_t i = 0; i < m_candidates->size() && !IsStopRequested(); ++i)
        {
            const CCommunicationSetting& candidate = (*m_candidates)[i];
            Post(CSearchCommunicationDlg::kCandidateMessage, i, 0);
            const bool applied = ApplySetting(candidate, previous);
            if (applied)
            {
                CDvxClock::Sleep(kSettleMilliseconds);
                if (ExecuteTestCommand())
                {
                    found = 1;
                    ended = &candidate;
                    break;
                }
            }
            // After a failure the state of the handle is uncertain. Null makes the next
            // ApplySetting close and reopen the device even if the names are the same.
            previous = applied ? &candidate : nullptr;
        }
        // This also covers a stopped search, so a cancel gives the caller a handle on the original
        // setting where it can be reopened.
        if (found == 0)
        {
            RestoreSettingInForce();
        }
        m_dialog->SetResult(ended, m_handle);
    }
    // The message is posted even when the search was skipped, because the dialog ends on it.
    if (m_dialog != nullptr)
    {
        Post(CSearchCommunicationDlg::kFinishedMessage, static_cast<uint64_t>(found), 0);
    }
    SetState(kStateStopped);
    return 0;
}

bool CSearchCommunicationThread::ApplySetting(const CCommunicationSetting& candidate,
                                              const CCommunicationSetting* previous)
{
    if (m_manager == nullptr)
    {
        return false;
    }
    if (previous == nullptr || !previous->HasSameNames(candidate))
    {
        if (m_handle != 0)
        {
            m_manager->CloseDevice(m_handle, nullptr);
            m_handle = 0;
        }
        m_handle = m_manager->OpenDevice(candidate.virtualDeviceName, candidate.deviceName, candidate.stackName,
                                         candidate.interfaceName, candidate.portName, nullptr);
        if (m_handle == 0)
        {
            return false;
        }
    }
    // If this fails the handle stays open; the next attempt or RestoreSettingInForce closes it.
    return m_manager->SetProtocolStackSettings(m_handle, candidate.baudrate, candidate.timeout, true, nullptr);
}

void CSearchCommunicationThread::ReadSettingInForce()
{
    m_settingInForce = std::make_unique<CCommunicationSetting>();
    if (!m_settingInForce->ReadFromHandle(*m_manager, m_handle))
    {
        m_settingInForce.reset();
    }
}

void CSearchCommunicationThread::RestoreSettingInForce()
{
    if (m_handle != 0)
    {
        m_manager->CloseDevice(m_handle, nullptr);
        m_handle = 0;
    }
    if (m_settingInForce)
    {
        bool applied = false;
        m_handle = m_settingInForce->Open(*m_manager, &applied);
    }
}

void CSearchCommunicationThread::Post(uint32_t message, uint64_t wParam, int64_t lParam)
{
    m_dialog->GetMessageQueue().Post(SDvxMessage{message, wParam, lParam});
}

bool CSearchCommunicationThread::ExecuteTestCommand()
{
    // The same command object runs on each candidate, so a status left from an earlier run must
    // not count as success.
    m_testCommand->ResetStatus();
    return m_manager->ExecuteCommand(m_testCommand.get(), m_handle, 0) &&
           m_testCommand->GetStatus() == CommandStatus::Successful;
}
