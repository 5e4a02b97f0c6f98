/*
 * Builds the two modal dialogs that ask how protocols are to be printed, on one shared base class
 * that leaves out the controls the group variant has no use for. The base constructor creates the
 * controls, then each derived constructor runs Form_Load, which sets the texts, takes the last
 * choices from the registry and applies the enable rule. OK writes the choices back to the
 * registry and into printoutOptions(), where the print jobs pick them up; Cancel only leaves a
 * mark there, which ask() turns into its answer. The Designer button opens the template of the
 * chosen kind instead of printing.
 */
#include "protocols/frmProtocolPrintout.h"

#include "protocols/ProtocolRowModel.h"
#include "protocols/frmProtocol.h"
#include "records/AppSettings.h"
#include "records/ProtocolHeader.h"
#include "reportengine/ReportEngine.h"
#include "reports/modReportJob.h"
#include "reports/modReportProtocol.h"
#include "reports/modReportProtocolList.h"
#include "settings/modRegistry.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeView>

#include <cmath>

namespace tormelle {

namespace {

constexpr int kTextDesignerTitle = 6515;
// The path stands in the last column of the viewer's rows.
constexpr int kPathColumn = frmProtocol::kColumns - 1;

using controls::Named;

// The "1" and "0" written here come back through fkt_PrintoutStoredNumber, where anything but 0
// means ticked.
QString State(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

/// The file path of the protocol viewer's selected row (the first when several are), or empty.
QString ViewerSelectedPath(QString* signature)
{
    // Without an open viewer the path is empty and the caller's signature keeps what it held.
    frmProtocol* viewer = frmProtocol::instance();
    if (!viewer)
        return {};
    if (signature)
        *signature = viewer->txtSignature->text();
    const QModelIndexList chosen = viewer->lvwProtocols->selectionModel()->selectedRows();
    // The selection model does not promise list order, so the smallest row number is searched for;
    // -1 stands for none yet. Selected rows 7, 3 and 5 take it from -1 to 7, then to 3, where it
    // stays.
    int row = -1;
    for (const QModelIndex& i : chosen)
        row = row < 0 ? i.row() : std::min(row, i.row());
    return row < 0 ? QString() : viewer->rows()->text(row, kPathColumn);
}

/// The designer of a template: the definer once for the first item, then the template itself.
void OpenDesigner(QWidget* parent, const QString& templateName,
                  std::function<int16_t(int32_t&, int32_t&, int32_t&)> definer)
{
    // The caller's lambda may hold references to its own locals, as the one for Protocol.lst does
    // with path and signature. The definer may therefore run only until this function returns.
    ReportJobMember member;
    member.templateName = templateName;
    member.designerTitle = T(kTextDesignerTitle);
    member.definer = std::move(definer);
    sub_ReportOpenDesigner(member, parent);
}

}  // namespace

// Reads a whole number from the registry and falls back to the default for text that is not
// numeric. The default goes in as text, so a missing value takes the same path as a stored one.
int32_t fkt_PrintoutStoredNumber(const QString& valueName, int32_t defaultValue)
{
    const QString text = fkt_RegistryGetSetting(valueName, QString::number(defaultValue)).trimmed();
    if (!IsNumeric(text))
        return defaultValue;
    const double value = Val(text);
    // Checked before the cast, since a double outside the int32_t range has no usable integer. The
    // bound is symmetric: -2147483648 also gives the default, although it would fit.
    if (!std::isfinite(value) || std::fabs(value) > 2147483647.0)
        return defaultValue;
    // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int32_t>(std::lround(value));
}

// ---- What both dialogs share ------------------------------------------------------------------------

PrintoutOptionsDialog::PrintoutOptionsDialog(QWidget* parent, const QString& name, bool group, int32_t helpContext)
    : FormDialog(parent, name, false)
    , m_group(group)
    , m_helpContext(helpContext)
{
    // Every control gets a Qt parent that deletes it, so the dialog frees nothing itself.
    // Positions are in twips and count from the parent, a group box for most of them.
    fraPrint = Named(new QGroupBox(this), "fraPrint");
    SetTwipsGeometry(fraPrint, 120, 60, 6375, 4335);
    fraSelection = Named(new QGroupBox(fraPrint), "fraSelection");
    SetTwipsGeometry(fraSelection, 120, 240, 3495, 915);
    optMarkedProtocols = Named(new QRadioButton(fraSelection), "optMarkedProtocols");
    SetTwipsGeometry(optMarkedProtocols, 120, 270, 3315, 255);
    optAllProtocols = Named(new QRadioButton(fraSelection), "optAllProtocols");
    SetTwipsGeometry(optAllProtocols, 120, 570, 3315, 255);
    fraPrintOptions = Named(new QGroupBox(fraPrint), "fraPrintOptions");
    SetTwipsGeometry(fraPrintOptions, 3720, 240, 2535, group ? 915 : 1575);
    optPrintPage = Named(new QRadioButton(fraPrintOptions), "optPrintPage");
    SetTwipsGeometry(optPrintPage, 120, 270, 2355, 255);
    optPrintList = Named(new QRadioButton(fraPrintOptions), "optPrintList");
    SetTwipsGeometry(optPrintList, 120, 570, 2355, 255);
    // The group dialog has none of these five controls, so code that touches them must ask m_group
    // first. The connect loop further down tests the pointer instead and needs optPrintArray to be
    // null there.
    if (!group) {
        optPrintArray = Named(new QRadioButton(fraPrintOptions), "optPrintArray");
        SetTwipsGeometry(optPrintArray, 120, 870, 2355, 255);
        chkAutozoom = Named(new QCheckBox(fraPrintOptions), "chkAutozoom");
        SetTwipsGeometry(chkAutozoom, 120, 1200, 2355, 255);
        chkPrintEnvelope = Named(new QCheckBox(fraPrint), "chkPrintEnvelope");
        SetTwipsGeometry(chkPrintEnvelope, 240, 1920, 6015, 255);
        chkPrintTrend = Named(new QCheckBox(fraPrint), "chkPrintTrend");
        SetTwipsGeometry(chkPrintTrend, 240, 2220, 6015, 255);
    }
    // Name and description move up by the rows the group dialog lacks. The description box ends at
    // 2595 + 420 + 855 = 3870 in a frame 4335 high, or at 1260 + 420 + 855 = 2535 in one 2955
    // high.
    const double top = group ? 1260 : 2595;
    labName = Named(new QLabel(fraPrint), "labName");
    SetTwipsGeometry(labName, 240, top + 60, 1335, 255);
    txtName = Named(new QLineEdit(fraPrint), "txtName");
    SetTwipsGeometry(txtName, 1680, top, 4575, 315);
    labDescription = Named(new QLabel(fraPrint), "labDescription");
    SetTwipsGeometry(labDescription, 240, top + 480, 1335, 255);
    txtDescription = Named(new QPlainTextEdit(fraPrint), "txtDescription");
    SetTwipsGeometry(txtDescription, 1680, top + 420, 3255, 855);
    // Tab would otherwise be typed into the description and keyboard users could not leave the
    // field with it.
    txtDescription->setTabChangesFocus(true);
    txtDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chkSaveDescription = Named(new QCheckBox(fraPrint), "chkSaveDescription");
    SetTwipsGeometry(chkSaveDescription, 5010, top + 480, 1305, 255);
    if (group)
        SetTwipsGeometry(fraPrint, 120, 60, 6375, 2955);

    // The button row starts 120 twips below the frame: 60 + 4335 + 120 = 4515, and for the group
    // dialog 60 + 2955 + 120 = 3135. A change of the frame height has to be carried over here.
    const double buttons = group ? 3135 : 4515;
    const auto button = [this, buttons](const char* name, double left, double width) {
        auto* b = Named(new QPushButton(this), name);
        // In a QDialog a focused auto-default button takes over the Enter key. With this off, the
        // button given setDefault below keeps it.
        b->setAutoDefault(false);
        SetTwipsGeometry(b, left, buttons, width, 375);
        return b;
    };
    cmdHelp = button("cmdHelp", 120, 375);
    cmdHelp->setText(QStringLiteral("?"));
    cmdDesigner = button("cmdDesigner", 1680, 1095);
    cmdDesigner->setText(QStringLiteral("Designer"));
    cmdOk = button("cmdOk", 3480, 1455);
    cmdCancel = button("cmdCancel", 5040, 1455);
    // The protocol dialog takes Enter as OK, the group dialog as Cancel.
    (group ? cmdCancel : cmdOk)->setDefault(true);
    setFixedSize(DialogClientSize(6735, buttons + 900));

    connect(cmdOk, &QPushButton::clicked, this, &PrintoutOptionsDialog::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &PrintoutOptionsDialog::cmdCancel_Click);
    // Each of the two dialogs brings its own cmdDesigner_Click, with its own templates.
    connect(cmdDesigner, &QPushButton::clicked, this, [this] { cmdDesigner_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, &PrintoutOptionsDialog::cmdHelp_Click);
    connect(txtDescription, &QPlainTextEdit::textChanged, this, &PrintoutOptionsDialog::txtDescription_Change);
    // A new choice toggles two radio buttons, the old one off and the new one on. Acting on the
    // one that goes on runs the rule once per change.
    for (QRadioButton* kind : {optPrintPage, optPrintList, optPrintArray})
        if (kind)
            connect(kind, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    subApplyEnableRule();
            });
}

void PrintoutOptionsDialog::loadCommonTexts(const QString& title)
{
    sub_SystemRemoveCloseMenu(this);
    fkt_FileSetCustomIcon(this);
    setWindowTitle(title);
    fraPrint->setTitle(T(5201));
    fraSelection->setTitle(T(5202));
    optMarkedProtocols->setText(T(5204));
    optAllProtocols->setText(T(5205));
    fraPrintOptions->setTitle(T(5203));
    optPrintPage->setText(T(5206));
    optPrintList->setText(T(5207));
    labName->setText(T(5208));
    labDescription->setText(T(5209));
    chkSaveDescription->setText(T(5210));
    cmdOk->setText(T(5211));
    cmdCancel->setText(T(5212));
}

// Puts the stored choices into the controls. With nothing stored, the dialog shows the marked
// protocols, one page each, with envelope, trend and the saving of the description ticked.
void PrintoutOptionsDialog::loadChoices(const Values& values)
{
    const bool all = fkt_PrintoutStoredNumber(values.selection, 0) != 0;
    (all ? optAllProtocols : optMarkedProtocols)->setChecked(true);
    // 1 is page, 2 is list, and another number means array. The group dialog has no array button,
    // so there a stored 3 ends at the list.
    const int32_t kind = fkt_PrintoutStoredNumber(values.pageType, 1);
    if (kind == 1)
        optPrintPage->setChecked(true);
    else if (kind == 2 || m_group)
        optPrintList->setChecked(true);
    else
        optPrintArray->setChecked(true);
    if (!m_group) {
        // Checking the list button above has already run the enable rule through its toggled
        // signal, and these two lines undo part of it. That is why Form_Load applies the rule
        // again after this method.
        chkPrintEnvelope->setEnabled(true);
        chkPrintTrend->setEnabled(true);
        chkPrintEnvelope->setChecked(fkt_PrintoutStoredNumber(QStringLiteral("PrintoutProtocolEnvelope"), 1) != 0);
        chkPrintTrend->setChecked(fkt_PrintoutStoredNumber(QStringLiteral("PrintoutProtocolTrend"), 1) != 0);
    }
    // With the box unticked the field starts empty, but the stored description stays in the
    // registry and returns once the box has been saved as ticked.
    chkSaveDescription->setChecked(fkt_PrintoutStoredNumber(values.saveDescription, 1) != 0);
    if (chkSaveDescription->isChecked())
        txtDescription->setPlainText(InPresentLanguage(fkt_RegistryGetSetting(values.description, T(kTextEnterDescription)), kTextEnterDescription));
    else
        txtDescription->clear();
}

// A list takes no description, envelope or trend, and autozoom goes with single pages only. For
// the array choice, everything but autozoom is enabled. Disabling leaves the ticks alone, so
// saveChoices still stores them.
void PrintoutOptionsDialog::subApplyEnableRule()
{
    const bool list = optPrintList->isChecked();
    const bool page = optPrintPage->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(txtDescription), static_cast<QWidget*>(labDescription),
                       static_cast<QWidget*>(chkSaveDescription)})
        w->setEnabled(!list);
    if (m_group)
        return;
    chkPrintEnvelope->setEnabled(!list);
    chkPrintTrend->setEnabled(!list);
    chkAutozoom->setEnabled(page);
}

