/*
 * Turns the graph of an open window into the curve picture of a report. The window's graph is only
 * read: its style travels through a temporary file into the print graph, and the later changes
 * (paper colours, hidden cursors, bands, autoscale, stripped window marks, black curves) are made
 * on that copy. The finished copy is painted twice, as a vector picture and as a raster, and
 * handed to the report image. Which windows are loaded and what the registry holds decide what is
 * trimmed. The bands come before the autoscale, which is told whether one was drawn.
 */
#include "reports/modReportGraphPicture.h"

#include "graph/CWGraph.h"
#include "graph/CWGraphPaint.h"
#include "curveview/modHkDisplay.h"
#include "curveview/modMeasureOverlays.h"
#include "curveview/modMeasureScale.h"
#include "records/CurveList.h"
#include "records/RuntimeError.h"
#include "reportengine/ReportPictures.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPicture>

#include <cmath>

namespace tormelle {

namespace {

constexpr int32_t kPaperGrey = 0xDFDFDF;
constexpr int32_t kPaperWhite = 0xFFFFFF;
constexpr int32_t kBlack = 0;
// At 15 twips per pixel the print graph is 400 pixels wide and the image 401 (6010 / 15 = 400.67,
// rounded).
constexpr double kCopySizeTwips = 6000.0;
constexpr double kImageSizeTwips = 6010.0;
constexpr int32_t kMaxAutoscaledProtocolPlots = 12;
constexpr int32_t kFirstArrayPlot = 10;

int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / appPaths().dblTwipsPerPixel)); }

void LetMessagesRun() { ProcessPendingEvents(); }

bool Loaded(const char* formName) { return uiServices().isFormLoaded(QString::fromLatin1(formName)); }

/// A registry value of the print options, "0" meaning do not print.
bool SettingOff(const char* valueName)
{
    // A value that was never stored reads as "1", so a band prints unless it was switched off.
    return fkt_RegistryGetSetting(QString::fromLatin1(valueName), QStringLiteral("1")) == QLatin1String("0");
}

uint8_t FillBase()
{
    const int16_t value = CInt(fkt_RegistryGetSetting(QStringLiteral("PresentationEnvelopeFillBase"), QStringLiteral("1")));
    // Checked before narrowing: 256 would otherwise become 0 in eight bits.
    if (value < 0 || value > 255)
        RaiseRuntimeError(kErrOverflow);
    return static_cast<uint8_t>(value);
}

/// The graph of the window, reached by its name.
CWGraph& SourceGraph(QWidget& window)
{
    auto* graph = window.findChild<CWGraph*>(QStringLiteral("graph"));
    if (graph == nullptr)
        RaiseRuntimeError(kErrInvalidCall, QStringLiteral("%1 has no graph").arg(window.objectName()));
    return *graph;
}

/// The plots of the protocol viewer's graph; 0 when it is not open.
int32_t ProtocolViewerPlots(QWidget& window)
{
    // The given window wins when it is the viewer itself; else the first top-level widget of that
    // name is taken, a hidden one included.
    QWidget* viewer = window.objectName() == QLatin1String("frmProtocol") ? &window : nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (viewer == nullptr && top->objectName() == QLatin1String("frmProtocol"))
            viewer = top;
    }
    if (viewer == nullptr)
        return 0;
    return SourceGraph(*viewer).Plots().Count();
}

}  // namespace

