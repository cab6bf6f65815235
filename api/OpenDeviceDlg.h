// COpenDeviceDlg: the view-model of the open-device dialog. The user picks device, protocol stack,
// interface and port from cascading lists, then a baud rate and a time-out; the dialog offers
// what its selection list (a copy of the dialog manager's) holds and talks to no layer itself.
// After it ended with OK the caller reads the chosen names and settings.
#pragma once

#include "api/DeviceSettings.h"
#include "api/ui/DialogViewModel.h"

#include <array>
#include <cstdint>
#include <vector>

class COpenDeviceDlg : public CDialogViewModel
{
public:
    static constexpr int kTemplateId = 7686;
    static constexpr int kOpenButton = 1;
    static constexpr int kDeviceList = 7681;
    static constexpr int kProtocolStackList = 7682;
    static constexpr int kInterfaceList = 7683;
    static constexpr int kPortList = 7685;
    static constexpr int kBaudrateList = 7686;
    static constexpr int kTimeoutEdit = 7702;

    COpenDeviceDlg();
    ~COpenDeviceDlg() override;

    // Before the dialog runs: a copy of the selection list, the virtual device names (appended to
    // those given before) and the starting values.
    void SetSelection(const std::vector<CDeviceSettings>& selection, const std::vector<CStdStr>& virtualDeviceNames,
                      const CStdStr& deviceName, const CStdStr& stackName, const CStdStr& interfaceName,
                      const CStdStr& portName, uint64_t baudrate, uint64_t timeout);

    // The choice, read after the dialog ended with OK.
    const CStdStr& GetChosenName(EDeviceLevel level) const { return m_chosenNames[static_cast<size_t>(level)]; }
    uint64_t GetBaudrate() const { return m_baudrate; }
    uint64_t GetTimeout() const { return m_timeout; }

    void OnInitDialog() override;
    void OnSelect(int controlId, int index) override;
    void OnFocusLost(int controlId) override;
    void OnDestroy() override;

protected:
    // Takes the time-out typed; a text that is no unsigned 32-bit number is refused with a
    // message and the dialog stays open. Nothing happens while the choice cannot be opened.
    void OnOK() override;

private:
    // The lists of the device, protocol stack, interface and port levels, and their placeholders.
    static int ListOf(EDeviceLevel level);
    static const char* PlaceholderOf(EDeviceLevel level);

    void FillLevel(EDeviceLevel level);
    // Fills the baud rates and the time-out of the chosen combination; Open is enabled when it
    // can be opened.
    void FillBaudrateAndTimeout();
    // Whether every level has a name chosen (none shows its placeholder).
    bool CanOpen() const;
    void ChooseVirtualDevice();
    // The chosen name of a level from its list's selection: the item's text, empty for the
    // placeholder.
    void ReadLevelSelection(EDeviceLevel level);
    // The edit's text as the time-out text value; false (after the refusal's message) when it is
    // not a number.
    bool ExchangeTimeout();

    std::vector<CDeviceSettings> m_selection;
    std::vector<CStdStr> m_virtualDeviceNames;
    std::array<CStdStr, kDeviceLevelCount> m_chosenNames;
    uint64_t m_baudrate = 0;
    uint64_t m_timeout = 0;
    // The value the time-out edit shows.
    uint64_t m_timeoutText = 0;
};
