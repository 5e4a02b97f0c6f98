/*
 * Acts as a measuring instrument that answers text commands and ends measuring cycles on a timer.
 * execute takes a four-character mnemonic followed by ? or !, checks host limits, reservation and
 * firmware, and hands the rest to query or set; set tries setSpecial, then serviceCommand, then
 * the plain parameters. Values live in one instrument-wide map and one map per program, and mapOf
 * picks between them by the key. finishCycle counts a piece, makes its curve, stores the result
 * and leaves the cycle waiting in ready mode, until REDY! releases it. The query answers are built
 * from that same state, so the order in which finishCycle and REDY! change it matters.
 */
#include "SimStation.h"

#include <QDateTime>
#include <QFile>
#include <QHostAddress>

#include <algorithm>
#include <cmath>

namespace tormelle::sim {

namespace {

// Commands an instrument learned with a firmware release (year and month): older firmware does not
// know them and refuses them like any unknown command.
struct FirmwareRow {
    // The number is year times 100 plus month, so 200402 is February 2004. The strings are
    // prefixes of the upper-cased command: "PORT" covers both query and set, "CLIN!" the set
    // alone, and "KURX? " with its trailing space the query with an argument, because a bare query
    // arrives trimmed.
    int firmware;
    std::initializer_list<const char*> commands;
};
// Must stay sorted from newest to oldest. knownAtFirmware stops at the first row the firmware has
// reached and takes the rows below it as known too, so a row out of order would let commands
// through too early.
const FirmwareRow kFirmwareRows[] = {
    {201001, {"EIZA?"}},
    {200601, {"BUID?", "MACA?", "IPEX", "PORT", "IPVE?", "COMM", "SERV", "HOST", "TRAX", "TRAY", "RESE", "ALED",
              "ERRO?", "TEST!"}},
    {200502, {"FRBD", "RBFU", "BPFU", "RBBE", "BPBE", "RBWE", "BPWE", "VAAE", "BPYS", "VAAD", "VAAB", "VAAC", "VAAA",
              "RBGR", "BPGR", "DCNT", "DSTX", "DERG", "RUEX", "RUEY", "XORG", "CLIN!", "STSY", "MFRE! MESS7", "MFRE? MESS7",
              "MFRE! MESS8", "MFRE? MESS8", "RBDK"}},
    {200402, {"FALL", "MALL", "MRED", "KURX? ", "KURY? "}},
    // Before this the envelope tables are read as plain lists ("RXWE?" …) only.
    {200401, {"KXWE?", "KYWE?", "KYMI?", "KYMA?", "KYTR?", "KYSU?"}},
    {200304, {"HERG", "HCNT", "HSTX", "HNIO", "TGRZ", "HKRV", "HDEY", "HXGR", "TREN", "TDEY", "TGEW", "HSTA", "HEIN",
              "HEBE", "HARE", "RANZ", "RSTA", "RYSU", "RYWE", "RXWE", "RYMI", "RYMA", "RYTR", "KYWE", "KXWE", "KYMI",
              "KYMA", "KYTR", "KYSU", "KURX", "KURY", "RACC", "AEHK", "AEHF", "AEFK", "AEFH", "TSTX", "TNIO", "CLIN?",
              "RESH", "TCNT", "FCNT", "MERG!", "FTRE", "DOHX", "DOHY", "PINF"}},
    {200303, {"MFRE! MESS6", "MFRE? MESS6", "MENU! M6", "BART", "NAME", "VESP", "STAT", "OVER"}},
    {200301, {"YPIE", "PIKZ"}},
    {200208, {"STWX", "STWY", "UPDA", "INVX", "INVY", "TORM"}},
    {200206, {"STAR"}},
    {200204, {"MENU", "SPRA"}},
};

// Consulted for answers that come straight from the stored parameters at the end of query. The
// branches that build a curve or a plain list pass the long-answer flag themselves, so a new long
// table kept as a parameter needs its entry here.
const QList<QByteArray> kLongAnswerQueries = {"KURV?", "KURX?", "KURY?", "RYWE?", "RXWE?", "RYMI?", "RYMA?", "RYTR?",
                                              "RYSU?", "KYWE?", "KXWE?", "KYMI?", "KYMA?", "KYTR?", "KYSU?", "RUEX?",
                                              "RUEY?"};

// The mnemonics of a measurement program: each program keeps its own values of these.
const QList<QByteArray> kProgramMnemonics = {
    "PNAM", "BDEX", "BDEY", "EINX", "EINY", "MFRE", "MRED", "AUSC", "SCAL", "MFKT", "RAST", "BZUG", "TRGP", "UKPT",
    "SKAX", "SKAY", "KALX", "STWX", "STTX", "KALY", "STWY", "STTY", "STAR", "YDMS", "YPIE", "STMD", "STSP", "STSY",
    "XNOR", "INVX", "INVY", "TRAX", "TRAY", "FILX", "FILY", "SCHA", "SCHB", "HEBE", "HARE", "AEHK", "AEHF", "AEFK",
    "AEFH", "RSTA", "HKRV", "HSTA", "HEIN", "HDEY", "HXGR", "HCNT", "HSTX", "TREN", "TDEY", "TGEW", "TCNT", "TSTX",
    "CLIN", "RANZ", "KXWE", "KYTR", "KYMI", "KYMA", "KYWE", "KYSU", "FCNT", "FSTX", "RBFU", "BPFU", "RBBE", "BPBE",
    "RBWE", "BPWE", "VAAE", "BPYS", "VAAD", "VAAB", "VAAC", "VAAA", "RBDK", "RBGR", "BPGR", "DCNT", "DSTX", "FTYP",
    "FEIN", "FAUS", "FGRZ", "FTRE"};

// The envelope tables and the plain-list queries of the older firmware that read them.
const QList<QPair<QByteArray, QByteArray>> kPlainTableQueries = {
    {"RXWE", "KXWE"}, {"RYWE", "KYWE"}, {"RYTR", "KYTR"}, {"RYMI", "KYMI"}, {"RYMA", "KYMA"}};
// The six K tables are taken by setSpecial before set looks here; in practice this list stops a
// write to the R names, even if a set-up holds such a key.
const QList<QByteArray> kTableMnemonics = {"KXWE", "KYWE", "KYTR", "KYMI", "KYMA", "KYSU",
                                           "RXWE", "RYWE", "RYTR", "RYMI", "RYMA", "RYSU"};

// The mnemonic of a key: its first four characters.
QByteArray mnemonicOf(const QByteArray& key) { return key.left(4).toUpper(); }

// The flag marks curves and tables for whoever sends the answer; the text itself is the same
// either way.
Exchange answer(const QByteArray& text, bool longAnswer = false)
{
    Exchange e;
    e.kind = Exchange::Answer;
    e.text = text;
    e.longAnswer = longAnswer;
    return e;
}

Exchange accepted()
{
    Exchange e;
    e.kind = Exchange::Accepted;
    return e;
}

// Relies on a default-constructed Exchange standing for a refusal. Changing that default in the
// type would change the meaning of the refusals made here, and of the empty result execute starts
// with.
Exchange refused()
{
    return Exchange{};
}

// A numeric status instead of an answer or refusal. execute uses 0xB for a host outside the
// enabled limits and 0xE for a station reserved by another host.
Exchange status(int code)
{
    Exchange e;
    e.kind = Exchange::Status;
    e.status = code;
    return e;
}

// Upper case without padding: 10 becomes "A" and 26 becomes "1A".
QByteArray hexField(int v)
{
    return QByteArray::number(v, 16).toUpper();
}

// Text that does not parse gives a null address and counts as not loopback, so an empty or
// malformed address is turned down as well.
bool isLoopback(const QString& dotted)
{
    const QHostAddress a(dotted);
    return !a.isNull() && a.isLoopback();
}

}  // namespace

// Case and surrounding blanks are ignored. On an unknown name the function returns false and
// leaves *shape as it was, so the caller's preset stays in force.
bool parseCurveShape(const QString& name, CurveShape* shape)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("press"))
        *shape = CurveShape::Press;
    else if (n == QLatin1String("ramp"))
        *shape = CurveShape::Ramp;
    else if (n == QLatin1String("sine"))
        *shape = CurveShape::Sine;
    else if (n == QLatin1String("flat"))
        *shape = CurveShape::Flat;
    else if (n == QLatin1String("press-fit"))
        *shape = CurveShape::PressFit;
    else if (n == QLatin1String("snap-fit"))
        *shape = CurveShape::SnapFit;
    else if (n == QLatin1String("clinch"))
        *shape = CurveShape::Clinch;
    else
        return false;
    return true;
}

