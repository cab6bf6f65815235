/*
 * Searches for a communication setting on which a test command succeeds. Setup passes the manager,
 * start handle and command to the worker and has to come before the dialog opens; OnInitDialog
 * then turns the manager's registered names into the candidate list and starts the worker. The
 * worker answers through the message queue: a candidate message moves the bar and the rows, and
 * the finished message stores the outcome and ends the dialog. The outcome is guarded by
 * m_resultMutex, while the candidate list has no lock and must not change while the worker runs.
 */
#include "api/SearchCommunicationDlg.h"

#include "api/SearchCommunicationThread.h"
#include "kmx/VirtualCommandSet_Manager.h"

#include <algorithm>

namespace
{
// Moves the first name equal to the preferred one (without regard to case) to the front; the
// others keep their order.
void MoveNameToFront(std::vector<CStdStr>& names, const CStdStr& preferred)
{
    // Without a start setting there is no preferred name, and the manager's order stands.
    if (preferred.empty())
    {
        return;
    }
    const auto found = std::find_if(names.begin(), names.end(), [&preferred](const CStdStr& name) {
        return name.CompareNoCase(preferred.c_str()) == 0;
    });
    if (found != names.end())
    {
        // Rotating by one element shifts the names before it back by one place: A, B, C with C
        // preferred becomes C, A, B.
        std::rotate(names.begin(), found, found + 1);
    }
}
}

CSearchCommunicationDlg::CSearchCommunicationDlg()
    : CSearchCommunicationDlg(std::make_unique<CSearchCommunicationThread>())
{
}

// The worker must not be null, since the destructor, Setup and OnDestroy use it unchecked.
CSearchCommunicationDlg::CSearchCommunicationDlg(std::unique_ptr<CSearchCommunicationThread> worker)
    : m_worker(std::move(worker))
{
}

CSearchCommunicationDlg::~CSearchCommunicationDlg()
{
    // The worker's body ends before the list it reads goes.
    m_worker->Stop();
}

void CSearchCommunicationDlg::Setup(CVirtualCommandSet_Manager* manager, uint32_t handle,
                                    const CCommandRoot& testCommand, const CStdStr& statusText, int displayMode)
{
    // The manager is stored first because SetStartFromHandle reads the handle's setting through it
    // and gives up when it is null.
    m_manager = manager;
    SetStartFromHandle(handle);
    SetStatusText(statusText);
    SetDisplayMode(displayMode);
    m_worker->SetManager(manager);
    m_worker->SetTestCommand(testCommand);
    m_worker->SetTarget(this);
}

void CSearchCommunicationDlg::SetSearchSetting(const CStdStr& virtualDeviceName, const CStdStr& deviceName,
                                               const CStdStr& stackName, const CStdStr& interfaceName,
                                               const CStdStr& portName)
{
    m_searchSetting = CCommunicationSetting();
    m_searchSetting.SetNames(virtualDeviceName, deviceName, stackName, interfaceName, portName);
    // An open level opens all levels below it, even those with a name. With a device and a port
    // given but no stack, the device is closed while stack, interface and port are open. The
    // virtual device name has no flag and does not affect the others.
    m_deviceOpen = deviceName.empty();
    m_stackOpen = m_deviceOpen || stackName.empty();
    m_interfaceOpen = m_stackOpen || interfaceName.empty();
    m_portOpen = m_interfaceOpen || portName.empty();
}

void CSearchCommunicationDlg::SetStartFromHandle(uint32_t handle)
{
    // The worker's handle is a plain member without a lock, so this has to happen before the
    // worker starts.
    m_worker->SetHandle(handle);
    m_startSetting.reset();
    {
        // A search that never runs hands the handle back as it was.
        std::lock_guard<std::mutex> lock(m_resultMutex);
        m_resultHandle = handle;
    }
    if (m_manager == nullptr || handle == 0)
    {
        return;
    }
    auto setting = std::make_unique<CCommunicationSetting>();
    // The setting is kept only after a successful read; otherwise BuildCandidates falls back on a
    // default-constructed one.
    if (setting->ReadFromHandle(*m_manager, handle))
    {
        m_startSetting = std::move(setting);
    }
}

int CSearchCommunicationDlg::GetFound() const
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    return m_found;
}

uint32_t CSearchCommunicationDlg::GetResultHandle() const
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    return m_resultHandle;
}

void CSearchCommunicationDlg::SetResult(const CCommunicationSetting* setting, uint32_t handle)
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    m_resultHandle = handle;
    // The setting is copied because the worker passes a pointer into its candidate list or to its
    // own setting. A null setting clears the stored one, and the report then has only its heading.
    m_resultSetting = setting != nullptr ? std::make_unique<CCommunicationSetting>(*setting) : nullptr;
}

