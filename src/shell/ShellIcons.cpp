/*
 * Draws the shell's pictures with QPainter at run time, so the icons need no image files, and puts
 * a default report logo into the settings folder. ToolbarIcon goes through MakeIcon and drawIcon,
 * which combines small shape helpers by icon number, and keeps the result in a cache. The other
 * pictures are built once in static locals. The frames of the press stroke serve both the splash
 * labels and the report logo. Pixmaps need a running QGuiApplication, so none of these functions
 * may be called before it exists.
 */
#include "shell/ShellIcons.h"

#include "platform/PlatformFiles.h"
#include "shell/MainWindowLayout.h"
#include "settings/modFileCheck.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modPictureFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QLabel>
#include <QSaveFile>

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <array>

namespace tormelle {

namespace {

constexpr int kTextDefaultLogoAnew = 9869;  ///< "The program wrote its default picture anew in its place."

// The coordinates in drawIcon and its helpers are written for this 16 × 16 grid; another size here
// would not scale the drawings. Many end in .5 because an antialiased line one pixel wide then
// fills one pixel row instead of tinting two.
constexpr int kIconSize = 16;

const QColor kInk(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kFolder(230, 190, 80);
const QColor kBlue(40, 90, 200);
const QColor kGreen(30, 150, 50);
const QColor kRed(200, 40, 40);
const QColor kGrey(150, 150, 150);

// Sheet with its upper right corner cut off by 3 units. Like the other helpers it leaves its pen
// and brush set in the painter, so whatever is drawn next has to set its own.
void page(QPainter& p, QRectF r)
{
    QPolygonF shape;
    shape << r.topLeft() << QPointF(r.right() - 3, r.top()) << QPointF(r.right(), r.top() + 3) << r.bottomRight()
          << r.bottomLeft();
    p.setPen(kInk);
    p.setBrush(kPaper);
    p.drawPolygon(shape);
}

void textLines(QPainter& p, QRectF r)
{
    p.setPen(kGrey);
    // Starts 3 below the top edge and stops more than 1 above the lower one: the sheet of icon 9,
    // from 1.5 to 14.5, gets five lines at 4.5, 6.5, 8.5, 10.5 and 12.5.
    for (double y = r.top() + 3; y < r.bottom() - 1; y += 2)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// Vertical arrow whose direction follows from the order of yFrom and yTo; y grows downwards, so a
// larger yTo points down.
void arrow(QPainter& p, double x, double yFrom, double yTo, const QColor& color)
{
    p.setPen(QPen(color, 2));
    p.drawLine(QPointF(x, yFrom), QPointF(x, yTo));
    // The head's base lies 3 back from yTo and its tip 1 beyond: 3 to 14 gives base 11 and tip 15,
    // while 14 to 3 gives base 6 and tip 2.
    const double d = yTo > yFrom ? -3 : 3;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPolygonF head;
    head << QPointF(x - 3.5, yTo + d) << QPointF(x + 3.5, yTo + d) << QPointF(x, yTo + (yTo > yFrom ? 1 : -1));
    p.drawPolygon(head);
}

// The darker back and its tab are drawn first and the front over them, so the order matters. Open,
// the front is a slanted shape that reaches past the back on the right.
void folder(QPainter& p, bool open)
{
    p.setPen(kInk);
    p.setBrush(kFolder.darker(115));
    p.drawRect(QRectF(1.5, 3.5, 12, 10));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    p.setBrush(kFolder);
    if (open) {
        QPolygonF front;
        front << QPointF(3.5, 6.5) << QPointF(15.5, 6.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
        p.drawPolygon(front);
    } else {
        p.drawRect(QRectF(1.5, 5.5, 12, 8));
    }
}

void magnifier(QPainter& p, QPointF centre, double radius)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(kInk, 2.5));
    // The handle runs at 45° and starts at 0.7 radii in x and y, which is about the rim (cos 45° ≈
    // 0.707). With centre 6.5 and radius 4.5 it goes from 9.65 to 14.6, still inside the icon.
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.8, radius * 1.8));
}

void barChart(QPainter& p)
{
    p.setPen(kInk);
    p.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 14.5));
    const QColor bars[3] = {kBlue, kGreen, kRed};
    const double heights[3] = {6, 10, 4};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(bars[i]);
        // Bars stand on the base line at 14.5, so the top is the base less the height: the first
        // bar, 6 high, begins at 8.5. They are 3 wide at a spacing of 4, which leaves a gap of 1.
        p.drawRect(QRectF(2.5 + i * 4, 14.5 - heights[i], 3, heights[i]));
    }
}

