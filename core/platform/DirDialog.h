// CDirDialog: the folder picker. DoBrowse shows it modally through the dialog service, with the
// start folder selected and the title above the tree ("Open" when empty); afterwards
// m_strSelectedPath holds the chosen folder, or what it held before when the picker was
// cancelled. OnSelectionChanged decides for each selection whether it may be chosen.
#pragma once

#include "core/text/StdStr.h"

class CDirDialog
{
public:
    CDirDialog() = default;
    virtual ~CDirDialog();

    // Modal for the calling thread; the front end finds the window it belongs to.
    void DoBrowse();
    // Whether the selection may be chosen, and the status text shown for it (when the status
    // flag is set); the base takes every folder and gives no text.
    virtual bool OnSelectionChanged(const CStdStr& path, CStdStr& statusText);

    int m_iStatus = 0;
    CStdStr m_strRoot;
    CStdStr m_strSelectedPath;
    CStdStr m_strStartFolder;
    CStdStr m_strTitle;
    CStdStr m_strWindowTitle;
    int m_iImageIndex = 0;
};