void CSearchCommunicationDlg::OnInitDialog()
{
    CSearchViewModel::OnInitDialog();
    BuildCandidates();
    SetProgressRange(kProgressBar, 0, static_cast<uint16_t>(m_candidates.size()));
    // With an empty list this still fills in the row labels, with blank values.
    ShowCandidate(0);
    // Two rows are always used, for baud rate and time-out, plus one for each open level. With two
    // open levels, four rows stay and the height of the other kRowCount - 4 is taken away.
    ShrinkBy((kRowCount - 2 - CountOpenLevels()) * kPixelsPerRow);
    // This comes last because the worker reads m_candidates directly, so the list must be complete
    // by then.
    StartWorker();
}

void CSearchCommunicationDlg::StartWorker()
{
    m_worker->SetCandidates(&m_candidates);
    m_worker->Start();
}

void CSearchCommunicationDlg::OnMessage(const SDvxMessage& message)
{
    if (message.message == kCandidateMessage)
    {
        // The index equals the number of candidates already tried: index 3 of 12 puts the bar at 3
        // while the fourth is being tested.
        SetProgress(kProgressBar, static_cast<int>(message.wParam));
        ShowCandidate(static_cast<size_t>(message.wParam));
    }
    else if (message.message == kFinishedMessage)
    {
        // A search that succeeds early or is stopped leaves the bar short of its end, so it is
        // filled here.
        SetProgress(kProgressBar, Control(kProgressBar).rangeHigh);
        Finish(static_cast<int>(message.wParam));
    }
}

void CSearchCommunicationDlg::OnDestroy()
{
    // The worker has to end before anything else is released, because it holds references into the
    // candidate list.
    m_worker->Stop();
    m_searchSetting = CCommunicationSetting();
    m_startSetting.reset();
    m_worker->SetCandidates(nullptr);
    m_candidates.clear();
    std::lock_guard<std::mutex> lock(m_resultMutex);
    m_resultSetting.reset();
}

CStdStr CSearchCommunicationDlg::BuildResultText() const
{
    // The lock is held to the end because the table below refers to the names inside
    // m_resultSetting. Callers must not hold it already, since the mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_resultMutex);
    CStdStr text = kFoundText;
    text += "\n\n";
    if (!m_resultSetting)
    {
        return text;
    }
    const CCommunicationSetting& found = *m_resultSetting;
    const struct
    {
        bool open;
        const char* line;
        const CStdStr& name;
    } levels[] = {{m_deviceOpen, kDeviceLine, found.deviceName},
                  {m_stackOpen, kProtocolLine, found.stackName},
                  {m_interfaceOpen, kInterfaceLine, found.interfaceName},
                  {m_portOpen, kPortLine, found.portName}};
    for (const auto& level : levels)
    {
        if (level.open)
        {
            text += level.line + level.name + "\n";
        }
    }
    // A baud rate or time-out of 0 counts as unknown and gets no line.
    if (found.baudrate != 0)
    {
        text += kBaudrateLine + FormatNumber("%i bps", static_cast<int>(found.baudrate)) + "\n";
    }
    if (found.timeout != 0)
    {
        text += kTimeoutLine + FormatNumber("%i ms", static_cast<int>(found.timeout)) + "\n";
    }
    return text;
}

void CSearchCommunicationDlg::OnOK()
{
    // This does not close the dialog itself. The worker leaves its loop, reopens the original
    // setting if nothing was found and posts the finished message, whose handling in Finish ends
    // the dialog.
    m_worker->Stop();
}

// Walks virtual device, device, stack, interface, port and baud rate in nested loops, so the last
// of these changes fastest and neighbouring candidates often share all names, which lets the
// worker keep the device open. A lookup that fails skips just that branch; a failure at the top
// leaves the list empty.
void CSearchCommunicationDlg::BuildCandidates()
{
    m_candidates.clear();
    if (m_manager == nullptr)
    {
        return;
    }
    const CCommunicationSetting start = m_startSetting ? *m_startSetting : CCommunicationSetting();
    std::vector<CStdStr> virtualDevices;
    if (!m_manager->GetVirtualDeviceNameSelection(&virtualDevices, nullptr))
    {
        return;
    }
    MoveNameToFront(virtualDevices, start.virtualDeviceName);
    for (const CStdStr& virtualDevice : virtualDevices)
    {
        std::vector<CStdStr> devices;
        if (!m_manager->GetDeviceNameSelection(virtualDevice, &devices, nullptr))
        {
            continue;
        }
        MoveNameToFront(devices, start.deviceName);
        for (const CStdStr& device : devices)
        {
            std::vector<CStdStr> stacks;
            if (!m_manager->GetProtocolStackNameSelection(virtualDevice, device, &stacks, nullptr))
            {
                continue;
            }
            MoveNameToFront(stacks, start.stackName);
            for (const CStdStr& stack : stacks)
            {
                std::vector<CStdStr> interfaces;
                if (!m_manager->GetInterfaceNameSelection(virtualDevice, device, stack, &interfaces, nullptr))
                {
                    continue;
                }
                MoveNameToFront(interfaces, start.interfaceName);
                for (const CStdStr& interfaceName : interfaces)
                {
                    std::vector<CStdStr> ports;
                    if (!m_manager->GetPortNameSelection(virtualDevice, device, stack, interfaceName, &ports,
                                                         nullptr))
                    {
                        continue;
                    }
                    MoveNameToFront(ports, start.portName);
                    // The handle's own time-out applies to all candidates. If it is 0, each
                    // interface supplies its default instead; the default baud rate fetched with
                    // it is not used.
                    uint32_t timeout = start.timeout;
                    if (timeout == 0)
                    {
                        uint32_t defaultBaudrate = 0;
                        m_manager->GetInterfaceSettings(virtualDevice, device, stack, interfaceName,
                                                        &defaultBaudrate, &timeout, nullptr);
                    }
                    for (const CStdStr& port : ports)
                    {
                        std::vector<int32_t> listed;
                        if (!m_manager->GetBaudrateSelection(virtualDevice, device, stack, interfaceName, port,
                                                             &listed, nullptr))
                        {
                            continue;
                        }
                        std::vector<uint32_t> baudrates(listed.begin(), listed.end());
                        OrderBaudRates(baudrates, start.baudrate);
                        for (const uint32_t baudrate : baudrates)
                        {
                            CCommunicationSetting candidate;
                            candidate.SetNames(virtualDevice, device, stack, interfaceName, port);
                            candidate.baudrate = baudrate;
                            candidate.timeout = timeout;
                            // Subclasses narrow the search here, after names, rate and time-out
                            // are filled in, so that they can judge the whole setting.
                            if (!IsExcluded(candidate))
                            {
                                m_candidates.push_back(std::move(candidate));
                            }
                        }
                    }
                }
            }
        }
    }
}

