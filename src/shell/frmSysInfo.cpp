/*
 * Gathers what the system reports about itself into a plain facts structure, turns the facts into
 * five value strings and shows them beside their captions in a modal window. Data runs one way:
 * GatherSysInfoFacts reads the system, SysInfoValues makes text of the facts, and the frmSysInfo
 * constructor lays that text out once. The values are handed over by position, so their order in
 * SysInfoValues and the indexes in the constructor must change together.
 */
#include "shell/frmSysInfo.h"

#include "platform/PlatformSystem.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modText.h"
#include "toolbox/ModalDialog.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>

namespace tormelle {

namespace {

constexpr int kTextTitle = 6012;
constexpr int kTextOperatingSystem = 6013;
constexpr int kTextProcessor = 6014;
constexpr int kTextMemory = 6015;
constexpr int kTextScreen = 6016;
constexpr int kTextQtVersion = 6017;
constexpr int kTextLogicalProcessors = 6018;  ///< "%% logical processors"
constexpr int kTextMegabytes = 6019;          ///< "%% MB in all, %% MB free"
constexpr int kTextScreenFigures = 6020;      ///< "%% × %% pixels, %% dpi"
constexpr int kTextUnknown = 4514;
constexpr int kTextClose = 7000;
// Design size in twips, 1440 to the inch: at 96 dpi this comes to 418 by 180 pixels.
constexpr double kWidthTwips = 6270;
constexpr double kHeightTwips = 2700;

/// Whole numbers without group separators: no figure here can be taken for a decimal fraction.
QString Megabytes(uint64_t bytes) { return QString::number(bytes / (1024 * 1024)); }

// Plain text keeps Qt from reading a value that holds angle brackets as markup. The parent owns
// the label.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

SysInfoFacts GatherSysInfoFacts()
{
    SysInfoFacts f;
    f.operatingSystem = QSysInfo::prettyProductName();
    // Qt's English "unknown" becomes an empty string, so that SysInfoValues can put the word in
    // the program's language instead.
    if (f.operatingSystem == QLatin1String("unknown"))
        f.operatingSystem.clear();
    // Trimming drops the blank that would be left at the end if the version were empty.
    if (QSysInfo::kernelType() != QLatin1String("unknown"))
        f.kernel = (QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()).trimmed();
    f.processor = PlatformProcessorName();
    f.architecture = QSysInfo::currentCpuArchitecture();
    f.logicalProcessors = QThread::idealThreadCount();
    const MemoryStatus memory = PlatformMemoryStatus();
    f.totalMemory = memory.totalPhys;
    f.availableMemory = memory.availPhys;
    // One entry per screen; the fractional dpi is rounded to the nearest whole number, so 95.6
    // becomes 96.
    for (const QScreen* screen : QGuiApplication::screens())
        f.screens.append({screen->size().width(), screen->size().height(),
                          static_cast<int>(std::lround(screen->logicalDotsPerInch()))});
    f.qtVersion = QString::fromLatin1(qVersion());
    return f;
}

QStringList SysInfoValues(const SysInfoFacts& facts)
{
    const QString unknown = fkt_SystemGetText(kTextUnknown);
    QString system = facts.operatingSystem;
    // The kernel goes in brackets behind the product name, as in "Name 12 (linux 6.1)"; without a
    // product name it stands alone, without brackets.
    if (!facts.kernel.isEmpty())
        system = system.isEmpty() ? facts.kernel : system + QStringLiteral(" (") + facts.kernel + QLatin1Char(')');
    // Collected as a list so that a part not told leaves no stray comma; with all three missing
    // the list is empty and the line reads as unknown.
    QStringList processor;
    if (!facts.processor.isEmpty())
        processor << facts.processor;
    if (!facts.architecture.isEmpty())
        processor << facts.architecture;
    if (facts.logicalProcessors > 0)
        processor << TextWith(kTextLogicalProcessors, QString::number(facts.logicalProcessors));
    QStringList screens;
    for (const SysInfoScreen& s : facts.screens)
        screens << TextWith(kTextScreenFigures, QString::number(s.width), QString::number(s.height), QString::number(s.dpi));
    // Only the total decides whether memory is known: 0 bytes free beside a known total is still
    // shown as a figure. Screens go one to a line within a single value.
    return {system.isEmpty() ? unknown : system,
            processor.isEmpty() ? unknown : processor.join(QStringLiteral(", ")),
            facts.totalMemory == 0 ? unknown
                                   : TextWith(kTextMegabytes, Megabytes(facts.totalMemory), Megabytes(facts.availableMemory)),
            screens.isEmpty() ? unknown : screens.join(QLatin1Char('\n')),
            facts.qtVersion.isEmpty() ? unknown : facts.qtVersion};
}

frmSysInfo::frmSysInfo(const SysInfoFacts& facts, QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmSysInfo"), true)
{
    setWindowTitle(fkt_SystemGetText(kTextTitle));
    const QStringList values = SysInfoValues(facts);
    // The colon is added here and is not taken from the text table.
    const auto caption = [this](const char* name, int text) {
        return MakeLabel(this, name, fkt_SystemGetText(text) + QLatin1Char(':'));
    };
    labOperatingSystem = caption("labOperatingSystem", kTextOperatingSystem);
    labOperatingSystemValue = MakeLabel(this, "labOperatingSystemValue", values.at(0));
    labProcessor = caption("labProcessor", kTextProcessor);
    labProcessorValue = MakeLabel(this, "labProcessorValue", values.at(1));
    labMemory = caption("labMemory", kTextMemory);
    labMemoryValue = MakeLabel(this, "labMemoryValue", values.at(2));
    labScreen = caption("labScreen", kTextScreen);
    labScreenValue = MakeLabel(this, "labScreenValue", values.at(3));
    labQtVersion = caption("labQtVersion", kTextQtVersion);
    labQtVersionValue = MakeLabel(this, "labQtVersionValue", values.at(4));
    cmdClose = new QPushButton(fkt_SystemGetText(kTextClose), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    // The button takes the same way out as userClose, so both end in unload.
    connect(cmdClose, &QPushButton::clicked, this, &frmSysInfo::unload);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(TwipsToPixels(180));
    const QList<QPair<QLabel*, QLabel*>> rows{{labOperatingSystem, labOperatingSystemValue},
                                              {labProcessor, labProcessorValue},
                                              {labMemory, labMemoryValue},
                                              {labScreen, labScreenValue},
                                              {labQtVersion, labQtVersionValue}};
    int row = 0;
    for (const auto& [name, value] : rows) {
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Top alignment keeps the caption level with the first line when several screens make the
        // value taller.
        grid->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignTop);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    const int margin = TwipsToPixels(120);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(grid);
    // Spare height goes between the rows and the button, which stays at the bottom edge.
    layout->addStretch(1);
    layout->addLayout(buttons);
    setDesignSize(kWidthTwips, kHeightTwips);
}

void sub_ShowSysInfo(QWidget* parent)
{
    // The facts are read once, before the window is built; a screen plugged in while it is open
    // does not appear.
    ModalDialog<frmSysInfo> window(GatherSysInfoFacts(), DialogOwner(parent));
    window.exec();
}

}  // namespace tormelle
