#include "toolbox/ElidingLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace tormelle {

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent)
{
    setProperty(kElidesOnPurposeProperty, true);
}

QRect ElidingLabel::textRoom() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

bool ElidingLabel::isElided() const
{
    if (wordWrap() || text().isEmpty())
        return false;
    int widest = 0;
    for (const QString& line : text().split(QLatin1Char('\n')))
        widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    return widest > textRoom().width();
}

QSize ElidingLabel::minimumSizeHint() const
{
    if (wordWrap())
        return QLabel::minimumSizeHint();
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + m.left() + m.right() + 2 * margin(),
            QLabel::minimumSizeHint().height()};
}

void ElidingLabel::paintEvent(QPaintEvent* event)
{
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect room = textRoom();
    QStringList lines;
    for (const QString& line : text().split(QLatin1Char('\n')))
        lines.append(fontMetrics().elidedText(line, Qt::ElideRight, room.width()));
    style()->drawItemText(&p, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                          lines.join(QLatin1Char('\n')), foregroundRole());
}

bool ElidingLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

}  // namespace tormelle
