#pragma once
// The tips of the tip window: one tip a line of a plain text file in the user's language. The list
// and the number of the tip shown live for the whole run of the program, so every opening of the
// window goes on where the last one stopped.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tormelle {

struct TipState {
    QStringList arrTips;       ///< every tip line read so far, in order
    int32_t lngCurrentTip = 0; ///< number (from 1) of the tip shown; 0 before the first
};

TipState& tipState();
void resetTipState();

/// The tip file: the program folder, "/System/TipProtocol" or "/System/TipProgram", the language code
/// (0 DE, 1 EN, 2 FR, any other IT) and ".txt".
QString TipFilePath(bool protocolTips, int language);
/// Appends every line of the file (Windows-1252) to the list and steps to the next tip; -1 when the
/// file was read, 0 when the path is empty or the file does not exist. A file that holds bytes no
/// text holds (damaged, or another kind of file) adds nothing and gives 0, with the message that
/// names it and its first such line in *problem; so does a file without a tip (empty, or blanks and
/// line ends only), with the message that names it as empty.
int16_t LoadTips(const QString& filePath, QString* problem = nullptr);
/// The next tip number: one on, and back to 1 after the last.
void subProtocolTipNextTip();
/// The tip with the current number; empty while the list is empty.
QString CurrentTipText();
/// The text shown when the tip file is missing (a fixed wording in every language).
QString TipFileMissingText(const QString& filePath);

}  // namespace tormelle
