// The print options of the protocol viewers and the protocol viewer's print button offscreen: the
// dialogs' loads, enable rules, OK and Cancel against the registry store; the page, list and
// curve-array prints into PDFs through the report control's options hook, their failures and the
// viewer as it is afterwards. With TORMELLE_SCREENSHOT_DIR set the PDFs, the dialogs and
// print_messages.txt (what the message box and the error reporter received) are left there.

#include "ProtocolFixtures.h"
#include "../reports/StandInWindows.h"
#include "../toolbox/WindowChecks.h"
#include "common/LayoutAudit.h"
#include "common/PrintoutDefaults.h"
#include "common/ReportLayoutAudit.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "graph/CWGraph.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocol.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/frmProtocolPrintout.h"
#include "protocols/modProtocolPrint.h"
#include "cycledata/modMeasDataBits.h"
#include "records/AppSettings.h"
#include "records/CurveArrayHeader.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "records/ProtocolHeader.h"
#include "reportengine/ReportEngine.h"
#include "reportengine/ReportPictures.h"
#include "reports/modReportJob.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// SetUp deletes these names from the settings store, so that for them a test sees the dialogs'
// defaults, whatever a test before it in the same process stored.
const char* const kPrintoutValues[] = {
    "PrintoutProtocolPageType", "PrintoutProtocolSelection", "PrintoutProtocolEnvelope", "PrintoutProtocolTrend",
    "PrintoutProtocolAutozoom", "PrintoutProtocolSaveDescription", "PrintoutProtocolDescription",
    "PrintoutGroupProtocolPageType", "PrintoutGroupProtocolSelection", "PrintoutGroupProtocolSaveDescription",
    "PrintoutGroupProtocolDescription", "PrintoutProtocolDestination", "PrintoutProtocolListDestination"};

QString Stored(const char* name) { return fkt_RegistryGetSetting(QLatin1String(name), QStringLiteral("<none>")); }
void Store(const char* name, const QString& value) { sub_RegistrySaveSetting(QLatin1String(name), value); }

/// Answers the next print-options dialog of type D once it is shown: `edit` fills it, then OK or Cancel.
template <typename D>
void AnswerOptions(bool ok, std::function<void(D&)> edit = {})
{
    // The zero timer fires in the next event loop that runs, which is the modal dialog's own. So
    // this has to be called before the click that opens the dialog, since that click does not come
    // back until the dialog is answered. It fires once: if no visible dialog of type D exists at
    // that moment, nothing is answered.
    QTimer::singleShot(0, [ok, edit] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
                if (edit)
                    edit(*d);
                (ok ? d->cmdOk : d->cmdCancel)->click();
                // Leaves the loop at once: the click ends the dialog, and one call answers one
                // dialog.
                return;
            }
    });
}

/// Part numbers 0001 to n (with the prefix).
QStringList Parts(int n, const char* prefix = "")
{
    // Four digits with leading zeros: Parts(2, "G-") gives G-0001 and G-0002. The equal width
    // keeps one number from being part of another, which the tests' contains checks rely on.
    QStringList parts;
    for (int k = 1; k <= n; ++k)
        parts << QLatin1String(prefix) + QStringLiteral("%1").arg(k, 4, 10, QLatin1Char('0'));
    return parts;
}

