/*
 * Fills the main window with texts, keeps its status line and device list in step with the device
 * records, and carries out the commands for device search, measured data, the check before
 * parameterizing, and measurement mode. Most functions here fetch the window through mainForm()
 * and do nothing when there is none. The longer jobs are reached through ShellHooks, whose entries
 * may be empty, in which case the user is told that the function is not available. The functions
 * share state through the CommContext, AppState, AppSettings and DeviceGroup records.
 * sub_MainShowStatus is the common refresh, called after changes to the list and put off while a
 * MainStatusHold lives.
 */
#include "shell/modMain.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceReady.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "settings/modRegistry.h"
#include "shell/MainWindowLayout.h"
#include "shell/ShellHooks.h"
#include "shell/ShellIcons.h"
#include "shell/frmMain.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modWindowUse.h"
#include "toolbox/modEventPasses.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <utility>

namespace tormelle {

namespace {


/// A text by its number as it stands (German base text); false when the table lacks it.
bool BaseText(const QVariant& tag, QString* text)
{
    // A property that was never set reads as an empty string, which toInt refuses, so controls
    // without a number keep their text. The output text is written only on success, which lets
    // callers reuse one variable.
    bool ok = false;
    const int number = tag.toString().trimmed().toInt(&ok);
    if (!ok || number <= 0 || !textTable().contains(number))
        return false;
    *text = textTable().entry(number);
    return true;
}

QString Filled(int number) { return TextWith(number, appPaths().strDeviceKind); }

}  // namespace

// Ids count from 1, so id 2 gives names[1], "frmParameterize"; anything outside 1 to 15 gives an
// empty string. A further name needs the bound raised here and in sub_MainActiveFormToFront.
QString FormIdWindowName(int formId)
{
    static const char* const names[] = {"frmMain", "frmParameterize", "frmProgram", "frmMessage", "frmValidation",
                                        "frmPassword", "frmDeviceSel", "frmCurveMeas", "frmHk",
                                        "frmCurveArrayPrintout", "frmDeviceGroup", "frmRbd", "frmProtocol",
                                        "frmProtocolSearch", "frmGroupProtocol"};
    return formId >= 1 && formId <= 15 ? QString::fromLatin1(names[formId - 1]) : QString();
}

// Looks through the top-level widgets for a visible window that is neither the main window nor
// modal. Menus, popups, tool tips and splash screens are top-level widgets too and would otherwise
// count as dialogs.
bool MainModelessDialogOpen()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == mainForm() || !w->isVisible() || w->isModal() || qobject_cast<QMenu*>(w))
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
            continue;
        return true;
    }
    return false;
}

// Works from numbers stored in the controls: "tag" for the text, "tipTag" for the tool tip,
// "headerTags" for the columns of a tree. Each number is looked up with BaseText, and a control
// whose number is missing or not in the table stays as it is.
void sub_MainLoadFormTexts(QWidget* window)
{
    if (!window)
        return;
    QString text;
    if (BaseText(window->property("tag"), &text))
        window->setWindowTitle(text);
    QFont font = window->font();
    QString fontName;
    QString fontSize;
    // Entries 20 and 21 hold the font's name and its point size. The font changes only when both
    // exist, the name is not empty and the size reads as a number above 0; otherwise the window
    // keeps its own font.
    if (textTable().contains(20) && textTable().contains(21)) {
        fontName = textTable().entry(20);
        fontSize = textTable().entry(21);
        bool ok = false;
        const double size = fontSize.toDouble(&ok);
        if (!fontName.isEmpty() && ok && size > 0) {
            font.setFamily(fontName);
            font.setPointSizeF(size);
            window->setFont(font);
        }
    }
    // The search goes through all levels below the window, so controls inside group boxes and
    // other containers are reached as well.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(control)) {
            if (BaseText(label->property("tag"), &text))
                label->setText(text);
        } else if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
            const QStringList tags = tree->property("headerTags").toStringList();
            // Bounded by both the tags and the columns, because setText on a header item beyond
            // the column count would add to it. With 4 tags and 3 columns, the fourth tag is
            // ignored.
            for (int c = 0; c < tags.size() && c < tree->columnCount(); ++c)
                if (BaseText(tags[c], &text))
                    tree->headerItem()->setText(c, text);
        } else if (auto* bar = qobject_cast<QToolBar*>(control)) {
            for (QAction* action : bar->actions())
                if (BaseText(action->property("tipTag"), &text))
                    action->setToolTip(text);
        } else {
            if (BaseText(control->property("tag"), &text)) {
                if (auto* button = qobject_cast<QAbstractButton*>(control))
                    button->setText(text);
                else if (auto* box = qobject_cast<QGroupBox*>(control))
                    box->setTitle(text);
            }
            if (BaseText(control->property("tipTag"), &text))
                control->setToolTip(text);
        }
    }
    // Menu items carry the number of their text as their designed caption.
    for (QAction* action : window->findChildren<QAction*>())
        if (!action->isSeparator() && BaseText(action->text(), &text))
            action->setText(text);
    for (QMenu* menu : window->findChildren<QMenu*>())
        if (BaseText(menu->title(), &text))
            menu->setTitle(text);
}

