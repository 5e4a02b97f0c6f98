#include "paramxfer/modProgramFileCheck.h"

#include "records/PointArray.h"
#include "records/RuntimeError.h"
#include "settings/modFileCheck.h"
#include "settings/modIniEngine.h"
#include "settings/modProfile.h"
#include "toolbox/modCodec.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatTransfer.h"
#include "toolbox/modText.h"

#include <cmath>
#include <memory>

namespace tormelle {

namespace {

/// Every finite single.
constexpr double kAnySingle = 3.402823466e38;
constexpr int kTextNotOfTheForm = 9859;  ///< "The key %% holds %%, which is not of the form %%."

/// The form of a program key's value.
enum class Form : uint8_t {
    Whole,        ///< a whole number from min to max (an exponent allowed, no fraction)
    Number,       ///< a number from min to max
    Numbers,      ///< min to max numbers separated by commas
    Words,        ///< one of the words
    SwitchPoint,  ///< channel, threshold and reference: "Y,1.000,ABS"
    Scaling,      ///< the curve scaling: two unit texts and four numbers, more fields after them
    TransferValue,  ///< a number in the instrument's transfer form (digits complemented: "9-" is 0)
    PiezoRange,   ///< the piezo range: a whole number and its unit ("20nC")
};

struct KeyRule {
    const char* key;
    Form form;
    double min = 0;
    double max = 0;
    const char* words = nullptr;  ///< Words: the values, separated by "|"
    int numbered = 0;             ///< 0: the key itself; n: the key followed by 1 to n
    int usedFrom = 1;             ///< a shorter value is not used by the reader and not checked
    const char* whenKey = nullptr;    ///< the row holds only while this key …
    const char* whenWords = nullptr;  ///< … holds one of these words (its default counts when absent)
    const char* whenDefault = nullptr;
};

// The program keys by the instrument's mnemonics, as the program reader takes them. Keys that are not
// listed (counters, dates, texts of the instrument) are texts and take any value.
const KeyRule kRules[] = {
    {"EINX", Form::Whole, 0, 5},
    {"EINY", Form::Whole, 0, 5},
    {"MFRE_MESS", Form::Whole, 0, 1, nullptr, 8},
    {"MRED", Form::Whole, 0, 20},
    {"AUSC", Form::Whole, 0, 255},
    {"SCAL", Form::Numbers, 1, 4},
    {"MFKT", Form::Words, 0, 0, "Y=F(X)|Y=F(XT)|Y=F(T)"},
    {"RAST", Form::Number, 0, 1000, nullptr, 0, 1, "MFKT", "Y=F(X)", "Y=F(X)"},
    {"RAST", Form::Number, 0.2, 500, nullptr, 0, 1, "MFKT", "Y=F(XT)|Y=F(T)", "Y=F(X)"},
    {"BZUG", Form::Words, 0, 0, "ABS|TRI|BLF|END|ABSOLUT|BLOCK"},
    {"TRGP", Form::Number, -kAnySingle, kAnySingle},
    {"UKPT", Form::Words, 0, 0, "XMAX|YMAX"},
    {"STMD", Form::Words, 0, 0, "EXTERN|INTERNX|INTERNY"},
    {"STSP", Form::Numbers, 1, 2},
    {"STSY", Form::Numbers, 1, 2},
    {"XNOR_STATE", Form::Whole, 0, 255},
    {"XNOR_VOLT", Form::Words, 0, 0, "5|10"},
    {"SKAX", Form::Numbers, 1, 2},
    {"SKAY", Form::Numbers, 1, 2},
    {"KALX", Form::Numbers, 1, 2},
    {"KALY", Form::Numbers, 1, 2},
    {"STWX", Form::Number, -kAnySingle, kAnySingle},
    {"STWY", Form::Number, -kAnySingle, kAnySingle},
    {"STTX", Form::Number, -kAnySingle, kAnySingle},
    {"STTY", Form::Number, -kAnySingle, kAnySingle},
    {"YPIE", Form::PiezoRange, 1, INT16_MAX},
    {"YDMS_STATE", Form::Whole, 0, 255},
    {"YDMS_EXCITATION", Form::Words, 0, 0, "2.5|5"},
    {"YDMS_RATING", Form::Number, -kAnySingle, kAnySingle},
    {"YDMS_END", Form::Number, -kAnySingle, kAnySingle},
    {"YDMS_USE", Form::Number, -kAnySingle, kAnySingle},
    {"INVX", Form::Whole, 0, 1},
    {"INVY", Form::Whole, 0, 1},
    {"TRAX", Form::Whole, 0, 1},
    {"TRAY", Form::Whole, 0, 1},
    {"FILX", Form::Words, 0, 0, "AUS|5Hz|10Hz|25Hz|50Hz|100Hz|200Hz|400Hz"},
    {"FILY", Form::Words, 0, 0, "AUS|5Hz|10Hz|25Hz|50Hz|100Hz|200Hz|400Hz"},
    {"HKRV", Form::Whole, 0, 1},
    {"CLIN", Form::Whole, 0, 1},
    {"HDEY", Form::Number, -kAnySingle, kAnySingle},
    {"HXGR", Form::Numbers, 1, 4},
    {"TREN", Form::Whole, 0, 4},
    {"TDEY", Form::Number, -kAnySingle, kAnySingle},
    {"TGEW", Form::Whole, 1, 20},
    {"HSTA", Form::Whole, 0, 1},
    {"RANZ", Form::Whole, 0, kCurvePointCapacity},
    {"KRVA", Form::Scaling, 0, 0, nullptr, 0, 6},
    {"FRBD", Form::Whole, 0, 1},
    {"RBFU", Form::Whole, 0, 1},
    {"BPFU", Form::Whole, 0, 1},
    {"RBBE", Form::Whole, 0, 1},
    {"BPBE", Form::Whole, 0, 1},
    {"RBWE", Form::Number, -kAnySingle, kAnySingle},
    {"BPWE", Form::Number, -kAnySingle, kAnySingle},
    {"BPYS", Form::Number, -kAnySingle, kAnySingle},
    {"VAAA", Form::TransferValue},
    {"VAAB", Form::TransferValue},
    {"VAAC", Form::TransferValue},
    {"VAAD", Form::TransferValue},
    {"VAAE", Form::TransferValue},
    {"RBDK", Form::Whole, 2, 9},
    {"RBGR", Form::Numbers, 2, 4},
    {"BPGR", Form::Numbers, 2, 4},
    {"SCHA", Form::SwitchPoint},
    {"SCHB", Form::SwitchPoint},
    {"FTYP", Form::Words, 0, 0, "AUS|DURCH|BLOCK|ONLINE|NV", 3},
    {"FEIN", Form::Words, 0, 0, "LINKS|RECHTS|OBEN|UNTEN|EGAL", 3},
    {"FAUS", Form::Words, 0, 0, "LINKS|RECHTS|OBEN|UNTEN|EGAL", 3},
    {"FGRZ", Form::Numbers, 1, 4, nullptr, 3},
    {"FTRE", Form::Numbers, 1, 2, nullptr, 3, 6},
};

bool IsWhole(const QString& text, double min, double max)
{
    double n = 0;
    return FileNumber(text, &n) && std::floor(n) == n && n >= min && n <= max;
}

bool IsNumber(const QString& text, double min, double max)
{
    double n = 0;
    return FileNumber(text, &n) && n >= min && n <= max;
}

bool AllNumbers(const QStringList& fields)
{
    for (const QString& field : fields)
        if (!FileNumber(field))
            return false;
    return true;
}

/// One of the words; a word that is a number (a voltage) is met by any form of that number ("5.0").
bool IsOneOf(const QString& value, const QStringList& words)
{
    double number = 0;
    const bool isNumber = FileNumber(value, &number);
    for (const QString& word : words) {
        double wordNumber = 0;
        if (value == word || (isNumber && FileNumber(word, &wordNumber) && wordNumber == number))
            return true;
    }
    return false;
}

QString Shown(double value) { return QString::number(value, 'g', 7); }

class SectionCheck {
public:
    SectionCheck(const QString& path, const QString& section, FileCheck& check, bool whole)
        : m_path(path), m_section(section), m_check(check), m_whole(whole), m_doc(IniEngine::instance().document(path))
    {
    }

