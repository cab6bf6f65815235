/*
 * Lets the user pick one of the firmwares in a package and shows the header data of each.
 * LoadPackage reads the headers into two parallel lists and has to run before OnInitDialog, which
 * fills the list control from them. Each selection goes through ShowInfo, which fills the fields
 * and records the folder as the result. The read-me is fetched from the package only on request,
 * by opening it again under the stored path.
 */
#include "api/SelectFirmwareInfoDlg.h"

#include "core/platform/MemFile.h"
#include "core/platform/MessageService.h"
#include "core/platform/ShowFileContentDlg.h"
#include "core/text/DvxDataConversion.h"
#include "firmware/package/FirmwareFile.h"

#include <ctime>

namespace
{
constexpr int kErrorMessage = 0;
constexpr unsigned int kReadMeErrorId = 1100;

CStdStr VersionText(uint16_t version)
{
    CStdStr text;
    // The precision pads with zeros to four digits, so 0x1A is shown as "0x001A".
    text.Format("0x%.4X", version);
    return text;
}

CStdStr LocalDateText(int64_t date)
{
    std::tm local{};
    char text[64] = {};
    // strftime returns 0 if the text doesn't fit; that and a date that can't be converted both
    // give an empty field.
    if (!CalendarTimeToLocalTime(date, &local) || std::strftime(text, sizeof(text), "%d.%m.%Y %H:%M", &local) == 0)
    {
        return CStdStr();
    }
    return text;
}
}

CSelectFirmwareInfoDlg::CSelectFirmwareInfoDlg() : CDialogViewModel(kTemplateId)
{
}

CSelectFirmwareInfoDlg::~CSelectFirmwareInfoDlg() = default;

void CSelectFirmwareInfoDlg::LoadPackage(const CStdStr& packagePath)
{
    // Cleared before the package is opened, so one that can't be opened leaves an empty list and
    // not the firmwares of the package before.
    ClearInfos();
    m_packagePath = packagePath;
    CFirmwareFile package;
    if (!package.Open(packagePath))
    {
        return;
    }
    std::vector<CStdStr> folders;
    package.ListFirmwareFolders(&folders);
    for (const CStdStr& folder : folders)
    {
        auto info = std::make_unique<CFirmwareInfo>();
        // A folder whose header can't be read is left out of both lists. They grow together, so
        // the same index means the same firmware in each.
        if (package.ReadHeader(folder, info.get()))
        {
            m_folderNames.push_back(folder);
            m_infos.push_back(std::move(info));
        }
    }
    package.Close();
}

const CStdStr& CSelectFirmwareInfoDlg::GetSelectedFolder() const
{
    return m_selectedFolder;
}

void CSelectFirmwareInfoDlg::OnInitDialog()
{
    // Has to come before ShowInfo, which records the folder only while the window exists. The
    // first firmware thus counts as selected without a click.
    m_windowExists = true;
    SetItems(kFirmwareList, m_folderNames);
    SetSelected(kFirmwareList, 0);
    ShowInfo(0);
}

void CSelectFirmwareInfoDlg::OnSelect(int controlId, int index)
{
    // The base class goes first, because the selection is read back from the control below and not
    // taken from index.
    CDialogViewModel::OnSelect(controlId, index);
    if (controlId == kFirmwareList)
    {
        ShowInfo(Control(kFirmwareList).selected);
    }
}

void CSelectFirmwareInfoDlg::OnButton(int buttonId)
{
    if (buttonId == kReadMe)
    {
        OnReadMe();
        return;
    }
    CDialogViewModel::OnButton(buttonId);
}

void CSelectFirmwareInfoDlg::OnDestroy()
{
    // The selected folder is a separate copy, so GetSelectedFolder still answers after the dialog
    // is gone.
    ClearInfos();
    m_windowExists = false;
}

bool CSelectFirmwareInfoDlg::ShowInfo(int index)
{
    // Catches an empty package, where OnInitDialog asks for index 0, and a list without a
    // selection; the fields then keep their contents.
    if (index < 0 || index >= static_cast<int>(m_infos.size()))
    {
        return false;
    }
    const CFirmwareInfo& info = *m_infos[static_cast<size_t>(index)];
    if (m_windowExists)
    {
        m_selectedFolder = m_folderNames[static_cast<size_t>(index)];
    }
    SetText(kMeaning, info.m_meaning);
    SetText(kSoftwareVersion, VersionText(info.GetSoftwareVersion()));
    SetText(kHardwareVersion, VersionText(info.GetHardwareVersion()));
    SetText(kApplicationNumber, VersionText(info.GetApplicationNumber()));
    SetText(kApplicationVersion, VersionText(info.GetApplicationVersion()));
    SetText(kDate, LocalDateText(info.m_date));
    return true;
}

void CSelectFirmwareInfoDlg::OnReadMe()
{
    const SUiControlState& list = Control(kFirmwareList);
    // Taken from the list control itself; without a valid selection the folder is empty.
    const CStdStr folder = list.selected >= 0 && list.selected < static_cast<int>(list.items.size())
                               ? list.items[static_cast<size_t>(list.selected)]
                               : CStdStr();
    CStructuredFile package;
    CMemFile readMe(1024);
    // For a folder "A" the stream is looked up under "A\DocFiles\". A package that doesn't open
    // and a missing read-me give the same error message.
    if (!package.Open(m_packagePath) || !package.ReadStream(folder + "\\DocFiles\\", "ReadMe.txt", &readMe))
    {
        ShowMessage(kErrorMessage, CStdStr(kReadMeErrorId));
        return;
    }
    package.Close();
    CShowFileContentDlg viewer;
    viewer.SetContent("ReadMe.txt", &readMe, CStdStr());
    viewer.DoModal();
}

void CSelectFirmwareInfoDlg::ClearInfos()
{
    // Both lists are emptied together, since ShowInfo checks the index against m_infos only and
    // then uses it on m_folderNames too.
    m_infos.clear();
    m_folderNames.clear();
}
