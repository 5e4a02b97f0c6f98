#pragma once
// The numeric field control: a number shown through a format text, typed in or stepped with the
// arrow keys and its two buttons. The format text is a number format followed by literal parts:
// after "." each "0" is a decimal always shown and each "#" one shown only when it is not zero (a
// "#" before a "0" is shown too: ".##0" gives three decimals, "0.###" up to three); text in double
// quotes and other characters are shown as they stand (".##0 " + "\"mm\"" shows 12.3456 as
// "12.346 mm"). Numbers are shown with the locale's decimal separator. An empty format shows the
// number as it is.
//
// ValueChanged(value, previous) is raised whenever the value changes, by the user or by the program.
// Mode 0 takes input; mode 1 only displays. Typed text is taken when the field is left within its
// window, with Return or a step; text that is no number is refused in words, as the program's other
// number boxes refuse a value: a box names the value (ValueName) and says that the previous value
// comes back, the field shows its value again and keeps the keyboard. When the field loses the
// keyboard to another window, text that is no number stays as typed until the field is left.

#include <QString>
#include <QWidget>
#include <cstdint>

class QLineEdit;
class QToolButton;

namespace tormelle {

/// Modes of the numeric field.
enum NumEditMode : int16_t { kNumEditInput = 0, kNumEditDisplay = 1 };

class CWNumEdit : public QWidget {
    Q_OBJECT
public:
    explicit CWNumEdit(QWidget* parent = nullptr);

    double Value() const { return m_value; }
    void setValue(double value);
    /// The text the field shows.
    QString Text() const;
    QString FormatString() const { return m_format; }
    void setFormatString(const QString& format);
    int16_t Mode() const { return m_mode; }
    void setMode(int32_t mode);
    /// Colour numbers (0x00BBGGRR) of the text area and of the step buttons.
    int32_t BackColorText() const { return m_backColorText; }
    void setBackColorText(int32_t color);
    int32_t ButtonColor() const { return m_buttonColor; }
    void setButtonColor(int32_t color);
    /// The step of the arrow keys and buttons, and the step of Page Up/Down and of a held button.
    double Increment() const { return m_increment; }
    void setIncrement(double step);
    double AcceleratedIncrement() const { return m_acceleratedIncrement; }
    void setAcceleratedIncrement(double step);
    /// The name of the value in the refusal of typed text ("Upper Scale Value Channel X"); without
    /// one the refusal speaks of "the entered value".
    QString ValueName() const { return m_valueName; }
    void setValueName(const QString& name) { m_valueName = name; }

    /// The text of a value in a format (the locale's decimal separator).
    static QString FormatValue(double value, const QString& format);

    /// At least the room of the widest number the format shows: five digits before the point and a
    /// sign, with the format's decimals and literal parts ("-88888.888 mm" for ".##0 \"mm\""), so
    /// that no value of the instrument's ranges loses its first digits.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    /// The inner text box (for tests and focus handling).
    QLineEdit* lineEdit() const { return m_edit; }

signals:
    void ValueChanged(double value, double previous);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValue();
    /// Takes the typed text; text that is no number is refused in words (false), or, with refuse
    /// false, left as typed.
    bool takeTypedText(bool refuse = true);
    /// Shows the value again and says why in a box; the field keeps the keyboard.
    void refuseTypedText();
    void step(double amount);
    void applyColors();

    QLineEdit* m_edit = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    double m_value = 0.0;
    QString m_format;
    QString m_valueName;
    int16_t m_mode = kNumEditInput;
    int32_t m_backColorText = 0xFFFFFF;
    int32_t m_buttonColor = 0;
    double m_increment = 1.0;
    double m_acceleratedIncrement = 5.0;
    int m_repeats = 0;  ///< steps of the button held down
};

}  // namespace tormelle