// Gives each test a data folder of its own, records ready for the protocol writer, an emptied set
// of print settings and recorders in place of message boxes and error reports. A typical test
// writes protocols, opens the viewer on them, names a PDF with IntoPdf, prints through the button
// with Print and then reads the page texts from the report engine. Most of what it touches is
// process-wide, so TearDown has to take the viewer, the reporter, the services and the hooks away
// again.
class ProtocolPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + QStringLiteral("/Data");
        QDir().mkpath(data);
        PrepareProtocolWriter(data);
        // PrepareProtocolWriter assigns the data bits, so the curve and window bits can be added
        // only after it; in the other order they would be overwritten.
        measStationState().arrDataBits(0) |= kDataCurve | kDataWindowSettings | kDataWindowResults;
        deviceList().slot(0).bytDataCollectIO = 3;
        deviceList().slot(0).bytDataCollectNIO = 3;
        // The fixture does not own the services; it keeps a pointer to look at the recorded boxes
        // and modal forms, and TearDown uninstalls them.
        ui = &PrepareSearchWindow();
        appSettings().strCompany = QStringLiteral("Acme");
        for (const char* name : kPrintoutValues)
            sub_RegistryDeleteValue(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Settings"), QLatin1String(name));
        resetPrintoutOptions();
        resetReportEngine();
        resetReportPictures();
        resetErrorInfo();
        // Text and number are appended together, so reports[k] and numbers[k] belong to the same
        // error. The reporter holds this fixture's address and must be replaced before the fixture
        // goes.
        setErrorReporter([this](const QString& message, int32_t number, int16_t) {
            reports << message;
            numbers << number;
        });
    }
    void TearDown() override
    {
        // The viewer goes first, while the reporter, the services and the hooks it may still call
        // are in place. With no viewer open the pointer is null and the delete does nothing.
        delete frmProtocol::instance();
        setErrorReporter({});
        setUiServices(nullptr);
        // The hooks set by the tests capture the fixture or a test's local variables; left
        // installed, a later print would call into objects that no longer exist.
        ReportEngine::setOptionsDialogHook({});
        ReportEngine::setPreviewHook({});
        intTextOffset() = kTextOffsetEnglish;
        QLocale::setDefault(QLocale::c());
    }

    static void German(bool on)
    {
        // The program's texts and the report engine each have a language setting of their own.
        // Both are switched together, otherwise a German dialog would go with an English report.
        intTextOffset() = on ? 0 : kTextOffsetEnglish;
        reportEngine().setLanguage(on ? 0 : 1);
    }

    /// The report control's destination dialog answers with a PDF file of that name.
    void IntoPdf(const QString& name)
    {
        pdf = dir.path() + QLatin1Char('/') + name;
        // Removes a file of an earlier print with the same name, so that a later check for the
        // file sees the result of this job alone.
        QFile::remove(pdf);
        optionsShown = 0;
        ReportEngine::setOptionsDialogHook([this](ReportPrintOptions& options) {
            ++optionsShown;
            options.destination = kReportDestPdf;
            options.pdfFile = pdf;
            // Zero lets the job go on. Tests of failures install a hook that returns an error code
            // here instead, which ends the job at the destination dialog.
            return 0;
        });
    }
    void KeepPdf(const QString& name) const
    {
        const QString shots = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
        if (shots.isEmpty())
            return;
        QDir().mkpath(shots);
        // QFile::copy does not overwrite an existing file, so the copy of an earlier run is
        // removed first.
        QFile::remove(QDir(shots).filePath(name));
        QFile::copy(pdf, QDir(shots).filePath(name));
    }

    /// A protocol by the writer with part number `part`, of station `station`.
    QString Write(const QString& part, const QString& station = QStringLiteral("Press 1"),
                  const QString& time = QStringLiteral("15.03.2024 10:00:00"))
    {
        // The station name comes from the device slot, not from an argument of the writer, so it
        // has to be set before the write. The folder is 2024/0515 whatever `time` says: that is
        // the day at which the search's clock stands, while the default measurement time is in
        // March. With 200 points and no step the raw X values run from 5 to 1000.
        deviceList().slot(0).strCaption = station;
        return WriteCycleProtocol(data + QStringLiteral("/2024/0515/Door/") + part + QStringLiteral(".qpo"), QStringLiteral("IO"),
                                  QStringLiteral("Door"), QStringLiteral("K07"), part, 200, 0, time);
    }

    /// The viewer with one row per path (the path in column 12), row k with part number `parts[k]`.
    frmProtocol* Viewer(const QStringList& parts, const QStringList& paths)
    {
        // Writing the files left the cycle record filled. Clearing it here means that a later look
        // at the record sees what the viewer loaded and not what the last Write put there.
        resetMeasCycleData();
        frmProtocol* v = frmProtocol::Load(nullptr);
        // `paths` may be shorter than `parts`: value(k) then gives an empty path, which is enough
        // for the list prints, as they work from the rows. The minutes wrap at 60, so row 61 has
        // minute 00 again.
        for (int k = 0; k < parts.size(); ++k)
            v->rows()->addRow({QStringLiteral("IO"), QStringLiteral("15.05.2024 10:%1:00").arg(k % 60, 2, 10, QLatin1Char('0')),
                               QStringLiteral("Door"), QStringLiteral("K07"), parts[k], QStringLiteral("Rivet"),
                               QStringLiteral("2"), QStringLiteral("Press 1"), QString(), QStringLiteral("12345678"),
                               QString(), paths.value(k)},
                              false);
        v->show();
        return v;
    }
    // Rows count from 1 here, and r - 1 turns them into model rows. The old selection is cleared
    // first, so Select(v, {2, 5}) leaves exactly the second and the fifth row selected.
    static void Select(frmProtocol* v, std::initializer_list<int> rowsFromOne)
    {
        QItemSelectionModel* s = v->lvwProtocols->selectionModel();
        s->clearSelection();
        for (int r : rowsFromOne)
            s->select(v->rows()->index(r - 1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    /// The viewer of n protocols written by the writer (parts 0001 on), showing row `shown` (from 1).
    frmProtocol* ViewerShowing(int n, int shown)
    {
        QStringList paths;
        for (const QString& part : Parts(n))
            paths << Write(part);
        frmProtocol* v = Viewer(Parts(n), paths);
        Select(v, {shown});
        // Calls the timer's slot directly instead of waiting for a tick. The slot takes up the
        // changed selection, so that on return the cycle record holds the protocol of row `shown`.
        v->timProtocolTimer_Timer();
        return v;
    }
    /// The print button with the options dialog set to the kind and selection.
    void Print(frmProtocol* v, const char* kind, bool all)
    {
        // The answer is queued before the click, because the click opens the modal options dialog
        // and runs the job. It returns when the job is over, so a caller can look at pages,
        // reports and buttons straight away. `kind` is the object name of the radio button to
        // choose.
        AnswerOptions<frmProtocolPrintout>(true, [kind, all](frmProtocolPrintout& d) {
            d.findChild<QRadioButton*>(QLatin1String(kind))->setChecked(true);
            (all ? d.optAllProtocols : d.optMarkedProtocols)->setChecked(true);
        });
        v->cmdHardcopy->click();
    }

    static QStringList Pages() { return reportEngine().pageTexts(); }

    QTemporaryDir dir;
    QString data;
    // Target of the current print: IntoPdf sets it, the options hook hands it to the report engine
    // and KeepPdf copies from it.
    QString pdf;
    // Counts how often a print job asked for its destination. Zero after a print means that no job
    // got that far; tests reset it before such a check.
    int optionsShown = 0;
    RecordingUiServices* ui = nullptr;
    QStringList reports;
    QList<int32_t> numbers;
};

}  // namespace

// ---- The dialogs ------------------------------------------------------------------------------------

TEST_F(ProtocolPrint, DialogsWithNothingStoredOpenAtTheirDefaults)
{
    for (bool german : {false, true}) {
        German(german);
        frmProtocolPrintout d;
        d.show();
        EXPECT_TRUE(d.optPrintPage->isChecked());
        EXPECT_TRUE(d.optMarkedProtocols->isChecked());
        EXPECT_TRUE(d.chkPrintEnvelope->isChecked());
        EXPECT_TRUE(d.chkPrintTrend->isChecked());
        EXPECT_TRUE(d.chkSaveDescription->isChecked());
        EXPECT_FALSE(d.chkAutozoom->isChecked());
        EXPECT_EQ(d.txtDescription->toPlainText(), german ? QStringLiteral("Bitte eingeben ...") : QStringLiteral("Please enter ..."));
        EXPECT_EQ(d.txtName->text(), QStringLiteral("Tester"));
        // The designer button stays hidden unless the application setting bytDesigner switches it
        // on, as the designer test does.
        EXPECT_FALSE(d.cmdDesigner->isVisible());
        EXPECT_EQ(d.windowTitle(), german ? QStringLiteral("Protokolle Drucken") : QStringLiteral("Printout Protocols"));
        EXPECT_EQ(d.optPrintArray->text(), german ? QStringLiteral("Kurvenschar") : QStringLiteral("Curve Array"));
        EXPECT_EQ(d.cmdOk->text(), german ? QStringLiteral("Weiter") : QStringLiteral("Next"));
        EXPECT_TRUE(d.cmdOk->isDefault());
        EXPECT_FALSE(d.cmdCancel->isDefault());
        // With no close button in the title bar and Escape ignored, OK and Cancel are the ways
        // out, so a caller always gets one of the two answers.
        EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
        // Escape does nothing.
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        DumpWindow(&d, german ? QStringLiteral("printout_defaults_de") : QStringLiteral("printout_defaults"));
    }
    German(false);
    frmGroupProtocolPrintout g;
    g.show();
    EXPECT_EQ(g.windowTitle(), QStringLiteral("Printout Group Protocols"));
    EXPECT_TRUE(g.optPrintPage->isChecked());
    EXPECT_TRUE(g.optMarkedProtocols->isChecked());
    EXPECT_TRUE(g.chkSaveDescription->isChecked());
    EXPECT_EQ(g.txtDescription->toPlainText(), QStringLiteral("Please enter ..."));
    // The group dialog does not have these controls at all; they are not just hidden or disabled,
    // so a search by name finds nothing.
    for (const char* absent : {"chkPrintEnvelope", "chkPrintTrend", "optPrintArray", "chkAutozoom"})
        EXPECT_EQ(g.findChild<QWidget*>(QLatin1String(absent)), nullptr) << absent;
    // The two dialogs differ here: Enter confirms the protocol dialog but cancels the group
    // dialog.
    EXPECT_TRUE(g.cmdCancel->isDefault());
    EXPECT_FALSE(g.cmdOk->isDefault());
    QTest::keyClick(&g, Qt::Key_Escape);
    EXPECT_TRUE(g.isVisible());
    EXPECT_FALSE(g.cmdDesigner->isVisible());
    DumpWindow(&g, QStringLiteral("printout_group_defaults"));
}

// Stores the same text as kind and as selection and checks what both dialogs make of it. As a
// kind, 1 is the page and 2 the list; 3, 0 and -7 end at the last option, which is the curve array
// in the protocol dialog and the list in the group dialog, where no array exists. As a selection,
// 0 means the marked rows, and the other numbers of the table mean all rows.
TEST_F(ProtocolPrint, StoredKindsAndSelectionsChooseTheOptions)
{
    struct Case {
        const char* stored;
        const char* protocolKind;  // option of the protocol dialog
        const char* groupKind;     // option of the group dialog
    };
    // A stored value that is no number counts as its default.
    const Case cases[] = {{"1", "optPrintPage", "optPrintPage"}, {"2", "optPrintList", "optPrintList"},
                          {"3", "optPrintArray", "optPrintList"}, {"0", "optPrintArray", "optPrintList"},
                          {"-7", "optPrintArray", "optPrintList"}, {"x", "optPrintPage", "optPrintPage"},
                          {"", "optPrintPage", "optPrintPage"}};
    for (const Case& c : cases) {
        Store("PrintoutProtocolPageType", QLatin1String(c.stored));
        Store("PrintoutGroupProtocolPageType", QLatin1String(c.stored));
        Store("PrintoutProtocolSelection", QLatin1String(c.stored));
        Store("PrintoutGroupProtocolSelection", QLatin1String(c.stored));
        // The numbers other than 0 choose all rows, -7 included. "x" and the empty text are no
        // numbers, so the default of 0, the marked rows, applies.
        const bool all = QByteArray(c.stored) != "0" && QByteArray(c.stored) != "x" && QByteArray(c.stored) != "";
        // The settings are read while the dialog is constructed: it is made anew after each store
        // and checked without being shown.
        frmProtocolPrintout p;
        EXPECT_TRUE(p.findChild<QRadioButton*>(QLatin1String(c.protocolKind))->isChecked()) << c.stored;
        EXPECT_EQ(p.optAllProtocols->isChecked(), all) << c.stored;
        EXPECT_EQ(p.optMarkedProtocols->isChecked(), !all) << c.stored;
        frmGroupProtocolPrintout g;
        EXPECT_TRUE(g.findChild<QRadioButton*>(QLatin1String(c.groupKind))->isChecked()) << c.stored;
        EXPECT_EQ(g.optAllProtocols->isChecked(), all) << c.stored;
    }
    Store("PrintoutProtocolEnvelope", QStringLiteral("0"));
    // Text that is no number falls back to the default, which is ticked for the trend box, whereas
    // the stored 0 above unticks the envelope box.
    Store("PrintoutProtocolTrend", QStringLiteral("junk"));
    frmProtocolPrintout p;
    EXPECT_FALSE(p.chkPrintEnvelope->isChecked());
    EXPECT_TRUE(p.chkPrintTrend->isChecked());
}

TEST_F(ProtocolPrint, EnableRulesFollowTheChosenKind)
{
    frmProtocolPrintout p;
    struct Rule {
        // One flag can stand for several controls: `description` covers the text, its label and
        // the save box, and `graphBoxes` covers the envelope and trend boxes.
        QRadioButton* option;
        bool description, graphBoxes, autozoom;
    };
    // The page option is checked when the dialog opens, so it comes last. Placed first, setting it
    // would change nothing and the pass would test just the opening state.
    const Rule rules[] = {{p.optPrintList, false, false, false}, {p.optPrintArray, true, true, false},
                          {p.optPrintPage, true, true, true}};
    for (const Rule& r : rules) {
        r.option->setChecked(true);
        EXPECT_EQ(p.txtDescription->isEnabled(), r.description) << qPrintable(r.option->objectName());
        EXPECT_EQ(p.labDescription->isEnabled(), r.description);
        EXPECT_EQ(p.chkSaveDescription->isEnabled(), r.description);
        EXPECT_EQ(p.chkPrintEnvelope->isEnabled(), r.graphBoxes);
        EXPECT_EQ(p.chkPrintTrend->isEnabled(), r.graphBoxes);
        EXPECT_EQ(p.chkAutozoom->isEnabled(), r.autozoom);
    }
    frmGroupProtocolPrintout g;
    g.optPrintList->setChecked(true);
    EXPECT_FALSE(g.txtDescription->isEnabled());
    EXPECT_FALSE(g.chkSaveDescription->isEnabled());
    g.optPrintPage->setChecked(true);
    EXPECT_TRUE(g.txtDescription->isEnabled());
    EXPECT_TRUE(g.labDescription->isEnabled());

    // The description holds at most 110 characters.
    p.txtDescription->setPlainText(QString(150, QLatin1Char('d')));
    // The limit holds for text set by the program as well: of the 150 characters put in, the rest
    // past the limit is cut off.
    EXPECT_EQ(p.txtDescription->toPlainText().size(), PrintoutOptionsDialog::kDescriptionLength);
}

TEST_F(ProtocolPrint, ADescriptionLeftAtItsDefaultPrintsEmptyInTheUsersLanguage)
{
    // The default "Please enter ..." as another language kept it: shown in the user's language, printed empty.
    test::ForEachKeptDefaultDescription([](const QString& kept, const QString& shown) {
        // The flag has to be stored with the text: with the save box off, a dialog opens with an
        // empty description even if an older text is still in the store.
        sub_RegistrySaveSetting(QStringLiteral("PrintoutProtocolSaveDescription"), QStringLiteral("1"));
        sub_RegistrySaveSetting(QStringLiteral("PrintoutProtocolDescription"), kept);
        frmProtocolPrintout p;
        EXPECT_EQ(p.txtDescription->toPlainText(), shown);
        p.cmdOk->click();
        EXPECT_EQ(printoutOptions().strDescription, QString());
    });
}

TEST_F(ProtocolPrint, OkKeepsTheChoicesAndCancelChangesNothing)
{
    {
        // The dialog lives in a block of its own, so the checks below see what outlasts it: the
        // global print options and the stored values.
        frmProtocolPrintout p;
        p.optPrintArray->setChecked(true);
        p.optAllProtocols->setChecked(true);
        p.chkPrintEnvelope->setChecked(false);
        p.chkAutozoom->setChecked(true);
        p.txtName->setText(QStringLiteral("Maria"));
        p.txtDescription->setPlainText(QStringLiteral("Line 7"));
        p.cmdOk->click();
    }
    // This is a reference to the global options, not a copy, so the checks further down see what
    // the later dialogs wrote through the same name.
    const PrintoutOptions& o = printoutOptions();
    EXPECT_EQ(o.strDescription, QStringLiteral("Line 7"));
    EXPECT_EQ(o.strName, QStringLiteral("Maria"));
    EXPECT_EQ(o.strCompany, QStringLiteral("Acme"));
    EXPECT_EQ(o.strPageType, QStringLiteral("Array"));
    // The values expected after OK: 3 for the array, 1 for all rows, 0 for the unticked envelope.
    // The trend box was not touched and is written with its default 1. The same table is checked
    // again after the cancel, where the dialog was changed to list and marked rows, so a write
    // there would show as 2 and 0.
    const std::pair<const char*, const char*> written[] = {
        {"PrintoutProtocolPageType", "3"}, {"PrintoutProtocolSelection", "1"}, {"PrintoutProtocolEnvelope", "0"},
        {"PrintoutProtocolTrend", "1"}, {"PrintoutProtocolAutozoom", "1"}, {"PrintoutProtocolSaveDescription", "1"},
        {"PrintoutProtocolDescription", "Line 7"}};
    for (const auto& [name, value] : written)
        EXPECT_EQ(Stored(name), QLatin1String(value)) << name;
    // The options dialog does not store a destination; the print job does that once its own
    // destination dialog has been answered.
    EXPECT_EQ(Stored("PrintoutProtocolDestination"), QStringLiteral("<none>"));

    // Cancel: the description says so, nothing else changes.
    {
        frmProtocolPrintout p;
        EXPECT_EQ(p.txtDescription->toPlainText(), QStringLiteral("Line 7"));
        // The editor's name is not kept: every showing starts with the user name.
        EXPECT_EQ(p.txtName->text(), QStringLiteral("Tester"));
        p.optPrintList->setChecked(true);
        p.optMarkedProtocols->setChecked(true);
        p.cmdCancel->click();
    }
    // After a cancel the page type still reads Array from the OK before. A caller therefore has to
    // look for the cancel mark in the description before it uses any other field.
    EXPECT_EQ(o.strDescription, kPrintoutCancelled);
    EXPECT_EQ(o.strPageType, QStringLiteral("Array"));
    EXPECT_EQ(o.strName, QStringLiteral("Maria"));
    for (const auto& [name, value] : written)
        EXPECT_EQ(Stored(name), QLatin1String(value)) << name;

    // Without the save box the description is not kept, and the next showing starts empty.
    for (bool group : {false, true}) {
        std::unique_ptr<PrintoutOptionsDialog> d;
        if (group)
            d = std::make_unique<frmGroupProtocolPrintout>();
        else
            d = std::make_unique<frmProtocolPrintout>();
        // Each pass confirms once with the save box off and then builds a second dialog of the
        // same kind, which has to open with the box off and no text.
        d->chkSaveDescription->setChecked(false);
        d->txtDescription->setPlainText(QStringLiteral("Once"));
        d->optPrintList->setChecked(true);
        d->cmdOk->click();
        EXPECT_EQ(o.strDescription, QStringLiteral("Once"));
        EXPECT_EQ(o.strPageType, QStringLiteral("List"));
        d.reset();
        if (group)
            d = std::make_unique<frmGroupProtocolPrintout>();
        else
            d = std::make_unique<frmProtocolPrintout>();
        EXPECT_FALSE(d->chkSaveDescription->isChecked());
        EXPECT_TRUE(d->txtDescription->toPlainText().isEmpty());
    }
    EXPECT_EQ(Stored("PrintoutProtocolDescription"), QStringLiteral("Line 7"));
    EXPECT_EQ(Stored("PrintoutGroupProtocolSaveDescription"), QStringLiteral("0"));
    EXPECT_EQ(Stored("PrintoutGroupProtocolDescription"), QStringLiteral("<none>"));
    EXPECT_EQ(Stored("PrintoutGroupProtocolPageType"), QStringLiteral("2"));
    EXPECT_EQ(Stored("PrintoutGroupProtocolSelection"), QStringLiteral("0"));
}

TEST_F(ProtocolPrint, AutozoomFollowsTheViewerAndTheDesignerOpensTheTemplate)
{
    frmProtocol* v = Viewer(Parts(1), {Write(QStringLiteral("0001"))});
    Store("PrintoutProtocolAutozoom", QStringLiteral("1"));
    // The stored value says 1, but the open viewer is at manual zoom and the dialog opens
    // unticked. The second half turns both round, 0 stored and autozoom in the viewer, and the box
    // is ticked: with a viewer open its zoom mode decides, not the store.
    v->optManualZoom->setChecked(true);
    {
        frmProtocolPrintout p;
        EXPECT_FALSE(p.chkAutozoom->isChecked());
    }
    Store("PrintoutProtocolAutozoom", QStringLiteral("0"));
    v->optAutozoom->setChecked(true);
    appSettings().bytDesigner = 1;
    UrlCatcher catcher;
    // File links now go to the catcher's `open` slot instead of the desktop, so that no program is
    // started. The handler has to be unset before the catcher goes out of scope, because Qt keeps
    // a pointer to it.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    {
        frmProtocolPrintout p;
        EXPECT_TRUE(p.chkAutozoom->isChecked());
        // The dialog is not shown here, and isVisible would be false for a child of an unshown
        // window. isHidden asks whether the button itself was hidden.
        EXPECT_FALSE(p.cmdDesigner->isHidden());
        // The page designer without a selected row: the names are defined, empty.
        v->lvwProtocols->selectionModel()->clearSelection();
        p.cmdDesigner->click();
        EXPECT_FALSE(reportEngine().variables().isEmpty());
        for (const ReportValue& value : reportEngine().variables())
            EXPECT_TRUE(value.contents.isEmpty());
        p.optPrintList->setChecked(true);
        p.cmdDesigner->click();
        p.optPrintArray->setChecked(true);
        p.cmdDesigner->click();
    }
    {
        frmGroupProtocolPrintout g;
        EXPECT_FALSE(g.cmdDesigner->isHidden());
        g.optPrintList->setChecked(true);
        g.cmdDesigner->click();
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 4);
    // The expected templates in the order of the four clicks: page, list and array in the protocol
    // dialog, then the list in the group dialog.
    const char* templates[] = {"Protocol.lst", "ProtocolList.lst", "ProtocolArray.lst", "GroupList.lst"};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(catcher.urls[k].toLocalFile(), ReportTemplatePath(QLatin1String(templates[k])));
}

