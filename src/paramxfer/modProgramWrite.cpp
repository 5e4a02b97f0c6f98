/*
 * Sends the program model held in memory to one program of an instrument, command by command. The
 * entry function builds a writer whose run() sends everything in a fixed order; a link failure, a
 * cancel or a failed reset leaves it by an exception, and the type of that exception picks the
 * ending. One status member is overwritten by commands and checked steps alike and finally becomes
 * the return value. Refused commands do not stop the run: they are left in the link context, where
 * the progress step picks them up.
 */
#include "paramxfer/modProgramWrite.h"

#include "link/CommContext.h"
#include "link/modCurveCodec.h"
#include "link/modLinkResults.h"
#include "link/modMeasArrays.h"
#include "link/modSerialCommand.h"
#include "link/modSerialError.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "paramxfer/modBackupFile.h"
#include "paramxfer/modDownload.h"
#include "paramxfer/modProgramRead.h"
#include "paramxfer/modProgramTransfer.h"
#include "paramxfer/modTransferProgress.h"
#include "paramxfer/modUpload.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/RuntimeError.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modFormatTransfer.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <optional>

namespace tormelle {

namespace {

// Thresholds for firmware(). The envelope block, the trend tables and the DCNT to BPGR block each
// go out only when the check against their value succeeds; the first one also decides between
// DOHX/DOHY and DOKX/DOKY.
constexpr int32_t kFirmwareEnvelope = 200304;
constexpr int32_t kFirmwareTrendTables = 200402;
constexpr int32_t kFirmwareClinch = 200502;

/// The link failed: nothing more is sent.
struct WriteAbort {
    // One of the four statuses that fkt_DataCheckTransferResult stops on, or any status but
    // kLinkDone at the closing pair of commands. It becomes the result of the whole write.
    int16_t result;
};
/// A progress step was cancelled or the program reset failed: the display and measurement are
/// switched back on.
struct WriteFailure {
    // kStepCancelled from step(), or the status of the reset. It becomes the result of the whole
    // write.
    int16_t result;
};

QString Plain(float value) { return fkt_FormatSngToStr(value, false, true, false, false, false); }
QString FourFigures(float value) { return fkt_BackupNumberForm(value); }
QString TransferForm(float value) { return fkt_FormatConvTransferValue(Plain(value)); }
QString Decimal(int value) { return QString::number(value); }

class ProgramWriter {
public:
    ProgramWriter(int16_t slot, int16_t program) : m_slot(slot), m_program(program)
    {
        const DeviceSlot& device = deviceList().slot(slot);
        // Bit 0 alone decides: an intTormP1 of 5 selects the YPIE command in run(), a 4 selects
        // STWY, STTY, STAR and the YNOR/YDMS choice.
        m_piezo = (device.intTormP1 & 1) != 0;
        m_transmitterFeed = (device.intTormP2 & kTormP2TransmitterFeed) != 0;
        m_station = device.strCaption;
        const int16_t current = commContext().intCurrentDevice;
        // The range tests come first so that slot(current) is read only with a valid index. With a
        // bytCount of 3, a current of -1 or 3 leaves m_menus true and the MFRE commands are sent.
        m_menus = current < 0 || current >= deviceList().bytCount
                  || (deviceList().slot(current).intTormP2 & kTormP2Blackbox) == 0;
    }

    void run();
    void failureEnding();
    void abortEnding();
    void closing();
    void warnPartlyWritten();

    int16_t m_result = kLinkDone;   ///< the status recorded last
    bool m_touched = false;         ///< the program on the instrument was changed
    // Optional so that each ending can release the hold at its own moment, before the object is
    // destroyed. A reset() on an empty one does nothing, so an ending may release it and then call
    // closing(), which does so again.
    std::optional<SpsLinkHold> m_hold;

private:
    bool firmware(int32_t threshold) { return fkt_ToolsIsDeviceVersionValid(threshold, -1) == kTrue; }

