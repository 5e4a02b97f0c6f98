/*
 * Prints a stored parameter file as a table, one step per definer call, with the job's page number
 * serving as the step. Step 1 sets up the page head, the steps up to 44 show the basic settings,
 * and eight equally long blocks show the chosen programs through the same step code, told apart by
 * the section name in the state. A step fills some of the 21 fields of a line and leaves the
 * others empty. Units, sensor kinds, window types and switches are kept in ParameterReportState
 * for later steps, so the steps must run in rising order.
 */
#include "reports/modReportParameter.h"

#include "devices/modDeviceInfo.h"
#include "evaluation/modHkTrend.h"
#include "cycledata/modDataProgram.h"
#include "paramxfer/modProgramTransfer.h"
#include "records/AppSettings.h"
#include "records/ParameterPrintout.h"
#include "records/RuntimeError.h"
#include "reportengine/ReportEngine.h"
#include "reports/modReportDefine.h"
#include "reports/modReportJob.h"
#include "settings/modIniEngine.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormatAddress.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <array>

namespace tormelle {

const char* const kParameterLineFields[21] = {
    "TBL_P1",   "TBL_P2",   "TBL_P3_1", "TBL_P3_2", "TBL_P3_3", "TBL_P4_1", "TBL_P4_2",
    "TBL_P4_3", "TBL_P4_4", "TBL_P5_1", "TBL_P5_2", "TBL_P6_1", "TBL_P6_2", "TBL_P6_3",
    "TBL_P7_1", "TBL_P7_2", "TBL_P7_3", "TBL_P7_4", "TBL_P8",   "TBL_P9_1", "TBL_P9_2",
};

ParameterReportState& parameterReportState()
{
    // Created on first use and shared by the whole process. The definer is entered anew for each
    // step, so what one step learns for the next has to live here and not in locals.
    static ParameterReportState state;
    return state;
}

void resetParameterReportState() { parameterReportState() = ParameterReportState{}; }

namespace {

const QString kProcName = QStringLiteral("fkt_ReportPrintoutParameter");
constexpr char kFormName[] = "frmPrintParameter";

// Each value is the index into kParameterLineFields as well as into Line: P5_1 is 9 and is sent as
// "TBL_P5_1". Position is the only link between the two lists, so they must change together.
enum Field : uint8_t { P1, P2, P3_1, P3_2, P3_3, P4_1, P4_2, P4_3, P4_4, P5_1, P5_2, P6_1, P6_2, P6_3,
                       P7_1, P7_2, P7_3, P7_4, P8, P9_1, P9_2 };

using Line = std::array<QString, 21>;

QString Filled(int number, const QString& a) { return FormatInsertParam(T(number), a); }
QString Kind() { return appPaths().strDeviceKind; }
QString OnOff(const QString& value) { return fkt_FileTransExpressionOnOff(value); }
QString Word(const QString& value) { return fkt_FileTransExpression(value); }
QString OnWord() { return T(2302); }
QString OffWord() { return T(2301); }

/// A stored number (file notation) in the locale's form, cut to four significant digits.
QString Number(const QString& stored)
{
    // An empty text bypasses the converter and stays empty. The last three flags set the number
    // helpers apart: none here, the second for the stored digits, the third for two decimals.
    return stored.isEmpty() ? QString() : fkt_FormatSingleValueAndPrecisionToStr(stored, kFormFile, kFormLocale, false, false, false);
}
/// The same keeping the digits as stored.
QString StoredNumber(const QString& stored)
{
    return stored.isEmpty() ? QString() : fkt_FormatSingleValueAndPrecisionToStr(stored, kFormFile, kFormLocale, false, true, false);
}
QString TwoDecimals(const QString& stored)
{
    return stored.isEmpty() ? QString() : fkt_FormatSingleValueAndPrecisionToStr(stored, kFormFile, kFormLocale, false, false, true);
}
/// First (1) or second (2) value of a stored "a,b" pair, as a number.
QString PairValue(const QString& stored, int which)
{
    float first = 0.0F;
    float second = 0.0F;
    fkt_FormatSplit2ParameterToSingle(stored, first, second);
    // The halves were already turned into floats, so the text handed on is in the locale's form
    // and both form arguments name the locale, unlike in Number, which starts from the file's
    // form.
    return fkt_FormatSingleValueAndPrecisionToStr(SngToLocaleStr(which == 1 ? first : second), kFormLocale, kFormLocale,
                                                  false, false, false);
}
QString FieldOf(const QString& value, int k, bool numericOnly = false)
{
    return fkt_FormatExtractSpecParameter(value, static_cast<uint8_t>(k), numericOnly, QStringLiteral(","));
}
QString Ip(const QString& hex) { return IpAddressShown(fkt_FormatHexToIpAddress(hex, true)); }

/// One step's reading of the parameter file.
class StepReader {
public:
    explicit StepReader(QString file) : m_file(std::move(file)) {}
    QString read(const QString& section, const QString& key, int length = 50) const
    {
        // A missing key gives the empty default, which the steps take as "no line" through
        // Present. The length is passed on to the read, so a longer text needs its own: the
        // description asks for 257 instead of 50.
        QString value;
        fkt_SystemGetPrivateProfileString(section, key, QString(), value, length, m_file);
        return value;
    }
    QString common(const char* key, int length = 50) const { return read(QStringLiteral("COMMON"), QLatin1String(key), length); }
    QString program(const QString& key, int length = 50) const
    {
        // Reads from the program section chosen last by fkt_ReportGetNextProgram; step 1 empties
        // that name, so this is of use only inside a program block.
        return read(parameterReportState().strSection, key, length);
    }
    QString program(const char* key, int length = 50) const { return program(QLatin1String(key), length); }

private:
    QString m_file;
};

bool Present(const QString& value) { return !value.isEmpty(); }

QString SignatureText()
{
    // The caption counts while the print window is loaded; without the window, the value kept in
    // the printout record is used. ParameterFile chooses in the same way.
    if (fkt_SystemIsFormLoaded(QString::fromLatin1(kFormName)) != 0)
        return ReportControlText(QString::fromLatin1(kFormName), QStringLiteral("labSignatureInfoValue"));
    return parameterPrintout().labSignatureInfoValue;
}

/// The parts of [COMMON] INFO: version, serial number, calibration date; an INFO without its two
/// commas is a run-time error of the step.
QString InfoPart(const QString& info, int part)
{
    QString version;
    QString serial;
    QString calibration;
    if (fkt_DataSplitInfoReply(info, version, serial, calibration) == 0)
        RaiseRuntimeError(kErrSubscript);
    return part == 1 ? version : part == 2 ? serial : calibration;
}

// One line of the basic settings per step. The usual pattern is to read the value and, only if it
// is present, to fill a group title, a label and the value; label and value go to P5_1 and P5_2,
// or to P9_1 and P9_2 where P2 carries a second title. Steps without a case (3 to 5, 8, 9, 43 and
// 44) leave the line empty. Step 13 relies on the INFO text that step 10 put into the state, so
// the two must stay in this order.
void BasicStep(int step, const StepReader& r, Line& f)
{
    ParameterReportState& s = parameterReportState();
    // Read only for the three steps that use it. Steps 14 and 15 take from it no more than whether
    // a password is stored; step 16 shows it as on or off.
    const QString pasp = step >= 14 && step <= 16 ? r.common("PASP") : QString();
    switch (step) {
    case 6: {
        const QString date = r.common("DATE");
        if (Present(date)) {
            f[P1] = T(7680); f[P5_1] = T(7428); f[P5_2] = date;
        }
        break;
    }
    case 7: f[P1] = T(7680); f[P5_1] = T(7568); f[P5_2] = SignatureText(); break;
    case 10:
        s.strInfo = r.common("INFO");
        if (Present(s.strInfo)) {
            f[P1] = Filled(7681, Kind()); f[P5_1] = T(7689); f[P5_2] = InfoPart(s.strInfo, 1);
        }
        break;
    case 11: {
        const QString sern = r.common("SERN");
        if (Present(sern)) {
            f[P1] = Filled(7681, Kind()); f[P5_1] = Filled(2806, Kind()); f[P5_2] = sern;
        }
        break;
    }
    case 12: {
        const QString stan = r.common("STAN");
        if (Present(stan)) {
            f[P1] = Filled(7681, Kind()); f[P5_1] = T(7570); f[P5_2] = T(7650) + QLatin1Char(' ') + stan;
        }
        break;
    }
    case 13:
        // An INFO shorter than 6 characters is passed over before the split, which raises when the
        // text does not have its parts.
        if (s.strInfo.size() >= 6) {
            f[P1] = Filled(7681, Kind()); f[P5_1] = T(7582); f[P5_2] = InfoPart(s.strInfo, 3);
        }
        break;
    case 14:
    case 15:
        // The stored passwords are never printed: a blank to note them by hand.
        if (Present(pasp)) {
            f[P1] = T(7429); f[P5_1] = T(step == 14 ? 7431 : 7432);
            f[P5_2] = QStringLiteral("______________  ") + T(7601);
        }
        break;
    case 16:
        if (Present(pasp)) {
            f[P1] = T(7429); f[P5_1] = T(7430); f[P5_2] = OnOff(pasp);
        }
        break;
    case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 24: {
        static const char* const keys[] = {"ZUGR_GRUND", "ZUGR_MESSP", "ZUGR_STARE", "ZUGR_KANAL",
                                           "ZUGR_MESSV", "ZUGR_BEWER", "ZUGR_SCHAL", "ZUGR_EINRI"};
        // Keys and texts run in parallel: step 19 reads "ZUGR_STARE" and labels it with text 7436
        // (7434 + 19 - 17). A key can only be moved together with its text.
        const QString value = r.common(keys[step - 17]);
        if (Present(value)) {
            f[P1] = T(7583); f[P5_1] = T(7434 + step - 17); f[P5_2] = OnOff(value);
        }
        break;
    }
    case 25: {
        const QString menu = r.common("MENU");
        if (Present(menu)) {
            f[P1] = T(7586); f[P5_1] = T(7587) + QStringLiteral(" (") + T(2557) + QLatin1Char(')'); f[P5_2] = Word(menu);
        }
        break;
    }
    case 26: case 27: {
        const QString value = r.common(step == 26 ? "LCDK" : "SPRA");
        if (Present(value)) {
            f[P1] = T(7442); f[P5_1] = T(step == 26 ? 7443 : 7444); f[P5_2] = step == 26 ? value : Word(value);
        }
        break;
    }
    case 28: case 29: {
        const QString value = r.common(step == 28 ? "INGR" : "NIOA");
        if (Present(value)) {
            f[P1] = T(7442); f[P2] = T(7445); f[P9_1] = T(step == 28 ? 7584 : 7446); f[P9_2] = Word(value);
        }
        break;
    }
    case 30: case 31: case 32: {
        const QString value = r.read(QStringLiteral("PROFIBUS"), QLatin1String(step == 30 ? "PBAD" : step == 31 ? "PBUE" : "PBIN"));
        if (Present(value)) {
            f[P1] = T(7442); f[P2] = T(7553); f[P9_1] = T(7554 + step - 30);
            // Three value forms: step 30 prints the value as stored, step 31 as on or off, step 32
            // as a translated word; the labels are texts 7554 to 7556.
            f[P9_2] = step == 30 ? value : step == 31 ? OnOff(value) : Word(value);
        }
        break;
    }
    case 33: {
        const QString value = r.common("ACTIVE_PRGN");
        if (Present(value)) {
            f[P1] = T(7585); f[P5_1] = T(7541); f[P5_2] = value;
        }
        break;
    }
    case 34: case 35: {
        const QString value = r.read(QStringLiteral("ETHERNET"), QLatin1String(step == 34 ? "MACA" : "IPVE"), step == 34 ? 20 : 50);
        if (Present(value)) {
            f[P1] = T(4058); f[P5_1] = T(step == 34 ? 4063 : 4062); f[P5_2] = value;
        }
        break;
    }
    case 36: case 37: case 38: case 39: {
        static const int labels[] = {4067, 4059, 4060, 4061};
        const QString ipex = r.read(QStringLiteral("ETHERNET"), QStringLiteral("IPEX"));
        if (Present(ipex)) {
            f[P1] = T(4058); f[P5_1] = T(labels[step - 36]);
            // Steps 36 to 38 show parts 1 to 3 of IPEX as addresses, step 39 shows part 4 as it
            // stands.
            f[P5_2] = step == 39 ? FieldOf(ipex, 4) : Ip(FieldOf(ipex, step - 35));
        }
        break;
    }
    case 40: case 41: case 42: {
        const QString host = r.read(QStringLiteral("ETHERNET"), QStringLiteral("HOST"));
        if (Present(host)) {
            const int n = step - 39;
            f[P1] = T(4058); f[P5_1] = T(4065) + QLatin1Char(' ') + QString::number(n);
            // HOST holds pairs of switch and address: step 40 (n = 1) shows part 2 with part 1 as
            // on or off, step 42 (n = 3) shows part 6 with part 5.
            f[P5_2] = Ip(FieldOf(host, 2 * n)) + QStringLiteral("  /  ") + OnOff(FieldOf(host, 2 * n - 1));
        }
        break;
    }
    default: break;
    }
}

void ChannelHeading(Line& f, int caption)
{
    f[P3_1] = T(caption);
    f[P3_2] = T(7463) + QStringLiteral(" X");
    f[P3_3] = T(7463) + QStringLiteral(" Y");
}

void RbdHeading(Line& f)
{
    const ParameterReportState& s = parameterReportState();
    f[P3_1] = T(2071) + QLatin1Char(' ') + T(5703) + QStringLiteral(" / ") + T(5704);
    // Both texts are built by step 92 of the same program block, so this heading is right only
    // after that step.
    f[P3_2] = s.strRbdState;
    f[P3_3] = s.strBpdState;
}

QString WithUnit(const QString& number, const QString& unit) { return number + QLatin1Char(' ') + unit; }

// Finds the sensor kinds of both channels and leaves them in the state, where steps 53 to 56, 62,
// 63 and 70 pick them up. For X, "1" is NORM with an optional voltage range and "0" is POTI; for
// Y, a stored YPIE means PIEZO, and otherwise YDMS_STATE chooses DMS or NORM. The four texts are
// cleared first because the state still holds those of the program block before; an unknown code
// leaves the kind empty.
void SensorTypeStep(const StepReader& r, Line& f)
{
    ParameterReportState& s = parameterReportState();
    s.strRangeX.clear();
    s.strRangeY.clear();
    s.strSensorX.clear();
    s.strSensorY.clear();
    const QString xnor = r.program("XNOR_STATE");
    if (Present(xnor)) {
        f[P6_1] = T(7453);
        if (xnor == QLatin1String("1")) {
            s.strSensorX = QStringLiteral("NORM");
            f[P6_2] = T(7454);
            const QString volt = r.program("XNOR_VOLT");
            if (Present(volt))
                s.strRangeX = volt + QStringLiteral(" V");
        } else if (xnor == QLatin1String("0")) {
            s.strSensorX = QStringLiteral("POTI");
            f[P6_2] = T(7456);
        }
    }
    const QString ypie = r.program("YPIE");
    if (Present(ypie)) {
        s.strSensorY = QStringLiteral("PIEZO");
        f[P6_1] = T(7453);
        f[P6_3] = T(7678);
        s.strRangeY = fkt_FormatFilterOnlyNumericValue(ypie) + QStringLiteral(" nC");
        return;
    }
    const QString dms = r.program("YDMS_STATE");
    f[P6_1] = T(7453);
    if (dms == QLatin1String("1")) {
        s.strSensorY = QStringLiteral("DMS");
        f[P6_3] = T(7464);
    } else if (dms == QLatin1String("0")) {
        s.strSensorY = QStringLiteral("NORM");
        f[P6_3] = T(7454);
    }
}

// Reads nothing from the file; it prints what step 52 left in the state. X appears only with a
// stored voltage, Y as a fixed 5 V for NORM or as the nC range for PIEZO, and a DMS sensor gets no
// entry here.
void InputRangeStep(Line& f)
{
    const ParameterReportState& s = parameterReportState();
    if (s.strRangeX.size() > 1) {
        f[P6_1] = T(7455);
        f[P6_2] = s.strRangeX;
    }
    if (s.strSensorY == QLatin1String("NORM")) {
        f[P6_1] = T(7455);
        f[P6_3] = QStringLiteral("5 V");
    } else if (s.strSensorY == QLatin1String("PIEZO")) {
        f[P6_1] = T(7455);
        f[P6_3] = s.strRangeY;
    }
}

// X and Y are filled independently, and the label is set by whichever is present. The Y columns
// get a blank first, which the Y value then replaces, so with X alone they hold a blank and not
// the empty text.
void SensorTestStep(const StepReader& r, Line& f, const char* keyX, const char* keyY, int label)
{
    const ParameterReportState& s = parameterReportState();
    const QString x = r.program(keyX);
    if (Present(x)) {
        f[P3_1] = T(7486); f[P3_2] = T(7463) + QStringLiteral(" X"); f[P7_1] = T(label); f[P7_2] = WithUnit(Number(x), s.strUnitX);
    }
    f[P3_3] = QStringLiteral(" ");
    f[P7_3] = QStringLiteral(" ");
    const QString y = r.program(keyY);
    if (Present(y)) {
        f[P3_1] = T(7486); f[P3_3] = T(7463) + QStringLiteral(" Y"); f[P7_1] = T(label); f[P7_3] = WithUnit(Number(y), s.strUnitY);
    }
}

const QString& WindowType(int k)
{
    const ParameterReportState& s = parameterReportState();
    return k == 1 ? s.strWindowType1 : k == 2 ? s.strWindowType2 : s.strWindowType3;
}
// Compares with the word from the file. WindowsStep stores "AUS" for a missing type, so it must
// have run in this block before; an empty type would count as on.
bool WindowOn(int k) { return WindowType(k) != QLatin1String("AUS"); }
Field WindowValueField(int k) { return k == 1 ? P7_2 : k == 2 ? P7_3 : P7_4; }

/// Field `which` (1 X-min, 2 X-max, 3 Y-min, 4 Y-max) of window k's FGRZ.
QString WindowLimit(const QString& fgrz, int which)
{
    std::array<QString, 4> parts;
    fkt_FormatSplit4ParameterToString(fgrz, parts[0], parts[1], parts[2], parts[3]);
    return parts[static_cast<size_t>(which - 1)];
}

// Reads the three window types into the state before anything else, because the heading and the
// later window steps ask WindowOn. With at least one window on, the heads show the type words;
// with all off, the type words go to the value columns instead. The same line then gets the lower
// X limit of the windows that are on, which is why steps 78 to 80 start at the second value of
// FGRZ.
void WindowsStep(const StepReader& r, Line& f)
{
    ParameterReportState& s = parameterReportState();
    QString* types[] = {&s.strWindowType1, &s.strWindowType2, &s.strWindowType3};
    for (int k = 1; k <= 3; ++k) {
        const QString type = r.program(QStringLiteral("FTYP%1").arg(k));
        *types[k - 1] = Present(type) ? type : QStringLiteral("AUS");
    }
    const Field heads[] = {P4_2, P4_3, P4_4};
    if (WindowOn(1) || WindowOn(2) || WindowOn(3)) {
        f[P4_1] = T(7489);
        for (int k = 1; k <= 3; ++k)
            f[heads[k - 1]] = T(7490) + QStringLiteral(" %1: ").arg(k) + Word(WindowType(k));
    } else {
        f[P4_1] = T(7489);
        for (int k = 1; k <= 3; ++k)
            f[heads[k - 1]] = T(7490) + QStringLiteral(" %1 ").arg(k);
        f[P7_1] = T(7602);
        for (int k = 1; k <= 3; ++k)
            f[WindowValueField(k)] = Word(WindowType(k));
    }
    for (int k = 1; k <= 3; ++k) {
        if (!WindowOn(k))
            continue;
        const QString fgrz = r.program(QStringLiteral("FGRZ%1").arg(k));
        if (Present(fgrz)) {
            f[P7_1] = T(7491) + QStringLiteral(" X-") + T(7492);
            f[WindowValueField(k)] = WithUnit(Number(WindowLimit(fgrz, 1)), s.strUnitX);
        }
    }
}

// The argument `which` is the place within FGRZ: 2 is X-max, 3 Y-min, 4 Y-max. For 4 the label is
// " Y-" with text 7493, and the unit is that of Y. A window that is off or has no FGRZ leaves its
// column empty, and with none left the label is missing too.
void WindowLimitStep(const StepReader& r, Line& f, int which)
{
    const ParameterReportState& s = parameterReportState();
    for (int k = 1; k <= 3; ++k) {
        if (!WindowOn(k))
            continue;
        const QString fgrz = r.program(QStringLiteral("FGRZ%1").arg(k));
        if (!Present(fgrz))
            continue;
        const char* label = which == 2 ? " X-" : " Y-";
        f[P7_1] = T(7491) + QLatin1String(label) + T(which == 3 ? 7492 : 7493);
        f[WindowValueField(k)] = WithUnit(Number(WindowLimit(fgrz, which)), which == 2 ? s.strUnitX : s.strUnitY);
    }
}

// DSTX holds two percentages: part 1 belongs to the RBBE column and part 2 to the BPBE column.
// From "10,20" the first column ends in " / 10 %" and the second in " / 20 %". A DSTX of fewer
// than 2 characters leaves the percentages and their label out. Nothing is printed unless step 92
// found the function switched on.
void RbdEvaluationStep(const StepReader& r, Line& f)
{
    const ParameterReportState& s = parameterReportState();
    if (s.strRbdFunction != QLatin1String("1"))
        return;
    const QString dstx = r.program("DSTX");
    const QString rbbe = r.program("RBBE");
    if (Present(rbbe)) {
        RbdHeading(f);
        f[P7_1] = T(2089);
        f[P7_2] = Word(rbbe);
        if (dstx.size() >= 2) {
            f[P7_1] = T(2089) + QStringLiteral(" / ") + T(7593);
            f[P7_2] += QStringLiteral(" / ") + FieldOf(dstx, 1, true) + QStringLiteral(" %");
        }
    }
    const QString bpbe = r.program("BPBE");
    if (Present(bpbe)) {
        RbdHeading(f);
        if (f[P7_1].isEmpty())
            f[P7_1] = T(2089);
        f[P7_3] = Word(bpbe);
        if (dstx.size() >= 2) {
            f[P7_1] = T(2089) + QStringLiteral(" / ") + T(7593);
            f[P7_3] += QStringLiteral(" / ") + FieldOf(dstx, 2, true) + QStringLiteral(" %");
        }
    }
}

void RbdLimitsStep(const StepReader& r, Line& f, int label, int low, int high)
{
    const ParameterReportState& s = parameterReportState();
    if (s.strRbdFunction != QLatin1String("1"))
        return;
    if (r.program("RBBE") != QLatin1String("1") && r.program("BPBE") != QLatin1String("1"))
        return;
    RbdHeading(f);
    // Two of the four stored limits are chosen by low and high: step 95 takes parts 1 and 4, step
    // 96 parts 2 and 3. For "0.1,0.2,0.3,0.4" step 95 shows the first and last value, step 96 the
    // two between.
    auto limits = [&](const QString& value) {
        return WithUnit(StoredNumber(FieldOf(value, low)), s.strUnitX) + QStringLiteral(" / ")
            + WithUnit(StoredNumber(FieldOf(value, high)), s.strUnitX);
    };
    const QString rbgr = r.program("RBGR");
    if (Present(rbgr)) {
        f[P7_1] = T(2174) + QLatin1Char(' ') + T(label);
        f[P7_2] = limits(rbgr);
    }
    const QString bpgr = r.program("BPGR");
    if (Present(bpgr)) {
        f[P7_1] = T(2174) + QLatin1Char(' ') + T(label);
        f[P7_3] = limits(bpgr);
    }
}

void SwitchPointStep(const StepReader& r, Line& f, const char* key, const char* name)
{
    const ParameterReportState& s = parameterReportState();
    const QString value = r.program(key);
    if (value.size() < 2)
        return;
    f[P4_1] = T(7497); f[P4_2] = T(7498); f[P4_3] = T(7499); f[P4_4] = T(7500);
    QString channel;
    float number = 0.0F;
    QString reference;
    // One stored text yields channel, number and reference; the channel then decides the unit,
    // with anything but "X" taken as Y.
    fkt_DataSplitSwitchPointParam(value, channel, number, reference);
    f[P7_1] = QLatin1String(name);
    f[P7_2] = channel;
    f[P7_3] = WithUnit(fkt_FormatSngToStr(number, true, false, false, false, false),
                       channel == QLatin1String("X") ? s.strUnitX : s.strUnitY);
    f[P7_4] = Word(reference);
}

void MenuStep(const StepReader& r, Line& f, int first, int last)
{
    const Field targets[] = {P7_2, P7_3, P7_4};
    for (int m = first; m <= last; ++m) {
        const QString value = r.program(QStringLiteral("MFRE_MESS%1").arg(m));
        if (!Present(value))
            continue;
        f[P2] = T(7501) + QLatin1Char(' ') + T(7502);
        if (first == 1)
            f[P7_1] = T(7501);
        // Three entries fit a line: entry 4 goes to P7_2 again ((4 - 1) % 3 = 0) and entry 8 to
        // P7_3. A range longer than three would overwrite columns.
        f[targets[(m - 1) % 3]] = QStringLiteral("M %1: ").arg(m) + OnOff(value);
    }
}

QString ProgramTitle()
{
    return T(7448) + QLatin1Char(' ') + QString::number(parameterReportState().intProgramNo);
}

/// A head line of one value.
void SimpleLine(const StepReader& r, Line& f, const char* key, int label, int length = 50)
{
    const QString value = r.program(key, length);
    if (Present(value)) {
        f[P1] = ProgramTitle(); f[P5_1] = T(label); f[P5_2] = value;
    }
}

/// A line of an X and a Y value: the Y key decides, the X key is read without a test.
void PairLine(const StepReader& r, Line& f, const char* keyX, const char* keyY, int label,
              const std::function<QString(const QString&)>& form)
{
    const QString x = r.program(keyX);
    const QString y = r.program(keyY);
    if (Present(y)) {
        f[P6_1] = T(label); f[P6_2] = form(x); f[P6_3] = form(y);
    }
}

/// The program's head: date, signature, name, description, user units and units.
void ProgramHeadStep(int step, const StepReader& r, Line& f)
{
    ParameterReportState& s = parameterReportState();
    switch (step) {
    case 46: SimpleLine(r, f, "DATE", 7428); break;
    case 47: f[P1] = ProgramTitle(); f[P5_1] = T(7568); f[P5_2] = SignatureText(); break;
    case 48: SimpleLine(r, f, "PNAM", 7449); break;
    case 49: SimpleLine(r, f, "MpDescription", 7603, 257); break;
    case 50:
        s.strUserUnitX = r.program("BDEX");
        s.strUserUnitY = r.program("BDEY");
        if (Present(s.strUserUnitY)) {
            f[P1] = ProgramTitle(); ChannelHeading(f, 7451);
            f[P6_1] = T(7450); f[P6_2] = s.strUserUnitX; f[P6_3] = s.strUserUnitY;
        }
        break;
    case 51: {
        const QString einx = r.program("EINX");
        const QString einy = r.program("EINY");
        if (Present(einy)) {
            f[P1] = ProgramTitle(); ChannelHeading(f, 7451);
            f[P6_1] = T(7452);
            // The unit texts stay in the state and are put behind the numbers of the later steps,
            // so step 51 has to come ahead of them; it needs the user units of step 50 in turn.
            s.strUnitX = fkt_DataGetUnitText(CInt(einx), QStringLiteral("X"), s.strUserUnitX);
            f[P6_2] = s.strUnitX;
            s.strUnitY = fkt_DataGetUnitText(CInt(einy), QStringLiteral("Y"), s.strUserUnitY);
            f[P6_3] = s.strUnitY;
        }
        break;
    }
    default: break;
    }
}

/// The channels: sensors, inversion, transmitter, filter, scale and calibration.
void ProgramChannelStep(int step, const StepReader& r, Line& f)
{
    ParameterReportState& s = parameterReportState();
    switch (step) {
    case 52: SensorTypeStep(r, f); break;
    case 53: InputRangeStep(f); break;
    case 54: {
        // Steps 54 to 56 print only for a DMS sensor that step 52 found on Y; X has no entry in
        // them.
        if (s.strSensorY != QLatin1String("DMS"))
            break;
        const QString value = r.program("YDMS_EXCITATION");
        if (Present(value)) {
            f[P6_1] = T(7465);
            f[P6_3] = (value == QLatin1String("2.5") ? CFormat(2.5, 1, false) : value) + QStringLiteral(" V");
        }
        break;
    }
    case 55: {
        if (s.strSensorY != QLatin1String("DMS"))
            break;
        const QString value = r.program("YDMS_RATING");
        if (Present(value)) {
            f[P6_1] = T(7466); f[P6_3] = Number(value) + QStringLiteral(" mV/V");
        }
        break;
    }
    case 56: {
        if (s.strSensorY != QLatin1String("DMS"))
            break;
        const QString end = r.program("YDMS_END");
        const QString use = r.program("YDMS_USE");
        if (Present(end)) {
            f[P6_1] = T(7467); f[P6_3] = WithUnit(Number(end), s.strUnitY);
            if (Present(use)) {
                f[P6_1] = T(7467) + QStringLiteral(" / ") + T(7468);
                f[P6_3] = WithUnit(Number(end), s.strUnitY) + QStringLiteral(" / ") + WithUnit(Number(use), s.strUnitY);
            }
        }
        break;
    }
    case 57: PairLine(r, f, "INVX", "INVY", 7457, OnOff); break;
    case 58: PairLine(r, f, "TRAX", "TRAY", 7607, OnOff); break;
    case 59: PairLine(r, f, "FILX", "FILY", 7458, [](const QString& v) { return v; }); break;
    case 60: case 61: {
        const QString x = r.program("SKAX");
        const QString y = r.program("SKAY");
        if (Present(y)) {
            const int which = step - 59;
            f[P6_1] = T(step == 60 ? 7459 : 7460);
            f[P6_2] = WithUnit(PairValue(x, which), s.strUnitX);
            f[P6_3] = WithUnit(PairValue(y, which), s.strUnitY);
        }
        break;
    }
    case 62: case 63: {
        const QString x = r.program("KALX");
        const QString y = r.program("KALY");
        if (Present(y)) {
            const int which = step - 61;
            // Calibration values are shown in the sensor's electrical unit, not in the units of
            // step 51. X is in volts throughout; Y falls to nC for any kind other than DMS and
            // NORM, an unknown one included.
            const QString unitY = s.strSensorY == QLatin1String("DMS")    ? QStringLiteral("mV/V")
                                  : s.strSensorY == QLatin1String("NORM") ? QStringLiteral("V")
                                                                          : QStringLiteral("nC");
            f[P6_1] = T(step == 62 ? 7461 : 7462);
            f[P6_2] = PairValue(x, which) + QStringLiteral(" V");
            f[P6_3] = WithUnit(PairValue(y, which), unitY);
        }
        break;
    }
    default: break;
    }
}

/// The measuring mode: function, raster, reference, end point, tare and start.
void ProgramMeasuringStep(int step, const StepReader& r, Line& f)
{
    ParameterReportState& s = parameterReportState();
    switch (step) {
    case 65: {
        const QString value = r.program("MFKT");
        if (Present(value)) {
            f[P2] = T(7469); f[P9_1] = T(7470); f[P9_2] = Word(value);
            // From here on strRangeX has another use: the input range was printed by step 53, and
            // the field now carries the word of the measuring function to step 66.
            s.strRangeX = f[P9_2];
        }
        break;
    }
    case 66: {
        const QString value = r.program("RAST");
        if (Present(value)) {
            f[P2] = T(7469); f[P9_1] = T(7471);
            // Looks for a T, capital or small, in the translated word of step 65, not in the
            // stored code. With one, the raster gets text 7472 as its unit, else the X unit.
            f[P9_2] = WithUnit(Number(value), s.strRangeX.toUpper().contains(QLatin1Char('T')) ? T(7472) : s.strUnitX);
        }
        break;
    }
    case 68: {
        const QString bzug = r.program("BZUG");
        const QString trgp = r.program("TRGP");
        if (Present(bzug)) {
            f[P2] = T(7469); f[P6_1] = T(7474); f[P6_2] = Word(bzug);
            // Three spellings of the trigger reference are accepted; for these a stored TRGP joins
            // the line, in the Y unit.
            const bool trigger = bzug == QLatin1String("TRIG") || bzug == QLatin1String("TRIGGER") || bzug == QLatin1String("TRI");
            if (trigger && Present(trgp)) {
                f[P6_1] = f[P6_1] + QStringLiteral(" / ") + T(7473);
                f[P6_3] = WithUnit(Number(trgp), s.strUnitY);
            }
        }
        break;
    }
    case 69: {
        const QString value = r.program("UKPT");
        if (Present(value)) {
            f[P2] = T(7469); f[P9_1] = T(7475); f[P9_2] = Word(value);
        }
        break;
    }
    case 70:
        // A piezo sensor on Y tares on X whatever STAR holds.
        if (s.strSensorY == QLatin1String("PIEZO")) {
            f[P2] = T(7469); f[P9_1] = T(7476); f[P9_2] = QStringLiteral("X");
        } else {
            const QString value = r.program("STAR");
            if (Present(value)) {
                f[P2] = T(7469); f[P9_1] = T(7476); f[P9_2] = value;
            }
        }
        break;
    case 71:
        s.strStartMode = r.program("STMD");
        if (Present(s.strStartMode)) {
            f[P2] = T(7469); f[P9_1] = T(7477); f[P9_2] = Word(s.strStartMode);
        }
        break;
    case 72: {
        // The start mode comes from step 71. INTERNX reads STSP and uses the X unit, INTERNY reads
        // STSY and uses the Y unit; for other modes the line stays empty.
        const bool onX = s.strStartMode == QLatin1String("INTERNX");
        if (!onX && s.strStartMode != QLatin1String("INTERNY"))
            break;
        const QString value = r.program(onX ? "STSP" : "STSY");
        if (Present(value)) {
            const QString unit = onX ? s.strUnitX : s.strUnitY;
            f[P2] = T(7469); f[P6_1] = T(7478) + QStringLiteral(" / ") + T(7479);
            f[P6_2] = WithUnit(PairValue(value, 1), unit);
            f[P6_3] = WithUnit(PairValue(value, 2), unit);
        }
        break;
    }
    default: break;
    }
}

/// The sensor test and the evaluation windows.
void ProgramWindowStep(int step, const StepReader& r, Line& f)
{
    switch (step) {
    case 74: SensorTestStep(r, f, "STWX", "STWY", 7499); break;
    case 75: SensorTestStep(r, f, "STTX", "STTY", 7488); break;
    case 77: WindowsStep(r, f); break;
    case 78: WindowLimitStep(r, f, 2); break;
    case 79: WindowLimitStep(r, f, 3); break;
    case 80: WindowLimitStep(r, f, 4); break;
    case 81:
        for (int k = 1; k <= 3; ++k) {
            if (!WindowOn(k))
                continue;
            const QString entry = r.program(QStringLiteral("FEIN%1").arg(k));
            const QString exit = r.program(QStringLiteral("FAUS%1").arg(k));
            f[P7_1] = T(7495) + QStringLiteral(" / ") + T(7496);
            // An ONLINE window shows fixed sides, LINKS for entry and RECHTS for exit; its stored
            // FEIN and FAUS are read but not printed.
            f[WindowValueField(k)] = WindowType(k) == QLatin1String("ONLINE")
                                         ? Word(QStringLiteral("LINKS")) + QStringLiteral(" / ") + Word(QStringLiteral("RECHTS"))
                                         : Word(entry) + QStringLiteral(" / ") + Word(exit);
        }
        break;
    case 82: {
        const QString fstx = r.program("FSTX");
        if (!Present(fstx))
            break;
        std::array<QString, 4> parts;
        fkt_FormatSplit4ParameterToString(fstx, parts[0], parts[1], parts[2], parts[3]);
        for (int k = 1; k <= 3; ++k) {
            if (!WindowOn(k))
                continue;
            f[P7_1] = T(7593);
            // Part k of FSTX belongs to window k: "5,10,15,0" gives window 2 the text "10 %". The
            // fourth part is not used.
            f[WindowValueField(k)] = parts[static_cast<size_t>(k - 1)] + QStringLiteral(" %");
        }
        break;
    }
    default: break;
    }
}

/// The envelope, its trend and the clinch switch.
void ProgramEnvelopeStep(int step, const StepReader& r, Line& f)
{
    ParameterReportState& s = parameterReportState();
    switch (step) {
    case 84: {
        // Stored before the test below, because steps 85 to 87 need the switch even when HDEY is
        // missing.
        s.strEnvelope = r.program("HKRV");
        const QString hdey = r.program("HDEY");
        if (!Present(hdey))
            break;
        if (s.strEnvelope == QLatin1String("1")) {
            f[P3_1] = T(7589); f[P3_2] = OnOff(s.strEnvelope); f[P3_3] = QStringLiteral(" ");
            f[P9_1] = T(7590); f[P9_2] = WithUnit(Number(hdey), s.strUnitY);
        } else if (s.strEnvelope == QLatin1String("0")) {
            f[P3_1] = T(7589); f[P3_2] = QStringLiteral(" "); f[P3_3] = QStringLiteral(" ");
            f[P9_1] = T(7602); f[P9_2] = OnOff(s.strEnvelope);
        }
        break;
    }
    case 85: {
        const QString hxgr = r.program("HXGR");
        if (s.strEnvelope != QLatin1String("1") || !Present(hxgr))
            break;
        std::array<QString, 4> parts;
        fkt_FormatSplit4ParameterToString(hxgr, parts[0], parts[1], parts[2], parts[3]);
        f[P3_1] = T(7589); f[P3_2] = OnOff(s.strEnvelope); f[P3_3] = QStringLiteral(" ");
        f[P6_1] = T(7591) + QStringLiteral(" / ") + T(7592);
        f[P6_2] = WithUnit(Number(parts[0]), s.strUnitX);
        f[P6_3] = WithUnit(Number(parts[1]), s.strUnitX);
        break;
    }
    case 86: {
        const QString hstx = r.program("HSTX");
        if (s.strEnvelope == QLatin1String("1") && Present(hstx)) {
            f[P9_1] = T(7593); f[P9_2] = hstx + QStringLiteral(" %");
        }
        break;
    }
    case 87:
        // Stored even when the envelope is off, since steps 88 and 89 test the trend alone and do
        // not look at the envelope switch.
        s.strTrend = r.program("TREN");
        if (s.strEnvelope == QLatin1String("1") && Present(s.strTrend)) {
            const QString& t = s.strTrend;
            auto is = [&t](std::initializer_list<const char*> values) {
                for (const char* v : values)
                    if (t == QLatin1String(v))
                        return true;
                return false;
            };
            // The code stands for three on/off words: 0 is off, off, off; 2 is on, on, off; 3 is
            // on, off, on; 4 is on, off, off. Code 1 and any other text give on three times.
            const QString a = is({"0"}) ? OffWord() : OnWord();
            const QString b = is({"0", "3", "4"}) ? OffWord() : OnWord();
            const QString c = is({"0", "2", "4"}) ? OffWord() : OnWord();
            const QString gap = QStringLiteral(" ;    ");
            f[P9_1] = T(7595);
            f[P9_2] = T(2313) + QStringLiteral(": ") + a + gap + T(2314) + QStringLiteral(": ") + b + gap + T(2315)
                      + QStringLiteral(": ") + c;
        }
        break;
    case 88: {
        const QString tdey = r.program("TDEY");
        const QString tgew = r.program("TGEW");
        if (s.strTrend == QLatin1String("0") || !Present(tdey))
            break;
        f[P6_1] = T(7596); f[P6_2] = WithUnit(Number(tdey), s.strUnitY);
        if (Present(tgew)) {
            f[P6_1] = T(7596) + QStringLiteral(" / ") + T(7597);
            const int16_t index = CInt(tgew);
            // The index is turned into its weight and both are printed: if index 3 has the weight
            // 8, the text reads "1/8  (3)".
            f[P6_3] = QStringLiteral("1/") + QString::number(fkt_HkGetTrendWeight(index)) + QStringLiteral("  (") + tgew
                      + QLatin1Char(')');
        }
        break;
    }
    case 89: {
        const QString tstx = r.program("TSTX");
        if (s.strTrend != QLatin1String("0") && Present(tstx)) {
            f[P9_1] = T(7598); f[P9_2] = tstx + QStringLiteral(" %");
        }
        break;
    }
    case 90:
        s.strEnvelope = r.program("HKRV", 5);
        s.strClinch = r.program("CLIN", 5);
        if (s.strEnvelope == QLatin1String("1") && s.strClinch == QLatin1String("1")) {
            f[P9_1] = T(7599); f[P9_2] = OnOff(s.strClinch);
        }
        break;
    default: break;
    }
}

/// The clinch thickness evaluation.
void ProgramRbdStep(int step, const StepReader& r, Line& f)
{
    ParameterReportState& s = parameterReportState();
    switch (step) {
    case 92: {
        s.strRbdFunction = r.program("FRBD", 5);
        // The program's own FRBD wins; the one in [COMMON] counts only when the program has none.
        // Steps 93 to 97 print nothing unless the result is "1".
        if (s.strRbdFunction.isEmpty())
            s.strRbdFunction = r.common("FRBD", 5);
        if (s.strRbdFunction != QLatin1String("1"))
            break;
        const QString rbfu = r.program("RBFU", 5);
        const QString bpfu = r.program("BPFU", 5);
        f[P3_1] = T(2071) + QLatin1Char(' ') + T(5703) + QStringLiteral(" / ") + T(5704);
        f[P3_2] = T(5703);
        f[P3_3] = T(5704);
        // Anything but "1" is shown with the word for "0". The two texts are kept because
        // RbdHeading repeats them on the lines of steps 93 to 97.
        s.strRbdState = T(5703) + QStringLiteral(": ") + Word(rbfu == QLatin1String("1") ? rbfu : QStringLiteral("0"));
        s.strBpdState = T(5704) + QStringLiteral(": ") + Word(bpfu == QLatin1String("1") ? bpfu : QStringLiteral("0"));
        break;
    }
    case 93: {
        const QString rbwe = r.program("RBWE");
        const QString bpwe = r.program("BPWE");
        if (s.strRbdFunction != QLatin1String("1") || !Present(rbwe))
            break;
        RbdHeading(f);
        f[P7_1] = T(5706); f[P7_2] = WithUnit(StoredNumber(rbwe), s.strUnitX);
        if (Present(bpwe))
            f[P7_3] = WithUnit(StoredNumber(bpwe), s.strUnitX);
        break;
    }
    case 94: RbdEvaluationStep(r, f); break;
    case 95: RbdLimitsStep(r, f, 2154, 1, 4); break;
    case 96: RbdLimitsStep(r, f, 2155, 2, 3); break;
    case 97: {
        if (s.strRbdFunction != QLatin1String("1"))
            break;
        const QString rbdk = r.program("RBDK", 5);
        const QString bpys = r.program("BPYS");
        if (Present(rbdk)) {
            RbdHeading(f); f[P7_1] = T(5712); f[P7_2] = rbdk;
        }
        if (Present(bpys)) {
            RbdHeading(f);
            // Both labels share one column: with RBDK present as well they are joined by " | ",
            // otherwise the BPYS label stands alone.
            f[P7_1] = f[P7_1].isEmpty() ? T(5713) : f[P7_1] + QStringLiteral(" | ") + T(5713);
            f[P7_3] = WithUnit(TwoDecimals(bpys), s.strUnitY);
        }
        break;
    }
    default: break;
    }
}

/// The switch points, the measuring menu and the data reduction.
void ProgramSwitchingStep(int step, const StepReader& r, Line& f)
{
    switch (step) {
    case 100: SwitchPointStep(r, f, "SCHA", "S1"); break;
    case 101: SwitchPointStep(r, f, "SCHB", "S2"); break;
    case 103: MenuStep(r, f, 1, 3); break;
    case 104: MenuStep(r, f, 4, 6); break;
    case 105: MenuStep(r, f, 7, 8); break;
    case 113: {
        const QString mred = r.program("MRED");
        if (Present(mred)) {
            f[P2] = T(2041); f[P9_1] = T(7606) + QStringLiteral(" (") + T(3073) + QLatin1Char(')');
            f[P9_2] = mred == QLatin1String("1") ? T(8111) : Filled(8112, mred);
        }
        break;
    }
    default: break;
    }
}

// Expects the step as if it lay in the first program block; the caller takes the block's distance
// off. The upper bounds must fit the cases of the group functions, since a step sent to the wrong
// group falls to its default and prints nothing. The unused numbers between the groups, such as
// 64, 73 or 83, are sent on as well and give an empty line.
void ProgramStep(int step, const StepReader& r, Line& f)
{
    if (step <= 51)
        ProgramHeadStep(step, r, f);
    else if (step <= 63)
        ProgramChannelStep(step, r, f);
    else if (step <= 72)
        ProgramMeasuringStep(step, r, f);
    else if (step <= 82)
        ProgramWindowStep(step, r, f);
    else if (step <= 90)
        ProgramEnvelopeStep(step, r, f);
    else if (step <= 97)
        ProgramRbdStep(step, r, f);
    else
        ProgramSwitchingStep(step, r, f);
}

// The basic settings count like a program here, and since each chosen entry begins a page, the sum
// is printed as the page count.
int ChosenCount()
{
    int count = 0;
    for (int16_t chosen : parameterPrintout().intPrintoutSelection)
        count += chosen != 0 ? 1 : 0;
    return count;
}

bool Chosen(int index) { return parameterPrintout().intPrintoutSelection[static_cast<size_t>(index)] != 0; }

// Defined at step 1 only; the later steps define fields. A refusal at any of these skips the rest
// and ends the definer.
void PageVariables(ReportEngine& engine, const QString& file)
{
    ReportDefinePictureFile(engine, QStringLiteral("Z_LOGO"), fkt_FileGetReportLogo());
    ReportDefineVariable(engine, QStringLiteral("T_HEADER"), Filled(7424, Kind()));
    ReportDefineVariable(engine, QStringLiteral("T_FOOTNOTETEXT"), appSettings().strFootnoteText);
    ReportDefineVariable(engine, QStringLiteral("T_PAGE"), T(6805));
    ReportDefineVariable(engine, QStringLiteral("T_PAGE_OF"), T(6806));
    ReportDefineVariable(engine, QStringLiteral("T_PAGE_COUNT"), QString::number(ChosenCount()));
    ReportDefineVariable(engine, QStringLiteral("T_COMPANY_NAME"), appSettings().strCompany);
    ReportDefineVariable(engine, QStringLiteral("T_TORMELLE"), appPaths().strProductTitle);
    ReportDefineVariable(engine, QStringLiteral("T_TORMELLE_VERSION"), ReportVersionText());
    ReportDefineVariable(engine, QStringLiteral("T_FILE_NAME"), fkt_FileCompactPath(file, 60));
    ReportDefineVariable(engine, QStringLiteral("T_DATE"), ReportDateTimeText());
}

}  // namespace

// Called at the first step of a program block to find the next chosen program, this block's own
// included. It moves the step to that program's block start, so the job's increment leads to the
// first line of it, and sets number and section. The result says whether a new page is due.
// Example: only programs 2 and 5 are chosen and block 3 starts; entry 2 was printed, so the result
// is true and the step jumps to block 5.
bool fkt_ReportGetNextProgram(int16_t& intStep, int16_t& intProgramNo, QString& strSection)
{
    const int offset = intStep - kParameterStepFirstBlock;
    // A step that is no block start, or lies beyond block 7, leaves step, number and section
    // untouched.
    if (offset < 0 || offset % kParameterStepsPerBlock != 0 || offset / kParameterStepsPerBlock > 7)
        return false;
    const int m = offset / kParameterStepsPerBlock;
    strSection.clear();
    // True when the entry just before this block was chosen and so has used the page. In a job run
    // from step 1 it is false only at block 0 without the basic settings, where the page begun by
    // step 1 is still free.
    const bool pageBefore = Chosen(m == 0 ? kPrintEntryBasicSettings : m - 1);
    for (int n = m; n <= 7; ++n) {
        if (Chosen(n)) {
            intStep = static_cast<int16_t>(kParameterStepFirstBlock + kParameterStepsPerBlock * n);
            intProgramNo = static_cast<int16_t>(n);
            strSection = QStringLiteral("PROGRAM") + QString::number(n);
            return pageBefore;
        }
    }
    // Nothing is left to print: the caller sees the last step in the same call and sets the
    // finished flag.
    intStep = kParameterStepLast;
    return false;
}

int16_t fkt_ReportPrintoutParameter(const QString& strFile, int16_t& intStep, int32_t& lngPercent, int32_t& lngFinished)
{
    return RunReportDefiner(kProcName, lngFinished, [&] {
        ReportEngine& engine = reportEngine();
        ParameterReportState& state = parameterReportState();
        const StepReader reader(strFile);
        Line fields;
        lngPercent = ReportPercent(intStep, kParameterStepLast);
        // The branches go by the step as it came in, while intStep may be moved on by them.
        const int step = intStep;
        // The job comes here twice, in its declaring call and again in the first loop pass, so
        // this branch must bear repetition.
        if (step == 1) {
            // Each job starts from an empty state and reads the file as it is now.
            resetParameterReportState();
            IniEngine::instance().invalidate(strFile);
            PageVariables(engine, strFile);
            engine.printPageObjects();
        } else if (step == 2) {
            // Without the basic settings the step jumps to 44, and the job's increment leads to
            // 45, past the basic part.
            if (!Chosen(kPrintEntryBasicSettings))
                intStep = 44;
        } else if (step >= 3 && step <= 44) {
            BasicStep(step, reader, fields);
        } else if (step >= kParameterStepFirstBlock && step < kParameterStepFirstBlock + 8 * kParameterStepsPerBlock) {
            // Each block is folded onto the first, so one set of step code serves eight programs:
            // the same offset means the same line, and strSection tells which program is read.
            // Offset 0 prints no program line but looks for the next program.
            const int offset = (step - kParameterStepFirstBlock) % kParameterStepsPerBlock;
            if (offset == 0) {
                if (fkt_ReportGetNextProgram(intStep, state.intProgramNo, state.strSection))
                    engine.printPageObjects();
            } else {
                ProgramStep(kParameterStepFirstBlock + offset, reader, fields);
            }
        }
        // Fields left empty by the step are defined too, so a column does not keep the text of the
        // line before.
        for (size_t i = 0; i < fields.size(); ++i)
            ReportDefineField(engine, QLatin1String(kParameterLineFields[i]), fields[i]);
        if (intStep >= kParameterStepLast)
            lngFinished = 1;
    });
}

namespace {

QString ParameterFile()
{
    if (fkt_SystemIsFormLoaded(QString::fromLatin1(kFormName)) != 0)
        return ReportControlText(QString::fromLatin1(kFormName), QStringLiteral("labFullFilename"));
    return parameterPrintout().labFullFilename;
}

ReportJobMember ParameterMember()
{
    ReportJobMember member;
    member.templateName = QStringLiteral("Parameter.lst");
    member.definer = [](int32_t& page, int32_t& percentage, int32_t& finished) -> int16_t {
        // The job's page is the step here. It is written back after the call, so a jump made by
        // the definer reaches the loop, which then adds 1.
        auto step = static_cast<int16_t>(page);
        QString file;
        // Reading the caption can raise, so it gets its own definer run: a failure is reported and
        // sets the finished flag before a step is tried.
        const int16_t result = RunReportDefiner(kProcName, finished, [&] { file = ParameterFile(); });
        if (result == 0)
            return result;
        const int16_t done = fkt_ReportPrintoutParameter(file, step, percentage, finished);
        page = step;
        return done;
    };
    member.title = fkt_SystemGetText(kTextParameterPrintTitle);
    member.designerTitle = fkt_SystemGetText(kTextParameterDesignerTitle);
    member.destinationValue = QString::fromLatin1(kValueParameterDestination);
    member.procName = QStringLiteral("fkt_ReportPrintoutParameterExt");
    member.tableLineErrorEnds = true;
    return member;
}

}  // namespace

int32_t fkt_ReportPrintoutParameterExt(QWidget* parent) { return fkt_ReportRunJob(ParameterMember(), parent); }

void sub_ReportParameterDesigner(QWidget* parent) { sub_ReportOpenDesigner(ParameterMember(), parent); }

}  // namespace tormelle