    bool present(const QString& key) const
    {
        return m_doc && (m_doc->value(ToAnsi(m_section), ToAnsi(key), nullptr)
                         || m_doc->value(ToAnsi(m_section), ToAnsi(key + QLatin1Char('1')), nullptr));
    }

    QString read(const QString& key, const QString& defaultValue, int size = 200) const
    {
        QString value;
        fkt_SystemGetPrivateProfileString(m_section, key, defaultValue, value, size, m_path);
        return value;
    }

    bool applies(const KeyRule& rule) const
    {
        if (!rule.whenKey)
            return true;
        const QString value = read(QLatin1String(rule.whenKey), QLatin1String(rule.whenDefault));
        return QString::fromLatin1(rule.whenWords).split(QLatin1Char('|')).contains(value);
    }

    void fail(int text, const QString& key, const QString& value, const QStringList& more = {})
    {
        QStringList values{FileKeyName(m_section, key), FileValueShown(value)};
        values << more;
        m_check.fail(IniFillText(fkt_SystemGetText(text), values));
    }

    void checkKey(const KeyRule& rule, const QString& key);
    bool run();

private:
    QString m_path;
    QString m_section;
    FileCheck& m_check;
    bool m_whole;
    std::shared_ptr<const IniDocument> m_doc;
};

void SectionCheck::checkKey(const KeyRule& rule, const QString& key)
{
    if (!(m_doc && m_doc->value(ToAnsi(m_section), ToAnsi(key), nullptr)))
        return;
    const QString value = read(key, QString());
    if (value.size() < rule.usedFrom)
        return;
    switch (rule.form) {
    case Form::Whole:
        if (!IsWhole(value, rule.min, rule.max))
            fail(kTextNoWholeNumber, key, value, {Shown(rule.min), Shown(rule.max)});
        return;
    case Form::Number:
        if (IsNumber(value, rule.min, rule.max))
            return;
        if (rule.max >= kAnySingle)
            fail(kTextNoNumber, key, value);
        else
            fail(kTextNoNumberInRange, key, value, {Shown(rule.min), Shown(rule.max)});
        return;
    case Form::Numbers: {
        const QStringList fields = value.split(QLatin1Char(','));
        if (fields.size() < rule.min || fields.size() > rule.max || !AllNumbers(fields))
            fail(kTextNoNumberList, key, value, {Shown(rule.min), Shown(rule.max)});
        return;
    }
    case Form::Words: {
        const QStringList words = QString::fromLatin1(rule.words).split(QLatin1Char('|'));
        if (!IsOneOf(value, words))
            fail(kTextNoneOfTheWords, key, value, {words.join(QStringLiteral(", "))});
        return;
    }
    case Form::SwitchPoint: {
        const QStringList fields = value.split(QLatin1Char(','));
        if (fields.size() != 3 || (fields[0] != QLatin1String("X") && fields[0] != QLatin1String("Y"))
            || !FileNumber(fields[1]) || (fields[2] != QLatin1String("ABS") && fields[2] != QLatin1String("TRIG")))
            fail(kTextNotOfTheForm, key, value, {QStringLiteral("X|Y,1.000,ABS|TRIG")});
        return;
    }
    case Form::Scaling: {
        const QStringList fields = value.split(QLatin1Char(','));
        if (fields.size() < 6 || !AllNumbers(fields.mid(2, 4)))
            fail(kTextNotOfTheForm, key, value, {QStringLiteral("mm,kN,0,0,0.01,0.01,0")});
        return;
    }
    case Form::TransferValue: {
        // The conversion raises a run-time error on a text it cannot take.
        const bool number = TrapErrorsHandled([&] { return FileNumber(fkt_FormatConvTransferValue(value)); },
                                              [](const RuntimeError&) { return false; });
        if (!number)
            fail(kTextNoNumber, key, value);
        return;
    }
    case Form::PiezoRange: {
        // The instrument's answer: the range and its unit ("20nC"); the reader takes the number.
        qsizetype digits = 0;
        while (digits < value.size() && value.at(digits).isDigit())
            ++digits;
        bool unit = true;
        for (qsizetype i = digits; i < value.size(); ++i)
            unit = unit && value.at(i).isLetter();
        if (digits == 0 || !unit || !IsWhole(value.left(digits), rule.min, rule.max))
            fail(kTextNotOfTheForm, key, value, {QStringLiteral("20nC")});
        return;
    }
    }
}

bool SectionCheck::run()
{
    if (!m_doc || !m_doc->hasSection(ToAnsi(m_section)))
        return m_check.ok();
    for (const KeyRule& rule : kRules) {
        if (!applies(rule))
            continue;
        const QString key = QLatin1String(rule.key);
        if (rule.numbered == 0) {
            checkKey(rule, key);
        } else {
            for (int n = 1; n <= rule.numbered; ++n)
                checkKey(rule, key + QString::number(n));
        }
        if (!m_check.ok())
            return false;
    }
    // This program writes every program section with its source and ends it with the window keys: a
    // section that has the one and lacks the last window's type was cut short.
    if (m_whole && present(QStringLiteral("SOURCE")) && !present(QStringLiteral("FTYP3")))
        m_check.missing(m_section, QStringLiteral("FTYP3"));
    return m_check.ok();
}

}  // namespace

bool CheckProgramSection(const QString& path, const QString& section, FileCheck& check, bool whole)
{
    return SectionCheck(path, section, check, whole).run();
}

}  // namespace tormelle
