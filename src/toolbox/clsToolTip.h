#pragma once
// A tooltip window of the program's own, for multi-line tips over a dialog's controls with their own
// delays, colours, margins and width. A dialog holds one instance, calls Create once with itself and
// registers its controls ("tools") with AddTool; the tooltip then watches the mouse over them by itself.
// Every member except Create, hwnd and ToolTipHandle does nothing (a Get gives 0, an empty text or
// false) until Create has made the window.

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>

class QLabel;
class QWidget;

namespace tormelle {

class clsToolTip : public QObject {
    Q_OBJECT
public:
    /// The delay kinds of DelayTime.
    enum DelayKind : int { TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3 };
    /// The sides of Margin.
    enum MarginSide : int { MarginLeft = 0, MarginTop = 1, MarginRight = 2, MarginBottom = 3 };

    clsToolTip();
    ~clsToolTip() override;

    /// Makes the tooltip window for the form on the first call; later calls change nothing. True when
    /// the object has a window.
    bool Create(QWidget* form);
    /// Registers a control with its tip text (none when empty): false when it is registered already.
    /// A missing control raises run-time error 91.
    bool AddTool(QWidget* control, const QString& text = QString());
    /// Removes a registered control: true when it was registered.
    bool RemoveTool(QWidget* control);

    /// Colours as the system's colour numbers (&HBBGGRR).
    int32_t BackColor() const;
    void setBackColor(int32_t colour);
    int32_t ForeColor() const;
    void setForeColor(int32_t colour);
    /// Delay of a kind (type AND 3) in milliseconds; TTDT_AUTOMATIC sets initial = t, stay = 10·t,
    /// reshow = t/5 (and a negative time restores the defaults).
    int32_t DelayTime(int type) const;
    void setDelayTime(int type, int32_t milliseconds);
    /// Margin of a side (0 left, 1 top, 2 right, 3 bottom) in pixels; other sides give 0 and change nothing.
    int32_t Margin(int side) const;
    void setMargin(int side, int32_t pixels);
    /// Largest tip width in pixels, -1 for no limit; 0 or below sets -1.
    int16_t MaxTipWidth() const;
    void setMaxTipWidth(int32_t pixels);
    /// The number of registered controls.
    int32_t ToolCount() const;
    /// The handle of the tooltip window, 0 before Create.
    qintptr hwnd() const;
    qintptr ToolTipHandle() const { return hwnd(); }
    /// The tip text of a registered control (up to its first NUL); empty for other controls.
    QString ToolText(QWidget* control) const;
    /// Changes the tip text of a registered control (a shown tip follows at once); nothing otherwise.
    void setToolText(QWidget* control, const QString& text);

    /// The tip window (for tests); nullptr before Create.
    QLabel* tipWindow() const { return m_tip; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Tool {
        QPointer<QWidget> control;
        QString text;
    };
    int indexOf(const QWidget* control) const;
    QWidget* toolFor(QObject* watched) const;
    void showTip();
    void hideTip();
    void applyLook();

    QLabel* m_tip = nullptr;
    QPointer<QWidget> m_form;
    QList<Tool> m_tools;
    QPointer<QWidget> m_hot;      ///< the control under the mouse
    QPointer<QWidget> m_shownFor; ///< the control whose tip is shown
    QTimer m_initialTimer;
    QTimer m_autopopTimer;
    int32_t m_initial = 500;
    int32_t m_autopop = 5000;
    int32_t m_reshow = 100;
    int32_t m_backColor = 0;
    int32_t m_foreColor = 0;
    QMargins m_margins;
    int32_t m_maxWidth = -1;
};

}  // namespace tormelle
