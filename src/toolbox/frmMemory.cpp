/*
 * Builds a window of seven label and box pairs, and ties a repeating timer and the optimise button
 * to two free functions that do the work. The boxes are filled by object name, so the names given
 * in the constructor and those in the list below have to agree. The constructor also leaves a
 * pointer to the window in a static, through which the optimisation finds the window that shows
 * its progress. Both functions let pending events run, so slots of the window can be entered while
 * they are still at work.
 */
#include "toolbox/frmMemory.h"

#include "toolbox/modConvert.h"
#include "toolbox/modMemory.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tormelle {

namespace {

// The order is that of the texts from MemoryFigureTexts: text 2, for example, goes into
// txtAvailPhys. The list needs at least as many names as there are texts, because the fill loop
// counts the texts and not the names.
const char* const kFigureBoxes[] = {"txtMemoryLoad",    "txtTotalPhys",    "txtAvailPhys",   "txtTotalPageFile",
                                    "txtAvailPageFile", "txtTotalVirtual", "txtAvailVirtual"};

// The QPointer turns null when the window is destroyed, so an optimisation started later finds no
// window and runs without a display. A second window would take the first one's place here.
QPointer<frmMemory>& OpenWindow()
{
    static QPointer<frmMemory> window;
    return window;
}

}  // namespace

frmMemory::frmMemory(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmMemory"), true)
{
    sub_SystemDialogOpened(this);
    fraMemoryInformation = new QGroupBox(this);
    fraMemoryInformation->setObjectName(QStringLiteral("fraMemoryInformation"));
    auto* grid = new QGridLayout(fraMemoryInformation);
    // A line edit paints its background with the Base role, so giving that role the button colour
    // makes the read-only boxes look like part of the dialog.
    const QPalette face = [] {
        QPalette p = QApplication::palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        return p;
    }();
    // Label and box come in by reference because the lambda creates both widgets and stores them
    // in the members.
    auto pair = [&](QLabel*& label, QLineEdit*& box, const char* labelName, const char* boxName, int row, int text) {
        label = new QLabel(fkt_SystemGetText(text), fraMemoryInformation);
        label->setObjectName(QLatin1String(labelName));
        box = new QLineEdit(fraMemoryInformation);
        box->setObjectName(QLatin1String(boxName));
        box->setReadOnly(true);
        box->setPalette(face);
        box->setAlignment(Qt::AlignRight);
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("000000000000 KBytes")) + 12);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
    };
    pair(labMemoryLoad, txtMemoryLoad, "labMemoryLoad", "txtMemoryLoad", 0, 1502);
    pair(labTotalPhys, txtTotalPhys, "labTotalPhys", "txtTotalPhys", 1, 1503);
    pair(labAvailPhys, txtAvailPhys, "labAvailPhys", "txtAvailPhys", 2, 1504);
    pair(labTotalPageFile, txtTotalPageFile, "labTotalPageFile", "txtTotalPageFile", 3, 1505);
    pair(labAvailPageFile, txtAvailPageFile, "labAvailPageFile", "txtAvailPageFile", 4, 1506);
    pair(labTotalVirtual, txtTotalVirtual, "labTotalVirtual", "txtTotalVirtual", 5, 1507);
    pair(labAvailVirtual, txtAvailVirtual, "labAvailVirtual", "txtAvailVirtual", 6, 1508);
    grid->setColumnStretch(1, 1);

    cmdOk = new QPushButton(this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdOk->setMinimumWidth(TwipsToPixels(1215));
    cmdOptimize = new QPushButton(fkt_SystemGetText(1513), this);
    cmdOptimize->setObjectName(QStringLiteral("cmdOptimize"));
    cmdOptimize->hide();
    pgbProgress = new QProgressBar(this);
    pgbProgress->setObjectName(QStringLiteral("pgbProgress"));
    // The range ends at the last block number, so the optimisation can set a block number as the
    // bar's value without converting it.
    pgbProgress->setRange(0, kMemoryOptimizeLastBlock);
    pgbProgress->hide();
    timActInterval = new QTimer(this);
    timActInterval->setObjectName(QStringLiteral("timActInterval"));
    timActInterval->setInterval(100);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pgbProgress, 1);
    buttons->addWidget(cmdOptimize);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    auto* main = new QVBoxLayout(this);
    main->addWidget(fraMemoryInformation);
    main->addLayout(buttons);

    connect(cmdOk, &QPushButton::clicked, this, &frmMemory::cmdOk_Click);
    connect(cmdOptimize, &QPushButton::clicked, this, &frmMemory::cmdOptimize_Click);
    connect(timActInterval, &QTimer::timeout, this, &frmMemory::timActInterval_Timer);

    setWindowTitle(fkt_SystemGetText(1500));
    fraMemoryInformation->setTitle(fkt_SystemGetText(1501));
    cmdOk->setText(fkt_SystemGetText(1514));
    OpenWindow() = this;
    // This call already lets events run, so the widgets, the connections and the window pointer
    // have to be in place before it. The timer starts afterwards; the first figures do not wait
    // for its first tick.
    sub_MemoryShowStatus(this);
    timActInterval->start();
    setDesignSize(kWidth, kHeight);
}

void frmMemory::cmdOk_Click() { unload(); }

void frmMemory::cmdOptimize_Click()
{
    uiServices().setBusyCursor(true);
    sub_MemoryOptimize(0, QStringLiteral("frmMemory"), -1);
    sub_MemoryShowStatus(this);
    uiServices().setBusyCursor(false);
}

void frmMemory::timActInterval_Timer() { sub_MemoryShowStatus(this); }

void sub_MemoryShowStatus(QWidget* form)
{
    const QStringList texts = MemoryFigureTexts(fkt_MemoryGetStatus());
    for (int i = 0; i < texts.size(); ++i)
        FormControl<QLineEdit>(form, QLatin1String(kFigureBoxes[i]))->setText(texts[i]);
    // The form is not used after this, since the events handled here may include the one that
    // closes it.
    ProcessPendingEvents();
}

void sub_MemoryOptimize(int16_t onlyWhenLow, const QString& tag, int16_t showProgress)
{
    // Any value of showProgress other than 0 asks for the display, but without an open window the
    // run goes on silently.
    frmMemory* window = showProgress ? OpenWindow().data() : nullptr;
    const bool ran = MemoryOptimizeRun(onlyWhenLow, tag, [&](int block) {
        if (window) {
            window->pgbProgress->setVisible(true);
            window->pgbProgress->setValue(block);
        }
        ProcessPendingEvents();
        // The cast keeps the division from being done in whole numbers: with 20 as the last block,
        // block 5 gives 5 / 20.0 * 100 = 25, where 5 / 20 would give 0.
        if (window)
            window->setWindowTitle(fkt_SystemGetText(1510) + QStringLiteral(".... [")
                                   + DblToStr(block / static_cast<double>(kMemoryOptimizeLastBlock) * 100.0)
                                   + QStringLiteral("%] ") + fkt_SystemGetText(1511) + QStringLiteral("..."));
    });
    // When the run reports false, the title and the bar are left as they are.
    if (window && ran) {
        window->setWindowTitle(fkt_SystemGetText(1512));
        window->pgbProgress->hide();
    }
}

}  // namespace tormelle
