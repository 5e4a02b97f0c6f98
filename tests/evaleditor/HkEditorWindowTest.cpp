// The envelope editor on one scenario: a new envelope from two ticked curves of the curve list (the
// program editor's "New ..." sequence), its values and messages, a freehand edit of the upper
// reference curve, Cancel and the title-bar close, and Accept into the program editor's stand-in.

#include "CurveWindowStandIns.h"

#include "common/LayoutAudit.h"
#include "common/WindowDump.h"
#include "evaleditor/ProgramEditorLink.h"
#include "evaleditor/frmHk.h"
#include "evaluation/modHkBand.h"
#include "evaluation/modHkReference.h"
#include "evaluation/modHkState.h"
#include "graph/CWNumEdit.h"
#include "link/modCurveDisplay.h"
#include "curveview/modDataGraph.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTextStream>
#include <QWindow>

using namespace tormelle;
using namespace tormelle::test;

namespace {

constexpr int16_t kPoints = 200;

/// The curve list of the scenario: entries 1 and 2 ticked, entry 3 not.
void ScenarioCurves()
{
    CurveList& list = curveList();
    list.bolCurveListFilled = true;
    list.redimAll(3);
    list.intCurveCount = 3;
    for (int16_t c = 1; c <= 3; ++c) {
        list.arrSelected(c) = c == 3 ? 0 : -1;
        list.arrCount(c) = kPoints;
        list.arrKx(c) = 0.05F;
        list.arrKy(c) = 0.5F;
        list.arrResult(c) = QStringLiteral("IO");
        for (int32_t i = 1; i <= kPoints; ++i) {
            const auto raw = static_cast<int16_t>(i - 1);
            const auto y = static_cast<int16_t>(c == 3 ? 900 : 1000 + (c - 1) * 10 + 2 * raw);
            list.arrKurx(c, i) = raw;
            list.arrKury(c, i) = y;
            list.arrCurveX(c, i) = raw * 0.05F;
            list.arrCurveY(c, i) = y * 0.5F;
        }
    }
    MeasCycleData& cycle = measCycleData();
    cycle.strUnitX = QStringLiteral("mm");
    cycle.strUnitY = QStringLiteral("N");
}

/// The program editor's stand-in with the controls the envelope editor writes on Accept.
class ProgramStandIn {
public:
    ProgramStandIn() : form(QStringLiteral("frmProgram"))
    {
        QWidget* w = form.window();
        for (const char* name : {"txtHkXmin", "txtHkXmax", "txtHkDeltaY", "txtTrendDelta"})
            (new CWNumEdit(w))->setObjectName(QLatin1String(name));
        (new QLineEdit(w))->setObjectName(QStringLiteral("txtTrendGewichtung"));
        for (const char* name : {"labHkState", "labTrendEnvelope", "labTrendOnline", "labTrendBlock"})
            (new QLabel(w))->setObjectName(QLatin1String(name));
        for (const char* name : {"cmdHkChange", "cmdSave", "cmdOk", "cmdCancel"})
            (new QPushButton(w))->setObjectName(QLatin1String(name));
        (new QTabWidget(w))->setObjectName(QStringLiteral("tabWindow"));
        (new QStatusBar(w))->setObjectName(QStringLiteral("sbStatusBar"));
        form.check(QStringLiteral("optAutozoom"));
        for (int i = 0; i < 3; ++i)
            sub_DataAddGraphItem(form.graph());
        ProgramEditorLink& link = programEditorLink();
        link.form = [w] { return w; };
        link.fkt_ProgramEnableButtons = [this](int16_t enabled) { buttonStates.append(enabled); };
        link.fkt_ProgramSetWindowFormFromVariables = [this](int16_t n, int16_t mode) { windowForms.append({n, mode}); };
    }
    ~ProgramStandIn() { resetProgramEditorLink(); }

    QString caption(const char* name) { return form.window()->findChild<QLabel*>(QLatin1String(name))->text(); }