// Unlike sub_MainLoadFormTexts this sets each control by name with its number in the code, because
// many texts need the device kind or the product title filled in, or dots added.
void sub_MainLoadMainFormTexts()
{
    frmMain* f = mainForm();
    if (!f)
        return;
    sub_MainShowStatus();
    f->setWindowIcon(ProgramIcon());
    fkt_FileSetCustomIcon(f);

    const QString product = appPaths().strProductTitle;
    f->setWindowTitle(TextWith(1010, product, appPaths().strDeviceKind));

    // The index is the button's place on the toolbar counted from 1, separators included, since
    // actions() returns them too: index 3 is buttons[2]. Places left out of the table keep their
    // tool tip, and the table must be renumbered when a button is inserted or moved.
    struct Tip { int index; QString text; };
    const Tip tips[] = {{1, fkt_SystemGetText(1040)}, {2, fkt_SystemGetText(1041)}, {3, Filled(1003)},
                        {4, Filled(1004)},           {6, fkt_SystemGetText(1019)}, {8, fkt_SystemGetText(1022)},
                        {9, fkt_SystemGetText(1021)}, {10, fkt_SystemGetText(1090)}, {12, fkt_SystemGetText(1020)},
                        {13, fkt_SystemGetText(1028)}, {14, fkt_SystemGetText(1026)}};
    const QList<QAction*> buttons = f->tbToolBar->actions();
    for (const Tip& tip : tips)
        if (tip.index - 1 < buttons.size())
            buttons[tip.index - 1]->setToolTip(tip.text);

    f->cmdParameterize->setToolTip(fkt_SystemGetText(1045));
    sub_FormatSetButtonTextFitting(f->cmdParameterize, fkt_SystemGetText(1051));
    f->cmdProperties->setToolTip(fkt_SystemGetText(1042));
    sub_FormatSetButtonTextFitting(f->cmdProperties, fkt_SystemGetText(1050));
    f->cmdDownload->setToolTip(Filled(1003));
    sub_FormatSetButtonTextFitting(f->cmdDownload, fkt_SystemGetText(1052));
    f->cmdSearchDevices->setToolTip(fkt_SystemGetText(kTextSearchDevices));
    sub_FormatSetButtonTextFitting(f->cmdSearchDevices, fkt_SystemGetText(kTextSearchDevices));
    f->cmdSetupDeviceGroup->setToolTip(fkt_SystemGetText(1043));

    // setText and setTitle replace the whole caption including an access key in it, so all
    // captions have to be set before sub_FormatSetAccessKeys runs further down.
    const QString points = QStringLiteral("...");
    f->mnuFile->setTitle(fkt_SystemGetText(1000));
    f->mnuFileNew->setText(fkt_SystemGetText(1040) + points);
    f->mnuFileOpen->setText(fkt_SystemGetText(1041) + points);
    f->mnuFileParameterize->setText(fkt_SystemGetText(1045) + points);
    f->mnuFileDownload->setText(Filled(1003));
    f->mnuFileUpload->setText(Filled(1004));
    f->mnuFileCommonDownload->setText(Filled(1037));
    f->mnuFileCommonUpload->setText(Filled(1036));
    f->mnuDeviceSearch->setText(fkt_SystemGetText(1053));
    f->mnuDeviceGroup->setText(fkt_SystemGetText(1043));
    f->mnuDeviceList->setTitle(fkt_SystemGetText(1076));
    f->mnuDeviceListReload->setText(fkt_SystemGetText(1077));
    f->mnuDeviceListSave->setText(fkt_SystemGetText(1078));
    f->mnuDeviceListLoadAnother->setText(fkt_SystemGetText(1079));
    f->mnuDeviceListSaveAs->setText(fkt_SystemGetText(1080));
    f->mnuDeviceListDelete->setText(fkt_SystemGetText(1092));
    f->mnuFileExit->setText(fkt_SystemGetText(1012));
    f->mnuEdit->setTitle(fkt_SystemGetText(1013));
    f->mnuEditGeneralSettings->setText(fkt_SystemGetText(1019));
    f->mnuEditDelete->setText(fkt_SystemGetText(1018));
    f->mnuPreview->setText(fkt_SystemGetText(1020));
    f->mnuStatistic->setText(fkt_SystemGetText(1033));
    f->mnuStatisticReset->setText(fkt_SystemGetText(1035));
    f->mnuResetPrograms->setText(fkt_SystemGetText(1034));
    f->mnuNumericTestOperation->setText(fkt_SystemGetText(1046));
    f->mnuNumericTestOperation1->setText(fkt_SystemGetText(1046));
    f->mnuMeasure->setTitle(fkt_SystemGetText(1023));
    f->mnuMeasureStart->setText(fkt_SystemGetText(1021));
    f->mnuData->setText(fkt_SystemGetText(1022));
    f->mnuData1->setText(fkt_SystemGetText(1022));
    f->mnuProtocolSearch->setText(fkt_SystemGetText(1090));
    f->mnuExportResults->setText(fkt_SystemGetText(9290));
    f->mnuProcessCapability->setText(fkt_SystemGetText(9300));
    f->mnuResultStoreBuild->setText(fkt_SystemGetText(9920));
    f->mnuMeasureConfigGraph->setText(fkt_SystemGetText(1099));
    f->mnuSpecial->setTitle(fkt_SystemGetText(1091));
    f->mnuEditScpi->setText(fkt_SystemGetText(1014));
    f->mnuMemoryInformation->setText(fkt_SystemGetText(1032));
    f->mnuWriteLogFile->setText(fkt_SystemGetText(1038));
    f->mnuHelp->setTitle(fkt_SystemGetText(1025));
    f->mnuHelpContents->setText(fkt_SystemGetText(1026));
    f->mnuProgramInfo->setText(fkt_SystemGetText(1028));
    f->mnuReadMe->setText(fkt_SystemGetText(1031));
    f->mnuSoftwareUpdate->setText(fkt_SystemGetText(1039));
    f->mnuDeviceListClick->setTitle(fkt_SystemGetText(1024));
    f->mnuParameterize->setText(fkt_SystemGetText(1045));
    f->mnuDownload->setText(Filled(1003));
    f->mnuUpload->setText(Filled(1004));
    f->mnuDelete->setText(fkt_SystemGetText(1018));
    f->mnuProperties->setText(fkt_SystemGetText(1042));
    f->mnuDeviceListDelete1->setText(fkt_SystemGetText(1024) + QLatin1Char(' ') + fkt_SystemGetText(1092));
    // Alt with a letter reaches every menu and entry: the keys are chosen for the texts of this language.
    sub_FormatSetAccessKeys(f->menuBar()->actions());
    sub_FormatSetAccessKeys(f->mnuDeviceListClick->actions());

    const QStringList headers = {fkt_SystemGetText(1063), fkt_SystemGetText(1064),
                                 fkt_SystemGetText(kTextIpAddress), Filled(1065),
                                 fkt_SystemGetText(1066), fkt_SystemGetText(4051)};
    f->lvwDeviceList->setHeaderLabels(headers);
    // The columns shown take the room of their captions in this language.
    for (int c = 0; c < headers.size(); ++c)
        if (!f->lvwDeviceList->isColumnHidden(c))
            sub_ToolsListViewAutoSize(f->lvwDeviceList, c + 1, kListViewAutoSizeUseHeader);

    for (int g = 0; g < kGroupCount; ++g)
        sub_FormatSetButtonTextFitting(f->cmdMain[g], fkt_SystemGetText(GroupTable()[g].captionNumber));
    f->cmdQuitMeasmode->setText(fkt_SystemGetText(3002));
}

