/*
 * Turns a double into text by a small number pattern, and runs an edit box with two step buttons
 * around one such value. The stored value is the truth and the box text only a rendering of it:
 * typed text is parsed back and handed to setValue, which stores, redraws and then signals.
 * Return, loss of focus and steps all settle the typed text first, so a step adds to what the user
 * sees. An event filter on the inner edit catches focus loss and the step keys before the edit
 * handles them. Display mode stops typing and stepping, while setValue still works from code.
 */
#include "graph/CWNumEdit.h"

#include "graph/CWColor.h"
#include "graph/CWGraphModel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tormelle {

namespace {

constexpr int32_t kTextInvalidNumberFor = 7309;  ///< "The entered value for %% is invalid!"
constexpr int32_t kTextPreviousRestored = 7311;  ///< "The previous number value is being restored."
constexpr int32_t kTextInvalidNumber = 7312;     ///< "The entered value is invalid!"
constexpr int32_t kTextInvalidValue = 7341;      ///< "Invalid Value", the caption
constexpr int kAcceleratedAfterRepeats = 10;  ///< a held step button takes the larger step after this
// Also keeps the scale factor in FormatValue at 1e15 or less, however many places a format asks
// for.
constexpr int kMaxDecimals = 15;

/// A format text split into its literal parts and its number pattern.
struct NumberFormat {
    QString prefix;
    QString suffix;
    // Set by the first unquoted "0", "#" or "."; stays false for an empty or purely literal
    // format.
    bool hasNumber = false;
    int integerDigits = 1;  ///< digits before the separator at least
    // The position of the last "0" after the point, so ".##0" gives 3 and ".0##" gives 1.
    int minDecimals = 0;
    int maxDecimals = 0;
};

// Reads the format in one pass. Literals go through a pointer that starts at the prefix and moves
// to the suffix once the number pattern ends. For ".##0 \"mm\"" the result is integerDigits 1,
// minDecimals 3, maxDecimals 3 and the suffix " mm".
NumberFormat ParseFormat(const QString& format)
{
    NumberFormat f;
    int zerosBefore = 0;
    bool inNumber = false;
    bool afterPoint = false;
    bool numberDone = false;
    int decimalPlaces = 0;
    QString* literal = &f.prefix;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.');
        if (!numberDone && placeholder) {
            inNumber = true;
            f.hasNumber = true;
            if (c == QLatin1Char('.')) {
                if (afterPoint) {
                    // A second point ends the pattern and is itself the first character of the
                    // suffix.
                    numberDone = true;
                    literal = &f.suffix;
                    *literal += c;
                }
                afterPoint = true;
            } else if (afterPoint) {
                ++decimalPlaces;
                if (c == QLatin1Char('0'))
                    f.minDecimals = decimalPlaces;
            } else if (c == QLatin1Char('0')) {
                ++zerosBefore;
            }
            continue;
        }
        // The first other character after the pattern closes it for good: later "0", "#" and "."
        // are plain text, so "0-0" is the pattern "0" with the suffix "-0".
        if (inNumber) {
            numberDone = true;
            literal = &f.suffix;
        }
        inNumber = false;
        if (c == QLatin1Char('"')) {
            const qsizetype close = format.indexOf(QLatin1Char('"'), i + 1);
            // A quote that is never closed takes the rest of the format as literal text.
            const qsizetype end = close < 0 ? format.size() : close;
            *literal += format.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('\\') && i + 1 < format.size()) {
            *literal += format.at(++i);
        } else {
            *literal += c;
        }
    }
    f.integerDigits = std::max(1, zerosBefore);
    f.maxDecimals = std::min(decimalPlaces, kMaxDecimals);
    // Needed after the cap above: with more than 15 places the last "0" could lie beyond
    // maxDecimals.
    f.minDecimals = std::min(f.minDecimals, f.maxDecimals);
    return f;
}

}  // namespace