// ---- The print button --------------------------------------------------------------------------------

TEST_F(ProtocolPrint, ListOf41RowsFillsTwoPagesAndTheSelectedRowsOnlyTheirs)
{
    // A list sheet takes 40 rows, so 41 rows are the smallest number that needs a second page,
    // which then holds row 0041 alone. The paths are left empty, as the list is printed from the
    // rows without opening a file.
    frmProtocol* v = Viewer(Parts(41), {});
    Select(v, {1});
    IntoPdf(QStringLiteral("print_list_41_en.pdf"));
    Print(v, "optPrintList", true);
    KeepPdf(QStringLiteral("print_list_41_en.pdf"));
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
    EXPECT_TRUE(QFile::exists(pdf));
    QStringList pages = Pages();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("List of Protocols")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1 of 2")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 2 of 2")));
    // `at` moves forward with each hit, so the parts have to appear in the order of the rows and
    // not just somewhere on the page. A missing part gives -1, which is below `at` and fails the
    // same check.
    qsizetype at = 0;
    for (const QString& part : Parts(40)) {
        const qsizetype found = pages[0].indexOf(part, at);
        ASSERT_GE(found, at) << qPrintable(part);
        at = found;
    }
    EXPECT_FALSE(pages[0].contains(QStringLiteral("0041")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("0041")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("0040")));
    // List and page jobs remember their destination under separate names, so a list printed to PDF
    // leaves the destination of the page job unset.
    EXPECT_EQ(Stored("PrintoutProtocolListDestination"), QString::number(kReportDestPdf));
    EXPECT_EQ(Stored("PrintoutProtocolDestination"), QStringLiteral("<none>"));
    // The print must leave the viewer usable: these three buttons have to be enabled once it is
    // over.
    for (QPushButton* b : {v->cmdHardcopy, v->cmdCancel, v->cmdExport})
        EXPECT_TRUE(b->isEnabled());

    Select(v, {2, 5});
    IntoPdf(QStringLiteral("print_list_sel_en.pdf"));
    Print(v, "optPrintList", false);
    KeepPdf(QStringLiteral("print_list_sel_en.pdf"));
    pages = Pages();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1 of 1")));
    for (const QString& part : Parts(41))
        EXPECT_EQ(pages[0].contains(part), part == QLatin1String("0002") || part == QLatin1String("0005")) << qPrintable(part);
    EXPECT_LT(pages[0].indexOf(QStringLiteral("0002")), pages[0].indexOf(QStringLiteral("0005")));

    // Selected rows while none is selected: no job, nothing shown.
    v->lvwProtocols->selectionModel()->clearSelection();
    // The print before has counted up, so the counter is set back; otherwise a zero could not show
    // that this click started no job.
    optionsShown = 0;
    Print(v, "optPrintList", false);
    EXPECT_EQ(optionsShown, 0);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(ProtocolPrint, ListJobFailuresShowThePrinterMessageOrTheErrorReport)
{
    frmProtocol* v = Viewer(Parts(3), {});
    // A value is stored beforehand so that an unwanted write by one of the failing jobs would be
    // noticed.
    Store("PrintoutProtocolListDestination", QStringLiteral("3"));
    QStringList received;
    // The three codes take three ways: a missing printer gives a message box and no error report,
    // -3 gives an error report with that number and no box, and an abort by the user gives
    // neither. Boxes and reports are cleared in each pass, so the counts belong to one code.
    for (int32_t code : {kReportErrNoPrinter, -3, kReportErrUserAborted}) {
        ReportEngine::setOptionsDialogHook([code](ReportPrintOptions&) { return code; });
        ui->boxes.clear();
        reports.clear();
        numbers.clear();
        Print(v, "optPrintList", true);
        for (const auto& box : ui->boxes)
            received << box.text;
        received << reports;
        if (code == kReportErrNoPrinter) {
            ASSERT_EQ(ui->boxes.size(), 1);
            EXPECT_EQ(ui->boxes[0].text, QStringLiteral("There must be installed a printer!"));
            EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Printer Configuration Error"));
            // 0x30 is 48, so the check asks for both bits of the mask, 16 and 32, to be set in the
            // box's style.
            EXPECT_EQ(ui->boxes[0].style & 0x30, 48);
            EXPECT_TRUE(reports.isEmpty());
        } else if (code == -3) {
            EXPECT_TRUE(ui->boxes.isEmpty());
            ASSERT_EQ(reports.size(), 1);
            EXPECT_EQ(reports[0], QStringLiteral("Unknown exception in function: fkt_ReportPrintoutProtocolListExt\r\n"
                                                 "Error message: Print-job error occured."));
            EXPECT_EQ(numbers[0], -3);
        } else {
            EXPECT_TRUE(ui->boxes.isEmpty());
            EXPECT_TRUE(reports.isEmpty());
        }
        // A cancel or failure in the destination dialog keeps the stored destination.
        EXPECT_EQ(Stored("PrintoutProtocolListDestination"), QStringLiteral("3"));
        for (QPushButton* b : {v->cmdHardcopy, v->cmdCancel, v->cmdExport})
            EXPECT_TRUE(b->isEnabled());
    }
    const QString shots = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QFile file(QDir(shots).filePath(QStringLiteral("print_messages.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A report can contain line breaks of its own. They are written as the two characters \n,
        // so that each message takes one line of the file.
        for (QString text : received) {
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
            file.write(text.toUtf8() + "\r\n");
        }
    }
}

// The print options and the destination dialog of the job stand over the viewer that opened them.
TEST_F(ProtocolPrint, ThePrintOptionsAndTheDestinationDialogStandOverTheViewer)
{
    frmProtocol* v = Viewer(Parts(2), {});
    v->activateWindow();
    QApplication::processEvents();
    // With no hook installed the report control opens its real destination dialog, whose parent
    // window is what this test wants to see.
    ReportEngine::setOptionsDialogHook({});
    QString optionsOwner, destinationOwner;
    // The lambda may hold references to local variables because the click below does not return
    // before both dialogs have been answered.
    AnswerOptions<frmProtocolPrintout>(true, [&](frmProtocolPrintout& d) {
        optionsOwner = d.parentWidget() ? d.parentWidget()->objectName() : QString();
        d.optPrintList->setChecked(true);
        d.optAllProtocols->setChecked(true);
        // Answered from the destination dialog's own loop, whenever it opens (a wait begun here would
        // hold the options dialog's loop, and the destination could open only after it gave up).
        WhenWindowOpens(QStringLiteral("frmReportOptions"), [&](QWidget* destination) {
            destinationOwner = destination->parentWidget() ? destination->parentWidget()->objectName() : QString();
            destination->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        }, 60000);
    });
    v->cmdHardcopy->click();
    EXPECT_EQ(optionsOwner, QStringLiteral("frmProtocol"));
    EXPECT_EQ(destinationOwner, QStringLiteral("frmProtocol"));
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(ProtocolPrint, PagesOfTheSelectedRowsAndTheProtocolShownAgain)
{
    QStringList paths;
    for (const QString& part : Parts(5))
        paths << Write(part);
    frmProtocol* v = Viewer(Parts(5), paths);
    for (bool german : {false, true}) {
        German(german);
        // Protocol 3 is selected and loaded on its own first; the label proves that it is the one
        // shown. Only then is row 4 added to the selection, without a tick of the timer, so the
        // viewer still shows protocol 3 when the print starts.
        Select(v, {3});
        v->timProtocolTimer_Timer();
        ASSERT_EQ(v->labCurrentlvwProtocol->text(), QStringLiteral("3"));
        Select(v, {3, 4});
        const QString name = german ? QStringLiteral("print_pages_de.pdf") : QStringLiteral("print_pages_en.pdf");
        IntoPdf(name);
        Print(v, "optPrintPage", false);
        KeepPdf(name);
        EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
        const QStringList pages = Pages();
        ASSERT_EQ(pages.size(), 2);
        EXPECT_TRUE(pages[0].contains(german ? QStringLiteral("Messprotokoll") : QStringLiteral("Measurement Protocol")));
        EXPECT_TRUE(pages[0].contains(QStringLiteral("0003")));
        EXPECT_FALSE(pages[0].contains(QStringLiteral("0004")));
        EXPECT_TRUE(pages[1].contains(QStringLiteral("0004")));
        EXPECT_TRUE(pages[0].contains(german ? QStringLiteral("Seite 1 von 2") : QStringLiteral("Page 1 of 2")));
        EXPECT_TRUE(pages[1].contains(german ? QStringLiteral("Seite 2 von 2") : QStringLiteral("Page 2 of 2")));
        // Protocol 3 is shown again.
        EXPECT_EQ(measCycleData().strPieceCounter, QStringLiteral("0003"));
        EXPECT_EQ(Stored("PrintoutProtocolDestination"), QString::number(kReportDestPdf));
    }
}

// A page print of many protocols, every sheet rendered and looked at in each language: each protocol
// on a sheet of its own with its page head, its own page number and its own graph (axes and curve).
TEST_F(ProtocolPrint, APagePrintOfManyProtocolsShowsEachWithItsGraphHeadAndNumberInEveryLanguage)
{
    constexpr int kProtocols = 15;
    frmProtocol* v = ViewerShowing(kProtocols, 1);
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        // The report engine is given 0 for German and 1 for the other three languages, while the
        // text offset is set to each language's own value.
        reportEngine().setLanguage(offset == kTextOffsetGerman ? 0 : 1);
        const QString language = LanguageSuffix(offset);
        IntoPdf(QStringLiteral("print_pages_%1_%2.pdf").arg(kProtocols).arg(language));
        Print(v, "optPrintPage", true);
        KeepPdf(QStringLiteral("print_pages_%1_%2.pdf").arg(kProtocols).arg(language));
        EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
        const QList<ReportSheet> sheets = ReportSheets(reportEngine(), QStringLiteral("print_pages_%1_%2").arg(kProtocols).arg(language));
        ASSERT_EQ(sheets.size(), kProtocols) << qPrintable(language);
        const QStringList parts = Parts(kProtocols);
        for (const ReportSheet& sheet : sheets) {
            SCOPED_TRACE(QStringLiteral("%1 sheet %2").arg(language).arg(sheet.number).toStdString());
            EXPECT_EQ(sheet.graphs, 1);
            // The expected texts are fetched by number in the current language, so one check
            // serves four languages. The second one is filled with the sheet's number and the
            // total, which ties the printed page number to the sheet's place in the job.
            EXPECT_TRUE(sheet.head.contains(fkt_SystemGetText(6484))) << qPrintable(sheet.head.join(QLatin1String(" | ")));
            EXPECT_TRUE(sheet.head.contains(TextWith(4832, QString::number(sheet.number), QString::number(kProtocols))))
                << qPrintable(sheet.head.join(QLatin1String(" | ")));
            // Looks for the file name with slash and suffix, so that the same digits elsewhere on
            // the sheet do not count. Sheet 3 has to contain "/0003.qpo", where k is 2, and none
            // of the other 14 names.
            for (int k = 0; k < kProtocols; ++k)
                EXPECT_EQ(sheet.text.contains(QStringLiteral("/%1.qpo").arg(parts[k])), k + 1 == sheet.number) << qPrintable(parts[k]);
        }
        EXPECT_LAYOUT_CLEAN(AuditReportLayout(reportEngine(), QStringLiteral("ProtocolPages"), language));
    }
}

// A page job that fails shows the first selected row's protocol while its message stands and after it.
TEST_F(ProtocolPrint, AFailedPageJobShowsTheFirstSelectedProtocolWhileItsMessageStandsAndAfter)
{
    // Row 3 is shown, then rows 2 and 4 are selected without a tick of the timer. The viewer thus
    // has not loaded protocol 2 itself, and 0002 in the record can only come from the print.
    frmProtocol* v = ViewerShowing(4, 3);
    ASSERT_EQ(measCycleData().strPieceCounter, QStringLiteral("0003"));
    Select(v, {2, 4});
    ReportEngine::setOptionsDialogHook([](ReportPrintOptions&) { return kReportErrNoPrinter; });
    QStringList shownAtTheMessage;
    // Notes the protocol in the cycle record at the moment the box is put up. Looking after the
    // print alone would not show what stood behind the message.
    ui->onMsgBox = [&](const RecordingUiServices::Box&) { shownAtTheMessage << measCycleData().strPieceCounter; };
    ui->boxes.clear();
    Print(v, "optPrintPage", false);
    // The callback refers to a local list, so it is taken away as soon as the print is over.
    ui->onMsgBox = {};
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("There must be installed a printer!"));
    EXPECT_EQ(shownAtTheMessage, QStringList{QStringLiteral("0002")});
    EXPECT_EQ(measCycleData().strPieceCounter, QStringLiteral("0002"));
    // No wait cursor may be left over from the failed job.
    EXPECT_FALSE(QApplication::overrideCursor());
    for (QPushButton* b : {v->cmdHardcopy, v->cmdCancel, v->cmdExport})
        EXPECT_TRUE(b->isEnabled());
}

TEST_F(ProtocolPrint, PageOfARejectedFileShowsNoValuesOfTheProtocolBefore)
{
    const QString good = Write(QStringLiteral("0001"));
    const QString bad = data + QStringLiteral("/2024/0515/Door/0002.qpo");
    // The file has a [BASIC] section with a time and nothing more, so it cannot be loaded as a
    // protocol. It is written to the path that `bad` names.
    WriteTreeFile(data, QStringLiteral("2024/0515/Door/0002.qpo"), "[BASIC]\r\nTime=15.05.2024 10:00:00\r\n");
    frmProtocol* v = Viewer({QStringLiteral("0001"), QStringLiteral("0002")}, {good, bad});
    IntoPdf(QStringLiteral("print_pages_rejected.pdf"));
    Print(v, "optPrintPage", true);
    const QStringList pages = Pages();
    // The rejected file still gets its page, so the page count matches the rows. Page 2 must not
    // contain 0001: values left in the records from the file before would be printed under the
    // wrong protocol.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("0001")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Page 2 of 2")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("0001")));
}

TEST_F(ProtocolPrint, CurveArrayOfAllRowsAndTheViewerAfterwards)
{
    QStringList paths;
    // Measured at 10:04, 10:01, 10:03, 10:00 and 10:02 (the earliest and latest not first and last).
    const int minutes[] = {4, 1, 3, 0, 2};
    // The path is appended after Write has returned, so paths.size() is the index of the file
    // being written: for 0003 it is 2, and minutes[2] gives 10:03. The equal width of the part
    // numbers makes the text comparison work as a numeric one, so 0001 and 0002 come from Press 1
    // and the other three from Press 2.
    for (const QString& part : Parts(5))
        paths << Write(part, part <= QLatin1String("0002") ? QStringLiteral("Press 1") : QStringLiteral("Press 2"),
                       QStringLiteral("15.03.2024 10:0%1:00").arg(minutes[paths.size()]));
    frmProtocol* v = Viewer(Parts(5), paths);
    Select(v, {2});
    v->timProtocolTimer_Timer();
    IntoPdf(QStringLiteral("print_array_en.pdf"));
    Print(v, "optPrintArray", true);
    KeepPdf(QStringLiteral("print_array_en.pdf"));
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
    const QStringList pages = Pages();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Array of Curves")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Number of displayed Curves: 5")));
    // Two stations took part, so the page cannot name a single one.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("- different sources")));
    // The header's text 1 holds the earliest time and text 2 the latest, found by comparing the
    // protocols: 10:00 belongs to the fourth row and 10:04 to the first. Taking the first and last
    // row instead would give 10:04 and 10:02.
    const CurveArrayHeader& header = curveArrayHeader();
    EXPECT_FALSE(header.strText[1].isEmpty());
    EXPECT_TRUE(header.strText[1].contains(QStringLiteral("10:00"))) << qPrintable(header.strText[1]);
    EXPECT_TRUE(header.strText[2].contains(QStringLiteral("10:04"))) << qPrintable(header.strText[2]);
    EXPECT_TRUE(pages[0].contains(header.strText[1]));
    EXPECT_TRUE(pages[0].contains(header.strText[2]));
    // Afterwards the selected row's protocol alone, the list usable again.
    EXPECT_EQ(v->bytBundleMode, 0);
    EXPECT_TRUE(v->lvwProtocols->isEnabled());
    EXPECT_EQ(measCycleData().strPieceCounter, QStringLiteral("0002"));

    // With "Bundle all curves" ticked, a print of the selected rows holds those only, and the bundle
    // of all comes back.
    v->chkBundle->click();
    ASSERT_EQ(v->bytBundleMode, 1);
    // The bundle on screen holds five curves while two rows are selected. The count of 2 on the
    // page shows that the job took the selection and not the curves on screen, and the bundle mode
    // has to survive it.
    Select(v, {1, 2});
    IntoPdf(QStringLiteral("print_array_selected.pdf"));
    Print(v, "optPrintArray", false);
    EXPECT_TRUE(Pages().value(0).contains(QStringLiteral("Number of displayed Curves: 2")));
    EXPECT_EQ(v->bytBundleMode, 1);
    EXPECT_TRUE(v->chkBundle->isChecked());
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
}

