#include "toolbox/AppPaths.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QMainWindow>

using namespace tormelle;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    sub_SystemInitPaths();
    setUiServices(std::make_unique<WidgetUiServices>());
    fkt_SystemCheckDpi();

    QMainWindow window;
    window.setObjectName(QStringLiteral("frmMain"));
    window.setWindowTitle(appPaths().strProductTitle);
    window.resize(800, 560);
    window.show();
    return app.exec();
}
