#include "measmode/modMeasureRead.h"

#include "evaluation/modHkBandUtil.h"
#include "evaluation/modRbd.h"
#include "link/modCurveCodec.h"
#include "link/modLinkResults.h"
#include "link/modMeasArrays.h"
#include "link/modSerialCommand.h"
#include "link/modSerialRead.h"
#include "measmode/modMeasMessages.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modFormatTransfer.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modText.h"

#include <QStringList>
#include <array>

namespace tormelle {

namespace {

const QString kComma = QStringLiteral(",");

bool firmwareAtLeast(int32_t version, int16_t slot) { return fkt_ToolsIsDeviceVersionValid(version, slot) == kTrue; }

/// The query, asked once more when the answer came with a block-check error (within a cycle fetch
/// and the start of measurement mode the command layer asks again itself, after any transfer error).
int16_t queryWithResend(int16_t slot, const QString& query, QString& answer)
{
    int16_t status = fkt_SerialSendQuery(slot, query, answer, kTrue);
    if (status == kLinkBlockCheckError && !LinkTransferRepeats::active())
        status = fkt_SerialSendQuery(slot, query, answer, kTrue);
    return status;
}

QString numericOnly(const QString& text) { return fkt_FormatFilterOnlyNumericValue(text); }

/// A scaled curve value as the displays show it: four significant figures (a time axis four
/// decimals), rounded first, read back.
float displayRounded(float value, bool fourDecimals)
{
    return static_cast<float>(Val(fkt_FormatSngToStr(value, !fourDecimals, true, true, false, fourDecimals)));
}

/// A field of the plain hexadecimal curve as a 16-bit two's-complement value; anything but one to
/// four hexadecimal figures raises type mismatch.
int16_t hexItem16(const QString& item)
{
    const QString t = item.trimmed();
    bool ok = false;
    const uint value = t.toUInt(&ok, 16);
    if (!ok || t.isEmpty() || value > 0xFFFF)
        RaiseRuntimeError(kErrTypeMismatch);
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

/// Trapped conversion failures of a reader become -1; with `report` the error reporter hears of it.
template <typename F>
int16_t convertingReader(const char* name, bool report, F&& body)
{
    TrapOptions options = report ? TrapOptions{} : SilentTrap();
    return TrapErrors<int16_t>(name, -1, std::forward<F>(body), options);
}

}  // namespace

namespace {

/// A plain decimal field: blanks around an optional sign and one to fifteen figures with at most one
/// point. Its value is the decimal rounded once to a double, as the general reading gives it: the
/// figures as an integer are exact (below 2^53), and so is a power of ten up to 10^15, so that the one
/// division is the only rounding. False for any other field, which then takes the general reading.
bool readPlainDecimal(QStringView field, double& value)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const char16_t* p = field.utf16();
    const char16_t* end = p + field.size();
    while (p < end && blank(*p))
        ++p;
    while (end > p && blank(end[-1]))
        --end;
    bool negative = false;
    if (p < end && (*p == u'-' || *p == u'+')) {
        negative = *p == u'-';
        ++p;
    }
    uint64_t figures = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (c >= u'0' && c <= u'9') {
            if (++count > 15)
                return false;
            figures = figures * 10 + static_cast<uint64_t>(c - u'0');
            if (point)
                ++decimals;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (count == 0)
        return false;
    const double magnitude = static_cast<double>(figures) / kPowersOfTen[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

/// The number of an answer field: Val of the trimmed field, which must be numeric and no "&" constant
/// (type mismatch otherwise).
double answerNumber(const QString& field)
{
    double value = 0.0;
    if (readPlainDecimal(field, value))
        return value;
    const QString t = field.trimmed();
    if (!IsNumeric(t) || t.startsWith(QLatin1Char('&')))
        RaiseRuntimeError(kErrTypeMismatch);
    return Val(t);
}

}  // namespace

float AnswerSingle(const QString& field) { return CSng(answerNumber(field)); }

int16_t AnswerInt(const QString& field) { return CInt(answerNumber(field)); }

uint8_t AnswerByte(const QString& field) { return CByte(answerNumber(field)); }

// ---- General data ----------------------------------------------------------------------------------

namespace {

/// The switch-on counter of the station compared with the one remembered while measurement mode
/// runs; a change is reported, the new counter remembered.
void checkSwitchOnCounter(int16_t station, const QString& answer)
{
    if (!IsNumeric(answer.trimmed()))
        RaiseRuntimeError(kErrTypeMismatch);
    const int32_t counter = CLng(Val(answer));
    MeasStationState& st = measStationState();
    if (appState().intMeasState == kMeasNotActive || !st.arrEizaCounter.isAllocated()
        || station > st.arrEizaCounter.ubound() || station < 0)
        return;
    const int32_t remembered = st.arrEizaCounter(station);
    if (remembered >= 0 && remembered != counter)
        sub_MeasAddMessage(station, kMessageSwitchedOff,
                           fkt_SystemGetText(9176) + QStringLiteral(" (") + QString::number(remembered)
                               + QStringLiteral(" / ") + QString::number(counter) + QStringLiteral(")."));
    st.arrEizaCounter(station) = counter;
}

/// Whether the last curve read came whole (MeasureCurveReadWhole).
bool& curveReadWhole()
{
    static bool whole = false;
    return whole;
}

}  // namespace

bool MeasureStationRestarted(int16_t slot, int16_t station)
{
    if (!firmwareAtLeast(201001, slot) || station < 0)
        return false;
    QString answer;
    if (fkt_SerialSendQuery(slot, QStringLiteral("EIZA?"), answer, kTrue) != kLinkDone || !IsNumeric(answer.trimmed()))
        return false;
    MeasStationState& st = measStationState();
    if (!st.arrEizaCounter.isAllocated() || station > st.arrEizaCounter.ubound())
        return false;
    const int32_t remembered = st.arrEizaCounter(station);
    return TrapErrors<bool>("MeasureStationRestarted", false, [&] {
        checkSwitchOnCounter(station, answer);
        return remembered >= 0 && st.arrEizaCounter(station) != remembered;
    }, SilentTrap());
}

bool MeasureCurveReadWhole() { return curveReadWhole(); }

int16_t fkt_MeasureReadMeasData(int16_t slot, int16_t report, int16_t station)
{
    return convertingReader("fkt_MeasureReadMeasData", report == kTrue, [&]() -> int16_t {
        MeasCycleData& cycle = measCycleData();
        cycle.strOverX.clear();
        cycle.strOverY.clear();
        cycle.bytMeasOver = 0;
        cycle.intPointCount = 0;
        QString answer;
        if (firmwareAtLeast(200402, slot)) {
            int16_t status = fkt_SerialSendQuery(slot, QStringLiteral("MALL?"), answer, kTrue);
            if (status != kLinkDone)
                return status;
            // Every field is converted before any is stored: a broken answer leaves the cycle data
            // as it was (and fails the read).
            const QStringList f = answer.split(kComma);
            auto has = [&](int n) { return f.size() >= n; };
            auto field = [&](int n) { return f.at(n - 1); };
            // Only the fields of the answer are taken aside (not the whole cycle with its curves).
            struct GeneralFields {
                QString unitX, unitY;
                float mx, my, kx, ky;
                int16_t pointCount;
                QString pieceCounter, nioCounter, result;
                std::array<float, 12> akrv;
                QString overX, overY;
                uint8_t measOver;
            } next{cycle.strUnitX, cycle.strUnitY, cycle.sngMx, cycle.sngMy, cycle.sngKx,
                   cycle.sngKy, cycle.intPointCount, cycle.strPieceCounter, cycle.strNioCounter,
                   cycle.strResult, cycle.sngAkrv, cycle.strOverX, cycle.strOverY, cycle.bytMeasOver};
            if (has(1))
                next.unitX = field(1);
            if (has(2))
                next.unitY = field(2);
            if (has(3))
                next.mx = AnswerSingle(field(3));
            if (has(4))
                next.my = AnswerSingle(field(4));
            if (has(5))
                next.kx = AnswerSingle(field(5));
            if (has(6))
                next.ky = AnswerSingle(field(6));
            if (has(7))
                next.pointCount = AnswerInt(field(7));
            if (has(8))
                next.pieceCounter = field(8);
            if (has(9))
                next.nioCounter = field(9);
            if (has(10))
                next.result = field(10);
            for (int i = 0; i < 12; ++i) {
                if (has(11 + i))
                    next.akrv[static_cast<size_t>(i)] = AnswerSingle(field(11 + i));
            }
            if (has(23) && field(23) == QLatin1String("1"))
                next.overX = QStringLiteral("1");
            if (has(24) && field(24) == QLatin1String("1"))
                next.overY = QStringLiteral("1");
            if (has(25) && field(25) == QLatin1String("1"))
                next.measOver = 1;
            cycle.strUnitX = std::move(next.unitX);
            cycle.strUnitY = std::move(next.unitY);
            cycle.sngMx = next.mx;
            cycle.sngMy = next.my;
            cycle.sngKx = next.kx;
            cycle.sngKy = next.ky;
            cycle.intPointCount = next.pointCount;
            cycle.strPieceCounter = std::move(next.pieceCounter);
            cycle.strNioCounter = std::move(next.nioCounter);
            cycle.strResult = std::move(next.result);
            cycle.sngAkrv = next.akrv;
            cycle.strOverX = std::move(next.overX);
            cycle.strOverY = std::move(next.overY);
            cycle.bytMeasOver = next.measOver;

            if (firmwareAtLeast(201001, slot)) {
                status = fkt_SerialSendQuery(slot, QStringLiteral("EIZA?"), answer, kTrue);
                if (status != kLinkDone)
                    return status;
                checkSwitchOnCounter(station < 0 ? slot : station, answer);
            }
            return kLinkDone;
        }

        // Older firmware: the attributes, the counters and result, the characteristic points and the
        // overload flags one by one.
        int16_t status = fkt_SerialReadCurveAttributes(slot);
        if (status != kLinkDone)
            return status;
        status = fkt_SerialSendQuery(slot, QStringLiteral("MERG?"), answer, kTrue);
        if (status != kLinkDone)
            return status;
        cycle.strPieceCounter = fkt_FormatExtractSpecParameter(answer, 1, false, kComma);
        cycle.strNioCounter = fkt_FormatExtractSpecParameter(answer, 2, false, kComma);
        cycle.strResult = fkt_FormatExtractSpecParameter(answer, 3, false, kComma);
        status = fkt_SerialSendQuery(slot, QStringLiteral("AKRV?"), answer, kTrue);
        if (status != kLinkDone)
            return status;
        const QStringList akrv = answer.split(kComma);
        for (int i = 0; i < 12 && i < akrv.size(); ++i)
            cycle.sngAkrv[static_cast<size_t>(i)] = AnswerSingle(numericOnly(akrv.at(i)));
        status = fkt_SerialSendQuery(slot, QStringLiteral("OVER?"), answer, kTrue);
        if (status != kLinkDone)
            return status;
        if (fkt_FormatExtractSpecParameter(answer, 1, false, kComma) == QLatin1String("1"))
            cycle.strOverX = QStringLiteral("1");
        if (fkt_FormatExtractSpecParameter(answer, 2, false, kComma) == QLatin1String("1"))
            cycle.strOverY = QStringLiteral("1");
        return kLinkDone;
    });
}

// ---- Curve ---------------------------------------------------------------------------------------

int16_t fkt_MeasureReadCurve(int16_t slot, uint8_t compressed, uint8_t trendOff, int16_t timeAxis)
{
    MeasCycleData& cycle = measCycleData();
    int16_t step = 0;
    int16_t countY = 0;
    const bool fourDecimals = timeAxis == kTrue;
    curveReadWhole() = false;
    try {
        const bool useCompressed = compressed == 1 && firmwareAtLeast(200401, slot);
        QString answerX;
        QString answerY;
        if (useCompressed) {
            int argument = 0;
            if (trendOff == 1 && firmwareAtLeast(200402, slot))
                argument += 1;
            if (firmwareAtLeast(200503, slot))
                argument += 2;
            const QString suffix = argument == 0 ? QString() : QLatin1Char(' ') + QString::number(argument);
            int16_t status = queryWithResend(slot, QStringLiteral("KURX?") + suffix, answerX);
            if (status != kLinkDone)
                return status;
            status = queryWithResend(slot, QStringLiteral("KURY?") + suffix, answerY);
            if (status != kLinkDone)
                return status;
        } else {
            const int16_t status = fkt_SerialSendQuery(slot, QStringLiteral("KURV?"), answerX, kTrue);
            if (status != kLinkDone)
                return status;
        }

        const int16_t n = cycle.intPointCount;
        if (n < 1) {
            cycle.intPointCount = 0;
            cycle.intReceivedCount = 0;
            return -1;
        }
        cycle.sngCurveX.redim(1, n);
        cycle.sngCurveY.redim(1, n);
        cycle.intRawX.redim(1, n);
        cycle.intRawY.redim(1, n);

        if (!useCompressed) {
            const QStringList items = answerX.split(kComma);
            if (items.size() < 2 * static_cast<qsizetype>(n))
                RaiseRuntimeError(kErrSubscript);
            for (int16_t i = 1; i <= n; ++i) {
                const int16_t rawX = hexItem16(items.at(2 * (i - 1)));
                const int16_t rawY = hexItem16(items.at(2 * (i - 1) + 1));
                cycle.intRawX(i) = rawX;
                cycle.intRawY(i) = rawY;
                cycle.sngCurveX(i) = displayRounded((rawX - cycle.sngMx) * cycle.sngKx, fourDecimals);
                cycle.sngCurveY(i) = displayRounded((rawY - cycle.sngMy) * cycle.sngKy, false);
            }
            cycle.intReceivedCount = n;
            curveReadWhole() = true;
        } else {
            // Each curve is read once into its scaled and its raw points. A curve whose scaled points
            // can be read has raw points too (the same differences within the same 16 bits), so the
            // raw points stay as dimensioned whenever a curve fails.
            const int16_t countX = fkt_FormatConvComprHexBufIntoIntAndKSngArray(
                answerX, n, cycle.sngKx, cycle.sngMx, cycle.intRawX, cycle.sngCurveX, true, fourDecimals);
            if (countX < 0)
                RaiseRuntimeError(kErrTypeMismatch);
            cycle.intReceivedCount = countX;
            countY = fkt_FormatConvComprHexBufIntoIntAndKSngArray(answerY, n, cycle.sngKy, cycle.sngMy, cycle.intRawY,
                                                                  cycle.sngCurveY, true, false);
            if (countY < 0) {
                cycle.intRawX.redim(1, n);
                RaiseRuntimeError(kErrTypeMismatch);
            }
            if (countX != countY)
                sub_MeasAddMessage(-1, kMessageCurveCounts,
                                   fkt_SystemGetText(8430) + QStringLiteral(": ") + QString::number(countX)
                                       + QStringLiteral(" / ") + QString::number(countY));
            curveReadWhole() = countX == n && countY == n;
            step = -59;
        }

        // The returning part of a clinch curve.
        cycle.intRewardShown = 0;
        if (appSettings().bytReadRbdRewardCurveMeasure != 1 || !firmwareAtLeast(200501, slot))
            return kLinkDone;
        QString derg;
        int16_t status = fkt_SerialSendQuery(slot, QStringLiteral("DERG?"), derg, kTrue);
        if (status != kLinkDone)
            return status;
        cycle.strDergAnswer = derg;
        const QString count = fkt_FormatExtractSpecParameter(derg, 5, true, kComma);
        cycle.intRewardCount = IsNumeric(count) ? CInt(Val(count)) : int16_t{0};
        if (cycle.intRewardCount <= 2)
            return kLinkDone;
        QString reward;
        status = fkt_SerialSendQuery(slot, QStringLiteral("RUEX?"), reward, kTrue);
        if (status != kLinkDone)
            return status;
        if (fkt_FormatConvComprHexBufIntoIntArray(reward, cycle.intRewardCount, 0, cycle.intRewardRawX)
            != cycle.intRewardCount)
            RaiseRuntimeError(kErrTypeMismatch);
        status = fkt_SerialSendQuery(slot, QStringLiteral("RUEY?"), reward, kTrue);
        if (status != kLinkDone)
            return status;
        if (fkt_FormatConvComprHexBufIntoIntArray(reward, cycle.intRewardCount, 0, cycle.intRewardRawY)
            != cycle.intRewardCount)
            RaiseRuntimeError(kErrTypeMismatch);
        fkt_RbdJoinCurveParts(cycle.intRewardCount, cycle.intPointCount, cycle.sngXorg, cycle.sngKx, cycle.sngMy,
                              cycle.sngKy, cycle.intRawX, cycle.sngCurveY, cycle.intRewardRawX, cycle.intRewardRawY,
                              cycle.sngRewardX, cycle.sngRewardY, cycle.sngJoinedX, cycle.sngJoinedY);
        cycle.intRewardShown = cycle.intRewardCount;
        return kLinkDone;
    } catch (const RuntimeError&) {
        sub_MeasAddMessage(-1, kMessageCurveConversion,
                           fkt_SystemGetText(8431) + QStringLiteral(": ") + QString::number(cycle.intReceivedCount)
                               + QStringLiteral(" / ") + QString::number(countY) + QStringLiteral(" / ")
                               + QString::number(step));
        return step;
    }
}

// ---- Windows -------------------------------------------------------------------------------------

int16_t fkt_MeasureGetWindowSettings(int16_t slot, int16_t messageStation, int16_t readSwitch)
{
    if (readSwitch != kTrue)
        return 0;
    int16_t outcome = kLinkDone;
    return TrapErrors<int16_t>(
        "fkt_MeasureGetWindowSettings", outcome,
        [&]() -> int16_t {
            ProgramModel& model = programModel();
            MeasCycleData& cycle = measCycleData();
            auto ask = [&](const QString& mnemonic, int n, QString& answer) {
                outcome = fkt_SerialSendQuery(slot, mnemonic + QLatin1Char(' ') + QString::number(n), answer, kTrue);
                if (outcome != kLinkDone)
                    sub_MeasAddMessage(messageStation, kMessageWindowSettings,
                                       TextWith(8407, QString::number(outcome) + QStringLiteral(" (") + mnemonic
                                                          + QLatin1Char(' ') + QString::number(n)
                                                          + QLatin1Char(')')));
                return outcome == kLinkDone;
            };
            for (int n = 1; n <= kMeasWindowCount; ++n) {
                ProgramWindowSettings& w = model.Windows[static_cast<size_t>(n - 1)];
                QString answer;
                w.FTYP.clear();
                if (!ask(QStringLiteral("FTYP?"), n, answer))
                    return outcome;
                w.FTYP = answer;
                if (w.FTYP == QLatin1String("NV") || w.FTYP == QLatin1String("AUS"))
                    continue;
                if (!ask(QStringLiteral("FGRZ?"), n, answer))
                    return outcome;
                outcome = fkt_FormatSplit4ParameterToSingle(answer, w.FGRZ1, w.FGRZ2, w.FGRZ3, w.FGRZ4);
                if (firmwareAtLeast(200304, slot) && model.HSTA == 1 && model.TREN != 0) {
                    if (!ask(QStringLiteral("FTRE?"), n, answer))
                        return outcome;
                    fkt_FormatSplit2ParameterToSingle(answer, w.FTRE1, w.FTRE2);
                } else {
                    w.FTRE1 = w.FGRZ3;
                    w.FTRE2 = w.FGRZ4;
                }
                cycle.strWindowStatus[static_cast<size_t>(n - 1)].clear();
                if (w.FTYP != QLatin1String("ONLINE")) {
                    if (!ask(QStringLiteral("FEIN?"), n, answer))
                        return outcome;
                    w.FEIN = answer;
                } else {
                    w.FEIN = QStringLiteral("LINKS");
                }
                if (w.FTYP == QLatin1String("DURCH")) {
                    if (!ask(QStringLiteral("FAUS?"), n, answer))
                        return outcome;
                    w.FAUS = answer;
                } else {
                    w.FAUS = w.FTYP == QLatin1String("ONLINE") ? QStringLiteral("RECHTS") : QStringLiteral("-");
                }
            }
            return outcome;
        });
}

namespace {

OpenWindowSet& curveTeachIns()
{
    static OpenWindowSet windows;
    return windows;
}

}  // namespace

void sub_MeasCurveTeachInOpened(QObject* window) { curveTeachIns().opened(window); }

void sub_MeasCurveTeachInClosed(QObject* window) { curveTeachIns().closed(window); }

bool curveTeachInOpen() { return curveTeachIns().any(); }

int16_t fkt_MeasureReadWindowResults(int16_t slot)
{
    return convertingReader("fkt_MeasureReadWindowResults", false, [&]() -> int16_t {
        MeasCycleData& cycle = measCycleData();
        for (int w = 0; w < kMeasWindowCount; ++w) {
            cycle.strWindowStatus[static_cast<size_t>(w)].clear();
            cycle.strWindowResult[static_cast<size_t>(w)] = QStringLiteral("NV");
        }
        QString answer;
        if (firmwareAtLeast(200402, slot)) {
            const int16_t status = queryWithResend(slot, QStringLiteral("FALL?"), answer);
            if (status != kLinkDone || answer.size() <= 10)
                return status;
            QStringList f = answer.split(kComma).mid(0, 20);
            for (qsizetype i = 2; i < f.size(); ++i)
                f[i].remove(QLatin1Char(' '));
            // Every value converted before any is stored.
            std::array<QString, kMeasWindowCount> result = cycle.strWindowResult;
            std::array<QString, kMeasWindowCount> status3 = cycle.strWindowStatus;
            auto entryX = cycle.sngEntryX, entryY = cycle.sngEntryY, exitX = cycle.sngExitX, exitY = cycle.sngExitY;
            for (int w = 0; w < kMeasWindowCount; ++w) {
                const qsizetype first = 2 + 6 * w;
                const size_t k = static_cast<size_t>(w);
                auto at = [&](qsizetype i) { return i < f.size() ? &f[i] : nullptr; };
                if (const QString* v = at(first))
                    result[k] = *v;
                if (const QString* v = at(first + 1))
                    status3[k] = numericOnly(*v);
                if (const QString* v = at(first + 2))
                    entryX[k] = AnswerSingle(*v);
                if (const QString* v = at(first + 3))
                    entryY[k] = AnswerSingle(*v);
                if (const QString* v = at(first + 4))
                    exitX[k] = AnswerSingle(*v);
                if (const QString* v = at(first + 5))
                    exitY[k] = AnswerSingle(*v);
            }
            cycle.strWindowResult = result;
            cycle.strWindowStatus = status3;
            cycle.sngEntryX = entryX;
            cycle.sngEntryY = entryY;
            cycle.sngExitX = exitX;
            cycle.sngExitY = exitY;
            return status;
        }

        int16_t status = fkt_SerialSendQuery(slot, QStringLiteral("FSTX?"), answer, kTrue);
        if (status != kLinkDone)
            return status;
        if (answer.size() > 2) {
            const QStringList f = answer.split(kComma);
            for (int w = 0; w < kMeasWindowCount && w < f.size(); ++w) {
                QString digits;
                for (const QChar c : f.at(w)) {
                    if (c.isDigit() || c == QLatin1Char('.'))
                        digits += c;
                }
                cycle.strWindowStatus[static_cast<size_t>(w)] = digits;
            }
        }
        if (curveTeachInOpen())
            return status;
        status = fkt_SerialSendQuery(slot, QStringLiteral("FERG?"), answer, kTrue);
        if (status != kLinkDone)
            return status;
        // Fields after the third have no window to go to and are passed over.
        const QStringList f = answer.split(kComma);
        for (int w = 0; w < kMeasWindowCount && w < f.size(); ++w)
            cycle.strWindowResult[static_cast<size_t>(w)] = f.at(w);
        for (int n = 1; n <= kMeasWindowCount; ++n) {
            status = fkt_SerialSendQuery(slot, QStringLiteral("FEAU? ") + QString::number(n), answer, kTrue);
            if (status != kLinkDone)
                return status;
            const size_t k = static_cast<size_t>(n - 1);
            status = fkt_FormatSplit4ParameterToSingle(answer, cycle.sngEntryX[k], cycle.sngEntryY[k],
                                                       cycle.sngExitX[k], cycle.sngExitY[k]);
        }
        return status;
    });
}

// ---- Envelope tables -----------------------------------------------------------------------------

int16_t MeasureQueryTable(int16_t slot, const QString& query, int16_t count, PointArray<int16_t>& target)
{
    QString answer;
    const int16_t status = fkt_SerialSendQuery(slot, query, answer, kTrue);
    if (status != kLinkDone)
        return status;
    const bool plain = query.startsWith(QLatin1Char('R'));
    const int16_t decoded = plain ? static_cast<int16_t>(fkt_FormatConvHexListIntoIntArray(target, answer, 0, count) - 1)
                                  : fkt_FormatConvComprHexBufIntoIntArray(answer, count, 0, target);
    return decoded == count ? kLinkDone : kLinkFailed;
}

int16_t MeasureQuerySums(int16_t slot, int16_t count, PointArray<int32_t>& target)
{
    QString answer;
    const int16_t status = fkt_SerialSendQuery(slot, QStringLiteral("KYSU?"), answer, kTrue);
    if (status != kLinkDone)
        return status;
    PointArray<int32_t> sums;
    if (fkt_FormatConvComprHexBufIntoLngArray(answer, count, 0, sums) != count + 1)
        return kLinkFailed;
    target = std::move(sums);
    return kLinkDone;
}

int16_t MeasureReadEnvelopeTable(int16_t slot, const QString& mnemonic, bool compressed, int16_t count)
{
    EnvelopeEditState& e = envelopeEditState();
    const MeasCycleData& cycle = measCycleData();
    struct Table {
        const char* compressed;
        const char* plain;
        PointArray<int16_t>* raw;
        PointArray<float>* scaled;
        bool x;
    };
    const Table tables[] = {
        {"KXWE", "RXWE", &e.intHkRefX, &e.sngHkRefX, true},
        {"KYWE", "RYWE", &e.intHkRefY, &e.sngHkRefY, false},
        {"KYTR", "RYTR", &e.intHkTrendY, &e.sngHkTrendY, false},
        {"KYMI", "RYMI", &e.intHkTolLow, &e.sngHkTolLow, false},
        {"KYMA", "RYMA", &e.intHkTolHigh, &e.sngHkTolHigh, false},
    };
    for (const Table& t : tables) {
        if (mnemonic != QLatin1String(t.compressed))
            continue;
        PointArray<int16_t> raw;
        const QString query = QLatin1String(compressed ? t.compressed : t.plain) + QLatin1Char('?');
        const int16_t status = MeasureQueryTable(slot, query, count, raw);
        if (status != kLinkDone)
            return status;
        *t.raw = std::move(raw);
        fkt_DataConvIntArrayToSngArray(*t.raw, *t.scaled, t.x ? cycle.sngKx : cycle.sngKy, true);
        return kLinkDone;
    }
    return kLinkFailed;
}

int16_t MeasureReadEnvelopeSums(int16_t slot, int16_t count)
{
    return MeasureQuerySums(slot, count, envelopeEditState().lngHkYSum);
}

// ---- The viewer's envelope, trend and clinch pass ------------------------------------------------

int16_t fkt_MeasureReadHkData(int16_t slot)
{
    int16_t status = kLinkFailed;
    return convertingReader("fkt_MeasureReadHkData", true, [&]() -> int16_t {
        ProgramModel& m = programModel();
        MeasCycleData& cycle = measCycleData();
        EnvelopeEditState& e = envelopeEditState();
        QString a;
        auto ask = [&](const char* query) {
            status = fkt_SerialSendQuery(slot, QString::fromLatin1(query), a, kTrue);
            return status == kLinkDone;
        };
        auto switchValue = [&]() { return a.isEmpty() ? uint8_t{0} : AnswerByte(a); };
        auto single = [&]() { return AnswerSingle(numericOnly(a)); };
        auto fourValues = [&](float& v1, float& v2, float& v3, float& v4) {
            const QStringList f = a.split(kComma);
            float* outs[] = {&v1, &v2, &v3, &v4};
            for (int i = 0; i < 4 && i < f.size(); ++i)
                *outs[i] = AnswerSingle(numericOnly(f.at(i)));
        };

        if (!ask("HKRV?"))
            return status;
        m.HKRV = switchValue();
        if (!ask("HSTA?"))
            return status;
        m.HSTA = switchValue();
        if (!ask("CLIN?"))
            return status;
        m.CLIN = switchValue();
        if (m.HSTA == 1 && m.HKRV == 1) {
            if (!ask("HDEY?"))
                return status;
            e.sngHkDeltaY = single();
            if (!ask("HXGR?"))
                return status;
            fourValues(e.sngHkXMin, e.sngHkXMax, e.sngHkRefXFirst, e.sngHkRefXLast);
            if (!ask("HERG?"))
                return status;
            cycle.strEnvelopeResult = a;
            if (!ask("HCNT?"))
                return status;
            cycle.intEnvelopeCount = AnswerInt(a);
            if (!ask("HSTX?"))
                return status;
            cycle.bytEnvelopeStatus = AnswerByte(numericOnly(a));
            if (!ask("HNIO?"))
                return status;
            fkt_FormatSplit2ParameterToSingle(a, cycle.sngEnvelopeNio1, cycle.sngEnvelopeNio2);
            if (!ask("TREN?"))
                return status;
            m.TREN = AnswerByte(a);
            if (m.TREN != 0) {
                if (!ask("TDEY?"))
                    return status;
                m.TDEY = single();
                if (!ask("TGEW?"))
                    return status;
                m.TGEW = AnswerInt(a);
                if (!ask("TGRZ?"))
                    return status;
                fkt_FormatSplit3BytParam(a, cycle.bytTrendFlag1, cycle.bytTrendFlag2, cycle.bytTrendFlag3);
                if (!ask("TSTX?"))
                    return status;
                cycle.intTrendStatus = AnswerInt(numericOnly(a));
                if (cycle.bytTrendFlag1 == 1 && m.CLIN == 1) {
                    if (!ask("TNIO?"))
                        return status;
                    fkt_FormatSplit2ParameterToSingle(a, cycle.sngTrendNio1, cycle.sngTrendNio2);
                }
            }
            if (!ask("RANZ?"))
                return status;
            const int16_t n = AnswerInt(a);
            e.intHkPointCount = n;
            const bool compressed = firmwareAtLeast(200401, slot) && appSettings().bytComprimizeCurve == 1;
            for (const char* table : {"KXWE", "KYWE", "KYTR", "KYMI", "KYMA"}) {
                status = MeasureReadEnvelopeTable(slot, QString::fromLatin1(table), compressed, n);
                if (status != kLinkDone)
                    return status;
            }
            fkt_HkCalcToleranceBand(n, e.sngHkTrendY, e.sngHkTolLow, e.sngHkTolHigh, e.sngHkRefMin, e.sngHkRefMax);
            fkt_HkCalcToleranceBandInt(n, e.intHkTrendY, e.intHkTolLow, e.intHkTolHigh, e.intHkRefMin,
                                       e.intHkRefMax);
        }
        if (m.CLIN != 1)
            return status;
        if (!ask("FRBD?"))
            return status;
        m.FRBD = switchValue();
        if (m.FRBD != 1)
            return status;
        if (!ask("RBFU?"))
            return status;
        m.RBFU = AnswerByte(a);
        if (m.RBFU == 1) {
            if (!ask("RBBE?"))
                return status;
            m.RBBE = AnswerByte(a);
            if (!ask("RBWE?"))
                return status;
            m.RBWE = single();
            for (auto [query, target] : {std::pair{"VAAE?", &m.VAAE}, std::pair{"VAAD?", &m.VAAD},
                                         std::pair{"VAAC?", &m.VAAC}}) {
                if (!ask(query))
                    return status;
                *target = AnswerSingle(fkt_FormatConvTransferValue(numericOnly(a)));
            }
            if (!ask("RBGR?"))
                return status;
            fourValues(m.RBGR1, m.RBGR2, m.RBGR3, m.RBGR4);
        }
        if (!ask("BPFU?"))
            return status;
        m.BPFU = AnswerByte(a);
        if (m.BPFU == 1) {
            if (!ask("BPBE?"))
                return status;
            m.BPBE = AnswerByte(a);
            if (!ask("BPWE?"))
                return status;
            m.BPWE = single();
            if (!ask("BPYS?"))
                return status;
            m.BPYS = single();
            for (auto [query, target] : {std::pair{"VAAB?", &m.VAAB}, std::pair{"VAAA?", &m.VAAA}}) {
                if (!ask(query))
                    return status;
                *target = AnswerSingle(fkt_FormatConvTransferValue(numericOnly(a)));
            }
            if (!ask("BPGR?"))
                return status;
            fourValues(m.BPGR1, m.BPGR2, m.BPGR3, m.BPGR4);
        }
        if (!ask("DCNT?"))
            return status;
        cycle.lngDcnt1 = CLng(Val(fkt_FormatExtractSpecParameter(a, 1, true, kComma)));
        cycle.lngDcnt2 = CLng(Val(fkt_FormatExtractSpecParameter(a, 2, true, kComma)));
        if (!ask("DSTX?"))
            return status;
        cycle.intDstx1 = CInt(Val(fkt_FormatExtractSpecParameter(a, 1, true, kComma)));
        cycle.intDstx2 = CInt(Val(fkt_FormatExtractSpecParameter(a, 2, true, kComma)));
        if (!ask("DERG?"))
            return status;
        cycle.strDergAnswer = a;
        return status;
    });
}

}  // namespace tormelle
