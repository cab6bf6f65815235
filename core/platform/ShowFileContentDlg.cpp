/*
 * Reads a file into a string and hands it, with caption, tab stops and font, to the dialog service
 * for a text view. A setter must supply the file before DoModal, which loads the text anew on each
 * call and needs the file to be valid then.
 */
#include "core/platform/ShowFileContentDlg.h"

#include "core/platform/ViewerTexts.h"

CShowFileContentDlg::CShowFileContentDlg()
    : CExtStandaloneResizableDialogHelpProvider(kTemplateId), m_name(kUnknownFileName)
{
}

CShowFileContentDlg::~CShowFileContentDlg() = default;

void CShowFileContentDlg::SetContent(const CStdStr& name, CFile* file, const CStdStr& title)
{
    m_name = name;
    m_contentFile = file;
    m_windowTitle = title;
}

void CShowFileContentDlg::SetContentFile(const CStdStr& name, CFile* file)
{
    // The name is shared with SetContent, so the later call decides the caption, while LoadText
    // still prefers the file given to SetContent.
    m_name = name;
    m_secondContentFile = file;
}

CStdStr CShowFileContentDlg::GetWindowTitle() const
{
    return MakeViewerTitle(m_windowTitle, m_name);
}

const std::vector<int>& CShowFileContentDlg::GetTabStops()
{
    static const std::vector<int> tabStops = {5, 40, 70, 270, 325};
    return tabStops;
}

bool CShowFileContentDlg::LoadText()
{
    CFile* file = m_contentFile != nullptr ? m_contentFile : m_secondContentFile;
    if (file == nullptr)
    {
        return false;
    }
    try
    {
        file->SeekToBegin();
        const uint64_t length = file->GetLength();
        // Filled apart from m_text, so a failed read keeps the previous text.
        CStdStr text;
        text.reserve(static_cast<size_t>(length));
        for (uint64_t i = 0; i < length; ++i)
        {
            char byte = 0;
            // A file that ends early fails the load: length 10 with only 7 bytes read returns
            // false.
            if (file->Read(&byte, 1) != 1)
            {
                return false;
            }
            text.push_back(byte);
        }
        m_text = std::move(text);
        return true;
    }
    catch (const CFileException&)
    {
        return false;
    }
}

const CStdStr& CShowFileContentDlg::GetText() const
{
    return m_text;
}

int CShowFileContentDlg::DoModal()
{
    // The result is not checked: after a failure the view shows the text held before.
    LoadText();
    CDialogService* service = GetDialogService();
    if (service == nullptr)
    {
        return 0;
    }
    STextViewRequest request;
    request.templateId = kTemplateId;
    request.caption = GetWindowTitle();
    request.text = m_text;
    request.tabStops = GetTabStops();
    request.widthUnits = 360;
    request.heightUnits = 300;
    request.fontName = kViewerFontName;
    request.pointSize = kViewerPointSize;
    request.buttonText = kViewerButtonText;
    request.help = this;
    return service->ShowText(request);
}
