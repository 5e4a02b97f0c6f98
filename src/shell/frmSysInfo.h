#pragma once
// The system-information window of the about window: what the system tells about itself (operating
// system, processor, memory, screens) and the Qt version the program runs on, one caption and one
// value per line, in the program's language. Shown where the system has no information program of
// its own.

#include "toolbox/FormDialog.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

namespace tormelle {

/// The figures of one screen.
struct SysInfoScreen {
    int width = 0;   ///< pixels
    int height = 0;  ///< pixels
    int dpi = 0;     ///< logical dots per inch
};

/// What the window shows, gathered from the system (tests fill it themselves).
struct SysInfoFacts {
    QString operatingSystem;  ///< product name and version; empty when not told
    QString kernel;           ///< kernel kind and version; empty when not told
    QString processor;        ///< the processor's name; empty when not told
    QString architecture;     ///< "x86_64", "arm64", …
    int logicalProcessors = 0;
    uint64_t totalMemory = 0;      ///< bytes; 0 when not told
    uint64_t availableMemory = 0;  ///< bytes
    QList<SysInfoScreen> screens;
    QString qtVersion;  ///< the Qt run time's version
};

/// The running system's facts.
SysInfoFacts GatherSysInfoFacts();

/// The value lines of the window in its order (operating system, processor, memory, screens, Qt
/// version), in the program's language; what the system does not tell reads "unknown".
QStringList SysInfoValues(const SysInfoFacts& facts);

class frmSysInfo : public FormDialog {
    Q_OBJECT
public:
    explicit frmSysInfo(const SysInfoFacts& facts, QWidget* parent = nullptr);

    QLabel* labOperatingSystem;
    QLabel* labOperatingSystemValue;
    QLabel* labProcessor;
    QLabel* labProcessorValue;
    QLabel* labMemory;
    QLabel* labMemoryValue;
    QLabel* labScreen;
    QLabel* labScreenValue;
    QLabel* labQtVersion;
    QLabel* labQtVersionValue;
    QPushButton* cmdClose;

protected:
    void userClose() override { unload(); }
};

/// Shows the window modally over its owner with the running system's facts.
void sub_ShowSysInfo(QWidget* parent);

}  // namespace tormelle
