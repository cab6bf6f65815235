// CSearchCommunicationDlg: the view-model of the communication search. It finds a working
// communication setting for a device whose handle no longer answers: it builds the candidate
// settings from what the KMX manager has registered (the setting the handle had first at every
// level), and its worker tries them one after the other with the caller's test command and stops
// at the first on which the command succeeds. The caller's handle is closed and reopened on the
// way; the handle open at the end (on the candidate found, or on the setting the handle had) is
// the result. The search setting's names decide which rows are shown and reported.
#pragma once

#include "api/CommunicationSetting.h"
#include "api/SearchViewModel.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CCommandRoot;
class CSearchCommunicationThread;
class CVirtualCommandSet_Manager;

class CSearchCommunicationDlg : public CSearchViewModel
{
public:
    // The worker's messages: before each candidate (its index), once at the end (found or not).
    static constexpr uint32_t kCandidateMessage = 1025;
    static constexpr uint32_t kFinishedMessage = 1026;

    CSearchCommunicationDlg();
    ~CSearchCommunicationDlg() override;

    // The manager, the handle to start from, the test command (the worker runs a copy of it), the
    // status text and the display mode.
    void Setup(CVirtualCommandSet_Manager* manager, uint32_t handle, const CCommandRoot& testCommand,
               const CStdStr& statusText, int displayMode);
    // The names given: each level whose name (or a name above it) is empty is open, and only the
    // open levels are shown and reported.
    void SetSearchSetting(const CStdStr& virtualDeviceName, const CStdStr& deviceName, const CStdStr& stackName,
                          const CStdStr& interfaceName, const CStdStr& portName);
    // The setting of the handle, preferred at every level of the candidates (none when it cannot
    // be read); the worker starts from the handle.
    void SetStartFromHandle(uint32_t handle);

    // After the modal loop: whether a candidate passed the test, and the handle open at the end
    // (0 when nothing could be opened).
    int GetFound() const;
    uint32_t GetResultHandle() const;
    // From the worker, before its last message: the setting found (or the one it ends on) and the
    // handle it holds.
    void SetResult(const CCommunicationSetting* setting, uint32_t handle);

    const std::vector<CCommunicationSetting>& GetCandidates() const { return m_candidates; }
    CSearchCommunicationThread& GetWorker() { return *m_worker; }
    CVirtualCommandSet_Manager* GetManager() const { return m_manager; }

    void OnInitDialog() override;
    void OnMessage(const SDvxMessage& message) override;
    // Stops the worker and waits for it, then lets go of the settings and the candidates; the
    // found flag and the result handle stay.
    void OnDestroy() override;

    // The report of the setting found: the open levels' names, the baud rate and the time-out.
    CStdStr BuildResultText() const;

protected:
    // For a search with a worker of its own.
    explicit CSearchCommunicationDlg(std::unique_ptr<CSearchCommunicationThread> worker);

    // Exit: asks the worker to stop and waits for it; its last message ends the dialog.
    void OnOK() override;

    // The candidates: every registered combination, the start setting's name first at each level.
    void BuildCandidates();
    // The order in which the baud rates of one port are tried: the start setting's rate first,
    // then from the highest rate down.
    virtual void OrderBaudRates(std::vector<uint32_t>& baudrates, uint32_t preferred) const;
    // A candidate that is not added to the list.
    virtual bool IsExcluded(const CCommunicationSetting& candidate) const;

    // Gives the worker the candidates and starts it.
    void StartWorker();
    size_t GetCandidateCount() const { return m_candidates.size(); }
    // The rows of the candidate at the index: each open level, then baud rate and time-out.
    void ShowCandidate(size_t index);
    int CountOpenLevels() const;
    // The result message of the modes that show one.
    void ShowSearchResult();
    // Stores the found flag of the last message and ends the dialog as its OK button does;
    // after a Cancel only the flag is stored.
    void Finish(int found);

    const CCommunicationSetting& GetSearchSetting() const { return m_searchSetting; }

private:
    CVirtualCommandSet_Manager* m_manager = nullptr;
    std::unique_ptr<CSearchCommunicationThread> m_worker;
    CCommunicationSetting m_searchSetting;
    bool m_deviceOpen = true;
    bool m_stackOpen = true;
    bool m_interfaceOpen = true;
    bool m_portOpen = true;
    std::vector<CCommunicationSetting> m_candidates;
    std::unique_ptr<CCommunicationSetting> m_startSetting;

    mutable std::mutex m_resultMutex;
    int m_found = 0;
    uint32_t m_resultHandle = 0;
    std::unique_ptr<CCommunicationSetting> m_resultSetting;
};
