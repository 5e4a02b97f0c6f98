// The print options of the program editor's curve array over a stand-in program editor: loading from
// the program and the stored values, the one-line description, "Next" with its picture and stored
// values, "Cancel", and the owner of message boxes given back. With TORMELLE_SCREENSHOT_DIR set the
// window is saved in English, in German and for a program without evaluation windows, with the
// picture after "Next" and the stored values after "Next" and a following "Cancel".

#include "CurveWindowStandIns.h"

#include "common/LayoutAudit.h"
#include "common/PrintoutDefaults.h"
#include "common/WindowDump.h"
#include "evaleditor/ProgramEditorLink.h"
#include "curveview/modDataGraph.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/CurveList.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "reportengine/ReportPictures.h"
#include "reports/frmCurveArrayPrintout.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modMessage.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <vector>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Values for intTextOffset(), which selects the language of the window's texts: at 10000 the title
// reads "Curve Array Print-out", at 0 "Ausdruck Kurvenschar".
constexpr int16_t kEnglish = 10000;
constexpr int16_t kGerman = 0;

// SetUp deletes these values and StoredState() lists them, so a further value added here is both
// cleared before each test and written to the saved settings text.
const QStringList kStoredValues = {QStringLiteral("PrintoutCurveArrayColoring"), QStringLiteral("PrintoutCurveArraySaveComment"),
                                   QStringLiteral("PrintoutCurveArrayComment")};

// Fixture that plays the program editor around the window under test: it supplies the graph, the
// zoom option, the program's evaluation windows and the registry values that the window loads, and
// collects reported errors in reports.
class CurveArrayPrintoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        registryStore().reset();
        // With the three values missing, a window starts from its defaults. The first test relies
        // on this, as it stores only the comment and still expects both check boxes to be checked.
        for (const QString& name : kStoredValues)
            sub_RegistryDeleteValue(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Settings"), name);
        resetProgramModel();
        resetPrintoutOptions();
        resetReportPictures();
        resetCurveList();
        resetAppState();
        resetErrorInfo();
        intTextOffset() = kEnglish;
        ui = &installRecordingUiServices();
        ui->loadedForms << QStringLiteral("frmProgram");
        // The callback writes to this fixture's reports, so TearDown has to remove it before the
        // fixture is destroyed.
        setErrorReporter([this](const QString& message, int32_t, int16_t) { reports << message; });
        appSettings().strUsername = QStringLiteral("A. Tester");
        appSettings().strCompany = QStringLiteral("Works Ltd");
        for (ProgramWindowSettings& w : programModel().Windows)
            w.FTYP = QStringLiteral("AUS");
        // Window 0 is now the one evaluation window: "AUS" and "NV" do not count as one. This
        // alone keeps chkPrintWindows enabled and checked in the first test.
        programModel().Windows[0].FTYP = QStringLiteral("BLOCK");
        programModel().Windows[1].FTYP = QStringLiteral("NV");

        program = std::make_unique<CurveWindowStandIn>(QStringLiteral("frmProgram"));
        program->check(QStringLiteral("optAutozoom"));
        DrawCurves();
        programEditorLink().form = [this]() -> QWidget* { return program->window(); };
        // State as if the program editor were open and active. The options window replaces both
        // values when it is built, and its buttons must bring exactly these back.
        appState().lngOwnerHwnd = WindowHandle(program->window());
        appState().bytActiveFormId = kFormIdProgram;
    }
    // The editor link and the error reporter hold callbacks that capture this fixture, so both are
    // dropped while program and reports still exist. The language goes back to German, so that no
    // other test inherits English.
    void TearDown() override
    {
        resetProgramEditorLink();
        setErrorReporter({});
        setUiServices(nullptr);
        intTextOffset() = kGerman;
    }

    /// Two curves of the curve list in plots 10 and 11 of the editor's graph.
    void DrawCurves()
    {
        CWGraph& graph = program->graph();
        // The count has to match the number of plots filled below, plots 10 and 11.
        curveList().intCurveCount = 2;
        for (int k = 0; k < 2; ++k) {
            sub_DataAddGraphItem(graph);
            std::vector<double> x;
            std::vector<double> y;
            // 101 points from x = 0 to 10 in steps of 0.1. The first curve is y = x², the second y
            // = 2x², so at x = 10 they reach 100 and 200.
            for (int i = 0; i <= 100; ++i) {
                x.push_back(i / 10.0);
                y.push_back((k + 1) * (i / 10.0) * (i / 10.0));
            }
            graph.Plots().Item(10 + k).setVisible(true);
            graph.Plots().Item(10 + k).PlotXvsY(x, y);
        }
        // The axes end exactly at the last point of the steeper curve, x = 10 and y = 200, so both
        // curves lie wholly inside the graph.
        graph.Axes().Item(1).setMinimum(0.0);
        graph.Axes().Item(1).setMaximum(10.0);
        graph.Axes().Item(2).setMinimum(0.0);
        graph.Axes().Item(2).setMaximum(200.0);
    }

    /// The three stored values and PrintoutOptions, one "name=value" per line.
    static QString StoredState()
    {
        QString text;
        // A value that does not exist is written as "(missing)", which keeps it apart from one
        // stored as an empty text.
        for (const QString& name : kStoredValues)
            text += name + QLatin1Char('=') + fkt_RegistryGetSetting(name, QStringLiteral("(missing)")) + QLatin1Char('\n');
        const PrintoutOptions& o = printoutOptions();
        text += QStringLiteral("strName=") + o.strName + QLatin1Char('\n');
        text += QStringLiteral("strCompany=") + o.strCompany + QLatin1Char('\n');
        text += QStringLiteral("strDescription=") + o.strDescription + QLatin1Char('\n');
        return text;
    }

    RecordingUiServices* ui = nullptr;
    // Messages passed to the error reporter. Tests expect the list to be empty and print its
    // content when it is not.
    QStringList reports;
    std::unique_ptr<CurveWindowStandIn> program;
};