// Looks at the first four characters, so an indexed key such as "FTYP 2" counts as well. It also
// says yes to a bare "MFRE"; use isProgramKey where that exception matters.
bool isProgramMnemonic(const QByteArray& mnemonic) { return kProgramMnemonics.contains(mnemonicOf(mnemonic)); }

namespace {

// A program's key, or the instrument's: "MFRE" alone is the instrument's measurement release, while
// "MFRE MESS1" … are the menu releases of a program.
bool isProgramKey(const QByteArray& key)
{
    const QByteArray upper = key.trimmed().toUpper();
    if (upper == "MFRE")
        return false;
    return isProgramMnemonic(upper);
}

}  // namespace

// Reads into *set on top of what it already holds; a key given twice keeps its last value. On a
// failure the entries read before the bad line stay in *set, so a caller that needs all or nothing
// should load into a fresh one. error may be null.
bool loadParameterSet(const QString& path, ParameterSet* set, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read parameters %1: %2").arg(path, file.errorString());
        return false;
    }
    // Points into *set at the map of the section being read. It stays null until the first header,
    // which is how a key before any header is noticed.
    QHash<QByteArray, QByteArray>* section = nullptr;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        auto fail = [&](const QString& problem) {
            if (error)
                *error = QStringLiteral("%1:%2: %3").arg(path).arg(lineNumber).arg(problem);
            return false;
        };
        if (line.startsWith('[')) {
            const QByteArray name = line.mid(1, line.indexOf(']') - 1).trimmed().toUpper();
            if (name == "COMMON") {
                section = &set->common;
                continue;
            }
            bool ok = false;
            // "PROGRAM3" leaves "3" after the seven letters and selects program 3. "PROGRAM" alone
            // fails the conversion, and any other word leaves ok false, so both end in the same
            // message as a number out of range.
            const int n = name.startsWith("PROGRAM") ? name.mid(7).toInt(&ok) : -1;
            if (!ok || n < 0 || n >= kPrograms)
                return fail(QStringLiteral("unknown section %1 (COMMON, PROGRAM0 to PROGRAM7)").arg(QString::fromLatin1(name)));
            section = &set->programs[static_cast<size_t>(n)];
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Catches both a line without an equals sign, where the index is -1, and one with an empty
        // key, where it is 0.
        if (eq <= 0)
            return fail(QStringLiteral("expected key=value"));
        if (!section)
            return fail(QStringLiteral("key outside a section"));
        // The first equals sign splits the line, so "BDEX=a=b" stores "a=b" under BDEX. Keys are
        // stored in upper case because parameter and lookup search in upper case.
        section->insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed());
    }
    return true;
}

// Writes the form loadParameterSet reads. The keys are sorted because a QHash has no fixed order,
// and two equal sets must give equal text. Blanks at the ends of a value do not survive the way
// back, since the reader trims them.
QByteArray parameterSetText(const ParameterSet& set)
{
    QByteArray out;
    auto section = [&](const QByteArray& name, const QHash<QByteArray, QByteArray>& values) {
        out += "[" + name + "]\n";
        QList<QByteArray> keys = values.keys();
        std::sort(keys.begin(), keys.end());
        for (const QByteArray& key : keys)
            out += key + "=" + values.value(key) + "\n";
    };
    section("COMMON", set.common);
    for (int n = 0; n < kPrograms; ++n)
        section("PROGRAM" + QByteArray::number(n), set.programs[static_cast<size_t>(n)]);
    return out;
}

// The order counts: built-in defaults first, then the values of the configuration over them, then
// the counters and the taught envelope, and the copy for DEFP! after that. The program number is
// clamped in the body before anything uses it.
InstrumentStation::InstrumentStation(const StationConfig& config, QObject* parent)
    : QObject(parent), m_config(config), m_program(config.program)
{
    // Instrument-wide settings and the cycle results that the program reads as plain values.
    const QList<QPair<QByteArray, QByteArray>> common = {
        {"SPRA", "DEUTSCH"}, {"MEFR", "1"},   {"UPDA", "1"},   {"MENU", "M1"},   {"NAME", "0"},   {"BART", "0"},
        {"FRBD", "1"},       {"MPAS", "1234"}, {"UPAS", "5678"}, {"PASP", "0"},  {"LCDK", "8"},   {"INGR", "1"},
        {"NIOA", "1"},       {"COMM", "0"},   {"PBAD", "3"},   {"PBIN", "SPS"}, {"PBUE", "1"},   {"HERG", "NV"},
        {"HNIO", "0.000,0.000"}, {"TGRZ", "0,0,0"}, {"TNIO", "0.000,0.000"},
        {"ZUGR GRUND", "0"}, {"ZUGR MESSP", "1"}, {"ZUGR STARE", "1"}, {"ZUGR KANAL", "2"}, {"ZUGR MESSV", "2"},
        {"ZUGR BEWER", "2"}, {"ZUGR SCHAL", "3"}, {"ZUGR EINRI", "3"},
        {"VESP", "DEUTSCH,ENGLISCH,FRANZOESISCH,ITALIENISCH,SPANISCH"}, {"PINF", "1.20,DPV0"},
        {"STST", "IO"},
    };
    // What is entered here also decides which plain commands work: set and query refuse a mnemonic
    // that has no entry in the map it belongs to.
    for (const auto& [key, value] : common)
        m_parameters.insert(key, value);
    // Every program starts with the same settings, its own name and envelope off.
    const QList<QPair<QByteArray, QByteArray>> program = {
        {"BDEX", "xxxx"}, {"BDEY", "yyyy"}, {"EINX", "1"}, {"EINY", "1"}, {"MRED", "1"}, {"AUSC", "1"},
        {"SCAL", "0.000,100.000,0.000,250.000"}, {"MFKT", "Y=F(X)"}, {"RAST", "0.015"},
        {"BZUG", firmwareNumber() < 200206 ? "ABSOLUT" : "ABS"}, {"TRGP", "10.000"}, {"UKPT", "XMAX"},
        {"SKAX", "0.000,10.000"}, {"SKAY", "0.000,100.000"}, {"KALX", "0.035,2.547"}, {"STWX", "0.000"},
        {"STTX", "1.000"}, {"KALY", "0.048,0.919"}, {"STWY", "0.000"}, {"STTY", "1.000"}, {"STAR", "0"},
        {"YDMS", "1,5,1.500,100.000,100.000"}, {"YPIE", "5000"}, {"STMD", "EXTERN"}, {"STSP", "1.000,10.000"},
        {"STSY", "1.000,10.000"}, {"XNOR", "0,5"}, {"INVX", "0"}, {"INVY", "0"}, {"TRAX", "0"}, {"TRAY", "0"},
        {"FILX", "50Hz"}, {"FILY", "50Hz"}, {"SCHA", "Y,1.000,ABS"}, {"SCHB", "Y,1.000,ABS"},
        {"HEBE", "0"}, {"HARE", "0"}, {"AEHK", "0"}, {"AEHF", "0"}, {"AEFK", "0"}, {"AEFH", "0"}, {"RSTA", "0"},
        {"HKRV", "0"}, {"HSTA", "0"}, {"HEIN", "0"}, {"HDEY", "0.000"}, {"HXGR", "0.000,0.000,0.000,0.000"},
        {"HCNT", "0"}, {"HSTX", "0"}, {"TREN", "0"}, {"TDEY", "0.000"}, {"TGEW", "18"}, {"TCNT", "0"},
        {"TSTX", "0"}, {"CLIN", "0"}, {"RANZ", "0"}, {"KXWE", ""}, {"KYTR", ""}, {"KYMI", ""}, {"KYMA", ""},
        {"KYWE", ""}, {"KYSU", ""}, {"FCNT", "0,0,0"}, {"FSTX", "0,0,0"}, {"RBFU", "0"}, {"BPFU", "0"},
        // The clinch thickness values VAAA to VAAE travel in their transfer form: "9-" is 0.
        {"RBBE", "0"}, {"BPBE", "0"}, {"RBWE", "0.000"}, {"BPWE", "0.000"}, {"VAAE", "9-"}, {"BPYS", "0.000"},
        {"VAAD", "9-"}, {"VAAB", "9-"}, {"VAAC", "9-"}, {"VAAA", "9-"}, {"RBDK", "4"},
        {"RBGR", "0.000,0.000,0.000,0.000"}, {"BPGR", "0.000,0.000,0.000,0.000"}, {"DCNT", "0,0"}, {"DSTX", "0,0"},
    };
    for (int p = 0; p < kPrograms; ++p) {
        auto& values = m_programs[static_cast<size_t>(p)];
        for (const auto& [key, value] : program)
            values.insert(key, value);
        values.insert("PNAM", "PROGRAM " + QByteArray::number(p));
        for (int k = 1; k <= 8; ++k)
            values.insert("MFRE MESS" + QByteArray::number(k), "1");
        // The evaluation windows are kept as indexed keys, "FTYP 1" to "FTYP 3" and so on. No
        // plain "FTYP" exists, so "FTYP?" without a number is refused by default while "FTYP? 2"
        // is answered.
        for (int w = 1; w <= 3; ++w) {
            const QByteArray n = " " + QByteArray::number(w);
            values.insert("FTYP" + n, "AUS");
            values.insert("FEIN" + n, "LINKS");
            values.insert("FAUS" + n, "RECHTS");
            values.insert("FGRZ" + n, "0.000,0.000,0.000,0.000");
            values.insert("FTRE" + n, "0.000,0.000");
        }
    }
    // A given value replaces the default, and a key the defaults lack becomes known to the
    // commands. It has to stand in the section mapOf chooses for it: a program mnemonic under
    // COMMON lands in a map where parameter and lookup do not search for it.
    for (auto it = config.parameters.common.cbegin(); it != config.parameters.common.cend(); ++it)
        m_parameters.insert(it.key().toUpper(), it.value());
    for (int p = 0; p < kPrograms; ++p) {
        const auto& given = config.parameters.programs[static_cast<size_t>(p)];
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            m_programs[static_cast<size_t>(p)].insert(it.key().toUpper(), it.value());
    }
    m_program = std::clamp(config.program, 0, kPrograms - 1);
    // A program's "MERG" in the parameters is the statistics it shows from its earlier pieces.
    for (int p = 0; p < kPrograms; ++p) {
        // take removes the entry, so it is neither part of the defaults that DEFP! brings back nor
        // copied by CMPR!. The counters are kept apart from the parameters.
        const QByteArray merg = m_programs[static_cast<size_t>(p)].take("MERG");
        if (!merg.isEmpty())
            setProgramCounters(p, merg);
    }
    // Done before the defaults are copied, so what the teaching writes into the programs belongs
    // to them.
    if (m_config.teachEnvelope)
        teachEnvelopeFromCurve(m_program);
    // DEFP! returns to this copy, which means the state after the configuration was applied and
    // not the built-in values alone.
    m_defaultPrograms = m_programs;
    addServiceParameters();
    m_cycleTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_cycleTimer, &QTimer::timeout, this, &InstrumentStation::finishCycle);
    m_startTimer.setSingleShot(true);
    // The first cycle ends when this single-shot timer fires, and the regular period starts from
    // there. With a period of 1000 ms and a delay of 300 ms the pieces end at about 1300, 2300 and
    // 3300 ms.
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        finishCycle();
        m_cycleTimer.start(m_config.cyclePeriodMs);
    });
}