// The search button has its own switch so that a caller can keep it usable while everything else
// is locked. Properties, parameterize and download additionally need at least one row: with an
// empty list they stay disabled even when enabled is true.
void sub_MainEnableControls(bool enabled, bool searchEnabled)
{
    frmMain* f = mainForm();
    if (!f)
        return;
    ProcessPendingEvents();
    // Read after the pending events have run, because they may have added or removed rows.
    const bool rows = f->deviceRowCount() > 0;
    for (QPushButton* button : {f->cmdProperties, f->cmdParameterize, f->cmdDownload})
        button->setEnabled(rows && enabled);
    ProcessPendingEvents();
    f->frmOutlook->setEnabled(enabled);
    for (QLabel* text : f->labMainDetailText)
        text->setEnabled(enabled);
    f->lvwDeviceList->setEnabled(enabled);
    f->cmdSetupDeviceGroup->setEnabled(enabled);
    f->cmdSearchDevices->setEnabled(searchEnabled);
    sub_FormatEnableMainToolbar(f, enabled);
    ProcessPendingEvents();
}

namespace {

// The number of MainStatusHold objects alive. Holds may nest, and the status is refreshed only
// when the count is back at 0.
int g_statusHolds = 0;
// Set when a refresh was asked for during a hold. It remembers that there was one, not how many.
bool g_statusWaiting = false;

}  // namespace

