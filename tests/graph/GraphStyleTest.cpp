// The style text of a graph: everything comes back after a round trip, whatever follows the style in
// a picture file is ignored, and a malformed or oversized file is refused with run-time error 321
// without touching the graph.

#include "common/TestSupport.h"
#include "graph/CWGraph.h"
#include "graph/CWGraphStyle.h"
#include "toolbox/modCodec.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace tormelle;
using tormelle::test::runtimeErrorOf;

namespace {

/// A model with every property away from its default.
CWGraphModel RichModel()
{
    CWGraphModel m;
    // The quotes and the line break have to be escaped to keep the caption on one line of the
    // file, and the ü shows the encoding: it becomes the single byte FC.
    m.setCaption(QStringLiteral("Kraft \"Station\" ü\n2"));
    m.setCaptionColor(0x123456);
    m.setBackColor(0x404040);
    m.setPlotAreaColor(14745599);
    m.setGraphFrameColor(0xFF);
    m.setTrackMode(kTrackZoomRectXY);
    m.setChartLength(250);
    m.setEnabled(false);
    CWAxis& x = m.Axes().Item(1);
    x.setMinimum(-12.5);
    x.setMaximum(1e6);
    x.setCaption(QStringLiteral("mm"));
    x.setVisible(false);
    x.setMajorGridColor(1);
    x.setMinorGridColor(2);
    x.setTickColor(3);
    // A backslash as the last character: written without an escape, it would swallow the closing
    // quote.
    m.Axes().Item(2).setCaption(QStringLiteral("kN\\"));
    // Three plots make the base plot 3 of plot 2 valid; the malformed cases below count on
    // PlotCount=3 as well.
    for (int i = 0; i < 3; ++i)
        m.Plots().Add();
    CWPlot& p = m.Plots().Item(2);
    p.setVisible(false);
    p.setLineColor(0xABCDEF);
    p.setPointColor(0x10);
    p.setLineStyle(kLineDashDot);
    p.setPointStyle(21);
    p.setLineWidth(2.5);
    p.setFillToBase(true);
    p.setBasePlot(3);
    p.setFillColor(8454016);
    // 0.1 and 1/3 have no exact binary form, so they come back equal only if enough digits are
    // written; 1/3 needs 0.3333333333333333. The NaN has to survive as the word nan.
    p.PlotXvsY(std::vector<double>{0.1, 1.0 / 3.0, -7e-9, std::numeric_limits<double>::quiet_NaN()},
               std::vector<double>{1, 2, 3, 4});
    m.Cursors().Item(2).SetPosition(0.25, 99.75);
    m.Cursors().Item(2).setVisible(true);
    m.Cursors().Item(2).setColor(16776960);
    // The reference is still used after the second Add, so the collection must keep its items in
    // place while it grows.
    CWAnnotation& a = m.Annotations().Add();
    m.Annotations().Add();
    a.Shape().setType(kShapeBand);
    a.Shape().setLineStyle(kLineDot);
    a.Shape().setLineColor(7);
    a.Shape().setLineWidth(0);
    a.Shape().SetCoordinates({}, {60, 80});
    a.Shape().setFillVisible(true);
    a.Shape().setColor(16744576);
    // The leading blank and the trailing tab are lost if the reader trims the text inside the
    // quotes.
    a.Caption().setText(QStringLiteral(" 1>\t"));
    a.Caption().setColor(9);
    a.Caption().SetPosition(40, 60);
    a.Arrow().setColor(8);
    a.Arrow().setLineStyle(kLineDash);
    a.Arrow().setLineWidth(2);
    a.Arrow().setVisible(true);
    a.setEnabled(true);
    a.setCoordinateKind(kCoordPixels);
    return m;
}

}  // namespace

TEST(GraphStyle, RoundTripKeepsEverything)
{
    const CWGraphModel rich = RichModel();
    const QByteArray text = GraphStyleText(rich);
    CWGraphModel back;
    ReadGraphStyleText(text, back);
    // Equal texts alone would not reveal a property that both the writer and the reader leave out,
    // so some values are also compared directly below.
    EXPECT_EQ(GraphStyleText(back), text);
    EXPECT_EQ(back.Caption(), rich.Caption());
    EXPECT_FALSE(back.Enabled());
    EXPECT_EQ(back.Plots().Item(2).BasePlot(), 3);
    // NaN is unequal to itself, so it needs isnan. The items count from 1, the data from 0: at(3)
    // is the fourth X value.
    EXPECT_TRUE(std::isnan(back.Plots().Item(2).XData().at(3)));
    EXPECT_EQ(back.Plots().Item(2).XData().at(1), 1.0 / 3.0);
    EXPECT_EQ(back.Annotations().Item(1).CoordinateKind(), kCoordPixels);
    EXPECT_EQ(back.Annotations().Item(1).Shape().axisY(), (std::vector<double>{60, 80}));
}

