/*
 * Paints small pictures from fixed coordinates and hands them out as pixmaps. Drawn supplies the
 * transparent, antialiased canvas; CurveIn and CircularArrows are shapes that several pictures
 * share. The public pictures, apart from GridPicture, are kept in function-local statics: they are
 * painted on first request, when the QGuiApplication that QPixmap needs can already exist, and
 * reused afterwards. GridPicture depends on its arguments and paints anew at each call, on white
 * and without antialiasing.
 */
#include "plottuner/PlotTunerPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace tormelle::plottuner {

namespace {

const QColor kInk(30, 30, 30);
const QColor kPanel(205, 205, 205);
const QColor kPanelDark(120, 120, 120);
const QColor kDisplay(20, 40, 30);
const QColor kCurve(40, 220, 60);
const QColor kArrowGreen(30, 160, 50);
const QColor kCrossRed(210, 30, 30);
const QColor kHelpYellow(250, 210, 20);

/// A picture of that size on a transparent background, drawn antialiased by draw.
template <typename Draw>
QPixmap Drawn(int width, int height, Draw draw)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // The painter is destroyed only after the return value is formed, so painting is ended
    // explicitly first.
    p.end();
    return pixmap;
}

/// A force-travel curve as the instrument draws it, in the rectangle.
void CurveIn(QPainter& p, const QRectF& r, double penWidth)
{
    QPainterPath path;
    // The control points lie on the bottom and top edges near mid-width, which gives a flat start
    // and a steep middle. In the rectangle (6, 10, 14 × 9) the curve runs from (6, 19) to (20,
    // 11.35).
    path.moveTo(r.left(), r.bottom());
    path.cubicTo(r.left() + r.width() * 0.45, r.bottom(), r.left() + r.width() * 0.55, r.top(),
                 r.right(), r.top() + r.height() * 0.15);
    // Pen and empty brush stay set on the painter after the call, so a caller must set its own for
    // what follows.
    p.setPen(QPen(kCurve, penWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

/// Two green arrows running round a circle in the rectangle (the badges and the discard button).
void CircularArrows(QPainter& p, const QRectF& r, double penWidth)
{
    p.setPen(QPen(kArrowGreen, penWidth, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // The stroke reaches half a pen width beyond its path, so the ring is inset. With 32 pixels
    // and pen 3 it has radius 13, and its outer edge lies at 14.5 of the 16 available.
    const QRectF ring = r.adjusted(penWidth, penWidth, -penWidth, -penWidth);
    // Two arcs of 140 degrees, each ending in an arrow head (angles in 1/16 degree, counter-clockwise).
    const int spans[2] = {20, 200};
    for (int start : spans) {
        p.drawArc(ring, start * 16, 140 * 16);
        // The arcs run from 20 to 160 and from 200 to 340 degrees, which leaves two gaps of 40
        // degrees for the heads to point into.
        const double end = (start + 140) * std::numbers::pi / 180.0;
        // The sine is subtracted because y grows downwards on the pixmap while the angles count
        // counter-clockwise.
        const QPointF tip(ring.center().x() + ring.width() / 2 * std::cos(end),
                          ring.center().y() - ring.height() / 2 * std::sin(end));
        // The head points along the arc's direction of travel at its end.
        const QPointF along(-std::sin(end), -std::cos(end));
        // Points outwards along the radius, at right angles to the direction of travel; the head's
        // base lies on it, centred on the arc's end.
        const QPointF across(std::cos(end), -std::sin(end));
        // Pen 3 gives 5.4: a head 5.4 long on a base 10.8 wide, clearly broader than the stroke.
        const double size = penWidth * 1.8;
        QPolygonF head;
        head << tip + along * size << tip - across * size << tip + across * size;
        p.setPen(Qt::NoPen);
        p.setBrush(kArrowGreen);
        p.drawPolygon(head);
        // The head was filled without an outline; the next arc needs the stroke pen and no brush
        // again.
        p.setPen(QPen(kArrowGreen, penWidth, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
    }
}

QPixmap StationFront()
{
    return Drawn(kStationIconPixels, kStationIconPixels, [](QPainter& p) {
        p.setPen(kInk);
        p.setBrush(kPanel);
        // Half-pixel coordinates centre the one-pixel outline on pixels, so that it stays sharp
        // under antialiasing.
        p.drawRoundedRect(QRectF(1.5, 4.5, 29, 23), 2, 2);
        p.setBrush(kDisplay);
        p.drawRect(QRectF(4.5, 7.5, 17, 13));
        CurveIn(p, QRectF(6, 10, 14, 9), 1.5);
        // Two keys beside the display.
        p.setBrush(kPanelDark);
        p.drawRect(QRectF(24.5, 8.5, 4, 3));
        p.drawRect(QRectF(24.5, 14.5, 4, 3));
    });
}

QPixmap StationVariant()
{
    return Drawn(kStationIconPixels, kStationIconPixels, [](QPainter& p) {
        p.setPen(kInk);
        p.setBrush(kPanelDark.lighter(130));
        p.drawRoundedRect(QRectF(1.5, 6.5, 29, 19), 2, 2);
        QFont font;
        // A size in pixels, not points, keeps the lettering fitted to the icon at any screen
        // resolution.
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 6, 30, 20), Qt::AlignCenter, QStringLiteral("4720"));
    });
}

QPixmap StationBadge(int number)
{
    return Drawn(kStationIconPixels, kStationIconPixels, [number](QPainter& p) {
        CircularArrows(p, QRectF(0, 0, 32, 32), 3);
        QFont font;
        font.setPixelSize(15);
        font.setBold(true);
        p.setFont(font);
        // Text takes its colour from the pen, which CircularArrows left green.
        p.setPen(kInk);
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QString::number(number));
    });
}

QPixmap StationCustomer()
{
    return Drawn(kStationIconPixels, kStationIconPixels, [](QPainter& p) {
        // Gradient points are in picture coordinates, not relative to the shape: 3 to 29 spans the
        // panel's height from 3.5 to 28.5.
        QLinearGradient body(0, 3, 0, 29);
        body.setColorAt(0, QColor(235, 238, 242));
        body.setColorAt(1, QColor(150, 156, 166));
        p.setPen(QColor(70, 74, 82));
        p.setBrush(body);
        p.drawRoundedRect(QRectF(1.5, 3.5, 29, 25), 3, 3);
        QLinearGradient screen(0, 6, 0, 20);
        screen.setColorAt(0, QColor(30, 70, 120));
        screen.setColorAt(1, QColor(10, 30, 60));
        p.setBrush(screen);
        p.drawRoundedRect(QRectF(4.5, 6.5, 18, 14), 1.5, 1.5);
        CurveIn(p, QRectF(6.5, 9, 14, 9), 1.5);
        const QColor keys[3] = {QColor(220, 50, 40), QColor(240, 190, 30), QColor(40, 170, 70)};
        // The keys' centres lie 5 pixels apart, at y = 9.5, 14.5 and 19.5.
        for (int i = 0; i < 3; ++i) {
            p.setBrush(keys[i]);
            p.drawEllipse(QPointF(26.5, 9.5 + i * 5), 2, 2);
        }
        p.setBrush(QColor(90, 96, 106));
        p.drawRect(QRectF(4.5, 23.5, 23, 2));
    });
}

QPixmap MakerLogo()
{
    return Drawn(16, 16, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 70, 160));
        p.drawRoundedRect(QRectF(0, 0, 16, 16), 3, 3);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(3.5, 3, 8, 8.5));
        p.drawLine(QPointF(9.5, 9.5), QPointF(13, 13));
    });
}

