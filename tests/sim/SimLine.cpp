// The curves of a press on a line: a bearing pressed into its housing, a snap ring pressed over its
// edge, two sheets clinched. Every part differs a little from the last (fit, position, force), the
// press tool wears slowly, and a faulty part gives its typical faulty curve. Each piece's curve
// follows from the station's serial number and the piece counter alone, so a run can be repeated.

#include "SimStation.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <random>

namespace tormelle::sim {

namespace {

/// The random numbers of one piece of one station.
class PieceRandom {
public:
    PieceRandom(const QString& serialNumber, qint64 piece, quint64 stream = 0)
        : m_engine(static_cast<quint64>(qHash(serialNumber)) * 0x9E3779B97F4A7C15ULL ^ static_cast<quint64>(piece) * 0xBF58476D1CE4E5B9ULL
                   ^ stream)
    {
    }
    /// Normally distributed, cut at three standard deviations.
    double normal(double sigma)
    {
        std::normal_distribution<double> d(0.0, sigma);
        return std::clamp(d(m_engine), -3.0 * sigma, 3.0 * sigma);
    }
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_engine); }
    int below(int n) { return static_cast<int>(m_engine() % static_cast<quint64>(std::max(n, 1))); }

private:
    std::mt19937_64 m_engine;
};

constexpr double kPi = 3.14159265358979323846;

/// Points of the forward stroke at the given X positions, force by `force`, a little sensor noise.
void sample(const std::vector<double>& xs, PieceRandom& random, double noise, const auto& force,
            const InstrumentStation::Scaling& scale, QList<int>* x, QList<int>* y)
{
    x->resize(static_cast<qsizetype>(xs.size()));
    y->resize(static_cast<qsizetype>(xs.size()));
    for (size_t i = 0; i < xs.size(); ++i) {
        (*x)[static_cast<qsizetype>(i)] = scale.rawX(xs[i]);
        (*y)[static_cast<qsizetype>(i)] = scale.rawY(std::max(0.0, force(xs[i]) + random.normal(noise)));
    }
}

/// X positions of a stroke from 0 to `end`: the share `approach` of the points up to `slow`, where the
/// press slows down, the rest from there to the end.
std::vector<double> stroke(int points, double slow, double end, double approach)
{
    std::vector<double> xs(static_cast<size_t>(std::max(points, 2)));
    const int n = static_cast<int>(xs.size());
    const int fast = std::clamp(static_cast<int>(std::lround(n * approach)), 1, n - 1);
    for (int i = 0; i < n; ++i) {
        if (i < fast)
            xs[static_cast<size_t>(i)] = slow * i / fast;
        else
            xs[static_cast<size_t>(i)] = slow + (end - slow) * (i - fast + 1) / (n - fast);
    }
    return xs;
}

/// The force of a block or stop: from `start` at `x0` up to the press's force limit with stiffness k.
double blockForce(double x, double x0, double start, double k) { return start + k * std::pow(std::max(0.0, x - x0), 1.3); }

/// Where the block force reaches `limit`.
double blockEnd(double x0, double start, double k, double limit)
{
    return x0 + std::pow(std::max(0.0, limit - start) / k, 1.0 / 1.3);
}

/// The stroke up to a stop (force by `before`) and on against the stop until the press's force
/// limit, sampled; `endX` and `endY` take where it ended.
void strokeToLimit(const auto& before, double stop, double stiffness, double limit, int points, double noise,
                   PieceRandom& random, const InstrumentStation::Scaling& scale, QList<int>* x, QList<int>* y,
                   double* endX, double* endY)
{
    const double atStop = before(stop);
    *endX = blockEnd(stop, atStop, stiffness, limit);
    const auto force = [&](double v) { return v < stop ? before(v) : blockForce(v, stop, atStop, stiffness); };
    sample(stroke(points, stop, *endX, 0.85), random, noise, force, scale, x, y);
    *endY = force(*endX);
}

}  // namespace

bool InstrumentStation::faultyPiece(qint64 piece) const
{
    const int every = m_config.faultEvery;
    if (every <= 0 || piece <= 0)
        return false;
    // One faulty piece in every run of `every` pieces, at a place of its own in each run.
    const qint64 run = (piece - 1) / every;
    PieceRandom random(m_config.serialNumber, run, 0xFA17);
    return (piece - 1) % every == random.below(every);
}