// Turns a value in units into the raw count of the curve. With factor 0.5 and offset 100 a value
// of 20 gives 20 / 0.5 + 100 = 140. The clamp to the signed 16-bit range comes before the
// rounding, so a large value ends at the limit and does not wrap. The factor must not be 0, which
// scaling sees to.
int InstrumentStation::Scaling::rawX(double value) const
{
    return static_cast<int>(std::lround(std::clamp(value / factorX + offsetX, -32768.0, 32767.0)));
}

int InstrumentStation::Scaling::rawY(double value) const
{
    return static_cast<int>(std::lround(std::clamp(value / factorY + offsetY, -32768.0, 32767.0)));
}

// Without a configured scaling text the defaults of Scaling apply. Otherwise each number is read
// on its own: a missing or unreadable offset becomes 0, a missing or unreadable factor its
// default, and the two unit fields are not used here.
InstrumentStation::Scaling InstrumentStation::scaling() const
{
    Scaling s;
    if (m_config.krva.isEmpty())
        return s;
    // unit X, unit Y, offset X, offset Y, factor X, factor Y
    const QList<QByteArray> f = splitFields(m_config.krva);
    bool ok = false;
    // value(i) gives an empty text past the end of the list, which fails to convert, so a short
    // list needs no check of its length.
    const auto number = [&](int i, double fallback) {
        const double v = f.value(i).trimmed().toDouble(&ok);
        return ok ? v : fallback;
    };
    s.offsetX = number(2, 0.0);
    s.offsetY = number(3, 0.0);
    s.factorX = number(4, kFactorX);
    s.factorY = number(5, kFactorY);
    // rawX and rawY divide by the factors, so a written 0 is replaced by the default as well.
    if (s.factorX == 0.0)
        s.factorX = kFactorX;
    if (s.factorY == 0.0)
        s.factorY = kFactorY;
    return s;
}

// Returns the live map, so an insert through the reference changes the station. The program number
// is clamped to the valid range and has no influence on an instrument-wide key.
QHash<QByteArray, QByteArray>& InstrumentStation::mapOf(const QByteArray& key, int program)
{
    return isProgramKey(key) ? m_programs[static_cast<size_t>(std::clamp(program, 0, kPrograms - 1))] : m_parameters;
}

const QHash<QByteArray, QByteArray>& InstrumentStation::mapOf(const QByteArray& key, int program) const
{
    return isProgramKey(key) ? m_programs[static_cast<size_t>(std::clamp(program, 0, kPrograms - 1))] : m_parameters;
}

QByteArray InstrumentStation::parameter(const QByteArray& key) const { return parameter(m_program, key); }

void InstrumentStation::setParameter(const QByteArray& key, const QByteArray& value)
{
    setParameter(m_program, key, value);
}

// An absent key gives a null array, while a stored empty value such as an unwritten envelope table
// is empty but not null. addServiceParameters tells the two apart with isNull.
QByteArray InstrumentStation::parameter(int program, const QByteArray& key) const
{
    return mapOf(key, program).value(key.toUpper());
}

// Creates the key when it is missing, unlike a command from outside. That makes it the way to
// teach the station a new plain parameter, which query and set then accept; the value is not
// checked.
void InstrumentStation::setParameter(int program, const QByteArray& key, const QByteArray& value)
{
    mapOf(key, program).insert(key.toUpper(), value);
}

// Returns copies, so later commands do not change the result. A "MERG" given at set-up is not in
// it, because the constructor moved it to the program counters.
ParameterSet InstrumentStation::parameterSet() const
{
    ParameterSet set;
    set.common = m_parameters;
    set.programs = m_programs;
    return set;
}

// Makes an artificial envelope whose reference rises to 20000 at 80 % of the path and then falls
// slightly. Five points give x 0, 2500, 5000, 7500, 10000 and y 0, 6250, 12500, 18750, 16000. The
// trend equals the reference, and the sums begin 3, 7, 12. At least two points are needed because
// the path is divided by n - 1.
void InstrumentStation::setEnvelope(int program, int points)
{
    const int n = std::clamp(points, 2, 4000);
    QList<int> x(n), y(n), trend(n), low(n), high(n), sums(n);
    // The differences run from 3 to 13. At the upper limit of 4000 points the last sum is 31986,
    // which still fits a signed 16-bit value.
    qint64 sum = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        x[i] = static_cast<int>(std::lround(10000.0 * t));
        y[i] = static_cast<int>(std::lround(20000.0 * (t < 0.8 ? t / 0.8 : 1.0 - (t - 0.8))));
        trend[i] = y[i];
        low[i] = 200 + i % 7;
        high[i] = 300 + i % 5;
        sum += 3 + i % 11;
        sums[i] = static_cast<int>(sum);
    }
    // Rising sums: every difference is positive, so the list reads the same as 32-bit values.
    storeEnvelope(program, x, y, trend, low, high, sums);
}

// Writes the three settings and the six tables of an envelope together, so that a reader finds the
// count, the switches and the data in agreement. The count is taken from x alone; the other lists
// must have the same length.
void InstrumentStation::storeEnvelope(int program, const QList<int>& x, const QList<int>& reference,
                                      const QList<int>& trend, const QList<int>& low, const QList<int>& high,
                                      const QList<int>& sums)
{
    setParameter(program, "HKRV", "1");
    setParameter(program, "HSTA", "1");
    setParameter(program, "RANZ", QByteArray::number(x.size()));
    setParameter(program, "KXWE", encodeCompressedHex(x));
    setParameter(program, "KYWE", encodeCompressedHex(reference));
    setParameter(program, "KYTR", encodeCompressedHex(trend));
    setParameter(program, "KYMI", encodeCompressedHex(low));
    setParameter(program, "KYMA", encodeCompressedHex(high));
    setParameter(program, "KYSU", encodeCompressedHex(sums));
}

