// The text and HTML viewers, the folder picker and the drag as the plug-in shows them, reached as
// the library's layers reach them: through the dialog service.
#include "tests/ui_qt/QtUiTestSupport.h"

#include "core/platform/DirDialog.h"
#include "core/platform/DvxDragDrop.h"
#include "core/platform/ExtStandaloneResizableDialogHelpProvider.h"
#include "core/platform/MemFile.h"
#include "core/platform/ShowFileContentDlg.h"
#include "core/platform/ShowHtmlFileContentDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <cmath>

namespace
{
// Horizontal dialog units of the fallback font at 8 points, as Windows reckons them.
int UnitsX(int units)
{
    // Eleven pixels is 8 points at 96 dots per inch: 8 * 96 / 72 = 10.67, rounded up.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    const int letters =
        QFontMetrics(font).horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The integer divisions come first and round the average letter width to whole pixels; a
    // horizontal unit is a quarter of that. With 364 pixels for the 52 letters, 364 / 26 + 1 = 15
    // and 15 / 2 = 7, so 5 units are 5 * 7 / 4.0 = 8.75, rounded to 9.
    return static_cast<int>(std::lround(units * ((letters / 26 + 1) / 2) / 4.0));
}

// Has Windows line ends and tab-separated columns, so that one text exercises both the line
// handling and the tab stops of the viewer.
const char* const kReport = "*****************************************************************************\r\n"
                            "Parameter Download Report\r\n"
                            "*****************************************************************************\r\n"
                            "\r\n"
                            "Index\tSub\tName\tValue\tError\r\n"
                            "0x1000\t0x00\tDevice Type\t0x00020192\tWrite failed\r\n"
                            "0x6065\t0x00\tMax Following Error\t2000\tValue too high\r\n";

// Holds what a viewer could be led to act on: an escaped script element, a link to a web address
// and an image from a local file.
const char* const kHtmlReport = "<html><body><h2>Parameter Download Report</h2>"
                                "<table border=\"1\"><tr><th>Index</th><th>Name</th><th>Error</th></tr>"
                                "<tr><td>0x1000</td><td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"
                                "<td>Write failed</td></tr></table>"
                                "<p><a href=\"http://example.invalid/\">link</a>"
                                "<img src=\"file:///etc/hostname\" alt=\"\"></p></body></html>";

void Fill(CMemFile& file, const char* text)
{
    // The terminating zero stays out, so the file holds just the characters that the tests compare
    // with.
    file.Write(text, std::strlen(text));
}

// Finds the folder picker without knowing its caption. The cast answers null both when no modal
// widget is up and when it is no dialog, which RunWhileShown takes as not shown yet.
QDialog* FindModalDialog()
{
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
}

// The switch is set through a static call and not on one viewer, so the destructor turns it off
// even when a test leaves early. It sets false and not the former value, so two of these must not
// overlap.
class CHelpMenuSwitchOn
{
public:
    CHelpMenuSwitchOn() { CExtStandaloneResizableDialogHelpProvider::SetHelpMenuSwitch(true); }
    ~CHelpMenuSwitchOn() { CExtStandaloneResizableDialogHelpProvider::SetHelpMenuSwitch(false); }
};
}