TEST_F(ProtocolPrint, PagePrintTakesAShownBundleAwayForTheJobOnly)
{
    frmProtocol* v = ViewerShowing(3, 1);
    v->chkBundle->click();
    ASSERT_EQ(v->bytBundleMode, 1);
    IntoPdf(QStringLiteral("print_pages_bundle.pdf"));
    Print(v, "optPrintPage", true);
    // One page for each protocol, just as without a bundle; mode and tick box are then as they
    // were before the job.
    EXPECT_EQ(Pages().size(), 3);
    EXPECT_TRUE(v->chkBundle->isChecked());
    EXPECT_EQ(v->bytBundleMode, 1);
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
}

TEST_F(ProtocolPrint, CancelledOptionsPrintNothingAndExportOpensTheExportDialog)
{
    frmProtocol* v = Viewer(Parts(2), {});
    optionsShown = 0;
    IntoPdf(QStringLiteral("never.pdf"));
    // IntoPdf has removed any file of this name, so together with the counter the missing PDF
    // shows that the cancelled dialog started no job.
    optionsShown = 0;
    AnswerOptions<frmProtocolPrintout>(false);
    v->cmdHardcopy->click();
    EXPECT_EQ(optionsShown, 0);
    EXPECT_FALSE(QFile::exists(pdf));
    for (QPushButton* b : {v->cmdHardcopy, v->cmdCancel, v->cmdExport})
        EXPECT_TRUE(b->isEnabled());
    // A description typed as the cancel mark counts as a cancel.
    AnswerOptions<frmProtocolPrintout>(true, [](frmProtocolPrintout& d) { d.txtDescription->setPlainText(kPrintoutCancelled); });
    v->cmdHardcopy->click();
    EXPECT_EQ(optionsShown, 0);

    v->cmdExport->click();
    // The services record each form that is to be shown modally; the first part of an entry is its
    // object name.
    ASSERT_EQ(ui->modalForms.size(), 1);
    EXPECT_EQ(ui->modalForms[0].first, QStringLiteral("frmExport"));
}