MainStatusHold::MainStatusHold() { ++g_statusHolds; }

// The last hold to end makes up for the refreshes put off. With two nested holds and three calls
// of sub_MainShowStatus, the inner end changes nothing and the outer end refreshes once. The count
// is tested first, so an inner end does not clear the flag, and the flag is cleared before the
// call.
MainStatusHold::~MainStatusHold()
{
    if (--g_statusHolds == 0 && std::exchange(g_statusWaiting, false))
        sub_MainShowStatus();
}

// Rebuilds everything that depends on the number of rows: the two status panels, the tips in place
// of an empty list, and the group button. It also changes data, since an empty list ends the
// device group.
void sub_MainShowStatus()
{
    if (g_statusHolds > 0) {
        g_statusWaiting = true;
        return;
    }
    frmMain* f = mainForm();
    if (!f)
        return;
    f->lvwDeviceList->setSortingEnabled(false);
    const int n = f->deviceRowCount();
    f->sbPanel[1]->setText(MainDeviceCountText(n));
    if (n == 0) {
        sub_MainShowInfoText(true);
        f->sbPanel[0]->setText(fkt_SystemGetText(7272));
    } else {
        int reserved = 0;
        const DeviceList& devices = deviceList();
        // Bounded by the capacity as well as by the row count, so that a list with more rows than
        // slots does not read past the last slot.
        for (int i = 0; i < n && i < devices.capacity(); ++i)
            if (devices.slot(i).blnReserved)
                ++reserved;
        f->sbPanel[0]->setText(MainStatusText(n, linkTransport().sharesStations(), reserved,
                                              f->timMessbetriebAutoStart->isActive(), appState().intMeasModeCountdown));
        sub_MainShowInfoText(false);
    }
    DeviceGroup& group = deviceGroup();
    // A group cannot outlive its devices: without rows its mode is switched off and its members
    // are dropped. This comes before the caption and colour below, which are derived from these
    // two values.
    if (n == 0) {
        f->cmdSetupDeviceGroup->hide();
        group.bytGroupActive = 0;
        group.setMemberCount(0);
    } else {
        f->cmdSetupDeviceGroup->show();
    }
    const bool active = group.bytGroupActive == 1;
    f->cmdSetupDeviceGroup->setText(DeviceGroupButtonCaption(active, group.bytMemberCount));
    // Starts from the palette of a neighbouring button rather than from the group button's own, so
    // that the light green disappears again as soon as the group is no longer active.
    QPalette palette = f->cmdParameterize->palette();
    if (active)
        palette.setColor(QPalette::Button, QColor(192, 255, 192));
    f->cmdSetupDeviceGroup->setPalette(palette);
}

