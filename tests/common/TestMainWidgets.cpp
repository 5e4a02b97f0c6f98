// Main of the window tests.

#include "common/TestMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return tormelle::test::RunTestProgram(argc, argv, [](int& c, char** v) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(c, v);
    });
}