TEST(GraphStyle, FileIsWindows1252WithCrLfAndSectionsAsTheIniKnowsThem)
{
    const QString path = QDir(test::tempRoot()).filePath(QStringLiteral("style.ini"));
    ExportGraphStyle(RichModel(), path);
    const QByteArray bytes = test::readFile(path);
    EXPECT_TRUE(bytes.startsWith("[GRAPH]\r\nCaption=\"Kraft \\\"Station\\\" \xFC\\n2\"\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n[AXIS1]\r\nMinimum=-12.5\r\nMaximum=1e+06\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n[PLOT2]\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nPointCount=4\r\nXData=0.1,0.3333333333333333,-7e-09,nan\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n[CURSOR2]\r\nX=0.25\r\nY=99.75\r\n"));
    EXPECT_TRUE(bytes.endsWith("[END]\r\n"));
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
}

TEST(GraphStyle, ReadingStopsAtTheEndLine)
{
    const CWGraphModel rich = RichModel();
    // The 16 bytes appended next end after the byte 02 and start with a second [PLOT1] line. A
    // reader that went on past [END] would meet a repeated section, which it refuses. The length
    // is given because the zero byte would otherwise end the literal.
    QByteArray file = GraphStyleText(rich);
    // A picture file: the four ranges follow as 16 bytes, which may hold anything.
    file.append(QByteArray("\n[PLOT1]\r\n\x00\xFF\x7F=\x01\x02\x03\x04\x05\x06\x07", 16));
    const QString path = test::writeTempFile(QStringLiteral("picture.qpi"), file);
    CWGraph graph;
    graph.ImportStyle(path);
    EXPECT_EQ(GraphStyleText(graph.model()), GraphStyleText(rich));
    EXPECT_FALSE(graph.isEnabled());  // the style's Enabled reaches the widget
}

TEST(GraphStyle, MalformedTextIsRefusedWithError321AndTheGraphStaysAsItWas)
{
    const QByteArray good = GraphStyleText(RichModel());
    struct Case {
        const char* name;
        QByteArray text;
    };
    // Derives a bad text from the good one. The check for the searched text matters: if the
    // written format changed, the replacement would do nothing and the case would test a valid
    // style. QByteArray::replace changes every occurrence, not just the first.
    auto replaced = [&](const char* from, const char* to) {
        QByteArray t = good;
        EXPECT_TRUE(t.contains(from)) << from;
        return t.replace(from, to);
    };
    // The derived cases change one fragment each, so the refusal can be traced to one rule.
    // Several sit just past a limit: PlotAreaColor 16777216 is 0xFFFFFF plus 1, [PLOT4] and
    // BasePlot=4 exceed the three plots, and PointCount=5 faces lists of four values.
    const Case cases[] = {
        {"empty", ""},
        {"no graph section first", "[AXIS1]\r\nMinimum=0\r\n[END]\r\n"},
        {"key before any section", "Caption=\"x\"\r\n[GRAPH]\r\n"},
        {"line without a key", replaced("TrackMode=6", "TrackMode 6")},
        {"unknown section", replaced("[CURSOR1]", "[CURSOR]")},
        {"section beyond the count", replaced("[PLOT3]", "[PLOT4]")},
        {"section twice", replaced("[PLOT3]", "[PLOT2]")},
        {"plot count above the bound", replaced("PlotCount=3", "PlotCount=10001")},
        {"negative count", replaced("AnnotationCount=2", "AnnotationCount=-1")},
        {"three cursors", replaced("CursorCount=2", "CursorCount=3")},
        {"points announced and held differ", replaced("PointCount=4", "PointCount=5")},
        {"X and Y of different length", replaced("YData=1,2,3,4", "YData=1,2,3")},
        {"number with a comma", replaced("Minimum=-12.5", "Minimum=-12,5")},
        {"number with text", replaced("Maximum=1e+06", "Maximum=1e6x")},
        {"colour beyond white", replaced("PlotAreaColor=14745599", "PlotAreaColor=16777216")},
        {"line style 6", replaced("LineStyle=4", "LineStyle=6")},
        {"point style 31", replaced("PointStyle=21", "PointStyle=31")},
        {"line width above 100", replaced("LineWidth=2.5", "LineWidth=250")},
        {"flag 2", replaced("FillToBase=1", "FillToBase=2")},
        {"shape type 3", replaced("ShapeType=9", "ShapeType=3")},
        {"base plot beyond the plots", replaced("BasePlot=3", "BasePlot=4")},
        {"text without quotes", replaced("Caption=\"mm\"", "Caption=mm")},
        {"unknown escape", replaced("Caption=\"mm\"", "Caption=\"m\\qm\"")},
        {"bare quote in a text", replaced("Caption=\"mm\"", "Caption=\"m\"m\"")},
        {"empty value in a list", replaced("YData=1,2,3,4", "YData=1,,3,4")},
        {"section without closing bracket", replaced("[AXIS2]", "[AXIS2")},
    };
    for (const Case& c : cases) {
        CWGraphModel target = RichModel();
        // Without this colour the target would equal the model the cases are derived from, and a
        // reader that stored the valid lines before failing would go unnoticed. With it, any such
        // partial write changes the text compared below.
        target.Plots().Item(1).setLineColor(0x777777);
        const QByteArray before = GraphStyleText(target);
        EXPECT_EQ(runtimeErrorOf([&] { ReadGraphStyleText(c.text, target); }), kErrInvalidFileFormat) << c.name;
        EXPECT_EQ(GraphStyleText(target), before) << c.name;
    }
}