TEST(QtViewers, TheTextViewerIsReadOnlyWithItsTabStops)
{
    SKIP_WITHOUT_QT_HOST();
    // Stands after the skip, so the host put in place is not null, and before the viewer runs,
    // because the viewer reaches its host through the library's dialog service.
    const CQtUiHostInPlace inPlace;
    CMemFile file;
    Fill(file, kReport);
    CShowFileContentDlg viewer;
    viewer.SetContent("", &file, "Report");
    const int result = RunWhileShown(
        [] { return FindDialogWindow("Report"); },
        [&](QWidget& window) {
            // The controls carry their dialog ids as object names, so the id written as text finds
            // the widget.
            auto* text = window.findChild<QPlainTextEdit*>("1080");
            // A failed ASSERT returns from this lambda only, not from the test, and it compiles
            // only because the lambda returns nothing.
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(text->isReadOnly());
            // The widget gives its line ends back as plain newlines, so the carriage returns are
            // taken out of the expected text.
            EXPECT_EQ(text->toPlainText(), QString::fromLatin1(kReport).remove('\r'));
            QList<qreal> stops;
            for (const QTextOption::Tab& tab : text->document()->defaultTextOption().tabs())
            {
                stops.append(tab.position);
            }
            // The stops are in pixels, while the columns are given in dialog units; UnitsX
            // converts them with the same font measure that the dialog is expected to use.
            EXPECT_EQ(stops, (QList<qreal>{qreal(UnitsX(5)), qreal(UnitsX(40)), qreal(UnitsX(70)),
                                           qreal(UnitsX(270)), qreal(UnitsX(325))}));
            ExpectLooksAsReviewed(window, "text-viewer-1048");
            // The text grows with the window, the button keeps to the bottom centre.
            auto* exit = window.findChild<QPushButton*>("1");
            ASSERT_NE(exit, nullptr);
            EXPECT_EQ(exit->text(), "&Exit");
            // Both places are taken before the resize, since the checks are relative: 100 pixels
            // more width move the centre by 50, and 60 more height move the bottom edge by 60.
            const QSize textSize = text->size();
            const QPoint buttonPlace = exit->pos();
            window.resize(window.size() + QSize(100, 60));
            EXPECT_EQ(text->size(), textSize + QSize(100, 60));
            EXPECT_EQ(exit->pos(), buttonPlace + QPoint(50, 60));
            QTest::mouseClick(exit, Qt::LeftButton);
        },
        [&] { return viewer.DoModal(); });
    EXPECT_EQ(result, 1);
}

TEST(QtViewers, TheHtmlViewerLoadsNothingAndLaysItselfOut)
{
    SKIP_WITHOUT_QT_HOST();
    const CQtUiHostInPlace inPlace;
    CMemFile file;
    Fill(file, kHtmlReport);
    CShowHtmlFileContentDlg viewer;
    viewer.SetContent("", &file, "Report");
    viewer.SetWindowSize(800, 500);
    const int result = RunWhileShown(
        [] { return FindDialogWindow("Report"); },
        [&](QWidget& window) {
            auto* browser = window.findChild<QTextBrowser*>();
            ASSERT_NE(browser, nullptr);
            EXPECT_FALSE(browser->openLinks());
            EXPECT_FALSE(browser->openExternalLinks());
            // Asks the browser directly for what the report's image would need. QTextBrowser by
            // itself reads local files here, so an invalid answer shows that the viewer's own
            // browser refuses them.
            EXPECT_FALSE(browser->loadResource(QTextDocument::ImageResource, QUrl("file:///etc/hostname")).isValid());
            EXPECT_FALSE(browser->loadResource(QTextDocument::HtmlResource, QUrl("http://example.invalid/")).isValid());
            // The escaped name is shown as text.
            EXPECT_TRUE(browser->toPlainText().contains("<script>alert(1)</script>"));
            EXPECT_EQ(window.size(), QSize(800, 500));
            auto* exit = window.findChild<QPushButton*>("1");
            ASSERT_NE(exit, nullptr);
            // A margin of 10 pixels at the left, top and right leaves 800 - 20 = 780 of width; 60
            // pixels of the height are kept free, which leaves 440.
            EXPECT_EQ(browser->geometry(), QRect(10, 10, 780, 440));
            // Centred and rounded up: (800 - 75) / 2 = 362.5 gives 363, with the top 36 pixels
            // above the lower edge. At 700 by 400 the same sums give 313 and 364.
            EXPECT_EQ(exit->geometry(), QRect(363, 464, 75, 22));
            ExpectLooksAsReviewed(window, "html-viewer-1063");
            window.resize(700, 400);
            EXPECT_EQ(browser->geometry(), QRect(10, 10, 680, 340));
            EXPECT_EQ(exit->geometry(), QRect(313, 364, 75, 22));
            QTest::keyClick(&window, Qt::Key_Escape);
        },
        [&] { return viewer.DoModal(); });
    // Escape ends the dialog with the cancel id 2, where the Exit button would give 1.
    EXPECT_EQ(result, 2);
}

