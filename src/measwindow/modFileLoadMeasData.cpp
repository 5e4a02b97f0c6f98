/*
 * Brings a cycle protocol file into the shared measurement records and shows the outcome in
 * whichever viewer window is open. fkt_FileLoadMeasDataFile settles the path, lets
 * fkt_FileReadMeasDataFile do the reading and gets a MeasDataFileInfo back, which carries
 * everything the display helpers need apart from the shared cycle record. Damaged files and
 * partial reads end before the display step, so the windows change only after a full read. The
 * helpers address controls by object name, so renaming a control in a form has to be matched by
 * the strings here.
 */
#include "measwindow/modFileLoadMeasData.h"

#include "devices/modDeviceTable.h"
#include "cycledata/modMeasDataBits.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modCycleDataPanels.h"
#include "cycledata/modMeasDataFile.h"
#include "records/AppSettings.h"
#include "records/MeasCycleData.h"
#include "settings/modChecksum.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace tormelle {

namespace {

const QString kExtension = QStringLiteral("qpo");
constexpr int kTextLoadTitle = 7853;  ///< "Loading Measurement Data"
const QString kLineBreak = QStringLiteral("\r\n");

void SetVisible(QWidget* form, const QString& name, bool visible)
{
    FormControl<QWidget>(form, name)->setVisible(visible);
}

/// A text control of either kind (label or line edit) by name.
void SetText(QWidget* form, const QString& name, const QString& text)
{
    // Labels are tried first, so callers need not know which of the two kinds a form uses for a
    // name.
    if (auto* label = form->findChild<QLabel*>(name)) {
        label->setText(text);
        return;
    }
    FormControl<QLineEdit>(form, name)->setText(text);
}

/// The protocol viewer's file information.
void ShowInProtocolViewer(QWidget* form, const MeasDataFileInfo& info)
{
    SetText(form, QStringLiteral("txtCreatorVersion"), QStringLiteral("V") + info.programVersion);
    SetText(form, QStringLiteral("txtCreator"), info.creator);
    // Fetched as a plain QWidget because palette and visibility work the same for either kind of
    // text control.
    auto* errors = FormControl<QWidget>(form, QStringLiteral("txtErrorcode"));
    // The cast to unsigned keeps the hexadecimal form free of a minus sign: 26 appears as 0x1A,
    // and -1 would appear as 0xFFFFFFFF.
    SetText(form, QStringLiteral("txtErrorcode"),
            fkt_DataGetReadErrorText(info.errorCode) + QStringLiteral(" (0x")
                + QString::number(static_cast<uint32_t>(info.errorCode), 16).toUpper() + QLatin1Char(')'));
    if (info.errorCode > 0) {
        QPalette palette = errors->palette();
        palette.setColor(QPalette::Base, QColor(0xFF, 0, 0));
        errors->setPalette(palette);
        errors->setAutoFillBackground(true);
        errors->show();
    } else {
        errors->hide();
    }
    const auto has = [&](int32_t mask) { return fkt_MeasCheckFlags(info.storeCode, mask) != 0; };
    QString lines;
    const auto line = [&](const QString& text) { lines += QStringLiteral("    - ") + text + kLineBreak; };
    // Added only to the lines for windows and envelope curves, whose data may be stored without
    // being active.
    const QString ifActive = QStringLiteral(", ") + fkt_SystemGetText(8119);
    if (has(kDataGeneral))
        line(fkt_SystemGetText(4519));
    const bool windows = has(kDataWindowSettings | kDataWindowResults);
    if (windows)
        line(fkt_SystemGetText(4526) + ifActive);
    for (const char* name : {"fraWindowSetting", "fraWindowResults", "tabWindows"})
        SetVisible(form, QString::fromLatin1(name), windows);
    // The label is the counterpart of the frames above: either they are visible or it is, and the
    // same pairing holds for envelope and curve below.
    SetVisible(form, QStringLiteral("labWindowDataAvailable"), !windows);
    const bool envelope = has(kDataEnvelopeSettings | kDataEnvelopeResults);
    SetVisible(form, QStringLiteral("fraEnvelopeValues"), envelope);
    SetVisible(form, QStringLiteral("fraTrendValues"), envelope);
    SetVisible(form, QStringLiteral("labEnvelopeValuesAvailable"), !envelope);
    const bool curve = has(kDataCurve);
    if (curve)
        line(fkt_SystemGetText(4521));
    SetVisible(form, QStringLiteral("fraCurveValues"), curve);
    SetVisible(form, QStringLiteral("labCurveValuesAvailable"), !curve);
    // Has to come after the envelope block above, because stored envelope curves bring back frames
    // that block hides when there are no envelope settings or results.
    if (has(kDataEnvelopeCurves)) {
        line(fkt_SystemGetText(4527) + ifActive);
        SetVisible(form, QStringLiteral("fraEnvelopeValues"), true);
        SetVisible(form, QStringLiteral("fraTrendValues"), true);
        SetVisible(form, QStringLiteral("labEnvelopeValuesAvailable"), false);
    }
    // The heading appears only when at least one line was collected; otherwise the label is
    // emptied, so it does not keep the list of a file shown earlier.
    SetText(form, QStringLiteral("labMeasDataStored"),
            lines.isEmpty() ? QString() : fkt_SystemGetText(8120) + kLineBreak + lines);
    const auto checksum = [&](bool ok) {
        SetVisible(form, QStringLiteral("imgChecksumNIO"), !ok);
        SetVisible(form, QStringLiteral("imgChecksumIO"), ok);
    };
    switch (info.verdict) {
    case kChecksumMissing: SetText(form, QStringLiteral("txtSignature"), fkt_SystemGetText(3523)); checksum(false); break;
    case kChecksumChanged: SetText(form, QStringLiteral("txtSignature"), fkt_SystemGetText(3524)); checksum(false); break;
    case kChecksumValid: SetText(form, QStringLiteral("txtSignature"), fkt_SystemGetText(3525)); checksum(true); break;
    case kChecksumNotComputable: checksum(false); break;
    default: break;
    }
}

/// The measurement-data viewer's checksum verdict, status bar and loaded path.
void ShowInMeasdataViewer(QWidget* form, const MeasDataFileInfo& info, const QString& path)
{
    // A store code of 0 is replaced by one derived from the loaded data; a code the file brought
    // along is kept.
    MeasCycleData& cycle = measCycleData();
    if (cycle.lngStoreCode == 0)
        cycle.lngStoreCode = MeasDataDerivedStoreCode();
    // All three pictures go off first, since the switch below only turns one on and the picture of
    // the previous file would otherwise stay beside it.
    for (const char* name : {"picSignatureUnknown", "picSignatureOk", "picSignatureFalse"})
        SetVisible(form, QString::fromLatin1(name), false);
    SetVisible(form, QStringLiteral("labSignature"), true);
    SetVisible(form, QStringLiteral("fraSignature"), true);
    QString verdictText;
    switch (info.verdict) {
    case kChecksumMissing:
        SetVisible(form, QStringLiteral("picSignatureUnknown"), true);
        verdictText = fkt_SystemGetText(3523);
        SetText(form, QStringLiteral("labSignature"), verdictText);
        break;
    case kChecksumChanged:
        SetVisible(form, QStringLiteral("picSignatureFalse"), true);
        // The short text is kept apart from the longer label text because the status bar panel
        // below uses it without the added hint.
        verdictText = fkt_SystemGetText(3524);
        SetText(form, QStringLiteral("labSignature"),
                verdictText + QStringLiteral(" !") + kLineBreak + fkt_SystemGetText(3531));
        break;
    case kChecksumValid:
        // A valid file shows its verdict too: the frame stays with the OK picture.
        SetVisible(form, QStringLiteral("picSignatureOk"), true);
        verdictText = fkt_SystemGetText(3525);
        SetText(form, QStringLiteral("labSignature"), verdictText);
        break;
    case kChecksumNotComputable: SetVisible(form, QStringLiteral("fraSignature"), false); break;
    default: break;
    }
    // The test relies on the numeric order of the verdict constants, so renumbering them changes
    // which verdicts reach the status bar.
    if (info.verdict >= kChecksumValid && info.verdict <= kChecksumNotComputable) {
        const QString blanks3(3, QLatin1Char(' '));
        const QString panel1 =
            fkt_SystemGetText(6905) + QStringLiteral(": ") + fkt_FileCompactPath(path, 80) + blanks3;
        // With no computable checksum there is no verdict text, and six blanks take its place in
        // the panel.
        const QString panel2 = info.verdict == kChecksumNotComputable
                                   ? fkt_SystemGetText(3522) + QStringLiteral(": ") + QString(6, QLatin1Char(' '))
                                   : fkt_SystemGetText(3522) + QStringLiteral(": ") + verdictText + blanks3;
        const QString announced = QString::number(cycle.intPointCount);
        // A valid file shows just its announced point count. Other verdicts show announced and
        // received counts side by side, so 500 announced and 480 received makes a shortfall
        // visible.
        const QString panel3 =
            info.verdict == kChecksumValid
                ? announced + QLatin1Char(' ') + fkt_SystemGetText(6512)
                : announced + QLatin1Char(' ') + fkt_SystemGetText(7851) + QLatin1Char(' ')
                      + QString::number(cycle.intReceivedCount) + QLatin1Char(' ') + fkt_SystemGetText(6512);
        fkt_MeasureSetStatusBarText(form, panel1, panel2, panel3);
    }
    // Stands outside the range test, so the full path is shown for every verdict, while the status
    // bar gets the compacted one.
    SetText(form, QStringLiteral("labLoadedFile"), path);
}

}  // namespace

