/*
 * Shows a request's HTML in a browser above a button and ends the dialog with the button's id when
 * it is pressed. Each resize asks the request's layout function for both rectangles and applies
 * them.
 */
#include "ui_qt/HtmlViewerWindow.h"

#include "ui_qt/HelpContextMenu.h"
#include "ui_qt/ViewerText.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

// QTextBrowser fetches images and style sheets through this method; the invalid value means
// nothing was found.
QVariant CClosedTextBrowser::loadResource(int /*type*/, const QUrl& /*name*/)
{
    return QVariant();
}

CHtmlViewerWindow::CHtmlViewerWindow(const SHtmlViewRequest& request) : m_layout(request.layout)
{
    setWindowTitle(ToViewerQString(request.caption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);

    m_browser = new CClosedTextBrowser(this);
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setUndoRedoEnabled(false);
    m_browser->setHtml(QString::fromUtf8(request.html.data(), static_cast<qsizetype>(request.html.size())));

    m_button = new QPushButton(ToViewerQString(request.buttonText), this);
    // CHelpContextMenu reads the id back from this name when the button has the focus.
    m_button->setObjectName(QString::number(request.buttonId));
    m_button->setDefault(true);
    connect(m_button, &QPushButton::clicked, this, [this, id = request.buttonId] { done(id); });
    // Owned by the window as its child, so no pointer is kept.
    new CHelpContextMenu(request.help, *this, m_button);

    resize(request.width, request.height);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
    {
        const QRect area = screen->geometry();
        // On a screen of 1920 x 1080 at the origin, a window of 800 x 600 goes to (560, 240).
        move(area.x() + (area.width() - request.width) / 2, area.y() + (area.height() - request.height) / 2);
    }
}

QTextBrowser& CHtmlViewerWindow::GetBrowser() const
{
    return *m_browser;
}

void CHtmlViewerWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Without a layout function the widgets stay where they are.
    if (!m_layout)
    {
        return;
    }
    SDialogRect view;
    SDialogRect button;
    m_layout(width(), height(), &view, &button);
    m_browser->setGeometry(view.x, view.y, view.width, view.height);
    m_button->setGeometry(button.x, button.y, button.width, button.height);
}
