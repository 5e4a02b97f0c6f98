/*
 * Fills the print template of a measurement protocol and runs the job that prints one or more
 * protocol files. fkt_ReportPrintProtocols loads a file into the shared cycle, program and header
 * records, draws its curve into the report image, and then has fkt_ReportPrintProtocol define the
 * template's variables and fields from those records, two pages for each protocol. The fill
 * functions read the shared records directly, so a protocol must be loaded before they run. Values
 * defined earlier in a job stay in the engine until they are defined again, which is why unused
 * variables are defined empty rather than skipped.
 */
#include "reports/modReportProtocol.h"

#include "graph/CWGraph.h"
#include "link/CommContext.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"
#include "cycledata/modMeasDataFile.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "cycledata/modMeasureRanges.h"
#include "curveview/modResultViewFillers.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "records/RuntimeError.h"
#include "reportengine/ReportEngine.h"
#include "reportengine/ReportPictures.h"
#include "reports/modReportGraphPicture.h"
#include "reports/modReportDefine.h"
#include "reports/modReportJob.h"
#include "settings/modChecksum.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modText.h"
#include "records/AppSettings.h"

#include <QDateTime>
#include <QImage>
#include <QPicture>
#include <QWidget>

#include <utility>

namespace tormelle {

// The variables that sub_ReportProtocolEnvelopeTrend and sub_ReportProtocolClinch define only
// under conditions: 20 for envelope and trend, 12 each for RBD and BPD. fkt_ReportPrintProtocol
// empties them all before those functions run. A new conditional variable in either function
// belongs in this list too (and in its size), or the value of an earlier protocol stays on the
// page.
const char* const kProtocolEvaluationVariables[44] = {
    "T_LABEL_ENVELOPE", "T_ENVELOPE_RESULT", "T_LABEL_ENVELOPE_NIO_X", "T_ENVELOPE_NIO_X",
    "T_LABEL_ENVELOPE_NIO_Y", "T_ENVELOPE_NIO_Y", "T_LABEL_ENVELOPE_STATISTIC", "T_ENVELOPE_STATISTIC",
    "T_LABEL_CLINCH", "T_LABEL_TREND", "T_LABEL_TREND_STATISTIC", "T_TREND_STATISTIC",
    "T_TREND_LIMIT1", "T_TREND_LIMIT2", "T_LABEL_TREND_NIO_X", "T_TREND_NIO_X",
    "T_LABEL_TREND_NIO_Y", "T_TREND_NIO_Y", "T_LABEL_TREND_NIO", "T_TREND_NIO",
    "T_LABEL_RBD", "T_RBD_RESULT", "T_LABEL_RBD_STATISTIC", "T_RBD_STATISTIC",
    "T_LABEL_RBD_VALUE", "T_RBD_VALUE", "T_RBD_EVA1", "T_RBD_EVA2",
    "T_LABEL_RBD_MINMAX", "T_RBD_MINMAX", "T_LABEL_RBD_WARNMINMAX", "T_RBD_WARNMINMAX",
    "T_LABEL_BPD", "T_BPD_RESULT", "T_LABEL_BPD_STATISTIC", "T_BPD_STATISTIC",
    "T_LABEL_BPD_VALUE", "T_BPD_VALUE", "T_BPD_EVA1", "T_BPD_EVA2",
    "T_LABEL_BPD_MINMAX", "T_BPD_MINMAX", "T_LABEL_BPD_WARNMINMAX", "T_BPD_WARNMINMAX",
};

namespace {

const QString kProcName = QStringLiteral("fkt_ReportPrintProtocol");
constexpr int kPadWidth = 15;

/// A tested definition failed: the whole call ends through its failure path.
using DefinitionStopped = ReportDefinitionStopped;

QString Text(int number) { return fkt_SystemGetText(number); }
QString Label(int number) { return fkt_SystemGetText(number) + QLatin1Char(':'); }
QString Number(float value) { return fkt_FormatSngToStr(value, true, false, false, false, false); }
// The unit comes from the loaded cycle and not from the program, so the text is right only while
// the records belong to the protocol being printed.
QString XQuantity(float value) { return Number(value) + QLatin1Char(' ') + measCycleData().strUnitX; }
QString YQuantity(float value) { return Number(value) + QLatin1Char(' ') + measCycleData().strUnitY; }
// Differs from XQuantity in the fourth switch passed to the formatter; ClinchPart uses it for
// limits, while measured values go through XQuantity.
QString TwoDecimalX(float value)
{
    return fkt_FormatSngToStr(value, true, false, false, true, false) + QLatin1Char(' ') + measCycleData().strUnitX;
}
// Fills with blanks on the left up to kPadWidth, so "12.5 mm" (7 characters) gets 8 blanks in
// front. Text longer than 15 characters is kept whole, not cut.
QString Padded(const QString& text) { return text.rightJustified(kPadWidth, QLatin1Char(' ')); }
QString Whole(qint64 value) { return QString::number(value); }
QString PictureFolder() { return appPaths().strProgramDir + QStringLiteral("/System/Report/bmp/"); }

/// Tested definitions stop the call on a negative result; untested ones ignore it.
void Var(ReportEngine& engine, const QString& name, const QString& value, bool tested = true)
{
    // The definition is the left operand and so runs in either case; `tested` decides only whether
    // a negative result ends the call.
    if (engine.defineVariable(name, value, kReportKindText) < 0 && tested)
        throw DefinitionStopped{};
}

// Hands the engine a path inside the report picture folder, not image data. A negative result
// stops the whole protocol, as with a tested variable.
void Picture(ReportEngine& engine, const QString& name, const QString& fileName)
{
    if (engine.defineVariable(name, PictureFolder() + fileName, kReportKindPictureFile) < 0)
        throw DefinitionStopped{};
}

// Defines a field of the table line, where Var defines a variable of the page. There is no
// untested form: a negative result ends the call.
void Field(ReportEngine& engine, const QString& name, const QString& value)
{
    if (engine.defineField(name, value, kReportKindText) < 0)
        throw DefinitionStopped{};
}

// The overload warning for the page head, or an empty text when neither channel reports "1". With
// both channels set, the middle part becomes "X", text 8115, "Y"; with one it is just that letter.
// Texts 8116 and 8117 and an exclamation mark enclose it.
QString OverloadText(const MeasCycleData& cycle)
{
    QString channels;
    if (cycle.strOverX == QLatin1String("1"))
        channels = QStringLiteral("X");
    // Depends on the X test having run first: channels already holding "X" is what selects the
    // combined form here.
    if (cycle.strOverY == QLatin1String("1"))
        channels = channels != QLatin1String("X") ? QStringLiteral("Y")
                                                  : QStringLiteral("X ") + Text(8115) + QStringLiteral(" Y");
    if (channels.isEmpty())
        return {};
    return Text(8116) + QLatin1Char(' ') + channels + QLatin1Char(' ') + Text(8117) + QLatin1Char('!');
}

// Defines the page head, the file and device data and the curve picture. Apart from its arguments
// it takes the values from the loaded cycle, the protocol header, the print options and the
// current device slot. The source "P" changes the index label and leaves the NIO counter and its
// label empty; any other source prints both.
void HeaderGroup(ReportEngine& engine, const QString& filePath, const QString& checksumText, const QString& source,
                 int32_t total, int32_t current, const QString& editorName, const QString& tester)
{
    const MeasCycleData& cycle = measCycleData();
    const ProtocolHeader& header = protocolHeader();
    const PrintoutOptions& options = printoutOptions();
    // A protocol without a group caption gets empty group labels as well, so no label stands on
    // the page without its value.
    const bool inGroup = !header.strGroupCaption.isEmpty();
    const bool fromProtocolViewer = source == QLatin1String("P");

    if (engine.defineVariable(QStringLiteral("Z_LOGO"), fkt_FileGetReportLogo(), kReportKindPictureFile) < 0)
        throw DefinitionStopped{};
    Var(engine, QStringLiteral("T_HEADER"), Text(6484));
    Var(engine, QStringLiteral("T_LABEL_GROUPHEADER"), inGroup ? Text(4880) : QString());
    Var(engine, QStringLiteral("T_LABEL_GROUPCAPTION"), inGroup ? Label(5121) : QString());
    Var(engine, QStringLiteral("T_RESULT_GROUPCAPTION"), header.strGroupCaption);
    Var(engine, QStringLiteral("T_FOOTNOTETEXT"), appSettings().strFootnoteText);
    // Counts protocols, not sheets: for the second of three files the text is filled with 2 and 3
    // on that protocol's first page, and it is not defined again for its second.
    Var(engine, QStringLiteral("T_PAGE"), FormatInsertParam(Text(4832), Whole(current), Whole(total)));
    Var(engine, QStringLiteral("T_EDITOR_NAME"), editorName);
    Var(engine, QStringLiteral("T_COMPANY_NAME"), options.strCompany);
    Var(engine, QStringLiteral("T_TORMELLE"), appPaths().strProductTitle);
    Var(engine, QStringLiteral("T_TORMELLE_VERSION"),
        Text(4837) + QStringLiteral(" V") + Whole(TORMELLE_VERSION_MAJOR) + QLatin1Char('.') + Whole(TORMELLE_VERSION_MINOR)
            + QLatin1Char('.') + Whole(TORMELLE_VERSION_PATCH));
    // A path of fewer than 4 characters is printed as an empty name and is not passed to the
    // shortening.
    Var(engine, QStringLiteral("T_FILE_NAME"), filePath.size() >= 4 ? fkt_FileCompactPath(filePath, 60) : QString());
    Var(engine, QStringLiteral("T_DATE"), GeneralDateTimeText(QDateTime::currentDateTime()));
    Var(engine, QStringLiteral("T_LABEL_TOTAL_RESULT"), Label(3511));
    Var(engine, QStringLiteral("T_TOTAL_RESULT"), fkt_FormatConvertExpressionToEnglish(cycle.strResult));
    Var(engine, QStringLiteral("T_OVER_XY"), OverloadText(cycle));
    // The label follows the text: an empty checksum text, as ChecksumText gives for an unknown
    // verdict, removes both.
    Var(engine, QStringLiteral("T_LABEL_FILE_CHECKSUM"), checksumText.isEmpty() ? QString() : Label(4838));
    Var(engine, QStringLiteral("T_FILE_CHECKSUM"), checksumText);
    Var(engine, QStringLiteral("T_LABEL_MEAS_DATE"), Label(6485));
    Var(engine, QStringLiteral("T_MEAS_DATE"), ShownDateTimeText(header.strTime));
    Var(engine, QStringLiteral("T_LABEL_TESTER"), Text(2702));
    Var(engine, QStringLiteral("T_TESTER"), tester);
    Var(engine, QStringLiteral("T_LABEL_TARVENTIS_NAME"), FormatInsertParam(Text(6487), appPaths().strDeviceKind) + QLatin1Char(':'));
    Var(engine, QStringLiteral("T_TARVENTIS_NAME"), header.strDeviceText);
    Var(engine, QStringLiteral("T_LABEL_TARVENTIS_SERIAL"), FormatInsertParam(Text(2806), appPaths().strDeviceKind) + QLatin1Char(':'));
    Var(engine, QStringLiteral("T_TARVENTIS_SERIAL"), header.strSerialNo);
    // Program number and name come from the device slot, not from the protocol header.
    // fkt_ReportLoadProtocolFile sets intCurrentDevice to 0 before reading, so slot 0 is the one
    // used for protocol files.
    const DeviceSlot& slot = deviceList().slot(commContext().intCurrentDevice);
    Var(engine, QStringLiteral("T_LABEL_PROGRAM_NO"), Label(6489));
    Var(engine, QStringLiteral("T_PROGRAM_NO"), Whole(slot.intProgramNo));
    Var(engine, QStringLiteral("T_LABEL_PROGRAM_NAME"), Label(6490));
    Var(engine, QStringLiteral("T_PROGRAM_NAME"), slot.strProgramName);
    Var(engine, QStringLiteral("T_LABEL_MEASVALUE_COUNT"), Label(6512));
    // Emptied first and filled again below only when the curve has too few points, so the hint
    // does not carry over from an earlier protocol.
    Var(engine, QStringLiteral("T_LABEL_CURVE_AVAILABLE"), QString(), false);
    // One number when all points arrived, otherwise both: with 480 received of 500 the text is
    // "480", text 7851, "500".
    Var(engine, QStringLiteral("T_MEASVALUE_COUNT"),
        cycle.intReceivedCount == cycle.intPointCount
            ? Whole(cycle.intPointCount)
            : Whole(cycle.intReceivedCount) + QLatin1Char(' ') + Text(7851) + QLatin1Char(' ') + Whole(cycle.intPointCount));
    // A curve needs at least two points. With 0 or 1 received, the hint is printed and the picture
    // handle is set to 0 instead of the report image.
    if (cycle.intReceivedCount < 2) {
        Var(engine, QStringLiteral("T_LABEL_CURVE_AVAILABLE"), Text(4881));
        // No curve: an empty picture, so that an earlier protocol's curve of the same job does not
        // print on this protocol's page.
        if (engine.defineVariableHandle(QStringLiteral("Z_GRAPHIC"), 0, kReportKindPictureHandle) < 0)
            throw DefinitionStopped{};
    } else if (engine.defineVariableHandle(QStringLiteral("Z_GRAPHIC"), imgImage().handle, kReportKindPictureHandle) < 0) {
        throw DefinitionStopped{};
    }
    Var(engine, QStringLiteral("T_LABEL_INDEX"), fromProtocolViewer ? Label(5109) : Label(4811));
    Var(engine, QStringLiteral("T_LABEL_RESULTNIO"), fromProtocolViewer ? QString() : Label(6536));
    Var(engine, QStringLiteral("T_RESULTNIO"), fromProtocolViewer ? QString() : cycle.strNioCounter);
    Var(engine, QStringLiteral("T_INDEX"), cycle.strPieceCounter);
    Var(engine, QStringLiteral("T_LABEL_BATCH"), Label(5108));
    Var(engine, QStringLiteral("T_BATCH"), header.strBatch);
    Var(engine, QStringLiteral("T_LABEL_COMPONENT"), Label(5107));
    Var(engine, QStringLiteral("T_COMPONENT"), header.strComponent);
}

// Defines the six marked points of the curve (the X and Y extremes, start and end), each with a
// picture, a label and two coordinates. The pictures are tested and stop the call on failure;
// labels and coordinates are untested and do not.
void CurveDataGroup(ReportEngine& engine)
{
    const MeasCycleData& cycle = measCycleData();
    Var(engine, QStringLiteral("T_LABEL_CURVE_DATA"), Text(6496));
    static const char* const pictures[6][2] = {{"Z_XMIN", "XMin.bmp"}, {"Z_XMAX", "XMax.bmp"}, {"Z_YMIN", "YMin.bmp"},
                                               {"Z_YMAX", "YMax.bmp"}, {"Z_START", "Start.bmp"}, {"Z_END", "End.bmp"}};
    for (const auto& picture : pictures)
        Picture(engine, QString::fromLatin1(picture[0]), QString::fromLatin1(picture[1]));
    static const char* const points[6] = {"X_MIN", "X_MAX", "Y_MIN", "Y_MAX", "START", "END"};
    static const char* const labels[6] = {"T_LABEL_X_MIN", "T_LABEL_X_MAX", "T_LABEL_Y_MIN",
                                          "T_LABEL_Y_MAX", "T_LABEL_START", "T_LABEL_END"};
    // The label texts are numbered in the order of the points: X_MIN takes 6517 and END takes
    // 6522. Reordering the arrays would break that match.
    for (int i = 0; i < 6; ++i)
        Var(engine, QString::fromLatin1(labels[i]), Text(6517 + i), false);
    // X of each point at results 4, 6, 0, 2, 10, 8; its Y at the following index.
    static const int xIndex[6] = {4, 6, 0, 2, 10, 8};
    // Traced for START (i = 4): X is read from sngAkrv[10] here and Y from sngAkrv[11] in the next
    // loop. The highest index used is 11, so the array must hold at least 12 values.
    for (int i = 0; i < 6; ++i) {
        const QString value = XQuantity(cycle.sngAkrv[static_cast<size_t>(xIndex[i])]);
        Var(engine, QStringLiteral("T_%1_X").arg(QString::fromLatin1(points[i])), i == 0 ? Padded(value) : value, false);
    }
    for (int i = 0; i < 6; ++i) {
        const QString value = YQuantity(cycle.sngAkrv[static_cast<size_t>(xIndex[i] + 1)]);
        Var(engine, QStringLiteral("T_%1_Y").arg(QString::fromLatin1(points[i])), i == 0 ? Padded(value) : value, false);
    }
}

// Puts the window number between the two parts: "T_WINDOW", 3 and "_XMIN" give "T_WINDOW3_XMIN".
// The number is the 1-based one, while the record arrays count from 0.
QString WindowName(const char* prefix, int n, const char* suffix)
{
    return QString::fromLatin1(prefix) + QString::number(n) + QString::fromLatin1(suffix);
}

/// The window table's variables after the number and the type, in their order (41 of 43).
const char* const kWindowRest[41][2] = {
    {"T_WINDOW", "_RESULT"}, {"Z_WINDOW", "_X"}, {"Z_WINDOW", "_Y"},
    {"T_LABEL_WINDOW", "_XMIN"}, {"T_WINDOW", "_XMIN"}, {"T_LABEL_WINDOW", "_XMAX"}, {"T_WINDOW", "_XMAX"},
    {"T_LABEL_WINDOW", "_YMIN"}, {"T_WINDOW", "_YMIN"}, {"T_LABEL_WINDOW", "_YMAX"}, {"T_WINDOW", "_YMAX"},
    {"T_LABEL_WINDOW", "_ENTRY"}, {"T_WINDOW", "_ENTRY"}, {"T_WINDOW", "_ENTRY_X"}, {"T_WINDOW", "_ENTRY_Y"},
    {"T_LABEL_WINDOW", "_EXIT"}, {"T_WINDOW", "_EXIT"}, {"T_WINDOW", "_EXIT_X"}, {"T_WINDOW", "_EXIT_Y"},
    {"Z_WINDOW", "_ENTRY"}, {"Z_WINDOW", "_EXIT"}, {"Z_WINDOW", "_MIN"}, {"Z_WINDOW", "_MAX"},
    {"T_LABEL_WINDOW", "_RESULT_ENTRY_X"}, {"T_WINDOW", "_RESULT_ENTRY_X"},
    {"T_LABEL_WINDOW", "_RESULT_ENTRY_Y"}, {"T_WINDOW", "_RESULT_ENTRY_Y"},
    {"T_LABEL_WINDOW", "_RESULT_EXIT_X"}, {"T_WINDOW", "_RESULT_EXIT_X"},
    {"T_LABEL_WINDOW", "_RESULT_EXIT_Y"}, {"T_WINDOW", "_RESULT_EXIT_Y"},
    {"T_LABEL_WINDOW", "_RESULT_MIN_X"}, {"T_WINDOW", "_RESULT_MIN_X"},
    {"T_LABEL_WINDOW", "_RESULT_MIN_Y"}, {"T_WINDOW", "_RESULT_MIN_Y"},
    {"T_LABEL_WINDOW", "_RESULT_MAX_X"}, {"T_WINDOW", "_RESULT_MAX_X"},
    {"T_LABEL_WINDOW", "_RESULT_MAX_Y"}, {"T_WINDOW", "_RESULT_MAX_Y"},
    {"T_LABEL_WINDOW", "_STATISTIC"}, {"T_WINDOW", "_STATISTIC"},
};

// Defines all variables of one window. Each way through, the two early returns included, defines
// the number, the type and the entries of kWindowRest, so nothing of an earlier protocol's window
// is left over. A variable added to the full branch must also be added to that table, or the early
// returns will not empty it.
void WindowTurn(ReportEngine& engine, int index)
{
    const int n = index + 1;
    const MeasCycleData& cycle = measCycleData();
    const ProgramWindowSettings& window = programModel().Windows[static_cast<size_t>(index)];
    const auto i = static_cast<size_t>(index);
    Var(engine, QStringLiteral("T_LABEL_WINDOW_RESULTS"), Text(6497));
    // The first window decides for all of them: when its type is "NV", every turn ends here with
    // everything empty, whatever type its own window has, and text 4882 replaces the table heading
    // 6497 set just before.
    if (programModel().Windows[0].FTYP == QLatin1String("NV")) {
        Var(engine, QStringLiteral("T_LABEL_WINDOW_RESULTS"), Text(4882));
        Var(engine, WindowName("T_LABEL_WINDOW", n, "_ID"), QString());
        Var(engine, WindowName("T_LABEL_WINDOW", n, "_TYPE"), QString());
        for (const auto& rest : kWindowRest)
            Var(engine, WindowName(rest[0], n, rest[1]), QString());
        return;
    }
    Var(engine, WindowName("T_LABEL_WINDOW", n, "_ID"), Whole(n));
    Var(engine, WindowName("T_LABEL_WINDOW", n, "_TYPE"), fkt_FileTransExpression(window.FTYP));
    // A window of type "AUS" keeps its number and type on the page; only the remaining entries are
    // emptied.
    if (window.FTYP == QLatin1String("AUS")) {
        for (const auto& rest : kWindowRest)
            Var(engine, WindowName(rest[0], n, rest[1]), QString());
        return;
    }
    // Exactly -1 means that the window has points; any other value, 1 included, counts as none and
    // puts the not-available text in place of the coordinates that test it.
    const bool found = cycle.intWindowHasPoints[i] == -1;
    const bool online = window.FTYP == QLatin1String("ONLINE");
    const bool block = window.FTYP == QLatin1String("BLOCK");
    // Padded like the values it stands in for, so the text takes the same width of 15 in the
    // column.
    const QString notAvailable = Padded(Text(6514));
    // Adds the 1-based window number to each name, so the calls below give only prefix and suffix.
    // Captures by reference, which is fine because it is used only within this turn.
    auto var = [&](const char* prefix, const char* suffix, const QString& value) {
        Var(engine, WindowName(prefix, n, suffix), value);
    };
    auto picture = [&](const char* suffix, const char* file) {
        Picture(engine, WindowName("Z_WINDOW", n, suffix), QString::fromLatin1(file));
    };
    var("T_WINDOW", "_RESULT", fkt_FormatConvertExpressionToEnglish(cycle.strWindowResult[i]));
    picture("_X", "WindowX.bmp");
    picture("_Y", "WindowY.bmp");
    var("T_LABEL_WINDOW", "_XMIN", Label(6450));
    var("T_WINDOW", "_XMIN", XQuantity(window.FGRZ1));
    var("T_LABEL_WINDOW", "_XMAX", Label(6451));
    var("T_WINDOW", "_XMAX", XQuantity(window.FGRZ2));
    var("T_LABEL_WINDOW", "_YMIN", Label(6452));
    var("T_WINDOW", "_YMIN", YQuantity(window.FGRZ3));
    var("T_LABEL_WINDOW", "_YMAX", Label(6453));
    var("T_WINDOW", "_YMAX", YQuantity(window.FGRZ4));
    var("T_LABEL_WINDOW", "_ENTRY", Label(6464));
    // An "ONLINE" window does not use its stored entry and exit sides: "LINKS" and "RECHTS" are
    // passed to the translation in place of FEIN and FAUS.
    var("T_WINDOW", "_ENTRY", Padded(fkt_FileTransExpression(online ? QStringLiteral("LINKS") : window.FEIN)));
    var("T_WINDOW", "_ENTRY_X", found ? Padded(XQuantity(cycle.sngEntryX[i])) : notAvailable);
    var("T_WINDOW", "_ENTRY_Y", found ? Padded(YQuantity(cycle.sngEntryY[i])) : notAvailable);
    var("T_LABEL_WINDOW", "_EXIT", Label(6466));
    var("T_WINDOW", "_EXIT", Padded(fkt_FileTransExpression(online ? QStringLiteral("RECHTS") : window.FAUS)));
    var("T_WINDOW", "_EXIT_X", found ? Padded(XQuantity(cycle.sngExitX[i])) : notAvailable);
    var("T_WINDOW", "_EXIT_Y", found ? Padded(YQuantity(cycle.sngExitY[i])) : notAvailable);
    picture("_ENTRY", "WindowEntry.bmp");
    // A "BLOCK" window has its own picture here and its own wording, text 6468 instead of 6466, in
    // the exit result labels below. The label T_LABEL_WINDOWn_EXIT above keeps 6466 for each type.
    picture("_EXIT", block ? "WindowBlock.bmp" : "WindowExit.bmp");
    picture("_MIN", "WindowMin.bmp");
    picture("_MAX", "WindowMax.bmp");
    const QString exitText = block ? Text(6468) : Text(6466);
    var("T_LABEL_WINDOW", "_RESULT_ENTRY_X", Text(6464) + QStringLiteral(" X:"));
    var("T_WINDOW", "_RESULT_ENTRY_X", Padded(XQuantity(cycle.sngEntryX[i])));
    var("T_LABEL_WINDOW", "_RESULT_ENTRY_Y", Text(6464) + QStringLiteral(" Y:"));
    var("T_WINDOW", "_RESULT_ENTRY_Y", Padded(YQuantity(cycle.sngEntryY[i])));
    var("T_LABEL_WINDOW", "_RESULT_EXIT_X", exitText + QStringLiteral(" X:"));
    var("T_WINDOW", "_RESULT_EXIT_X", Padded(XQuantity(cycle.sngExitX[i])));
    var("T_LABEL_WINDOW", "_RESULT_EXIT_Y", exitText + QStringLiteral(" Y:"));
    var("T_WINDOW", "_RESULT_EXIT_Y", Padded(YQuantity(cycle.sngExitY[i])));
    var("T_LABEL_WINDOW", "_RESULT_MIN_X", Text(6459) + QStringLiteral(" X:"));
    var("T_WINDOW", "_RESULT_MIN_X", found ? Padded(XQuantity(cycle.sngWindowMinX[i])) : notAvailable);
    var("T_LABEL_WINDOW", "_RESULT_MIN_Y", Text(6459) + QStringLiteral(" Y:"));
    var("T_WINDOW", "_RESULT_MIN_Y", found ? Padded(YQuantity(cycle.sngWindowMinY[i])) : notAvailable);
    var("T_LABEL_WINDOW", "_RESULT_MAX_X", Text(6460) + QStringLiteral(" X:"));
    var("T_WINDOW", "_RESULT_MAX_X", found ? Padded(XQuantity(cycle.sngWindowMaxX[i])) : notAvailable);
    var("T_LABEL_WINDOW", "_RESULT_MAX_Y", Text(6460) + QStringLiteral(" Y:"));
    var("T_WINDOW", "_RESULT_MAX_Y", found ? Padded(YQuantity(cycle.sngWindowMaxY[i])) : notAvailable);
    if (!cycle.strWindowStatus[i].isEmpty()) {
        var("T_LABEL_WINDOW", "_STATISTIC", Label(6524));
        var("T_WINDOW", "_STATISTIC", WindowStatisticText(cycle.strWindowStatus[i]));
    } else {
        // Without a statistic the two variables are defined empty, so that an earlier protocol's
        // statistic of the same job does not print on this one's page.
        var("T_LABEL_WINDOW", "_STATISTIC", QString());
        var("T_WINDOW", "_STATISTIC", QString());
    }
}

// Defines the variables of one clinch value; `part` is the middle of their names, so "RBD" gives
// T_LABEL_RBD and T_RBD_VALUE. Heading and value are defined in both cases. With evaluation come
// result, statistic and limits, without it the two EVA texts. The group not chosen is not touched
// here and is empty only because fkt_ReportPrintProtocol emptied it at the start of the call.
void ClinchPart(ReportEngine& engine, const char* part, int headText, int nameText, float value, bool evaluation,
                int resultField, int16_t statistic, float min, float warnMin, float warnMax, float max)
{
    const QString p = QString::fromLatin1(part);
    Var(engine, QStringLiteral("T_LABEL_") + p, Text(headText) + QStringLiteral(" (") + Text(nameText) + QLatin1Char(')'));
    Var(engine, QStringLiteral("T_LABEL_%1_VALUE").arg(p), Label(5706));
    Var(engine, QStringLiteral("T_%1_VALUE").arg(p), Padded(XQuantity(value)));
    if (evaluation) {
        // Both limits are padded on their own before they are joined, so a pair is 33 characters
        // long (15 + 3 + 15) as long as neither limit exceeds 15.
        auto limits = [](float low, float high) { return Padded(TwoDecimalX(low)) + QStringLiteral(" / ") + Padded(TwoDecimalX(high)); };
        // The verdict is not worked out from the value and the limits here: it is the given field
        // of the comma-separated strDergAnswer of the loaded cycle.
        Var(engine, QStringLiteral("T_%1_RESULT").arg(p), fkt_FormatConvertExpressionToEnglish(fkt_FormatExtractSpecParameter(
                                                              measCycleData().strDergAnswer, static_cast<uint8_t>(resultField), false, QStringLiteral(","))));
        Var(engine, QStringLiteral("T_LABEL_%1_STATISTIC").arg(p), Label(6529));
        Var(engine, QStringLiteral("T_%1_STATISTIC").arg(p), Whole(statistic) + QStringLiteral(" %"));
        Var(engine, QStringLiteral("T_LABEL_%1_MINMAX").arg(p), Label(2154));
        Var(engine, QStringLiteral("T_%1_MINMAX").arg(p), limits(min, max));
        Var(engine, QStringLiteral("T_LABEL_%1_WARNMINMAX").arg(p), Label(2155));
        Var(engine, QStringLiteral("T_%1_WARNMINMAX").arg(p), limits(warnMin, warnMax));
    } else {
        Var(engine, QStringLiteral("T_%1_EVA1").arg(p), Text(2089));
        Var(engine, QStringLiteral("T_%1_EVA2").arg(p), Text(2110));
    }
}

}  // namespace

// The window settings of the program and the per-window arrays of the cycle are indexed with the
// same number, so each must have at least kMeasWindowCount entries.
void sub_ReportProtocolWindows(ReportEngine& engine)
{
    for (int index = 0; index < kMeasWindowCount; ++index)
        WindowTurn(engine, index);
}

// Fills the envelope part and, below it, the trend part. What does not apply is simply not
// defined; it prints empty because the caller emptied these variables before, so this must not run
// without that step.
void sub_ReportProtocolEnvelopeTrend(ReportEngine& engine)
{
    const MeasCycleData& cycle = measCycleData();
    const ProgramModel& program = programModel();
    // This test governs the trend part as well: unless both HSTA and HKRV are 1, no trend is
    // printed, even if TREN is set.
    if (program.HSTA != 1 || program.HKRV != 1)
        return;
    Var(engine, QStringLiteral("T_LABEL_ENVELOPE"), Text(6525));
    Var(engine, QStringLiteral("T_ENVELOPE_RESULT"), fkt_FormatConvertExpressionToEnglish(cycle.strEnvelopeResult));
    // The point where the envelope failed is defined only for the result "NIO"; for other results
    // its four variables stay empty.
    if (cycle.strEnvelopeResult == QLatin1String("NIO")) {
        Var(engine, QStringLiteral("T_LABEL_ENVELOPE_NIO_X"), Text(6526) + QStringLiteral(" X:"));
        Var(engine, QStringLiteral("T_ENVELOPE_NIO_X"), Padded(XQuantity(cycle.sngEnvelopeNio1)));
        Var(engine, QStringLiteral("T_LABEL_ENVELOPE_NIO_Y"), Text(6526) + QStringLiteral(" Y:"));
        Var(engine, QStringLiteral("T_ENVELOPE_NIO_Y"), Padded(YQuantity(cycle.sngEnvelopeNio2)));
    }
    Var(engine, QStringLiteral("T_LABEL_ENVELOPE_STATISTIC"), Label(6529));
    Var(engine, QStringLiteral("T_ENVELOPE_STATISTIC"), Whole(cycle.bytEnvelopeStatus) + QStringLiteral(" %"));
    if (program.CLIN == 1)
        Var(engine, QStringLiteral("T_LABEL_CLINCH"), Text(2303));
    // From here on only the trend follows, so a program with TREN 0 is finished with its envelope
    // part.
    if (program.TREN == 0)
        return;
    Var(engine, QStringLiteral("T_LABEL_TREND"), Text(6528));
    Var(engine, QStringLiteral("T_LABEL_TREND_STATISTIC"), Label(6529));
    Var(engine, QStringLiteral("T_TREND_STATISTIC"), Whole(cycle.intTrendStatus) + QStringLiteral(" %"));
    // Collects one text for each flag that is exactly 1, in a fixed order. With the first and
    // third flag set, the cause reads as text 6525, a comma, then text 6534.
    QStringList causes;
    if (cycle.bytTrendFlag1 == 1)
        causes << Text(6525);
    if (cycle.bytTrendFlag2 == 1)
        causes << Text(6533);
    if (cycle.bytTrendFlag3 == 1)
        causes << Text(6534);
    const QString cause = causes.join(QStringLiteral(", "));
    Var(engine, QStringLiteral("T_TREND_LIMIT1"), Text(6530));
    // No cause means that no flag was set: the limit line ends with text 6532 instead of 6531, and
    // the cause and its point stay empty.
    if (cause.isEmpty()) {
        Var(engine, QStringLiteral("T_TREND_LIMIT2"), Text(6532));
        return;
    }
    Var(engine, QStringLiteral("T_TREND_LIMIT2"), Text(6531));
    // The trend's own point needs both the first flag and CLIN 1. With other causes only the cause
    // text below is defined.
    if (cycle.bytTrendFlag1 == 1 && program.CLIN == 1) {
        Var(engine, QStringLiteral("T_LABEL_TREND_NIO_X"), Text(6526) + QStringLiteral(" X:"));
        Var(engine, QStringLiteral("T_TREND_NIO_X"), Padded(XQuantity(cycle.sngTrendNio1)));
        Var(engine, QStringLiteral("T_LABEL_TREND_NIO_Y"), Text(6526) + QStringLiteral(" Y:"));
        Var(engine, QStringLiteral("T_TREND_NIO_Y"), Padded(YQuantity(cycle.sngTrendNio2)));
    }
    Var(engine, QStringLiteral("T_LABEL_TREND_NIO"), Label(6527));
    Var(engine, QStringLiteral("T_TREND_NIO"), cause);
}

// Fills the RBD and BPD parts. The program must have both FRBD and CLIN at 1; after that RBFU and
// BPFU switch their parts on separately, so the page can show both, one or neither.
void sub_ReportProtocolClinch(ReportEngine& engine)
{
    const MeasCycleData& cycle = measCycleData();
    const ProgramModel& program = programModel();
    if (program.FRBD != 1 || program.CLIN != 1)
        return;
    // The limits are passed in the order minimum, lower warning, upper warning, maximum, which is
    // GR1 to GR4 of the program. RBBE chooses between the evaluation and the two EVA texts, and 1
    // is the answer field with this part's verdict; BPD uses field 3.
    if (program.RBFU == 1)
        ClinchPart(engine, "RBD", 5703, 5715, program.RBWE, program.RBBE == 1, 1, cycle.intDstx1, program.RBGR1,
                   program.RBGR2, program.RBGR3, program.RBGR4);
    if (program.BPFU == 1)
        ClinchPart(engine, "BPD", 5704, 5716, program.BPWE, program.BPBE == 1, 3, cycle.intDstx2, program.BPGR1,
                   program.BPGR2, program.BPGR3, program.BPGR4);
}

// Defines one page of a protocol from the loaded records. Page 1 sets all page variables and the
// description, page 2 only the note; any other page number gives an empty text line. A
// DefinitionStopped thrown anywhere below leaves the lambda at once, so variables defined up to
// then keep their new values.
int16_t fkt_ReportPrintProtocol(int32_t pageNumber, int32_t& percentage, int32_t& finished, const QString& filePath,
                                const QString& checksumText, const QString& source, int32_t total, int32_t current,
                                const QString& editorName, const QString& tester)
{
    ReportEngine& engine = reportEngine();
    return RunReportDefiner(kProcName, finished, [&] {
        // Needs its own test: the formula below works in floating point, where dividing by 0
        // raises nothing and gives a value that cannot be converted to an integer.
        if (total == 0)
            RaiseRuntimeError(kErrDivisionByZero);
        // Half of a protocol's share belongs to each page: a single protocol reports 50 on page 1
        // and 100 on page 2. The constant 2.0 keeps the whole expression in floating point, so no
        // step is cut to an integer.
        percentage = static_cast<int32_t>(RoundHalfEven(pageNumber / 2.0 * 100.0 * current / total));
        // Must come before the envelope and clinch functions, which define only what applies. It
        // runs on each page, but only page 1 fills the variables again.
        for (const char* name : kProtocolEvaluationVariables)
            Var(engine, QString::fromLatin1(name), QString());
        QString label;
        QString text;
        if (pageNumber == 1) {
            HeaderGroup(engine, filePath, checksumText, source, total, current, editorName, tester);
            CurveDataGroup(engine);
            sub_ReportProtocolWindows(engine);
            sub_ReportProtocolEnvelopeTrend(engine);
            sub_ReportProtocolClinch(engine);
            label = Label(6493);
            text = printoutOptions().strDescription;
        } else if (pageNumber == 2) {
            label = Label(6494);
            text = printoutOptions().strNote;
        }
        // The two fields are defined on every call, with empty texts if need be, so a line never
        // repeats the text of the page before.
        Field(engine, QStringLiteral("TEXT1"), label);
        Field(engine, QStringLiteral("VALUE1"), text);
        // Only ever set here, never cleared. fkt_ReportPrintProtocols sets it back to 0 when
        // another protocol follows.
        if (pageNumber >= 2)
            finished = 1;
    });
}

namespace {

constexpr int kTextChecksumMissing = 3523;
constexpr int kTextChecksumChanged = 3524;
constexpr int kTextChecksumValid = 3525;
constexpr int kTextLoadingFailed = 7852;
constexpr int kTextProtocolPrintTitle = 6516;
constexpr int kProtocolGraphPixels = 400;

/// The checksum verdict as the protocol viewer shows it in txtSignature.
QString ChecksumText(uint8_t verdict)
{
    // An unknown verdict gives an empty text, and HeaderGroup then leaves out the checksum label
    // too.
    switch (verdict) {
    case kChecksumValid: return Text(kTextChecksumValid);
    case kChecksumChanged: return Text(kTextChecksumChanged);
    case kChecksumMissing: return Text(kTextChecksumMissing);
    default: return {};
    }
}

/// The loaded cycle drawn as the protocol viewer draws it, on the graph of the hidden graph copy
/// window (whose presence makes the scaling take the cycle's curve and windows), and copied into
/// imgImage. A failed copy leaves an empty picture, never an earlier protocol's curve.
void CopyCycleIntoImage()
{
    QWidget window;
    window.setObjectName(kFormGraphCopy);
    sub_CurveWindowOpened(&window, CurveWindowKind::GraphCopy);
    // The window owns the graph as its Qt parent and deletes it when it goes out of scope at the
    // end of this function, so the graph must not be deleted here or kept beyond it.
    auto* graph = new CWGraph(&window);
    graph->setObjectName(QStringLiteral("graph"));
    graph->resize(kProtocolGraphPixels, kProtocolGraphPixels);
    sub_DataPrepareGraphPlots(*graph);
    sub_MeasureShowViewerCurve(*graph);
    fkt_MeasureShowMeasData(*graph);
    const MeasCycleData& cycle = measCycleData();
    graph->Axes().Item(1).setCaption(cycle.strUnitX);
    graph->Axes().Item(2).setCaption(cycle.strUnitY);
    // Has to stay ahead of the copy: it removes the picture of the protocol loaded before, which
    // would otherwise remain if the copy fails.
    SetReportImage(QPicture(), QImage());
    // No viewer zoom to keep: the picture is always scaled to the curve and its bands.
    int16_t autoscale = kVbTrue;
    int16_t printWindows = kVbTrue;
    CopyGraphIntoImage(window, autoscale, printWindows);
}

}  // namespace

// Reads one protocol file into the shared records and draws its curve into the report image. On
// failure the error has already been reported, both output texts are empty and the report image is
// untouched, but the current device remains set to 0.
bool fkt_ReportLoadProtocolFile(const QString& path, QString& checksumText, QString& creator)
{
    checksumText.clear();
    creator.clear();
    commContext().intCurrentDevice = 0;
    MeasDataFileInfo info;
    // One report for every way a read can fail, naming the file.
    const int32_t result = fkt_FileReadMeasDataFile(0, path, false, false, info);
    // Both conditions must hold for success: a nonzero result and a file that was read in full. A
    // partly read file is refused instead of being printed with gaps.
    if (!info.fullRead || result == 0) {
        ReportTrappedError(QStringLiteral("fkt_ReportLoadProtocolFile"), 0,
                           Text(kTextLoadingFailed) + QStringLiteral(" (") + path + QLatin1Char(')')
                               + (info.damage.isEmpty() ? QString() : QStringLiteral("\r\n") + info.damage));
        return false;
    }
    checksumText = ChecksumText(info.verdict);
    creator = info.creator;
    // Both steps work on the records just read, so they may run only after the check above has
    // passed.
    fkt_MeasureGetMinAndMaxWindowValues();
    CopyCycleIntoImage();
    return true;
}

// Prints all files as one job, with only one protocol loaded at a time. An empty list returns 0
// without starting a job. A file that cannot be read ends the job at that point; the files after
// it are not tried.
int32_t fkt_ReportPrintProtocols(const QStringList& filePaths, QWidget* parent)
{
    if (filePaths.isEmpty())
        return 0;
    const auto total = static_cast<int32_t>(filePaths.size());
    int32_t index = -1;      // protocol whose records are loaded
    int32_t firstPage = 1;   // job page at which the protocol of `index` began
    bool beginPage = false;
    bool unreadable = false;
    QString checksumText;
    QString creator;
    // Sets the index before reading, so after a failure it names the file that failed. The flag
    // `unreadable` is never reset, which lets the end of the function tell a bad file from other
    // failures.
    auto load = [&](int32_t next) {
        index = next;
        if (fkt_ReportLoadProtocolFile(filePaths[next], checksumText, creator))
            return true;
        unreadable = true;
        return false;
    };
    // A first protocol that cannot be read starts no job.
    if (!load(0))
        return kReportProtocolUnreadable;
    // The functions stored in this member hold references to the local variables above, so it must
    // not be used once this function has returned.
    ReportJobMember member;
    member.templateName = QStringLiteral("Protocol.lst");
    member.title = Text(kTextProtocolPrintTitle);
    member.destinationValue = QStringLiteral("PrintoutProtocolDestination");
    member.procName = QStringLiteral("fkt_ReportPrintProtocols");
    // Answers true once and clears the request in the same step, so each change of protocol starts
    // one new page.
    member.newPageBefore = [&](int32_t) { return std::exchange(beginPage, false); };
    member.definer = [&](int32_t page, int32_t& percentage, int32_t& finished) -> int16_t {
        // A page 1 while a later protocol is loaded means that the job has started over from the
        // beginning. The first file is read again and the page count reset, or the run would begin
        // with the last protocol.
        if (page == 1 && index != 0) {
            firstPage = 1;
            if (!load(0))
                return 0;
        }
        // Turns the job's page into the protocol's own page: if the second protocol began at job
        // page 3, pages 3 and 4 become 1 and 2.
        const int16_t result = fkt_ReportPrintProtocol(page - firstPage + 1, percentage, finished, filePaths[index],
                                                       checksumText, QStringLiteral("P"), total, index + 1,
                                                       printoutOptions().strName, creator);
        // Moves on only after a successful last page and while files are left. For three files,
        // index 0 and 1 pass this test and index 2 does not, so finished stays 1 there and ends
        // the job.
        if (result != 0 && finished != 0 && index + 1 < total) {
            // The next protocol begins on a new page of the same job.
            finished = 0;
            firstPage = page + 1;
            beginPage = true;
            if (!load(index + 1))
                return 0;
        }
        return result;
    };
    const int32_t result = fkt_ReportRunJob(member, parent);
    // Reports the unreadable file only when the job itself returned 0; another job result, such as
    // a cancelled print, is passed on unchanged.
    return result == 0 && unreadable ? kReportProtocolUnreadable : result;
}

}  // namespace tormelle
