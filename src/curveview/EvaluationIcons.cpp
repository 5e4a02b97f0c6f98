/*
 * Draws the result pictures with QPainter on first request and hands out the kept copy afterwards.
 * A request goes through a hash keyed by kind and size, and only a miss reaches the drawing code.
 * The hash lives until the program ends and has no lock, so calls belong on the GUI thread, as
 * QPixmap does.
 */
#include "curveview/EvaluationIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace tormelle {

namespace {

QPixmap Draw(EvaluationIcon kind, int size)
{
    QPixmap picture(size, size);
    // A new pixmap has undefined content, so without this the area around the disc or triangle
    // would show garbage.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double s = size;
    const QRectF disc(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
    // The stroke scales with the picture but stays at least 2 pixels wide: size 24 gives 3.12,
    // size 10 gives 2 instead of 1.3.
    QPen mark(Qt::white, std::max(2.0, s * 0.13), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (kind) {
    case EvaluationIcon::Io:
    case EvaluationIcon::Iow: {
        const bool warn = kind == EvaluationIcon::Iow;
        p.setPen(QPen(warn ? QColor(150, 120, 0) : QColor(0, 100, 0), 1));
        p.setBrush(warn ? QColor(255, 210, 0) : QColor(0, 170, 0));
        p.drawEllipse(disc);
        mark.setColor(warn ? Qt::black : Qt::white);
        p.setPen(mark);
        QPainterPath tick;
        tick.moveTo(s * 0.28, s * 0.52);
        tick.lineTo(s * 0.44, s * 0.68);
        tick.lineTo(s * 0.72, s * 0.34);
        // The brush still has the disc colour, so the area drawPath fills inside the open tick
        // does not show.
        p.drawPath(tick);
        break;
    }
    case EvaluationIcon::Nio:
        p.setPen(QPen(QColor(120, 0, 0), 1));
        p.setBrush(QColor(220, 0, 0));
        p.drawEllipse(disc);
        p.setPen(mark);
        p.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
        p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
        break;
    case EvaluationIcon::TrendWarn: {
        QPainterPath triangle;
        triangle.moveTo(s * 0.5, s * 0.06);
        triangle.lineTo(s * 0.95, s * 0.9);
        triangle.lineTo(s * 0.05, s * 0.9);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(150, 120, 0), 1));
        p.setBrush(QColor(255, 210, 0));
        p.drawPath(triangle);
        mark.setColor(Qt::black);
        p.setPen(mark);
        p.drawLine(QPointF(s * 0.5, s * 0.34), QPointF(s * 0.5, s * 0.6));
        p.drawPoint(QPointF(s * 0.5, s * 0.76));
        break;
    }
    }
    return picture;
}

}  // namespace

QPixmap EvaluationResultIcon(EvaluationIcon kind, int size)
{
    static QHash<quint64, QPixmap> kept;
    // The kind takes the upper 32 bits and the size the lower; the cast to quint32 keeps a
    // negative size from spilling into the kind.
    const quint64 key = (static_cast<quint64>(kind) << 32) | static_cast<quint32>(size);
    auto it = kept.find(key);
    if (it == kept.end())
        it = kept.insert(key, Draw(kind, std::max(1, size)));
    return *it;
}

}  // namespace tormelle
