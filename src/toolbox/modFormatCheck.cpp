#include "toolbox/modFormatCheck.h"

#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

namespace tormelle {

namespace {

constexpr int kTextValueInvalidFor = 7309;  // "The entered value for %% is invalid!"
constexpr int kTextValueRestored = 7311;    // "The previous number value is being restored. "
constexpr int kTextValueInvalid = 7312;     // "The entered value is invalid!"

// The last value below the numeric boxes' bound, one below the largest 32-bit value.
const QString kNumericBound = QStringLiteral("2147483646");

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool AllDigits(const QString& text)
{
    for (QChar c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

// Restore: the kept text goes back into the box and the caret behind its last character.
void Restore(TextBoxState& box, const QString& keptText)
{
    box.text = keptText;
    box.cursorPosition = static_cast<int>(keptText.size());
    box.restored = true;
}

bool IsIdentifierChar(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_') || IsDigit(c)
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// The value of a text of digits, compared against a bound of the same kind.
QString WithoutLeadingZeros(const QString& digits)
{
    qsizetype i = 0;
    while (i < digits.size() - 1 && digits.at(i) == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

bool DigitsAtLeast(const QString& digits, const QString& bound)
{
    const QString value = WithoutLeadingZeros(digits);
    if (value.size() != bound.size())
        return value.size() > bound.size();
    return value >= bound;
}

void ResetOutputs(TextBoxState& box)
{
    box.restored = false;
    box.wantsFocus = false;
}

void ShowWarning(const QString& text, const QString& caption)
{
    uiServices().msgBox(text + kLineBreak + fkt_SystemGetText(kTextValueRestored), vbExclamation, caption);
}

}  // namespace

QString fkt_FormatCharFromCode(qint64 code)
{
    // A code outside a byte is refused without a message.
    if (code < 0 || code > 255)
        return QString();
    QString c = FromAnsi(QByteArray(1, static_cast<char>(code)));
    if (static_cast<unsigned char>(ToAnsi(c).at(0)) != code) {
        c = QString(QChar(static_cast<char16_t>(code)));
        if ((c.at(0).unicode() & 0xFF) != code)
            uiServices().msgBox(QStringLiteral("Error while converting char '") + QString::number(code)
                                    + QStringLiteral("' !"),
                                vbOKOnly, QString());
    }
    return c;
}

void sub_FormatCheckTxtLen(TextBoxState& box, int16_t maxLength, QString& keptText, bool identifierOnly)
{
    ResetOutputs(box);
    TrapErrorsVoid("sub_FormatCheckTxtLen", [&] {
        for (QChar c : box.text) {
            const bool allowed = identifierOnly ? IsIdentifierChar(c) : (c.unicode() >= 32 && c.unicode() <= 126);
            if (!allowed) {
                Restore(box, keptText);
                return;
            }
        }
        if (box.text.size() > maxLength)
            Restore(box, keptText);
        else
            keptText = box.text;
    });
}

void sub_FormatCheckTxtNumeric(TextBoxState& box, QString& keptText)
{
    ResetOutputs(box);
    TrapErrorsVoid("sub_FormatCheckTxtNumeric", [&] {
        if (box.text.isEmpty() || !AllDigits(box.text)) {
            Restore(box, keptText);
            return;
        }
        if (DigitsAtLeast(box.text, kNumericBound)) {
            if (keptText.isEmpty())
                keptText = QStringLiteral("0");
            Restore(box, keptText);
        }
    });
}

int fkt_FormatCheckTxtIsNumericValue(TextBoxState& box, const QString& minText, const QString& maxText,
                                     bool emptyAllowed, QString& keptText, const QString& caption)
{
    ResetOutputs(box);
    int result = kCheckRejected;
    TrapErrorsVoid("fkt_FormatCheckTxtIsNumericValue", [&] {
        if (box.text.isEmpty() && emptyAllowed)
            return;
        if (!IsNumericLocale(box.text)) {
            // Refused: a non-numeric text (a menu password, say) must never count as accepted.
            ShowWarning(TextWith(kTextValueInvalidFor, caption), caption);
            Restore(box, keptText);
            box.wantsFocus = true;
            return;
        }
        const float value = CSingle(box.text);
        if (CSingle(minText) <= value && value <= CSingle(maxText)) {
            keptText = QString::number(CInt(static_cast<double>(value)));
            result = kCheckAccepted;
            return;
        }
        ShowWarning(fkt_SystemGetText(kTextValueInvalid), caption);
        Restore(box, keptText);
        box.wantsFocus = true;
    });
    return result;
}

int fkt_FormatCheckIpAdressSegment(TextBoxState& box, QString& keptText, int16_t minimum, int16_t maximum)
{
    ResetOutputs(box);
    int result = kCheckRejected;
    TrapErrorsVoid("fkt_FormatCheckIpAdressSegment", [&] {
        const QString notedText = box.text;
        const int notedPosition = box.cursorPosition;
        if (box.selectionLength >= 1 || box.text.isEmpty())
            return;
        if (!AllDigits(box.text))
            Restore(box, keptText);
        // A kept text that is empty or no number leaves nothing to read.
        if (!box.text.isEmpty() && AllDigits(box.text)) {
            const QString digits = WithoutLeadingZeros(box.text);
            // More than five digits lies above every 16-bit maximum.
            const int value = digits.size() > 5 ? maximum + 1 : digits.toInt();
            if (value < minimum || value > maximum) {
                Restore(box, keptText);
                box.wantsFocus = true;
            } else {
                keptText = QString::number(value);
                result = kCheckAccepted;
            }
        }
        const int caret = box.text != notedText ? notedPosition - 1 : notedPosition;
        box.cursorPosition = qBound(0, caret, static_cast<int>(box.text.size()));
    });
    return result;
}

}  // namespace tormelle