// Tries the key with its argument before the plain one: "ZUGR? GRUND" finds "ZUGR GRUND". When no
// indexed entry exists the argument is ignored and the plain value answers. The mnemonic must
// already be in upper case, as execute passes it; *value stays untouched when nothing is found.
bool InstrumentStation::lookup(const QByteArray& mnemonic, const QByteArray& args, QByteArray* value) const
{
    const QByteArray indexed = mnemonic + " " + args.toUpper();
    if (!args.isEmpty()) {
        const auto& values = mapOf(indexed, m_program);
        if (values.contains(indexed)) {
            *value = values.value(indexed);
            return true;
        }
    }
    const auto& values = mapOf(mnemonic, m_program);
    if (values.contains(mnemonic)) {
        *value = values.value(mnemonic);
        return true;
    }
    return false;
}

// A table that cannot be decoded gives an empty text and no error, so the caller sends an empty
// answer. Five bytes a value leave room for four hex figures and the comma.
QByteArray InstrumentStation::plainTable(const QByteArray& compressedKey) const
{
    QList<int> values;
    if (!decodeCompressedHex(parameter(compressedKey), &values))
        return {};
    QByteArray text;
    text.reserve(values.size() * 5);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ',';
        text += hex16Fixed(values[i]);
    }
    return text;
}

// Collects the first six digits of the version text and skips everything between them, so "V
// 2004.02" gives 200402. The year has to come first. A text with fewer digits gives a small
// number, and one without digits gives 0, which makes the station older than all rows of the
// firmware table.
int InstrumentStation::firmwareNumber() const
{
    QString digits;
    for (QChar c : m_config.version) {
        if (c.isDigit())
            digits += c;
        if (digits.size() == 6)
            break;
    }
    return digits.toInt();
}

// Firmware 200312 refuses "KXWE?" at the 200401 row but lets "RXWE?" pass, since the 200304 row is
// already reached. True does not mean the command exists: one the table does not name passes too,
// and query or set refuses it later.
bool InstrumentStation::knownAtFirmware(const QByteArray& command) const
{
    const int firmware = firmwareNumber();
    const QByteArray upper = command.toUpper();
    for (const FirmwareRow& row : kFirmwareRows) {
        if (firmware >= row.firmware)
            return true;
        for (const char* entry : row.commands) {
            if (upper.startsWith(entry))
                return false;
        }
    }
    return true;
}

// The reservation ends by being read too late; nothing clears m_master when the time is up. Ask
// for the holder through this method and not through the member.
QString InstrumentStation::masterHost() const
{
    if (m_master.isEmpty() || QDateTime::currentMSecsSinceEpoch() >= m_masterExpiryMs)
        return {};
    return m_master;
}

// An empty host stands for the serial bus, which a reservation does not block. The host holding
// the reservation is not blocked either.
bool InstrumentStation::reservedForOther(const QString& host) const
{
    const QString master = masterHost();
    return !host.isEmpty() && !master.isEmpty() && master != host;
}

// Entry point for a command from the network, with the sender's address, or from the serial bus,
// with an empty host. The bus skips both the host limits and the reservation.
Exchange InstrumentStation::execute(const QByteArray& command, const QString& host)
{
    const QByteArray trimmed = command.trimmed();
    Exchange result;
    // The shortest command is a mnemonic with its sign, such as "INFO?". The length is tested
    // first so that reading the fifth character stays within the text.
    if (trimmed.size() < 5 || (trimmed.at(4) != '?' && trimmed.at(4) != '!')) {
        result = refused();
    } else {
        const QByteArray mnemonic = trimmed.left(4).toUpper();
        const bool isQuery = trimmed.at(4) == '?';
        const QByteArray args = trimmed.mid(5).trimmed();
        const QByteArray head = mnemonic + (isQuery ? "?" : "!");
        // These three queries are answered even while another host holds the station, so that it
        // can still be found and identified. The host limits apply to them all the same.
        const bool identityQuery = head == "INFO?" || head == "IDEN?" || head == "BUID?";
        if (!host.isEmpty()) {
            // With no limit switched on every host may pass. As soon as one is on, the sender must
            // equal one of the addresses that are switched on; addresses of entries that are off
            // do not count. They are compared as parsed addresses and not as text.
            bool allowed = true;
            bool anyLimit = false;
            for (int i = 0; i < 3; ++i) {
                if (m_config.hostLimitOn[static_cast<size_t>(i)] == 1) {
                    anyLimit = true;
                    allowed = false;
                }
            }
            for (int i = 0; anyLimit && i < 3; ++i) {
                if (m_config.hostLimitOn[static_cast<size_t>(i)] == 1
                    && QHostAddress(m_config.hostLimitAddress[static_cast<size_t>(i)]) == QHostAddress(host))
                    allowed = true;
            }
            if (!allowed)
                result = status(0xB);
            else if (!identityQuery && reservedForOther(host))
                result = status(0xE);
        }
        if (result.kind != Exchange::Status) {
            // The check gets the whole command and not just the mnemonic, because some rows of the
            // table, such as "MENU! M6", depend on the argument.
            if (!knownAtFirmware(trimmed))
                result = refused();
            else
                result = isQuery ? query(mnemonic, args) : set(mnemonic, args, host);
        }
    }
    // Sent for refused and blocked commands too, with the text as it came in, before trimming.
    emit commandExecuted(command, result.kind);
    return result;
}

QByteArray InstrumentStation::numberText(double v) const
{
    return QByteArray::number(v, 'f', 3);
}

// Builds two field lists from the same data. The short one for BUID? carries the current master
// and the UDP port; the long one for IDEN? carries the bus address and the three host limits.
// Readers go by position, so a field added in the middle shifts all that follow.
QByteArray InstrumentStation::identity(bool discovery) const
{
    const auto& c = m_config;
    QList<QByteArray> f;
    if (discovery) {
        const QString master = masterHost();
        f << kModelNumber << c.serialNumber.toLatin1() << c.name.toLatin1()
          << (master.isEmpty() ? QByteArray("00000000") : ipToHex(master)) << ipToHex(c.ipAddress)
          << c.macAddress.toLatin1() << "0" << ipToHex(c.subnetMask) << ipToHex(c.gateway)
          << c.ethernetFirmware.toLatin1() << QByteArray::number(c.udpPort);
    } else {
        f << kModelNumber << c.version.toLatin1() << c.serialNumber.toLatin1() << c.calibrationDate.toLatin1()
          << c.name.toLatin1();
    }
    // The fields with index 1 and 2 are decimal, the other five hexadecimal: a 16 is sent as "16"
    // in the former and as "10" in the latter. TORM? uses the same rule, so change both together.
    for (int i = 0; i < 7; ++i) {
        const int v = c.torm[static_cast<size_t>(i)];
        f << ((i == 1 || i == 2) ? QByteArray::number(v) : hexField(v));
    }
    if (!discovery) {
        f << ipToHex(c.subnetMask) << ipToHex(c.gateway) << c.ethernetFirmware.toLatin1()
          << QByteArray::number(c.busAddress) << c.macAddress.toLatin1();
        for (int i = 0; i < 3; ++i) {
            f << QByteArray::number(c.hostLimitOn[static_cast<size_t>(i)])
              << ipToHex(c.hostLimitAddress[static_cast<size_t>(i)].isEmpty()
                             ? QStringLiteral("0.0.0.0")
                             : c.hostLimitAddress[static_cast<size_t>(i)]);
        }
    }
    return f.join(',');
}

// Gives six points as X,Y pairs: lowest Y, highest Y, lowest X, highest X, last and first. For raw
// X 0, 10, 20 with Y 5, 9, 7 these are the points 0, 1, 0, 2, 2 and 0. Where several points share
// an extreme, the first of them counts. Without a curve the twelve fields are zeros.
QByteArray InstrumentStation::akrvFields() const
{
    if (m_rawX.isEmpty())
        return "0,0,0,0,0,0,0,0,0,0,0,0";
    const Scaling scale = scaling();
    auto point = [&](qsizetype i) { return numberText(scale.x(m_rawX[i])) + "," + numberText(scale.y(m_rawY[i])); };
    const auto minY = std::min_element(m_rawY.begin(), m_rawY.end()) - m_rawY.begin();
    const auto maxY = std::max_element(m_rawY.begin(), m_rawY.end()) - m_rawY.begin();
    const auto minX = std::min_element(m_rawX.begin(), m_rawX.end()) - m_rawX.begin();
    const auto maxX = std::max_element(m_rawX.begin(), m_rawX.end()) - m_rawX.begin();
    return point(minY) + "," + point(maxY) + "," + point(minX) + "," + point(maxX) + "," + point(m_rawX.size() - 1)
           + "," + point(0);
}