// Shows or hides the box of introductory tips. The text is built anew at each showing, so it
// follows the current language and device kind.
void sub_MainShowInfoText(bool visible)
{
    frmMain* f = mainForm();
    if (!f)
        return;
    QTextEdit* box = f->rtfText;
    box->setVisible(visible);
    // The tips are written when they show (a list with rows hides them at every start): a hidden box
    // holds none.
    if (!visible) {
        if (!box->document()->isEmpty())
            box->clear();
        return;
    }
    box->clear();
    QTextCursor cursor(box->document());
    const QString kind = appPaths().strDeviceKind;
    // Appends one piece at the cursor with its own format; headings are bold and underlined. The
    // program's line break is turned into "\n", which the text cursor takes as the start of a new
    // paragraph.
    auto write = [&](bool heading, double size, const QString& text) {
        QTextCharFormat format;
        format.setFontWeight(heading ? QFont::Bold : QFont::Normal);
        format.setFontUnderline(heading);
        format.setFontPointSize(size);
        format.setForeground(QColor(0, 0, 0));
        cursor.insertText(QString(text).replace(kLineBreak, QStringLiteral("\n")), format);
    };
    const QString br = kLineBreak;
    write(true, 10, fkt_SystemGetText(7667) + br);
    write(false, 9, br + TextWith(7668, kind) + br + br);
    write(true, 9, fkt_SystemGetText(7669) + br + br);
    write(false, 9, QStringLiteral("* ") + TextWith(7670, kind) + br + br);
    write(true, 9, fkt_SystemGetText(7671) + br + br);
    write(false, 9, QStringLiteral("* ") + TextWith(7672, kind) + br + QStringLiteral("* ") + TextWith(7673, kind, kind)
                        + br + br);
    write(false, 9, TextWith(7677, appPaths().strProductTitle));
    // Writing leaves the cursor at the end of the text; moving it to the start makes the box show
    // its first lines.
    cursor.movePosition(QTextCursor::Start);
    box->setTextCursor(cursor);
}

// With show false the text is ignored and the tips box is hidden and emptied; otherwise the text
// goes to the window's info line.
void sub_MainShowSearchInfo(bool show, const QString& text)
{
    frmMain* f = mainForm();
    if (!f)
        return;
    if (!show) {
        sub_MainShowInfoText(false);
        return;
    }
    f->setInfoLine(text);
}

// Fits the list to the way stations are addressed, so it has to run again whenever the interface
// may have changed. The timer for shared stations is started or stopped along with it.
void sub_MainSetDeviceListColumns()
{
    frmMain* f = mainForm();
    if (!f)
        return;
    for (int c = 0; c < kDeviceListColumns; ++c)
        f->sizeDeviceColumn(c);
    // The column of the other interface's address has no width (a hidden column: the header keeps
    // a minimum width for the shown ones).
    const int hidden = linkTransport().addressing() == StationAddressing::Ip ? kColAddress : kColIp;
    // Sets every column, not only the hidden one, so that the address column hidden for the
    // previous interface comes back.
    for (int c = 0; c < kDeviceListColumns; ++c)
        f->lvwDeviceList->setColumnHidden(c, c == hidden);
    deviceListView().intHiddenColumn = hidden;
    if (linkTransport().sharesStations())
        f->timEthernetDeviceEnable->start();
    else
        f->timEthernetDeviceEnable->stop();
}