// ---- The group-protocol prints (on a stand-in of the group viewer's two lists) ---------------------

namespace {

/// The group viewer's lists; `members` holds the station names of each group row's members, which
/// the loader puts into the member list.
struct GroupViewer {
    GroupProtocolWindow w;
    // Entry k belongs to group row k + 1. A row without an entry yields an empty list and so no
    // members.
    QList<QStringList> members;
    QList<int> loaded;  ///< group rows whose members were listed, in order
    // Replaces the member list instead of adding to it, so the list holds the group loaded last,
    // and notes the row for the checks of the order. The lambda holds this object's address, so a
    // GroupViewer must not be copied and its loader then used from the copy.
    GroupMemberLoader loader = [this](int32_t row) {
        loaded << row;
        w.lvwProtocols->clear();
        for (const QString& station : members.value(row - 1))
            AddRow(w.lvwProtocols, {"IO", "IO", "IO", "AUS", "IO", "AUS", "", "", "m.qpo", "Rivet", "2", station,
                                    "Name " + station, "12345678"});
    };
    // Rows count from 1. More than one row stays selected only if the list is in an extended
    // selection mode, which the tests have to set first.
    void select(std::initializer_list<int> rows)
    {
        w.lvwGroupProtocols->clearSelection();
        for (int r : rows)
            w.lvwGroupProtocols->topLevelItem(r - 1)->setSelected(true);
    }
};

}  // namespace

