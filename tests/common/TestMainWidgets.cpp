// Main of the window tests: the windows are kept on their screen, and their buttons' clicks across a
// window change, as start-up does in the program.

#include "common/TestMain.h"
#include "toolbox/modWindowUse.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return tormelle::test::RunTestProgram(argc, argv, [](int& c, char** v) -> std::unique_ptr<QCoreApplication> {
        auto app = std::make_unique<QApplication>(c, v);
        tormelle::sub_FormatKeepWindowsOnScreen();
        tormelle::sub_FormatKeepClicksAcrossWindowChanges();
        return app;
    });
}
