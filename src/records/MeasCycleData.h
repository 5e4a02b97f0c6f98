#pragma once
// The data of the cycle being fetched or shown: one instance for the whole process, filled by the
// cycle readers from an instrument, by the protocol reader from a file and by the curve list, and read
// by every display and by the protocol writer. Used from the user-interface thread only.

#include "records/PointArray.h"
#include "records/ProgramModel.h"

#include <QString>
#include <array>
#include <cstdint>

namespace tormelle {

/// intPointCount of a cycle read from a file that holds no curve.
inline constexpr int16_t kPointCountNoCurve = -9999;
/// The window extremes before they are computed: minimum fields hold this, maximum fields its negative.
inline constexpr float kWindowExtremeUnset = 19999.0F;

struct MeasCycleData {
    // General block.
    QString strResult = QStringLiteral("NV");  ///< result word of the cycle ("IO", "IOW", "NIO", "NIT", "NV")
    QString strPieceCounter;                    ///< the instrument's piece counter (the cycle's index text)
    QString strNioCounter;                      ///< the instrument's not-good counter text
    float sngMx = 0.0F;                         ///< raw-value offset of X [raw counts]
    float sngMy = 0.0F;                         ///< raw-value offset of Y [raw counts]
    float sngKx = 0.0F;                         ///< X units per raw count
    float sngKy = 0.0F;                         ///< Y units per raw count
    int16_t intPointCount = 0;                  ///< curve points the instrument announces
    QString strUnitX;                           ///< unit of X ("KRVA?" field 1)
    QString strUnitY;                           ///< unit of Y ("KRVA?" field 2)
    uint8_t bytMeasOver = 0;                    ///< 1 on measured-value overflow ("KRVA?" field 8)
    QString strOverX;                           ///< "1" when channel X was overloaded, else empty
    QString strOverY;                           ///< "1" when channel Y was overloaded, else empty
    std::array<float, 12> sngAkrv{};            ///< curve characteristic points, X and Y pairs (end point at 8, 9)

    // Curve block.
    int16_t intReceivedCount = 0;   ///< curve points received
    PointArray<int16_t> intRawX;    ///< raw X samples [1..intPointCount]
    PointArray<int16_t> intRawY;    ///< raw Y samples [1..intPointCount]
    PointArray<float> sngCurveX;    ///< scaled X [1..intPointCount]: (raw - sngMx) * sngKx
    PointArray<float> sngCurveY;    ///< scaled Y [1..intPointCount]: (raw - sngMy) * sngKy
    float sngXorg = 0.0F;           ///< X origin of the returning part [raw counts]
    QString strDescript;            ///< description of the curve when it came from the curve list
    int16_t intRewardCount = 0;     ///< points of the returning (reward) part of a clinch curve
    PointArray<int16_t> intRewardRawX;  ///< raw X of the returning part [1..intRewardCount]
    PointArray<int16_t> intRewardRawY;  ///< raw Y of the returning part [1..intRewardCount]
    PointArray<float> sngRewardX;       ///< scaled X of the returning part [1..intRewardCount]
    PointArray<float> sngRewardY;       ///< scaled Y of the returning part [1..intRewardCount]
    PointArray<float> sngJoinedX;       ///< measured curve followed by the returning part [1..n + r]
    PointArray<float> sngJoinedY;       ///< the same for Y
    int16_t intRewardShown = 0;         ///< returning points joined after a successful join, else 0

    // Clinch thickness results.
    QString strDergAnswer;      ///< the cycle's "DERG?" answer as received
    int32_t lngDcnt1 = 0;       ///< clinch counters ("DCNT?" fields 1 and 2)
    int32_t lngDcnt2 = 0;
    int16_t intDstx1 = 0;       ///< RBD statistic in percent ("DSTX?" field 1)
    int16_t intDstx2 = 0;       ///< BPD statistic in percent ("DSTX?" field 2)

    // Envelope and trend results.
    QString strEnvelopeResult;  ///< envelope result word ("NV" at the start of every cycle)
    uint8_t bytTrendFlag1 = 0;  ///< 1: the trend reached its limit in the envelope ("TGRZ?" field 1)
    uint8_t bytTrendFlag2 = 0;  ///< 1: the trend reached its limit in an online window (field 2)
    uint8_t bytTrendFlag3 = 0;  ///< 1: the trend reached its limit in a block window (field 3)
    float sngEnvelopeNio1 = 0.0F;  ///< X of the point where the curve left the envelope band
    float sngEnvelopeNio2 = 0.0F;  ///< Y of that point
    int16_t intEnvelopeCount = 0;  ///< envelope counter
    uint8_t bytEnvelopeStatus = 0; ///< envelope statistic in percent ("HSTX?")
    int16_t intTrendStatus = 0;    ///< trend statistic in percent ("TSTX?")
    float sngTrendNio1 = 0.0F;     ///< X where the trend reached its limit ("TNIO?")
    float sngTrendNio2 = 0.0F;     ///< Y of that point

    // Evaluation windows 1 to 3, each field held at index window - 1.
    std::array<QString, kMeasWindowCount> strWindowResult{QStringLiteral("NV"), QStringLiteral("NV"),
                                                          QStringLiteral("NV")};  ///< result word ("NV" before reading)
    std::array<QString, kMeasWindowCount> strWindowStatus;  ///< status number as text (empty before reading)
    std::array<float, kMeasWindowCount> sngEntryX{};  ///< where the curve entered the window
    std::array<float, kMeasWindowCount> sngEntryY{};
    std::array<float, kMeasWindowCount> sngExitX{};   ///< where the curve left the window
    std::array<float, kMeasWindowCount> sngExitY{};
    /// The points of smallest and largest Y inside the window (19999 and -19999 before computing).
    std::array<float, kMeasWindowCount> sngWindowMinX{kWindowExtremeUnset, kWindowExtremeUnset, kWindowExtremeUnset};
    std::array<float, kMeasWindowCount> sngWindowMinY{kWindowExtremeUnset, kWindowExtremeUnset, kWindowExtremeUnset};
    std::array<float, kMeasWindowCount> sngWindowMaxX{-kWindowExtremeUnset, -kWindowExtremeUnset,
                                                      -kWindowExtremeUnset};
    std::array<float, kMeasWindowCount> sngWindowMaxY{-kWindowExtremeUnset, -kWindowExtremeUnset,
                                                      -kWindowExtremeUnset};
    std::array<int16_t, kMeasWindowCount> intWindowHasPoints{};  ///< -1 when the extremes are valid, else 0

    int16_t intShowEnvelopeCurve = 0;  ///< -1: the station's graph shows this cycle's envelope band
    int16_t intShowTrendCurve = 0;     ///< -1: the station's graph shows this cycle's trend band

    /// Data blocks of the fetch that could not be read: kCycleNotComplete while the fetch runs, one
    /// bit more for each failed block, 0 when every asked-for block was read.
    int32_t lngErrorCode = 0;
    /// Data blocks a cycle protocol file says it holds ([BASIC] StoreCode; derived by the
    /// measurement-data viewer for a file without one).
    int32_t lngStoreCode = 0;
};

/// lngErrorCode of a fetch that has not (yet) run through its data blocks.
inline constexpr int32_t kCycleNotComplete = 0x400000;

/// The process-wide cycle data.
MeasCycleData& measCycleData();
void resetMeasCycleData();

}  // namespace tormelle