TEST_F(ProtocolPrint, GroupListOf81RowsFillsThreePages)
{
    GroupViewer g;
    g.w.lvwGroupProtocols->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const QString& part : Parts(81, "G-"))
        AddRow(g.w.lvwGroupProtocols, {"IO", "15.05.2024 10:00:00", "Door", "K07", part, "", "2", "1.5 s", ""});
    g.select({1});
    // The print function is called directly, without the options dialog, so the choice between all
    // and marked rows comes from the stored value: 1 is all, 0 the marked ones.
    Store("PrintoutGroupProtocolSelection", QStringLiteral("1"));
    IntoPdf(QStringLiteral("group_list_81_en.pdf"));
    fkt_ReportPrintoutGroupListExt(g.w.window.get());
    KeepPdf(QStringLiteral("group_list_81_en.pdf"));
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
    QStringList pages = Pages();
    ASSERT_EQ(pages.size(), 3);
    const QStringList parts = Parts(81, "G-");
    for (int k = 0; k < 81; ++k) {
        // With 40 rows to a sheet, index 39 (G-0040) is the last of the first page, index 40 the
        // first of the second, and index 80 (G-0081) stands alone on the third. The inner loop
        // also checks that a row is missing on the other two pages.
        const int page = k / 40;
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(pages[p].contains(parts[k]), p == page) << qPrintable(parts[k]) << " page " << p;
    }
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Page %1 of 3").arg(p + 1))) << p;
    EXPECT_TRUE(pages[0].contains(QStringLiteral("List of the Group Protocols")));
    EXPECT_EQ(Stored("PrintoutGroupProtocolDestination"), QStringLiteral("<none>"));
    EXPECT_TRUE(g.loaded.isEmpty());

    // The selected rows 2 and 5 only, in list order; none selected: no job.
    Store("PrintoutGroupProtocolSelection", QStringLiteral("0"));
    g.select({5, 2});
    IntoPdf(QStringLiteral("group_list_sel.pdf"));
    fkt_ReportPrintoutGroupListExt(g.w.window.get());
    pages = Pages();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("G-0002")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("G-0005")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("G-0003")));
    EXPECT_LT(pages[0].indexOf(QStringLiteral("G-0002")), pages[0].indexOf(QStringLiteral("G-0005")));
    g.select({});
    optionsShown = 0;
    fkt_ReportPrintoutGroupListExt(g.w.window.get());
    EXPECT_EQ(optionsShown, 0);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(ProtocolPrint, GroupPagesListTheirMembersAndTheFirstSelectedGroupAgain)
{
    GroupViewer g;
    g.w.lvwGroupProtocols->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A group file of one member without window data.
    measStationState().arrDataBits(0) = 0x808 | kDataGeneral;
    const QString file = WriteGroupProtocol(data + QStringLiteral("/2024/0515/_Group_/A~1.qpg"), QStringLiteral("IO"),
                                            QStringLiteral("G-0003"), 1.5F);
    ASSERT_FALSE(file.isEmpty()) << qPrintable(errorInfo().strErrDescription) << " " << qPrintable(reports.join(QLatin1Char('\n')));
    // The five rows share one file and differ in the part number of the row, so the pages are told
    // apart below by their members' stations.
    for (const QString& part : Parts(5, "G-"))
        AddRow(g.w.lvwGroupProtocols, {"IO", "15.05.2024 10:00:00", "Door", "K07", part, "", "2", "1.5 s", file});
    g.members = {{"X"}, {"Y"}, {"M1", "M2", "M3"}, {"M4", "M5"}, {"Z"}};
    // The viewer shows the first group's members when it opens.
    g.loader(1);
    // Forgets the load made for the opening, so that the list below holds the job's own loads.
    g.loaded.clear();
    g.select({3, 4});
    // Set by hand, because the options dialog that would fill it is not opened on this way.
    printoutOptions().strDescription = QStringLiteral("Shift 2");
    IntoPdf(QStringLiteral("group_pages_en.pdf"));
    fkt_ReportPrintoutGroupProtocolExt(g.w.window.get(), g.loader);
    KeepPdf(QStringLiteral("group_pages_en.pdf"));
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
    const QString text = Pages().join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Group Protocol")));
    EXPECT_TRUE(text.contains(QStringLiteral("File Checksum: OK")));
    // The search goes on from the last hit, so the members must come in order: the three of group
    // 3, then the two of group 4.
    qsizetype at = 0;
    for (const char* station : {"Station M1", "Station M2", "Station M3", "Station M4", "Station M5"}) {
        const qsizetype found = text.indexOf(QLatin1String(station), at);
        ASSERT_GE(found, at) << station;
        at = found;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 2 of 2")));
    // The job lists the members of each group as it prints it, 3 and then 4, and goes back to 3,
    // the first selected one. The member list therefore ends with the three rows of group 3.
    EXPECT_EQ(g.loaded, (QList<int>{3, 4, 3}));
    EXPECT_EQ(g.w.lvwProtocols->topLevelItemCount(), 3);
    EXPECT_EQ(Stored("PrintoutGroupProtocolDestination"), QString::number(kReportDestPdf));

    // A failed job lists the first selected group again too.
    g.loaded.clear();
    g.select({4, 5});
    // The job ends at its destination, before a page has been made. The single load of row 4 is
    // the return to the first selected group. This code leads to the same message as the one for a
    // missing printer.
    ReportEngine::setOptionsDialogHook([](ReportPrintOptions&) { return kReportErrPrinter; });
    fkt_ReportPrintoutGroupProtocolExt(g.w.window.get(), g.loader);
    EXPECT_EQ(g.loaded, (QList<int>{4}));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("There must be installed a printer!"));

    // The print button: a cancelled dialog prints nothing; OK with the list kind prints the list.
    g.loaded.clear();
    optionsShown = 0;
    IntoPdf(QStringLiteral("group_button.pdf"));
    // The first click is cancelled and must not reach the destination. The second chooses the
    // list, which asks once, needs no members and so leaves `loaded` empty. The selection is still
    // rows 4 and 5 and the default is the marked rows, so G-0004 is printed.
    AnswerOptions<frmGroupProtocolPrintout>(false);
    sub_GroupProtocolPrint(g.w.window.get(), g.loader);
    EXPECT_EQ(optionsShown, 0);
    AnswerOptions<frmGroupProtocolPrintout>(true, [](frmGroupProtocolPrintout& d) { d.optPrintList->setChecked(true); });
    sub_GroupProtocolPrint(g.w.window.get(), g.loader);
    EXPECT_EQ(optionsShown, 1);
    EXPECT_TRUE(g.loaded.isEmpty());
    EXPECT_TRUE(Pages().value(0).contains(QStringLiteral("G-0004")));
}

