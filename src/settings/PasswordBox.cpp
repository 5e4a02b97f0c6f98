/*
 * Masks a line edit with asterisks through a style of its own, and paints the padlock with
 * QPainter at whatever size is asked for.
 */
#include "settings/PasswordBox.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>

namespace tormelle {

namespace {

/// The application's style, except that password boxes show "*".
class AsteriskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void SetPasswordBox(QLineEdit* box)
{
    auto* style = new AsteriskStyle;
    // setStyle takes no ownership, so the box becomes the parent and deletes the style with
    // itself.
    style->setParent(box);
    box->setStyle(style);
    box->setEchoMode(QLineEdit::Password);
}

QPixmap PasswordPicture(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The coordinates below lie on a 32-unit grid: size 64 gives s = 2, and the body 22 units wide
    // becomes 44 pixels.
    const qreal s = size / 32.0;
    p.scale(s, s);
    // Shackle, then body with a keyhole.
    p.setPen(QPen(QColor(0x70, 0x70, 0x78), 3.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(9, 15);
    shackle.lineTo(9, 10);
    // Runs clockwise from the left end at 180 degrees over the top to (23, 10).
    shackle.arcTo(9, 3, 14, 14, 180, -180);
    shackle.lineTo(23, 15);
    p.drawPath(shackle);
    p.setPen(QPen(QColor(0x8a, 0x62, 0x10), 1));
    p.setBrush(QColor(0xe8, 0xb0, 0x30));
    p.drawRoundedRect(QRectF(5, 14, 22, 16), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x30, 0x10));
    p.drawEllipse(QRectF(14, 18.5, 4, 4));
    p.drawRect(QRectF(15.2, 21, 1.6, 5));
    return picture;
}

}  // namespace tormelle
