#pragma once
// Fields of comma-separated texts: instrument answers, settings values, list entries. Fields are
// counted from 1; a text without separator is one field, an empty text one empty field, a text that
// ends with a separator has an empty last field.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tormelle {

/// Status of the fixed splitters.
inline constexpr int16_t kSplitOk = 1;
inline constexpr int16_t kSplitFailed = -1;

/// The n-th field (filtered to digits, "." and "-" when numericOnly); empty when missing or n is 0.
QString fkt_FormatExtractSpecParameter(const QString& text, uint8_t n, bool numericOnly,
                                       const QString& separator);
/// The n-th field of received bytes; the last byte ends a field and never belongs to one.
QByteArray fkt_FormatExtractSpecParameterByte(const QByteArray& bytes, uint8_t n, bool numericOnly,
                                              const QString& separator);
/// The text behind the (n − 1)-th separator, separators included; empty when there are fewer.
QString fkt_FormatExtractSpecParameterUndRest(const QString& text, uint8_t n, const QString& separator);
/// Index (from 1) of the n-th comma among the bytes; 0 when there are fewer.
qsizetype fkt_FormatFindNthComma(const QByteArray& bytes, qsizetype n);

/// Fields 1 to 4 (numeric characters only) into the outputs; a missing field keeps its output.
/// kSplitOk, or kSplitFailed when an error ended the split before the fourth field.
int16_t fkt_FormatSplit4ParameterToString(const QString& text, QString& out1, QString& out2, QString& out3,
                                          QString& out4);
/// One answer field as a number: "." as decimal mark, cut to its band's decimals. A field that is
/// no plain number ("-", digits, at most one ".") counts as 0 and sets *invalid.
float AnswerFieldToSingle(const QString& field, bool* invalid);
/// Fields 1 to 4 as numbers, each cut to its band's decimals (12.3456 gives 12.34). An empty or
/// non-numeric field gives 0 and is reported through the error reporter (no box that stops the
/// caller). kSplitOk when a fourth field was there, else kSplitFailed.
int16_t fkt_FormatSplit4ParameterToSingle(const QString& text, float& out1, float& out2, float& out3, float& out4);
/// The same for two values; kSplitOk when a second field was there.
int16_t fkt_FormatSplit2ParameterToSingle(const QString& text, float& out1, float& out2);
/// Fields 1 to 3 as whole numbers 0 to 255; an empty or missing field keeps its output, a field that
/// is no such number is reported and ends the split.
void fkt_FormatSplit3BytParam(const QString& text, uint8_t& out1, uint8_t& out2, uint8_t& out3);

/// Keeps digits, ".", "-" and ","; a text with "E+" or "E-" after its first character passes whole;
/// an empty text gives "0".
QString fkt_FormatFilterOnlyNumericValue(const QString& text);
/// A switch-point parameter "channel,value,mode": the value filtered, fields after the third dropped;
/// a text with fewer than three fields is returned unchanged.
QString fkt_FormatBereinigeSchaltpunktParam(const QString& value);

}  // namespace tormelle
