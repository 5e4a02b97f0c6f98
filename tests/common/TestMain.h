#pragma once
// The main of the test programs: TestMainCore.cpp (tests without windows) and TestMainWidgets.cpp
// (window tests) each hold a main() that calls RunTestProgram with their kind of application.

#include <QCoreApplication>
#include <memory>

namespace tormelle::test {

/// Makes the application object of a test process (QCoreApplication or QApplication).
using MakeTestApplication = std::unique_ptr<QCoreApplication> (*)(int& argc, char** argv);

/// Sets up the process's temporary folders and the offscreen platform, makes the application, wires
/// the layers and runs the tests; the result of the test run.
int RunTestProgram(int argc, char** argv, MakeTestApplication makeApplication);

}  // namespace tormelle::test