    CurveWindowStandIn form;
    QList<int16_t> buttonStates;
    QList<QPair<int16_t, int16_t>> windowForms;
};

class HkEditor : public CurveDisplayTest {
protected:
    void SetUp() override
    {
        CurveDisplayTest::SetUp();
        resetEditorChanges();
        intTextOffset() = kTextOffsetEnglish;
        ui = &installRecordingUiServices();
        sub_RegistrySaveSetting(QStringLiteral("EnvelopeShowWindows"), QStringLiteral("0"));
        sub_RegistrySaveSetting(QStringLiteral("MessageSettingsChanged"), QStringLiteral("1"));
        ScenarioCurves();
        program = std::make_unique<ProgramStandIn>();
    }
    void TearDown() override
    {
        if (frmHk* f = frmHk::loaded())
            delete f;
        program.reset();
        setUiServices(nullptr);
        CurveDisplayTest::TearDown();
    }

    /// The program editor's "New ..." sequence up to the opening of the editor.
    frmHk& OpenNew()
    {
        programEditorLink().fkt_ProgramEnableButtons(0);
        sub_HkSaveState();
        editorChanges().intTrendTrackingReset = -1;
        EnvelopeEditState& s = envelopeEditState();
        s.intHkRefFromCurves = -1;
        fkt_HkCalcReferenceCurveData();
        for (PointArray<float>* a : {&s.sngHkRefX, &s.sngHkRefY, &s.sngHkRefMin, &s.sngHkRefMax, &s.sngHkTolLow,
                                     &s.sngHkTolHigh})
            for (float& v : a->values())
                v = DisplayRoundedCutByText(v);
        s.intHkRefValid = -1;
        programModel().HSTA = 1;
        int16_t referenceRange = -1;
        fkt_HkBerechneHuellkurve(referenceRange);
        s.sngHkTrendY = s.sngHkRefY;
        s.intHkTrendY = s.intHkRefY;
        fkt_HkBerechneTrendKurve();
        int16_t isNew = -1;
        sub_HkOpenEditor(isNew);
        return *frmHk::loaded();
    }

    /// Drags with the left button on the graph from one curve point to another in steps.
    void Drag(frmHk& f, QPointF from, QPointF to)
    {
        const double div = appSettings().dblMouseScreenDiv;
        const auto twips = [&](QPointF axis) {
            const QPointF pixel = f.graph->model().AxisToPixel(axis);
            return QPointF(pixel.x() * div, pixel.y() * div);
        };
        const uint8_t before = f.undoLevel();
        const QPointF a = twips(from);
        emit f.graph->MouseDown(1, 0, static_cast<float>(a.x()), static_cast<float>(a.y()));
        // Small steps, each sampled, so that every reference point gets a drawn value.
        constexpr int kSteps = 480;
        for (int step = 1; step <= kSteps; ++step) {
            const QPointF p = twips(from + (to - from) * (step / static_cast<double>(kSteps)));
            emit f.graph->MouseMove(1, 0, static_cast<float>(p.x()), static_cast<float>(p.y()));
            QTest::qWait(2);
        }
        const QPointF b = twips(to);
        emit f.graph->MouseUp(1, 0, static_cast<float>(b.x()), static_cast<float>(b.y()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.undoLevel() != before; }, 5000));
    }

    void Save(frmHk& f, const QString& name)
    {
        const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        DumpWindow(&f, name);
        f.graph->ExportStyle(folder + QLatin1Char('/') + name + QStringLiteral("_graph.ini"));
    }

    RecordingUiServices* ui = nullptr;
    std::unique_ptr<ProgramStandIn> program;
    /// Panel 1 of a window's status bar (saved or changed), without its trailing gap.
    static QString StatusPanel1(QWidget* window)
    {
        auto* label = window->findChild<QLabel*>(QStringLiteral("sbStatusBar_1"));
        return label ? label->text().trimmed() : QString();
    }
};