    /// Sends a set command and records its status; a link failure leaves for the abort ending. A
    /// value holding a control character is never sent: it is listed like a refused command.
    void sendOnly(const QString& text)
    {
        // This branch returns without throwing, so the run goes on with the next command. The
        // rejected flag set here is what the next progress step looks for; a name "AB" followed by
        // a tab is listed as "PNAM! AB^I".
        if (fkt_TransferHasControlCharacter(text)) {
            CommContext& ctx = commContext();
            ctx.intCommandRejected = kTrue;
            ctx.strRejectedCommand = fkt_TransferVisibleText(text);
            m_result = kLinkFailed;
            return;
        }
        // Only the four stopping statuses throw. Any other failing status just stays in m_result
        // until the next command or step() replaces it, which is how a single refusal lets the run
        // continue.
        m_result = fkt_SerialSendCommand(m_slot, text, kTrue, kTrue);
        if (fkt_DataCheckTransferResult(m_result) == kTrue)
            throw WriteAbort{m_result};
    }

    void step()
    {
        // Replaces the status of the command before it, so after a successful step m_result is
        // kStepGoOn even if that command was refused. Places that call fkt_ProgramIncrProgressBar
        // directly ignore its result and do not throw on a cancel.
        m_result = fkt_ProgramIncrProgressBar(m_program);
        if (m_result != kStepGoOn)
            throw WriteFailure{m_result};
    }

    /// The send step: the command, its abort check, a checked progress step.
    void send(const QString& text)
    {
        // The command goes first, so that a refusal it causes is listed by the step that follows.
        // A link failure throws before the step is reached.
        sendOnly(text);
        step();
    }

    // Stores the text only; it appears in the window with the next progress step.
    void item(std::initializer_list<int> texts) { transferProgressState().varTransferItem = fkt_ProgressProgramItem(texts, m_program); }

    bool curveLists();
    void windows();

