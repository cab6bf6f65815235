// The window the plug-in builds from a template, how it follows the view-model and what it tells
// the view-model of the user's actions.
#include "tests/ui_qt/QtUiTestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

namespace
{
// Dialog units in pixels of the fallback font at 8 points (11 pixels), as Windows reckons them.
struct SDialogUnits
{
    int baseX;
    int baseY;
    int X(int units) const { return static_cast<int>(std::lround(units * baseX / 4.0)); }
    int Y(int units) const { return static_cast<int>(std::lround(units * baseY / 8.0)); }
};

SDialogUnits UnitsOfTheFallbackFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}
}

TEST(QtDialogWindow, IsBuiltFromTheTemplateInDialogUnitsOfItsFont)
{
    SKIP_WITHOUT_QT_HOST();
    const SDialogUnits units = UnitsOfTheFallbackFont();
    CRecordingDialog dialog(7686);
    const int result = RunShown(*GetQtUiHost(), dialog, [&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), "Open Device");
        EXPECT_EQ(window.font().family(), "DejaVu Sans");
        EXPECT_EQ(window.size(), QSize(units.X(222), units.Y(135)));
        auto* open = window.findChild<QPushButton*>("1");
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->text(), "&Open");
        EXPECT_TRUE(open->isDefault());
        EXPECT_EQ(open->geometry(), QRect(units.X(157), units.Y(110), units.X(50), units.Y(14)));
        auto* device = window.findChild<QComboBox*>("7681");
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->pos(), QPoint(units.X(86), units.Y(12)));
        EXPECT_EQ(device->width(), units.X(121));
        auto* timeout = window.findChild<QLineEdit*>("7702");
        ASSERT_NE(timeout, nullptr);
        EXPECT_EQ(timeout->geometry(), QRect(units.X(86), units.Y(87), units.X(55), units.Y(12)));
        // The labels without a size in the template are as large as their texts.
        QStringList labels;
        for (const QLabel* label : window.findChildren<QLabel*>())
        {
            labels.append(label->text());
            EXPECT_EQ(label->size(), label->sizeHint()) << label->text().toStdString();
            if (label->text() == "ms")
            {
                EXPECT_EQ(label->pos(), QPoint(units.X(144), units.Y(91)));
            }
        }
        EXPECT_EQ(labels, QStringList({"Device Name", "Protocol Stack Name", "Interface Name", "Port Name", "Baudrate",
                                       "Timeout", "ms"}));
        // The tab order is the template's.
        QStringList order;
        QWidget* next = open;
        do
        {
            order.append(next->objectName());
            next = next->nextInFocusChain();
        } while (next != open && order.size() < 20);
        order.removeAll(QString());
        EXPECT_EQ(order, QStringList({"1", "2", "7681", "7682", "7683", "7685", "7686", "7702"}));
        QTest::mouseClick(window.findChild<QPushButton*>("2"), Qt::LeftButton);
    });
    EXPECT_EQ(result, 2);
}

