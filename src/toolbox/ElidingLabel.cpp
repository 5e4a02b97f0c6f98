/*
 * Paints a text that fits through QLabel and draws a shortened one itself. isElided() decides
 * which, worked out anew from the present text, font and room at each call, and both the painting
 * and the tool tip ask it, so they agree without stored state. Wrapping labels are judged by line
 * count against height, others by their widest line against width.
 */
#include "toolbox/ElidingLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace tormelle {

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent)
{
    setProperty(kElidesOnPurposeProperty, true);
}

QRect ElidingLabel::textRoom() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QStringList ElidingLabel::wrappedLines(int width) const
{
    QStringList lines;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines.append(QString());
    }
    return lines;
}

int ElidingLabel::shownLines() const
{
    // Whole division drops a line that is only partly visible: height 50 at spacing 16 gives 3.
    // Height 10 gives 0, raised to 1, so that paintEvent() has a last line to shorten.
    return std::max(1, textRoom().height() / std::max(1, fontMetrics().lineSpacing()));
}

bool ElidingLabel::isElided() const
{
    if (text().isEmpty())
        return false;
    if (wordWrap())
        return wrappedLines(textRoom().width()).size() > shownLines();
    int widest = 0;
    for (const QString& line : text().split(QLatin1Char('\n')))
        widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    // A line exactly as wide as the room still fits.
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
    // Only the frame is drawn here; QLabel's own painting would put the whole text beneath the
    // shortened one.
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect room = textRoom();
    QStringList lines;
    if (wordWrap()) {
        // The lines that fit, the last of them ending in "…" with what follows it.
        const QStringList wrapped = wrappedLines(room.width());
        const int shown = shownLines();
        lines = wrapped.mid(0, shown - 1);
        // With 5 wrapped lines and room for 3, the first two stay and the other three are joined,
        // then cut at the width. simplified() removes doubled blanks left by the joining.
        lines.append(fontMetrics().elidedText(wrapped.mid(shown - 1).join(QLatin1Char(' ')).simplified(), Qt::ElideRight,
                                              room.width()));
    } else {
        for (const QString& line : text().split(QLatin1Char('\n')))
            lines.append(fontMetrics().elidedText(line, Qt::ElideRight, room.width()));
    }
    style()->drawItemText(&p, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                          lines.join(QLatin1Char('\n')), foregroundRole());
}

bool ElidingLabel::event(QEvent* event)
{
    // A tool tip set on the label goes before the whole text.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

}  // namespace tormelle