// Derived answers come first and the stored parameters last, so a parameter with the same name as
// a branch above does not show unless that branch reads it.
Exchange InstrumentStation::query(const QByteArray& mnemonic, const QByteArray& args)
{
    const auto& c = m_config;
    const QByteArray head = mnemonic + "?";
    const bool longAnswer = kLongAnswerQueries.contains(head);
    const QByteArray points = QByteArray::number(m_rawX.size());
    // The configured text holds the six scaling fields alone; the number of points and a closing 0
    // are appended for KRVA?.
    const QByteArray curveScaling = c.krva.isEmpty()
                                        ? "mm,kN,0,0," + QByteArray::number(kFactorX) + "," + QByteArray::number(kFactorY)
                                        : c.krva;
    const QByteArray krva = curveScaling + "," + points + ",0";
    const Scaling scale = scaling();
    // Result of window n, from 1 to 3: a word, a 0 and two points. A window that is off, or a
    // station without data, gives the NV form. Without a judged result the points are made up from
    // the curve: with five points they are the one at index 2 and the last one.
    auto windowResult = [&](int n) -> QByteArray {
        const QByteArray type = parameter("FTYP " + QByteArray::number(n));
        if (type == "AUS" || type == "NV" || !m_hasData)
            return "NV,0,0.000,0.000,0.000,0.000";
        // A cycle the program judged has its own window results.
        if (!m_windowResults[static_cast<size_t>(n - 1)].isEmpty())
            return m_windowResults[static_cast<size_t>(n - 1)];
        const qsizetype mid = m_rawX.size() / 2;
        return (m_result.startsWith("IO") ? QByteArray("IO") : QByteArray("NIO")) + ",0,"
               + numberText(scale.x(m_rawX[mid])) + "," + numberText(scale.y(m_rawY[mid])) + ","
               + numberText(scale.x(m_rawX.last())) + "," + numberText(scale.y(m_rawY.last()));
    };
    if (head == "INFO?")
        return answer(c.version.toLatin1() + "," + c.serialNumber.toLatin1() + "," + c.calibrationDate.toLatin1());
    if (head == "IDEN?")
        return answer(identity(false));
    if (head == "BUID?")
        return answer(identity(true));
    if (head == "TORM?") {
        QList<QByteArray> f;
        for (int i = 0; i < 7; ++i) {
            const int v = c.torm[static_cast<size_t>(i)];
            f << ((i == 1 || i == 2) ? QByteArray::number(v) : hexField(v));
        }
        return answer(f.join(','));
    }
    if (head == "IPEX?")
        return answer(ipToHex(c.ipAddress) + "," + ipToHex(c.subnetMask) + "," + ipToHex(c.gateway) + ","
                      + QByteArray::number(c.udpPort));
    if (head == "IPVE?")
        return answer(c.ethernetFirmware.toLatin1());
    if (head == "MACA?")
        return answer(c.macAddress.toLatin1());
    if (head == "HOST?") {
        QList<QByteArray> f;
        for (int i = 0; i < 3; ++i) {
            const QString a = c.hostLimitAddress[static_cast<size_t>(i)];
            f << QByteArray::number(c.hostLimitOn[static_cast<size_t>(i)])
              << ipToHex(a.isEmpty() ? QStringLiteral("0.0.0.0") : a);
        }
        return answer(f.join(','));
    }
    if (head == "STAN?")
        return answer(c.name.toLatin1());
    if (head == "ERRO?")
        return answer(QByteArray::number(m_errorBits));
    if (head == "CODE?")
        return answer(QByteArray::number(m_errorCode));
    if (head == "EIZA?")
        return answer(QByteArray::number(m_switchOn));
    if (head == "RDYM?")
        return answer(m_readyMode ? "1" : "0");
    if (head == "MSTA?") {
        // In teach-in ("STAT! 0") the released curve stays in hand: it answers as measurement mode's
        // profile does while idle.
        const QByteArray idle = m_acknowledged && m_status == "0" ? QByteArray("1") : m_config.idleStatus;
        // Read from left to right: a waiting cycle answers 2; a missed one answers 0, unless the
        // station releases itself; otherwise the idle value counts, which is 1 after an
        // acknowledged cycle in teach-in and the configured one elsewhere.
        return answer(m_cycleWaiting ? QByteArray("2") : m_missed && !m_config.selfRelease ? QByteArray("0") : idle);
    }
    if (head == "STAT?")
        return answer(m_status);
    if (head == "XORG?")
        return answer(m_config.xorg);
    if (head == "PRNR?")
        return answer(QByteArray::number(m_program));
    // Counters held for the selected program win over the running count, so this test must stay
    // ahead of the two other MERG? branches.
    if (head == "MERG?" && m_programCounters.contains(m_program))
        return answer(m_programCounters.value(m_program));
    // A judging instrument counts each program's pieces: another program than the one that measured
    // last answers its own counters.
    if (head == "MERG?" && m_config.judge && m_cycleProgram >= 0 && m_program != m_cycleProgram)
        return answer(QByteArray::number(m_programPieces[static_cast<size_t>(m_program)]) + ","
                      + QByteArray::number(m_programNotGood[static_cast<size_t>(m_program)]) + ",NV");
    if (head == "MERG?")
        return answer(QByteArray::number(m_piece) + "," + QByteArray::number(m_nio) + "," + m_result);
    if (head == "KRVA?")
        return answer(krva);
    if (head == "OVER?")
        return answer("0,0");
    // Measured data: an instrument that has not measured yet refuses these queries.
    if (head == "MALL?") {
        if (!m_hasData)
            return refused();
        // Reuses the KRVA? text without its closing 0, so that the number of points is directly
        // followed by the piece count.
        return answer(krva.left(krva.lastIndexOf(',')) + "," + QByteArray::number(m_piece) + ","
                      + QByteArray::number(m_nio) + "," + m_result + "," + akrvFields() + ",0,0,0");
    }
    if (head == "AKRV?")
        return m_hasData ? answer(akrvFields()) : refused();
    if (head == "KURX?" || head == "KURY?") {
        if (!m_hasData)
            return refused();
        return answer(encodeCompressedHex(head == "KURX?" ? m_rawX : m_rawY), true);
    }
    if (head == "KURV?") {
        if (!m_hasData)
            return refused();
        QByteArray text;
        // Two values of four figures, each with its comma, make ten bytes a point. X and Y
        // alternate in the text, unlike KURX? and KURY?, which send one axis each in compressed
        // form.
        text.reserve(m_rawX.size() * 10);
        for (qsizetype i = 0; i < m_rawX.size(); ++i) {
            if (i > 0)
                text += ',';
            text += hex16Fixed(m_rawX[i]) + "," + hex16Fixed(m_rawY[i]);
        }
        return answer(text, true);
    }
    if (head == "RUEX?" || head == "RUEY?") {
        if (!m_hasData)
            return refused();
        return answer(encodeCompressedHex(head == "RUEX?" ? m_rewardX : m_rewardY), true);
    }
    if (head == "DERG?") {
        // The number of reward points closes the answer in all three forms below, so a value set
        // by a test must leave it out.
        const QByteArray reward = QByteArray::number(m_rewardX.size());
        // A test may set the answer outright ("DERG" = "IO,1,NIO,0"); a clinch program judges its
        // two thicknesses; any other program answers with the cycle's result word.
        const QByteArray given = m_parameters.value("DERG");
        if (!given.isEmpty())
            return answer(given + "," + reward);
        if (parameter("CLIN") == "1")
            return answer(clinchWord("RBFU", "RBBE", "RBWE", "RBGR") + "," + clinchWord("BPFU", "BPBE", "BPWE", "BPGR")
                          + "," + reward);
        return answer((m_hasData ? m_result : QByteArray("NV")) + ",0.000,0.000,0," + reward);
    }
    if (head == "FALL?") {
        return answer(m_result + "," + QByteArray::number(m_piece) + "," + windowResult(1) + "," + windowResult(2)
                      + "," + windowResult(3));
    }
    if (head == "FERG?") {
        QList<QByteArray> f;
        // Keeps the result word of each window: with window 1 good and the others off the answer
        // is "IO,NV,NV".
        for (int n = 1; n <= 3; ++n)
            f << windowResult(n).left(windowResult(n).indexOf(','));
        return answer(f.join(','));
    }
    if (head == "FEAU?") {
        // A missing, unreadable or out-of-range window number falls back to window 1 and is not
        // refused.
        const QByteArray w = windowResult(args.toInt() < 1 || args.toInt() > 3 ? 1 : args.toInt());
        // Drops the word and the field after it: "IO,0,1.000,2.000,3.000,4.000" becomes
        // "1.000,2.000,3.000,4.000".
        return answer(w.mid(w.indexOf(',', w.indexOf(',') + 1) + 1));
    }
    if (head == "MEFR?" || head == "UPDA?")
        return answer(parameter(mnemonic));
    // The sensor-test value of a channel ("STWX", "STWY").
    if ((head == "SETX?" || head == "SETY?") && args.isEmpty())
        return answer(parameter("STW" + mnemonic.right(1)));
    // "NAME? k": the name of program k.
    if (head == "NAME?" && !args.isEmpty()) {
        // Reads another program's name without selecting that program. "NAME?" without a number is
        // not handled here and answers the instrument's own NAME parameter.
        bool ok = false;
        const int p = args.toInt(&ok);
        if (!ok || p < 0 || p >= kPrograms)
            return refused();
        return answer(parameter(p, "PNAM"));
    }
    // The older firmware's plain lists of the envelope tables of the selected program.
    for (const auto& [plain, compressed] : kPlainTableQueries) {
        // Converted from the compressed table at each query, so the plain list cannot drift from
        // what KXWE? and its companions answer.
        if (mnemonic == plain)
            return answer(plainTable(compressed), true);
    }

    // Plain parameters by key, indexed ones first.
    QByteArray value;
    if (lookup(mnemonic, args, &value))
        return answer(value, longAnswer);
    return refused();
}