// Draws three quarters of a sine period as 20 straight pieces; the phase, in radians, shifts where
// it starts, so two curves in one frame can be told apart.
void curve(QPainter& p, const QRectF& r, const QColor& color, double phase)
{
    QPainterPath path;
    for (int i = 0; i <= 20; ++i) {
        const double x = r.left() + r.width() * i / 20.0;
        // The factors keep the line between 5 % and 95 % of the rectangle's height for any phase.
        // It is subtracted from the bottom because y grows downwards: phase 0 starts at half
        // height and ends near the lower edge.
        const double y = r.bottom() - r.height() * (0.5 + 0.45 * qSin(i / 20.0 * M_PI * 1.5 + phase));
        i == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
    }
    p.setPen(QPen(color, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// The case numbers are the icon numbers that GroupTable, ToolbarTable and ActionIconOrder use, so
// renumbering a case changes the picture of an action there. Later shapes cover earlier ones
// within a case. An unknown number draws nothing.
void drawIcon(QPainter& p, int index)
{
    switch (index) {
    case 1: page(p, QRectF(3.5, 1.5, 9, 13)); break;
    case 2: folder(p, true); break;
    case 3: {
        p.setPen(QPen(kGrey.darker(150), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 12), QPointF(10, 6));
        p.setPen(QPen(kGrey.darker(150), 2));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // From 200° over 270° the arc ends at 110°, which leaves the opening at the upper left.
        p.drawArc(QRectF(8, 1.5, 6.5, 6.5), 200 * 16, 270 * 16);
        break;
    }
    case 4: page(p, QRectF(1.5, 1.5, 9, 13)); arrow(p, 12, 3, 14, kGreen); break;
    case 5: page(p, QRectF(1.5, 1.5, 9, 13)); arrow(p, 12, 14, 3, kBlue); break;
    case 6: folder(p, false); magnifier(p, QPointF(10, 8), 3); break;
    case 7: {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        // A question mark drawn in strokes: no font is looked up for it while the program starts.
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath hook;
        hook.moveTo(5.5, 6);
        hook.cubicTo(5.5, 2.5, 10.5, 2.5, 10.5, 5.5);
        hook.cubicTo(10.5, 7.5, 8, 7.5, 8, 10);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 12.5), 1.2, 1.2);
        break;
    }
    case 8: p.setPen(kInk); p.setBrush(kRed); p.drawRect(QRectF(3.5, 3.5, 9, 9)); break;
    case 9: page(p, QRectF(2.5, 1.5, 11, 13)); textLines(p, QRectF(2.5, 1.5, 11, 13)); break;
    case 10: {
        QPolygonF tri;
        tri << QPointF(4, 2) << QPointF(14, 8) << QPointF(4, 14);
        p.setPen(kInk);
        p.setBrush(kGreen);
        p.drawPolygon(tri);
        break;
    }
    case 11: {
        p.setPen(kInk);
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        curve(p, QRectF(2.5, 3, 11, 10), kRed, 0);
        curve(p, QRectF(2.5, 3, 11, 10), kBlue, 1.2);
        break;
    }
    case 12:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRectF(4, 3, 3, 10));
        p.drawRect(QRectF(9, 3, 3, 10));
        break;
    case 13: magnifier(p, QPointF(6.5, 6.5), 4.5); break;
    case 14:
        p.setPen(kInk);
        p.setBrush(QColor(200, 200, 200));
        p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
        p.setPen(kGrey.darker(130));
        p.drawLine(QPointF(3.5, 6.5), QPointF(9.5, 6.5));
        p.drawLine(QPointF(3.5, 9.5), QPointF(12.5, 9.5));
        break;
    case 15:
        p.setPen(kInk);
        p.setBrush(kBlue);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        break;
    case 16:
        p.setPen(kInk);
        // Three windows, each 2.5 further right and down; a later one covers part of the one
        // before, and the blue strip is its title bar.
        for (int i = 0; i < 3; ++i) {
            p.setBrush(kPaper);
            p.drawRect(QRectF(1.5 + i * 2.5, 1.5 + i * 2.5, 9, 8));
            p.setBrush(kBlue);
            p.drawRect(QRectF(1.5 + i * 2.5, 1.5 + i * 2.5, 9, 2));
        }
        break;
    case 17:
        barChart(p);
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(QPointF(9, 8), QPointF(15, 2));
        p.setPen(QColor(230, 200, 0));
        p.drawPoint(QPointF(15, 1.5));
        p.drawPoint(QPointF(13, 1));
        p.drawPoint(QPointF(15.5, 4));
        break;
    case 18: barChart(p); break;
    case 19:
        p.setPen(kGrey);
        // Four lines each way at 1.5, 5.5, 9.5 and 13.5 make a table of three by three cells.
        for (int i = 0; i <= 3; ++i) {
            p.drawLine(QPointF(1.5 + i * 4, 1.5), QPointF(1.5 + i * 4, 13.5));
            p.drawLine(QPointF(1.5, 1.5 + i * 4), QPointF(13.5, 1.5 + i * 4));
        }
        arrow(p, 5.5, 3, 12, kRed);
        arrow(p, 10.5, 12, 3, kGreen);
        break;
    case 20:
        p.setPen(kInk);
        p.setBrush(QColor(170, 220, 160));
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(kGreen);
        p.setPen(Qt::NoPen);
        {
            QPolygonF hill;
            hill << QPointF(2, 13) << QPointF(7, 6) << QPointF(10, 10) << QPointF(12, 8) << QPointF(14, 13);
            p.drawPolygon(hill);
        }
        break;
    case 21:
    case 22:
        page(p, QRectF(1.5, 1.5, 7, 10));
        page(p, QRectF(4.5, 4.5, 7, 10));
        // The two icons differ in the arrow alone: 21 points down in green and 22 up in blue, the
        // same pairing as icons 4 and 5.
        index == 21 ? arrow(p, 13.5, 2, 14, kGreen) : arrow(p, 13.5, 14, 2, kBlue);
        break;
    case 23:
        p.setPen(kInk);
        p.setBrush(QColor(200, 220, 255));
        p.drawRect(QRectF(1.5, 5.5, 10, 7));
        p.setBrush(kGrey);
        p.drawRect(QRectF(3.5, 13.5, 6, 1.5));
        p.setPen(QPen(kInk, 1));
        p.drawLine(QPointF(13.5, 12), QPointF(13.5, 3));
        p.setBrush(Qt::NoBrush);
        // Start 0 and span 180° give the upper half of the circle.
        p.drawArc(QRectF(11, 0.5, 5, 5), 0, 180 * 16);
        break;
    case 24: {
        p.setPen(kInk);
        p.setBrush(QColor(20, 40, 20));
        p.drawRect(QRectF(0.5, 3.5, 15, 9));
        // "1011" drawn in strokes: no font is looked up for it while the program starts.
        p.setPen(QPen(QColor(120, 255, 120), 1));
        p.setBrush(Qt::NoBrush);
        // Left edges of the four digits, 3.5 apart. The second is the zero and is drawn as an
        // ellipse; the others are a stroke 1.5 right of their edge.
        const double left[4] = {2, 5.5, 9, 12.5};
        for (int i = 0; i < 4; ++i) {
            if (i == 1)
                p.drawEllipse(QRectF(left[i], 5.5, 2.5, 5));
            else
                p.drawLine(QPointF(left[i] + 1.5, 5.5), QPointF(left[i] + 1.5, 10.5));
        }
        break;
    }
    case 25:
        p.setPen(QPen(QColor(190, 150, 30), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 1.5, 6, 6));
        p.drawLine(QPointF(6.5, 6.5), QPointF(14, 14));
        p.drawLine(QPointF(11, 11), QPointF(13, 9));
        break;
    case 26:
        p.setPen(QPen(kGreen, 2));
        p.setBrush(Qt::NoBrush);
        // Four arcs of 60° starting at 10°, 100°, 190° and 280°, which leaves gaps of 30° between
        // them.
        for (int q = 0; q < 4; ++q)
            p.drawArc(QRectF(2.5, 2.5, 11, 11), (q * 90 + 10) * 16, 60 * 16);
        break;
    case 27:
        p.setPen(QPen(kGrey.darker(140), 2.5));
        // Eight teeth, 45° apart, from radius 4 to 6.5. The body of radius 4.5 is drawn afterwards
        // and hides their inner ends.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(8 + 4 * qCos(a), 8 + 4 * qSin(a)), QPointF(8 + 6.5 * qCos(a), 8 + 6.5 * qSin(a)));
        }
        p.setBrush(kGrey);
        p.setPen(kInk);
        p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(8, 8), 1.5, 1.5);
        break;
    case 28:
        p.setPen(kInk);
        p.setBrush(QColor(240, 200, 40));
        {
            QPainterPath bell;
            bell.moveTo(3, 12);
            bell.cubicTo(4, 10, 4, 2, 8, 2);
            bell.cubicTo(12, 2, 12, 10, 13, 12);
            bell.closeSubpath();
            p.drawPath(bell);
        }
        p.drawEllipse(QPointF(8, 13.5), 1.5, 1.5);
        break;
    default: break;
    }
}