QPixmap CustomerLogo()
{
    return Drawn(16, 16, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 110, 20));
        p.drawEllipse(QRectF(0, 0, 16, 16));
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 8, 8));
    });
}

}  // namespace

const QList<QPixmap>& StationIcons()
{
    static const QList<QPixmap> icons = [] {
        QList<QPixmap> list;
        // The empty entry at 0 makes list positions equal the StationIconIndex values, so the
        // order of the appends below matters.
        list.append(QPixmap());
        list.append(StationFront());
        list.append(StationVariant());
        // The range 3 to 10 gives eight badges: number 1 lands at index 3 and number 8 at index
        // 10, leaving 11 for the customer icon.
        for (int number = 1; number <= kIconLastBadge - kIconFirstBadge + 1; ++number)
            list.append(StationBadge(number));
        list.append(StationCustomer());
        return list;
    }();
    return icons;
}

QPixmap StationIcon(int index)
{
    const QList<QPixmap>& icons = StationIcons();
    // The list has 12 entries, so 1 to 11 pass; 0, negative and larger values give an empty
    // picture.
    return index >= 1 && index < icons.size() ? icons.at(index) : QPixmap();
}

QPixmap ProgramIcon16(int index)
{
    // Both logos are painted on the first call, whichever index it asks for.
    static const QPixmap maker = MakerLogo();
    static const QPixmap customer = CustomerLogo();
    switch (index) {
    case 1: return maker;
    case 2: return customer;
    default: return QPixmap();
    }
}

