#pragma once
// The report layer's hidden print graph and its picture: a report copies a window's graph into
// graphCopy, recolours it for paper and keeps the rendered result in imgImage, whose handle a report
// definer passes to the report control.

#include <QImage>
#include <QPicture>
#include <QRect>
#include <cstdint>

namespace tormelle {

class CWGraph;

/// The picture of the last graph copied for a report.
struct ReportImage {
    QPicture picture;     ///< vector form, for the report
    QImage image;         ///< raster form, for the screen
    int32_t handle = 0;   ///< handle of `picture` at the report control; 0 before the first copy
    QRect geometry;       ///< left, top, width and height in pixels
    bool visible = false;
};

/// The hidden print graph (created at first use, never shown on screen).
CWGraph& graphCopy();
/// The picture holder.
ReportImage& imgImage();
/// Puts a new picture into imgImage and registers it at the report control, releasing the old one.
void SetReportImage(const QPicture& picture, const QImage& image);
/// Empties imgImage and drops the print graph (tests).
void resetReportPictures();

}  // namespace tormelle
