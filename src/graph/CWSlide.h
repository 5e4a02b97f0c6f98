#pragma once
// The slider control: a value between a minimum and a maximum in steps of an increment, horizontal or
// vertical, with tick marks. ValueChanged(value, previous) is raised whenever the value changes (by
// the user or the program); Scroll(value) while the user drags or steps the slider.

#include <QWidget>
#include <cstdint>

class QSlider;

namespace tormelle {

class CWSlide : public QWidget {
    Q_OBJECT
public:
    explicit CWSlide(QWidget* parent = nullptr);

    double Value() const { return m_value; }
    /// Sets the value, kept inside Minimum to Maximum and on a step.
    void setValue(double value);
    double Minimum() const { return m_minimum; }
    void setMinimum(double value);
    double Maximum() const { return m_maximum; }
    void setMaximum(double value);
    /// The step between two positions (above 0).
    double Increment() const { return m_increment; }
    void setIncrement(double step);
    Qt::Orientation Orientation() const;
    void setOrientation(Qt::Orientation orientation);
    /// Tick marks, one every `TickInterval` steps (0: none).
    int32_t TickInterval() const { return m_tickInterval; }
    void setTickInterval(int32_t steps);

    /// The inner slider (for tests).
    QSlider* slider() const { return m_slider; }

signals:
    void ValueChanged(double value, double previous);
    void Scroll(double value);

private:
    void updateRange();
    double valueAt(int position) const;
    int positionOf(double value) const;

    QSlider* m_slider = nullptr;
    double m_value = 0.0;
    double m_minimum = 0.0;
    double m_maximum = 10.0;
    double m_increment = 1.0;
    int32_t m_tickInterval = 1;
    bool m_updating = false;
};

}  // namespace tormelle