QPixmap MakeIcon(int index)
{
    QPixmap pixmap(kIconSize, kIconSize);
    // A new pixmap's content is undefined until it is filled; transparent lets the control's
    // background show around the drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawIcon(p, index);
    return pixmap;
}

}  // namespace

// Returns a copy that shares its data with the cached pixmap, so copies for one index carry the
// same cache key. A picture drawn a second time would look equal but have another key, and no
// longer be recognised as the same.
QPixmap ToolbarIcon(int index)
{
    // Each picture is drawn when it is first asked for and kept from then on: the start shows the
    // toolbar's and one group's pictures only, and an action is told by its picture's identity.
    static std::array<QPixmap, kToolbarIconCount + 1> icons;
    // Also guards the array: slot 0 exists so that numbers can serve as positions, but is not
    // used. Separators and empty items with icon 0 get a null pixmap here.
    if (index < 1 || index > kToolbarIconCount)
        return QPixmap();
    QPixmap& icon = icons[static_cast<size_t>(index)];
    // Null means not drawn yet. MakeIcon returns a 16 × 16 pixmap even for a number drawIcon does
    // not know, so a slot is filled once.
    if (icon.isNull())
        icon = MakeIcon(index);
    return icon;
}

// The same outline as icon 14, but in greys and with one line instead of two, so both kinds of
// device keep their shape in a list.
QPixmap UncheckedDeviceIcon()
{
    static const QPixmap icon = [] {
        QPixmap pixmap(kIconSize, kIconSize);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(kGrey.darker(120));
        p.setBrush(QColor(225, 225, 225));
        p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
        p.setPen(kGrey);
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        return pixmap;
    }();
    return icon;
}