int32_t fkt_FileLoadMeasDataFile(int16_t& slot, QString& path, bool headerAndCurve, QString* damage,
                                 ProfileFileView* file)
{
    // Cleared before anything else, so a caller that finds text here afterwards knows it belongs
    // to this call, even after a cancel.
    if (damage)
        damage->clear();
    // Remembers where the path came from; both the reader's argument and the error report at the
    // end depend on it.
    bool chosen = false;
    if (path.isEmpty()) {
        AppSettings& settings = appSettings();
        // Written straight into the caller's string. A caller that tries again after a cancel must
        // empty it first, or the folder is taken for the file to read.
        path = settings.strLastMeasdataDir;
        if (fkt_FileFolderExists(path) == 0)
            fkt_FileCreatePath(path, 0);
        FileDialogRequest request;
        request.title = fkt_SystemGetText(3112);
        request.folder = path;
        request.fileName = QStringLiteral("Measdata.qpo");
        request.filter = fkt_SystemGetText(3110) + QStringLiteral(" (*.") + kExtension + QStringLiteral(")|*.")
                         + kExtension;
        request.defaultSuffix = kExtension;
        const QString answer = uiServices().fileDialog(request);
        if (answer.isEmpty())
            return 0;
        path = answer;
        // Stored before the file is read, so the next dialog opens in this folder even if the file
        // turns out to be damaged.
        settings.strLastMeasdataDir = fkt_FileGetFolderPart(answer);
        chosen = true;
    }
    // Set only once a path is certain; a cancelled dialog returns above with the pointer
    // unchanged.
    uiServices().setBusyCursor(true);
    MeasDataFileInfo info;
    const int32_t result = fkt_FileReadMeasDataFile(slot, path, headerAndCurve, !chosen, info);
    // Copied ahead of the damage check, so the caller receives the file view for a damaged file as
    // well.
    if (file)
        *file = info.file;
    if (!info.damage.isEmpty()) {
        // Nothing of a damaged file passes for a curve.
        MeasCycleData& cycle = measCycleData();
        cycle.intPointCount = 0;
        cycle.intReceivedCount = 0;
        if (damage)
            *damage = info.damage;
        else
            sub_SystemMsgBox(info.damage, vbOKOnly | vbExclamation, fkt_SystemGetText(kTextLoadTitle), 0);
        return 0;
    }
    // A read that was not full leaves the open windows as they are and just passes its result on.
    if (!info.fullRead)
        return result;
    // Both handlers return the read's result, so a failure while filling a window does not turn a
    // file already read into a failed load.
    const int32_t shown = TrapErrorsHandled(
        [&]() -> int32_t {
            // With both windows loaded, only the protocol viewer is filled.
            if (QWidget* viewer = LoadedForm(kFormProtocol))
                ShowInProtocolViewer(viewer, info);
            else if (QWidget* measdata = LoadedForm(kFormMeasdata))
                ShowInMeasdataViewer(measdata, info, path);
            return result;
        },
        [&](const RuntimeError& e) -> int32_t {
            if (!chosen)
                ReportTrappedError(QStringLiteral("fkt_FileLoadMeasDataFile"), e.number, e.description);
            return result;
        });
    return shown;
}

}  // namespace tormelle