TEST(GraphStyle, ErrorNamesTheLine)
{
    CWGraphModel m;
    try {
        // Lines count from 1 and section headers count too: [GRAPH] is 1, PlotCount 2, [PLOT1] 3
        // and the bad LineStyle 4.
        ReadGraphStyleText("[GRAPH]\r\nPlotCount=1\r\n[PLOT1]\r\nLineStyle=9\r\n", m);
        // Reached only when nothing was thrown; it fails the test, which would otherwise pass
        // without checking anything.
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrInvalidFileFormat);
        EXPECT_TRUE(e.description.contains(QStringLiteral("line 4"))) << e.description.toStdString();
    }
}

TEST(GraphStyle, CountsAndListsAreBounded)
{
    CWGraphModel m;
    QByteArray many = "[GRAPH]\r\nPlotCount=1\r\n[PLOT1]\r\nXData=";
    // The loop includes its upper limit and one more value follows it, so the list holds
    // kStyleMaxPoints + 2 values. With a limit of 10 that would be 11 from the loop and 12 in all.
    for (int i = 0; i <= kStyleMaxPoints; ++i)
        many += "1,";
    many += "1\r\n";
    EXPECT_EQ(runtimeErrorOf([&] { ReadGraphStyleText(many, m); }), kErrInvalidFileFormat);
    // PlotCount=1 was read before the list was refused, yet no plot may have been added to the
    // model.
    EXPECT_EQ(m.Plots().Count(), 0);
}

TEST(GraphStyle, FilesThatCannotBeReadOrWrittenRaiseTheFileErrors)
{
    CWGraph graph;
    EXPECT_EQ(runtimeErrorOf([&] { graph.ImportStyle(test::tempRoot() + QStringLiteral("/missing.ini")); }),
              kErrFileNotFound);
    // The path exists but is a folder, which is reported like a missing file.
    EXPECT_EQ(runtimeErrorOf([&] { graph.ImportStyle(test::tempRoot()); }), kErrFileNotFound);
    EXPECT_EQ(runtimeErrorOf([&] { graph.ExportStyle(test::tempRoot() + QStringLiteral("/no/such/folder/x.ini")); }),
              kErrPathFileAccess);
    // A style file that cannot be written names its folder and the reason: here a plain file stands
    // in the place of a folder of its path (the tests run as root, whom permission bits do not stop).
    const QString plain = test::tempRoot() + QStringLiteral("/plain");
    QFile blocker(plain);
    // The file must exist before the export; otherwise the path would fail for a different reason
    // than the one tested.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Stays empty if the export raises nothing, and the final check then fails, because the
    // expected ending holds at least a blank.
    QString description;
    try {
        graph.ExportStyle(plain + QStringLiteral("/x.ini"));
    } catch (const RuntimeError& e) {
        description = e.description;
    }
    EXPECT_TRUE(description.endsWith(TextWith(9810, QDir::toNativeSeparators(plain)) + QLatin1Char(' ') + fkt_SystemGetText(9814)))
        << description.toStdString();
}

TEST(GraphStyle, CopyFromTakesTheOtherGraphInMemory)
{
    CWGraph source;
    // Replaces the whole model through the reference, so no style file takes part in this test.
    source.model() = RichModel();
    CWGraph copy;
    copy.resize(123, 77);
    copy.CopyFrom(source);
    EXPECT_EQ(GraphStyleText(copy.model()), GraphStyleText(source.model()));
    // The size belongs to the widget and not to the style: the copy keeps the 123 × 77 it was
    // given before CopyFrom.
    EXPECT_EQ(copy.model().FrameSize(), QSizeF(123, 77));
}
