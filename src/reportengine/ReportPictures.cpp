/*
 * Holds two process-wide objects for printing graphs: an off-screen graph widget built on demand,
 * and the one picture whose handle is registered at the report control. Replacing that picture
 * goes through SetReportImage, which keeps picture, raster image and handle in step.
 */
#include "reportengine/ReportPictures.h"

#include "graph/CWGraph.h"
#include "reportengine/ReportEngine.h"

#include <memory>

namespace tormelle {

namespace {

std::unique_ptr<CWGraph>& graphHolder()
{
    static std::unique_ptr<CWGraph> graph;
    return graph;
}

}  // namespace

CWGraph& graphCopy()
{
    auto& graph = graphHolder();
    if (!graph) {
        graph = std::make_unique<CWGraph>();
        graph->setObjectName(QStringLiteral("graphCopy"));
        graph->setAttribute(Qt::WA_DontShowOnScreen);
        graph->hide();
    }
    return *graph;
}

ReportImage& imgImage()
{
    static ReportImage image;
    return image;
}

void SetReportImage(const QPicture& picture, const QImage& image)
{
    ReportImage& holder = imgImage();
    // Handle 0 means nothing is registered yet. The old handle must go back before it is
    // overwritten below, since no other copy is kept here.
    if (holder.handle != 0)
        reportEngine().releasePicture(holder.handle);
    holder.picture = picture;
    holder.image = image;
    holder.handle = reportEngine().registerPicture(picture);
}

void resetReportPictures()
{
    graphHolder().reset();
    ReportImage& image = imgImage();
    image.picture = QPicture();
    image.image = QImage();
    image.handle = 0;
    image.geometry = QRect();
    image.visible = false;
}

}  // namespace tormelle
