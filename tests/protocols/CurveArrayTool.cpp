// curve-array: reads and writes curve-array files from the command line.
//   curve-array read <file>        a curve array: "curves=<n>", then per active curve one line
//                                  "i count countR descript result index x1 y1 xn yn" (scaled values,
//                                  9 significant digits); a picture (".qpi"): "range <xmin> <xmax>
//                                  <ymin> <ymax> points <intPointCount>"
//   curve-array copy <in> <out>    reads <in>, then writes its active curves to <out>
// Every error report of the procedures is printed as a line "error: <text>".

#include "cycledata/modMeasureRanges.h"
#include "protocols/modCurveArrayFile.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <cstdio>

using namespace tormelle;

namespace {

int Usage(const char* why)
{
    std::fprintf(stderr, "curve-array: %s\nusage: curve-array read <file> | curve-array copy <in> <out>\n", why);
    return 2;
}

QString Number(float value) { return QString::number(static_cast<double>(value), 'g', 9); }

void PrintLine(const QString& line) { std::printf("%s\n", line.toLocal8Bit().constData()); }

void PrintCurves(int16_t taken)
{
    PrintLine(QStringLiteral("curves=%1").arg(taken));
    const CurveList& list = curveList();
    for (int32_t c = 1; c <= list.arrSelected.uboundOrZero(); ++c) {
        const auto i = static_cast<int16_t>(c);
        if (list.arrSelected(i) == 0)
            continue;
        const int16_t n = list.arrCount(i);
        PrintLine(QStringList{QString::number(i), QString::number(n), QString::number(list.arrCountR(i)),
                              list.arrDescript(i), list.arrResult(i), list.arrIndex(i),
                              Number(list.arrCurveX(i, 1)), Number(list.arrCurveY(i, 1)),
                              Number(list.arrCurveX(i, n)), Number(list.arrCurveY(i, n))}
                      .join(QLatin1Char(' ')));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage("a command is needed");
    sub_SystemInitPaths();
    intTextOffset() = kTextOffsetEnglish;
    setErrorReporter([](const QString& message, int32_t, int16_t) {
        QString line = message;
        line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        PrintLine(QStringLiteral("error: ") + line);
    });
    if (args[0] == QLatin1String("read") && args.size() == 2) {
        if (IsCurveArrayPicturePath(args[1])) {
            fkt_FileFilterMinMaxInfoFromGraph(args[1]);
            const GraphScaleState& s = graphScaleState();
            PrintLine(QStringLiteral("range %1 %2 %3 %4 points %5")
                          .arg(Number(s.sngRangeXMin), Number(s.sngRangeXMax), Number(s.sngRangeYMin),
                               Number(s.sngRangeYMax), QString::number(measCycleData().intPointCount)));
            return 0;
        }
        PrintCurves(fkt_FileReadCurveList(args[1]));
        return 0;
    }
    if (args[0] == QLatin1String("copy") && args.size() == 3) {
        PrintCurves(fkt_FileReadCurveList(args[1]));
        TrapErrorsVoid("fkt_FileSaveCurveGraphic", [&] { fkt_FileWriteCurveArrayFile(args[2]); });
        return 0;
    }
    return Usage("unknown command or wrong number of arguments");
}
