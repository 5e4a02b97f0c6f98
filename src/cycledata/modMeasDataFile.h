#pragma once
// Reading a cycle protocol file (".qpo", written by modMeasureProtocol) back into the shared records
// that the curve and result displays draw from: MeasCycleData, the evaluation part of ProgramModel
// and EnvelopeEditState, the program fields of one device slot, ProtocolHeader and the note of
// PrintoutOptions. What is read depends on the file's own setting keys (window types, envelope
// status and mode, envelope point count, clinch switches), never on its store code.
//
// Older forms of the file are accepted: the curve as plain pairs in [CHART] Row1, Row2 …, no RCount,
// no FTRE1/FTRE2, TORMELLE_VERSION in place of PROGRAM_VERSION, clinch limits with two fields, no
// StoreCode, and the older checksum section [SECURITY].
//
// The file dialog and what a window shows of the file are the window side's (modFileLoadMeasData).

#include "settings/modProfile.h"

#include <QString>
#include <cstdint>

namespace tormelle {

/// What a read found beyond the records it filled.
struct MeasDataFileInfo {
    bool fullRead = false;     ///< the read ran through to the checksum test
    uint8_t verdict = 0;       ///< ChecksumVerdict of the file (after a full read)
    int32_t errorCode = 0;     ///< [BASIC] ErrorCode
    int32_t storeCode = 0;     ///< [BASIC] StoreCode as stored (0 when missing)
    QString programVersion;    ///< [BASIC] PROGRAM_VERSION, or TORMELLE_VERSION when that is empty
    QString creator;           ///< [BASIC] Creator
    /// Empty, or the message (naming the file, the key and the value) of the damage that ended the
    /// read: NUL characters, a number key that is no number or lies outside its range, a point count
    /// outside the curve table. Never reported by the reader itself.
    QString damage;
    /// The file as the read took it from the ini engine: further keys of the same text without
    /// looking at the file again.
    ProfileFileView file;
};

/// Reads the file at path. slot receives ProgramNo, ProgramName and Mfkt. headerAndCurve reads only
/// [BASIC]'s header keys and the curve. The result is the running value: the length of the value
/// read last, -1 after an old-form file without curve rows, the checksum verdict after a full read;
/// 0 when the file has no program number (nothing but the header's time, caption, group caption
/// and device is read then) or the checksum verdict is 0. Damage (see MeasDataFileInfo::damage)
/// ends the read with the running value reached and fills info.damage; any other run-time error
/// ends it so too and is reported through the error reporter when reportErrors is set.
int32_t fkt_FileReadMeasDataFile(int16_t slot, const QString& path, bool headerAndCurve, bool reportErrors,
                                 MeasDataFileInfo& info);

/// The store code the measurement-data viewer derives for a file without one: general data, curve
/// and window data (0xF0000); with envelope status and mode 1 also the envelope blocks (0x7F0000);
/// with the trend on as well the trend block (0xFF0000).
int32_t MeasDataDerivedStoreCode();

}  // namespace tormelle