TEST(QtViewers, TheHelpMenuShowsOnlyWithTheSwitchOn)
{
    SKIP_WITHOUT_QT_HOST();
    const CQtUiHostInPlace inPlace;
    for (const bool on : {false, true})
    {
        SCOPED_TRACE(on ? "switch on" : "switch off");
        // Made before the viewer and so destroyed after it, which keeps the switch on for the
        // whole life of the viewer and off again at the end of the pass.
        std::unique_ptr<CHelpMenuSwitchOn> switchOn(on ? new CHelpMenuSwitchOn : nullptr);
        CShowFileContentDlg viewer;
        viewer.SetContent("", nullptr, "Help");
        bool menuShown = false;
        const int result = RunWhileShown(
            [] { return FindDialogWindow("Help"); },
            [&](QWidget& window) {
                auto* exit = window.findChild<QPushButton*>("1");
                ASSERT_NE(exit, nullptr);
                // The menu, when it comes, is closed as soon as it shows.
                QTimer::singleShot(500, &window, [&] {
                    // The timer was started before the event is sent, so this runs whether the
                    // menu holds the sender in a loop of its own or leaves the waiting to
                    // ProcessEventsUntil below.
                    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                    {
                        menuShown = true;
                        EXPECT_EQ(menu->actions().size(), 1);
                        EXPECT_EQ(menu->actions().front()->text(), "&Help\tF1");
                        menu->close();
                    }
                });
                QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), exit->mapToGlobal(QPoint(5, 5)));
                QApplication::sendEvent(exit, &event);
                // The condition never holds, so this waits the full 700 milliseconds, past the
                // timer's 500. Without the wait the pass with the switch off would prove nothing.
                ProcessEventsUntil([] { return false; }, 700);
                EXPECT_TRUE(exit->hasFocus());
                // The key must leave the dialog open: the click after it still has to end it with
                // 1.
                QTest::keyClick(exit, Qt::Key_F1);
                QTest::mouseClick(exit, Qt::LeftButton);
            },
            [&] { return viewer.DoModal(); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(menuShown, on);
    }
}

TEST(QtViewers, ThePickerSelectsTheStartFolderAndCancelKeepsThePath)
{
    SKIP_WITHOUT_QT_HOST();
    const CQtUiHostInPlace inPlace;
    // A folder of its own, with a few folders in it.
    QTemporaryDir folder(QDir::tempPath() + "/picker-XXXXXX");
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"firmware", "reports", "settings"})
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath(name));
    }
    const QString start = folder.filePath("firmware");
    CDirDialog picker;
    picker.m_strSelectedPath = "/old";
    // The trailing slash must not hide the folder's name: the picker is expected to select the
    // folder itself, named without the slash.
    picker.m_strStartFolder = (start + "/").toStdString();
    RunWhileShown(
        [] { return FindModalDialog(); },
        [&](QWidget& window) {
            auto* dialog = qobject_cast<QFileDialog*>(&window);
            ASSERT_NE(dialog, nullptr);
            // No title has been set yet, and the label then reads "Open"; the second run below
            // sets one.
            EXPECT_EQ(dialog->labelText(QFileDialog::LookIn), "Open");
            EXPECT_EQ(dialog->selectedFiles(), QStringList{start});
            ExpectLooksAsReviewed(window, "folder-picker");
            dialog->reject();
        },
        [&] {
            picker.DoBrowse();
            // The 0 only satisfies the signature; the outcome is read from m_strSelectedPath.
            return 0;
        });
    EXPECT_EQ(picker.m_strSelectedPath, "/old");

    // The same picker runs again, so its start folder still holds and its path is still the one
    // that cancelling kept.
    picker.m_strTitle = "Firmware folder";
    picker.m_iStatus = 1;
    RunWhileShown(
        [] { return FindModalDialog(); },
        [&](QWidget& window) {
            auto* dialog = qobject_cast<QFileDialog*>(&window);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->labelText(QFileDialog::LookIn), "Firmware folder");
            EXPECT_NE(dialog->findChild<QLabel*>("status"), nullptr);
            // QFileDialog declares accept as protected, so the slot is called by its name through
            // the meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        },
        [&] {
            picker.DoBrowse();
            return 0;
        });
    // Nothing else was chosen, so accepting gives the preselected start folder.
    EXPECT_EQ(picker.m_strSelectedPath, start.toStdString());
}

TEST(QtViewers, ADragEndsWhenItIsCancelled)
{
    SKIP_WITHOUT_QT_HOST();
    const CQtUiHostInPlace inPlace;
    QWidget source;
    source.show();
    // Has to be set up before StartDrag, which returns only when the drag has ended; the key then
    // arrives from within the drag's own event handling.
    QTimer::singleShot(300, &source, [&source] { QTest::keyClick(&source, Qt::Key_Escape); });
    CDvxDragDrop entry;
    // The answer is true although the drag was cancelled and nothing was dropped.
    EXPECT_TRUE(entry.StartDrag());
}
