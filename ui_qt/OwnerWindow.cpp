/*
 * Picks an owner for a new window and links the two through their native windows.
 */
#include "ui_qt/OwnerWindow.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

QWidget* FindOwnerWindow()
{
    if (QWidget* active = QApplication::activeWindow())
    {
        return active;
    }
    for (QWidget* window : QApplication::topLevelWidgets())
    {
        const Qt::WindowType type = window->windowType();
        // Popups, tool tips and hidden windows are passed over.
        if (window->isVisible() && (type == Qt::Window || type == Qt::Dialog))
        {
            return window;
        }
    }
    return nullptr;
}

void SetOwnerWindow(QWidget& window, QWidget* owner)
{
    if (owner == nullptr || owner->window() == &window)
    {
        return;
    }
    // winId() forces the native window into being; before that windowHandle() can be null.
    window.winId();
    owner->window()->winId();
    window.windowHandle()->setTransientParent(owner->window()->windowHandle());
}
