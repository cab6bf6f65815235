// CHtmlViewerWindow: the window of an HTML viewer: the HTML in a browser that follows no links and
// loads nothing (no scripts, no network, no files, no images), the button below it, laid out by
// the viewer for each client size. It opens centred on the screen at the viewer's size. The
// button closes it with 1, Esc and the close box with 2.
#pragma once

#include "core/platform/DialogService.h"

#include <QDialog>
#include <QTextBrowser>

class QPushButton;

// A browser that loads no resource of any kind.
class CClosedTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
};

class CHtmlViewerWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CHtmlViewerWindow(const SHtmlViewRequest& request);

    QTextBrowser& GetBrowser() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void(int, int, SDialogRect*, SDialogRect*)> m_layout;
    CClosedTextBrowser* m_browser;
    QPushButton* m_button;
};