// The first match decides. Commands with their own checks come before the plain parameters, which
// store the text without looking at it; a command that needs a range check must therefore have a
// branch above them.
Exchange InstrumentStation::set(const QByteArray& mnemonic, const QByteArray& args, const QString& host)
{
    auto& c = m_config;
    const QByteArray head = mnemonic + "!";
    if (head == "MAST!") {
        bool ok = false;
        // The time is given in tenths of a second: "MAST! 50" reserves the station for 5000 ms,
        // and 0 frees it. The holder prolongs the reservation by sending the command again. From
        // the serial bus the host is empty, so the command is accepted but reserves nothing.
        const int tenths = args.toInt(&ok);
        if (!ok || tenths < 0)
            return refused();
        if (reservedForOther(host))
            return status(0xE);
        if (tenths == 0) {
            m_master.clear();
            m_masterExpiryMs = 0;
        } else {
            m_master = host;
            m_masterExpiryMs = QDateTime::currentMSecsSinceEpoch() + qint64(tenths) * 100;
        }
        return accepted();
    }
    if (head == "STAN!") {
        if (args.isEmpty())
            return refused();
        c.name = QString::fromLatin1(args);
        return accepted();
    }
    if (head == "CODE!") {
        if (args.toUpper() != "WEITER")
            return refused();
        m_errorCode = 1;
        return accepted();
    }
    if (head == "RDYM!") {
        if (args != "0" && args != "1")
            return refused();
        m_readyMode = args == "1";
        return accepted();
    }
    if (head == "TEST!" || head == "PIKZ!") {
        if (args != "0" && args != "1")
            return refused();
        if (head == "TEST!")
            m_testMode = args == "1";
        else
            m_piezoZeroHeld = args == "0";
        // The service tools read both back as ordinary parameters ("TEST?", "PIKZ?").
        setParameter(head.left(4), args);
        return accepted();
    }
    if (head == "REDY!") {
        // Releases the instrument for its next cycle; refused outside the ready mode.
        if (!m_readyMode || (!m_cycleWaiting && m_config.refuseIdleReady))
            return refused();
        // Must come before the waiting flag is cleared: the acknowledgement is remembered only
        // when a cycle was really waiting.
        m_acknowledged = m_cycleWaiting;
        m_cycleWaiting = false;
        m_missed = false;
        // Delivers one held-back cycle for each release. After three cycle ends without a release,
        // one cycle waits and two are held back, so two further releases bring them out. The
        // waiting flag must already be cleared here, or finishCycle would hold the cycle back
        // again.
        if (m_heldBack > 0) {
            --m_heldBack;
            finishCycle();
        }
        return accepted();
    }
    if (head == "STAT!") {
        if (args != "0" && args != "1")
            return refused();
        m_status = args;
        return accepted();
    }
    if (head == "MEFR!" || head == "UPDA!") {
        if (args != "0" && args != "1")
            return refused();
        setParameter(mnemonic, args);
        return accepted();
    }
    if (head == "PRNR!") {
        bool ok = false;
        const int p = args.toInt(&ok);
        if (!ok || p < 0 || p >= kPrograms)
            return refused();
        m_program = p;
        return accepted();
    }
    if (head == "CMPR!") {
        // "CMPR! a,b,c": program a copied onto the programs b to c.
        const QList<QByteArray> f = splitFields(args);
        QList<int> n;
        for (const QByteArray& field : f) {
            bool ok = false;
            const int v = field.trimmed().toInt(&ok);
            if (!ok || v < 0 || v >= kPrograms)
                return refused();
            n << v;
        }
        if (n.size() != 3 || n[1] > n[2])
            return refused();
        // "CMPR! 2,0,3" copies program 2 onto 0, 1 and 3 and skips 2 itself. The whole map is
        // copied, so the targets also take over the name, the counters and the envelope tables.
        for (int p = n[1]; p <= n[2]; ++p) {
            if (p != n[0])
                m_programs[static_cast<size_t>(p)] = m_programs[static_cast<size_t>(n[0])];
        }
        return accepted();
    }
    if (head == "PNAM!") {
        setParameter("PNAM", args);
        return accepted();
    }
    if (head == "IPEX!") {
        // serial number (padded to 10), address, subnet mask, gateway (8 hex places each), port
        const QList<QByteArray> f = splitFields(args);
        // The serial number must match, so a station ignores a setting meant for another. It
        // arrives padded, hence the trimming.
        if (f.size() < 5 || QString::fromLatin1(f[0]).trimmed() != c.serialNumber)
            return refused();
        const QString ip = hexToIp(f[1]);
        const QString mask = hexToIp(f[2]);
        const QString gateway = hexToIp(f[3]);
        bool ok = false;
        const int port = f[4].trimmed().toInt(&ok);
        // A station reached over UDP moves its socket to the new address, and the simulator lives on
        // loopback only: there other addresses are refused as invalid values. A station on the serial
        // bus (no host) only keeps the address, so it takes any.
        const bool onBus = host.isEmpty();
        if ((!onBus && !isLoopback(ip)) || ip.isEmpty() || mask.isEmpty() || gateway.isEmpty() || !ok || port <= 0
            || port > 65535)
            return refused();
        c.ipAddress = ip;
        c.subnetMask = mask;
        c.gateway = gateway;
        c.udpPort = static_cast<quint16>(port);
        return accepted();
    }
    if (head == "BZUG!") {
        // The words changed with firmware 200206. The constructor picks its default for BZUG by
        // the same limit, and the two must agree, or a station would start with a word it refuses
        // itself.
        const QList<QByteArray> words = firmwareNumber() < 200206 ? QList<QByteArray>{"ABSOLUT", "TRIGGER", "BLOCK"}
                                                                  : QList<QByteArray>{"ABS", "TRI", "END"};
        if (!words.contains(args.toUpper()))
            return refused();
        setParameter("BZUG", args.toUpper());
        return accepted();
    }
    if (head == "HOST!") {
        const QList<QByteArray> f = splitFields(args);
        if (f.size() != 6)
            return refused();
        for (int i = 0; i < 3; ++i) {
            // Anything but "1" switches the entry off. The limits apply from the next command on,
            // to the sender of this one as well.
            c.hostLimitOn[static_cast<size_t>(i)] = f[i * 2].trimmed() == "1" ? 1 : 0;
            c.hostLimitAddress[static_cast<size_t>(i)] = hexToIp(f[i * 2 + 1]);
        }
        return accepted();
    }
    // The restore's set commands first: their "MERG!" and "DEFP!" do what the service forms do and more.
    bool handled = false;
    const Exchange special = setSpecial(mnemonic, args, &handled);
    if (handled)
        return special;
    Exchange service;
    if (serviceCommand(mnemonic, args, &service))
        return service;
    // Plain parameters: only those the instrument knows. "XXXX! n,value" sets the indexed entry
    // when the mnemonic has indexed entries.
    const qsizetype comma = args.indexOf(',');
    // "FTYP! 2,LINKS" changes the entry "FTYP 2". "SKAX! 0,50" finds no entry "SKAX 0" and goes on
    // to replace the whole value. The text after the first comma is kept as it is, including
    // further commas.
    if (comma > 0) {
        const QByteArray indexed = mnemonic + " " + args.left(comma).toUpper();
        auto& indexedValues = mapOf(indexed, m_program);
        if (indexedValues.contains(indexed)) {
            indexedValues.insert(indexed, args.mid(comma + 1));
            return accepted();
        }
    }
    // Table writes come in numbered blocks, taken only where the station has the block's entry;
    // a table never replaces the whole value the queries answer.
    if (kTableMnemonics.contains(mnemonic))
        return refused();
    auto& values = mapOf(mnemonic, m_program);
    if (values.contains(mnemonic)) {
        values.insert(mnemonic, args);
        return accepted();
    }
    return refused();
}

