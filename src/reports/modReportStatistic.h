#pragma once
// The statistic report ("Statistic.lst": one table line per program row of the statistics table of
// frmStatistic, with the instrument's header labels) and its print job and designer; the curve-array
// report ("CurveArray.lst": the curve picture and one line per active curve of the curve list, with
// the file name shown in the program editor) and its job and designer. The definers read the windows'
// controls by name.

#include <QString>
#include <cstdint>

class QWidget;

namespace tormelle {

/// Texts and the registry value of the statistic print-out.
inline constexpr int kTextStatisticPrintTitle = 4829;     ///< "Print-out / Preview / Export of the measurement program statistic..."
inline constexpr int kTextStatisticDesignerTitle = 4828;  ///< "Designer template for the measurement program statistic print-out..."
inline constexpr char kValueStatisticDestination[] = "PrintoutStatisticDestination";
/// Texts and the registry value of the curve-array print-out.
inline constexpr int kTextCurveArrayPrintTitle = 4817;     ///< "Print-out / Preview / Export of a curve array..."
inline constexpr int kTextCurveArrayDesignerTitle = 4859;  ///< "Designer file for the curve array print-out..."
inline constexpr char kValueCurveArrayDestination[] = "PrintoutCurveArrayDestination";

/// Row `number` of lvwStatistic (1 also the page variables and the header fields); the percentage
/// grows by 10 a row and may pass 100; the finished flag is set at the last row. -1 done, 0 failed
/// (reported, finished set).
int16_t fkt_ReportPrintoutStatistic(int16_t& number, int32_t& percentage, int32_t& finished);

/// Curve `number` of the curve list (1 also the page variables); the curve's line is defined and
/// printed when the curve is active or `all` is true. It does not set the finished flag on success.
int16_t fkt_ReportPrintoutCurveArray(int16_t& number, int32_t& percentage, int32_t& finished, bool all = false);

/// The statistic print job of frmStatistic's print button; its result (0 success, -99 cancelled).
int32_t fkt_ReportPrintoutStatisticExt(QWidget* window);
/// The designer button of frmStatistic.
void sub_ReportStatisticDesigner(QWidget* window);

/// The curve-array print job of the program editor (after its own checks and print options): every
/// curve of the curve list in turn, the active ones printed; its result (0 success, -99 cancelled).
int32_t fkt_ReportPrintoutCurveArrayExt(QWidget* window);
/// The curve-array designer button of the program editor.
void sub_ReportCurveArrayDesigner(QWidget* window);

}  // namespace tormelle