void CSearchCommunicationDlg::OrderBaudRates(std::vector<uint32_t>& baudrates, uint32_t preferred) const
{
    // A preferred rate that was moved to the front is left out of the sort. With 500, 1000, 125
    // listed and 125 preferred, the order is 125, 1000, 500; if the preferred rate is not listed,
    // the whole list is sorted from the highest down.
    const auto rest = baudrates.begin() + (MoveValueToFront(baudrates, preferred) ? 1 : 0);
    std::stable_sort(rest, baudrates.end(), [](uint32_t first, uint32_t second) { return first > second; });
}

// Nothing is excluded here, so in the plain search the names given to SetSearchSetting affect the
// display and the report but not which candidates are tried.
bool CSearchCommunicationDlg::IsExcluded(const CCommunicationSetting&) const
{
    return false;
}

void CSearchCommunicationDlg::ShowCandidate(size_t index)
{
    // An index past the end gives a null candidate and therefore blank values instead of an
    // invalid access.
    const CCommunicationSetting* candidate = index < m_candidates.size() ? &m_candidates[index] : nullptr;
    const auto valueOf = [candidate](const CStdStr CCommunicationSetting::*name) {
        return candidate != nullptr ? candidate->*name : CStdStr();
    };
    int row = 0;
    const struct
    {
        bool open;
        const char* label;
        CStdStr value;
    } levels[] = {{m_deviceOpen, "Device", valueOf(&CCommunicationSetting::deviceName)},
                  {m_stackOpen, "ProtocolStack", valueOf(&CCommunicationSetting::stackName)},
                  {m_interfaceOpen, "Interface", valueOf(&CCommunicationSetting::interfaceName)},
                  {m_portOpen, "Port", valueOf(&CCommunicationSetting::portName)}};
    for (const auto& level : levels)
    {
        if (level.open)
        {
            // The row number advances for open levels alone, so the rows close up: with just the
            // port open, Port is row 0, Baudrate row 1 and Timeout row 2.
            ShowRow(row++, level.label, level.value);
        }
    }
    ShowRow(row++, "Baudrate", candidate != nullptr ? FormatNumber("%i bps", static_cast<int>(candidate->baudrate)) : CStdStr());
    ShowRow(row++, "Timeout", candidate != nullptr ? FormatNumber("%i ms", static_cast<int>(candidate->timeout)) : CStdStr());
    // The remaining rows are cleared so that no old text stays in them.
    while (row < kRowCount)
    {
        ShowRow(row++, CStdStr(), CStdStr());
    }
}

int CSearchCommunicationDlg::CountOpenLevels() const
{
    // As the flags cascade downwards, the count also tells which levels are open: 2 means
    // interface and port.
    return int{m_deviceOpen} + int{m_stackOpen} + int{m_interfaceOpen} + int{m_portOpen};
}

void CSearchCommunicationDlg::ShowSearchResult()
{
    if (ShowsResultMessage())
    {
        ShowResultMessage(GetFound() != 0 ? BuildResultText() : CStdStr(kNothingFoundText));
    }
}

void CSearchCommunicationDlg::Finish(int found)
{
    {
        // The lock ends with this block because GetFound and BuildResultText take the same mutex
        // below; holding it on would deadlock.
        std::lock_guard<std::mutex> lock(m_resultMutex);
        m_found = found;
    }
    // A dialog that the user cancelled has ended already; its worker's last message only tells
    // the outcome.
    if (HasEnded())
    {
        return;
    }
    ShowSearchResult();
    // The base version is called on purpose: this class's OnOK would only stop the worker and
    // leave the dialog open.
    CSearchViewModel::OnOK();
}