// A group page of 32 members runs onto further sheets: every sheet rendered and looked at in each
// language begins with the page head and its own page number, and every member's block stands whole
// on one sheet.
TEST_F(ProtocolPrint, AGroupPageOf32MembersGivesEverySheetItsHeadAndNumberAndEachMemberWhole)
{
    GroupViewer g;
    g.w.lvwGroupProtocols->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Takes off the curve and window bits that SetUp added, so that the group's member is written
    // without them.
    measStationState().arrDataBits(0) = 0x808 | kDataGeneral;
    const QString file = WriteGroupProtocol(data + QStringLiteral("/2024/0515/_Group_/A~1.qpg"), QStringLiteral("IO"),
                                            QStringLiteral("G-0001"), 1.5F);
    ASSERT_FALSE(file.isEmpty());
    AddRow(g.w.lvwGroupProtocols, {"IO", "15.05.2024 10:00:00", "Door", "K07", "G-0001", "", "32", "1.5 s", file});
    QStringList stations;
    for (int m = 1; m <= 32; ++m)
        stations << QStringLiteral("M%1").arg(m, 2, 10, QLatin1Char('0'));
    // One group with 32 members, M01 to M32. The two digits keep one station name from being the
    // beginning of another.
    g.members = {stations};
    // The viewer shows the group's members when it opens.
    g.loader(1);
    g.select({1});
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        reportEngine().setLanguage(offset == kTextOffsetGerman ? 0 : 1);
        const QString language = LanguageSuffix(offset);
        IntoPdf(QStringLiteral("group_page_32_%1.pdf").arg(language));
        fkt_ReportPrintoutGroupProtocolExt(g.w.window.get(), g.loader);
        KeepPdf(QStringLiteral("group_page_32_%1.pdf").arg(language));
        EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
        const QList<ReportSheet> sheets = ReportSheets(reportEngine(), QStringLiteral("group_page_32_%1").arg(language));
        ASSERT_GE(sheets.size(), 2) << qPrintable(language);
        const QString sheetCount = QString::number(sheets.size());
        // A member's block begins with the caption of its name in the group: the line before the
        // first member's name.
        const QStringList first = sheets[0].text.split(QLatin1Char('\n'));
        // Takes the caption from the printed sheet, as it differs by language. If "Name M01" is
        // missing, indexOf gives -1, the position becomes -2 and value returns an empty text,
        // which the next line catches.
        const QString blockStart = first.value(first.indexOf(QStringLiteral("Name M01")) - 1);
        ASSERT_FALSE(blockStart.isEmpty());
        QString all;
        for (const ReportSheet& sheet : sheets) {
            SCOPED_TRACE(QStringLiteral("%1 sheet %2").arg(language).arg(sheet.number).toStdString());
            EXPECT_TRUE(sheet.head.contains(fkt_SystemGetText(5132))) << qPrintable(sheet.head.join(QLatin1String(" | ")));
            EXPECT_TRUE(sheet.head.contains(TextWith(4832, QString::number(sheet.number), sheetCount)))
                << qPrintable(sheet.head.join(QLatin1String(" | ")));
            // Below the head a further sheet goes on with a whole block.
            const QStringList body = sheet.text.split(QLatin1Char('\n')).mid(sheet.head.size());
            // `body` is the sheet's text without its head lines. A further sheet has to go on with
            // the caption of a block; any other first line would mean that a block was cut at the
            // page break. Sheet 1 is left out, as the caption was taken from it.
            if (sheet.number > 1) {
                EXPECT_EQ(body.value(0), blockStart);
            }
            // The added line end closes the last line of a sheet, so that a name standing there
            // also matches the search below, which includes the line end.
            all += sheet.text + QLatin1Char('\n');
        }
        // Exactly one hit for each member: 0 would be a member lost at a page break and 2 one
        // printed again on the next sheet.
        for (const QString& station : stations)
            EXPECT_EQ(all.count(QStringLiteral("Name ") + station + QLatin1Char('\n')), 1) << qPrintable(station);
        EXPECT_LAYOUT_CLEAN(AuditReportLayout(reportEngine(), QStringLiteral("GroupPage32"), language));
    }
}