QPixmap StatusPanelPicture()
{
    static const QPixmap picture = [] {
        QPixmap pixmap(kIconSize, kIconSize);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(kInk);
        p.setBrush(QColor(200, 220, 255));
        p.drawRect(QRectF(1.5, 2.5, 13, 9));
        p.setBrush(kGrey);
        p.drawRect(QRectF(5.5, 12.5, 5, 2));
        // Drawn last, over the screen's light fill; the rectangle lies 1 inside the frame so that
        // the curve does not touch it.
        curve(p, QRectF(2.5, 3.5, 11, 7), kGreen, 0.3);
        return pixmap;
    }();
    return picture;
}

const QList<QPixmap>& SplashLogoFrames()
{
    // A press stroke: the ram comes down onto the part and returns while the force curve is drawn.
    static const QList<QPixmap> frames = [] {
        QList<QPixmap> list;
        constexpr int kFrames = 14;
        for (int f = 0; f < kFrames; ++f) {
            QPixmap pixmap(64, 56);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            // Half a sine wave over the 14 frames: 0 at frame 0, 1 at frame 7 and about 0.22 at
            // frame 13. The rest position is not repeated at the end, so a loop goes on smoothly
            // into frame 0.
            const double stroke = qSin(M_PI * f / kFrames);
            p.setPen(kInk);
            p.setBrush(QColor(120, 130, 150));
            p.drawRect(QRectF(10.5, 2.5, 16, 6));
            p.setBrush(QColor(180, 190, 210));
            // The ram grows out of its fixed upper end at 8.5: its lower edge moves from 20.5 at
            // rest to 36.5 at full stroke.
            p.drawRect(QRectF(16.5, 8.5, 4, 12 + 16 * stroke));
            p.setBrush(QColor(90, 90, 90));
            p.drawRect(QRectF(6.5, 46.5, 24, 6));
            p.setBrush(kFolder);
            p.drawRect(QRectF(12.5, 38.5, 12, 8));
            p.setPen(kGrey);
            p.drawLine(QPointF(36.5, 50.5), QPointF(62.5, 50.5));
            p.drawLine(QPointF(36.5, 50.5), QPointF(36.5, 6.5));
            QPainterPath force;
            // Integer division gives 1 step at frame 0, 11 at frame 7 and 21 at frame 13. The
            // leading 1 makes sure that the first frame already has a piece of line to show.
            const int shown = 1 + f * 20 / (kFrames - 1);
            for (int i = 0; i <= shown; ++i) {
                const double x = 37 + 25.0 * i / 20;
                // The cubed sine starts flat and then climbs steeply: step 10 reaches about 14 of
                // the 40 units of height, step 20 all 40.
                const double y = 50 - 40 * qPow(qSin(M_PI * i / 40), 3);
                i == 0 ? force.moveTo(x, y) : force.lineTo(x, y);
            }
            p.setPen(QPen(kRed, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(force);
            list.append(pixmap);
        }
        return list;
    }();
    return frames;
}

// Shows the force curve of the splash frames in full, from (5, 26) to (27, 6). The icon holds this
// one 32 × 32 pixmap, so other sizes are derived from it by Qt.
QIcon ProgramIcon()
{
    static const QIcon icon = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(kInk);
        p.setBrush(QColor(30, 70, 140));
        p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 4, 4);
        QPainterPath force;
        for (int i = 0; i <= 20; ++i) {
            const double x = 5 + 22.0 * i / 20;
            const double y = 26 - 20 * qPow(qSin(M_PI * i / 40), 3);
            i == 0 ? force.moveTo(x, y) : force.lineTo(x, y);
        }
        p.setPen(QPen(QColor(255, 210, 60), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(force);
        return QIcon(pixmap);
    }();
    return icon;
}

// Makes one label per frame, named imgLogo_0 to imgLogo_13. The labels belong to logoBox and are
// deleted with it, so the returned list must not be used longer than the box lives. They all stand
// at the same place, and which one is seen is left to the caller.
QList<QLabel*> CreateLogoFrameLabels(QWidget* logoBox)
{
    QList<QLabel*> labels;
    const QList<QPixmap>& frames = SplashLogoFrames();
    for (int i = 0; i < frames.size(); ++i) {
        auto* image = new QLabel(logoBox);
        image->setObjectName(QStringLiteral("imgLogo_%1").arg(i));
        image->setPixmap(frames[i]);
        // 960 × 840 twips are 64 × 56 pixels at 15 twips per pixel, the size of a frame. The label
        // does not scale its pixmap, so the two sizes belong together.
        image->resize(TwipsToPixels(960), TwipsToPixels(840));
        labels.append(image);
    }
    return labels;
}

// Builds the logo as a QImage without transparency, hence the white ground. The title comes from
// appPaths(), so that has to be filled before; a fixed name stands in while it is empty.
QImage DefaultReportLogo()
{
    QImage image(320, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Frame 7 is the one with the ram at its lowest point. It is drawn at twice its size, 64 × 56
    // to 128 × 112, and the title starts to the right of it at 140.
    p.drawPixmap(QRect(8, 4, 128, 112), SplashLogoFrames().at(7));
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(30);
    p.setFont(font);
    p.setPen(kInk);
    p.drawText(QRect(140, 10, 176, 100), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
               appPaths().strProductTitle.isEmpty() ? QStringLiteral("Tormelle 4720") : appPaths().strProductTitle);
    return image;
}

// Writes the default logo when there is none and leaves a readable one alone, so a picture the
// user put there stays. An unreadable one is replaced after a copy of it has been kept.
void sub_MainProvideDefaultLogo()
{
    const QString& folder = appPaths().strSettingsDir;
    if (folder.isEmpty())
        return;
    // The name is appended without a separator, so strSettingsDir has to end with one.
    const QString path = folder + QStringLiteral("Default.bmp");
    // Whatever stands at the name counts (a link loop, which no file lies behind, too).
    if (PlatformFileProblem(path) != FileOpenProblem::Missing) {
        // The program's own logo that cannot be shown whole is kept as a copy beside it and
        // written anew; without a copy it stays as it is. Either is said.
        const QString problem = PictureFileProblem(path);
        if (problem.isEmpty())
            return;
        // An empty result means that no copy could be made. It decides twice below: whether the
        // message mentions the new picture, and whether the function stops before overwriting the
        // one original.
        const QString copy = IniKeepDamagedCopy(path);
        QString text = PictureFileMessage(path, problem) + QLatin1Char(' ') + IniDamagedCopyText(path, copy);
        if (!copy.isEmpty())
            text += QLatin1Char(' ') + fkt_SystemGetText(kTextDefaultLogoAnew);
        sub_SystemMsgBox(text, vbExclamation, appPaths().strProductTitle, 0);
        if (copy.isEmpty())
            return;
    }
    // Through a temporary file: an interrupted write leaves no broken picture behind.
    QSaveFile file(path);
    // The file at the name is replaced by the commit alone. If opening or saving fails, the commit
    // is skipped, and QSaveFile drops its temporary file when it goes out of scope.
    if (file.open(QIODevice::WriteOnly) && DefaultReportLogo().save(&file, "BMP"))
        PlatformCommitSaveFile(file);
}

}  // namespace tormelle
