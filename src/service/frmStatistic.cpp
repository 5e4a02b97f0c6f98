/*
 * Shows one station's statistics as a table that comes either from the instrument or from a file.
 * Both ways leave their result in the statistics table outside the dialog, and showTable copies it
 * from there into the list and the hidden labels. The constructor empties that table and registers
 * hooks through which other code can disable the dialog or refresh it; the destructor undoes both.
 * Which buttons are enabled follows the last read or load: printing and the designer need its
 * success, and a load that succeeds turns saving off.
 */
#include "service/frmStatistic.h"

#include "devices/modDeviceReady.h"
#include "devices/modDeviceTable.h"
#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "reports/modReportStatistic.h"
#include "service/modStatistic.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modText.h"
#include "toolbox/modWindowUse.h"
#include "toolbox/ModalDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace tormelle {

namespace {


// Switching autoDefault off keeps Enter from pressing whichever of these buttons has the focus.
// The caption stays empty here; the constructor fills it in later.
QPushButton* Button(QWidget* parent, const char* name, double left, double top, double width)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    SetTwipsGeometry(button, left, top, width, 375);
    return button;
}

// These labels are never seen: they only hold text. The design text stands in them until showTable
// replaces it.
QLabel* HiddenLabel(QWidget* parent, const char* name, const QString& designText)
{
    auto* label = new QLabel(designText, parent);
    label->setObjectName(QLatin1String(name));
    label->setVisible(false);
    return label;
}

}  // namespace

