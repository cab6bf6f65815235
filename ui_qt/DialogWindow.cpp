/*
 * Turns a dialog template into a fixed-size window of Qt widgets and keeps those widgets in step
 * with the states handed to it. The constructor passes each control of the template to AddControl,
 * which makes the widget, wires its signals and records it in m_controls. Apply later finds the
 * records by id, brings each widget to its state through ApplyState, and places widgets and window
 * afresh from the template's measures. In the other direction, edits, choices, presses and lost
 * focus leave as signals carrying the control's id, and nothing here acts on them.
 */
#include "ui_qt/DialogWindow.h"

#include "api/ui/DialogViewModel.h"
#include "ui_qt/LibraryText.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>

namespace
{
// The warning's type: bold Arial, 16 pixels high, in red 200.
constexpr int kWarningPixelSize = 16;
const QColor kWarningColour(200, 0, 0);
constexpr int kIconPixels = 16;

// The icon of a list row: a red disc with a bar for a failure, a green disc with a tick for a
// success (drawn here, so that it looks the same whatever icon theme is installed).
QIcon RowIcon(uint64_t image)
{
    QPixmap pixmap(kIconPixels, kIconPixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Any image number but 0 counts as a success; a row without item data is given 0 by ApplyState
    // and so shows the red disc.
    const bool success = image != 0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(success ? QColor(0, 150, 0) : QColor(200, 0, 0));
    // A disc of 14 pixels in a pixmap of 16 leaves one pixel free on each side, so that the
    // smoothed edge is not cut off.
    painter.drawEllipse(1, 1, kIconPixels - 2, kIconPixels - 2);
    painter.setPen(QPen(Qt::white, 2));
    if (success)
    {
        painter.drawPolyline(QPolygon({QPoint(4, 8), QPoint(7, 11), QPoint(12, 5)}));
    }
    else
    {
        painter.drawLine(5, 8, 11, 8);
    }
    return QIcon(pixmap);
}
}

CDialogWindow::CDialogWindow(const SDialogTemplate& dialogTemplate) : m_units(dialogTemplate)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Must come before the controls are made: they inherit this font, and AddControl measures
    // labels and combo boxes with it.
    setFont(m_units.GetFont());
    // The template order is the tab order, as the controls are made in it.
    for (const SDialogControlTemplate& control : dialogTemplate.controls)
    {
        AddControl(control);
    }
    // Kept apart from the window's current size, because Apply reckons each new height from it.
    m_templateSize = QSize(m_units.ToPixelsX(dialogTemplate.width), m_units.ToPixelsY(dialogTemplate.height));
    setFixedSize(m_templateSize);
}

