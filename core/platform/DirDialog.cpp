/*
 * Turns the dialog's fields into a folder request, runs it through the dialog service and stores
 * the chosen path. Without a service, or after a cancel, m_strSelectedPath keeps its earlier
 * value.
 */
#include "core/platform/DirDialog.h"

#include "core/platform/DialogService.h"

CDirDialog::~CDirDialog() = default;

bool CDirDialog::OnSelectionChanged(const CStdStr& /*path*/, CStdStr& statusText)
{
    statusText.clear();
    return true;
}

void CDirDialog::DoBrowse()
{
    CDialogService* service = GetDialogService();
    if (service == nullptr)
    {
        return;
    }
    if (!m_strStartFolder.empty())
    {
        // Trimming comes first so that a separator before trailing blanks is found: "/data/ "
        // becomes "/data".
        m_strStartFolder.TrimRight();
        // The root folder keeps its one separator.
        if (m_strStartFolder.size() > 1 && (m_strStartFolder.back() == '/' || m_strStartFolder.back() == '\\'))
        {
            m_strStartFolder.pop_back();
        }
    }
    SFolderPickRequest request;
    request.title = !m_strTitle.empty() ? m_strTitle : CStdStr("Open");
    request.caption = m_strWindowTitle;
    request.rootFolder = m_strRoot;
    request.startFolder = m_strStartFolder;
    request.showStatusText = m_iStatus != 0;
    // The callback captures this dialog and leads to the virtual OnSelectionChanged, so an
    // override can refuse a folder or supply status text.
    request.selectionChanged = [this](const std::string& path, std::string* statusText) {
        CStdStr text;
        const bool enable = OnSelectionChanged(CStdStr(path), text);
        *statusText = text;
        return enable;
    };
    if (service->PickFolder(request))
    {
        m_strSelectedPath = request.selectedPath;
    }
}
