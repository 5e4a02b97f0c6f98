/*
 * Splits a typed line into commands and sends a single command to an instrument, returning the
 * outcome as rows of time, request, answer and state. The form of the command decides which link
 * call carries it: a query, a block of curve values or a plain setting. The state of the link goes
 * into the last row, and the result is failed, refused by the firmware check, or done.
 */
#include "service/modCommandLine.h"

#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modText.h"

#include <QElapsedTimer>

namespace tormelle {

namespace {

// The twelve curve tables that may be typed with a "*" prefix, in the order they are tested.
constexpr const char* kBlockPrefixes[] = {"*RYWE! ", "*RXWE! ", "*RYMI! ", "*RYMA! ", "*RYTR! ", "*RYSU! ",
                                          "*KXWE! ", "*KYWE! ", "*KYMI! ", "*KYMA! ", "*KYTR! ", "*KYSU! "};
// The star, four letters, the exclamation mark and the blank; the values begin right after them.
constexpr int kBlockPrefixLength = 7;

// Keeps the time of the row but replaces request, state and message with those of a refusal.
ScpiRow refusedRow(ScpiRow row)
{
    row.request = QString::fromLatin1(kScpiRefusedRequest);
    row.state = QString::fromLatin1(kScpiRefusedState);
    row.errorMessage = fkt_ScpiRefusalText();
    return row;
}

// Reports the link's last error, so it has to run before another command is sent.
void setLinkState(ScpiRow& row)
{
    row.state = QString::number(fkt_SerialGetLastErrorNo());
    row.errorMessage = fkt_SerialGetLastErrorText();
}

}  // namespace

QStringList fkt_ScpiSplitLine(const QString& line)
{
    QStringList commands;
    for (const QString& field : line.split(QLatin1Char('#'))) {
        // The first field that is too short ends the line: whatever follows it is dropped too,
        // even if it is long enough.
        if (field.size() < kScpiShortestCommand)
            break;
        commands << field;
    }
    return commands;
}

// A question mark anywhere makes a query, even behind a block prefix. "*rywe! 1,2" is a block with
// the mnemonic RYWE and the values "1,2". Both out parameters may be null and are written for
// blocks only.
ScpiKind fkt_ScpiKindOf(const QString& command, QString* mnemonic, QString* values)
{
    if (command.contains(QLatin1Char('?')))
        return ScpiKind::Query;
    for (const char* prefix : kBlockPrefixes) {
        if (command.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) {
            if (mnemonic)
                *mnemonic = QString::fromLatin1(prefix + 1, 4);
            if (values)
                *values = command.mid(kBlockPrefixLength);
            return ScpiKind::Block;
        }
    }
    return ScpiKind::Set;
}

QString fkt_ScpiRefusalText()
{
    return fkt_SystemGetText(kTextScpiUnknownCommand) + QStringLiteral(" -> ")
           + TextWith(kTextScpiFirmwareUpdate, appPaths().strMaker, appPaths().strDeviceKind);
}

// Three decimals with the decimal sign of the locale: 0.0421 becomes "0.042 s" or "0,042 s".
QString fkt_ScpiSecondsText(double seconds)
{
    return QString::number(seconds, 'f', 3).replace(QLatin1Char('.'), LocaleDecimalSep()) + QStringLiteral(" s");
}

ScpiResult fkt_ScpiSendCommand(int16_t slot, const QString& command, bool firmwareCheck)
{
    ScpiResult result;
    QString mnemonic;
    QString values;
    const ScpiKind kind = fkt_ScpiKindOf(command, &mnemonic, &values);
    // The duration runs on a monotonic clock, so a command across midnight keeps a true time.
    QElapsedTimer clock;
    clock.start();
    int16_t status = kLinkDone;
    // The text the firmware check is asked about at the end. For a block it is rebuilt without
    // star and values, as in "RYWE! ".
    QString gated = command;
    if (kind == ScpiKind::Query) {
        QString answer;
        status = fkt_SerialSendQuery(slot, command, answer, firmwareCheck ? kTrue : kFalse);
        const QString time = fkt_ScpiSecondsText(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        qsizetype at = 0;
        // Cuts a long answer into pieces, one per row, with the time in the first row only. The
        // test at the end gives even an empty answer its row, so rows.last() below has something
        // to return.
        do {
            ScpiRow row;
            if (at == 0)
                row.time = time;
            row.request = command;
            row.answer = answer.mid(at, kScpiAnswerPiece);
            result.rows << row;
            at += kScpiAnswerPiece;
        } while (at < answer.size());
    } else {
        if (kind == ScpiKind::Block) {
            status = fkt_SerialSendListBlocks(slot, mnemonic, 0, values);
            gated = mnemonic + QStringLiteral("! ");
        } else {
            status = fkt_SerialSendCommand(slot, command, firmwareCheck ? kTrue : kFalse, kTrue);
        }
        ScpiRow row;
        row.time = fkt_ScpiSecondsText(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        row.request = kind == ScpiKind::Block ? values : command;
        result.rows << row;
    }
    ScpiRow& last = result.rows.last();
    setLinkState(last);
    // A failed transfer keeps the link's own error and is not tested for a refusal.
    if (status != kLinkDone) {
        result.outcome = ScpiOutcome::Failed;
        return result;
    }
    // The link answers a command that its firmware check kept back as if it had been sent: say that
    // it was not. Blocks are always checked by the block sender.
    const bool checked = firmwareCheck || kind == ScpiKind::Block;
    if (checked && fkt_ToolsIsCommandForThisVersionOk(gated) == kFalse) {
        last = refusedRow(last);
        result.outcome = ScpiOutcome::Refused;
        return result;
    }
    result.outcome = ScpiOutcome::Done;
    return result;
}

}  // namespace tormelle