TEST_F(HkEditor, NewEnvelopeOpensWithItsLimitsAndTheProgramMarkedChanged)
{
    frmHk& f = OpenNew();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Edit Envelope"));
    EXPECT_EQ(f.SSTab1->tabText(0), QStringLiteral("Parameter"));
    EXPECT_EQ(f.SSTab1->tabText(1), QStringLiteral("Edit"));
    EXPECT_EQ(f.labEnvelopeXMin->text(), QStringLiteral("X-min (min. 0.05)"));
    EXPECT_EQ(f.labEnvelopeXMax->text(), QStringLiteral("X-max (max. 9.9)"));
    EXPECT_TRUE(f.chkEnvelopeOn->isChecked());
    EXPECT_TRUE(f.chkHkCurveOn->isChecked());
    for (QCheckBox* box : {f.chkTrendEnvelope, f.chkTrendOnline, f.chkTrendBlock, f.chkTrendCurveOn})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    ASSERT_EQ(f.cboTrendWeight->count(), 20);
    EXPECT_EQ(f.cboTrendWeight->itemText(2), QStringLiteral("1/64   (3)"));
    EXPECT_EQ(f.cboTrendWeight->itemText(19), QStringLiteral("1/2   (20)"));
    EXPECT_EQ(editorChanges().intEnvelopeChanged, -1);
    EXPECT_EQ(StatusPanel1(&f), QStringLiteral("* Not saved/transmitted."));
    EXPECT_EQ(appState().bytActiveFormId, 9);
    EXPECT_EQ(intHkEditorReady(), -1);
    EXPECT_EQ(program->buttonStates, QList<int16_t>{0});
    Save(f, QStringLiteral("hk_new"));
}

TEST_F(HkEditor, NewEnvelopeInGerman)
{
    intTextOffset() = 0;
    const QString separator = appPaths().strDecimalSep;
    appPaths().strDecimalSep = QStringLiteral(",");  // a German machine's number format
    frmHk& f = OpenNew();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Hüllkurve bearbeiten"));
    EXPECT_EQ(f.labEnvelopeXMin->text(), QStringLiteral("X-min (min. 0,05)"));
    Save(f, QStringLiteral("hk_new_de"));
    appPaths().strDecimalSep = separator;
}

TEST_F(HkEditor, ValuesAreCheckedWithTheirMessages)
{
    frmHk& f = OpenNew();
    QStringList boxes;
    f.txtEnvelopeDeltaY->setValue(2048.0);
    EXPECT_EQ(envelopeEditState().sngHkDeltaY, 2048.0F);
    EXPECT_TRUE(ui->boxes.isEmpty());
    f.txtEnvelopeDeltaY->setValue(2048.5);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Invalid Value: Delta-Y"));
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("Delta-Y: The entered value is invalid!\r\n"
                                                "The value must be in the range between 0.0 and 2048.0."));
    EXPECT_EQ(envelopeEditState().sngHkDeltaY, 2048.0F);
    EXPECT_EQ(f.txtEnvelopeDeltaY->Value(), 2048.0);

    // Beyond the limit: refused, and the previous value is put back as the refusal says.
    f.txtEnvelopeXMax->setValue(8.5);
    f.txtEnvelopeXMax->setValue(20.0);
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[1].caption, QStringLiteral("X-Maximum Limit Envelope"));
    EXPECT_TRUE(ui->boxes[1].text.contains(QStringLiteral("previous number value is being restored"))) << ui->boxes[1].text.toStdString();
    EXPECT_FLOAT_EQ(static_cast<float>(f.txtEnvelopeXMax->Value()), 8.5F);
    for (const RecordingUiServices::Box& b : ui->boxes)
        boxes << b.caption + QStringLiteral(" | ") + b.text;

    // Cancel after an edit asks first; "No" keeps the window.
    ui->messageAnswers = {2};
    f.cmdCancel->click();
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(ui->messages[0].title, QStringLiteral("Discard Settings"));
    EXPECT_NE(frmHk::loaded(), nullptr);
    // The title-bar close asks the same.
    f.close();
    ASSERT_EQ(ui->messages.size(), 2);
    EXPECT_EQ(ui->messages[1].title, QStringLiteral("Discard Settings"));
    for (const MessageRequest& m : ui->messages)
        boxes << m.title + QStringLiteral(" | ") + m.message;

    const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QFile file(folder + QStringLiteral("/hk_boxes.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream(&file) << boxes.join(QLatin1Char('\n')) << '\n';
    }
}