QPixmap BuiltInWindowIcon()
{
    static const QPixmap icon = Drawn(32, 32, [](QPainter& p) {
        p.setPen(kInk);
        p.setBrush(kPanel);
        p.drawRoundedRect(QRectF(1.5, 2.5, 29, 22), 2, 2);
        p.setBrush(kDisplay);
        p.drawRect(QRectF(4.5, 5.5, 23, 16));
        CurveIn(p, QRectF(6, 8, 20, 12), 2);
        // CurveIn left its green pen set; the stand is outlined in ink again.
        p.setPen(kInk);
        p.setBrush(kPanelDark);
        p.drawRect(QRectF(12.5, 24.5, 7, 3));
        p.drawRect(QRectF(7.5, 27.5, 17, 3));
    });
    return icon;
}

QPixmap GridPicture(int rows, int columns)
{
    constexpr int kWidth = 163;
    constexpr int kHeight = 68;
    QPixmap pixmap(kWidth, kHeight);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    // drawRect's outline reaches one pixel past width and height, so it covers x 4 to 158 and y 4
    // to 63, with a margin of 4 pixels on each side.
    const QRect frame(4, 4, kWidth - 9, kHeight - 9);
    p.drawRect(frame);
    for (int c = 1; c < columns; ++c) {
        // Multiplying before dividing keeps rounding errors from adding up: three columns of the
        // 154-pixel frame get lines at x = 55 and 106. With one column or fewer the loop does not
        // run, so there is no division by zero.
        const int x = frame.left() + frame.width() * c / columns;
        p.drawLine(x, frame.top(), x, frame.bottom());
    }
    for (int r = 1; r < rows; ++r) {
        const int y = frame.top() + frame.height() * r / rows;
        p.drawLine(frame.left(), y, frame.right(), y);
    }
    return pixmap;
}

QPixmap HintArrowPicture()
{
    static const QPixmap arrow = Drawn(60, 20, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kArrowGreen);
        // Shaft (6 pixels high) and head (18) are both centred on y = 10; the tip at x = 46 leaves
        // 14 pixels free.
        QPolygonF shape;
        // The right end stays clear: the hint's text begins there.
        shape << QPointF(2, 7) << QPointF(32, 7) << QPointF(32, 1) << QPointF(46, 10) << QPointF(32, 19)
              << QPointF(32, 13) << QPointF(2, 13);
        p.drawPolygon(shape);
    });
    return arrow;
}

QPixmap DiscardPicture()
{
    static const QPixmap picture = Drawn(16, 16, [](QPainter& p) {
        // The thin pen keeps the ring near the edge, clear of the cross between 5.5 and 10.5.
        CircularArrows(p, QRectF(0, 0, 16, 16), 1.6);
        p.setPen(QPen(kCrossRed, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    });
    return picture;
}

QPixmap HelpPicture()
{
    static const QPixmap picture = Drawn(20, 20, [](QPainter& p) {
        QFont font;
        font.setPixelSize(19);
        font.setBold(true);
        p.setFont(font);
        // A dark outline first keeps the yellow mark readable on a light button.
        p.setPen(kInk);
        // Drawn one pixel further right and down than the yellow mark, so the dark shows along its
        // lower right edges.
        p.drawText(QRectF(1, 1, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
        p.setPen(kHelpYellow);
        p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
    });
    return picture;
}

}  // namespace tormelle::plottuner