// One button both starts and cancels the search, and its caption tells which is meant. While the
// starting call is still inside the bus search, a second call finds the cancel caption and takes
// the other branch. intWaitAnswers links the two: -1 while the bus search runs, 0 when it is to
// end or has ended.
void sub_MainSearchDevices(bool extended)
{
    frmMain* f = mainForm();
    if (!f)
        return;
    ShellHooks& hooks = shellHooks();
    CommContext& comm = commContext();
    AppSettings& settings = appSettings();
    // The extended search tries other line settings; a cancel with nothing found puts back those of
    // before the search.
    static int16_t savedBlockcheck = 0;
    // These are static because the cancel arrives in a different call from the one that saved the
    // settings. The initial values stand only until the first bus search is confirmed.
    static int16_t savedBaudrate = 5;
    static int16_t savedDataformat = 0;

    if (fkt_SerialInitInterface(kTimingSearch, -1) != 1)
        return;
    // Stations on a bus are found by scanning its addresses, stations with an IP address in the
    // Ethernet search.
    const bool busSearch = linkTransport().addressing() == StationAddressing::Bus;
    if (f->cmdSearchDevices->text() != fkt_SystemGetText(kTextCancel)) {
        if (busSearch) {
            // Tested before the question and the deletion, so the device list is not lost when no
            // search can follow.
            if (!hooks.searchSerialDevices) {
                sub_MainNotAvailable(PlainCaption(fkt_SystemGetText(kTextSearchDevices)));
                return;
            }
            QString question = extended ? fkt_SystemGetText(1074) : TextWith(1060, appPaths().strDeviceKind);
            // With group members present the question gains a further paragraph, since the search
            // also ends the group.
            if (deviceGroup().bytMemberCount > 0)
                question += kLineBreak + kLineBreak + fkt_SystemGetText(1096);
            if (uiServices().msgBox(question, vbInformation | vbYesNo, fkt_SystemGetText(1061)) == vbNo)
                return;
            // Taken before the search starts, because the extended search tries other values in
            // the same settings.
            savedBlockcheck = settings.intBlockcheck;
            savedBaudrate = settings.intBaudrate;
            savedDataformat = settings.intDataformat;
            // From here on the old list is given up: the group is left first, while its devices
            // still exist, then the records, the view and the status are emptied in turn.
            sub_DeviceLeaveGroupMode();
            sub_DataDeleteAllDevices();
            appState().bDeviceListChanged = true;
            sub_RegistrySaveSetting(QStringLiteral("MessageTarventisCommunicationCounter"), QStringLiteral("1"));
            f->prgProgressBar->setRange(0, 99);
            f->prgProgressBar->setValue(0);
            deviceListView().clear();
            f->redrawDeviceList();
            sub_MainShowStatus();
            comm.intReportTimeouts = 0;
            comm.intWaitAnswers = -1;
            f->prgProgressBar->show();
            // Must come before the search is called, since this caption is what makes the next
            // click a cancel.
            sub_FormatSetButtonTextFitting(f->cmdSearchDevices, fkt_SystemGetText(kTextCancel));
            hooks.searchSerialDevices(extended);
        } else {
            if (!hooks.showEthernetSearch) {
                sub_MainNotAvailable(PlainCaption(fkt_SystemGetText(kTextSearchDevices)));
                return;
            }
            hooks.showEthernetSearch();
        }
        sub_MainSetDeviceListColumns();
        uiServices().setBusyCursor(false);
        // Marks the search as over, so that the common end below does not return early and the
        // button, cursor and progress bar are reset.
        comm.intWaitAnswers = 0;
    } else {
        if (uiServices().msgBox(fkt_SystemGetText(1062), vbQuestion | vbYesNo, fkt_SystemGetText(1061)) == vbYes) {
            comm.intWaitAnswers = 0;
            // Earlier line settings return only if the extended search found nothing. If it found
            // a device, the current settings are kept, as they may be the ones that device answers
            // to.
            if (extended && deviceList().bytCount == 0) {
                settings.intBlockcheck = savedBlockcheck;
                settings.intBaudrate = savedBaudrate;
                settings.intDataformat = savedDataformat;
            }
            // Resetting the button and the progress bar is left to the call that started the
            // search, which is still running and gets there once the search returns.
            return;
        }
    }
    sub_MainShowStatus();
    // Not 0 here means the user declined to cancel and the search goes on, so the cancel caption
    // and the progress bar must stay.
    if (comm.intWaitAnswers != 0)
        return;
    uiServices().setBusyCursor(false);
    f->unsetCursor();
    f->prgProgressBar->hide();
    sub_FormatSetButtonTextFitting(f->cmdSearchDevices, fkt_SystemGetText(kTextSearchDevices));
    comm.intReportTimeouts = 0;
}

