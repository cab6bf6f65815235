// The content viewer: the one way the library shows a document that it prepared in memory, as
// text or as HTML, in a modal viewer. The user interface puts its viewers in place as the
// service; while none is in place a document is shown to no one.
#pragma once

#include "core/text/StdStr.h"

class CFile;

class CContentViewer
{
public:
    virtual ~CContentViewer();
    // Shows the file's bytes as text until the user closes the viewer. The viewer borrows the
    // file and reads it from its start; an empty title shows the file's name.
    virtual void ShowFileContent(const CStdStr& name, CFile& content, const CStdStr& title) = 0;
    // The same for an HTML page in a viewer of the given size in pixels.
    virtual void ShowHtmlFileContent(const CStdStr& name, CFile& content, const CStdStr& title, int width,
                                     int height) = 0;
};

// Puts the viewer in place for every later document (null: none) and answers the one it replaces.
// The caller keeps ownership and restores the previous viewer before destroying its own.
CContentViewer* SetContentViewer(CContentViewer* viewer);

void ShowFileContent(const CStdStr& name, CFile& content, const CStdStr& title);
void ShowHtmlFileContent(const CStdStr& name, CFile& content, const CStdStr& title, int width, int height);
