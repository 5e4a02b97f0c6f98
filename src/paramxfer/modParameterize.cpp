/*
 * Moves the instrument's common settings between the programCommon() record and the parameterize
 * dialog, for a new program, a parameter file or a connected station. Opening sets the current
 * device and source first, because the firmware checks and name queries read them. It then gives
 * the controls defaults, lays the record's values over them, and hides what the source cannot use.
 * Taking the values is the way back into the same record. Copying a program goes straight to the
 * station and needs the dialog to be loaded.
 */
#include "paramxfer/modParameterize.h"

#include "devices/modSpecialVersion.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "paramxfer/frmParameterize.h"
#include "paramxfer/modProgramRead.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/ProgramCommon.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

namespace tormelle {

namespace {

// Below this firmware the station is not asked for program names, and the buttons keep the
// captions they have.
constexpr int32_t kFirmwareProgramNames = 200303;
constexpr int32_t kFirmwareTestOperation = 200601;
// For these three numbers a kTrue from fkt_ToolsCheckValidity means that the tab is hidden, not
// that it is available.
constexpr int16_t kFeatureHideTab0 = 8;
constexpr int16_t kFeatureHideTab1 = 9;
constexpr int16_t kFeatureHideTab2 = 10;
/// A language list longer than this carries languages beyond the five fixed ones.
constexpr int kVespFixedLength = 25;
constexpr int kFixedLanguages = 5;

/// Selects the entry of `words` that equals `value`; any other value leaves the selection.
void SelectWord(QComboBox* list, const QString& value, std::initializer_list<const char*> words)
{
    // The position in `words` is used as the position in the list, so both must have the same
    // order. With {"PROZ", "ABS"} the value "ABS" selects entry 1. TakeWord relies on the same
    // order for the way back.
    int index = 0;
    for (const char* word : words) {
        if (value == QLatin1String(word)) {
            list->setCurrentIndex(index);
            return;
        }
        ++index;
    }
}

/// The word of the selected entry, or `current` when the selection lies outside the words.
QString TakeWord(const QComboBox* list, const QString& current, std::initializer_list<const char*> words)
{
    // Without a selection the index is -1, and the record then keeps the word it had.
    const int index = list->currentIndex();
    if (index < 0 || index >= static_cast<int>(words.size()))
        return current;
    return QLatin1String(*(words.begin() + index));
}

int16_t CheckValue(const QCheckBox* box) { return box->checkState() == Qt::Checked ? 1 : 0; }
void SetCheck(QCheckBox* box, int value) { box->setCheckState(value != 0 ? Qt::Checked : Qt::Unchecked); }

bool FirmwareAtLeast(int32_t threshold)
{
    // The check applies to the current device, so that must be set to the station before this is
    // called.
    return fkt_ToolsIsDeviceVersionValid(threshold, commContext().intCurrentDevice) == kTrue;
}

/// The no-panel rule: with Profibus only the Profibus frame of tab 0 stays, else tabs 0 and 1 go.
void ApplyNoPanel(frmParameterize* f, bool profibus)
{
    // The two Profibus fields stay visible but cannot be edited. A tab that was hidden earlier is
    // not brought back here.
    if (profibus) {
        f->cboPBUE->setEnabled(false);
        f->txtPBAD->setEnabled(false);
        f->fraLanguage->hide();
        f->fraIoNio->hide();
        f->fraDisplay->hide();
        f->fraMeasMenu->hide();
        SetTwipsGeometry(f->fraProfibus, 240, 480, 2775, 2895);
        f->SSTab1->setTabVisible(1, false);
    } else {
        f->SSTab1->setTabVisible(0, false);
        f->SSTab1->setTabVisible(1, false);
    }
}

/// The label of program k in the copy question: the number, a blank and its button's caption without
/// "k - ".
QString ProgramLabel(frmParameterize* f, int k)
{
    // For program 3 with the caption "3 - [ Cotton ]" the label is "3 [ Cotton ]".
    QString caption = f->cmdProgram[static_cast<size_t>(k)]->text();
    caption.remove(QString::number(k) + QStringLiteral(" - "));
    return QString::number(k) + QLatin1Char(' ') + caption;
}

/// Reads the names of the station's programs into the buttons (while the dialog is loaded).
void ReadProgramNames()
{
    frmParameterize* f = frmParameterize::instance();
    if (!f)
        return;
    // A new program and a file have no station behind them that could be asked, so no query may be
    // sent for them.
    const int16_t source = programModel().intSource;
    if (source == kSourceNewProgram || source == kSourceFile || !FirmwareAtLeast(kFirmwareProgramNames))
        return;
    const int16_t station = commContext().intCurrentDevice;
    for (int k = 0; k < 8; ++k) {
        QString name;
        // Each program takes a query of its own, for example "NAME? 3". The first failure ends the
        // loop, so a broken link is not tried up to eight times. The failed program shows empty
        // brackets and the later buttons keep their captions.
        const int16_t result = fkt_SerialSendQuery(station, QStringLiteral("NAME? ") + QString::number(k), name, kTrue);
        if (result != kLinkDone)
            name.clear();
        f->cmdProgram[static_cast<size_t>(k)]->setText(fkt_ParameterizeProgramCaption(k, name, true));
        if (result != kLinkDone)
            break;
    }
}

}  // namespace

QString fkt_ParameterizeProgramCaption(int k, const QString& name, bool named)
{
    // Program 2 named Cotton gives "2 - [ Cotton ]". ProgramLabel and the copy search for exactly
    // this "k - " start, so a change of the form has to be made there too.
    if (named)
        return QString::number(k) + QStringLiteral(" - [ ") + name + QStringLiteral(" ]");
    return fkt_SystemGetText(kTextProgramPlain) + QLatin1Char(' ') + QString::number(k);
}

void sub_ParameterizeEnableButtons(bool enabled)
{
    frmParameterize* f = frmParameterize::instance();
    if (!f)
        return;
    // Locks the dialog's main buttons while a command is running, so that no second action starts
    // from them before the answer is in.
    f->OKButton->setEnabled(enabled);
    f->CancelButton->setEnabled(enabled);
    f->cmdSave->setEnabled(enabled);
    for (QPushButton* button : f->cmdProgram)
        button->setEnabled(enabled);
}

void sub_ParameterizeInit(int16_t source)
{
    // `source` is either a station number or one of the markers for a new program and a file. Both
    // records get the same value, and this must come before the first firmware check.
    commContext().intCurrentDevice = source;
    programModel().intSource = source;
    ProgramCommon& c = programCommon();
    if (source == kSourceNewProgram) {
        // No built-in menu passwords: the settings' defaults, where they exist.
        c.strMPAS = appSettings().strDefaultMenuMasterPassword;
        c.strUPAS = appSettings().strDefaultMenuUserPassword;
    }
    // Hands the reader over as a function pointer, since code outside cannot name a function of
    // the unnamed namespace.
    parameterizeSeam().readProgramNames = ReadProgramNames;
    frmParameterize* f = frmParameterize::Load();

    // The defaults.
    f->txtMasterPassword->setText(c.strMPAS);
    f->txtUserPassword->setText(c.strUPAS);
    // A new program is shown with these values. For the other sources they are also the fallback:
    // a word the record holds but the list does not know leaves its entry here, so an unknown
    // strNIOA shows entry 1.
    SetCheck(f->chkEnablePassword, 0);
    for (QCheckBox* box : f->chkAccess)
        SetCheck(box, 1);
    f->sliLcd->setValue(5);
    f->cboLanguageSel->setCurrentIndex(0);
    f->cboIngr->setCurrentIndex(0);
    f->cboNioa->setCurrentIndex(1);
    f->cboMeasmenu->setCurrentIndex(4);
    f->txtProgramNo->setText(QStringLiteral("0"));
    f->setActiveProgramLabel(QStringLiteral("0"));
    f->txtPBAD->setText(QStringLiteral("0"));
    f->cboPBIN->setCurrentIndex(0);
    f->cboPBUE->setCurrentIndex(0);
    f->labPbVersion->clear();

    if (source == kSourceNewProgram) {
        for (int k = 0; k < 8; ++k)
            f->cmdProgram[static_cast<size_t>(k)]->setText(fkt_ParameterizeProgramCaption(k, QString(), false));
    } else {
        SetCheck(f->chkEnablePassword, c.bytPASP);
        for (size_t g = 0; g < f->chkAccess.size(); ++g)
            SetCheck(f->chkAccess[g], c.bytZUGR[g]);
        f->sliLcd->setValue(c.bytLCDK);
        bool menuOk = false;
        // Only "M1" to "M8" are accepted and become entries 0 to 7, so "M3" selects entry 2. Other
        // texts, such as "M9" or "M12", select entry 4.
        const int menu = c.strMENU.startsWith(QLatin1Char('M')) ? c.strMENU.mid(1).toInt(&menuOk) : 0;
        const int menuIndex = menuOk && c.strMENU.size() == 2 && menu >= 1 && menu <= 8 ? menu - 1 : 4;
        // The list can be shorter than eight entries, and a menu beyond its end falls back to
        // entry 4 as well.
        f->cboMeasmenu->setCurrentIndex(menuIndex < f->cboMeasmenu->count() ? menuIndex : 4);
        // The entries carry their word: the French one is missing on older firmware.
        const int language = f->cboLanguageSel->findData(c.strSPRA);
        if (language >= 0)
            f->cboLanguageSel->setCurrentIndex(language);
        // Filled before the extra languages are appended, so that none of them is preselected.
        if (c.strVESP.size() > kVespFixedLength) {
            const QStringList fields = c.strVESP.split(QLatin1Char(','));
            // Fields 0 to 4 are the fixed languages, so appending starts at index 5. Empty fields,
            // as a trailing comma leaves them, are skipped.
            for (qsizetype i = kFixedLanguages; i < fields.size(); ++i) {
                QString word = fields[i].toLower();
                if (word.isEmpty())
                    continue;
                // Turns a first letter from a to z into its capital, 32 places lower in the
                // character code. "POLSKI" is shown as "Polski", while the entry's data keeps the
                // upper-case word that goes back into strSPRA.
                if (word[0] >= QLatin1Char('a') && word[0] <= QLatin1Char('z'))
                    word[0] = QChar(word[0].unicode() - 32);
                f->cboLanguageSel->addItem(word, word.toUpper());
            }
        }
        SelectWord(f->cboIngr, c.strINGR, {"TEXT", "SMILEY"});
        SelectWord(f->cboNioa, c.strNIOA, {"PROZ", "ABS"});
        f->txtProgramNo->setText(QString::number(c.bytPRNR));
        f->setActiveProgramLabel(QString::number(c.bytPRNR));
        f->txtPBAD->setText(QString::number(c.bytPBAD));
        // The stored byte is the list index itself. One beyond the list leaves entry 0 selected.
        if (c.bytPBUE < f->cboPBUE->count())
            f->cboPBUE->setCurrentIndex(c.bytPBUE);
        SelectWord(f->cboPBIN, c.strPBIN, {"SPS", "PRO"});
        if (!c.strPINF.isEmpty())
            f->labPbVersion->setText(fkt_SystemGetText(kTextPbVersion) + QStringLiteral(" V") + c.strPINF.section(QLatin1Char(','), 0, 0));
        // Names and presence come from the file state without any query. A program the file does
        // not hold gets an unchecked box and the plain caption.
        if (source == kSourceFile) {
            const ParameterFileState& file = parameterFileState();
            for (size_t k = 0; k < 8; ++k) {
                f->chkPrg[k]->show();
                const bool present = file.intFileProgramPresent[k] == kTrue;
                SetCheck(f->chkPrg[k], present ? 1 : 0);
                f->cmdProgram[k]->setText(fkt_ParameterizeProgramCaption(static_cast<int>(k), file.strFileProgramName[k], present));
            }
        } else {
            // Up to eight queries go over the link here, one after the other.
            uiServices().setBusyCursor(true);
            sub_ParameterizeReadProgramNames();
            uiServices().setBusyCursor(false);
        }
    }

    // What the source can use.
    if (source == kSourceNewProgram) {
        f->fraTestOperation->hide();
    } else if (source == kSourceFile) {
        f->fraTestOperation->hide();
        // The hardware bits come from the file here, and from the device list when a station is
        // the source.
        const int16_t bits = parameterFileState().intFileHardwareBits;
        if ((bits & kTormP2Profibus) == 0)
            f->fraProfibus->hide();
        if ((bits & kTormP2Blackbox) != 0)
            ApplyNoPanel(f, (bits & kTormP2Profibus) != 0);
    } else {
        f->labCopyPrograms->show();
        if (!FirmwareAtLeast(kFirmwareTestOperation))
            f->fraTestOperation->hide();
        const int16_t bits = deviceList().slot(source).intTormP2;
        if ((bits & kTormP2Profibus) == 0)
            f->fraProfibus->hide();
        if (fkt_ToolsCheckValidity(source, kFeatureHideTab0) == kTrue)
            f->SSTab1->setTabVisible(0, false);
        if (fkt_ToolsCheckValidity(source, kFeatureHideTab1) == kTrue)
            f->SSTab1->setTabVisible(1, false);
        if (fkt_ToolsCheckValidity(source, kFeatureHideTab2) == kTrue)
            f->SSTab1->setTabVisible(2, false);
        if ((bits & kTormP2Blackbox) != 0)
            ApplyNoPanel(f, (bits & kTormP2Profibus) != 0);
    }
    // Opens on the first tab still visible. A panel-less device without Profibus has lost tabs 0
    // and 1, so it starts on tab 2 unless that is hidden too.
    for (int tab = 0; tab < 3; ++tab) {
        if (f->SSTab1->isTabVisible(tab)) {
            f->SSTab1->setCurrentIndex(tab);
            break;
        }
    }
    f->show();
    f->raise();
    f->activateWindow();
    // Set only after the controls are filled and the window is shown, so changes made by the code
    // above happen before it.
    editorChanges().intParameterizeLoaded = kTrue;
}

int16_t fkt_ParameterizeCopyProgram(int16_t a, int16_t b)
{
    frmParameterize* f = frmParameterize::instance();
    // Programs are numbered 0 to 7 and the two must differ. A refused call and a "No" to the
    // question both return kLinkNothingDone, with nothing sent.
    if (!f || a < 0 || a > 7 || b < 0 || b > 7 || a == b)
        return kLinkNothingDone;
    const QString labelA = ProgramLabel(f, a);
    const QString labelB = ProgramLabel(f, b);
    if (uiServices().msgBox(TextWith(kTextCopyQuestion, labelB, labelA), vbYesNo | vbQuestion, fkt_SystemGetText(kTextCopyCaption))
        != vbYes)
        return kLinkNothingDone;
    CommContext& ctx = commContext();
    ctx.intMultiAnswerOk = kFalse;
    sub_ParameterizeEnableButtons(false);
    uiServices().setBusyCursor(true);
    const QString target = QString::number(b);
    // Copying program 2 to 5 sends "CMPR! 2,5,5": the source, then the target twice.
    const int16_t result = fkt_SerialSendCommand(ctx.intCurrentDevice,
                                                 QStringLiteral("CMPR! ") + QString::number(a) + QLatin1Char(',') + target
                                                     + QLatin1Char(',') + target,
                                                 kTrue, kTrue);
    uiServices().setBusyCursor(false);
    // Unlocked before the result is tested, so the dialog stays usable after a failed copy as
    // well.
    sub_ParameterizeEnableButtons(true);
    if (result != kLinkDone)
        return result;
    uiServices().msgBox(TextWith(kTextCopyDone, labelB, labelA), vbOKOnly | vbInformation, fkt_SystemGetText(kTextCopyCaption));
    QPushButton* targetButton = f->cmdProgram[static_cast<size_t>(b)];
    // The target's caption is derived from the source's instead of being read from the station: "2
    // - [ Cotton ]" becomes "5 - [ Cotton ]". After a failed copy this point is not reached and
    // the caption stays.
    if (targetButton->text().size() > 1) {
        QString caption = f->cmdProgram[static_cast<size_t>(a)]->text();
        caption.replace(QString::number(a) + QStringLiteral(" - "), target + QStringLiteral(" - "));
        targetButton->setText(caption);
    }
    return result;
}

int16_t sub_ParameterizeTakeValues()
{
    frmParameterize* f = frmParameterize::instance();
    // The result is 1 with or without a dialog, so it does not tell whether values were taken.
    // Without one the record stays as it was.
    if (!f)
        return 1;
    ProgramCommon& c = programCommon();
    c.strMPAS = f->txtMasterPassword->text();
    c.strUPAS = f->txtUserPassword->text();
    c.bytPASP = static_cast<uint8_t>(CheckValue(f->chkEnablePassword));
    for (size_t g = 0; g < f->chkAccess.size(); ++g)
        c.bytZUGR[g] = static_cast<uint8_t>(CheckValue(f->chkAccess[g]));
    c.bytLCDK = static_cast<uint8_t>(f->sliLcd->value());
    const int menu = f->cboMeasmenu->currentIndex();
    // The reverse of the opening: entry 2 becomes "M3". Without a selection the record keeps its
    // menu.
    if (menu >= 0 && menu < 8)
        c.strMENU = QStringLiteral("M") + QString::number(menu + 1);
    // Takes the entry's data word, not the text shown, so appended languages are stored in upper
    // case.
    if (f->cboLanguageSel->currentIndex() >= 0)
        c.strSPRA = f->cboLanguageSel->currentData().toString();
    c.strINGR = TakeWord(f->cboIngr, c.strINGR, {"TEXT", "SMILEY"});
    c.strNIOA = TakeWord(f->cboNioa, c.strNIOA, {"PROZ", "ABS"});
    c.bytPBAD = CByte(f->txtPBAD->text());
    // An index of -1 would turn into 255 in the byte, so without a selection the old value is
    // kept.
    if (f->cboPBUE->currentIndex() >= 0)
        c.bytPBUE = static_cast<uint8_t>(f->cboPBUE->currentIndex());
    c.strPBIN = TakeWord(f->cboPBIN, c.strPBIN, {"SPS", "PRO"});
    c.bytPRNR = CByte(f->txtProgramNo->text());
    return 1;
}

}  // namespace tormelle