// Opens the measured-data window, with or without a selected device. A negative slot means no
// selection: it is still stored as the current device, but nothing is checked or sent.
void sub_MainShowMeasdataWindow()
{
    ShellHooks& hooks = shellHooks();
    if (!hooks.showMeasdata) {
        sub_MainNotAvailable(PlainCaption(fkt_SystemGetText(1022)));
        return;
    }
    const int16_t slot = fkt_DataGetSelectedDeviceIndex(false);
    commContext().intCurrentDevice = slot;
    if (slot >= 0) {
        const DeviceSlot& station = deviceList().slot(slot);
        // Tests one bit only: 0x81 has it set and is refused with a message, 0x7F does not and
        // passes.
        if ((station.intTormP4 & 0x80) != 0) {
            const QString kind = appPaths().strDeviceKind;
            uiServices().msgBox(TextWith(7557, kind, kind), vbExclamation, TextWith(7558, kind));
            return;
        }
        // The command is sent only when the interface could be set up. The window opens either
        // way, and the result of the command is not looked at.
        if (fkt_SerialInitInterface(kTimingTransfer, 0) == 1) {
            uiServices().setBusyCursor(true);
            fkt_SerialSendCommand(slot, QStringLiteral("MEFR! 1"), -1);
            uiServices().setBusyCursor(false);
        }
    }
    hooks.showMeasdata();
}

// Runs the steps before parameterizing in order: device information, readiness, firmware notice,
// the limit on intTormP5, basic settings. The first that fails ends the run with -1; 1 means that
// parameterizeInit has been called for the slot.
int16_t fkt_MainCheckDeviceVersion(int16_t slot)
{
    ShellHooks& hooks = shellHooks();
    CommContext& comm = commContext();
    comm.intReportTimeouts = -1;
    comm.intMultiAnswerOk = 0;
    // All four hooks are checked before the first is used, so the sequence is not broken off
    // halfway for want of one.
    if (!hooks.dataReadDeviceInfo || !hooks.dataCheckDeviceReady || !hooks.dataReadBasicSettings
        || !hooks.parameterizeInit) {
        sub_MainNotAvailable(PlainCaption(fkt_SystemGetText(1045)));
        return -1;
    }
    // The readiness check runs only after the device information was read successfully, as ||
    // stops at the first failure.
    if (hooks.dataReadDeviceInfo(slot) != 1 || hooks.dataCheckDeviceReady(slot) != 1)
        return -1;
    const DeviceSlot& station = deviceList().slot(slot);
    const QString kind = appPaths().strDeviceKind;
    if (!fkt_DeviceFirmwareNoticeAllows(slot))
        return -1;
    // The limit is 7 itself: a value of 6 goes on, 7 and above is refused. It is tested after
    // dataReadDeviceInfo has run for this slot.
    if (station.intTormP5 >= 7) {
        uiServices().msgBox(TextWith(7557, kind, kind), vbExclamation, TextWith(7558, kind));
        return -1;
    }
    if (hooks.dataReadBasicSettings(slot) != 1)
        return -1;
    uiServices().setBusyCursor(false);
    hooks.parameterizeInit(slot);
    return 1;
}

// Raises the visible window that belongs to the active form id. Id 1 is the main window, which is
// not to be put in front of its own dialogs, so the range starts at 2. raise() changes the
// stacking order but does not give the window the focus.
void sub_MainActiveFormToFront()
{
    const int id = appState().bytActiveFormId;
    if (id < 2 || id > 15)
        return;
    const QString name = FormIdWindowName(id);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0 && w->isVisible())
            w->raise();
}

// Locks the controls, starts measurement mode through its hook and unlocks them again.
void sub_MainSwitchMeasMode(int16_t reportTimeouts)
{
    TrapErrorsVoid("sub_MainSwitchMeasMode", [&] {
        sub_MainEnableControls(false, false);
        commContext().intReportTimeouts = reportTimeouts;
        // The opposite of reportTimeouts: 0 gives -1, any other value gives 0.
        commContext().intMultiAnswerOk = reportTimeouts == 0 ? -1 : 0;
        if (shellHooks().startMeasMode)
            shellHooks().startMeasMode(-1, 0);
        else
            sub_MainNotAvailable(PlainCaption(fkt_SystemGetText(1021)));
        sub_MainShowStatus();
    }, TrapOptions{.report = false});
    // Stands outside the trapped block, so an error that ends the block early does not leave the
    // window locked.
    sub_MainEnableControls(true, true);
}

}  // namespace tormelle