frmStatistic::frmStatistic(QWidget* parent) : FormDialog(parent, QStringLiteral("frmStatistic"), true)
{
    sub_SystemDialogOpened(this);
    // Closing deletes the dialog, so code that may still run afterwards holds it through a
    // QPointer and tests that first.
    setAttribute(Qt::WA_DeleteOnClose);
    // The table outlives the dialog, so it is emptied before anything can show the data of an
    // earlier visit.
    resetStatisticTable();
    fraStatisticValues = new QGroupBox(this);
    fraStatisticValues->setObjectName(QStringLiteral("fraStatisticValues"));
    SetTwipsGeometry(fraStatisticValues, 120, 120, 10815, 3375);
    lvwStatistic = new QTreeWidget(fraStatisticValues);
    lvwStatistic->setObjectName(QStringLiteral("lvwStatistic"));
    lvwStatistic->setRootIsDecorated(false);
    lvwStatistic->setColumnCount(0);
    SetTwipsGeometry(lvwStatistic, 120, 360, 10575, 2415);
    cmdDesigner = Button(fraStatisticValues, "cmdDesigner", 3960, 2880, 1150);
    cmdPrint = Button(fraStatisticValues, "cmdPrint", 5160, 2880, 1150);
    cmdRead = Button(fraStatisticValues, "cmdRead", 6600, 2880, 1335);
    cmdLoad = Button(fraStatisticValues, "cmdLoad", 8280, 2880, 1150);
    cmdSave = Button(fraStatisticValues, "cmdSave", 9480, 2880, 1150);
    cmdQuit = Button(this, "cmdQuit", 9240, 3600, 1215);
    // Since the other buttons have autoDefault off, Enter in the dialog means Quit.
    cmdQuit->setDefault(true);
    cmdHelp = Button(this, "cmdHelp", 10560, 3600, 375);
    cmdHelp->setText(QStringLiteral("?"));
    labSTAN = HiddenLabel(this, "labSTAN", QStringLiteral("Stations Name"));
    labSERN = HiddenLabel(this, "labSERN", QStringLiteral("Stations Seriennummer"));
    labINFO = HiddenLabel(this, "labINFO", QStringLiteral("Info String"));
    labDate = HiddenLabel(this, "labDate", QStringLiteral("Datei Datum"));
    labFileName = HiddenLabel(this, "labFileName", QStringLiteral("Dateiname und Signaturzustand"));
    labChecksum = HiddenLabel(this, "labChecksum", QString::fromUtf8("Dateiprüfsumme"));

    connect(cmdRead, &QPushButton::clicked, this, &frmStatistic::cmdRead_Click);
    connect(cmdLoad, &QPushButton::clicked, this, &frmStatistic::cmdLoad_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmStatistic::cmdSave_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmStatistic::cmdPrint_Click);
    connect(cmdDesigner, &QPushButton::clicked, this, &frmStatistic::cmdDesigner_Click);
    connect(cmdQuit, &QPushButton::clicked, this, &frmStatistic::cmdQuit_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmStatistic::cmdHelp_Click);

    // The hooks are kept outside the dialog. Capturing a QPointer instead of this turns a late
    // call into a no-op once the dialog is gone.
    const QPointer<frmStatistic> self(this);
    SetStatisticFormHooks({[self](bool enable) {
                               if (self)
                                   self->setEnabled(enable);
                           },
                           [self] {
                               if (self)
                                   self->showTable();
                           }});

    enterOwner(0);
    fkt_FileSetCustomIcon(this);
    fkt_DataGetSelectedDeviceIndex(false);
    showStationCaption();
    // A negative index means that no station is selected, so there is nothing to read; loading a
    // file stays possible.
    cmdRead->setEnabled(commContext().intCurrentDevice >= 0);
    fraStatisticValues->setTitle(T(kTextStatisticValues));
    cmdDesigner->setText(T(kTextStatisticDesigner));
    cmdPrint->setText(T(kTextStatisticPrint));
    cmdRead->setText(T(kTextStatisticRead));
    cmdLoad->setText(T(kTextStatisticLoad));
    cmdSave->setText(T(kTextStatisticSave));
    cmdQuit->setText(T(kTextStatisticQuit));
    cmdDesigner->setVisible(appSettings().bytDesigner != 0);
    // Nothing has been read or loaded yet, so print, designer and save start disabled.
    setOutputButtons(false);
    cmdSave->setEnabled(false);
    sub_FormatFitCaptions(this);
    // Must run before the final size is worked out: it can widen the frame and push the buttons to
    // the right, and childrenRect below has to see the new positions.
    fitColumns();
    setDesignSize(kWidth, kHeight);
    // Texts wider than the design's font leave the controls where they are: the dialog grows to hold them.
    const QRect used = childrenRect();
    // Only ever enlarges the design size, leaving a margin of 120 twips beyond the rightmost and
    // lowest visible control.
    setFixedSize(size().expandedTo(QSize(used.right() + TwipsToPixels(120), used.bottom() + TwipsToPixels(120))));
}

// The hooks go first, so that nothing calls into a dialog being destroyed; then the table is
// emptied.
frmStatistic::~frmStatistic()
{
    SetStatisticFormHooks({});
    resetStatisticTable();
}

