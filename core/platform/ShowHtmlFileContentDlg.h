// CShowHtmlFileContentDlg: the modal HTML viewer (template 1063 "Show File Content"): shows the
// HTML text of a file the caller prepared (a memory file, usually) in a view that runs no scripts
// and loads nothing from outside, centred on the screen at the window size given. The file is
// borrowed for the run and never closed.
#pragma once

#include "core/platform/ExtStandaloneResizableDialogHelpProvider.h"
#include "core/platform/File.h"

class CShowHtmlFileContentDlg : public CExtStandaloneResizableDialogHelpProvider
{
public:
    static constexpr int kTemplateId = 1063;

    CShowHtmlFileContentDlg();
    ~CShowHtmlFileContentDlg() override;

    void SetContent(const CStdStr& name, CFile* file, const CStdStr& title);
    // The window's size in pixels, 750 x 500 unless set before the run.
    void SetWindowSize(int width, int height);
    int GetWindowWidth() const;
    int GetWindowHeight() const;
    // Loads the content and shows it through the dialog service; the service's result.
    int DoModal();

    // The title when set, else "Content of <name>" ("Unknown File" without a name).
    CStdStr GetWindowTitle() const;
    // The HTML text: the whole file up to its first zero byte; false (the text as it was) without
    // a file or when it cannot be read.
    bool LoadContent();
    const CStdStr& GetHtml() const;
    // The view at (10, 10), 20 pixels narrower and 60 lower than the client area; the 75 x 22
    // button centred 36 pixels above its bottom.
    static void Layout(int clientWidth, int clientHeight, SDialogRect* view, SDialogRect* button);

private:
    CStdStr m_name;
    CStdStr m_windowTitle;
    CFile* m_contentFile = nullptr;
    CStdStr m_html;
    int m_windowWidth = 750;
    int m_windowHeight = 500;
};
