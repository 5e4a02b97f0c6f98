#pragma once
// Clinch curves: the forward (pressing) part of the curve and its returning part, which the instrument
// delivers separately and which is measured from the curve's X origin.

#include "records/PointArray.h"

#include <QString>
#include <array>
#include <cstdint>

namespace tormelle {

/// Scales the m returning points ((raw - X origin) * X factor, (raw - Y offset) * Y factor, display-
/// rounded) into returnX/returnY [1..m] and joins them after the n forward points into curveX/curveY
/// [1..n + m]; the forward X is measured from the X origin too, the forward Y is taken as it is. With
/// [SERVICE] UseLastPointFromRewardCurve the cycle's end point becomes the last returning point.
/// Result n + m, 0 after a reported failure.
int16_t fkt_RbdJoinCurveParts(int16_t m, int16_t n, float sngXorg, float sngXFactor, float sngYOffset,
                              float sngYFactor, const PointArray<int16_t>& intCurveXRaw,
                              const PointArray<float>& sngForwardY, const PointArray<int16_t>& intReturnRawX,
                              const PointArray<int16_t>& intReturnRawY, PointArray<float>& sngReturnX,
                              PointArray<float>& sngReturnY, PointArray<float>& sngCurveX,
                              PointArray<float>& sngCurveY);

/// What the clinch editor worked out of the forward part of the curve; kept for the life of the process.
struct RbdEditState {
    float sngRbdCurveYMin = 0.0F;        ///< smallest Y of the forward part
    float sngRbdCurveYMax = 0.0F;        ///< largest Y of the forward part
    float sngRbdBpdThresholdMax = 0.0F;  ///< highest BPD threshold the editor accepts
};

RbdEditState& rbdEditState();
void resetRbdEditState();

// ---- Curve routines of the clinch editor (no error trap: errors reach the caller) -------------------

/// Smallest and largest of y(1..n); y(1) is read also when n is 0. Result -1.
int16_t fkt_RbdGetCurveMinMax(const PointArray<float>& x, const PointArray<float>& y, const int16_t& n,
                              float& smallest, float& largest);
/// The default RBD threshold: a quarter of the way from the BPD threshold up to the curve's top, or
/// three quarters of the curve's Y range when that is lower, but not below the curve's bottom.
float fkt_RbdDefaultRbdThreshold(const float& yMax, const float& yMin, const float& bpdThreshold);
/// a + b in single precision.
float fkt_RbdAddSingle(const float& a, const float& b);
/// x(i) of the first point (from 1) whose y is below the threshold; 0 when none or count < 1.
float fkt_RbdGetReturnXBelow(const PointArray<float>& x, const PointArray<float>& y, const int16_t& count,
                             const float& threshold);
/// x(i) of the first point (from 1) whose y is above the threshold; 0 when none.
float fkt_RbdGetForwardXAbove(const PointArray<float>& x, const PointArray<float>& y, const int16_t& count,
                              const float& threshold);

// ---- What the clinch editor derives from the curve -------------------------------------------------

/// The highest BPD measuring threshold the editor accepts: a quarter of the way up the forward part's
/// Y range, YMin + (YMax - YMin) / 4 (single precision).
float RbdBpdThresholdMax(float yMin, float yMax);

/// One thickness evaluation as the editor's fields hold it: measured value, X value, X reference value
/// (measured value + X value) and the limits.
struct RbdEvaluationValues {
    double value = 0.0;
    double x = 0.0;
    double xRef = 0.0;
    double min = 0.0;
    double warnMin = 0.0;
    double warnMax = 0.0;
    double max = 0.0;
};

/// What a new clinch evaluation starts with, worked out of the curve in the order the editor fills
/// its fields: the BPD threshold halfway from YMin to the highest accepted threshold, the default RBD
/// threshold above it, the X values where the forward part first rises above the BPD threshold and
/// the returning part first falls below the RBD threshold (0 when it never does), the limits two and
/// one hundredths of the forward X span around each X value, and the steps of the fields.
struct RbdNewEvaluation {
    float yMin = 0.0F;
    float yMax = 0.0F;
    float thresholdMax = 0.0F;   ///< highest BPD threshold accepted
    double bpdThreshold = 0.0;   ///< B
    double rbdThreshold = 0.0;   ///< R
    double thresholdStep = 0.0;  ///< step of the BPD threshold field
    double valueStep = 0.0;      ///< step of the measured-value and limit fields
    RbdEvaluationValues rbd;
    RbdEvaluationValues bpd;
};

/// The new evaluation of a clinch curve: forward part forwardX/forwardY [1..n] (X from the curve's X
/// origin), returning part returnX/returnY [1..m]. Element 1 of the forward part is read also when n
/// is 0 (no error trap: errors reach the caller).
RbdNewEvaluation fkt_RbdNewEvaluation(const PointArray<float>& forwardX, const PointArray<float>& forwardY,
                                      int16_t n, const PointArray<float>& returnX, const PointArray<float>& returnY,
                                      int16_t m);

/// The step of the measured-value and limit fields: a 150th of the forward part's X span.
float RbdValueStep(const PointArray<float>& forwardX, int16_t n);

/// What Accept derives from the curve and the editor's BPD threshold and measured values, and whether
/// it accepts the threshold. Thresholds and measured values are rounded to four significant figures.
struct RbdAcceptValues {
    bool accepted = false;
    float yMin = 0.0F;
    float yMax = 0.0F;
    float thresholdMax = 0.0F;
    float bpdThreshold = 0.0F;
    float rbdThreshold = 0.0F;
    float rbdValue = 0.0F;
    float rbdX = 0.0F;
    float rbdXRef = 0.0F;
    float bpdValue = 0.0F;
    float bpdX = 0.0F;
    float bpdXRef = 0.0F;
    QString refusalCaption;  ///< the box that refuses the threshold (empty when accepted)
    QString refusalText;
};

/// A value as the editor rounds its thresholds and measured values: four significant figures after
/// rounding, read back as a single.
float RbdRoundFourFigures(double value);

/// The derivation of Accept: the forward part's extremes, the highest accepted BPD threshold, the RBD
/// threshold a quarter of the way from B up to YMax, the X values and X reference values. Accepted when
/// YMin <= B <= the highest threshold; otherwise the refusal names the range in unitY.
RbdAcceptValues fktRbdDeriveAcceptValues(const PointArray<float>& forwardX, const PointArray<float>& forwardY,
                                         int16_t n, const PointArray<float>& returnX,
                                         const PointArray<float>& returnY, int16_t m, double bpdThreshold,
                                         double rbdValue, double bpdValue, const QString& unitY);

// ---- Order of the eight limits ---------------------------------------------------------------------

/// One thickness's limits in field order: minimum, warning minimum, warning maximum, maximum.
struct RbdLimitValues {
    float min = 0.0F;
    float warnMin = 0.0F;
    float warnMax = 0.0F;
    float max = 0.0F;
};

/// A rule of the limit order: the field that must not be greater than another, where the focus goes,
/// and the texts that name both (kind, first name, kind, second name).
struct RbdLimitRule {
    const char* focusField;  ///< the offending field, the first of the two compared
    int kindText;            ///< 5704 BPD ("TMT") or 5703 RBD ("RBT")
    int firstNameText;       ///< 5708 "Minimum", 5709 "Maximum", 5710 "Warning Min.", 5711 "Warning Max."
    int secondNameText;
};

/// The eight rules in the order they are checked, BPD first: Min <= Max, WarnMin <= WarnMax,
/// Min <= WarnMin, WarnMax <= Max.
extern const std::array<RbdLimitRule, 8> kRbdLimitRules;

/// The number (1..8) of the first rule the limits break, 0 when they are in order. Equal values pass.
int RbdFirstBrokenLimitRule(const RbdLimitValues& bpd, const RbdLimitValues& rbd);

// ---- Class statistics of the clinch thickness values -------------------------------------------------

/// Lays out the 100 classes of one statistic of one station from its limits (all single precision):
/// w = (upper - lower) / 97, bound 1 = lower - 6w, bound 2 = lower, bound k = bound k-1 + w up to 98,
/// bound 99 = upper, bound 100 = upper + 6w; all class counts 0. The largest count keeps its value.
void sub_RbdLayoutClasses(float lower, float upper, PointArray<float>& bounds, PointArray<int32_t>& counts);
/// Counts a residual bottom thickness value into station s's classes (limits: the station's RBGR1 and
/// RBGR4): class 1 below the lower limit, 99 above the upper, else the first class k of 2..98 with
/// bound k <= v <= bound k+1. The largest class count follows; when it reaches 2,147,483,645 the
/// station's statistic starts again from 0. A value that fits no class (not a number) is not counted.
void fkt_RbdClassStatistic1(const int16_t& station, const float& value);
/// The same for a sheet-stack thickness value (limits BPGR1 and BPGR4, the BPD classes).
void fkt_RbdClassStatistic2(const int16_t& station, const float& value);

}  // namespace tormelle
