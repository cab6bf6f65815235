/*
 * Reads a borrowed file into an HTML string and passes it, with caption, size and layout, to the
 * dialog service as one request. SetContent and SetWindowSize have to come before DoModal, which
 * loads the text itself and fills the request from the members. Only the file's pointer is kept,
 * so the file must stay valid until the load is over.
 */
#include "core/platform/ShowHtmlFileContentDlg.h"

#include "core/platform/ViewerTexts.h"

#include <cstring>
#include <vector>

CShowHtmlFileContentDlg::CShowHtmlFileContentDlg()
    : CExtStandaloneResizableDialogHelpProvider(kTemplateId), m_name(kUnknownFileName)
{
}

CShowHtmlFileContentDlg::~CShowHtmlFileContentDlg() = default;

void CShowHtmlFileContentDlg::SetContent(const CStdStr& name, CFile* file, const CStdStr& title)
{
    m_name = name;
    m_contentFile = file;
    m_windowTitle = title;
}

void CShowHtmlFileContentDlg::SetWindowSize(int width, int height)
{
    m_windowWidth = width;
    m_windowHeight = height;
}

int CShowHtmlFileContentDlg::GetWindowWidth() const
{
    return m_windowWidth;
}

int CShowHtmlFileContentDlg::GetWindowHeight() const
{
    return m_windowHeight;
}

CStdStr CShowHtmlFileContentDlg::GetWindowTitle() const
{
    return MakeViewerTitle(m_windowTitle, m_name);
}

bool CShowHtmlFileContentDlg::LoadContent()
{
    if (m_contentFile == nullptr)
    {
        return false;
    }
    try
    {
        m_contentFile->SeekToBegin();
        const uint64_t length = m_contentFile->GetLength();
        // The extra byte stays zero, so strlen below stops inside the buffer even for an empty
        // file or one without a zero byte.
        std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
        size_t read = 0;
        while (read < length)
        {
            const size_t got = m_contentFile->Read(buffer.data() + read, static_cast<size_t>(length) - read);
            // A read of 0 bytes ends the loop early, which would otherwise never finish; the text
            // is then what arrived so far.
            if (got == 0)
            {
                break;
            }
            read += got;
        }
        m_html.assign(buffer.data(), std::strlen(buffer.data()));
        return true;
    }
    catch (const CFileException&)
    {
        return false;
    }
}

const CStdStr& CShowHtmlFileContentDlg::GetHtml() const
{
    return m_html;
}

// A client area of 750 x 500 gives a view of 730 x 440 and a button at (338, 464), 14 pixels below
// the view.
void CShowHtmlFileContentDlg::Layout(int clientWidth, int clientHeight, SDialogRect* view, SDialogRect* button)
{
    *view = {10, 10, clientWidth - 20, clientHeight - 60};
    *button = {clientWidth / 2 - 37, clientHeight - 36, 75, 22};
}

int CShowHtmlFileContentDlg::DoModal()
{
    LoadContent();
    CDialogService* service = GetDialogService();
    if (service == nullptr)
    {
        return 0;
    }
    SHtmlViewRequest request;
    request.templateId = kTemplateId;
    request.caption = GetWindowTitle();
    request.html = m_html;
    request.width = m_windowWidth;
    request.height = m_windowHeight;
    request.buttonText = kViewerButtonText;
    request.layout = &CShowHtmlFileContentDlg::Layout;
    request.help = this;
    return service->ShowHtml(request);
}
