// CSelectFirmwareInfoDlg: the view-model of the firmware selection dialog, which a package reader
// shows when a package holds several firmware folders: it lists the folders whose header reads,
// shows the versions, meaning and date of the chosen one and its read-me, and leaves the chosen
// folder's name for the caller.
#pragma once

#include "api/ui/DialogViewModel.h"
#include "firmware/package/FirmwareInfo.h"

#include <memory>
#include <vector>

class CSelectFirmwareInfoDlg : public CDialogViewModel
{
public:
    static constexpr int kTemplateId = 1047;
    static constexpr int kFirmwareList = 1079;
    static constexpr int kSoftwareVersion = 1110;
    static constexpr int kHardwareVersion = 1111;
    static constexpr int kApplicationNumber = 1112;
    static constexpr int kApplicationVersion = 1113;
    static constexpr int kMeaning = 1114;
    static constexpr int kDate = 1115;
    static constexpr int kReadMe = 1116;

    CSelectFirmwareInfoDlg();
    ~CSelectFirmwareInfoDlg() override;

    // Before the dialog runs: reads the header of every firmware folder of the package; a folder
    // whose header does not read is not offered. A package that does not open offers nothing.
    void LoadPackage(const CStdStr& packagePath);
    // The folder chosen, read after OK; empty when none was offered.
    const CStdStr& GetSelectedFolder() const;

    // Lists the folders, selects the first and shows its header.
    void OnInitDialog() override;
    // A folder chosen from the list (the list closed up) shows its header.
    void OnSelect(int controlId, int index) override;
    // &ReadMe shows the chosen folder's "DocFiles\ReadMe.txt" in the text viewer.
    void OnButton(int buttonId) override;
    void OnDestroy() override;

    // Shows the header of the index-th folder offered; false when there is none.
    bool ShowInfo(int index);

private:
    void OnReadMe();
    void ClearInfos();

    CStdStr m_packagePath;
    CStdStr m_selectedFolder;
    bool m_windowExists = false;
    std::vector<CStdStr> m_folderNames;
    // One per folder offered, in the order of m_folderNames.
    std::vector<std::unique_ptr<CFirmwareInfo>> m_infos;
};