// Each window reads its surroundings when it is built, so every change of language, stored value
// or program is made first and then checked on a new window. Each one is cancelled before the next
// is built, which hands the message box owner back.
TEST_F(CurveArrayPrintoutTest, LoadsFromTheProgramAndTheStoredValues)
{
    sub_RegistrySaveSetting(QStringLiteral("PrintoutCurveArrayComment"), QStringLiteral("Line A"));
    {
        frmCurveArrayPrintout w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Curve Array Print-out"));
        EXPECT_EQ(w.fraOptions->title(), QStringLiteral("Print-out Options"));
        EXPECT_EQ(w.cmdOk->text(), QStringLiteral("Next"));
        EXPECT_TRUE(w.chkPrintWindows->isChecked());
        EXPECT_TRUE(w.chkPrintWindows->isEnabled());
        // isHidden() is true for a child only if it was hidden explicitly. A test with isVisible()
        // would also pass for a control whose window has simply not been shown.
        EXPECT_TRUE(w.chkColoring->isHidden());
        EXPECT_TRUE(w.chkColoring->isChecked()) << "default \"1\"";
        EXPECT_TRUE(w.optAutoscale->isChecked()) << "the editor zooms automatically";
        EXPECT_TRUE(w.chkSaveDescription->isChecked());
        EXPECT_EQ(w.txtComment->toPlainText(), QStringLiteral("Line A"));
        EXPECT_EQ(w.txtName->text(), QStringLiteral("A. Tester"));
        EXPECT_EQ(w.txtCompany->text(), QStringLiteral("Works Ltd"));
        EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // The window takes over the message boxes as soon as it is built, without being shown.
        EXPECT_EQ(appState().lngOwnerHwnd, WindowHandle(&w));
        EXPECT_EQ(appState().bytActiveFormId, frmCurveArrayPrintout::kFormId);
        DumpWindow(&w, QStringLiteral("curvearray_options"));
        w.cmdCancel->click();
    }
    intTextOffset() = kGerman;
    {
        frmCurveArrayPrintout w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Ausdruck Kurvenschar"));
        DumpWindow(&w, QStringLiteral("curvearray_options_de"));
        w.cmdCancel->click();
    }
    intTextOffset() = kEnglish;

    // No evaluation window, no stored comment kept, the editor zoomed by hand, colouring off.
    for (ProgramWindowSettings& window : programModel().Windows)
        window.FTYP = QStringLiteral("AUS");
    // "Line A" is still in the registry from the start of the test. With "0" here the window must
    // ignore it, which is why the comment field is expected to be empty.
    sub_RegistrySaveSetting(QStringLiteral("PrintoutCurveArraySaveComment"), QStringLiteral("0"));
    sub_RegistrySaveSetting(QStringLiteral("PrintoutCurveArrayColoring"), QStringLiteral("0"));
    program->check(QStringLiteral("optAutozoom"), false);
    frmCurveArrayPrintout w;
    EXPECT_FALSE(w.chkPrintWindows->isChecked());
    EXPECT_FALSE(w.chkPrintWindows->isEnabled());
    EXPECT_FALSE(w.chkSaveDescription->isChecked());
    EXPECT_TRUE(w.txtComment->toPlainText().isEmpty());
    EXPECT_TRUE(w.optManualScale->isChecked());
    EXPECT_FALSE(w.chkColoring->isChecked());
    DumpWindow(&w, QStringLiteral("curvearray_options_aus"));
    w.cmdCancel->click();
    // A window that the instrument does not have ("NV") is no evaluation window either.
    programModel().Windows[1].FTYP = QStringLiteral("NV");
    // A new window is needed because the program was changed after the last one was built. Window
    // 1 is "NV" and the others are still "AUS", so nothing is left to print.
    frmCurveArrayPrintout notAvailable;
    EXPECT_FALSE(notAvailable.chkPrintWindows->isEnabled());
    notAvailable.cmdCancel->click();
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(CurveArrayPrintoutTest, ACommentLeftAtItsDefaultPrintsEmptyInTheUsersLanguage)
{
    // The default "Please enter ..." as another language kept it: shown in the user's language, printed empty.
    test::ForEachKeptDefaultDescription([](const QString& kept, const QString& shown) {
        // Stored again for each text, because a comment is loaded only while this value is not
        // "0", and the click on Next below writes the stored values itself.
        sub_RegistrySaveSetting(QStringLiteral("PrintoutCurveArraySaveComment"), QStringLiteral("1"));
        sub_RegistrySaveSetting(QStringLiteral("PrintoutCurveArrayComment"), kept);
        frmCurveArrayPrintout w;
        EXPECT_EQ(w.txtComment->toPlainText(), shown);
        w.cmdOk->click();
        // Qt treats a null and an empty QString as equal, so either passes.
        EXPECT_EQ(printoutOptions().strDescription, QString());
    });
}

// Three rounds that build on each other: Next, then Cancel, then Next with the comment no longer
// saved. Each checks what the round before left in the registry and in PrintoutOptions, so their
// order matters.
TEST_F(CurveArrayPrintoutTest, NextKeepsTheOptionsAndPreparesThePicture)
{
    sub_RegistrySaveSetting(QStringLiteral("PrintoutCurveArrayComment"), QStringLiteral("Line A"));
    // Empty when the variable is not set; the checks then run without writing the picture and
    // settings files.
    const QString shots = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    QString settings;
    program->check(QStringLiteral("optAutozoom"), false);
    {
        frmCurveArrayPrintout w;
        EXPECT_TRUE(w.optManualScale->isChecked()) << "printed with the editor's zoom";
        w.txtComment->clear();
        // insertPlainText() enters the text as pasting would. "\r\n" counts as one break, so the
        // result has one space between a and b, not two.
        w.txtComment->insertPlainText(QStringLiteral("a\r\nb\nc"));
        EXPECT_EQ(w.txtComment->toPlainText(), QStringLiteral("a b c")) << "the pasted lines become one";
        w.txtName->setText(QStringLiteral("B. Printer"));
        w.cmdOk->click();
        // Checked while the window still exists, so the click itself has to give the owner back
        // and not the destructor.
        EXPECT_EQ(appState().lngOwnerHwnd, WindowHandle(program->window())) << "the program editor owns the boxes again";
        EXPECT_EQ(appState().bytActiveFormId, kFormIdProgram);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
    // A reference to the shared options, not a copy: the checks through o after the later rounds
    // see what those rounds changed.
    const PrintoutOptions& o = printoutOptions();
    EXPECT_EQ(o.strName, QStringLiteral("B. Printer"));
    EXPECT_EQ(o.strCompany, QStringLiteral("Works Ltd"));
    EXPECT_EQ(o.strDescription, QStringLiteral("a b c"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PrintoutCurveArrayComment"), {}), QStringLiteral("a b c"));
    // This value and the colouring were missing before, so Next must have written both from the
    // check boxes. The empty default passed here would not match "1" if it had not.
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PrintoutCurveArraySaveComment"), {}), QStringLiteral("1"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PrintoutCurveArrayColoring"), {}), QStringLiteral("1"));
    // Stops the test at once if no picture was prepared, since the following lines examine and
    // save it.
    ASSERT_NE(imgImage().handle, 0);
    EXPECT_FALSE(imgImage().image.isNull());
    EXPECT_TRUE(QFile::exists(appPaths().strTempDir + QStringLiteral("~PrintOutGraphic.tmp")));
    EXPECT_TRUE(program->graph().Plots().Item(10).Visible()) << "only the copy is changed";
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        imgImage().image.save(shots + QStringLiteral("/curvearray_picture.png"));
    }
    settings += QStringLiteral("[after Next]\n") + StoredState();

    // A following Cancel: only the description changes.
    {
        frmCurveArrayPrintout w;
        w.txtComment->setPlainText(QStringLiteral("not kept"));
        w.cmdCancel->click();
        EXPECT_EQ(appState().bytActiveFormId, kFormIdProgram);
    }
    EXPECT_EQ(o.strName, QStringLiteral("B. Printer"));
    EXPECT_EQ(o.strCompany, QStringLiteral("Works Ltd"));
    // Cancel is signalled through the description alone. Name and company keep the entries of the
    // preceding Next, and the text typed before Cancel reaches neither the options nor the
    // registry.
    EXPECT_EQ(o.strDescription, kPrintoutCancelled);
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PrintoutCurveArrayComment"), {}), QStringLiteral("a b c"));
    settings += QStringLiteral("[after Cancel]\n") + StoredState();
    if (!shots.isEmpty()) {
        // The folder was already created when the picture was saved; opening a QFile for writing
        // does not create missing folders.
        QFile file(shots + QStringLiteral("/curvearray_settings.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(settings.toUtf8());
    }

    // Unchecked: "0" stored, the comment left; the hidden colouring goes back as it was read.
    sub_RegistrySaveSetting(QStringLiteral("PrintoutCurveArrayColoring"), QStringLiteral("0"));
    {
        frmCurveArrayPrintout w;
        // Unchecking affects only what is stored: "other" still becomes the description to print,
        // while the registry keeps "a b c" from the first round.
        w.chkSaveDescription->setChecked(false);
        w.txtComment->setPlainText(QStringLiteral("other"));
        w.chkPrintWindows->setChecked(false);
        w.cmdOk->click();
    }
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PrintoutCurveArraySaveComment"), {}), QStringLiteral("0"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PrintoutCurveArrayComment"), {}), QStringLiteral("a b c"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("PrintoutCurveArrayColoring"), {}), QStringLiteral("0"));
    EXPECT_EQ(o.strDescription, QStringLiteral("other"));
}

