#pragma once
// What the command line dialog does with one typed line, without its window: the line cut into
// commands, the kind of each command, and one command sent to a station with the rows it leaves in
// the answer list.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tormelle {

/// Texts of the command line dialog.
inline constexpr int kTextScpiTitle = 4100;          ///< "Command Interpreter"
inline constexpr int kTextScpiQuit = 4101;           ///< "Quit"
inline constexpr int kTextScpiSend = 4102;           ///< "Send"
inline constexpr int kTextScpiRepetitions = 4103;    ///< "Repetitions:"
inline constexpr int kTextScpiDelay = 4104;          ///< "Delay (ms):"
inline constexpr int kTextScpiSendLabel = 4105;      ///< "Command Send String:"
inline constexpr int kTextScpiReceiveLabel = 4106;   ///< "Command Receive String:"
inline constexpr int kTextScpiOnlyAccepted = 4107;   ///< "Only accepted commands"
inline constexpr int kTextScpiColTime = 4108;        ///< "Time"
inline constexpr int kTextScpiColAnswer = 4109;      ///< "Answer"
inline constexpr int kTextScpiColState = 4110;       ///< "State"
inline constexpr int kTextScpiColError = 4111;       ///< "Error Message"
inline constexpr int kTextScpiDeleteList = 4112;     ///< "Delete list"
inline constexpr int kTextScpiColRequest = 4113;     ///< "Request"
inline constexpr int kTextScpiNoCommand = 7100;      ///< "You have entered no Command!"
inline constexpr int kTextScpiEnterCommand = 7101;   ///< "Enter Command"
inline constexpr int kTextScpiUnknownCommand = 7102; ///< "Caution: The device is not yet familiar with this command!"
inline constexpr int kTextScpiFirmwareUpdate = 7103; ///< "Please contact %% company for update the %% device firmware."
inline constexpr int kTextScpiOk = 7105;             ///< "OK"
inline constexpr int kTextScpiError = 7106;          ///< "Error"
inline constexpr int kTextScpiCaption = 7107;        ///< "Command Interpreter to  'Station %%'' - (%%)"
inline constexpr int kTextScpiTimeUsed = 7111;       ///< "Time used"
inline constexpr int kTextScpiCancel = 7112;         ///< "Cancel"
inline constexpr int kHelpScpi = 3100;

/// Answers are shown in pieces of this many characters, one row each.
inline constexpr int kScpiAnswerPiece = 255;
/// A field of this many characters or fewer ends the line.
inline constexpr int kScpiShortestCommand = 4;
/// Ranges of the repetition and delay fields.
inline constexpr int kScpiMaxRepetitions = 9999;
inline constexpr int kScpiMaxDelayMs = 60000;
/// Request and State of a row whose command the firmware check kept back.
inline constexpr char kScpiRefusedRequest[] = "< ! ! ! >";
inline constexpr char kScpiRefusedState[] = "-2";

enum class ScpiKind {
    Query,  ///< holds "?": its answer is shown
    Block,  ///< one of the twelve curve tables typed with its "*" prefix: a value list in numbered blocks
    Set,    ///< anything else, sent as typed
};

/// The commands of a line: its "#"-separated fields up to the first one of three characters or
/// fewer, which ends the line (an empty field, a "#" at the end). Any number of commands.
QStringList fkt_ScpiSplitLine(const QString& line);

/// The kind of one command. For a block command, mnemonic gets the four letters in upper case and
/// values the comma list after the seven-character prefix.
ScpiKind fkt_ScpiKindOf(const QString& command, QString* mnemonic = nullptr, QString* values = nullptr);

/// One row of the answer list.
struct ScpiRow {
    QString time;          ///< duration on the first row of a command: "0.000 s"
    QString request;       ///< the command as sent (a block command's value list), or "< ! ! ! >"
    QString answer;        ///< a piece of a query's answer
    QString state;         ///< the link's last error number on the last row; "-2" when kept back
    QString errorMessage;  ///< the link's last error text on the last row, or the refusal text
};

enum class ScpiOutcome {
    Done,     ///< sent and accepted (labStatus "OK")
    Failed,   ///< the link failed (labStatus "Error", counted)
    Refused,  ///< kept back by the firmware check, never sent (labStatus unchanged, not counted)
};

struct ScpiResult {
    ScpiOutcome outcome = ScpiOutcome::Failed;
    QList<ScpiRow> rows;
};

/// Sends one command of a line to the slot and gives its rows. With firmwareCheck a command the
/// station's firmware does not know is not sent: its row shows the refusal. A block command always
/// goes through the firmware check of the block sender, so a kept-back table shows the refusal too.
ScpiResult fkt_ScpiSendCommand(int16_t slot, const QString& command, bool firmwareCheck);

/// Text 7102, " -> " and text 7103 filled with the maker and the instrument kind.
QString fkt_ScpiRefusalText();
/// A duration in the form "0.000" (the screen's decimal separator) followed by " s".
QString fkt_ScpiSecondsText(double seconds);

}  // namespace tormelle
