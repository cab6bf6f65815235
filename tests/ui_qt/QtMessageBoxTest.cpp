// The message service on the Qt host: each kind's icon, buttons and topmost flag, the composed
// text and title, the custom captions, and the id of the button pressed, shown from the GUI thread
// and from a worker.
#include "tests/ui_qt/QtUiTestSupport.h"

#include "api/MessageDialog.h"
#include "api/ui/MessageBoxRequest.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <atomic>

namespace
{
QMessageBox* FindMessageBox()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

QStringList ButtonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* button : box.buttons())
    {
        texts.append(button->text());
    }
    texts.sort();
    return texts;
}
}

TEST(QtMessageBox, EachKindShowsItsIconButtonsAndTopmostFlag)
{
    SKIP_WITHOUT_QT_HOST();
    const CQtUiHostInPlace inPlace;
    using B = QMessageBox;
    struct SCase
    {
        int kind;
        const char* question;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        bool topmost;
        // The answer of the box's first button.
        int firstAnswer;
    };
    const SCase cases[] = {
        {0, "", B::Critical, B::Ok, false, 1},
        {1, "", B::Warning, B::Ok | B::Cancel, false, 1},
        {1, "Go on?", B::Warning, B::Yes | B::No, false, 6},
        {2, "", B::Warning, B::Yes | B::No | B::Cancel, false, 6},
        {3, "Do you want to continue?", B::Information, B::Yes | B::No, false, 6},
        {4, "", B::Question, B::Ok | B::Cancel, false, 1},
        {5, "", B::Question, B::Yes | B::No | B::Cancel, false, 6},
        {6, "", B::Critical, B::Ok, true, 1},
        {7, "Go on?", B::Warning, B::Yes | B::No, true, 6},
        {8, "", B::Information, B::Ok, true, 1},
        {9, "", B::Question, B::Ok | B::Cancel, true, 1},
        {12, "", B::NoIcon, B::Ok, false, 1},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << test.kind << " question \"" << test.question << "\"");
        CMessageDialog message(test.kind, "Upload", "The existing parameter file will be overwritten.", "", "",
                               test.question);
        const int answer = RunWhileShown([] { return FindMessageBox(); },
                                         [&](QWidget& window) {
                                             auto& box = static_cast<QMessageBox&>(window);
                                             EXPECT_EQ(box.icon(), test.icon);
                                             QMessageBox::StandardButtons shown;
                                             for (QAbstractButton* button : box.buttons())
                                             {
                                                 shown |= box.standardButton(button);
                                             }
                                             EXPECT_EQ(shown, test.buttons);
                                             EXPECT_EQ(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint), test.topmost);
                                             EXPECT_EQ(box.windowTitle(), "Upload");
                                             const QString question = QString::fromLatin1(test.question);
                                             EXPECT_EQ(box.text(), "The existing parameter file will be overwritten." +
                                                                       (question.isEmpty() ? "" : "\n\n" + question));
                                             // The first button is the default one.
                                             QTest::keyClick(&box, Qt::Key_Return);
                                         },
                                         [&] { return message.Run(); });
        EXPECT_EQ(answer, test.firstAnswer);
    }
}

TEST(QtMessageBox, EscGivesTheSafeAnswerAndCustomCaptionsShow)
{
    SKIP_WITHOUT_QT_HOST();
    IUiHost& host = *GetQtUiHost();
    struct SCase
    {
        EMessageButtons buttons;
        int escapeAnswer;
    };
    for (const SCase test : {SCase{EMessageButtons::Ok, 1}, SCase{EMessageButtons::OkCancel, 2},
                             SCase{EMessageButtons::YesNo, 7}, SCase{EMessageButtons::YesNoCancel, 2}})
    {
        SCOPED_TRACE(GetMessageButtonsName(test.buttons));
        SMessageBoxRequest request;
        request.title = "Title";
        request.text = "Text";
        request.buttons = test.buttons;
        request.yesCaption = "&Overwrite";
        request.cancelCaption = "&Stop";
        const int answer = RunWhileShown([] { return FindMessageBox(); },
                                         [&](QWidget& window) {
                                             auto& box = static_cast<QMessageBox&>(window);
                                             if (test.buttons == EMessageButtons::YesNoCancel)
                                             {
                                                 EXPECT_EQ(ButtonTexts(box), QStringList({"&No", "&Overwrite", "&Stop"}));
                                             }
                                             QTest::keyClick(&box, Qt::Key_Escape);
                                         },
                                         [&] { return host.ShowMessage(request); });
        EXPECT_EQ(answer, test.escapeAnswer);
    }
}

TEST(QtMessageBox, AWorkersMessageShowsOnTheGuiThreadWhileTheWorkerWaits)
{
    SKIP_WITHOUT_QT_HOST();
    SMessageBoxRequest request;
    request.title = "From a worker";
    request.text = "Text";
    request.buttons = EMessageButtons::YesNo;
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = GetQtUiHost()->ShowMessage(request); });
    QMessageBox* box = nullptr;
    EXPECT_TRUE(ProcessEventsUntil([&] { return (box = FindMessageBox()) != nullptr; }));
    EXPECT_EQ(answer, -1);
    if (box != nullptr)
    {
        EXPECT_EQ(box->windowTitle(), "From a worker");
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    }
    EXPECT_TRUE(ProcessEventsUntil([&] { return answer != -1; }));
    worker.join();
    EXPECT_EQ(answer, 7);
}