void CopyGraphIntoImage(QWidget& window, int16_t& autoscale, int16_t& printWindows)
{
    TrapErrorsVoid("CopyGraphIntoImage", [&] {
        CWGraph& source = SourceGraph(window);
        ReportImage& image = imgImage();
        // 1. The picture holder takes the source graph's place and size.
        image.visible = false;
        image.geometry = source.geometry();
        LetMessagesRun();

        // 2. and 3. The style goes through the style file into the print graph.
        const QString styleFile = appPaths().strTempDir + QStringLiteral("~PrintOutGraphic.tmp");
        // The folder must exist before the export, because the style gets from one graph to the
        // other through this file.
        QDir().mkpath(appPaths().strTempDir);
        source.ExportStyle(styleFile);
        CWGraph& copy = graphCopy();
        const int copySize = TwipsToPixels(kCopySizeTwips);
        copy.setGeometry(0, 0, copySize, copySize);
        copy.show();
        copy.ImportStyle(styleFile);

        // 4. The cursors stay out of the picture.
        if (copy.Cursors().Count() > 0) {
            copy.Cursors().Item(1).setVisible(false);
            copy.Cursors().Item(2).setVisible(false);
        }

        // 5. Paper colours.
        copy.Refresh();
        LetMessagesRun();
        copy.Axes().Item(1).setMajorGridColor(kPaperGrey);
        copy.Axes().Item(2).setMajorGridColor(kPaperGrey);
        copy.setGraphFrameColor(kPaperGrey);
        copy.setPlotAreaColor(kPaperWhite);
        copy.setBackColor(kPaperWhite);
        LetMessagesRun();
        copy.Refresh();

        // 6. and 7. Trend and envelope bands as the print options say.
        const bool curveArray = Loaded("frmCurveArrayPrintout");
        const bool protocolViewer = Loaded("frmProtocol");
        const bool measdataViewer = Loaded("frmMeasdata");
        // Becomes -1 when trend or envelope is drawn and stays 0 only when both are off; the
        // autoscale below is told by it. A loaded curve array window switches both off whatever
        // the registry holds.
        int16_t bandShown = 0;
        if ((SettingOff("PrintoutProtocolTrend") && protocolViewer) || (SettingOff("PrintoutMeasdataTrend") && measdataViewer)
            || curveArray) {
            sub_HkShowTrendkurve(copy, 0, 0);
            copy.Refresh();
            fkt_MeasureRefreshWindows(copy, 0);
        } else {
            bandShown = -1;
            sub_HkShowTrendkurve(copy, -1, FillBase());
            copy.Refresh();
            fkt_MeasureRefreshWindows(copy, -1);
        }
        copy.Refresh();
        if ((SettingOff("PrintoutProtocolEnvelope") && protocolViewer)
            || (SettingOff("PrintoutMeasdataEnvelope") && measdataViewer) || curveArray) {
            fkt_HkShowHuellkurve(copy, 0, 0);
        } else {
            bandShown = -1;
            fkt_HkShowHuellkurve(copy, -1, FillBase());
        }
        copy.Refresh();

        // 8. Autoscale, but not a protocol graph with many plots.
        if (autoscale != 0) {
            // The plot count is asked only when the protocol viewer is open; 12 plots are still
            // scaled, 13 are not.
            if (!protocolViewer || ProtocolViewerPlots(window) <= kMaxAutoscaledProtocolPlots)
                fkt_MeasureGetAndSetAutoscale(copy, bandShown);
            copy.Refresh();
        }

        // 9. Without the windows the evaluation-window marks are stripped from the copy only.
        if (printWindows == 0 && copy.Annotations().Count() > 0) {
            for (int32_t i = 1; i <= copy.Annotations().Count(); ++i) {
                CWAnnotation& mark = copy.Annotations().Item(i);
                // The marks are made invisible, not removed, so the loop can go up through the
                // items without skipping one.
                mark.Shape().setType(kShapeNone);
                mark.Shape().setLineStyle(kLineNone);
                mark.Caption().setText(QString());
                mark.setEnabled(false);
            }
        }

        // 10. The curve array prints black.
        copy.Refresh();
        LetMessagesRun();
        if (curveArray) {
            // The array's curves start at plot 10: with 3 curves, plots 10 to 12 turn black and
            // plot 13, the one after them, is hidden.
            const int32_t curves = curveList().intCurveCount;
            for (int32_t plot = kFirstArrayPlot; plot <= curves + kFirstArrayPlot - 1; ++plot)
                copy.Plots().Item(plot).setLineColor(kBlack);
            copy.Plots().Item(curves + kFirstArrayPlot).setVisible(false);
        }

        // 11. The rendered copy becomes the picture.
        copy.Refresh();
        LetMessagesRun();
        const int imageSize = TwipsToPixels(kImageSizeTwips);
        // Replaces the size taken from the source graph in step 1; the position stays.
        image.geometry.setSize(QSize(imageSize, imageSize));
        LetMessagesRun();
        copy.Refresh();
        const QRectF area(0, 0, copySize, copySize);
        QPicture picture;
        {
            // The inner block ends the painter before the picture is passed on; the recording is
            // complete only then.
            QPainter painter(&picture);
            paint(painter, area, copy.model());
        }
        QImage raster(copySize, copySize, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so it needs a ground before the graph is painted.
        raster.fill(Qt::white);
        {
            QPainter painter(&raster);
            paint(painter, area, copy.model());
        }
        SetReportImage(picture, raster);
        copy.hide();
        LetMessagesRun();
    });
}

}  // namespace tormelle
