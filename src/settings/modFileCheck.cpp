#include "settings/modFileCheck.h"

#include "toolbox/modText.h"

#include <QDir>
#include <cmath>

namespace tormelle {

namespace {

constexpr int kValueShownLength = 40;

}  // namespace

QString FileKeyName(const QString& section, const QString& key)
{
    return QLatin1Char('[') + section + QStringLiteral("] ") + key;
}

QString FileValueShown(const QString& value)
{
    QString shown = value.size() > kValueShownLength ? value.left(kValueShownLength) + QStringLiteral("...") : value;
    // Control characters of a damaged value would break the message's lines.
    for (QChar& c : shown)
        if (c.unicode() < 0x20)
            c = QLatin1Char('?');
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

bool FileWholeNumber(const QString& text, int64_t min, int64_t max, int64_t* out)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        ++i;
    if (i == t.size() || t.size() - i > 18)
        return false;
    for (qsizetype k = i; k < t.size(); ++k)
        if (t[k] < QLatin1Char('0') || t[k] > QLatin1Char('9'))
            return false;
    bool converted = false;
    const qlonglong value = t.toLongLong(&converted);
    if (!converted || value < min || value > max)
        return false;
    if (out)
        *out = value;
    return true;
}

bool FileNumber(const QString& text, double* out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Digits, one "." and an exponent only: "nan", "inf", hexadecimal and "1,5" are no numbers here.
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E'))
            return false;
    }
    bool converted = false;
    const double value = t.toDouble(&converted);
    if (!converted || !std::isfinite(value))
        return false;
    if (out)
        *out = value;
    return true;
}

bool FileBytesHoldNul(const QByteArray& bytes) { return bytes.contains('\0'); }

QString FileCheck::message() const
{
    return TextWith(kTextFileDamaged, QDir::toNativeSeparators(m_path), m_fault);
}

void FileCheck::fail(const QString& fault)
{
    if (m_fault.isEmpty())
        m_fault = fault;
}

bool FileCheck::wholeNumber(const QString& section, const QString& key, const QString& value, int64_t min,
                            int64_t max, int64_t* out)
{
    if (FileWholeNumber(value, min, max, out))
        return true;
    fail(TextWith(kTextNoWholeNumber, FileKeyName(section, key), FileValueShown(value), QString::number(min),
                  QString::number(max)));
    return false;
}

bool FileCheck::number(const QString& section, const QString& key, const QString& value, double* out)
{
    if (FileNumber(value, out))
        return true;
    fail(TextWith(kTextNoNumber, FileKeyName(section, key), FileValueShown(value)));
    return false;
}

void FileCheck::missing(const QString& section, const QString& key)
{
    fail(TextWith(kTextKeyMissing, FileKeyName(section, key)));
}

bool FileCheck::noNul(const QByteArray& bytes)
{
    if (!FileBytesHoldNul(bytes))
        return true;
    fail(fkt_SystemGetText(kTextHoldsNul));
    return false;
}

}  // namespace tormelle