// Makes the widget for one control, places it in pixels and records it. A case may correct the
// rectangle first, when the size depends on the text or the font rather than on the template.
void CDialogWindow::AddControl(const SDialogControlTemplate& control)
{
    const QString text = ToQString(control.text != nullptr ? control.text : "");
    QRect rectangle = m_units.ToPixels(control.x, control.y, control.width, control.height);
    const int id = control.id;
    bool sizedToText = false;
    QWidget* widget = nullptr;
    switch (control.kind)
    {
    case EUiControlKind::DefaultButton:
    case EUiControlKind::Button: {
        auto* button = new QPushButton(text, this);
        // Enter presses the button that has the focus; the default button answers Enter when the
        // focus is on no other button.
        button->setAutoDefault(true);
        button->setDefault(control.kind == EUiControlKind::DefaultButton);
        connect(button, &QPushButton::clicked, this, [this, id] { emit ButtonPressed(id); });
        widget = button;
        break;
    }
    case EUiControlKind::Label: {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        sizedToText = control.width == 0 || control.height == 0;
        if (sizedToText)
        {
            // Only the size is replaced; the top left corner stays where the template puts it.
            rectangle.setSize(label->sizeHint());
        }
        widget = label;
        break;
    }
    case EUiControlKind::ComboBox: {
        auto* combo = new QComboBox(this);
        // The template's height is that of the opened list; the closed box is as high as its font.
        const int closedHeight = combo->sizeHint().height();
        // With an opened height of 100 pixels, a closed box of 20 and a font 14 high, an item
        // takes 16 and (100 - 20) / 16 = 5 items show before the list scrolls. At least one shows,
        // even when the template's height is no more than the closed box.
        const int itemHeight = std::max(1, combo->fontMetrics().height() + 2);
        combo->setMaxVisibleItems(std::max(1, (rectangle.height() - closedHeight) / itemHeight));
        rectangle.setHeight(closedHeight);
        // Qt emits activated for the user's choice only, so a selection set by ApplyState does not
        // come back as Selected.
        connect(combo, &QComboBox::activated, this, [this, id](int index) { emit Selected(id, index); });
        widget = combo;
        break;
    }
    case EUiControlKind::Edit: {
        auto* edit = new QLineEdit(text, this);
        // Unlike textChanged, textEdited stays silent when the program sets the text, so
        // ApplyState causes no echo.
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& typed) { emit TextEdited(id, typed); });
        // QLineEdit has no signal for every loss of focus, so eventFilter watches for the event
        // and emits FocusLost.
        edit->installEventFilter(this);
        widget = edit;
        break;
    }
    case EUiControlKind::ReadOnlyEdit: {
        auto* edit = new QLineEdit(text, this);
        edit->setReadOnly(true);
        widget = edit;
        break;
    }
    case EUiControlKind::ProgressBar: {
        auto* progress = new QProgressBar(this);
        progress->setTextVisible(false);
        widget = progress;
        break;
    }
    case EUiControlKind::GroupBox: {
        auto* group = new QGroupBox(text, this);
        // Behind the controls that lie in it, whatever their place in the template.
        group->lower();
        widget = group;
        break;
    }
    case EUiControlKind::WarningLabel: {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(kWarningPixelSize);
        font.setBold(true);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kWarningColour);
        label->setPalette(palette);
        widget = label;
        break;
    }
    case EUiControlKind::ListView: {
        auto* list = new QTreeWidget(this);
        list->setColumnCount(1);
        list->setHeaderLabels({QStringLiteral("Text")});
        list->setRootIsDecorated(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setIconSize(QSize(kIconPixels, kIconPixels));
        // Only shown: no focus, so that no row stands out as the current one.
        list->setFocusPolicy(Qt::NoFocus);
        list->header()->setStretchLastSection(false);
        // The column is as wide as the list's inside less 20 pixels.
        list->setColumnWidth(0, std::max(0, rectangle.width() - 2 * list->frameWidth() - 20));
        widget = list;
        break;
    }
    }
    // A kind that no case handles gets no widget and no record, so Apply passes over states for
    // its id.
    if (widget == nullptr)
    {
        return;
    }
    // The id -1 names no single control, so such a widget stays unnamed. For the others the name
    // is the decimal id, which eventFilter turns back into a number.
    if (id != -1)
    {
        widget->setObjectName(QString::number(id));
    }
    widget->setGeometry(rectangle);
    m_controls.push_back({id, control.kind, widget, rectangle.topLeft(), sizedToText});
}

// Answers the first control made with the id, or null when there is none. The pointer goes into
// m_controls, so it holds only while no control is added; only the constructor adds them.
const CDialogWindow::SControlWidget* CDialogWindow::FindControl(int id) const
{
    const auto found =
        std::find_if(m_controls.begin(), m_controls.end(), [id](const SControlWidget& control) { return control.id == id; });
    return found != m_controls.end() ? &*found : nullptr;
}

// Controls without a state in the list keep what they show, and states without a control are
// skipped. Places and height are absolute: they start from the template on each call, so repeating
// a call changes nothing, and a move left out of the next call puts its control back.
void CDialogWindow::Apply(const std::vector<SUiControlState>& controls, int heightChangePixels,
                          const std::vector<std::pair<int, int>>& controlMovesPixels)
{
    for (const SUiControlState& state : controls)
    {
        if (const SControlWidget* control = FindControl(state.id))
        {
            ApplyState(*control, state);
        }
    }
    for (const SControlWidget& control : m_controls)
    {
        int dy = 0;
        for (const auto& [id, pixels] : controlMovesPixels)
        {
            // Moves for the same id add up: 10 and 4 pixels place the control 14 lower. Moves for
            // -1 are ignored, since several controls may share that id.
            dy += id == control.id && id != -1 ? pixels : 0;
        }
        control.widget->move(control.templatePosition + QPoint(0, dy));
    }
    // A template 300 pixels high with a change of -40 gives 260, and a later change of 0 gives 300
    // again. The size is fixed, so the user cannot resize the window.
    setFixedSize(m_templateSize.width(), std::max(0, m_templateSize.height() + heightChangePixels));
}

