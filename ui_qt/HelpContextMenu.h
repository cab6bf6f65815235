// CHelpContextMenu: the context help of a help-aware window. F1 goes to the dialog's help, a right
// click on the window or on its help button offers the one-item help menu while the help menu
// switch is on (the button takes the focus first), and the help button taking the focus tells the
// dialog.
#pragma once

#include <QObject>
#include <QPoint>

class IDialogHelp;
class QAbstractButton;
class QWidget;

class CHelpContextMenu : public QObject
{
    Q_OBJECT

public:
    // The id of the help command.
    static constexpr int kHelpCommandId = 57670;

    // Watches the window and its help button (may be null); help may be null (no help).
    CHelpContextMenu(IDialogHelp* help, QWidget& window, QAbstractButton* helpButton);

    // Shows the menu at the point (screen coordinates) unless the switch is off; answers the
    // command chosen, 0 for none, after handing the help command to the dialog.
    int TrackHelpMenu(const QPoint& globalPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The id of the control that has the focus, 0 when none of the window's has.
    int GetFocusControlId() const;

    IDialogHelp* m_help;
    QWidget& m_window;
    QAbstractButton* m_helpButton;
};