// Works on the absolute value with "." as the point throughout; sign and locale separator are
// added at the end, because the steps between search for "." and count digits.
QString CWNumEdit::FormatValue(double value, const QString& format)
{
    const NumberFormat f = ParseFormat(format);
    if (!f.hasNumber)
        return f.prefix + DblToLocaleStr(value) + f.suffix;
    // Infinity and NaN have no digits to scale or pad, so they bypass the pattern but keep the
    // literal parts.
    if (!std::isfinite(value))
        return f.prefix + QString::number(value) + f.suffix;
    // Halves are rounded away from zero, as the field shows its numbers.
    const double scale = std::pow(10.0, f.maxDecimals);
    // 12.3456 with three decimals becomes 12346, and the point is put back three digits from the
    // right: "12.346".
    const double scaled = std::round(std::abs(value) * scale);
    QString digits;
    // Below 1e15 a double holds each whole number exactly, so the digits are reliable; larger
    // results are left to Qt's own fixed formatting.
    if (scaled < 1e15) {
        digits = QString::number(scaled, 'f', 0);
        if (f.maxDecimals > 0) {
            // Zeros are put in front so that a digit stands before the point: 0.05 with two
            // decimals is "5", then "005", then "0.05".
            if (digits.size() <= f.maxDecimals)
                digits.prepend(QString(f.maxDecimals - digits.size() + 1, QLatin1Char('0')));
            digits.insert(digits.size() - f.maxDecimals, QLatin1Char('.'));
        }
    } else {
        digits = QString::number(std::abs(value), 'f', f.maxDecimals);
    }
    qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        qsizetype keep = digits.size();
        while (keep - point - 1 > f.minDecimals && digits.at(keep - 1) == QLatin1Char('0'))
            --keep;
        // With no decimals left the point goes too: under "0.###" 2.5 ends as "2.5", but 2 as "2"
        // and not "2.".
        if (keep - point - 1 == 0)
            keep = point;
        digits.truncate(keep);
    }
    // Searched again because the truncation may have removed the point.
    point = digits.indexOf(QLatin1Char('.'));
    const qsizetype integerLength = point < 0 ? digits.size() : point;
    if (integerLength < f.integerDigits)
        digits.prepend(QString(f.integerDigits - integerLength, QLatin1Char('0')));
    // A negative value that rounds to nothing gets no sign: -0.001 with two decimals shows "0.00".
    bool zero = true;
    for (QChar c : digits)
        zero = zero && (c == QLatin1Char('0') || c == QLatin1Char('.'));
    if (value < 0 && !zero)
        digits.prepend(QLatin1Char('-'));
    digits.replace(QLatin1Char('.'), LocaleDecimalSep());
    return f.prefix + digits + f.suffix;
}

CWNumEdit::CWNumEdit(QWidget* parent) : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        // A click on a button leaves the keyboard in the text box, so stepping causes no focus
        // loss there.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(16);
        // The ignored height lets the two stacked buttons shrink to the height of the row.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    }
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edit, 1);
    row->addLayout(buttons);
    setFocusProxy(m_edit);
    m_edit->installEventFilter(this);
    // Must be set before applyColors below, which would otherwise paint the buttons with colour 0,
    // black.
    m_buttonColor = ColorToBgr(palette().color(QPalette::Button));

    auto stepper = [this](double sign) {
        return [this, sign] {
            ++m_repeats;
            step(sign * (m_repeats > kAcceleratedAfterRepeats ? m_acceleratedIncrement : m_increment));
        };
    };
    connect(m_up, &QToolButton::pressed, this, [this] { m_repeats = 0; });
    connect(m_down, &QToolButton::pressed, this, [this] { m_repeats = 0; });
    connect(m_up, &QToolButton::clicked, this, stepper(1.0));
    connect(m_down, &QToolButton::clicked, this, stepper(-1.0));
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { takeTypedText(); });
    applyColors();
    showValue();
}

QSize CWNumEdit::minimumSizeHint() const
{
    QSize size = QWidget::minimumSizeHint();
    // Measured through FormatValue, so prefix, suffix, decimals and sign all count towards the
    // width.
    const QString widest = FormatValue(-88888.888888888, m_format);
    QStyleOptionFrame opt;
    opt.initFrom(m_edit);
    opt.lineWidth = m_edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, m_edit);
    constexpr int kTextMargins = 2 * 2 + 1;  // the text box's margins beside the text and its caret
    const int text = m_edit->fontMetrics().horizontalAdvance(widest) + kTextMargins + 2 * opt.lineWidth;
    size.setWidth(std::max(size.width(), text + m_up->width()));
    return size;
}

QSize CWNumEdit::sizeHint() const
{
    return QWidget::sizeHint().expandedTo(minimumSizeHint());
}

// Redraws even when the value is unchanged, which discards pending typed text. The signal comes
// last, so a handler already reads the new value and text.
void CWNumEdit::setValue(double value)
{
    const double previous = m_value;
    m_value = value;
    showValue();
    if (value != previous)
        emit ValueChanged(value, previous);
}

QString CWNumEdit::Text() const
{
    return m_edit->text();
}

void CWNumEdit::setFormatString(const QString& format)
{
    m_format = format;
    showValue();
    // The minimum width depends on the format, so the layout has to ask for it again.
    updateGeometry();
}

void CWNumEdit::setMode(int32_t mode)
{
    // Checked before narrowing to 16 bits, where 65536 would turn into the valid mode 0.
    if (mode != kNumEditInput && mode != kNumEditDisplay)
        RaiseInvalidPropertyValue();
    m_mode = static_cast<int16_t>(mode);
    m_edit->setReadOnly(m_mode == kNumEditDisplay);
    m_up->setEnabled(m_mode == kNumEditInput);
    m_down->setEnabled(m_mode == kNumEditInput);
    showValue();
}

