// The tests of the Qt dialogs run on an X server of their own, in a program that is a Qt host: it
// has its QApplication, whose GUI thread is the main thread.
#include "tests/ui_qt/QtUiTestSupport.h"
#include "tests/ui_qt/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>
#include <memory>

extern "C" const char* __lsan_default_suppressions()
{
    return GetQtLeakSuppressions();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const CXvfbDisplay display;
    std::unique_ptr<QApplication> application;
    if (display.IsRunning())
    {
        application = std::make_unique<QApplication>(argc, argv);
        // The look of the reviewed screenshots.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(QApplication::style()->standardPalette());
        QApplication::setQuitOnLastWindowClosed(false);
    }
    else
    {
        std::fprintf(stderr, "Xvfb could not be started: the Qt dialog tests are skipped\n");
    }
    const int result = RUN_ALL_TESTS();
    application.reset();
    return result;
}