namespace {

/// A field of a comma-separated value (from 0), empty when missing.
QByteArray fieldOf(const QByteArray& value, int n) { return splitFields(value).value(n); }

/// One difference of a table block: up to four figures a 16-bit two's complement, more a 32-bit one.
bool blockDifference(const QByteArray& text, qint64* value)
{
    // The number of figures decides the sign: "FFFF" is 65535 - 65536 = -1, whereas "0000FFFF" has
    // eight figures and stays 65535. Leading zeros therefore carry meaning and must not be
    // stripped on the way here.
    bool ok = false;
    const QByteArray figures = text.trimmed();
    const qint64 v = figures.toLongLong(&ok, 16);
    if (!ok || figures.isEmpty() || figures.size() > 8)
        return false;
    if (figures.size() <= 4)
        *value = v >= 0x8000 ? v - 0x10000 : v;
    else
        *value = v >= 0x80000000LL ? v - 0x100000000LL : v;
    return true;
}

}  // namespace

// Handles the commands that change part of a value or need more than storing. They act on the
// selected program, except DEFP!, which names its own. *handled is true for a refusal as well, so
// that set does not try the same command again as a plain parameter.
Exchange InstrumentStation::setSpecial(const QByteArray& mnemonic, const QByteArray& args, bool* handled)
{
    *handled = true;
    const QByteArray head = mnemonic + "!";
    auto& program = m_programs[static_cast<size_t>(m_program)];
    if (head == "DEFP!") {
        bool ok = false;
        const int p = args.toInt(&ok);
        if (!ok || p < 0 || p >= kPrograms)
            return refused();
        m_programs[static_cast<size_t>(p)] = m_defaultPrograms[static_cast<size_t>(p)];
        // The envelope is switched off even if the defaults had one, and the blocks collected so
        // far are dropped, so the next table write does not build on those from before the reset.
        m_programs[static_cast<size_t>(p)].insert("HSTA", "0");
        m_tableBlocks[static_cast<size_t>(p)].clear();
        return accepted();
    }
    if (head == "RACC!") {
        // The tables written are closed; with two points or more the envelope is there.
        program.insert("HSTA", program.value("RANZ").toInt() >= 2 ? "1" : "0");
        return accepted();
    }
    // Accepted without any effect; an argument is refused.
    if (head == "DOHX!" || head == "DOKX!" || head == "DOHY!" || head == "DOKY!")
        return args.isEmpty() ? accepted() : refused();
    // The channel teach: "SETc!" takes the present signal as the sensor-test value, "MKLc! UNTEN" and
    // "MKLc! OBEN" as the lower and upper calibration value.
    if (head == "SETX!" || head == "SETY!" || head == "MKLX!" || head == "MKLY!") {
        const QByteArray channel = mnemonic.right(1);
        const QByteArray signal = numberText(channel == "X" ? m_config.signalX : m_config.signalY);
        if (mnemonic.startsWith("SET")) {
            if (!args.isEmpty())
                return refused();
            program.insert("STW" + channel, signal);
            return accepted();
        }
        const QByteArray point = args.toUpper();
        if (point != "UNTEN" && point != "OBEN")
            return refused();
        // With KALX at "0.035,2.547" and a signal of 1.2, "MKLX! UNTEN" stores "1.200,2.547". The
        // list is first filled up to two fields so that the index exists even when the stored
        // value is short.
        QList<QByteArray> fields = splitFields(program.value("KAL" + channel));
        while (fields.size() < 2)
            fields << "0.000";
        fields[point == "UNTEN" ? 0 : 1] = signal;
        program.insert("KAL" + channel, fields.join(','));
        return accepted();
    }
    if (head == "RANZ!") {
        bool ok = false;
        const int n = args.toInt(&ok);
        if (!ok || n < 0 || n > 4000)
            return refused();
        program.insert("RANZ", QByteArray::number(n));
        // A count below two cannot carry an envelope, so the switch goes off at once. A larger
        // count does not switch it on; RACC! does that after the tables are written.
        if (n < 2)
            program.insert("HSTA", "0");
        return accepted();
    }
    if (head == "HXGR!") {
        // The first two limits; the others stay.
        QList<QByteArray> fields = splitFields(program.value("HXGR"));
        const QList<QByteArray> given = splitFields(args);
        if (given.size() != 2)
            return refused();
        while (fields.size() < 4)
            fields << "0.000";
        fields[0] = given[0];
        fields[1] = given[1];
        program.insert("HXGR", fields.join(','));
        return accepted();
    }
    if (head == "RBWE!" || head == "BPWE!") {
        // The value comes with a leading "0," that is not stored: "0,1.500" is kept as "1.500".
        if (!args.startsWith("0,"))
            return refused();
        program.insert(mnemonic, args.mid(2));
        return accepted();
    }
    if (head == "XPOT!") {
        // The first field is the mode, set to 0 here and to 1 by XNOR!; the range in the second
        // field survives, so "1,10" becomes "0,10".
        program.insert("XNOR", "0," + fieldOf(program.value("XNOR"), 1));
        return accepted();
    }
    if (head == "XNOR!") {
        // "XNOR! 10V"; the range as "XNOR?" answers it ("10") is taken too.
        QByteArray range = args.trimmed();
        if (range.toUpper().endsWith('V'))
            range.chop(1);
        bool ok = false;
        // The conversion only checks that the range is a number. The text is stored as it was
        // sent, so "10V" is kept as "1,10" and not as "1,10.000".
        range.toDouble(&ok);
        if (!ok)
            return refused();
        program.insert("XNOR", "1," + range);
        return accepted();
    }
    if (head == "YNOR!") {
        // Clears the leading mode field that YDMS! sets to 1 and keeps the four others for a later
        // query.
        QList<QByteArray> fields = splitFields(program.value("YDMS"));
        fields[0] = "0";
        program.insert("YDMS", fields.join(','));
        return accepted();
    }
    if (head == "YDMS!") {
        // excitation "V", rating, end, use
        // The excitation as "2.5V"; as "YDMS?" answers it ("2.5") it is taken too.
        QList<QByteArray> given = splitFields(args);
        if (given.size() != 4)
            return refused();
        if (given[0].toUpper().endsWith('V'))
            given[0].chop(1);
        bool ok = false;
        // Of the four fields just the excitation is checked. "2.5V,1.5,100,100" is stored as
        // "1,2.5,1.5,100,100".
        given[0].toDouble(&ok);
        if (!ok)
            return refused();
        program.insert("YDMS", "1," + given.join(','));
        return accepted();
    }
    if (head == "MERG!") {
        QByteArray plain = args;
        // Blanks are removed first, so padded numbers are taken. The piece count also drives the
        // not-good pattern, the list of preset results and the curve variation in finishCycle, so
        // restoring it shifts all three.
        const QList<QByteArray> given = splitFields(plain.replace(' ', ""));
        bool pieceOk = false;
        bool nioOk = false;
        const qint64 piece = given.value(0).toLongLong(&pieceOk);
        const qint64 nio = given.value(1).toLongLong(&nioOk);
        if (given.size() != 2 || !pieceOk || !nioOk)
            return refused();
        m_piece = piece;
        m_nio = nio;
        return accepted();
    }
    if (head == "KXWE!" || head == "KYWE!" || head == "KYTR!" || head == "KYMI!" || head == "KYMA!"
        || head == "KYSU!")
        return setTableBlock(mnemonic, args);
    *handled = false;
    return refused();
}

