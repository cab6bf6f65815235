// CShowFileContentDlg: the modal text viewer (template 1048 "Show File Content"): shows the bytes
// of a file the caller prepared (a memory file, usually) read-only, with tab stops for the
// report's columns. The file is borrowed for the run and never closed.
#pragma once

#include "core/platform/ExtStandaloneResizableDialogHelpProvider.h"
#include "core/platform/File.h"

#include <vector>

class CShowFileContentDlg : public CExtStandaloneResizableDialogHelpProvider
{
public:
    static constexpr int kTemplateId = 1048;
    static constexpr int kTextControlId = 1080;

    CShowFileContentDlg();
    ~CShowFileContentDlg() override;

    void SetContent(const CStdStr& name, CFile* file, const CStdStr& title);
    void SetContentFile(const CStdStr& name, CFile* file);
    // Loads the text and shows it through the dialog service; the service's result.
    int DoModal();

    // The title when set, else "Content of <name>" ("Unknown File" without a name).
    CStdStr GetWindowTitle() const;
    // Reads the first content file, else the second, byte by byte into the text; false (the text
    // as it was) without a file or when a read comes short.
    bool LoadText();
    const CStdStr& GetText() const;
    // The tab stops of the text, in dialog units.
    static const std::vector<int>& GetTabStops();

private:
    CStdStr m_name;
    CStdStr m_windowTitle;
    CFile* m_contentFile = nullptr;
    CFile* m_secondContentFile = nullptr;
    CStdStr m_text;
};
