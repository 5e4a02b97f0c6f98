#pragma once
// The panels of a window that shows one cycle (the measurement-data viewer and the protocol viewer,
// both built around the result area of CycleResultArea): the point table, the cursor read-out, the
// overall result with the overload texts and the window tabs, the clinch thickness tab, the envelope
// and trend tab, the status bar and the row of single evaluations. Each reads the cycle from
// MeasCycleData and the program from ProgramModel and reaches the controls by object name. Those
// without a result have no error trap: a missing control raises run-time error 438 for the caller's.

#include <QString>
#include <cstdint>

class QWidget;
class QPointF;

namespace tormelle {

/// The point table lvwMeasValues (one row per received point when at least two arrived) and, in the
/// measurement-data viewer, the point count in lblAnzahlMess. timeCurve gives X four decimals. Sets
/// the hourglass (the caller restores the pointer). 1, or -1 after a reported failure.
int16_t fkt_MeasureSetMeasdataTable(QWidget* window, bool timeCurve);
/// txtRefX/txtRefY from the graph's first cursor; txtDistX/txtDistY the distance of txtPosX/txtPosY.
void subMeasureSetCursorValues(QWidget* window);
/// A pointer position over the window's graph [twips] in axis units: annotation 10 serves as the
/// probe, placed at the pixel point in plot-area pixels and read back in axis units.
QPointF fkt_MeasurePointerInAxisUnits(QWidget* window, double xTwips, double yTwips);
/// Moves the reference cursor (cursor 1) to (x, y) and writes txtRefX/txtRefY.
void sub_MeasureMoveReferenceCursor(QWidget* window, double x, double y);
/// One cursor read-out from the pointer at (x, y) in axis units: with the reference cursor shown the
/// distance fields get position minus reference, otherwise the reference and distance fields 0; the
/// position fields the pointer, or 0 at or beyond an axis limit. A field is written only when its
/// value changes.
void sub_MeasureCursorReadout(QWidget* window, double x, double y);
/// X and Y of the selected row of lvwMeasValues as numbers (units and separators left out); false
/// when no row is selected.
bool fkt_MeasureSelectedValuePair(QWidget* window, double& x, double& y);
/// The reference point from the selected value pair: nothing while the table is empty or no row is
/// selected; showCursor makes a hidden reference cursor visible, otherwise only a shown one moves.
void sub_MeasureReferenceFromValuePair(QWidget* window, bool showCursor);
/// The point table's columns: "Dmy" hidden, "No." 950, "X-Value" and "Y-Value" 1350 twips wide.
void sub_MeasureSetMeasValuesColumns(QWidget* window);
/// The window tab strip tabWindows emptied and given its three tabs " 1", " 2", " 3".
void sub_MeasureRefillWindowTabs(QWidget* window);
/// Overload and memory texts, the overall result with its picture and the curve colour, the number
/// formats of the cursor and zoom fields, the cursor read-out, the window tabs and the frames of the
/// selected window. Result 1.
void sub_MeasureShowResultPanels(QWidget* window);
/// The clinch thickness tab (SSTab1 tab 4): shown with limits, values and results while the program
/// evaluates clinch thickness, hidden otherwise.
void sub_MeasureShowRbdPanel(QWidget* window);
/// The envelope and trend tab (SSTab1 tab 3): hidden while the envelope is off, else the envelope
/// result, deviation point and marker, the bands' check boxes and the reached trend limits.
void sub_MeasureShowEnvelopePanel(QWidget* window);
/// Panels 1 to 3 of sbStatusBar (added while fewer): 1 and 2 as wide as their texts, 3 the rest.
/// Failures are reported.
void fkt_MeasureSetStatusBarText(QWidget* window, const QString& text1, const QString& text2,
                                 const QString& text3);
/// The single-evaluation pictures and labels of fraBewertungen from the cycle: overall, windows,
/// envelope, trend (after the envelope tab, which shows imgTrend) and clinch thickness.
void sub_DataShowEvaluationResults(QWidget* window);
/// No evaluation shown: every result mark hidden, every result text empty (before a cycle is read).
void sub_DataClearEvaluationResults(QWidget* window);

}  // namespace tormelle