// The refusal says that the previous value is put back, and it is: the value the field held before the
// entry, not the limit.
TEST_F(HkEditor, ARefusedXLimitIsSaidOnceTheFieldKeepsTheFocusAndNoRestoredValueIsCheckedAgain)
{
    OpenNew();
    delete frmHk::loaded();
    // "Change ..." on an envelope whose stored reference range is empty: no X max lies within it.
    EnvelopeEditState& s = envelopeEditState();
    s.sngHkXMin = 1.5F;
    s.sngHkXMax = 9.0F;
    s.sngHkXMinLimit = 0.0F;
    s.sngHkXMaxLimit = 0.0F;
    programModel().HKRV = 1;
    int16_t isNew = 0;
    sub_HkOpenEditor(isNew);
    frmHk& f = *frmHk::loaded();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    struct Case {
        CWNumEdit* field;
        const char* typed;
        QString caption;
        double kept;
    };
    for (const Case& c : {Case{f.txtEnvelopeXMax, "8.75", QStringLiteral("X-Maximum Limit Envelope"), 9.0},
                          Case{f.txtEnvelopeXMin, "-1", QStringLiteral("X-Minimum Limit Envelope"), 1.5}}) {
        SCOPED_TRACE(c.typed);
        ui->boxes.clear();
        QLineEdit* edit = c.field->lineEdit();
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 5000));
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(c.typed));
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_EQ(ui->boxes.size(), 1) << "said once";
        EXPECT_EQ(ui->boxes[0].caption, c.caption);
        EXPECT_DOUBLE_EQ(c.field->Value(), c.kept);
        EXPECT_TRUE(edit->hasFocus()) << "the field keeps the focus";
        // Leaving the field with the value the program put back is no new entry.
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(ui->boxes.size(), 1);
        EXPECT_FALSE(edit->hasFocus());
    }
}

TEST_F(HkEditor, CancelledWhileItsAcceptWaitsTheEditorEndsAndNothingOfItIsTouchedAgain)
{
    // Accept waits in the event loop before its timer takes the values; a Cancel (answered "Yes")
    // that comes meanwhile ends the window, and the waiting Accept goes no further.
    frmHk& f = OpenNew();
    const QPointer<frmHk> editor(&f);
    f.show();
    ui->messageAnswers = {1};
    QTimer::singleShot(20, &f, [&f] { f.cmdCancel->click(); });
    f.cmdOK->click();
    EXPECT_TRUE(editor.isNull() || !editor->isVisible()) << "Cancel closed the editor";
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 5000));
    EXPECT_EQ(frmHk::loaded(), nullptr);
    EXPECT_EQ(ui->messages.size(), 1);
}