    int16_t m_slot;
    int16_t m_program;
    bool m_piezo = false;
    bool m_transmitterFeed = false;
    bool m_menus = true;
    QString m_station;
};

void ProgramWriter::run()
{
    const ProgramModel& m = programModel();
    const EnvelopeEditState& env = envelopeEditState();
    // Has to come before the first command, because opening the window also clears any pending
    // refusal. The range is a fixed figure although the number of commands depends on the model;
    // the bar simply stops at its maximum if there are more steps.
    sub_DataOpenProgress(kProgramTransferSteps);
    m_hold.emplace();

    // The pair is switched off as MEFR, UPDA and on again in reverse, UPDA then MEFR. The normal
    // and the failure ending both do this; after an abort the pair is not sent.
    sendOnly(QStringLiteral("MEFR! 0"));
    fkt_ProgramIncrProgressBar(m_program);
    send(QStringLiteral("UPDA! 0"));
    item({kTextSettings});
    send(QStringLiteral("PRNR! ") + Decimal(m_program));
    // From here on the station's program changes.
    m_touched = true;
    // Runs before any value of the model is sent, as it would otherwise undo them. Its status is
    // sorted in two stages: a stopping link status aborts, any other status but kLinkDone takes
    // the failure ending, which still talks to the instrument.
    m_result = fkt_DataResetProgramBeforeUpload(m_slot, m_program);
    if (fkt_DataCheckTransferResult(m_result) == kTrue)
        throw WriteAbort{m_result};
    if (m_result != kLinkDone)
        throw WriteFailure{m_result};
    send(QStringLiteral("PNAM! ") + m.PNAM);
    if (!m.MERG.isEmpty())
        send(QStringLiteral("MERG! ") + m.MERG);
    if (!m.FCNT.isEmpty())
        send(QStringLiteral("FCNT! ") + m.FCNT);
    if (m_menus) {
        // MESS1 is sent twice: as 1 before the other entries and with the model's own value after
        // them. With MFRE_MESS[1] at 0 the sequence starts with "MESS1,1" and ends with "MESS1,0",
        // so the last command must stay last.
        send(QStringLiteral("MFRE! MESS1,1"));
        for (int k = 2; k <= 6; ++k)
            send(QStringLiteral("MFRE! MESS%1,%2").arg(k).arg(m.MFRE_MESS[static_cast<size_t>(k)]));
        if (m.FRBD == 1 && m.CLIN == 1) {
            send(QStringLiteral("MFRE! MESS7,") + Decimal(m.MFRE_MESS[7]));
            send(QStringLiteral("MFRE! MESS8,") + Decimal(m.MFRE_MESS[8]));
        }
        send(QStringLiteral("MFRE! MESS1,") + Decimal(m.MFRE_MESS[1]));
    }
    send(QStringLiteral("MRED! ") + Decimal(m.MRED));
    send(QStringLiteral("BDEX! ") + m.BDEX);
    send(QStringLiteral("BDEY! ") + m.BDEY);
    send(QStringLiteral("EINX! ") + Decimal(m.EINX));
    send(QStringLiteral("EINY! ") + Decimal(m.EINY));
    send(QStringLiteral("INVX! ") + Decimal(m.INVX));
    send(QStringLiteral("INVY! ") + Decimal(m.INVY));
    if (m_transmitterFeed) {
        send(QStringLiteral("TRAX! ") + Decimal(m.TRAX));
        send(QStringLiteral("TRAY! ") + Decimal(m.TRAY));
    }
    send(QStringLiteral("FILX! ") + m.FILX);
    send(QStringLiteral("FILY! ") + m.FILY);
    // States other than 0 and 1 send neither command. State 1 with an XNOR_VOLT of 10 sends "XNOR!
    // 10V".
    if (m.XNOR_STATE == 0)
        send(QStringLiteral("XPOT!"));
    else if (m.XNOR_STATE == 1)
        send(QStringLiteral("XNOR! ") + Decimal(m.XNOR_VOLT) + QLatin1Char('V'));
    if (!m_piezo) {
        send(QStringLiteral("STWY! ") + Plain(m.STWY));
        send(QStringLiteral("STTY! ") + Plain(m.STTY));
        send(QStringLiteral("STAR! ") + m.STAR);
        // As with XNOR_STATE, a state other than 0 and 1 sends nothing.
        if (m.YDMS_STATE == 0)
            send(QStringLiteral("YNOR!"));
        else if (m.YDMS_STATE == 1)
            send(QStringLiteral("YDMS! ") + m.YDMS_EXCITATION + QStringLiteral("V,") + Plain(m.YDMS_RATING)
                 + QLatin1Char(',') + Plain(m.YDMS_END) + QLatin1Char(',') + Plain(m.YDMS_USE));
    } else {
        send(QStringLiteral("YPIE! ") + Decimal(m.YPIE) + QStringLiteral("NC"));
    }
    const bool newZero = firmware(kFirmwareEnvelope);
    send(QStringLiteral("KALX! ") + Plain(m.KALX1) + QLatin1Char(',') + Plain(m.KALX2));
    send(QStringLiteral("SKAX! ") + Plain(m.SKAX1) + QLatin1Char(',') + Plain(m.SKAX2));
    send(newZero ? QStringLiteral("DOHX!") : QStringLiteral("DOKX!"));
    send(QStringLiteral("KALY! ") + Plain(m.KALY1) + QLatin1Char(',') + Plain(m.KALY2));
    send(QStringLiteral("SKAY! ") + Plain(m.SKAY1) + QLatin1Char(',') + Plain(m.SKAY2));
    send(newZero ? QStringLiteral("DOHY!") : QStringLiteral("DOKY!"));
    // Puts every window on AUS, the type for which windows() sends no limits. The real types
    // follow only in windows(), after the function, envelope and scaling commands.
    for (int w = 1; w <= kMeasWindowCount; ++w)
        send(QStringLiteral("FTYP! %1,AUS").arg(w));
    send(QStringLiteral("MFKT! ") + m.MFKT);
    send(QStringLiteral("RAST! ") + Plain(fkt_ProgramRastValue(m.RAST)));

    if (firmware(kFirmwareEnvelope)) {
        if (!m.HCNT.isEmpty())
            send(QStringLiteral("HCNT! ") + m.HCNT);
        if (!m.TCNT.isEmpty())
            send(QStringLiteral("TCNT! ") + m.TCNT);
        send(QStringLiteral("TGEW! ") + Decimal(m.TGEW));
        // The same count limits the lists built in curveLists(), so it is announced before them.
        if (env.intHkPointCount > 0)
            send(QStringLiteral("RANZ! ") + Decimal(env.intHkPointCount));
        // curveLists() runs only when HSTA is 1, and it sends the tables as a side effect of the
        // test. If it returns false it has already disabled the envelope, and the settings below
        // are skipped. With any other HSTA the settings go out without tables.
        if (m.HSTA != 1 || curveLists()) {
            transferProgressState().varTransferItem = fkt_ProgressProgramItem({kTextSettings, kTextEnvelope}, m_program);
            // HKRV is 1 while the settings below are sent; the model's own value follows as the
            // last command of the block.
            sendOnly(QStringLiteral("HKRV! 1"));
            // A range goes out only if its ends differ: 0 and 0 or 5 and 5 send no HXGR, -2 and 8
            // do.
            if (!(env.sngHkXMin == 0.0F && env.sngHkXMax == 0.0F) && env.sngHkXMin != env.sngHkXMax)
                send(QStringLiteral("HXGR! ") + Plain(env.sngHkXMin) + QLatin1Char(',') + Plain(env.sngHkXMax));
            send(QStringLiteral("HDEY! ") + FourFigures(env.sngHkDeltaY));
            send(QStringLiteral("TDEY! ") + Plain(m.TDEY));
            send(QStringLiteral("TREN! ") + Decimal(m.TREN));
            send(QStringLiteral("HKRV! ") + Decimal(m.HKRV));
        }
    }

    send(QStringLiteral("BZUG! ") + m.BZUG);
    send(QStringLiteral("TRGP! ") + Plain(m.TRGP));
    send(QStringLiteral("UKPT! ") + m.UKPT);
    send(QStringLiteral("STMD! ") + m.STMD);
    // Both commands carry the same two values; only the mnemonic depends on the start mode.
    send((m.STMD == QLatin1String("INTERNY") ? QStringLiteral("STSY! ") : QStringLiteral("STSP! ")) + Plain(m.STSP1)
         + QLatin1Char(',') + Plain(m.STSP2));
    send(QStringLiteral("AUSC! ") + Decimal(m.AUSC));
    if (m.AUSC == 0)
        sendOnly(QStringLiteral("SCAL! ") + Plain(m.SCAL1) + QLatin1Char(',') + Plain(m.SCAL2) + QLatin1Char(',')
                 + Plain(m.SCAL3) + QLatin1Char(',') + Plain(m.SCAL4));
    // Stands outside the condition, so the bar moves on and a cancel is noticed whether or not
    // SCAL was sent.
    step();
    item({kTextWindowSettings});
    windows();
    send(QStringLiteral("STWX! ") + Plain(m.STWX));
    send(QStringLiteral("STTX! ") + Plain(m.STTX));
    if (firmware(kFirmwareClinch) && m.FRBD == 1 && m.intRbdBpdTaken != 0) {
        if (!m.DCNT.isEmpty())
            send(QStringLiteral("DCNT! ") + m.DCNT);
        send(QStringLiteral("RBFU! ") + Decimal(m.RBFU));
        send(QStringLiteral("BPFU! ") + Decimal(m.BPFU));
        send(QStringLiteral("RBBE! ") + Decimal(m.RBBE));
        send(QStringLiteral("BPBE! ") + Decimal(m.BPBE));
        send(QStringLiteral("VAAC! ") + TransferForm(m.VAAC));
        send(QStringLiteral("VAAA! ") + TransferForm(m.VAAA));
        send(QStringLiteral("VAAE! ") + TransferForm(m.VAAE));
        send(QStringLiteral("BPYS! ") + Plain(m.BPYS));
        send(QStringLiteral("VAAD! ") + TransferForm(m.VAAD));
        send(QStringLiteral("VAAB! ") + TransferForm(m.VAAB));
        send(QStringLiteral("BPWE! 0,") + Plain(m.BPWE));
        send(QStringLiteral("RBWE! 0,") + Plain(m.RBWE));
        send(QStringLiteral("RBDK! ") + Decimal(m.RBDK));
        send(QStringLiteral("RBGR! ") + Plain(m.RBGR1) + QLatin1Char(',') + Plain(m.RBGR2) + QLatin1Char(',')
             + Plain(m.RBGR3) + QLatin1Char(',') + Plain(m.RBGR4));
        send(QStringLiteral("BPGR! ") + Plain(m.BPGR1) + QLatin1Char(',') + Plain(m.BPGR2) + QLatin1Char(',')
             + Plain(m.BPGR3) + QLatin1Char(',') + Plain(m.BPGR4));
    }
    send(QStringLiteral("SCHA! ") + m.SCHA1 + QLatin1Char(',') + Plain(m.SCHA2) + QLatin1Char(',') + m.SCHA3);
    send(QStringLiteral("SCHB! ") + m.SCHB1 + QLatin1Char(',') + Plain(m.SCHB2) + QLatin1Char(',') + m.SCHB3);
    // The step after SCHB has just succeeded, so this is kStepGoOn. Statuses of the closing
    // commands are kept in a separate variable and reach m_result only through an abort.
    const int16_t result = m_result;

    // The normal ending: anything but an acknowledgement here counts as a failed link.
    int16_t status = fkt_SerialSendCommand(m_slot, QStringLiteral("UPDA! 1"), kTrue, kTrue);
    if (status != kLinkDone)
        throw WriteAbort{status};
    // The result of this step and of the one after MEFR is ignored: once the last setting is out,
    // a cancel no longer turns the write into a failure.
    fkt_ProgramIncrProgressBar(m_program);
    status = fkt_SerialSendCommand(m_slot, QStringLiteral("MEFR! 1"), kTrue, kTrue);
    if (status != kLinkDone)
        throw WriteAbort{status};
    fkt_ProgramIncrProgressBar(m_program);
    m_result = result;
    closing();
}

// Sends the envelope tables and tells run() whether its settings may follow. The lists are sent
// one after the other, and the first one that comes out empty ends the sequence; the envelope is
// then disabled on the slot and the result is false.
bool ProgramWriter::curveLists()
{
    MeasCycleData& cycle = measCycleData();
    const EnvelopeEditState& env = envelopeEditState();
    const ProgramModel& m = programModel();
    const float keptX = cycle.sngKx;
    const float keptY = cycle.sngKy;
    // Copied before the query, because sub_DataSetCurveScaling writes the instrument's factors
    // into the same cycle record. The tables are still held in these old factors.
    const float kept[4] = {cycle.sngMx, cycle.sngMy, cycle.sngKx, cycle.sngKy};
    QString answer;
    m_result = fkt_SerialSendQuery(m_slot, QStringLiteral("KRVA?"), answer, kTrue);
    if (fkt_DataCheckTransferResult(m_result) == kTrue)
        throw WriteAbort{m_result};
    step();
    sub_DataSetCurveScaling(answer);
    const float now[4] = {cycle.sngMx, cycle.sngMy, cycle.sngKx, cycle.sngKy};
    bool rescale = false;
    // An exact comparison; one differing factor of the four is enough. With kept factors 1, 1,
    // 0.5, 2 and new ones 1, 1, 0.25, 2 all lists take the rescaling path, the X list from 0.5 to
    // 0.25 and the Y lists from 2 to 2.
    for (int i = 0; i < 4; ++i)
        rescale = rescale || kept[i] != now[i];
    const int16_t n = env.intHkPointCount;

    // Without rescaling the stored integers are used directly. Otherwise they become floats by the
    // kept factor and are coded again with the new one. A failed conversion gives an empty string,
    // which sendList takes as an invalid table.
    auto list16 = [&](const PointArray<int16_t>& raw, float keptFactor, float newFactor) -> QString {
        if (!rescale)
            return fkt_FormatConvIntArrayIntoHexDiffList(raw, n);
        PointArray<float> values;
        if (fkt_DataConvIntArrayToSngArray(raw, values, keptFactor, false) < 0)
            return {};
        return fkt_FormatConvKSngArrayIntoHexDiffList(values, newFactor, n);
    };
    // False means that nothing was sent. True means that the list went out, not that the
    // instrument accepted it: a refusal is only listed, while a link failure or a cancel leaves by
    // exception.
    auto sendList = [&](const char* mnemonic, const QString& list) {
        if (list.isEmpty())
            return false;
        send(QString::fromLatin1(mnemonic) + QStringLiteral("! ") + list);
        return true;
    };
    bool valid = true;
    item({kTextReferenceCurve});
    valid = sendList("KXWE", list16(env.intHkRefX, keptX, now[2])) && sendList("KYTR", list16(env.intHkTrendY, keptY, now[3]));
    if (valid) {
        item({kTextEnvelope});
        valid = sendList("KYMI", list16(env.intHkTolLow, keptY, now[3]))
                && sendList("KYMA", list16(env.intHkTolHigh, keptY, now[3]));
    }
    // Sent only after all four reference and envelope lists have gone out, and before the trend
    // tables.
    if (valid)
        send(QStringLiteral("RACC!"));
    if (valid) {
        item({kTextTrendCurve});
        const bool tablesThere = env.intHkRefY.ubound() >= 2 && env.lngHkYSum.ubound() >= 2;
        const bool notRecalculated = editorChanges().intTrendTrackingReset == 0;
        // The stored trend goes out only if both tables have an upper bound of at least 2, no
        // trend reset is recorded in the editor and the sums are marked valid. If one of these
        // fails, nothing is sent here and the result stays true.
        if (tablesThere && notRecalculated && firmware(kFirmwareTrendTables) && env.intHkSumsValid == kTrue) {
            QString sums;
            if (!rescale) {
                sums = fkt_FormatConvLngArrayIntoHexDiffList(env.lngHkYSum, n);
            } else {
                PointArray<double> values;
                // If this conversion fails, sums stays empty. KYWE has then already been sent when
                // KYSU is found missing, and the envelope is disabled.
                if (fkt_DataConvLngArrayToKDblArray(env.lngHkYSum, values, keptY) >= 0)
                    sums = fkt_FormatConvKDblArrayIntoHexDiffList(values, now[3], n);
            }
            valid = sendList("KYWE", list16(env.intHkRefY, keptY, now[3])) && sendList("KYSU", sums);
        } else if (tablesThere && notRecalculated && !firmware(kFirmwareTrendTables) && m.TREN != 0
                   && env.intHkSumsValid == kTrue) {
            // Lives only for this branch, so the pause covers exactly the time the box is open.
            // The envelope itself remains valid; the user is just told about the trend.
            const SpsLinkHoldPause pause;
            uiServices().msgBox(TextWith(kTextTrendNotRestored, appPaths().strDeviceKind), vbOKOnly | vbExclamation,
                                fkt_SystemGetText(kTextInformation));
        }
    }
    if (!valid) {
        // A local copy, so m_program keeps its value for the steps and messages that follow,
        // whatever the call does with its argument.
        int16_t program = m_program;
        fkt_DataDisableInvalidEnvelope(m_slot, program, true);
    }
    return valid;
}

// Sends the settings of the windows, with fewer commands for simpler types. AUS makes two progress
// steps, ONLINE four, BLOCK five and every other type six; only the step of FAUS and the last one
// per window act on a cancel.
void ProgramWriter::windows()
{
    for (int w = 1; w <= kMeasWindowCount; ++w) {
        // Window numbers on the link start at 1, the array at 0: window 1 reads Windows[0] and
        // sends the prefix "1,".
        const ProgramWindowSettings& win = programModel().Windows[static_cast<size_t>(w - 1)];
        const QString prefix = QString::number(w) + QLatin1Char(',');
        sendOnly(QStringLiteral("FTYP! ") + prefix + win.FTYP);
        fkt_ProgramIncrProgressBar(m_program);
        if (win.FTYP != QLatin1String("AUS")) {
            sendOnly(QStringLiteral("FGRZ! ") + prefix + FourFigures(win.FGRZ1) + QLatin1Char(',') + FourFigures(win.FGRZ2)
                     + QLatin1Char(',') + FourFigures(win.FGRZ3) + QLatin1Char(',') + FourFigures(win.FGRZ4));
            fkt_ProgramIncrProgressBar(m_program);
            // After an edit of the limits the third and fourth limit replace the stored FTRE pair.
            // With FGRZ3 2, FGRZ4 8 and an FTRE pair of 1 and 9, an edited window sends 2 and 8,
            // an unedited one 1 and 9.
            const bool edited = win.intWindowLimitsEdited == kTrue;
            sendOnly(QStringLiteral("FTRE! ") + prefix + FourFigures(edited ? win.FGRZ3 : win.FTRE1) + QLatin1Char(',')
                     + FourFigures(edited ? win.FGRZ4 : win.FTRE2));
            fkt_ProgramIncrProgressBar(m_program);
            if (win.FTYP != QLatin1String("ONLINE")) {
                sendOnly(QStringLiteral("FEIN! ") + prefix + win.FEIN);
                fkt_ProgramIncrProgressBar(m_program);
                if (win.FTYP != QLatin1String("BLOCK"))
                    send(QStringLiteral("FAUS! ") + prefix + win.FAUS);
            }
        }
        step();
    }
}

// Also used after a run-time error. The statuses of the two commands are not stored, so m_result
// keeps the cause of the failure; MEFR is tried only if UPDA was acknowledged.
void ProgramWriter::failureEnding()
{
    m_hold.reset();
    if (fkt_SerialSendCommand(m_slot, QStringLiteral("UPDA! 1"), kTrue, kTrue) == kLinkDone)
        fkt_SerialSendCommand(m_slot, QStringLiteral("MEFR! 1"), kTrue, kTrue);
    closing();
}

void ProgramWriter::abortEnding()
{
    m_hold.reset();
    // One more step, so that a refusal or message still pending is listed before the window is
    // ended.
    fkt_ProgramIncrProgressBar(m_program);
    closing();
}

// Common end of all endings. The hold is released before the program names are read, and the
// window is ended last.
void ProgramWriter::closing()
{
    m_hold.reset();
    sub_ParameterizeReadProgramNames();
    sub_DataCloseProgress();
}

// Called after the ending, so the hold is already released and the progress window dealt with when
// the box opens.
void ProgramWriter::warnPartlyWritten()
{
    if (!m_touched)
        return;
    uiServices().msgBox(TextWith(kTextPartlyWritten, m_station, QString::number(m_program)), vbOKOnly | vbExclamation,
                        appPaths().strProductTitle);
}

}  // namespace

int16_t fkt_DataWriteProgram(int16_t& slot, int16_t program)
{
    if (fkt_SerialInitInterface(kTimingTransfer, kTrue) != kLinkDone)
        return 0;
    commContext().intMultiAnswerOk = kTrue;
    // Declared outside the trapped code so that the error handler can reach it, and filled inside
    // it because the constructor can already raise a run-time error.
    std::optional<ProgramWriter> writer;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            writer.emplace(slot, program);
            // Both exceptions end here and do not reach the error handler below. A run-time error
            // raised during an ending does reach it, and the failure ending then runs as well.
            try {
                writer->run();
                return writer->m_result;
            } catch (const WriteAbort& end) {
                writer->m_result = end.result;
                writer->abortEnding();
            } catch (const WriteFailure& end) {
                writer->m_result = end.result;
                writer->failureEnding();
            }
            writer->warnPartlyWritten();
            return writer->m_result;
        },
        [&](const RuntimeError& e) -> int16_t {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            sub_SerialShowError(e.description, e.number, 0);
            // No writer means that its construction failed: no command was sent, so there is
            // nothing to switch back on and nothing to warn about.
            if (!writer) {
                sub_DataCloseProgress();
                return int16_t(kLinkFailed);
            }
            writer->failureEnding();
            writer->warnPartlyWritten();
            // A write that failed is never reported as transmitted.
            return writer->m_result == kLinkDone ? kLinkFailed : writer->m_result;
        });
}

}  // namespace tormelle