TEST_F(CurveArrayPrintoutTest, DescriptionStaysOneLineWithinItsLength)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Each break becomes one space and "\r\n" counts as a single break, so "a\n\nb" gives two
    // spaces and "a\r\nb" only one.
    const Case cases[] = {
        {"a\r\nb", "a b"}, {"a\rb", "a b"}, {"a\nb", "a b"}, {"a\n\nb", "a  b"}, {"plain", "plain"},
    };
    frmCurveArrayPrintout w;
    for (const Case& c : cases) {
        // insertPlainText() adds to what is already there, so the previous case has to be removed
        // first.
        w.txtComment->clear();
        w.txtComment->insertPlainText(QString::fromLatin1(c.typed));
        EXPECT_EQ(w.txtComment->toPlainText(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // The limit also applies to text set by the program: of the 300 characters exactly
    // kDescriptionLength remain.
    w.txtComment->setPlainText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(w.txtComment->toPlainText().size(), frmCurveArrayPrintout::kDescriptionLength);
    EXPECT_EQ(frmCurveArrayPrintout::OneLine(QStringLiteral("a\r\nb\rc\nd")), QStringLiteral("a b c d"));
    w.cmdCancel->click();
}

}  // namespace

TEST_F(CurveArrayPrintoutTest, ReadsWholeInEveryLanguageWithALongCommentNameAndCompany)
{
    // Loaded by every window below, because SetUp leaves the value for saving the comment missing
    // and its default is to keep it.
    sub_RegistrySaveSetting(QStringLiteral("PrintoutCurveArrayComment"),
                            QStringLiteral("Werkzeug getauscht 28.11., Lagerschild Antriebsseite AS-2024"));
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        // Set before the window is built, so that its texts and the layout that depends on them
        // belong to this language.
        intTextOffset() = static_cast<int16_t>(offset);
        frmCurveArrayPrintout w;
        w.txtName->setText(QStringLiteral("Dr. Maximilian Leutheusser-Schnarrenberger"));
        w.txtCompany->setText(QStringLiteral("Antriebstechnik Oberschwaben GmbH & Co. KG"));
        w.show();
        // Lets Qt handle the pending show and layout events, so that the audit measures the
        // controls at their final sizes.
        QApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(test::AuditLayoutAtBothSizes(&w, QStringLiteral("frmCurveArrayPrintout")));
        w.cmdCancel->click();
    }
    intTextOffset() = kEnglish;
}
