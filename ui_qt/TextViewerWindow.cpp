/*
 * Builds a text viewer from sizes given in dialog units and lays it out by hand, without a Qt
 * layout. The constructor converts the units to pixels with the request's font and keeps the
 * starting size and rectangles. Each resize is worked out from those starting values, not from the
 * current geometry, so rounding does not add up.
 */
#include "ui_qt/TextViewerWindow.h"

#include "api/ui/DialogTemplate.h"
#include "core/platform/DialogService.h"
#include "ui_qt/DialogUnits.h"
#include "ui_qt/HelpContextMenu.h"
#include "ui_qt/ViewerText.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextOption>

namespace
{
// The margins and the button's size, in dialog units.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
}

CTextViewerWindow::CTextViewerWindow(const STextViewRequest& request)
{
    // The unit conversion takes a template, so one is filled with the request's size and font.
    const SDialogTemplate shape{request.templateId, "", request.widthUnits, request.heightUnits,
                                request.fontName.c_str(), request.pointSize, {}};
    const CDialogUnits units(shape);
    setFont(units.GetFont());
    setWindowTitle(ToViewerQString(request.caption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("1080"));
    m_text->setReadOnly(true);
    // A multi-line edit without horizontal scrolling: long lines wrap at the view's width.
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // This is a copy, so the changed option has to be set on the document again below.
    QTextOption option = m_text->document()->defaultTextOption();
    QList<QTextOption::Tab> tabs;
    for (const int stop : request.tabStops)
    {
        tabs.append(QTextOption::Tab(units.ToPixelsX(stop), QTextOption::LeftTab));
    }
    option.setTabs(tabs);
    m_text->document()->setDefaultTextOption(option);
    m_text->setPlainText(ToViewerQString(request.text));

    m_button = new QPushButton(ToViewerQString(request.buttonText), this);
    m_button->setObjectName(QString::number(request.buttonId));
    m_button->setDefault(true);
    // The button's id becomes the dialog's result, which exec() returns.
    connect(m_button, &QPushButton::clicked, this, [this, id = request.buttonId] { done(id); });
    new CHelpContextMenu(request.help, *this, m_button);

    m_initialSize = QSize(units.ToPixelsX(request.widthUnits), units.ToPixelsY(request.heightUnits));
    const int marginX = units.ToPixelsX(kMargin);
    const int marginY = units.ToPixelsY(kMargin);
    const QSize button(units.ToPixelsX(kButtonWidth), units.ToPixelsY(kButtonHeight));
    // For a window of 300 by 200 pixels, margins of 10 and a button of 80 by 20, the button's
    // corner is at 110, 170. The text then starts at 10, 10 and is 280 wide and 150 high, which
    // leaves one margin above the button.
    m_initialButton = QRect(QPoint((m_initialSize.width() - button.width()) / 2,
                                   m_initialSize.height() - marginY - button.height()),
                            button);
    m_initialText = QRect(marginX, marginY, m_initialSize.width() - 2 * marginX,
                          m_initialButton.top() - 2 * marginY);
    m_text->setGeometry(m_initialText);
    m_button->setGeometry(m_initialButton);
    setMinimumSize(m_initialSize / 2);
    // The resize handler reads the starting size and both rectangles, so they are set before this.
    resize(m_initialSize);
}

QPlainTextEdit& CTextViewerWindow::GetTextView() const
{
    return *m_text;
}

void CTextViewerWindow::resizeEvent(QResizeEvent* event)
{
    // The base class keeps the size grip in its corner.
    QDialog::resizeEvent(event);
    // The text is anchored at both corners, the button at the bottom centre.
    const int dx = width() - m_initialSize.width();
    const int dy = height() - m_initialSize.height();
    // Only the right and bottom edges move; dx and dy are negative when the window is smaller than
    // at the start.
    m_text->setGeometry(m_initialText.adjusted(0, 0, dx, dy));
    // Half the extra width keeps the button centred: 40 pixels more move it 20 to the right.
    m_button->setGeometry(m_initialButton.translated(dx / 2, dy));
}
