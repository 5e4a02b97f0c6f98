#pragma once
// The cycle protocol reader as the windows call it: asks for the file when no path is given, reads
// it (modMeasDataFile) and shows what the open window shows of a file: the protocol viewer its
// file information (creator, version, read errors, what the file holds, checksum), the
// measurement-data viewer its checksum verdict, status bar and labLoadedFile.

#include <QString>
#include <cstdint>

namespace tormelle {
class ProfileFileView;
}

namespace tormelle {

/// Reads a cycle protocol file into the shared records. An empty path asks for the file in the open
/// dialog (the last-used measurement-data folder, created when missing) and gets the chosen path back;
/// after a cancel it holds that folder and the result is 0. headerAndCurve reads the header and the
/// curve only. The result: 0 when cancelled, when the file has no program number or its check value
/// is no number, and for a damaged file (NUL characters, a number key that is no number or out of
/// range, a point count outside the curve table); after a full read the checksum verdict (1 to 4).
/// A damaged file leaves no curve (point counts 0); its message (naming the file, the key and the
/// value) goes to *damage when given, else into a box (a notice where nobody attends). The mouse
/// pointer is left as the hourglass for the caller to restore. *file, when given, receives the file
/// as the read took it (for further keys of the same text).
int32_t fkt_FileLoadMeasDataFile(int16_t& slot, QString& path, bool headerAndCurve, QString* damage = nullptr,
                                 ProfileFileView* file = nullptr);

}  // namespace tormelle
