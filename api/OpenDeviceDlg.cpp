/*
 * Narrows a list of device settings down to one route through cascading lists. Each list offers
 * the names in m_selection whose upper levels match m_chosenNames, so levels are filled from the
 * top down, each fill leaving its chosen name for the next. OnInitDialog fills the lists once per
 * virtual device name, and OnSelect refills what lies below the changed list.
 * FillBaudrateAndTimeout then takes rates and time-out from the matching entry. SetSelection has
 * to run before the dialog opens.
 */
#include "api/OpenDeviceDlg.h"

#include "core/text/DvxDataConversion.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr size_t Index(EDeviceLevel level)
{
    return static_cast<size_t>(level);
}

// The levels with a list of their own, from the top.
constexpr EDeviceLevel kListLevels[] = {EDeviceLevel::Device, EDeviceLevel::ProtocolStack, EDeviceLevel::Interface,
                                        EDeviceLevel::Port};
}

COpenDeviceDlg::COpenDeviceDlg() : CDialogViewModel(kTemplateId)
{
}

COpenDeviceDlg::~COpenDeviceDlg() = default;

// A level without a case, VirtualDevice included, gets the port list, so callers pass only levels
// from kListLevels. OnSelect uses the mapping backwards, which needs a different id for each
// level.
int COpenDeviceDlg::ListOf(EDeviceLevel level)
{
    switch (level)
    {
    case EDeviceLevel::Device:
        return kDeviceList;
    case EDeviceLevel::ProtocolStack:
        return kProtocolStackList;
    case EDeviceLevel::Interface:
        return kInterfaceList;
    default:
        return kPortList;
    }
}

const char* COpenDeviceDlg::PlaceholderOf(EDeviceLevel level)
{
    switch (level)
    {
    case EDeviceLevel::Device:
        return "No Devices";
    case EDeviceLevel::ProtocolStack:
        return "No Protocol Stacks";
    case EDeviceLevel::Interface:
        return "No Interfaces";
    default:
        return "No Ports";
    }
}

void COpenDeviceDlg::SetSelection(const std::vector<CDeviceSettings>& selection,
                                  const std::vector<CStdStr>& virtualDeviceNames, const CStdStr& deviceName,
                                  const CStdStr& stackName, const CStdStr& interfaceName, const CStdStr& portName,
                                  uint64_t baudrate, uint64_t timeout)
{
    m_selection = selection;
    m_virtualDeviceNames.insert(m_virtualDeviceNames.end(), virtualDeviceNames.begin(), virtualDeviceNames.end());
    m_chosenNames[Index(EDeviceLevel::Device)] = deviceName;
    m_chosenNames[Index(EDeviceLevel::ProtocolStack)] = stackName;
    m_chosenNames[Index(EDeviceLevel::Interface)] = interfaceName;
    m_chosenNames[Index(EDeviceLevel::Port)] = portName;
    m_baudrate = baudrate;
    m_timeout = timeout;
}

