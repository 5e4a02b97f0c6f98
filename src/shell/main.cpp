// Tormelle4720: the main program.

#include "shell/modMainStart.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The names come before Main because Qt builds default settings and data paths from them;
    // Main's result becomes the exit code.
    QApplication::setApplicationName(QStringLiteral("Tormelle4720"));
    QApplication::setOrganizationName(QStringLiteral("Quarvel"));
    tormelle::StartOptions options;
    options.catchTerminationRequests = true;
    return tormelle::Main(app, options);
}