// QPlainTextEdit has no length limit of its own, so the text is cut after each change. The cut is
// made at the end: typing into the middle of a full description pushes its last characters out.
void PrintoutOptionsDialog::txtDescription_Change()
{
    const QString text = txtDescription->toPlainText();
    if (text.size() <= kDescriptionLength)
        return;
    // setPlainText would emit textChanged and call this method again. It also puts the cursor at
    // the start, hence the move to the end, where typing goes on.
    const QSignalBlocker blocker(txtDescription);
    txtDescription->setPlainText(text.left(kDescriptionLength));
    txtDescription->moveCursor(QTextCursor::End);
}

// The choices go two ways. cmdHardcopy_Click picks the job by options.strPageType, while the jobs
// read selection and autozoom from the registry, so both must be written before ask() returns.
void PrintoutOptionsDialog::saveChoices(const Values& values)
{
    PrintoutOptions& options = printoutOptions();
    // A description left at its default ("Please enter ...") prints empty; it is kept as it stands.
    options.strDescription = PrintedDescription(txtDescription->toPlainText());
    options.strName = txtName->text();
    options.strCompany = appSettings().strCompany;
    sub_RegistrySaveSetting(values.saveDescription, State(chkSaveDescription));
    if (chkSaveDescription->isChecked())
        sub_RegistrySaveSetting(values.description, txtDescription->toPlainText());
    const bool page = optPrintPage->isChecked();
    const bool list = optPrintList->isChecked();
    // The same numbers that loadChoices reads: 1 page, 2 list, 3 array.
    sub_RegistrySaveSetting(values.pageType, page ? QStringLiteral("1") : list ? QStringLiteral("2") : QStringLiteral("3"));
    sub_RegistrySaveSetting(values.selection, optAllProtocols->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    if (!m_group) {
        sub_RegistrySaveSetting(QStringLiteral("PrintoutProtocolEnvelope"), State(chkPrintEnvelope));
        sub_RegistrySaveSetting(QStringLiteral("PrintoutProtocolTrend"), State(chkPrintTrend));
        sub_RegistrySaveSetting(QStringLiteral("PrintoutProtocolAutozoom"), State(chkAutozoom));
    }
    options.strPageType = page ? QStringLiteral("Page") : list ? QStringLiteral("List") : QStringLiteral("Array");
}

// The value names must be the ones Form_Load hands to loadChoices, in the same order, or the saved
// choices do not come back the next time.
void PrintoutOptionsDialog::cmdOk_Click()
{
    if (m_group)
        saveChoices({QStringLiteral("PrintoutGroupProtocolPageType"), QStringLiteral("PrintoutGroupProtocolSelection"),
                     QStringLiteral("PrintoutGroupProtocolSaveDescription"), QStringLiteral("PrintoutGroupProtocolDescription")});
    else
        saveChoices({QStringLiteral("PrintoutProtocolPageType"), QStringLiteral("PrintoutProtocolSelection"),
                     QStringLiteral("PrintoutProtocolSaveDescription"), QStringLiteral("PrintoutProtocolDescription")});
    unload();
}

// The result of exec() is not used; the answer is whether strDescription holds the cancel mark. A
// mark from an earlier Cancel does not linger, because OK writes strDescription anew.
bool PrintoutOptionsDialog::ask()
{
    {
        const EventPassScope pass;
        exec();
    }
    return printoutOptions().strDescription != kPrintoutCancelled;
}

// Only the mark is set. The registry and the other print options keep the values of the last OK.
void PrintoutOptionsDialog::cmdCancel_Click()
{
    printoutOptions().strDescription = kPrintoutCancelled;
    unload();
}

void PrintoutOptionsDialog::cmdHelp_Click() { sub_FormatShowHelpContext(this, m_helpContext); }

// ---- The protocol viewer's dialog -------------------------------------------------------------------

frmProtocolPrintout::frmProtocolPrintout(QWidget* parent)
    : PrintoutOptionsDialog(parent, QStringLiteral("frmProtocolPrintout"), false, kHelpContext)
{
    Form_Load();
    CenterOnScreen(this);
}

void frmProtocolPrintout::Form_Load()
{
    loadCommonTexts(T(5250));
    chkPrintEnvelope->setText(T(6544));
    chkPrintTrend->setText(T(6545));
    optPrintArray->setText(T(5251));
    chkAutozoom->setText(T(5252));
    cmdDesigner->setVisible(appSettings().bytDesigner != 0);
    txtName->setText(appSettings().strUsername);
    // Autozoom follows the viewer's present setting and not the registry. The value saved on OK is
    // meant for the page job, which reads it from there.
    frmProtocol* viewer = frmProtocol::instance();
    if (viewer && viewer->optAutozoom->isChecked())
        chkAutozoom->setChecked(true);
    loadChoices({QStringLiteral("PrintoutProtocolPageType"), QStringLiteral("PrintoutProtocolSelection"),
                 QStringLiteral("PrintoutProtocolSaveDescription"), QStringLiteral("PrintoutProtocolDescription")});
    subApplyEnableRule();
}

void frmProtocolPrintout::cmdDesigner_Click()
{
    if (optPrintPage->isChecked()) {
        QString signature;
        const QString path = ViewerSelectedPath(&signature);
        // The two 1s stand where the print job passes the number of protocols and the current one,
        // so the designer shows protocol 1 of 1. The name is the one kept by the last OK, not the
        // text now in txtName.
        OpenDesigner(this, QStringLiteral("Protocol.lst"), [&](int32_t& step, int32_t& percentage, int32_t& finished) {
            const int16_t result = fkt_ReportPrintProtocol(step, percentage, finished, path, signature, QStringLiteral("P"),
                                                           1, 1, printoutOptions().strName, appSettings().strUsername);
            // This has to come after the call above, which defines the names; only then can their
            // contents be replaced by empty text. It is repeated at each call, since a later step
            // may define values again.
            if (path.isEmpty()) {
                // No row to show values of: the names are there, their contents empty.
                ReportEngine& engine = reportEngine();
                for (const QString& name : engine.variables().keys())
                    engine.defineVariable(name, QString(), kReportKindText);
                for (const QString& name : engine.fields().keys())
                    engine.defineField(name, QString(), kReportKindText);
            }
            return result;
        });
    } else if (optPrintList->isChecked()) {
        OpenDesigner(this, QStringLiteral("ProtocolList.lst"), [](int32_t& number, int32_t& percentage, int32_t& finished) {
            return fkt_ReportPrintProtocolList(number, percentage, finished, 1, 1, 1, 1);
        });
    } else {
        // The last argument is the number of bundled protocols. The designer bundles nothing and
        // passes 1, as the print job does in its first, declaring call.
        OpenDesigner(this, QStringLiteral("ProtocolArray.lst"), [](int32_t& step, int32_t& percentage, int32_t& finished) {
            return fkt_ReportPrintProtocolArray(step, percentage, finished, 1);
        });
    }
}

// ---- The group-protocol viewer's dialog -------------------------------------------------------------

frmGroupProtocolPrintout::frmGroupProtocolPrintout(QWidget* parent)
    : PrintoutOptionsDialog(parent, QStringLiteral("frmGroupProtocolPrintout"), true, kHelpContext)
{
    Form_Load();
}

// The order counts here too: loadChoices checks one of the two kinds, and the enable rule then
// reads which one it is.
void frmGroupProtocolPrintout::Form_Load()
{
    loadCommonTexts(T(5200));
    txtName->setText(appSettings().strUsername);
    loadChoices({QStringLiteral("PrintoutGroupProtocolPageType"), QStringLiteral("PrintoutGroupProtocolSelection"),
                 QStringLiteral("PrintoutGroupProtocolSaveDescription"), QStringLiteral("PrintoutGroupProtocolDescription")});
    cmdDesigner->setVisible(appSettings().bytDesigner != 0);
    subApplyEnableRule();
}

void frmGroupProtocolPrintout::cmdDesigner_Click()
{
    if (optPrintPage->isChecked()) {
        OpenDesigner(this, QStringLiteral("GroupProtocol.lst"), [](int32_t& member, int32_t& percentage, int32_t& finished) {
            // Set to 1 again for each call, so a value left in it by one call does not reach the
            // next.
            int32_t groupNumber = 1;
            return fkt_ReportPrintGroupProtocol(member, percentage, finished, 1, 1, groupNumber);
        });
    } else {
        OpenDesigner(this, QStringLiteral("GroupList.lst"), [](int32_t& number, int32_t& percentage, int32_t& finished) {
            return fkt_ReportPrintGroupProtocolList(number, percentage, finished, 1, 1, 1, 1);
        });
    }
}

}  // namespace tormelle
