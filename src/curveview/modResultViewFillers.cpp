/*
 * Fills the controls of a result form from the cycle record and the program, both read anew at
 * each call, so a form shows a later change after the filler has run again. The text boxes go
 * mostly through SetBox, and measured values get their unit from ResultNumberText.
 * sub_FormatShowGraphWindows leaves the drawing to the functions of modProgramGraphWindows.
 * Controls are found by object name, so a name here must match the form letter for letter.
 */
#include "curveview/modResultViewFillers.h"

#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "curveview/modCurveWindows.h"
#include "cycledata/modMeasureRanges.h"
#include "curveview/modProgramGraphWindows.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/RuntimeError.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <array>

namespace tormelle {

namespace {

constexpr int32_t kWhite = 0xFFFFFF;
constexpr int kRbdTab = 4;

/// A box is set only when its text changes: setting a line edit repaints it even to the same text,
/// and a protocol shown again (after a bundle, at every refresh) mostly keeps its values.
void SetBox(QWidget* form, const QString& name, const QString& text)
{
    auto* box = FormControl<QLineEdit>(form, name);
    if (box->text() != text)
        box->setText(text);
}

}  // namespace

QString ResultNumberText(float value, const QString& unit)
{
    // The blank is added even when the unit is empty, so such a text ends in a blank.
    return fkt_FormatSngToStr(value, true, false, false, false, false) + QLatin1Char(' ') + unit;
}

QString WindowStatisticText(const QString& instrumentText)
{
    // The text is converted from the instrument's notation to the system's: "87.5" becomes "87,5
    // %" where the comma is the decimal separator.
    return fkt_FormatSingleValueAndPrecisionToStr(instrumentText, kFormInstrument, kFormLocale, false, true, false)
           + QStringLiteral(" %");
}

void sub_FormatSetZoomFields(QWidget* form, bool manual)
{
    // One field supplies the colour for all four, so they look alike in automatic mode.
    const int32_t buttonColor = FormControl<CWNumEdit>(form, QStringLiteral("txtZoomYMax"))->ButtonColor();
    for (const char* name : {"txtZoomXMin", "txtZoomXMax", "txtZoomYMin", "txtZoomYMax"}) {
        CWNumEdit* field = FormControl<CWNumEdit>(form, QString::fromLatin1(name));
        field->setMode(manual ? kNumEditInput : kNumEditDisplay);
        field->setBackColorText(manual ? kWhite : buttonColor);
    }
}

void sub_FormatShowWindowResults(int16_t window, QWidget* form)
{
    // The index counts from 0 here, while the graph functions count windows from 1. The check must
    // stay ahead of the array accesses below, which use the index as it comes.
    if (window < 0 || window >= kMeasWindowCount)
        RaiseRuntimeError(9);
    const ProgramWindowSettings& settings = programModel().Windows[window];
    const MeasCycleData& d = measCycleData();
    const QString& type = settings.FTYP;
    // sub_DataResetProgramVars empties the types, so after a reset the frames keep what they last
    // showed until a program has been loaded.
    if (type.isEmpty())
        return;
    const QString& ux = d.strUnitX;
    const QString& uy = d.strUnitY;
    auto* settingFrame = FormControl<QGroupBox>(form, QStringLiteral("fraWindowSetting"));
    auto* resultFrame = FormControl<QGroupBox>(form, QStringLiteral("fraWindowResults"));
    auto* statisticLabel = FormControl<QLabel>(form, QStringLiteral("labWindowStatistic"));
    auto* statisticBox = FormControl<QLineEdit>(form, QStringLiteral("txtWindowStatistic"));
    // The boxes to blank for a window that is off. "Minium" and "Maxium" are part of the object
    // names, so the spelling cannot be changed here alone.
    const std::array<const char*, 10> resultBoxes{
        "txtResultEntryX",   "txtResultEntryY",   "txtResultExitX",    "txtResultExitY",    "txtResultBlockValueX",
        "txtResultBlockValueY", "txtResultMiniumX", "txtResultMiniumY", "txtResultMaxiumX", "txtResultMaxiumY"};

    if (!IsWindowTypeOn(type)) {
        for (const char* name : {"txtSettingLimitMinX", "txtSettingLimitMinY", "txtSettingLimitMaxX",
                                 "txtSettingLimitMaxY"})
            SetBox(form, QString::fromLatin1(name), QString());
        SetBox(form, QStringLiteral("txtSettingEntry"), QStringLiteral("-"));
        SetBox(form, QStringLiteral("txtSettingExit"), QStringLiteral("-"));
        resultFrame->setTitle(fkt_SystemGetText(6465));
        for (const char* name : resultBoxes)
            SetBox(form, QString::fromLatin1(name), QString());
        // The figure is cleared as well as hidden, so none from an earlier window is left in the
        // box.
        statisticBox->clear();
        statisticLabel->setVisible(false);
        statisticBox->setVisible(false);
        return;
    }

    settingFrame->setTitle(fkt_SystemGetText(6462) + QStringLiteral(": ") + fkt_SystemGetText(6456) +
                           QStringLiteral("  ") + fkt_FileTransExpression(type));
    // The limits are not stored in the order of the boxes: FGRZ1 and FGRZ2 are X minimum and
    // maximum, FGRZ3 and FGRZ4 Y minimum and maximum.
    SetBox(form, QStringLiteral("txtSettingLimitMinX"), ResultNumberText(settings.FGRZ1, ux));
    SetBox(form, QStringLiteral("txtSettingLimitMinY"), ResultNumberText(settings.FGRZ3, uy));
    SetBox(form, QStringLiteral("txtSettingLimitMaxX"), ResultNumberText(settings.FGRZ2, ux));
    SetBox(form, QStringLiteral("txtSettingLimitMaxY"), ResultNumberText(settings.FGRZ4, uy));
    // An online window is always entered from the left and left to the right.
    const bool online = type == QLatin1String("ONLINE");
    SetBox(form, QStringLiteral("txtSettingEntry"),
           fkt_FileTransExpression(online ? QStringLiteral("LINKS") : settings.FEIN));
    SetBox(form, QStringLiteral("txtSettingExit"),
           fkt_FileTransExpression(online ? QStringLiteral("RECHTS") : settings.FAUS));

    resultFrame->setTitle(fkt_SystemGetText(6465) + QStringLiteral(": ") +
                          fkt_FormatConvertExpressionToEnglish(d.strWindowResult[window]));
    SetBox(form, QStringLiteral("txtResultEntryX"), ResultNumberText(d.sngEntryX[window], ux));
    SetBox(form, QStringLiteral("txtResultEntryY"), ResultNumberText(d.sngEntryY[window], uy));
    // The cycle keeps one end point per window, and the type decides which pair of boxes shows it.
    // With type "DURCH" and an exit X of 12.5, the exit box gets the number and the block box "-";
    // with a type that does not pass through it is the other way round.
    const QString exitX = ResultNumberText(d.sngExitX[window], ux);
    const QString exitY = ResultNumberText(d.sngExitY[window], uy);
    const bool passes = online || type == QLatin1String("DURCH");
    SetBox(form, QStringLiteral("txtResultExitX"), passes ? exitX : QStringLiteral("-"));
    SetBox(form, QStringLiteral("txtResultExitY"), passes ? exitY : QStringLiteral("-"));
    SetBox(form, QStringLiteral("txtResultBlockValueX"), passes ? QStringLiteral("-") : exitX);
    SetBox(form, QStringLiteral("txtResultBlockValueY"), passes ? QStringLiteral("-") : exitY);
    // The flag decides, not the values: sub_DataResetProgramVars clears the flag but leaves the
    // minimum and maximum numbers standing, so they mean nothing while it is 0.
    const bool found = d.intWindowHasPoints[window] != 0;
    const QString notFound = fkt_SystemGetText(6514);
    SetBox(form, QStringLiteral("txtResultMiniumX"), found ? ResultNumberText(d.sngWindowMinX[window], ux) : notFound);
    SetBox(form, QStringLiteral("txtResultMiniumY"), found ? ResultNumberText(d.sngWindowMinY[window], uy) : notFound);
    SetBox(form, QStringLiteral("txtResultMaxiumX"), found ? ResultNumberText(d.sngWindowMaxX[window], ux) : notFound);
    SetBox(form, QStringLiteral("txtResultMaxiumY"), found ? ResultNumberText(d.sngWindowMaxY[window], uy) : notFound);
    const QString& statistic = d.strWindowStatus[window];
    // An empty status means there is no statistic, and label and box then disappear together.
    statisticLabel->setVisible(!statistic.isEmpty());
    statisticBox->setVisible(!statistic.isEmpty());
    statisticBox->setText(statistic.isEmpty() ? QString() : WindowStatisticText(statistic));
}

void sub_FormatShowProgramInfo(QWidget* form)
{
    const MeasCycleData& d = measCycleData();
    struct Box {
        const char* name;
        int index;
        bool x;
    };
    // The index is the place in sngAkrv, whose order differs from that of the boxes: 0 to 3 hold
    // the Y minimum and maximum points, 4 to 7 those of X, 8 and 9 the end, 10 and 11 the start.
    // Even places are X values and odd ones Y values, and the flag must agree with that to pick
    // the right unit.
    static constexpr std::array<Box, 12> kBoxes{{{"txtXminX", 4, true},
                                                  {"txtXminY", 5, false},
                                                  {"txtXmaxX", 6, true},
                                                  {"txtXmaxY", 7, false},
                                                  {"txtYminX", 0, true},
                                                  {"txtYminY", 1, false},
                                                  {"txtYmaxX", 2, true},
                                                  {"txtYmaxY", 3, false},
                                                  {"txtStartX", 10, true},
                                                  {"txtStartY", 11, false},
                                                  {"txtEndX", 8, true},
                                                  {"txtEndY", 9, false}}};
    for (const Box& box : kBoxes)
        SetBox(form, QString::fromLatin1(box.name),
               ResultNumberText(d.sngAkrv[static_cast<size_t>(box.index)], box.x ? d.strUnitX : d.strUnitY));
    // Both counters are already text and are shown without number format or unit.
    SetBox(form, QStringLiteral("txtIndex"), d.strPieceCounter);
    SetBox(form, QStringLiteral("txtResultNIO"), d.strNioCounter);
    // Must come before the lookups below: a form without fraProgram would raise error 438 there.
    if (!IsCurveWindowOpen(CurveWindowKind::Measdata))
        return;
    auto* frame = FormControl<QGroupBox>(form, QStringLiteral("fraProgram"));
    auto* info = FormControl<QLabel>(form, QStringLiteral("labProgramInfo"));
    // A count of 0 or 1 is treated as no cycle, which is also the state after
    // sub_DataResetProgramVars. The frame then gets two fixed texts and the station is not asked.
    if (d.intReceivedCount < 2) {
        frame->setTitle(fkt_SystemGetText(3535));
        info->setText(fkt_SystemGetText(3533));
        return;
    }
    // Program number and name come from the current station's slot, not from the cycle record.
    const DeviceSlot& slot = deviceList().slot(commContext().intCurrentDevice);
    frame->setTitle(fkt_SystemGetText(3536));
    info->setText(fkt_SystemGetText(3536) + QStringLiteral(": ") + QString::number(slot.intProgramNo) +
                  QStringLiteral("   [ ") + slot.strProgramName + QStringLiteral(" ]"));
}

void sub_FormatSetTabCaptions(QWidget* form)
{
    // Text numbers by tab position; a tab that moves in the form needs its number moved here too.
    static constexpr std::array<int32_t, 6> kTexts{6511, 3507, 3508, 3532, 3512, 3534};
    auto* tabs = FormControl<QTabWidget>(form, QStringLiteral("SSTab1"));
    // The count is tested first, so a form with fewer tabs simply gets full captions.
    const bool shortCaptions = tabs->count() > kRbdTab && tabs->isTabVisible(kRbdTab);
    for (int t = 0; t < static_cast<int>(kTexts.size()) && t < tabs->count(); ++t) {
        const QString text = fkt_SystemGetText(kTexts[static_cast<size_t>(t)]);
        // A short caption is the first four characters and dots, so "Windows" becomes "Wind...".
        // The full one follows the selected tab, so this has to run again after each tab change
        // while captions are short.
        tabs->setTabText(t, shortCaptions && t != tabs->currentIndex() ? text.left(4) + QStringLiteral("...") : text);
    }
}

void sub_FormatShowGraphWindows(QWidget* form)
{
    // A partly checked box counts as off.
    const bool on = FormControl<QCheckBox>(form, QStringLiteral("chkWindowsOn"))->checkState() == Qt::Checked;
    CWGraph* graph = FormControl<CWGraph>(form, QStringLiteral("graph"));
    for (int16_t n = 1; n <= kMeasWindowCount; ++n) {
        if (on && programModel().Windows[n - 1].FTYP != QLatin1String("AUS")) {
            // State 2 is kWindowShown and state 1 below kWindowHidden. The look alone would leave
            // the outline at its previous corners, so the limits are set as well.
            fkt_ProgramSetWindowActive(form, n, 2);
            fkt_ProgramSetAnnotationAndCaptionFromVar(*graph, n);
        } else {
            fkt_ProgramSetWindowActive(form, n, 1);
        }
    }
}

}  // namespace tormelle
