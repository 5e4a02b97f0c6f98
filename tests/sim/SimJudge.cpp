// The program's judgement of a cycle, as the instrument makes it: each evaluation window by where
// the curve enters and leaves it, the envelope by the band around its reference (which follows the
// good parts when the trend is on), and the clinch thicknesses by their limits. The results are
// kept where the result queries answer them, and the program counts its not-good pieces per
// evaluation with their shares.

#include "SimStation.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tormelle::sim {

namespace {

/// The divisor of a trend weight code 1 to 20 (0 for any other code).
int trendDivisor(int code)
{
    static constexpr int kDivisors[] = {256, 128, 64, 32, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    return code >= 1 && code <= 20 ? kDivisors[code - 1] : 0;
}

QList<double> numbers(const QByteArray& text)
{
    QList<double> values;
    for (const QByteArray& field : splitFields(text))
        values << field.trimmed().toDouble();
    return values;
}

QByteArray number3(double v) { return QByteArray::number(v, 'f', 3); }

/// A value in the instrument's transfer form: the digits complemented and in reverse order, the
/// decimal mark at its place from the left, "-" behind a value of 0 or more.
QByteArray transferForm(double value)
{
    const QByteArray plain = QByteArray::number(std::fabs(value), 'f', 3);
    const qsizetype mark = plain.indexOf('.');
    QByteArray digits = plain;
    digits.remove(mark, 1);
    QByteArray out;
    for (qsizetype i = digits.size() - 1; i >= 0; --i)
        out += static_cast<char>('9' - (digits.at(i) - '0'));
    out.insert(mark, '.');
    if (value >= 0.0)
        out += '-';
    return out;
}

struct Point {
    double x;
    double y;
};

struct Box {
    double xMin, xMax, yMin, yMax;
    bool inside(const Point& p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
};

/// The side of the box through which the line from `outside` to `inside` crosses its edge.
QByteArray crossingSide(const Box& box, const Point& outside, const Point& inside)
{
    const auto crosses = [&](double from, double to, double edge, double otherFrom, double otherTo, double low, double high) {
        if ((from - edge) * (to - edge) > 0.0 || from == to)
            return false;
        const double t = (edge - from) / (to - from);
        const double other = otherFrom + t * (otherTo - otherFrom);
        return other >= low && other <= high;
    };
    if (outside.x < box.xMin && crosses(outside.x, inside.x, box.xMin, outside.y, inside.y, box.yMin, box.yMax))
        return "LINKS";
    if (outside.x > box.xMax && crosses(outside.x, inside.x, box.xMax, outside.y, inside.y, box.yMin, box.yMax))
        return "RECHTS";
    if (outside.y < box.yMin && crosses(outside.y, inside.y, box.yMin, outside.x, inside.x, box.xMin, box.xMax))
        return "UNTEN";
    if (outside.y > box.yMax && crosses(outside.y, inside.y, box.yMax, outside.x, inside.x, box.xMin, box.xMax))
        return "OBEN";
    if (outside.x < box.xMin)
        return "LINKS";
    if (outside.x > box.xMax)
        return "RECHTS";
    return outside.y < box.yMin ? "UNTEN" : "OBEN";
}

bool sideMatches(const QByteArray& wanted, const QByteArray& side)
{
    return wanted == "EGAL" || wanted.isEmpty() || wanted == side;
}

}  // namespace

QByteArray InstrumentStation::clinchWord(const char* function, const char* evaluation, const char* value,
                                         const char* limits) const
{
    if (parameter(function) != "1")
        return "AUS,0";
    if (parameter(evaluation) != "1")
        return "AUS,1";
    const double v = parameter(value).toDouble();
    const QList<QByteArray> l = splitFields(parameter(limits));
    auto limit = [&](int i) { return l.value(i).toDouble(); };
    if (v < limit(0) || v > limit(3))
        return "NIO,1";
    if (v < limit(1) || v > limit(2))
        return "IOW,1";
    return "IO,1";
}

void InstrumentStation::countNotGood(const QByteArray& counterKey, const QByteArray& shareKey, int field, int fields,
                                     bool notGood)
{
    QList<QByteArray> counts = splitFields(parameter(counterKey));
    QList<QByteArray> shares = splitFields(parameter(shareKey));
    while (counts.size() < fields)
        counts << "0";
    while (shares.size() < fields)
        shares << "0";
    qint64 count = counts[field].trimmed().toLongLong();
    if (notGood)
        ++count;
    counts[field] = QByteArray::number(count);
    const qint64 pieces = std::max<qint64>(1, m_programPieces[static_cast<size_t>(m_program)]);
    shares[field] = QByteArray::number(static_cast<int>(std::lround(100.0 * static_cast<double>(count) / pieces)));
    setParameter(counterKey, counts.mid(0, fields).join(','));
    setParameter(shareKey, shares.mid(0, fields).join(','));
}

QByteArray InstrumentStation::judgeWindow(int window, qint64 piece)
{
    Q_UNUSED(piece);
    const QByteArray n = " " + QByteArray::number(window);
    const QByteArray type = parameter("FTYP" + n);
    if (type.isEmpty() || type == "AUS" || type == "NV")
        return {};
    const QList<double> g = numbers(parameter("FGRZ" + n));
    const Box box{g.value(0), g.value(1), g.value(2), g.value(3)};
    const QByteArray entryWanted = type == "ONLINE" ? QByteArray("LINKS") : parameter("FEIN" + n);
    const QByteArray exitWanted = type == "ONLINE" ? QByteArray("RECHTS") : parameter("FAUS" + n);
    const Scaling scale = scaling();
    const auto point = [&](qsizetype i) { return Point{scale.x(m_rawX[i]), scale.y(m_rawY[i])}; };

    qsizetype in = -1;
    for (qsizetype i = 0; i < m_rawX.size(); ++i) {
        if (box.inside(point(i))) {
            in = i;
            break;
        }
    }
    bool good = in >= 0;
    Point entry{0.0, 0.0};
    Point exit{0.0, 0.0};
    if (in >= 0) {
        entry = point(in);
        const QByteArray entrySide = in == 0 ? QByteArray("LINKS") : crossingSide(box, point(in - 1), entry);
        good = sideMatches(entryWanted, entrySide);
        // Where the curve leaves the window for good (it may touch an edge and come back first),
        // and whether it ever left through another side than the one it came in by.
        qsizetype out = -1;
        bool strayed = false;
        for (qsizetype i = in + 1; i < m_rawX.size(); ++i) {
            const bool inside = box.inside(point(i));
            if (!inside && out < 0) {
                out = i;
                strayed = strayed || crossingSide(box, point(i), point(i - 1)) != entrySide;
            } else if (inside) {
                out = -1;
            }
        }
        if (type == "BLOCK") {
            // The curve ends in a block window: its last point is the block value.
            exit = point(m_rawX.size() - 1);
            good = good && out < 0 && !strayed;
        } else if (out < 0) {
            good = false;
        } else {
            exit = point(out - 1);
            good = good && sideMatches(exitWanted, crossingSide(box, point(out), exit));
        }
    }
    countNotGood("FCNT", "FSTX", window - 1, 3, !good);
    const QByteArray share = splitFields(parameter("FSTX")).value(window - 1);
    return (good ? QByteArray("IO") : QByteArray("NIO")) + "," + share + "," + number3(entry.x) + "," + number3(entry.y) + ","
           + number3(exit.x) + "," + number3(exit.y);
}

QByteArray InstrumentStation::judgeEnvelope(bool* trendLimit)
{
    *trendLimit = false;
    QList<int> tx, ty, low, high;
    if (!decodeCompressedHex(parameter("KXWE"), &tx) || !decodeCompressedHex(parameter("KYWE"), &ty)
        || !decodeCompressedHex(parameter("KYMI"), &low) || !decodeCompressedHex(parameter("KYMA"), &high))
        return "NV";
    const qsizetype n = std::min({tx.size(), ty.size(), low.size(), high.size()});
    if (n < 2)
        return "NV";
    const Scaling scale = scaling();
    const QList<double> range = numbers(parameter("HXGR"));
    const double delta = parameter("HDEY").toDouble() / scale.factorY;
    // The reference (it follows the trend) and the band at a raw X of the curve.
    const auto band = [&](double rawX, double* lo, double* hi) {
        const auto it = std::lower_bound(tx.begin(), tx.begin() + n, rawX);
        qsizetype k = std::clamp<qsizetype>(it - tx.begin(), 1, n - 1);
        const double t = tx[k] == tx[k - 1] ? 0.0 : std::clamp((rawX - tx[k - 1]) / (tx[k] - tx[k - 1]), 0.0, 1.0);
        const double reference = ty[k - 1] + t * (ty[k] - ty[k - 1]);
        *lo = reference - std::max(low[k - 1], low[k]) - delta;
        *hi = reference + std::max(high[k - 1], high[k]) + delta;
    };
    std::optional<Point> outside;
    for (qsizetype i = 0; i < m_rawX.size() && !outside; ++i) {
        const Point p{scale.x(m_rawX[i]), scale.y(m_rawY[i])};
        if (p.x < range.value(0) || p.x > range.value(1))
            continue;
        double lo = 0.0;
        double hi = 0.0;
        band(m_rawX[i] - scale.offsetX, &lo, &hi);
        const double y = m_rawY[i] - scale.offsetY;
        if (y < lo || y > hi)
            outside = p;
    }
    setParameter("HNIO", outside ? number3(outside->x) + "," + number3(outside->y) : QByteArray("0.000,0.000"));
    countNotGood("HCNT", "HSTX", 0, 1, outside.has_value());
    // The trend: how far the followed reference has moved from the taught one.
    if (parameter("TREN").toInt() != 0) {
        QList<int> taught;
        decodeCompressedHex(parameter("KYTR"), &taught);
        const double limit = parameter("TDEY").toDouble() / scale.factorY;
        for (qsizetype k = 0; k < std::min(n, taught.size()) && !*trendLimit; ++k) {
            const double x = tx[k] * scale.factorX;
            if (x >= range.value(0) && x <= range.value(1) && std::abs(ty[k] - taught[k]) > limit) {
                *trendLimit = true;
                setParameter("TNIO", number3(x) + "," + number3(ty[k] * scale.factorY));
            }
        }
        setParameter("TGRZ", *trendLimit ? "1,0,0" : "0,0,0");
        if (!*trendLimit)
            setParameter("TNIO", "0.000,0.000");
        countNotGood("TCNT", "TSTX", 0, 1, *trendLimit);
    }
    return outside ? "NIO" : "IO";
}

void InstrumentStation::trackTrend()
{
    // Each reference point takes the curve's Y at its X into a running sum of the last few parts
    // (as many as the trend weight's divisor); the reference is that sum divided by the divisor.
    const int divisor = trendDivisor(parameter("TGEW").toInt());
    QList<int> tx, ty, sums;
    if (divisor == 0 || !decodeCompressedHex(parameter("KXWE"), &tx) || !decodeCompressedHex(parameter("KYWE"), &ty)
        || !decodeCompressedHex(parameter("KYSU"), &sums) || m_rawX.size() < 2)
        return;
    const qsizetype n = std::min({tx.size(), ty.size(), sums.size()});
    const Scaling scale = scaling();
    qsizetype j = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const double x = tx[k];
        if (x < m_rawX.first() - scale.offsetX || x > m_rawX.last() - scale.offsetX)
            continue;
        while (j < m_rawX.size() - 1 && m_rawX[j] - scale.offsetX < x)
            ++j;
        const int y = static_cast<int>(m_rawY[j] - scale.offsetY);
        sums[k] = sums[k] - ty[k] + y;
        ty[k] = static_cast<int>(std::lround(static_cast<double>(sums[k]) / divisor));
    }
    setParameter("KYWE", encodeCompressedHex(ty));
    setParameter("KYSU", encodeCompressedHex(sums));
}

QByteArray InstrumentStation::judgeClinch()
{
    // Residual bottom thickness: the die's reference X less the depth the punch reached. Sheet
    // stack thickness: the stack's reference X less where the force first reached the threshold.
    const Scaling scale = scaling();
    double bottom = 0.0;
    for (int raw : m_rawX)
        bottom = std::max(bottom, scale.x(raw));
    const double threshold = parameter("BPYS").toDouble();
    double touch = bottom;
    for (qsizetype i = 0; i < m_rawX.size(); ++i) {
        if (scale.y(m_rawY[i]) >= threshold) {
            touch = scale.x(m_rawX[i]);
            break;
        }
    }
    const auto reference = [&](const char* key) {
        // The reference values travel in the transfer form.
        QByteArray text = parameter(key);
        text.replace("-", "");
        QByteArray plain;
        const qsizetype mark = text.indexOf('.');
        QByteArray digits = text;
        if (mark >= 0)
            digits.remove(mark, 1);
        for (qsizetype i = digits.size() - 1; i >= 0; --i)
            plain += static_cast<char>('9' - (digits.at(i) - '0'));
        if (mark >= 0)
            plain.insert(mark, '.');
        return plain.toDouble();
    };
    setParameter("RBWE", number3(reference("VAAC") - bottom));
    setParameter("VAAD", transferForm(bottom));
    setParameter("BPWE", number3(reference("VAAA") - touch));
    setParameter("VAAB", transferForm(touch));
    const QByteArray rbd = clinchWord("RBFU", "RBBE", "RBWE", "RBGR");
    const QByteArray bpd = clinchWord("BPFU", "BPBE", "BPWE", "BPGR");
    countNotGood("DCNT", "DSTX", 0, 2, rbd.startsWith("NIO"));
    countNotGood("DCNT", "DSTX", 1, 2, bpd.startsWith("NIO"));
    return rbd.left(rbd.indexOf(',')) + "," + bpd.left(bpd.indexOf(','));
}

QByteArray InstrumentStation::judgeCycle()
{
    ++m_programPieces[static_cast<size_t>(m_program)];
    bool notGood = false;
    bool warning = false;
    for (int w = 1; w <= 3; ++w) {
        m_windowResults[static_cast<size_t>(w - 1)] = judgeWindow(w, m_piece);
        notGood = notGood || m_windowResults[static_cast<size_t>(w - 1)].startsWith("NIO");
    }
    QByteArray envelope = "AUS";
    bool trendLimit = false;
    if (parameter("HKRV") == "1" && parameter("HSTA") == "1") {
        envelope = judgeEnvelope(&trendLimit);
        notGood = notGood || envelope == "NIO";
    }
    setParameter("HERG", envelope);
    if (parameter("CLIN") == "1" && parameter("FRBD") == "1") {
        const QList<QByteArray> words = splitFields(judgeClinch());
        for (const QByteArray& word : words) {
            notGood = notGood || word == "NIO";
            warning = warning || word == "IOW";
        }
    }
    const QByteArray result = notGood ? "NIO" : warning ? "IOW" : "IO";
    m_cycleProgram = m_program;
    if (notGood)
        ++m_programNotGood[static_cast<size_t>(m_program)];
    // The trend follows the parts that were good in every respect.
    if (!notGood && envelope == "IO" && parameter("TREN").toInt() != 0 && !trendLimit)
        trackTrend();
    return result;
}

void InstrumentStation::teachEnvelopeFromCurve(int program)
{
    // Twenty good parts measured as references: the reference is their mean at each table point,
    // the tolerances their spread over the point's neighbourhood (a part a little early or late
    // stays inside), the trend starts at the reference. The reference spans the program's reference
    // range (HXGR values 3 and 4: its first and last usable point, the second and the last but one
    // of the table), or the envelope's X range (values 1 and 2) when the program names none.
    const int saved = m_program;
    m_program = program;
    const Scaling scale = scaling();
    const QList<double> range = numbers(parameter("HXGR"));
    const int count = 200;
    double first = range.value(0);
    double last = range.value(1);
    if (range.value(2) < range.value(3)) {
        const double step = (range.value(3) - range.value(2)) / (count - 3);
        first = range.value(2) - step;
        last = range.value(3) + step;
    }
    QList<int> tx(count);
    for (int k = 0; k < count; ++k)
        tx[k] = static_cast<int>(std::lround((first + (last - first) * k / (count - 1)) / scale.factorX));
    const int spacing = count > 1 ? std::max(1, tx[1] - tx[0]) : 1;
    QList<QList<int>> curvesX, curvesY;
    for (int part = 1; part <= 20; ++part) {
        QList<int> x, y, rx, ry;
        makeLineCurve(-part, false, &x, &y, &rx, &ry);
        curvesX << x;
        curvesY << y;
    }
    QList<int> mean(count), low(count), high(count), sums(count);
    const int divisor = std::max(1, trendDivisor(parameter("TGEW").toInt()));
    for (int k = 0; k < count; ++k) {
        double total = 0.0;
        int lowest = 32767;
        int highest = -32768;
        for (qsizetype c = 0; c < curvesX.size(); ++c) {
            const QList<int>& x = curvesX[c];
            const QList<int>& y = curvesY[c];
            for (qsizetype i = 0; i < x.size(); ++i) {
                const int cx = static_cast<int>(x[i] - scale.offsetX);
                if (cx < tx[k] - 2 * spacing || cx > tx[k] + 2 * spacing)
                    continue;
                const int cy = static_cast<int>(y[i] - scale.offsetY);
                lowest = std::min(lowest, cy);
                highest = std::max(highest, cy);
            }
            const auto it = std::lower_bound(x.begin(), x.end(), static_cast<int>(tx[k] + scale.offsetX));
            const qsizetype i = std::clamp<qsizetype>(it - x.begin(), 0, x.size() - 1);
            total += y[i] - scale.offsetY;
        }
        mean[k] = static_cast<int>(std::lround(total / curvesX.size()));
        low[k] = std::max(0, mean[k] - std::min(lowest, mean[k]));
        high[k] = std::max(0, std::max(highest, mean[k]) - mean[k]);
        sums[k] = mean[k] * divisor;
    }
    storeEnvelope(program, tx, mean, mean, low, high, sums);
    m_program = saved;
}

}  // namespace tormelle::sim
