// COpenSubDeviceDlg: the view-model of the open-sub-device dialog: the device name, protocol
// stack and CAN bit rate of a device behind a gateway device.
#pragma once

#include "api/ui/DialogViewModel.h"

#include <vector>

class COpenSubDeviceDlg : public CDialogViewModel
{
public:
    static constexpr int kTemplateId = 7695;
    static constexpr int kDeviceList = 7713;
    static constexpr int kProtocolStackList = 7714;
    static constexpr int kBitRateList = 7715;

    COpenSubDeviceDlg();
    ~COpenSubDeviceDlg() override;

    // Before the dialog runs: what each list offers (empty texts are left out).
    void SetSelection(const std::vector<CStdStr>& stackNames, const std::vector<CStdStr>& deviceNames,
                      const std::vector<CStdStr>& bitRates);

    // The choice, read after the dialog ended with OK; empty where a list offered nothing.
    const CStdStr& GetChosenProtocolStack() const { return m_chosenStack; }
    const CStdStr& GetChosenDevice() const { return m_chosenDevice; }
    const CStdStr& GetChosenBitRate() const { return m_chosenBitRate; }

    void OnInitDialog() override;
    void OnSelect(int controlId, int index) override;

private:
    struct SList
    {
        int id;
        const char* placeholder;
        std::vector<CStdStr> COpenSubDeviceDlg::*offered;
        CStdStr COpenSubDeviceDlg::*chosen;
    };
    static const SList kLists[3];

    void ReadSelection(const SList& list);

    CStdStr m_chosenStack;
    CStdStr m_chosenDevice;
    CStdStr m_chosenBitRate;
    std::vector<CStdStr> m_stackNames;
    std::vector<CStdStr> m_deviceNames;
    std::vector<CStdStr> m_bitRates;
};