TEST(QtDialogWindow, FollowsTheViewModelAndTellsItOfTheUsersActions)
{
    SKIP_WITHOUT_QT_HOST();
    CRecordingDialog dialog(7686);
    dialog.onInit = [](CRecordingDialog& self) {
        self.SetItems(7681, {"KORA2", "KORA4"});
        self.SetSelected(7681, 1);
        self.SetText(7702, "250");
    };
    // What a worker asks for by a message: the layout of a shorter dialog, new port items.
    dialog.onMessage = [](CRecordingDialog& self, const SDvxMessage&) {
        self.SetItems(7685, {"/dev/pts/3", "/dev/pts/4"});
        self.SetSelected(7685, 1);
        self.ShowControl(7683, false);
        self.EnableControl(7682, false);
        self.SetHeightChangePixels(-60);
        self.MoveControlPixels(1, -45);
    };
    int templateHeight = 0;
    int openY = 0;
    const int result = RunShown(*GetQtUiHost(), dialog, [&](QDialog& window) {
        auto* device = window.findChild<QComboBox*>("7681");
        auto* port = window.findChild<QComboBox*>("7685");
        auto* timeout = window.findChild<QLineEdit*>("7702");
        auto* open = window.findChild<QPushButton*>("1");
        EXPECT_EQ(device->count(), 2);
        EXPECT_EQ(device->currentText(), "KORA4");
        EXPECT_EQ(timeout->text(), "250");
        templateHeight = window.height();
        openY = open->y();

        std::thread worker([&dialog] { dialog.GetMessageQueue().Post({1025, 7, 0}); });
        worker.join();
        EXPECT_TRUE(ProcessEventsUntil([&] { return port->count() == 2; }));
        EXPECT_EQ(port->currentText(), "/dev/pts/4");
        EXPECT_TRUE(window.findChild<QComboBox*>("7683")->isHidden());
        EXPECT_FALSE(window.findChild<QComboBox*>("7682")->isEnabled());
        EXPECT_EQ(window.height(), templateHeight - 60);
        EXPECT_EQ(open->y(), openY - 45);
        EXPECT_EQ(window.findChild<QPushButton*>("2")->y(), openY);

        // The user: another device, one more digit of the time-out, on to the buttons, Esc.
        QTest::keyClick(device, Qt::Key_Up);
        timeout->setFocus();
        EXPECT_TRUE(ProcessEventsUntil([&] { return timeout->hasFocus(); }));
        timeout->setCursorPosition(3);
        QTest::keyClicks(timeout, "0");
        open->setFocus();
        EXPECT_TRUE(ProcessEventsUntil([&] { return open->hasFocus(); }));
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(dialog.GetCalls(), (std::vector<std::string>{"init", "message 1025 7", "select 7681 0", "text 7702 2500",
                                                           "focus 7702", "button 2", "destroy"}));
    EXPECT_TRUE(dialog.CameOnlyOn(std::this_thread::get_id()));
}

TEST(QtDialogWindow, ShowsProgressAndLabelTextsAsTheyChange)
{
    SKIP_WITHOUT_QT_HOST();
    const SDialogTemplate dialogTemplate{9101,
                                         "Progress",
                                         120,
                                         60,
                                         "MS Shell Dlg 2",
                                         8,
                                         {
                                             {1, EUiControlKind::DefaultButton, "&Exit", 35, 40, 50, 14, false},
                                             {7690, EUiControlKind::Label, "Port", 10, 8, 0, 0, false},
                                             {7703, EUiControlKind::Label, "Searching ...", 40, 8, 70, 8, false},
                                             {7704, EUiControlKind::ProgressBar, "", 10, 24, 100, 8, false},
                                         }};
    CRecordingDialog dialog(dialogTemplate);
    // An empty range before the first message.
    dialog.onInit = [](CRecordingDialog& self) { self.SetProgressRange(7704, 0, 0); };
    dialog.onMessage = [](CRecordingDialog& self, const SDvxMessage& message) {
        self.SetProgressRange(7704, 0, 10);
        self.SetProgress(7704, static_cast<int>(message.wParam));
        self.SetText(7690, "ProtocolStack");
        self.SetText(7703, "Correct communication setting found.");
    };
    const int result = RunShown(*GetQtUiHost(), dialog, [&](QDialog& window) {
        auto* progress = window.findChild<QProgressBar*>("7704");
        auto* label = window.findChild<QLabel*>("7690");
        auto* status = window.findChild<QLabel*>("7703");
        // Empty, not the busy bar Qt shows for an empty range.
        EXPECT_GT(progress->maximum(), progress->minimum());
        EXPECT_EQ(progress->value(), progress->minimum());
        const QSize statusSize = status->size();
        const int labelWidth = label->width();

        std::thread worker([&dialog] { dialog.GetMessageQueue().Post({1025, 3, 0}); });
        worker.join();
        EXPECT_TRUE(ProcessEventsUntil([&] { return progress->value() == 3; }));
        EXPECT_EQ(progress->maximum(), 10);
        EXPECT_EQ(label->text(), "ProtocolStack");
        // A label sized by its text grows with it; one sized by the template keeps its size.
        EXPECT_GT(label->width(), labelWidth);
        EXPECT_EQ(status->text(), "Correct communication setting found.");
        EXPECT_EQ(status->size(), statusSize);
        QTest::mouseClick(window.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
}

TEST(QtDialogWindow, AListViewFollowsItsRowsAndAWarningIsBoldAndRed)
{
    SKIP_WITHOUT_QT_HOST();
    const SDialogTemplate dialogTemplate{9102,
                                         "History",
                                         120,
                                         90,
                                         "MS Shell Dlg 2",
                                         8,
                                         {
                                             {1, EUiControlKind::DefaultButton, "&Exit", 35, 70, 50, 14, false},
                                             {1466, EUiControlKind::WarningLabel, "Careful!", 10, 4, 100, 12, false},
                                             {1468, EUiControlKind::ListView, "", 10, 20, 100, 45, false},
                                         }};
    CRecordingDialog dialog(dialogTemplate);
    dialog.onInit = [](CRecordingDialog& self) {
        self.AddItem(1468, "stopped", 1);
        self.AddItem(1468, "cleared", 1);
        self.AddItem(1468, "download failed", 0);
    };
    // A message replaces the rows by fewer, and the first with another icon.
    dialog.onMessage = [](CRecordingDialog& self, const SDvxMessage&) {
        self.SetItems(1468, {"stopped"});
    };
    const int result = RunShown(*GetQtUiHost(), dialog, [&](QDialog& window) {
        auto* list = window.findChild<QTreeWidget*>("1468");
        auto* warning = window.findChild<QLabel*>("1466");
        ASSERT_NE(list, nullptr);
        ASSERT_NE(warning, nullptr);
        EXPECT_TRUE(warning->font().bold());
        EXPECT_EQ(warning->palette().color(QPalette::WindowText), QColor(200, 0, 0));
        EXPECT_EQ(warning->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->headerItem()->text(0), "Text");
        EXPECT_EQ(list->topLevelItem(2)->text(0), "download failed");
        EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::UserRole).toULongLong(), 1u);
        EXPECT_EQ(list->topLevelItem(2)->data(0, Qt::UserRole).toULongLong(), 0u);
        const QImage success = list->topLevelItem(0)->icon(0).pixmap(16, 16).toImage();
        const QImage failure = list->topLevelItem(2)->icon(0).pixmap(16, 16).toImage();
        EXPECT_NE(success, failure);

        dialog.GetMessageQueue().Post({1025, 0, 0});
        EXPECT_TRUE(ProcessEventsUntil([&] { return list->topLevelItemCount() == 1; }));
        EXPECT_EQ(list->topLevelItem(0)->text(0), "stopped");
        EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::UserRole).toULongLong(), 0u);
        QTest::mouseClick(window.findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
}
