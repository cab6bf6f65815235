/*
 * Turns a message box request into a QMessageBox that is ready but not yet shown, and a closed box
 * back into the library's answer number. Both directions work through Qt's standard button values.
 * ButtonsOf is the one source of the button order, so the answer given without a box matches the
 * one Esc gives in a box. The caller shows the box, reads its answer while it still exists, then
 * deletes it.
 */
#include "ui_qt/MessageBoxes.h"

#include "api/ui/MessageBoxRequest.h"
#include "ui_qt/LibraryText.h"
#include "ui_qt/OwnerWindow.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace
{
QMessageBox::Icon ToQtIcon(EMessageIcon icon)
{
    switch (icon)
    {
    case EMessageIcon::Error:
        return QMessageBox::Critical;
    case EMessageIcon::Warning:
        return QMessageBox::Warning;
    case EMessageIcon::Information:
        return QMessageBox::Information;
    case EMessageIcon::Question:
        return QMessageBox::Question;
    case EMessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The box's buttons in their order; the last is the safe one, which Esc presses.
std::vector<QMessageBox::StandardButton> ButtonsOf(EMessageButtons buttons)
{
    switch (buttons)
    {
    case EMessageButtons::OkCancel:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case EMessageButtons::YesNo:
        return {QMessageBox::Yes, QMessageBox::No};
    case EMessageButtons::YesNoCancel:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case EMessageButtons::Ok:
        break;
    }
    // The list is never empty, which the front() and back() calls below rely on.
    return {QMessageBox::Ok};
}

const CStdStr& CaptionOf(const SMessageBoxRequest& request, QMessageBox::StandardButton button)
{
    switch (button)
    {
    case QMessageBox::Cancel:
        return request.cancelCaption;
    case QMessageBox::Yes:
        return request.yesCaption;
    case QMessageBox::No:
        return request.noCaption;
    default:
        return request.okCaption;
    }
}

int AnswerOf(QMessageBox::StandardButton button)
{
    switch (button)
    {
    case QMessageBox::Cancel:
        return MessageButtonCancel;
    case QMessageBox::Yes:
        return MessageButtonYes;
    case QMessageBox::No:
        return MessageButtonNo;
    case QMessageBox::Ok:
        return MessageButtonOk;
    default:
        break;
    }
    // NoButton also ends here, so a box without a usable button counts as cancelled.
    return MessageButtonCancel;
}
}

QMessageBox* MakeMessageBox(const SMessageBoxRequest& request, QWidget* owner)
{
    // Built without a parent widget, so the caller has to delete it.
    auto* box = new QMessageBox(ToQtIcon(request.icon), ToQString(request.title), ToQString(request.text));
    // Otherwise Qt would guess the format and could render text that looks like HTML as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    if (request.topmost)
    {
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    const std::vector<QMessageBox::StandardButton> buttons = ButtonsOf(request.buttons);
    for (const QMessageBox::StandardButton button : buttons)
    {
        box->addButton(button);
        const CStdStr& caption = CaptionOf(request, button);
        // An empty caption keeps Qt's own label for that button.
        if (!caption.empty())
        {
            box->button(button)->setText(ToQString(caption));
        }
    }
    // With Yes, No and Cancel, Enter presses Yes at first and Esc presses Cancel.
    box->setDefaultButton(buttons.front());
    box->setEscapeButton(buttons.back());
    SetOwnerWindow(*box, owner);
    return box;
}

int GetMessageAnswer(const QMessageBox& box)
{
    QAbstractButton* pressed = box.clickedButton() != nullptr ? box.clickedButton() : box.escapeButton();
    return AnswerOf(box.standardButton(pressed));
}

int GetEscapeAnswer(const SMessageBoxRequest& request)
{
    // Yes and No give 7, OK and Cancel give 2, OK alone gives 1.
    return AnswerOf(ButtonsOf(request.buttons).back());
}
