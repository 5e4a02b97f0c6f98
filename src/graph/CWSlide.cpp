/*
 * Keeps a value in double units on top of an integer slider whose positions count increments from
 * the minimum. A move by the user reaches the valueChanged handler, which turns the position into
 * a value and emits Scroll and then, if the value differs, ValueChanged; setValue goes the other
 * way and emits no Scroll. The setters for range, step, ticks and orientation end in updateRange,
 * which lays out the positions again and puts the old value through setValue. m_updating marks
 * changes the code makes itself, so that the handler skips them.
 */
#include "graph/CWSlide.h"

#include "graph/CWGraphModel.h"
#include "toolbox/modConvert.h"

#include <QHBoxLayout>
#include <QSlider>
#include <cmath>

namespace tormelle {

namespace {

constexpr int kMaxPositions = 1000000;  ///< positions a slider can have

}  // namespace

CWSlide::CWSlide(QWidget* parent) : QWidget(parent)
{
    m_slider = new QSlider(Qt::Horizontal, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider);
    setFocusProxy(m_slider);
    m_slider->setTickPosition(QSlider::TicksBelow);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (m_updating)
            return;
        // Only the user moves the slider here: a drag, a key or a click beside the handle.
        const double previous = m_value;
        m_value = valueAt(position);
        emit Scroll(m_value);
        if (m_value != previous)
            emit ValueChanged(m_value, previous);
    });
    updateRange();
}

double CWSlide::valueAt(int position) const
{
    // The last step can be shorter than the rest: from 0 to 10 in steps of 3, position 4 would
    // give 12 and is cut to 10.
    return std::min(m_maximum, m_minimum + position * m_increment);
}

int CWSlide::positionOf(double value) const
{
    const double steps = std::round((value - m_minimum) / m_increment);
    return static_cast<int>(std::clamp(steps, 0.0, static_cast<double>(m_slider->maximum())));
}

void CWSlide::updateRange()
{
    const double span = std::max(0.0, m_maximum - m_minimum);
    // Rounds up so that the maximum has a position of its own. The small subtraction absorbs
    // floating-point noise: a quotient of 3.0000000001 gives 3 positions, not 4.
    const int positions = static_cast<int>(std::min<double>(kMaxPositions, std::ceil(span / m_increment - 1e-9)));
    m_updating = true;
    m_slider->setRange(0, positions);
    m_slider->setTickInterval(m_tickInterval);
    m_slider->setTickPosition(m_tickInterval > 0 ? (m_slider->orientation() == Qt::Horizontal
                                                         ? QSlider::TicksBelow
                                                         : QSlider::TicksRight)
                                                 : QSlider::NoTicks);
    m_slider->setPageStep(std::max(1, m_tickInterval));
    m_updating = false;
    setValue(m_value);
}

void CWSlide::setValue(double value)
{
    if (!std::isfinite(value))
        RaiseInvalidPropertyValue();
    // std::clamp needs its bounds in order; the inner max keeps them so while the minimum lies
    // above the maximum, as it can between two setter calls.
    const int position = positionOf(std::clamp(value, m_minimum, std::max(m_minimum, m_maximum)));
    const double previous = m_value;
    m_updating = true;
    m_slider->setValue(position);
    m_updating = false;
    m_value = valueAt(position);
    if (m_value != previous)
        emit ValueChanged(m_value, previous);
}

void CWSlide::setMinimum(double value)
{
    if (!std::isfinite(value))
        RaiseInvalidPropertyValue();
    m_minimum = value;
    updateRange();
}

void CWSlide::setMaximum(double value)
{
    if (!std::isfinite(value))
        RaiseInvalidPropertyValue();
    m_maximum = value;
    updateRange();
}

void CWSlide::setIncrement(double step)
{
    if (!(step > 0.0) || !std::isfinite(step))
        RaiseInvalidPropertyValue();
    m_increment = step;
    updateRange();
}

Qt::Orientation CWSlide::Orientation() const
{
    return m_slider->orientation();
}

void CWSlide::setOrientation(Qt::Orientation orientation)
{
    m_slider->setOrientation(orientation);
    updateRange();
}

void CWSlide::setTickInterval(int32_t steps)
{
    if (steps < 0)
        RaiseInvalidPropertyValue();
    m_tickInterval = steps;
    updateRange();
}

}  // namespace tormelle