TEST_F(HkEditor, FreehandEditMovesOnlyTheUpperCurveInItsRangeAndUndoes)
{
    frmHk& f = OpenNew();
    const PointArray<float> refBefore = envelopeEditState().sngHkRefY;
    const PointArray<float> maxBefore = envelopeEditState().sngHkRefMax;
    f.SSTab1->setCurrentIndex(1);
    f.optEditOben->setChecked(true);
    // The reference lies at 502.5 + x / 0.05 N; draw 5 N above it from 2 to 8 mm.
    Drag(f, QPointF(2.0, 502.5 + 2.0 / 0.05 + 5.0), QPointF(8.0, 502.5 + 8.0 / 0.05 + 5.0));
    EXPECT_EQ(f.undoLevel(), 1);
    EXPECT_TRUE(f.cmdBack->isEnabled());
    const EnvelopeEditState& s = envelopeEditState();
    int moved = 0;
    for (int32_t i = 1; i <= s.intHkPointCount; ++i) {
        EXPECT_GE(s.sngHkRefMax(i), maxBefore(i)) << i;
        if (s.sngHkRefMax(i) != maxBefore(i)) {
            ++moved;
            EXPECT_GE(s.sngHkRefX(i), 1.9F) << i;
            EXPECT_LE(s.sngHkRefX(i), 8.1F) << i;
        }
        EXPECT_EQ(s.sngHkRefY(i), refBefore(i)) << i;
    }
    EXPECT_GT(moved, 50);

    EXPECT_EQ(editorChanges().intEnvelopeChanged, -1);
    Save(f, QStringLiteral("hk_edit_upper"));

    f.cmdBack->click();
    EXPECT_EQ(f.undoLevel(), 0);
    EXPECT_FALSE(f.cmdBack->isEnabled());
    EXPECT_EQ(s.sngHkRefMax, maxBefore);
}

TEST_F(HkEditor, AcceptWritesTheProgramAndTheProgramEditor)
{
    frmHk& f = OpenNew();
    f.chkTrendEnvelope->setChecked(true);
    f.chkTrendBlock->setChecked(true);
    f.cboTrendWeight->setCurrentIndex(4);
    QPointer<frmHk> window(&f);
    f.cmdOK->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000));
    ASSERT_TRUE(window.isNull());
    const ProgramModel& p = programModel();
    EXPECT_EQ(p.TREN, 3);
    EXPECT_EQ(p.TGEW, 5);
    EXPECT_EQ(p.HKRV, 1);
    EXPECT_EQ(p.HSTA, 1);
    EXPECT_EQ(program->form.window()->findChild<QLineEdit*>(QStringLiteral("txtTrendGewichtung"))->text(),
              QStringLiteral("1/17  (5)"));
    EXPECT_EQ(program->caption("labTrendEnvelope"), QStringLiteral("Envelope On"));
    EXPECT_EQ(program->caption("labTrendOnline"), QStringLiteral("Online Window Off"));
    EXPECT_EQ(program->caption("labTrendBlock"), QStringLiteral("Block Window On"));
    EXPECT_EQ(program->caption("labHkState"), QStringLiteral("On"));
    EXPECT_EQ(program->buttonStates, (QList<int16_t>{0, -1}));
    EXPECT_EQ(appState().bytActiveFormId, 3);
    EXPECT_EQ(StatusPanel1(program->form.window()), QStringLiteral("* Not saved/transmitted."));

    const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        SaveCase(program->form, QStringLiteral("hk_accept_program"));
        const EnvelopeEditState& s = envelopeEditState();
        QFile file(folder + QStringLiteral("/hk_model.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream(&file) << "HKRV " << p.HKRV << "\nHSTA " << p.HSTA << "\nTREN " << p.TREN << "\nTGEW " << p.TGEW
                           << "\nTDEY " << p.TDEY << "\nHDEY " << s.sngHkDeltaY << "\nHXGR " << s.sngHkXMin << ' '
                           << s.sngHkXMax << ' ' << s.sngHkRefXFirst << ' ' << s.sngHkRefXLast << "\nRANZ "
                           << s.intHkPointCount << '\n';
    }
}

