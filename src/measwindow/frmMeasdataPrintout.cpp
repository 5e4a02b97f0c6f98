/*
 * Builds and runs the dialog that asks for the details of a cycle printout: name, company,
 * description, note, and whether envelope and trend are printed. The constructor creates the
 * controls, connects the signals and then calls Form_Load, which fills the fields from the shared
 * protocol header, device slot, program model and stored settings. Every change to the two text
 * boxes passes through txtText_Change, which keeps them to one line of limited length. OK puts the
 * texts into the shared printoutOptions() and the tick states into the settings; Cancel puts a
 * marker into the description field of the same record instead.
 */
#include "measwindow/frmMeasdataPrintout.h"

#include "link/CommContext.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tormelle {

namespace {

// Names under which the choices are kept between printouts. Tick states are stored as "1" or "0",
// and Form_Load reads a missing entry as "1", so a first use starts with the choices ticked.
const QString kEnvelopeValue = QStringLiteral("PrintoutMeasdataEnvelope");
const QString kTrendValue = QStringLiteral("PrintoutMeasdataTrend");
const QString kSaveDescriptionValue = QStringLiteral("PrintoutMeasdataSaveDescription");
const QString kSaveNoteValue = QStringLiteral("PrintoutMeasdataSaveNote");
const QString kDescriptionValue = QStringLiteral("PrintoutMeasdataDescription");
const QString kNoteValue = QStringLiteral("PrintoutMeasdataNote");
constexpr int32_t kHelpContext = 2710;

using controls::Named;

// Gives the stored form of a tick state; it must match the "1" that Form_Load compares with.
QString Checked(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

frmMeasdataPrintout::frmMeasdataPrintout(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmMeasdataPrintout"), false)
{
    fraDetail = Named(new QGroupBox(this), "fraDetail");
    auto* detail = new QGridLayout(fraDetail);
    // Read-only and frameless, so the value looks like plain text but can still be selected and
    // copied.
    const auto readOnly = [this](const char* name) {
        auto* box = Named(new QLineEdit(fraDetail), name);
        box->setReadOnly(true);
        box->setFrame(false);
        return box;
    };
    labDate = Named(new QLabel(fraDetail), "labDate");
    txtDate = readOnly("txtDate");
    labSerial = Named(new QLabel(fraDetail), "labSerial");
    txtSerial = readOnly("txtSerial");
    labStation = Named(new QLabel(fraDetail), "labStation");
    txtStation = readOnly("txtStation");
    labProgramNo = Named(new QLabel(fraDetail), "labProgramNo");
    txtProgramNo = readOnly("txtProgramNo");
    labProgramName = Named(new QLabel(fraDetail), "labProgramName");
    txtProgramName = readOnly("txtProgramName");
    int row = 0;
    // The row number advances only after the box is placed, so a label and its box share one row.
    for (auto [label, box] : {std::pair{labDate, txtDate}, std::pair{labSerial, txtSerial},
                              std::pair{labStation, txtStation}, std::pair{labProgramNo, txtProgramNo},
                              std::pair{labProgramName, txtProgramName}}) {
        detail->addWidget(label, row, 0);
        detail->addWidget(box, row++, 1);
    }

    labCompany = Named(new QLabel(this), "labCompany");
    txtCompany = Named(new QLineEdit(this), "txtCompany");
    // The company field stays hidden but is still filled by Form_Load and handed over by
    // cmdOK_Click.
    labCompany->setVisible(false);
    txtCompany->setVisible(false);
    labName = Named(new QLabel(this), "labName");
    txtName = Named(new QLineEdit(this), "txtName");
    labDescription = Named(new QLabel(this), "labDescription");
    txtDescription = Named(new QPlainTextEdit(this), "txtDescription");
    labNote = Named(new QLabel(this), "labNote");
    txtNote = Named(new QPlainTextEdit(this), "txtNote");
    // Tab moves on to the next control instead of entering a tab character, as suits a one-line
    // entry.
    for (QPlainTextEdit* box : {txtDescription, txtNote}) {
        box->setTabChangesFocus(true);
        box->setMaximumHeight(TwipsToPixels(615));
    }
    chkSaveDescription = Named(new QCheckBox(this), "chkSaveDescription");
    chkSaveNote = Named(new QCheckBox(this), "chkSaveNote");
    chkPrintEnvelope = Named(new QCheckBox(this), "chkPrintEnvelope");
    chkPrintTrend = Named(new QCheckBox(this), "chkPrintTrend");
    // Both stay disabled and unticked until Form_Load finds that the program has the matching
    // curve.
    chkPrintEnvelope->setEnabled(false);
    chkPrintTrend->setEnabled(false);
    cmdOK = Named(new QPushButton(this), "cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = Named(new QPushButton(this), "cmdCancel");
    cmdHelp = Named(new QPushButton(this), "cmdHelp");
    cmdHelp->setText(QStringLiteral("?"));

    auto* entries = new QGridLayout;
    entries->addWidget(labCompany, 0, 0);
    entries->addWidget(txtCompany, 0, 1);
    entries->addWidget(labName, 1, 0);
    entries->addWidget(txtName, 1, 1);
    entries->addWidget(labDescription, 2, 0);
    entries->addWidget(txtDescription, 2, 1);
    entries->addWidget(chkSaveDescription, 2, 2);
    entries->addWidget(labNote, 3, 0);
    entries->addWidget(txtNote, 3, 1);
    entries->addWidget(chkSaveNote, 3, 2);
    entries->addWidget(chkPrintEnvelope, 4, 1, 1, 2);
    entries->addWidget(chkPrintTrend, 5, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(fraDetail);
    main->addLayout(entries);
    main->addStretch();
    main->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &frmMeasdataPrintout::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMeasdataPrintout::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmMeasdataPrintout::cmdHelp_Click);
    // Connected before Form_Load runs, so stored texts put into the boxes are cut to one line and
    // to length just like typed ones.
    connect(txtDescription, &QPlainTextEdit::textChanged, this, [this] { txtText_Change(txtDescription); });
    connect(txtNote, &QPlainTextEdit::textChanged, this, [this] { txtText_Change(txtNote); });
    Form_Load();
    setDesignSize(kWidth, kHeight);
}

void frmMeasdataPrintout::Form_Load()
{
    sub_SystemRemoveCloseMenu(this);
    subMeasdataPrintoutLoadAllFormResStrings();
    const ProtocolHeader& header = protocolHeader();
    txtSerial->setText(header.strSerialNo);
    txtDate->setText(ShownDateTimeText(header.strTime));
    txtStation->setText(header.strDeviceText);
    // The current device may lie outside the list; both program fields then stay empty, and the
    // list is not read.
    const int16_t slot = commContext().intCurrentDevice;
    if (slot >= 0 && slot < deviceList().capacity()) {
        txtProgramNo->setText(QString::number(deviceList().slot(slot).intProgramNo));
        txtProgramName->setText(deviceList().slot(slot).strProgramName);
    }
    // Name and company are suggestions from the application settings; changes go to the printout
    // options and are not written back to those settings here.
    txtName->setText(appSettings().strUsername);
    txtCompany->setText(appSettings().strCompany);
    txtDescription->clear();
    txtNote->clear();
    const ProgramModel& p = programModel();
    // With HSTA 0 neither curve can be chosen. Otherwise the two are decided separately: HSTA 1,
    // HKRV 2 and TREN 1 leave the envelope disabled and enable the trend.
    if (p.HSTA != 0) {
        if (p.HKRV == 1) {
            chkPrintEnvelope->setEnabled(true);
            chkPrintEnvelope->setChecked(fkt_RegistryGetSetting(kEnvelopeValue, QStringLiteral("1")) == QLatin1String("1"));
        }
        if (p.TREN != 0) {
            chkPrintTrend->setEnabled(true);
            chkPrintTrend->setChecked(fkt_RegistryGetSetting(kTrendValue, QStringLiteral("1")) == QLatin1String("1"));
        }
    }
    // Setting the limit after the text also shortens a name or company that is already too long.
    txtCompany->setMaxLength(kNameLength);
    txtName->setMaxLength(kNameLength);
    chkSaveDescription->setChecked(fkt_RegistryGetSetting(kSaveDescriptionValue, QStringLiteral("1")) == QLatin1String("1"));
    chkSaveNote->setChecked(fkt_RegistryGetSetting(kSaveNoteValue, QStringLiteral("1")) == QLatin1String("1"));
    // The stored text returns only when its save box is ticked; otherwise the box stays empty. If
    // nothing is stored, the prompt text stands in.
    if (chkSaveDescription->isChecked())
        txtDescription->setPlainText(
            InPresentLanguage(fkt_RegistryGetSetting(kDescriptionValue, fkt_SystemGetText(kTextEnterDescription)), kTextEnterDescription));
    if (chkSaveNote->isChecked())
        txtNote->setPlainText(
            InPresentLanguage(fkt_RegistryGetSetting(kNoteValue, fkt_SystemGetText(kTextEnterDescription)), kTextEnterDescription));
}

void frmMeasdataPrintout::subMeasdataPrintoutLoadAllFormResStrings()
{
    fkt_FileSetCustomIcon(this);
    const QString kind = appPaths().strDeviceKind;
    cmdOK->setText(fkt_SystemGetText(6502));
    cmdCancel->setText(fkt_SystemGetText(6503));
    setWindowTitle(fkt_SystemGetText(6500));
    fraDetail->setTitle(fkt_SystemGetText(6499));
    labDate->setText(fkt_SystemGetText(6486));
    labSerial->setText(TextWith(2806, kind));
    labStation->setText(TextWith(6487, kind));
    labProgramNo->setText(fkt_SystemGetText(6489));
    labProgramName->setText(fkt_SystemGetText(6490));
    labCompany->setText(fkt_SystemGetText(6491));
    labName->setText(fkt_SystemGetText(6492));
    labDescription->setText(fkt_SystemGetText(6493));
    labNote->setText(fkt_SystemGetText(6494));
    chkSaveDescription->setText(fkt_SystemGetText(6510));
    chkSaveNote->setText(fkt_SystemGetText(6510));
    chkPrintEnvelope->setText(fkt_SystemGetText(6544));
    chkPrintTrend->setText(fkt_SystemGetText(6545));
}

// Line breaks are removed without a space in their place, so "ab", a break and "cd" become "abcd".
QString frmMeasdataPrintout::WithoutLineBreaks(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    out.remove(QChar::ParagraphSeparator);
    out.remove(QChar::LineSeparator);
    return out;
}

// Runs on each change of a text box and rewrites it only when a line break or too many characters
// came in. Enter in a box is thus undone at once, and a pasted paragraph becomes one line.
void frmMeasdataPrintout::txtText_Change(QPlainTextEdit* box)
{
    const QString text = box->toPlainText();
    const QString single = WithoutLineBreaks(text).left(kTextLength);
    if (single == text)
        return;
    // setPlainText would otherwise signal another change and call this method again from within
    // itself.
    const QSignalBlocker blocker(box);
    box->setPlainText(single);
    // Replacing the text puts the cursor at the start; moving it to the end lets typing go on.
    box->moveCursor(QTextCursor::End);
}

void frmMeasdataPrintout::cmdOK_Click()
{
    // A curve box that stayed disabled is unticked and is therefore stored as "0".
    sub_RegistrySaveSetting(kEnvelopeValue, Checked(chkPrintEnvelope));
    sub_RegistrySaveSetting(kTrendValue, Checked(chkPrintTrend));
    PrintoutOptions& options = printoutOptions();
    options.strName = txtName->text();
    options.strCompany = txtCompany->text();
    // A box left at its default ("Please enter ...") prints empty; it is kept as it stands.
    const QString description = WithoutLineBreaks(txtDescription->toPlainText());
    // The cleaned text is used twice: the settings keep it as typed, while the options get the
    // form returned by PrintedDescription.
    const QString note = WithoutLineBreaks(txtNote->toPlainText());
    options.strDescription = PrintedDescription(description);
    options.strNote = PrintedDescription(note);
    sub_RegistrySaveSetting(kSaveDescriptionValue, Checked(chkSaveDescription));
    sub_RegistrySaveSetting(kSaveNoteValue, Checked(chkSaveNote));
    // Without the tick the previously stored text is left as it is, but the "0" saved above keeps
    // Form_Load from showing it next time.
    if (chkSaveDescription->isChecked())
        sub_RegistrySaveSetting(kDescriptionValue, description);
    if (chkSaveNote->isChecked())
        sub_RegistrySaveSetting(kNoteValue, note);
    unload();
}

// Cancelling is reported through strDescription, so a reader of the options has to compare that
// field with kPrintoutCancelled before using it as text. The other options and the stored settings
// stay unchanged.
void frmMeasdataPrintout::cmdCancel_Click()
{
    printoutOptions().strDescription = kPrintoutCancelled;
    unload();
}

void frmMeasdataPrintout::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpContext); }

// Closes the dialog without setting the options or the cancel marker, so printoutOptions() keeps
// what it held before.
void frmMeasdataPrintout::subMeasdataPrintoutQuit() { unload(); }

}  // namespace tormelle