// The print options of the protocol and group-protocol viewers with a long name, in each language.
TEST_F(ProtocolPrint, ThePrintOptionsReadWholeInEveryLanguage)
{
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        // The language is set before the dialogs are built, and both are built anew in each pass.
        intTextOffset() = static_cast<int16_t>(offset);
        frmProtocolPrintout single;
        single.txtName->setText(QStringLiteral("Dr. Maximilian Leutheusser-Schnarrenberger"));
        single.show();
        frmGroupProtocolPrintout group;
        group.txtName->setText(QStringLiteral("Dr. Maximilian Leutheusser-Schnarrenberger"));
        group.show();
        // Lets the pending layout work of the two shown windows run, so that the audit measures
        // their final sizes.
        QApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&single, QStringLiteral("frmProtocolPrintout")));
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&group, QStringLiteral("frmGroupProtocolPrintout")));
    }
    intTextOffset() = kTextOffsetEnglish;
}

// The close box pressed while a page job of the viewer runs: the viewer's timer, which ticks in the
// job's passes of events, ends the window only once the job has ended, never under its page definer.
TEST_F(ProtocolPrint, AViewerClosedWhileItsPageJobRunsEndsOnceTheJobHasEnded)
{
    QStringList paths;
    for (const QString& part : Parts(4))
        paths << Write(part);
    frmProtocol* v = Viewer(Parts(4), paths);
    // Becomes null when the viewer is destroyed, so the test can ask for it afterwards, which the
    // plain pointer would not allow.
    const QPointer<frmProtocol> viewer(v);
    Select(v, {1, 2, 3, 4});
    IntoPdf(QStringLiteral("print_closed_while_printing.pdf"));
    // The hook runs inside the job, at its destination dialog, which puts the request to close in
    // the middle of the print.
    ReportEngine::setOptionsDialogHook([this, viewer](ReportPrintOptions& options) {
        ++optionsShown;
        options.destination = kReportDestPdf;
        options.pdfFile = pdf;
        // The close box only asks; the timer's ticks carry the close out, as many as it takes.
        if (viewer) {
            viewer->intFormQuit = -1;
            // Twenty ticks by hand give the viewer ample chance to end too early. The loop looks
            // at the pointer each time, so it would stop, and not call into a destroyed window, if
            // that happened.
            for (int tick = 0; tick < 20 && viewer; ++tick)
                viewer->timProtocolTimer_Timer();
        }
        return 0;
    });
    Print(v, "optPrintPage", false);
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
    // Four pages show that the request did not cut the job short. The viewer may end some time
    // after the click, so the wait runs the event loop until the pointer is null, for at most 20
    // seconds.
    EXPECT_EQ(Pages().size(), 4) << "the job printed every page";
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.isNull(); }, 20000)) << "and the viewer ended after it";
}

// The search window closed while a page job of the viewer it opened runs: it takes the viewer with it,
// so it closes only once the job has ended.
TEST_F(ProtocolPrint, TheSearchWindowClosedWhileItsViewersPageJobRunsClosesOnceTheJobHasEnded)
{
    // The files go into the folder of 15 May 2024, the day at which the search's clock stands, so
    // the search finds the three of them without a change to its date choice.
    for (const QString& part : Parts(3))
        Write(part);
    resetMeasCycleData();
    const QPointer<frmProtocolSearch> search(frmProtocolSearch::Show(nullptr));
    ASSERT_TRUE(search);
    search->cmdProtocolSearch->click();
    search->cmdOpen->click();
    // The viewer is the one that the search window opened, and it depends on that window: both are
    // watched by pointers that become null when they go.
    const QPointer<frmProtocol> viewer(frmProtocol::instance());
    ASSERT_TRUE(viewer);
    ASSERT_EQ(viewer->rows()->count(), 3);
    Select(viewer, {1, 2, 3});
    IntoPdf(QStringLiteral("print_search_closed_while_printing.pdf"));
    // Proves that the hook ran while the window was alive. Without this check the test could pass
    // although no one had asked for the close.
    bool askedToClose = false;
    ReportEngine::setOptionsDialogHook([&](ReportPrintOptions& options) {
        ++optionsShown;
        options.destination = kReportDestPdf;
        options.pdfFile = pdf;
        if (search) {
            askedToClose = true;
            search->close();
            // Carries out pending deferred deletions on the spot. If close had already scheduled
            // the window for deletion, it would be destroyed here, in the middle of the job,
            // instead of at some later time that the test might miss.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return 0;
    });
    Print(viewer, "optPrintPage", false);
    EXPECT_TRUE(askedToClose);
    EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join(QLatin1Char('\n')));
    // The pages come first: three show that the job ran to its end in spite of the close. After
    // that both windows have to go, and the wait keeps events running until they do.
    EXPECT_EQ(Pages().size(), 3) << "the job printed every page";
    EXPECT_TRUE(QTest::qWaitFor([&] { return search.isNull() && viewer.isNull(); }, 20000))
        << "both ended after it";
}
