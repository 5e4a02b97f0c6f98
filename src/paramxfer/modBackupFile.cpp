/*
 * Turns the text an instrument answers into the text a backup file stores, and builds the names of
 * the program sections. The functions keep no state, so they can be called in any order. The
 * numeric ones first reduce an answer or field to its number characters and then bring it into a
 * fixed form; several also hand the parsed value back to the caller.
 */
#include "paramxfer/modBackupFile.h"

#include "link/modCurveCodec.h"
#include "records/PointArray.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"

namespace tormelle {

namespace {

/// Splits into up to `count` values; an empty answer is split into nothing (all zeros) so that a
/// refused query, which the progress window lists already, is not reported a second time.
QString SplitNumbers(const QString& answer, float* values, int count)
{
    // Zeroing first means the caller's array is defined even when the answer is empty and no split
    // runs.
    for (int i = 0; i < count; ++i)
        values[i] = 0.0F;
    if (!answer.isEmpty()) {
        // Only counts of 4 and 2 work here, since any other count would take the two-value split.
        if (count == 4)
            fkt_FormatSplit4ParameterToSingle(answer, values[0], values[1], values[2], values[3]);
        else
            fkt_FormatSplit2ParameterToSingle(answer, values[0], values[1]);
    }
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        // With two values, 5 and 2.5 become "5.000,2.500".
        text += fkt_BackupNumberForm(values[i]);
    }
    return text;
}

}  // namespace

QString fkt_BackupProgramSection(int program)
{
    return QString::fromLatin1(kSectionProgramPrefix) + QString::number(program);
}

QString fkt_BackupNumericForm(const QString& answer) { return fkt_FormatFilterOnlyNumericValue(answer); }

QString fkt_BackupNumberForm(float value) { return fkt_FormatSngToStr(value, true, true, false, false, false); }

QString fkt_BackupFourNumbers(const QString& answer, float values[4]) { return SplitNumbers(answer, values, 4); }

QString fkt_BackupTwoNumbers(const QString& answer, float values[2]) { return SplitNumbers(answer, values, 2); }

QString fkt_BackupSwitchPointForm(const QString& answer) { return fkt_FormatBereinigeSchaltpunktParam(answer); }

QString fkt_BackupBzugForm(const QString& answer)
{
    if (answer == QLatin1String("ABSOLUT"))
        return QStringLiteral("ABS");
    if (answer == QLatin1String("BLOCK"))
        return QStringLiteral("END");
    if (answer == QLatin1String("TRIGGER"))
        return QStringLiteral("TRI");
    return answer;
}

QString fkt_BackupMergForm(const QString& answer)
{
    QString value = fkt_BackupNumericForm(answer);
    // Just one comma goes: "1,2,," would become "1,2,".
    if (value.endsWith(QLatin1Char(',')))
        value.chop(1);
    return value;
}

QString fkt_BackupNumericField(const QString& answer, int field)
{
    return fkt_FormatExtractSpecParameter(answer, static_cast<uint8_t>(field), true, QStringLiteral(","));
}

QString fkt_BackupByteField(const QString& answer, int field, uint8_t* value)
{
    // If the conversion raises its error, `value` is left untouched.
    const uint8_t byte = CByte(fkt_BackupNumericField(answer, field));
    if (value)
        *value = byte;
    return QString::number(byte);
}

QString fkt_BackupNumberField(const QString& answer, int field, float* value)
{
    bool invalid = false;
    const float number = AnswerFieldToSingle(fkt_BackupNumericField(answer, field), &invalid);
    if (value)
        *value = number;
    return fkt_BackupNumberForm(number);
}

bool fkt_BackupProgramSkipped(const QString& name, int program, uint8_t noname)
{
    // Any value other than 1 lets the name decide.
    if (noname == 1)
        return false;
    // For program 3, "Programm3" is skipped, but "Programm 3" and "Programm4" are kept.
    return name == QStringLiteral("Programm") + QString::number(program) || name == QLatin1String("---------");
}

QString fkt_BackupConvertOldTable(const QString& hexList, int16_t count)
{
    PointArray<int16_t> values;
    if (fkt_FormatConvHexListIntoIntArray(values, hexList, 0.0F, count) < 0)
        return {};
    QString compressed;
    // Here -1 means success, whereas for the parsing call above a negative result means failure.
    if (fkt_FormatConvIntArrayIntoComprHexBuf(values, 0, compressed, count) != -1)
        return {};
    return compressed;
}

}  // namespace tormelle
