#pragma once
// The progress of a parameter transfer: what is being transferred, a message a transfer leaves for
// the window, the progress step that every exchange of a transfer makes, the decision whether a
// result stops a transfer, and the end of the progress window. The window is reached through the
// TransferWindow seam (toolbox), so all of this runs headless.

#include <QString>
#include <cstdint>
#include <initializer_list>

namespace tormelle {

/// Texts of the progress.
inline constexpr int kTextTransmit = 5507;             ///< "Transmit"
inline constexpr int kTextTransmitParameter = 7002;    ///< caption during a transfer
inline constexpr int kTextStation = 8050;              ///< "Station"
inline constexpr int kTextNotUnderstood = 8097;        ///< "didn't understand following parameter:"
inline constexpr int kTextProgram = 5508;              ///< "Program"

/// Results of the progress step.
inline constexpr int16_t kStepGoOn = 1;
inline constexpr int16_t kStepCancelled = -10;

/// The steps of one instrument in a backup (the bar's range per instrument).
inline constexpr int kDownloadStepsPerDevice = 760;

/// What the progress step shows and lists besides the link's refusals.
struct TransferProgressState {
    QString varTransferItem;                ///< the item being transferred; empty: the line is cleared
    QString strProgressMessage;             ///< a message of the transfer for the next step's list
    int16_t intProgressMessagePending = 0;  ///< -1 while strProgressMessage waits to be listed
};

TransferProgressState& transferProgressState();
void resetTransferProgressState();

/// One step of a transfer. programNo: 0 to 7 for a step of a measurement program, negative
/// otherwise. After Cancel (AppState::intProgressCancel -1) the window goes (caption 7002, button
/// 7001, item line cleared, unloaded) and the result is -10. While the window is loaded: the item
/// line ("Transmit:  " and varTransferItem), the caption with the current station's name, the
/// pending refusal of the link and the pending message of the transfer listed (which enlarges the
/// window), and the bar one on while below its maximum. 1 otherwise. A run-time error is reported
/// under this procedure's name; the result is what the step had reached.
int16_t fkt_ProgramIncrProgressBar(const int16_t& programNo);

/// True (-1) for the results that stop a transfer: -11, -9, -6 and -5; else false (0).
int16_t fkt_DataCheckTransferResult(int16_t result);

/// Ends the progress window after a transfer: the default mouse pointer; when the window is loaded
/// it is shown and, at its compact height, unloaded, or else left open as an error report; then
/// the link's intMultiAnswerOk becomes 0.
void sub_DataCloseProgress();

/// Opens the progress window for a transfer of `maximum` steps at its compact height and clears
/// what is pending from before (the item, a transfer message, a refusal of the link).
void sub_DataOpenProgress(int maximum);

/// Opens the progress window for instrument `deviceNo` of a run over `deviceCount` instruments of
/// `stepsPerDevice` steps each: the first opens it; a later one finds it open and moves the bar to
/// its own segment (after an instrument that ended early the window is opened again, or taken back
/// from the error report).
void sub_DataContinueProgress(int16_t deviceNo, int16_t deviceCount, int stepsPerDevice);

/// The transfer item of a program: the texts joined by blanks, "Program" and the number.
QString fkt_ProgressProgramItem(std::initializer_list<int> texts, int program);

/// The list entry of a refused command (the link's pending command) or of a transfer's message, as
/// the progress step lists it for the station name.
QString fkt_ProgressRefusalEntry(const QString& stationName, const QString& command, int16_t programNo);
QString fkt_ProgressMessageEntry(const QString& stationName, const QString& message, int16_t programNo);

/// Whether a value holds a control character (which could end or forge a frame on the link).
bool fkt_TransferHasControlCharacter(const QString& text);
/// A value with its control characters shown as "^" and a letter, for the list of refusals.
QString fkt_TransferVisibleText(const QString& text);

}  // namespace tormelle