// Works out the column widths once, for showTable to apply later, and widens the list, its frame
// and the button positions to suit. It needs the designed geometry to be in place already.
void frmStatistic::fitColumns()
{
    // What the columns hold at most: a program name of twelve capitals and digits, its number,
    // counters of ten digits, shares of a hundred per cent.
    QString capitals;
    for (char c = 'A'; c <= 'Z'; ++c)
        capitals += QLatin1Char(c);
    const QFontMetrics fm = lvwStatistic->fontMetrics();
    // Twelve times the average width of a capital, rounded up by adding 25 before dividing by 26.
    // If the alphabet is 261 pixels wide, (3132 + 25) / 26 gives 121, where plain division would
    // give 120.
    const int name = (fm.horizontalAdvance(capitals) * 12 + 25) / 26;
    const int counter = fm.horizontalAdvance(QString(10, QLatin1Char('0')));
    const int share = fm.horizontalAdvance(QStringLiteral("100.0 %"));
    // Indexed by column number; entry 0 is the hidden item column. A further column needs an entry
    // here and a larger m_columnWidths, which holds twelve.
    const int values[kStatisticColumns] = {0, name, fm.horizontalAdvance(QStringLiteral("7")), counter, counter,
                                           share, share, share, share, share, share, share};
    // The space an item view leaves on both sides of a cell's text: a style margin of 2 pixels
    // gives 2 * (2 + 1) = 6.
    const int cellMargin = 2 * (lvwStatistic->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvwStatistic) + 1);
    // Each column at least as designed, and as wide as its caption in this language and its values.
    const QStringList captions = StatisticColumnCaptions(true, true, true, true);
    // The full set of columns is put in only so that the header can measure its captions; they are
    // taken out again after the loop, and showTable sets up the real ones.
    lvwStatistic->setColumnCount(kStatisticColumns);
    lvwStatistic->setHeaderLabels(captions);
    int total = 0;
    // Starts at 1 because the item column stays hidden and adds nothing to the total.
    for (int c = 1; c < kStatisticColumns; ++c) {
        const int width = std::max({TwipsToPixels(kStatisticColumnWidths[c]), values[c] + cellMargin,
                                    lvwStatistic->header()->sectionSizeHint(c)});
        m_columnWidths[static_cast<size_t>(c)] = width;
        total += width;
    }
    lvwStatistic->setColumnCount(0);
    // The list shows every column side by side; where that needs more than the design, the list and
    // its frame grow, and what lies right of the list moves along. Never beyond the screen: where the
    // columns of a language need more, the list scrolls sideways to its further columns.
    const int wanted = total + 2 * lvwStatistic->frameWidth()
        + lvwStatistic->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lvwStatistic);
    // All the width the dialog needs besides the list. By the design that is 120 + 10815 - 10575 +
    // 120 = 480 twips.
    const int around = fraStatisticValues->x() + fraStatisticValues->width() - lvwStatistic->width() + TwipsToPixels(120);
    // The inner max keeps the list from falling below its designed width on a narrow screen. With
    // a list of 705 pixels, 900 wanted, a screen room of 800 and 32 around it, the list gets 768
    // and grows by 63.
    const int list = std::min(wanted, std::max(lvwStatistic->width(), ScreenRoom(this).width() - around));
    // Set when the list ends up narrower than its columns need, so the sideways scrolling is
    // marked as intended.
    lvwStatistic->setProperty(kScrollsOnPurposeProperty, list < wanted);
    // Zero or negative when the columns fit into the designed list, which then keeps its width.
    const int more = list - lvwStatistic->width();
    if (more <= 0)
        return;
    lvwStatistic->resize(list, lvwStatistic->height());
    fraStatisticValues->resize(fraStatisticValues->width() + more, fraStatisticValues->height());
    // The first five buttons lie in the frame and the last two in the dialog itself. The frame's
    // left edge does not move, so the same shift is right for both.
    for (QPushButton* button : {cmdDesigner, cmdPrint, cmdRead, cmdLoad, cmdSave, cmdQuit, cmdHelp})
        button->move(button->x() + more, button->y());
}

void frmStatistic::showStationCaption()
{
    const int16_t slot = commContext().intCurrentDevice;
    // Covers both no selection and an index beyond the device list, so slot() is only called with
    // a valid index.
    if (slot < 0 || slot >= deviceList().capacity()) {
        setWindowTitle(T(kTextStatisticEdit));
        return;
    }
    const DeviceSlot& device = deviceList().slot(slot);
    setWindowTitle(T(kTextStatisticEdit) + QStringLiteral(" '") + T(kTextStatisticStation) + QLatin1Char(' ')
                   + device.strCaption + QStringLiteral("'  (") + device.strSerialNo + QLatin1Char(')'));
}

// Save is left out because it follows a different rule: a successful load enables these two but
// disables Save.
void frmStatistic::setOutputButtons(bool enabled)
{
    cmdPrint->setEnabled(enabled);
    cmdDesigner->setEnabled(enabled);
}