void CWNumEdit::setBackColorText(int32_t color)
{
    m_backColorText = CheckedColor(color);
    applyColors();
}

void CWNumEdit::setButtonColor(int32_t color)
{
    m_buttonColor = CheckedColor(color);
    applyColors();
}

void CWNumEdit::setIncrement(double step)
{
    m_increment = step;
}

void CWNumEdit::setAcceleratedIncrement(double step)
{
    m_acceleratedIncrement = step;
}

void CWNumEdit::applyColors()
{
    QPalette text = m_edit->palette();
    text.setColor(QPalette::Base, BgrToColor(m_backColorText));
    m_edit->setPalette(text);
    for (QToolButton* b : {m_up, m_down}) {
        QPalette p = b->palette();
        p.setColor(QPalette::Button, BgrToColor(m_buttonColor));
        b->setPalette(p);
    }
}

void CWNumEdit::showValue()
{
    m_edit->setText(FormatValue(m_value, m_format));
}

// Returns true when the field is settled, which includes display mode, unchanged text and an
// emptied field; false means the text was no number, and step then does nothing.
bool CWNumEdit::takeTypedText(bool refuse)
{
    if (m_mode != kNumEditInput)
        return true;
    QString text = m_edit->text().trimmed();
    // Unchanged text must not be parsed, since it may be rounded: 12.3456 shown as "12.346 mm"
    // would otherwise become 12.346 and raise ValueChanged just by leaving the field.
    if (text == FormatValue(m_value, m_format).trimmed())
        return true;
    const NumberFormat f = ParseFormat(m_format);
    const QString prefix = f.prefix.trimmed();
    const QString suffix = f.suffix.trimmed();
    // Prefix and suffix are optional in typed text and compared without outer blanks: "5", "5mm"
    // and "5 mm" all give 5.
    if (!prefix.isEmpty() && text.startsWith(prefix))
        text = text.mid(prefix.size()).trimmed();
    if (!suffix.isEmpty() && text.endsWith(suffix))
        text.chop(suffix.size());
    text = text.trimmed();
    // An emptied field, or one holding only the literal parts, brings the old value back without a
    // box.
    if (text.isEmpty()) {
        showValue();
        return true;
    }
    double typed = 0.0;
    bool number = IsNumericLocale(text);
    if (number) {
        // Text can pass the numeric test and still fail to convert; both cases count as no number.
        try {
            typed = LocaleTextToDouble(text);
        } catch (const RuntimeError&) {
            number = false;
        }
    }
    if (!number) {
        if (refuse)
            refuseTypedText();
        return false;
    }
    setValue(typed);
    return true;
}

void CWNumEdit::refuseTypedText()
{
    // Restored before the box opens, so that a focus loss caused by the box finds unchanged text
    // and does not refuse a second time.
    showValue();
    const QString& name = m_valueName;
    const QString text = (name.isEmpty() ? fkt_SystemGetText(kTextInvalidNumber) : TextWith(kTextInvalidNumberFor, name))
        + kLineBreak + fkt_SystemGetText(kTextPreviousRestored).trimmed();
    const QString caption = fkt_SystemGetText(kTextInvalidValue) + (name.isEmpty() ? QString() : QStringLiteral(": ") + name);
    // The control may be destroyed while the box is open; the guard keeps m_edit from being
    // touched then.
    const QPointer<CWNumEdit> self(this);
    sub_SystemMsgBox(text, vbExclamation, caption, 0);
    // The field keeps the keyboard, with the value it shows again.
    if (self && m_edit->isVisible() && m_edit->isEnabled())
        m_edit->setFocus(Qt::OtherFocusReason);
}

// Typed text counts first: with value 5, "7" typed and a step of 1, ValueChanged is raised for 7
// and then for 8.
void CWNumEdit::step(double amount)
{
    if (m_mode != kNumEditInput || !isEnabled())
        return;
    // A step on text that was refused leaves the value the refusal put back.
    if (takeTypedText())
        setValue(m_value + amount);
}

bool CWNumEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusOut) {
            // Left within the window: taken or refused. Another window in front (a box, a menu, the
            // user's other window): a number is taken, other text waits as typed for the field's end.
            takeTypedText(FocusLeavesControl(event));
        } else if (event->type() == QEvent::KeyPress) {
            // Returning true keeps these keys from the text box, also in display mode, where step
            // itself does nothing.
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Up: step(m_increment); return true;
            case Qt::Key_Down: step(-m_increment); return true;
            case Qt::Key_PageUp: step(m_acceleratedIncrement); return true;
            case Qt::Key_PageDown: step(-m_acceleratedIncrement); return true;
            default: break;
            }
        }
    }
    // Focus events go on to the text box, which still needs them for its own caret and selection.
    return QWidget::eventFilter(watched, event);
}

}  // namespace tormelle
