#pragma once
// Small routines that the program transfers share: the default-program reset before a program is
// written, the curve scaling and switch-point splitters, and the switch-off of an envelope whose
// tables cannot be used.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Texts of the envelope switch-off.
inline constexpr int kTextInvalidEnvelopeTitle = 5510;
inline constexpr int kTextInvalidEnvelope = 5511;
inline constexpr int kTextEnvelopeSwitchedOff = 5512;   ///< the progress message

/// Registry "\Settings" value that switches the reset before a program is written on (1, the default).
inline constexpr char kValueResetProgramBefore[] = "UploadResetProgramBefore";

/// Resets the instrument's program (0 to 7) to its defaults ("DEFP! n") before a restore or a
/// program transfer writes it, unless UploadResetProgramBefore holds a number other than 1. A value
/// that is no whole number from 0 to 255 counts as 1 and is named with the store's file, once until a
/// sound value is read (a notice where nobody attends). The command's result, or 1 when nothing was sent.
int16_t fkt_DataResetProgramBeforeUpload(int16_t slot, int16_t program);

/// Takes the curve scaling out of a KRVA text ("KRVA?" answer or file value: unit X, unit Y, offset X,
/// offset Y, factor X, factor Y, …) into sngMx, sngMy, sngKx and sngKy of the cycle data, whatever
/// targets are passed. A text without "," or with a field that is no number raises the conversion's
/// run-time error to the caller's trap.
void sub_DataSplitCurveScaling(const QString& text, float& offsetX, float& offsetY, float& factorX, float& factorY);
void sub_DataSetCurveScaling(const QString& text);

/// Splits a switch-point text "channel,value,reference": the value keeps only 0-9 "." "-" and is read
/// as a number with "." (four significant figures); fields after the third are ignored; an empty
/// text sets only the channel. Always 0.
int16_t fkt_DataSplitSwitchPointParam(const QString& text, QString& channel, float& value, QString& reference);

/// Switches the envelope of the current program off on the instrument (intCurrentDevice) and in the
/// program model: "RANZ! 1" (then RANZ 1 and HSTA 0) and "HKRV! 0" (then HKRV 0). With `show` and
/// both accepted a warning box says why. In every case text 5512 is listed with the program number
/// by one progress step. -1 when both commands were accepted, else 0.
int16_t fkt_DataDisableInvalidEnvelope(int16_t slot, int16_t& program, bool show);

/// The KRVA splitter that also keeps the unit texts (fields 1 and 2) in strUnitX and strUnitY of the
/// cycle data, as the program reader files a program's curve scaling.
void sub_DataSetCurveScalingWithUnits(const QString& text);

/// The sampling grid RAST (held as a number text with the locale's separator) as a number; "," and
/// "." read alike. A text that is no number raises type mismatch for the caller's trap.
float fkt_ProgramRastValue(const QString& rast);

}  // namespace tormelle
