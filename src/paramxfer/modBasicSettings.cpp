#include "paramxfer/modBasicSettings.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialError.h"
#include "paramxfer/modTransferProgress.h"
#include "records/DeviceSlot.h"
#include "records/ProgramCommon.h"
#include "records/ProgramModel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"

namespace tormelle {

namespace {

/// The firmware from which one "PRNR!" selects the program for good.
constexpr int32_t kFirmwareSinglePrnr = 200402;

/// A transfer ends: `result` is what the procedure returns; `measure` says whether "MEFR! 1" still
/// goes out (not after a failed link).
struct BasicEnd {
    int16_t result;
    bool measure;
};

class BasicTransfer {
public:
    explicit BasicTransfer(int16_t slot) : m_slot(slot)
    {
        const int16_t bits = deviceList().slot(slot).intTormP2;
        m_panel = (bits & kTormP2Blackbox) == 0;
        m_profibus = (bits & kTormP2Profibus) != 0;
    }

    /// One progress step; a cancel ends the transfer.
    void step()
    {
        m_status = fkt_ProgramIncrProgressBar(-1);
        if (m_status != kStepGoOn)
            throw BasicEnd{m_status, true};
    }

    /// A query of the read: any failure ends the read.
    QString query(const QString& text)
    {
        QString answer;
        m_status = fkt_SerialSendQuery(m_slot, text, answer, kTrue);
        if (m_status != kLinkDone)
            throw BasicEnd{m_status, fkt_DataCheckTransferResult(m_status) != kTrue};
        step();
        return answer;
    }

    /// A set command of the write: a failed link ends it, a refusal is listed by the next step.
    void command(const QString& text, bool withStep = true)
    {
        m_status = fkt_SerialSendCommand(m_slot, text, kTrue, kTrue);
        if (fkt_DataCheckTransferResult(m_status) == kTrue) {
            fkt_ProgramIncrProgressBar(-1);
            uiServices().setBusyCursor(false);
            throw BasicEnd{m_status, false};
        }
        if (withStep)
            step();
    }

    void read();
    void write();
    /// Measurement on again (its result is ignored) and the progress window ended.
    void finish(bool measure)
    {
        if (measure)
            fkt_SerialSendCommand(m_slot, QStringLiteral("MEFR! 1"), kTrue, kTrue);
        sub_DataCloseProgress();
    }