// Rebuilds the whole view from the statistics table, so it can be called again after each change
// of the table, also through the refresh hook.
void frmStatistic::showTable()
{
    const StatisticTable& table = statisticTable();
    lvwStatistic->clear();
    lvwStatistic->setColumnCount(static_cast<int>(table.headers.size()));
    lvwStatistic->setHeaderLabels(table.headers);
    for (int c = 0; c < table.headers.size(); ++c) {
        // The widths come from fitColumns and are indexed by column, so the table may have at most
        // twelve headers.
        lvwStatistic->setColumnWidth(c, m_columnWidths[static_cast<size_t>(c)]);
        // The item column and the evaluations the station does not have stay out of sight.
        lvwStatistic->setColumnHidden(c, table.headers[c].isEmpty());
        if (c > 0)
            lvwStatistic->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
    for (const QStringList& row : table.rows) {
        // Passing the list as parent appends the row and gives the list ownership; clear() above
        // deletes the rows of the previous showing.
        auto* item = new QTreeWidgetItem(lvwStatistic, row);
        for (int c = 1; c < row.size(); ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
    }
    labSTAN->setText(table.labSTAN);
    labSERN->setText(table.labSERN);
    labINFO->setText(table.labINFO);
    labDate->setText(table.labDate);
    labFileName->setText(table.labFileName);
    labChecksum->setText(table.labChecksum);
}

// Reads in a fixed order: address check, device ready, reservation, read, release. Each of the
// first three steps can end the click, and then the view stays as it was.
void frmStatistic::cmdRead_Click()
{
    TrapErrorsVoid("frmStatistic::cmdRead_Click", [&] {
        const int16_t slot = commContext().intCurrentDevice;
        if (fkt_CommCheckDoubleIpAddresses() != 0)
            return;
        if (fkt_DataCheckDeviceReady(slot) != kReadyGoOn)
            return;
        if (fkt_CommReserveDevice(slot, kReserve, kTrue) != 1)
            return;
        // The dialog may be gone when the read returns. The release below does not need it and so
        // runs before the test.
        const QPointer<frmStatistic> self(this);
        // Keeps the user from starting a second read, or anything else in this dialog, while this
        // one runs.
        setEnabled(false);
        const bool read = fkt_StatisticReadDevices() == -1;
        // The reservation is held for this one read only, whatever its result.
        fkt_CommReserveDevice(slot, kRelease, kTrue);
        if (!self)
            return;
        // Runs after a failed read too, so the list always matches the table. The title then names
        // no station, and save, print and designer are off.
        showTable();
        if (read)
            showStationCaption();
        else
            setWindowTitle(T(kTextStatisticEdit));
        cmdSave->setEnabled(read);
        setOutputButtons(read);
        setEnabled(true);
    });
}

void frmStatistic::cmdLoad_Click()
{
    const QPointer<frmStatistic> self(this);
    const bool loaded = fkt_StatisticLoadStatistic() == -1;
    if (!self)
        return;
    // The title now names the file instead of the station, and Save goes off because the data came
    // from a file.
    if (loaded) {
        showTable();
        setWindowTitle(T(kTextStatisticEdit) + QLatin1Char(' ') + T(kTextStatisticFromFile) + QStringLiteral(" '")
                       + fkt_FileCompactPath(statisticTable().labFileName, 60) + QLatin1Char('\''));
        cmdSave->setEnabled(false);
    } else {
        setWindowTitle(T(kTextStatisticEdit));
    }
    setOutputButtons(loaded);
}

void frmStatistic::cmdSave_Click() { fkt_StatisticSaveStatistic(); }

void frmStatistic::cmdPrint_Click() { fkt_ReportPrintoutStatisticExt(this); }

void frmStatistic::cmdDesigner_Click() { sub_ReportStatisticDesigner(this); }

void frmStatistic::cmdQuit_Click() { unload(); }

void frmStatistic::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpStatistic); }

// The result of exec is not passed on: true does not tell whether anything was read or loaded.
bool fkt_StatisticDialogShow(QWidget* parent)
{
    ModalDialog<frmStatistic> window(DialogOwner(parent));
    window.exec();
    return true;
}

}  // namespace tormelle
