/*
 * Asks for the options of a curve array print-out and hands the answers on through the shared
 * printoutOptions() and the graph picture. The constructor builds and connects the controls, then
 * Form_Load fills them from the general settings, the stored values and the program editor. Every
 * change of the description passes through txtComment_Change, which keeps it printable on one
 * line. Confirming writes the options, copies the graph and stores the choices; cancelling writes
 * only a marker into the description. Both ways end in quit(), which makes the program editor the
 * active form again.
 */
#include "reports/frmCurveArrayPrintout.h"

#include "evaleditor/ProgramEditorLink.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "reports/modReportGraphPicture.h"
#include "settings/modRegistry.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modMessage.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/ModalDialog.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tormelle {

namespace {

const QString kFormName = QStringLiteral("frmCurveArrayPrintout");
const QString kColoringValue = QStringLiteral("PrintoutCurveArrayColoring");
const QString kSaveCommentValue = QStringLiteral("PrintoutCurveArraySaveComment");
const QString kCommentValue = QStringLiteral("PrintoutCurveArrayComment");
constexpr int kNameLength = 55;

using controls::Named;

/// A stored "\Settings" value read as a number (a text that is no number reads as 0).
double StoredNumber(const QString& valueName, const QString& defaultValue)
{
    bool ok = false;
    const double value = fkt_RegistryGetSetting(valueName, defaultValue).trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// Writes the form that StoredNumber reads back: "1" ticks the box at the next opening, "0" leaves
// it clear.
QString Checked(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

/// Whether the program has an evaluation window: a type other than "NV" and "AUS".
bool ProgramHasWindows()
{
    // One window of another type is enough. An empty list gives false, and the comparison is
    // case-sensitive.
    for (const ProgramWindowSettings& w : programModel().Windows) {
        if (w.FTYP != QLatin1String("NV") && w.FTYP != QLatin1String("AUS"))
            return true;
    }
    return false;
}

}  // namespace

frmCurveArrayPrintout::frmCurveArrayPrintout(QWidget* parent) : FormDialog(parent, kFormName, false)
{
    fraOptions = Named(new QGroupBox(this), "fraOptions");
    chkPrintWindows = Named(new QCheckBox(fraOptions), "chkPrintWindows");
    chkColoring = Named(new QCheckBox(fraOptions), "chkColoring");
    // The box stays hidden, yet its state is still loaded in Form_Load and saved in cmdOk_Click,
    // so the stored setting survives each confirmed dialog.
    chkColoring->setVisible(false);
    auto* options = new QVBoxLayout(fraOptions);
    options->addWidget(chkPrintWindows);
    options->addWidget(chkColoring);

    fraScale = Named(new QGroupBox(this), "fraScale");
    optManualScale = Named(new QRadioButton(fraScale), "optManualScale");
    optAutoscale = Named(new QRadioButton(fraScale), "optAutoscale");
    auto* scale = new QVBoxLayout(fraScale);
    scale->addWidget(optManualScale);
    scale->addWidget(optAutoscale);

    fraDetail = Named(new QGroupBox(this), "fraDetail");
    labCompany = Named(new QLabel(fraDetail), "labCompany");
    txtCompany = Named(new QLineEdit(fraDetail), "txtCompany");
    labName = Named(new QLabel(fraDetail), "labName");
    txtName = Named(new QLineEdit(fraDetail), "txtName");
    labDescription = Named(new QLabel(fraDetail), "labDescription");
    txtComment = Named(new QPlainTextEdit(fraDetail), "txtComment");
    // Tab moves on to the next control instead of putting a tab character into the description.
    txtComment->setTabChangesFocus(true);
    txtComment->setMaximumHeight(TwipsToPixels(855));
    chkSaveDescription = Named(new QCheckBox(fraDetail), "chkSaveDescription");
    // The limit also cuts text set by code: a user or company name of 60 characters from the
    // settings shows, and prints, with its first 55.
    for (QLineEdit* box : {txtCompany, txtName})
        box->setMaxLength(kNameLength);
    auto* detail = new QGridLayout(fraDetail);
    detail->addWidget(labCompany, 0, 0);
    detail->addWidget(txtCompany, 0, 1);
    detail->addWidget(labName, 1, 0);
    detail->addWidget(txtName, 1, 1);
    detail->addWidget(labDescription, 2, 0, Qt::AlignTop);
    detail->addWidget(txtComment, 2, 1);
    detail->addWidget(chkSaveDescription, 3, 1);

    cmdOk = Named(new QPushButton(this), "cmdOk");
    cmdOk->setDefault(true);
    cmdCancel = Named(new QPushButton(this), "cmdCancel");
    cmdHelp = Named(new QPushButton(this), "cmdHelp");
    cmdHelp->setText(QStringLiteral("?"));

    auto* top = new QHBoxLayout;
    top->addWidget(fraOptions);
    top->addWidget(fraScale);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(fraDetail);
    main->addStretch();
    main->addLayout(buttons);

    connect(cmdOk, &QPushButton::clicked, this, &frmCurveArrayPrintout::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCurveArrayPrintout::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmCurveArrayPrintout::cmdHelp_Click);
    connect(txtComment, &QPlainTextEdit::textChanged, this, &frmCurveArrayPrintout::txtComment_Change);
    // Must come after the controls exist and after the connections: Form_Load writes into the
    // controls, and a stored description is then trimmed by txtComment_Change like typed text.
    Form_Load();
    setDesignSize(kWidth, kHeight);
}

void frmCurveArrayPrintout::Form_Load()
{
    // 1. and 2. Icon and captions; the window is left only by its buttons.
    subCurveArrayPrintoutLoadAllFormResStrings();
    sub_SystemRemoveCloseMenu(this);
    // 3. The user information of the general settings.
    txtName->setText(appSettings().strUsername);
    txtCompany->setText(appSettings().strCompany);
    // 4. The evaluation windows can be printed only when the program has one.
    chkColoring->setChecked(StoredNumber(kColoringValue, QStringLiteral("1")) != 0.0);
    const bool windows = ProgramHasWindows();
    chkPrintWindows->setChecked(windows);
    // Without a window the box is both cleared and locked, so cmdOk_Click reads 0 for it.
    chkPrintWindows->setEnabled(windows);
    // 5. The scaling follows the program editor's zoom choice.
    const QRadioButton* autozoom = ProgramEditorControl<QRadioButton>("optAutozoom");
    (autozoom && autozoom->isChecked() ? optAutoscale : optManualScale)->setChecked(true);
    // 6. The kept description.
    chkSaveDescription->setChecked(StoredNumber(kSaveCommentValue, QStringLiteral("1")) != 0.0);
    // With the keep box clear the description starts empty; otherwise it starts with the stored
    // text, or with the prompt text when none is stored.
    txtComment->clear();
    if (chkSaveDescription->isChecked())
        txtComment->setPlainText(
            InPresentLanguage(fkt_RegistryGetSetting(kCommentValue, fkt_SystemGetText(kTextEnterDescription)), kTextEnterDescription));
    // 7. The owner of message boxes and the active dialog.
    enterOwner(kFormId);
    uiServices().mainActiveFormToFront();
}

// Sets captions only and leaves the entries and choices in the controls alone.
void frmCurveArrayPrintout::subCurveArrayPrintoutLoadAllFormResStrings()
{
    TrapErrorsVoid("subCurveArrayPrintoutLoadAllFormResStrings", [&] {
        fkt_FileSetCustomIcon(this);
        setWindowTitle(fkt_SystemGetText(6547));
        fraOptions->setTitle(fkt_SystemGetText(6548));
        chkPrintWindows->setText(fkt_SystemGetText(6549));
        chkColoring->setText(fkt_SystemGetText(6550));
        fraScale->setTitle(fkt_SystemGetText(6551));
        optManualScale->setText(fkt_SystemGetText(6552));
        optAutoscale->setText(fkt_SystemGetText(6553));
        fraDetail->setTitle(fkt_SystemGetText(6499));
        labCompany->setText(fkt_SystemGetText(6491));
        labName->setText(fkt_SystemGetText(6492));
        labDescription->setText(fkt_SystemGetText(6493));
        chkSaveDescription->setText(fkt_SystemGetText(6554));
        cmdOk->setText(fkt_SystemGetText(6502));
        cmdCancel->setText(fkt_SystemGetText(6503));
    });
}

QString frmCurveArrayPrintout::OneLine(const QString& text)
{
    QString out = text;
    // The pair has to go first: "a\r\nb" becomes "a b", whereas replacing the single characters
    // first would leave two blanks. Two separate breaks, as in "a\n\nb", do give two blanks.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar breakChar : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
        out.replace(breakChar, QLatin1Char(' '));
    return out;
}

void frmCurveArrayPrintout::txtComment_Change()
{
    const QString text = txtComment->toPlainText();
    // The cut comes after the breaks are replaced, so each break counts as one character; a pasted
    // text of 300 characters keeps its first 255.
    const QString single = OneLine(text).left(kDescriptionLength);
    // Leaving unchanged text alone matters while typing, because setPlainText discards the undo
    // history and moves the cursor.
    if (single == text)
        return;
    // Without the blocker, setPlainText would emit textChanged and call this method again from
    // within itself.
    const QSignalBlocker blocker(txtComment);
    txtComment->setPlainText(single);
    // setPlainText leaves the cursor at the start, where further typing would land in front of the
    // text.
    txtComment->moveCursor(QTextCursor::End);
}

void frmCurveArrayPrintout::cmdOk_Click()
{
    // Both flags are passed on as -1 for yes and 0 for no.
    int16_t printWindows = chkPrintWindows->isChecked() ? -1 : 0;
    int16_t autoscale = optAutoscale->isChecked() ? -1 : 0;
    PrintoutOptions& options = printoutOptions();
    options.strName = txtName->text();
    options.strCompany = txtCompany->text();
    // A comment left at its default ("Please enter ...") prints empty; it is kept as it stands.
    options.strDescription = PrintedDescription(txtComment->toPlainText());
    // The editor may be absent: then both graph copies are skipped, but the options are still
    // filled, the settings saved and the dialog closed.
    QWidget* program = ProgramEditorForm();
    if (program) {
        CopyGraphIntoImage(*program, autoscale, printWindows);
        ProcessPendingEvents();
    }
    sub_RegistrySaveSetting(kSaveCommentValue, Checked(chkSaveDescription));
    // The text is stored as typed, not in its printed form. With the box clear the earlier stored
    // text is not overwritten; Form_Load just ignores it while the keep setting is "0".
    if (chkSaveDescription->isChecked())
        sub_RegistrySaveSetting(kCommentValue, txtComment->toPlainText());
    sub_RegistrySaveSetting(kColoringValue, Checked(chkColoring));
    // The report uses the picture of this second copy.
    if (program)
        CopyGraphIntoImage(*program, autoscale, printWindows);
    quit();
}

void frmCurveArrayPrintout::cmdCancel_Click()
{
    // Names, company and stored settings stay as they were; the marker in the description is the
    // only trace of cancelling.
    printoutOptions().strDescription = kPrintoutCancelled;
    quit();
}

void frmCurveArrayPrintout::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpContext); }

void frmCurveArrayPrintout::quit()
{
    unload();
    // Undoes what Form_Load set through enterOwner, so later message boxes belong to the program
    // editor and no longer to this closed window.
    AppState& app = appState();
    app.lngOwnerHwnd = WindowHandle(ProgramEditorForm());
    app.bytActiveFormId = kFormIdProgram;
}

// The result is true after cancelling as well, so a caller has to look at the description in
// printoutOptions() to tell the two apart. The dialog itself is destroyed on return.
bool fkt_CurveArrayPrintoutShow()
{
    ModalDialog<frmCurveArrayPrintout> window(DialogOwner());
    window.exec();
    return true;
}

}  // namespace tormelle
