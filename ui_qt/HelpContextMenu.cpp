/*
 * Adds context help to a window from outside, by filtering the events of the window and its help
 * button. eventFilter turns F1, a right click and the button's focus into calls on IDialogHelp,
 * and TrackHelpMenu runs the menu. The control concerned is found through the focus, whose widget
 * carries its id as object name.
 */
#include "ui_qt/HelpContextMenu.h"

#include "core/platform/DialogService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>

// The window becomes the parent and deletes this object with itself.
CHelpContextMenu::CHelpContextMenu(IDialogHelp* help, QWidget& window, QAbstractButton* helpButton)
    : QObject(&window), m_help(help), m_window(window), m_helpButton(helpButton)
{
    window.installEventFilter(this);
    if (helpButton != nullptr)
    {
        helpButton->installEventFilter(this);
    }
}

int CHelpContextMenu::GetFocusControlId() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus->window() != &m_window)
    {
        return 0;
    }
    // A name that is not a number gives 0, the same as no focus.
    return focus->objectName().toInt();
}

int CHelpContextMenu::TrackHelpMenu(const QPoint& globalPoint)
{
    if (m_help == nullptr || !m_help->IsHelpMenuEnabled())
    {
        return 0;
    }
    QMenu menu(&m_window);
    // A 16 x 16 help icon of the style.
    const QIcon icon(m_window.style()->standardIcon(QStyle::SP_DialogHelpButton).pixmap(16, 16));
    // The text after the tab is only displayed; the F1 key itself is handled in eventFilter.
    QAction* item = menu.addAction(icon, QStringLiteral("&Help\tF1"));
    if (menu.exec(globalPoint) != item)
    {
        return 0;
    }
    m_help->OnCommandHelp(GetFocusControlId());
    return kHelpCommandId;
}

bool CHelpContextMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (m_help == nullptr)
    {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type())
    {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == &m_window && key->key() == Qt::Key_F1)
        {
            const Qt::KeyboardModifiers modifiers = key->modifiers();
            // The dialog's answer decides: true ends the key here, false lets the window handle
            // it.
            return m_help->OnHelp(GetFocusControlId(), (modifiers & Qt::ShiftModifier) != 0,
                                  (modifiers & Qt::ControlModifier) != 0, (modifiers & Qt::AltModifier) != 0);
        }
        break;
    }
    case QEvent::ContextMenu: {
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        if (watched == m_helpButton)
        {
            // Done before the menu opens, so that GetFocusControlId finds the button rather than
            // the control focused before.
            m_helpButton->setFocus(Qt::MouseFocusReason);
        }
        if (watched == m_helpButton || watched == &m_window)
        {
            TrackHelpMenu(menu->globalPos());
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (watched == m_helpButton)
        {
            m_help->OnHelpButtonFocus();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