// Adds to the list without clearing it: OnSelect clears it beforehand, while OnInitDialog lets the
// names of several virtual devices add up.
void COpenDeviceDlg::FillLevel(EDeviceLevel level)
{
    const int list = ListOf(level);
    const int remembered = Control(list).selected;
    std::vector<CStdStr> names;
    for (const CDeviceSettings& entry : m_selection)
    {
        bool above = true;
        for (size_t upper = 0; upper < Index(level) && above; ++upper)
        {
            // An entry counts only if its names on the levels before this one equal the chosen
            // ones; the first mismatch ends the loop.
            above = entry.GetName(static_cast<EDeviceLevel>(upper)) == m_chosenNames[upper];
        }
        const CStdStr& name = entry.GetName(level);
        const std::vector<CStdStr>& items = Control(list).items;
        // Skips names shown by an earlier pass and repeats within this one: with A in the list and
        // entries A, B, B, only one B is added.
        if (above && !name.empty() && std::find(items.begin(), items.end(), name) == items.end() &&
            std::find(names.begin(), names.end(), name) == names.end())
        {
            names.push_back(name);
        }
    }
    // The devices in alphabetical order; below them the order of the routes.
    if (level == EDeviceLevel::Device)
    {
        // Sorts just the names of this pass; items from an earlier pass are not sorted again.
        std::sort(names.begin(), names.end());
    }
    for (const CStdStr& name : names)
    {
        AddItem(list, name);
    }
    if (Control(list).items.empty())
    {
        AddItem(list, PlaceholderOf(level));
    }
    const std::vector<CStdStr>& items = Control(list).items;
    // The chosen name wins if the list has it, then the index selected before the fill if it is in
    // range, else the first item. With items A, B, C and the chosen name B the index is 1.
    const auto same = std::find(items.begin(), items.end(), m_chosenNames[Index(level)]);
    int chosen = 0;
    if (same != items.end())
    {
        chosen = static_cast<int>(same - items.begin());
    }
    else if (remembered >= 0 && remembered < static_cast<int>(items.size()))
    {
        chosen = remembered;
    }
    SetSelected(list, chosen);
    // Replaces the wanted name with the one really selected, which the next level then filters by.
    ReadLevelSelection(level);
}

void COpenDeviceDlg::ReadLevelSelection(EDeviceLevel level)
{
    const SUiControlState& list = Control(ListOf(level));
    CStdStr name;
    if (list.selected >= 0 && list.selected < static_cast<int>(list.items.size()) &&
        list.items[static_cast<size_t>(list.selected)] != PlaceholderOf(level))
    {
        name = list.items[static_cast<size_t>(list.selected)];
    }
    m_chosenNames[Index(level)] = name;
}

void COpenDeviceDlg::FillBaudrateAndTimeout()
{
    // The names of all levels must match, the virtual device's included; the first such entry
    // wins.
    const auto entry = std::find_if(m_selection.begin(), m_selection.end(), [this](const CDeviceSettings& settings) {
        for (size_t level = 0; level < kDeviceLevelCount; ++level)
        {
            if (settings.GetName(static_cast<EDeviceLevel>(level)) != m_chosenNames[level])
            {
                return false;
            }
        }
        return true;
    });
    const CProtocolStackSettings defaults =
        entry != m_selection.end() ? entry->GetDefaultSettings() : CProtocolStackSettings();
    if (entry != m_selection.end())
    {
        for (const CProtocolStackSettings& choice : entry->GetBaudrates())
        {
            const std::vector<uint64_t>& data = Control(kBaudrateList).itemData;
            if (std::find(data.begin(), data.end(), choice.GetBaudrate()) == data.end())
            {
                CStdStr text;
                text.Format("%i", static_cast<int>(choice.GetBaudrate()));
                AddItem(kBaudrateList, text, choice.GetBaudrate());
            }
        }
    }
    const bool noRates = Control(kBaudrateList).items.empty();
    if (noRates)
    {
        AddItem(kBaudrateList, "0", 0);
    }
    const std::vector<uint64_t>& data = Control(kBaudrateList).itemData;
    // m_baudrate is tried first, then the entry's default, then the last item. With rates 1000 and
    // 500 and neither value found, the index is 2 - 1 = 1. The "0" item added above keeps this
    // from becoming -1.
    auto chosen = std::find(data.begin(), data.end(), m_baudrate);
    if (chosen == data.end())
    {
        chosen = std::find(data.begin(), data.end(), uint64_t{defaults.GetBaudrate()});
    }
    const int index = chosen != data.end() ? static_cast<int>(chosen - data.begin()) : static_cast<int>(data.size()) - 1;
    SetSelected(kBaudrateList, index);
    m_baudrate = data[static_cast<size_t>(index)];

    if (m_timeout == 0)
    {
        m_timeout = defaults.GetTimeout();
    }
    // Without rates the edit shows 0, while m_timeout keeps its own value.
    m_timeoutText = noRates ? 0 : m_timeout;
    CStdStr text;
    text.Format("%llu", static_cast<unsigned long long>(m_timeoutText));
    SetText(kTimeoutEdit, text);
    EnableControl(kOpenButton, CanOpen());
}