// Touches a text, list or row only where it differs from the state, so that frequent calls do not
// disturb what the user is doing. The casts rely on control.kind being the kind for which
// AddControl made the widget.
void CDialogWindow::ApplyState(const SControlWidget& control, const SUiControlState& state)
{
    QWidget* widget = control.widget;
    // isHidden tells the widget's own flag. isVisible would also be false while the dialog itself
    // is not shown yet, and could not tell a hidden control from a waiting one.
    if (widget->isHidden() == state.visible)
    {
        widget->setVisible(state.visible);
    }
    widget->setEnabled(state.enabled);
    const QString text = ToQString(state.text);
    switch (control.kind)
    {
    case EUiControlKind::DefaultButton:
    case EUiControlKind::Button: {
        auto* button = static_cast<QPushButton*>(widget);
        if (button->text() != text)
        {
            button->setText(text);
        }
        break;
    }
    case EUiControlKind::Label:
    case EUiControlKind::WarningLabel: {
        auto* label = static_cast<QLabel*>(widget);
        if (label->text() != text)
        {
            label->setText(text);
            if (control.sizedToText)
            {
                // Without this a longer text would be cut at the size measured for the old one.
                label->resize(label->sizeHint());
            }
        }
        break;
    }
    case EUiControlKind::ComboBox: {
        auto* combo = static_cast<QComboBox*>(widget);
        const QSignalBlocker blocker(combo);
        QStringList items;
        for (const CStdStr& item : state.items)
        {
            items.append(ToQString(item));
        }
        // Compared item by item first, because clearing the box would drop the current choice even
        // when the list is unchanged.
        bool same = combo->count() == items.size();
        for (int i = 0; same && i < items.size(); ++i)
        {
            same = combo->itemText(i) == items[i];
        }
        if (!same)
        {
            combo->clear();
            combo->addItems(items);
        }
        // An index outside the list selects nothing: 5 in a list of 3 becomes -1. The check after
        // a refill matters too, as Qt selects the first item itself when items are added to an
        // empty box.
        const int selected = state.selected >= 0 && state.selected < combo->count() ? state.selected : -1;
        if (combo->currentIndex() != selected)
        {
            combo->setCurrentIndex(selected);
        }
        break;
    }
    case EUiControlKind::Edit:
    case EUiControlKind::ReadOnlyEdit: {
        auto* edit = static_cast<QLineEdit*>(widget);
        // Setting even the same text would move the cursor to the end and drop the selection while
        // the user types.
        if (edit->text() != text)
        {
            const QSignalBlocker blocker(edit);
            edit->setText(text);
        }
        break;
    }
    case EUiControlKind::ListView: {
        auto* list = static_cast<QTreeWidget*>(widget);
        const int count = static_cast<int>(state.items.size());
        // Surplus rows go from the end, so the rows that stay keep their index and are compared in
        // place below.
        while (list->topLevelItemCount() > count)
        {
            // Taking the item out hands its ownership to the caller, hence the delete.
            delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
        }
        for (int row = 0; row < count; ++row)
        {
            const QString rowText = ToQString(state.items[static_cast<size_t>(row)]);
            const uint64_t image = static_cast<size_t>(row) < state.itemData.size() ? state.itemData[static_cast<size_t>(row)] : 0;
            QTreeWidgetItem* item = list->topLevelItem(row);
            if (item == nullptr)
            {
                // Making the item with the list as parent appends it, and rows are visited in
                // order, so it lands at index row.
                item = new QTreeWidgetItem(list);
                item->setText(0, rowText);
                item->setIcon(0, RowIcon(image));
                // Icons cannot be compared, so the image number is stored with the row for the
                // comparison in the next call.
                item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(image));
                // Only a new row scrolls the list; a changed one is rewritten where it stands.
                list->scrollToItem(item);
            }
            else if (item->text(0) != rowText || item->data(0, Qt::UserRole).toULongLong() != image)
            {
                item->setText(0, rowText);
                item->setIcon(0, RowIcon(image));
                item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(image));
            }
        }
        break;
    }
    case EUiControlKind::GroupBox: {
        auto* group = static_cast<QGroupBox*>(widget);
        if (group->title() != text)
        {
            group->setTitle(text);
        }
        break;
    }
    case EUiControlKind::ProgressBar: {
        auto* progress = static_cast<QProgressBar*>(widget);
        // An empty range shows an empty bar (Qt would animate a busy bar).
        if (state.rangeHigh > state.rangeLow)
        {
            // The range comes first, because QProgressBar ignores a value outside its current
            // range. The clamp turns a position of 120 in 0 to 100 into 100 instead of having it
            // ignored.
            progress->setRange(state.rangeLow, state.rangeHigh);
            progress->setValue(std::clamp(state.position, state.rangeLow, state.rangeHigh));
        }
        else
        {
            progress->setRange(0, 1);
            progress->setValue(0);
        }
        break;
    }
    }
}

// Esc arrives here. The base method is not called, as it would hide the dialog before the
// view-model has had its say.
void CDialogWindow::reject()
{
    emit ButtonPressed(CDialogViewModel::kResultCancel);
}

void CDialogWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open. The base handler is left out because it would call
    // reject and report Cancel a second time.
    event->ignore();
    emit ButtonPressed(CDialogViewModel::kResultCancel);
}

// Reports the loss of focus and then passes the event on, so that the edit field still handles it.
// AddControl installs the filter on Edit controls, not on read-only ones.
bool CDialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
    {
        const int id = watched->objectName().toInt();
        emit FocusLost(id);
    }
    return QDialog::eventFilter(watched, event);
}