    int16_t m_slot;
    int16_t m_status = kLinkDone;
    bool m_panel = true;
    bool m_profibus = false;
};

void BasicTransfer::read()
{
    ProgramCommon& c = programCommon();
    m_status = fkt_SerialSendCommand(m_slot, QStringLiteral("MEFR! 0"), kTrue, kTrue);
    if (m_status != kLinkDone)
        throw BasicEnd{m_status, fkt_DataCheckTransferResult(m_status) != kTrue};
    step();
    c.strMPAS = query(QStringLiteral("MPAS?"));
    c.strUPAS = query(QStringLiteral("UPAS?"));
    c.bytPASP = CByte(static_cast<double>(CInt(query(QStringLiteral("PASP?")))));
    for (int g = 0; g < kAccessGroupCount; ++g)
        c.bytZUGR[static_cast<size_t>(g)] = CByte(query(QStringLiteral("ZUGR? ") + QLatin1String(kAccessGroups[static_cast<size_t>(g)])));
    c.bytLCDK = CByte(query(QStringLiteral("LCDK?")));
    c.strMENU = query(QStringLiteral("MENU?"));
    c.strSPRA = query(QStringLiteral("SPRA?"));
    c.strVESP.clear();
    c.strVESP = query(QStringLiteral("VESP?"));
    c.strINGR = query(QStringLiteral("INGR?"));
    c.strNIOA = query(QStringLiteral("NIOA?"));
    c.bytPRNR = CByte(query(QStringLiteral("PRNR?")));
    c.strSTAN = query(QStringLiteral("STAN?"));
    ProgramModel& model = programModel();
    model.CLIN = 0;
    model.FRBD = 0;
    if (query(QStringLiteral("CLIN?")) == QLatin1String("1"))
        model.CLIN = 1;
    if (query(QStringLiteral("FRBD?")) == QLatin1String("1"))
        model.FRBD = 1;
    if (m_profibus) {
        c.bytPBAD = CByte(query(QStringLiteral("PBAD?")));
        c.bytPBUE = CByte(query(QStringLiteral("PBUE?")));
        c.strPBIN = query(QStringLiteral("PBIN?"));
        c.strPINF = query(QStringLiteral("PINF?"));
    }
}

void BasicTransfer::write()
{
    const ProgramCommon& c = programCommon();
    command(QStringLiteral("MEFR! 0"));
    if (m_panel) {
        // An empty password is never sent: the instrument keeps its own.
        if (!c.strMPAS.isEmpty())
            command(QStringLiteral("MPAS! ") + c.strMPAS);
        else
            step();
        if (!c.strUPAS.isEmpty())
            command(QStringLiteral("UPAS! ") + c.strUPAS);
        else
            step();
        command(QStringLiteral("PASP! ") + QString::number(c.bytPASP));
        for (int g = 0; g < kAccessGroupCount; ++g)
            command(QStringLiteral("ZUGR! ") + QLatin1String(kAccessGroups[static_cast<size_t>(g)]) + QLatin1Char(',')
                    + QString::number(c.bytZUGR[static_cast<size_t>(g)]));
        command(QStringLiteral("LCDK! ") + QString::number(c.bytLCDK));
        command(QStringLiteral("SPRA! ") + c.strSPRA);
        command(QStringLiteral("INGR! ") + c.strINGR);
        command(QStringLiteral("NIOA! ") + c.strNIOA);
    }
    const QString program = QStringLiteral("PRNR! ") + QString::number(c.bytPRNR);
    command(program);
    // Older firmware takes the program for good only at the second selection.
    if (fkt_ToolsIsDeviceVersionValid(kFirmwareSinglePrnr, m_slot) != kTrue)
        command(program, false);
    if (m_panel)
        command(QStringLiteral("MENU! ") + c.strMENU, false);
    if (m_profibus) {
        command(QStringLiteral("PBAD! ") + QString::number(c.bytPBAD));
        command(QStringLiteral("PBUE! ") + QString::number(c.bytPBUE));
        command(QStringLiteral("PBIN! ") + c.strPBIN);
    }
    command(QStringLiteral("MEFR! 1"));
}

/// Runs a transfer with its endings: "MEFR! 1" after every end that is not a failed link, the
/// progress window closed, a run-time error reported with its own words.
template <typename Body>
int16_t RunBasicTransfer(int16_t slot, Body body)
{
    CommContext& ctx = commContext();
    ctx.intMultiAnswerOk = kTrue;
    ctx.intCurrentDevice = slot;
    sub_DataOpenProgress(kBasicSettingsSteps);
    LinkPumpEvents();
    BasicTransfer transfer(slot);
    return TrapErrorsHandled(
        [&]() -> int16_t {
            try {
                body(transfer);
            } catch (const BasicEnd& end) {
                transfer.finish(end.measure);
                return end.result;
            }
            return int16_t(kLinkDone);
        },
        [&](const RuntimeError& e) -> int16_t {
            uiServices().setBusyCursor(false);
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            transfer.finish(fkt_DataCheckTransferResult(transfer.m_status) != kTrue);
            sub_SerialShowError(e.description, e.number, 0);
            // A transfer that stopped on an error is never reported as done.
            return transfer.m_status == kLinkDone ? kLinkFailed : transfer.m_status;
        });
}

}  // namespace

int16_t fkt_DataReadBasicSettings(int16_t slot)
{
    return RunBasicTransfer(slot, [](BasicTransfer& t) {
        t.read();
        t.finish(true);
    });
}

int16_t fkt_DataWriteBasicSettings(int16_t slot)
{
    return RunBasicTransfer(slot, [](BasicTransfer& t) {
        t.write();
        t.finish(false);
    });
}

}  // namespace tormelle
