/*
 * Keeps one shared viewer pointer and forwards each document to it, doing nothing while the
 * pointer is null.
 */
#include "core/platform/ContentViewer.h"

#include <atomic>

namespace
{
std::atomic<CContentViewer*> g_viewer{nullptr};
}

CContentViewer::~CContentViewer() = default;

CContentViewer* SetContentViewer(CContentViewer* viewer)
{
    return g_viewer.exchange(viewer);
}

void ShowFileContent(const CStdStr& name, CFile& content, const CStdStr& title)
{
    // The pointer is loaded once, so the test and the call use the same viewer even if another
    // thread swaps it in between.
    if (CContentViewer* viewer = g_viewer.load())
    {
        viewer->ShowFileContent(name, content, title);
    }
}

void ShowHtmlFileContent(const CStdStr& name, CFile& content, const CStdStr& title, int width, int height)
{
    if (CContentViewer* viewer = g_viewer.load())
    {
        viewer->ShowHtmlFileContent(name, content, title, width, height);
    }
}