// A new envelope of a clinch program as the editor shows it in each language, on each tab, at its size
// and its least size, with zoom limits of the instrument's widest range.
TEST_F(HkEditor, EveryTabReadsWholeInEveryLanguage)
{
    programModel().CLIN = 1;
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        frmHk& f = OpenNew();
        // The editor opens maximised; the tests' screen (800 px) is narrower than any the program
        // runs on, so the window is audited restored, at its designed size and at its least size.
        f.showNormal();
        ASSERT_TRUE(f.fraClinch->isVisibleTo(&f));
        f.optManualZoom->setChecked(true);
        f.txtZoomXMin->setValue(-10000.0);
        f.txtZoomXMax->setValue(10000.0);
        f.txtZoomYMin->setValue(-10000.0);
        f.txtZoomYMax->setValue(10000.0);
        // Every field at the widest value it can hold: the envelope's limits over the instrument's
        // range, the tolerances up to 4096 steps of Y.
        EnvelopeEditState& s = envelopeEditState();
        s.sngHkXMinLimit = -99999.0F;
        s.sngHkXMaxLimit = 99999.0F;
        const double deltaMax = 4096.0 * measCycleData().sngKy;
        const QStringList filled = FillWidestValues(&f, {{QStringLiteral("txtEnvelopeXMin"), -99999.0, 0.0},
                                                         {QStringLiteral("txtEnvelopeXMax"), 0.0, 99999.0},
                                                         {QStringLiteral("txtEnvelopeDeltaY"), 0.0, deltaMax},
                                                         {QStringLiteral("txtTrendDelta"), 0.0, deltaMax}});
        EXPECT_TRUE(filled.contains(QStringLiteral("txtEnvelopeXMax: 99999.000 mm")) ||
                    filled.contains(QStringLiteral("txtEnvelopeXMax: 99998.999 mm"))) << filled.join(QLatin1Char('\n')).toStdString();
        for (int tab = 0; tab < f.SSTab1->count(); ++tab) {
            f.SSTab1->setCurrentIndex(tab);
            QApplication::processEvents();
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&f, QStringLiteral("frmHk_tab%1").arg(tab)));
        }
        delete &f;
    }
    intTextOffset() = kTextOffsetEnglish;
}

}  // namespace

// Letters typed into a field are refused in words that name the field, as the editor's other
// refusals do; the field shows its value again.
TEST_F(HkEditor, LettersTypedIntoAFieldAreRefusedWithTheFieldsName)
{
    frmHk& f = OpenNew();
    const struct {
        CWNumEdit* field;
        const char* name;
    } fields[] = {{f.txtEnvelopeDeltaY, "Delta-Y"}, {f.txtZoomXMin, "Zoom X-min"}};
    for (const auto& c : fields) {
        SCOPED_TRACE(c.name);
        const double value = c.field->Value();
        ui->boxes.clear();
        c.field->lineEdit()->setText(QStringLiteral("abc"));
        QTest::keyClick(c.field->lineEdit(), Qt::Key_Return);
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Invalid Value: ") + QLatin1String(c.name));
        EXPECT_EQ(ui->boxes[0].text, QStringLiteral("The entered value for ") + QLatin1String(c.name)
                                         + QStringLiteral(" is invalid!\r\nThe previous number value is being restored."));
        EXPECT_EQ(c.field->Value(), value);
    }
}

// A fast click on Quit while the program editor, the window the envelope editor belongs to, comes
// to the front between its press and its release still ends the envelope editor.
TEST_F(HkEditor, QuitClickedWhileTheProgramEditorComesToTheFrontEndsTheEditor)
{
    QWidget* owner = program->form.window();
    owner->show();
    frmHk& f = OpenNew();
    const QPointer<frmHk> editor(&f);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == editor; }, 5000));
    ui->messageAnswers = {1};  // the question about unsent changes: "Yes"
    QWindow* window = f.windowHandle();
    const QPoint quit = f.cmdCancel->mapTo(&f, f.cmdCancel->rect().center());
    QTest::mousePress(window, Qt::LeftButton, {}, quit);
    owner->activateWindow();
    QCoreApplication::processEvents();
    QTest::mouseRelease(window, Qt::LeftButton, {}, quit);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frmHk::loaded() == nullptr; }, 5000)) << "the click on Quit ended it";
}