bool COpenDeviceDlg::CanOpen() const
{
    return std::none_of(std::begin(kListLevels), std::end(kListLevels),
                        [this](EDeviceLevel level) { return m_chosenNames[Index(level)].empty(); });
}

// Takes the name from the first entry with the chosen device; it stays empty when no entry has
// that device.
void COpenDeviceDlg::ChooseVirtualDevice()
{
    CStdStr& virtualDevice = m_chosenNames[Index(EDeviceLevel::VirtualDevice)];
    virtualDevice.clear();
    const auto entry = std::find_if(m_selection.begin(), m_selection.end(), [this](const CDeviceSettings& settings) {
        return settings.GetName(EDeviceLevel::Device) == m_chosenNames[Index(EDeviceLevel::Device)];
    });
    if (entry != m_selection.end())
    {
        virtualDevice = entry->GetName(EDeviceLevel::VirtualDevice);
    }
}

void COpenDeviceDlg::OnInitDialog()
{
    for (EDeviceLevel level : kListLevels)
    {
        ClearItems(ListOf(level));
    }
    ClearItems(kBaudrateList);
    for (const CStdStr& virtualDevice : m_virtualDeviceNames)
    {
        m_chosenNames[Index(EDeviceLevel::VirtualDevice)] = virtualDevice;
        for (EDeviceLevel level : kListLevels)
        {
            FillLevel(level);
        }
        FillBaudrateAndTimeout();
    }
    // The loop leaves the last virtual device's name behind, though the selected device may belong
    // to another one.
    ChooseVirtualDevice();
}

void COpenDeviceDlg::OnSelect(int controlId, int index)
{
    // The base call comes first because the code below reads the selection from the control, not
    // from index.
    CDialogViewModel::OnSelect(controlId, index);
    if (controlId == kBaudrateList)
    {
        const SUiControlState& list = Control(kBaudrateList);
        if (list.selected >= 0 && list.selected < static_cast<int>(list.itemData.size()))
        {
            m_baudrate = list.itemData[static_cast<size_t>(list.selected)];
        }
        return;
    }
    const auto selected = std::find_if(std::begin(kListLevels), std::end(kListLevels),
                                       [controlId](EDeviceLevel level) { return ListOf(level) == controlId; });
    if (selected == std::end(kListLevels))
    {
        return;
    }
    ReadLevelSelection(*selected);
    if (*selected == EDeviceLevel::Device)
    {
        ChooseVirtualDevice();
    }
    for (auto lower = selected + 1; lower != std::end(kListLevels); ++lower)
    {
        ClearItems(ListOf(*lower));
    }
    ClearItems(kBaudrateList);
    // Zero in both makes FillBaudrateAndTimeout turn to the new entry's defaults instead of
    // keeping the old route's values.
    m_baudrate = 0;
    m_timeout = 0;
    for (auto lower = selected + 1; lower != std::end(kListLevels); ++lower)
    {
        FillLevel(*lower);
    }
    FillBaudrateAndTimeout();
}

bool COpenDeviceDlg::ExchangeTimeout()
{
    uint32_t value = 0;
    if (!CDvxDataConversion().DecTextToUInt32(Control(kTimeoutEdit).text, &value, true))
    {
        return false;
    }
    m_timeoutText = value;
    return true;
}

void COpenDeviceDlg::OnFocusLost(int controlId)
{
    if (controlId == kTimeoutEdit)
    {
        ExchangeTimeout();
        // After a refused text m_timeoutText still holds its previous value, so that one is
        // stored.
        m_timeout = m_timeoutText;
    }
}

void COpenDeviceDlg::OnOK()
{
    // CanOpen is asked first, so an incomplete choice brings no message about the time-out.
    if (!CanOpen() || !ExchangeTimeout())
    {
        return;
    }
    m_timeout = m_timeoutText;
    CDialogViewModel::OnOK();
}

void COpenDeviceDlg::OnDestroy()
{
    // Only the copied entries go; the chosen names, baud rate and time-out stay readable for the
    // caller.
    m_selection.clear();
}
