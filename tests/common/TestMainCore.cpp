// Main of the test programs without windows.

#include "common/TestMain.h"

int main(int argc, char** argv)
{
    return tormelle::test::RunTestProgram(argc, argv, [](int& c, char** v) {
        return std::make_unique<QCoreApplication>(c, v);
    });
}
