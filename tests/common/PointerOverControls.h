#pragma once
// The mouse pointer a window shows over its named controls: a pointer moving over each control, the
// shape the control shows then.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <initializer_list>

namespace tormelle::test {

/// Over each named control of the window a moving pointer is the arrow, whatever the control showed
/// before.
inline void ExpectArrowOver(QWidget* window, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        auto* control = window->findChild<QWidget*>(QLatin1String(name));
        ASSERT_TRUE(control) << name;
        control->setCursor(Qt::WaitCursor);
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), control->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(control, &move);
        EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor) << name;
    }
}

}  // namespace tormelle::test
