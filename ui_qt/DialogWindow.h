// CDialogWindow: the window of one dialog, built from its template (dialog units to pixels in the
// template's font) and brought to the state of the view-model's controls on request. It only
// shows and reports: the user's actions leave it as signals, and it closes itself on nothing, not
// even Esc or the close box, which it reports as the Cancel button.
#pragma once

#include "api/ui/DialogTemplate.h"
#include "ui_qt/DialogUnits.h"

#include <QDialog>

#include <utility>
#include <vector>

struct SUiControlState;

class CDialogWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CDialogWindow(const SDialogTemplate& dialogTemplate);

    // Shows the controls' state; the window is heightChangePixels taller than its template (shorter
    // when negative) and each moved control lies that many pixels lower than its template place.
    void Apply(const std::vector<SUiControlState>& controls, int heightChangePixels,
               const std::vector<std::pair<int, int>>& controlMovesPixels);

signals:
    void Selected(int controlId, int index);
    void TextEdited(int controlId, const QString& text);
    void FocusLost(int controlId);
    void ButtonPressed(int buttonId);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SControlWidget
    {
        int id;
        EUiControlKind kind;
        QWidget* widget;
        QPoint templatePosition;
        // A label without a size in its template is as large as its text.
        bool sizedToText;
    };

    void AddControl(const SDialogControlTemplate& control);
    const SControlWidget* FindControl(int id) const;
    static void ApplyState(const SControlWidget& control, const SUiControlState& state);

    CDialogUnits m_units;
    QSize m_templateSize;
    std::vector<SControlWidget> m_controls;
};