void InstrumentStation::makeLineCurve(qint64 piece, bool faulty, QList<int>* x, QList<int>* y, QList<int>* rewardX,
                                      QList<int>* rewardY) const
{
    const Scaling scale = scaling();
    const int points = std::clamp(m_config.curvePoints, 4, 4000);
    PieceRandom random(m_config.serialNumber, piece);
    const int fault = faulty ? random.below(2) : -1;
    // The tool wears slowly: the forces rise by a twentieth over the first thousand pieces.
    const double wear = 1.0 + 0.00005 * static_cast<double>(std::clamp<qint64>(piece, 0, 1000));
    double endX = 0.0;
    double endY = 0.0;
    switch (m_config.curveShape) {
    case CurveShape::SnapFit: {
        // Contact, the ring's edge to its peak, the snap over the edge, the ring sliding on, the stop.
        const double gain = (1.0 + random.normal(0.02)) * wear;
        const double contact = 1.0 + random.normal(0.03);
        const double peakX = 4.0 + random.normal(0.03);
        const double peak = 3.2 * gain;
        const double slide = 1.3 * gain;
        const double stopX = 9.2 + random.normal(0.02);
        const double burrX = 5.5 + random.uniform(0.0, 2.5);
        const bool noSnap = fault == 0;
        const bool burr = fault == 1;
        const double phase = random.uniform(0.0, 2.0 * kPi);
        const auto beforeStop = [=](double v) {
            double f = 0.03;
            if (v >= contact && (noSnap || v < peakX)) {
                const double top = noSnap ? slide : peak;
                const double rise = noSnap ? 0.8 : peakX - contact;
                f = 0.03 + top * std::pow(std::min(1.0, (v - contact) / rise), 1.6);
                if (noSnap && v > contact + rise)
                    f = slide * (1.0 + 0.12 * (v - contact - rise) / (stopX - contact - rise));
            } else if (v >= peakX && v < peakX + 0.6) {
                f = peak - (peak - slide) * (v - peakX) / 0.6;
            } else if (v >= peakX + 0.6) {
                f = slide * (1.0 + 0.12 * (v - peakX - 0.6) / (stopX - peakX - 0.6)) + 0.05 * gain * std::sin(2.0 * kPi * v / 0.9 + phase);
            }
            if (burr)
                f += 1.2 * std::exp(-std::pow((v - burrX) / 0.2, 2.0));
            return f;
        };
        const double limit = 7.0 + random.normal(0.2);
        strokeToLimit(beforeStop, stopX, 30.0, limit, points, 0.008, random, scale, x, y, &endX, &endY);
        break;
    }
    case CurveShape::Clinch: {
        // The punch meets the sheets, forms the joint and stops at its stroke end.
        const double gain = (1.0 + random.normal(0.02)) * wear;
        double contact = 1.0 + random.normal(0.012);
        endX = 4.2 + random.normal(0.01);
        if (fault == 0)
            contact += 1.0;  // one sheet missing
        else if (fault == 1)
            endX += 0.25;    // worn die: the punch goes too deep
        const auto force = [=](double v) { return v < contact ? 0.02 : 0.02 + 4.62 * gain * std::pow(v - contact, 1.8); };
        sample(stroke(points, endX - 0.4, endX, 0.8), random, 0.02, force, scale, x, y);
        endY = force(endX);
        break;
    }
    case CurveShape::PressFit:
    default: {
        // The bearing's chamfer, the press-in with its friction, the shoulder.
        double gain = (1.0 + random.normal(0.025)) * wear;
        const double start = 2.0 + random.normal(0.03);
        double shoulder = 12.2 + random.normal(0.02);
        if (fault == 0)
            gain *= random.below(2) == 0 ? 1.4 : 0.55;  // oversize or undersize bearing
        else if (fault == 1)
            shoulder += 0.7;                              // bearing not seated: the stop comes late
        const double phase = random.uniform(0.0, 2.0 * kPi);
        const auto pressIn = [=](double v) {
            if (v < start)
                return 0.03;
            if (v < start + 0.3)
                return 0.03 + 2.0 * gain * std::pow((v - start) / 0.3, 2.0);
            return gain * (2.0 + 7.0 * (v - start - 0.3) / (12.2 - start - 0.3) + 0.12 * std::sin(2.0 * kPi * v / 0.7 + phase));
        };
        const double limit = 24.0 + random.normal(0.4);
        strokeToLimit(pressIn, shoulder, 43.0, limit, points, 0.01, random, scale, x, y, &endX, &endY);
        break;
    }
    }
    // The returning part: the tool springs back, the force falls, the press returns.
    const int r = std::clamp(m_config.rewardPoints, 0, 4000);
    rewardX->resize(r);
    rewardY->resize(r);
    for (int i = 0; i < r; ++i) {
        const double t = r > 1 ? static_cast<double>(i) / (r - 1) : 1.0;
        (*rewardX)[i] = scale.rawX(endX - 0.15 * std::min(1.0, t * 4.0) - 1.5 * std::max(0.0, t - 0.25));
        (*rewardY)[i] = scale.rawY(endY * std::max(0.0, 1.0 - t * 4.0));
    }
}

}  // namespace tormelle::sim
