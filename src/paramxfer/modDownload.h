#pragma once
// The download: reads every setting and every program of one instrument with queries and writes
// them, key by key as they arrive, into a parameter backup file (modBackupFile.h), inside the
// progress window, and sets the instrument's active program, menu and measurement switch back.
//
// The chosen file only ever holds a complete backup: the run writes "<file>.incomplete" and, once
// the checksum is in, puts it in the chosen file's place. A run that ends early leaves an older file
// of the chosen name as it was and keeps what it read as "<file>.incomplete" (without checksum).

#include "paramxfer/modTransferProgress.h"

#include <QString>
#include <cstdint>

namespace tormelle {

/// Texts of the download.
inline constexpr int kTextGeneralSettings = 5500;
inline constexpr int kTextSettings = 5501;
inline constexpr int kTextWindowSettings = 5502;
inline constexpr int kTextEnvelope = 5503;
inline constexpr int kTextTrendCurve = 5504;
inline constexpr int kTextReferenceCurve = 5505;
inline constexpr int kTextTrendNotSaved = 7913;         ///< "The Trend Tracking Curve could not be saved …"
inline constexpr int kTextInformation = 7914;
inline constexpr int kTextDownload = 7328;
inline constexpr int kTextCompletedSuccessfully = 7329;
inline constexpr int kTextLeftWithProgram = 7916;       ///< "Station %%: … program %% selected and its measurement switched off."
inline constexpr int kTextLeftMeasurementOff = 7917;    ///< "Station %%: … its measurement switched off."

/// The suffix of the file a running download writes.
inline constexpr char kIncompleteSuffix[] = ".incomplete";

/// Firmware from which the envelope tables travel compressed (before: plain hexadecimal lists).
inline constexpr int32_t kFirmwareCompressedTables = 200401;

/// Backs up the slot's instrument into `file`. step and steps: this instrument's number in the run
/// (from 1) and the number of instruments (a single backup passes 1 and 1); the progress window
/// covers 760 steps per instrument. Result: 1 when the file is complete; the link status that
/// stopped the run (-11, -9, -6, -5); -10 when the user cancelled; the port setup's result when the
/// port could not be prepared (nothing else happens then); after a run-time error the link status
/// stored last, or -1 when that was a success.
int16_t fkt_DataDownloadDevice(int16_t slot, const QString& file, int16_t step, int16_t steps);

}  // namespace tormelle