Exchange InstrumentStation::setTableBlock(const QByteArray& mnemonic, const QByteArray& args)
{
    // "b,d1,...": block b of the table's differences (20 a block, 10 for KYSU); the table becomes
    // the first RANZ running sums of what the blocks hold.
    const int size = mnemonic == "KYSU" ? 10 : 20;
    const QList<QByteArray> fields = splitFields(args);
    bool ok = false;
    // Blocks count from 1, and a block must be complete: 21 fields with the block number, or 11
    // for KYSU. A short last block has to be filled up by the sender.
    const int block = fields.value(0).toInt(&ok);
    if (!ok || block < 1 || fields.size() != size + 1)
        return refused();
    // All fields are read before anything is changed, so a bad one leaves the table as it was.
    QList<qint64> differences;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        qint64 d = 0;
        if (!blockDifference(fields[i], &d))
            return refused();
        differences << d;
    }
    auto& program = m_programs[static_cast<size_t>(m_program)];
    QList<qint64>& blocks = m_tableBlocks[static_cast<size_t>(m_program)][mnemonic];
    // Block 1 starts a new table. Without this, the tail of a longer earlier table would remain
    // behind the new blocks.
    if (block == 1)
        blocks.clear();
    const qsizetype start = static_cast<qsizetype>(block - 1) * size;
    // Block 3 of a table with 20 a block fills the places 40 to 59. If an earlier block has not
    // come yet, its places hold zeros until it does.
    if (blocks.size() < start + size)
        blocks.resize(start + size);
    for (int i = 0; i < size; ++i)
        blocks[start + i] = differences[i];
    // RANZ! has to come before the blocks, since the table is cut to its count here and a later
    // RANZ! does not rebuild it. With a count of 25 and two blocks of 20, 25 values are stored.
    const int count = std::min<int>(program.value("RANZ").toInt(), static_cast<int>(blocks.size()));
    QList<int> values;
    qint64 sum = 0;
    // The differences 5, 3 and -2 become the values 5, 8 and 6. The sum runs from the first block
    // each time, so a block sent again corrects all values after it.
    for (int i = 0; i < count; ++i) {
        sum += blocks[i];
        values << static_cast<int>(sum);
    }
    program.insert(mnemonic, encodeCompressedHex(values));
    return accepted();
}

// Fills the raw curve and the reward curve for the current piece. The piece number goes into the
// shape, so finishCycle must count the piece before calling this.
void InstrumentStation::makeCurve()
{
    if (m_config.curveShape == CurveShape::PressFit || m_config.curveShape == CurveShape::SnapFit
        || m_config.curveShape == CurveShape::Clinch) {
        makeLineCurve(m_piece, faultyPiece(m_piece), &m_rawX, &m_rawY, &m_rewardX, &m_rewardY);
        return;
    }
    const int n = std::clamp(m_config.curvePoints, 0, 4000);
    m_rawX.resize(n);
    m_rawY.resize(n);
    // A little variation from cycle to cycle, so that consecutive curves differ.
    const double gain = 1.0 + 0.01 * static_cast<double>(m_piece % 7);
    for (int i = 0; i < n; ++i) {
        // A curve of a single point would divide by zero, so it gets the start of the path.
        const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
        double y = 0.0;
        switch (m_config.curveShape) {
        case CurveShape::Press:
            // Rises as a parabola to the peak at 80 % of the path and falls in a straight line to
            // 40 % of it. With a factor of 1 the raw force is 6250 at t = 0.4, 25000 at 0.8 and
            // 10000 at the end.
            y = t < 0.8 ? std::pow(t / 0.8, 2.0) : 1.0 - (t - 0.8) / 0.2 * 0.6;
            break;
        case CurveShape::Ramp:
            y = t;
            break;
        case CurveShape::Sine:
            y = 0.5 + 0.5 * std::sin(2.0 * M_PI * t);
            break;
        case CurveShape::Flat:
        default:
            y = 0.5;
            break;
        }
        m_rawX[i] = static_cast<int>(std::lround(10000.0 * t));
        m_rawY[i] = static_cast<int>(std::lround(std::min(25000.0 * y * gain, 32767.0)));
    }
    const int r = std::clamp(m_config.rewardPoints, 0, 4000);
    m_rewardX.resize(r);
    m_rewardY.resize(r);
    // The way back starts at the last point, 10 raw steps less each time, with the force falling
    // evenly. Four points from a force of 1000 give 1000, 750, 500 and 250, so the last one does
    // not reach 0.
    for (int i = 0; i < r; ++i) {
        m_rewardX[i] = (n > 0 ? m_rawX.last() : 0) - i * 10;
        m_rewardY[i] = (n > 0 ? m_rawY.last() : 0) * (r - i) / r;
    }
}

// Ends one cycle. Called by the timers and by REDY! for a cycle that was held back.
void InstrumentStation::finishCycle()
{
    // With the measurement release off ("MEFR! 0", as the PC's start of measurement mode sends it
    // before it sets the stations up, until "MEFR! 1") the instrument measures nothing: no piece ends.
    if (parameter("MEFR") == "0")
        return;
    // Without holdBack a new cycle replaces the data of the one still waiting. With it the cycle
    // is just counted here, and neither the piece counter nor the curve moves until REDY! calls
    // this method again.
    if (m_config.holdBack && m_readyMode && m_cycleWaiting) {
        ++m_heldBack;
        return;
    }
    ++m_piece;
    // With nioEvery at 5, the pieces 5, 10, 15 and so on are not good; 0 or less switches this
    // off.
    bool good = m_config.nioEvery <= 0 || m_piece % m_config.nioEvery != 0;
    m_result = good ? "IO" : "NIO";
    if (!m_config.cycleResults.isEmpty()) {
        // The preset results repeat: with three of them, pieces 1 and 4 both take the first. They
        // override the nioEvery pattern. A result counts as not good if it begins with "NI"; other
        // words, such as "NV", do not raise the counter.
        m_result = m_config.cycleResults.at(static_cast<qsizetype>((m_piece - 1) % m_config.cycleResults.size()));
        good = !m_result.startsWith("NI");
    }
    makeCurve();
    m_hasData = true;
    // Cleared before judging, so that windowResult cannot answer with the windows of the previous
    // piece when this one is not judged.
    m_windowResults = {};
    if (m_config.judge) {
        // Needs the curve just made and has the last word over the results chosen above, which is
        // why the not-good counter is raised after it.
        m_result = judgeCycle();
        good = !m_result.startsWith("NI");
    }
    if (!good)
        ++m_nio;
    m_acknowledged = false;
    // Only in the ready mode does a finished cycle wait for the PC; otherwise it is counted and missed.
    if (m_readyMode)
        m_cycleWaiting = true;
    else
        m_missed = true;
    // Sent last, so that a receiver called directly finds the counters, the curve and the waiting
    // flag already up to date.
    emit cycleFinished(m_piece);
}

// Acts like switching the instrument off and on: measured data and cycle state are gone, so the
// curve queries are refused again, and EIZA? counts one more. Parameters, the selected program,
// piece counters, ready mode and the timers are left as they are.
void InstrumentStation::restart()
{
    m_cycleWaiting = false;
    m_heldBack = 0;
    m_missed = false;
    m_acknowledged = false;
    m_hasData = false;
    m_rawX.clear();
    m_rawY.clear();
    m_rewardX.clear();
    m_rewardY.clear();
    m_windowResults = {};
    m_result = "NV";
    ++m_switchOn;
}

// With a period of 0 or less no timer runs, and cycles end just when finishCycle is called from
// elsewhere.
void InstrumentStation::startCycles()
{
    if (m_config.cyclePeriodMs <= 0)
        return;
    if (m_config.startDelayMs > 0)
        m_startTimer.start(m_config.cyclePeriodMs + m_config.startDelayMs);
    else
        m_cycleTimer.start(m_config.cyclePeriodMs);
}

// Both timers must stop: a start timer still pending would otherwise end a cycle later and start
// the regular one again. Cycles already held back stay counted.
void InstrumentStation::stopCycles()
{
    m_startTimer.stop();
    m_cycleTimer.stop();
}

}  // namespace tormelle::sim
