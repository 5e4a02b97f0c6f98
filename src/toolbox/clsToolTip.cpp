/*
 * Shows tips for registered widgets in a label window of its own. Create() has to come first:
 * until then the getters return 0 or nothing and the setters have no effect. An event filter on
 * the tools records the one under the pointer in m_hot and starts the initial timer, whose timeout
 * calls showTip(); that places the label near the cursor and starts the autopop timer, which hides
 * it again. m_hot is the tool being hovered, m_shownFor the one whose tip is up, and the two can
 * differ.
 */
#include "toolbox/clsToolTip.h"

#include "toolbox/modConvert.h"

#include <QAbstractScrollArea>
#include <algorithm>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

namespace tormelle {

namespace {

constexpr int32_t kDefaultInitialDelay = 500;

// Colours are numbers with red in the lowest byte: red 255, green 128, blue 0 gives 255 + 128 *
// 256 = 33023. Transparency is lost on the way.
int32_t ColourNumber(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
QColor ColourFromNumber(int32_t n) { return QColor(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF); }

}  // namespace

clsToolTip::clsToolTip()
{
    m_initialTimer.setSingleShot(true);
    m_autopopTimer.setSingleShot(true);
    connect(&m_initialTimer, &QTimer::timeout, this, &clsToolTip::showTip);
    connect(&m_autopopTimer, &QTimer::timeout, this, &clsToolTip::hideTip);
}

clsToolTip::~clsToolTip()
{
    for (const Tool& t : m_tools) {
        if (!t.control)
            continue;
        t.control->removeEventFilter(this);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(t.control.data()))
            area->viewport()->removeEventFilter(this);
    }
    // The label is created without a parent, so no other widget deletes it.
    delete m_tip;
}

bool clsToolTip::Create(QWidget* form)
{
    // A second call keeps the first label and form and still reports success.
    if (m_tip)
        return true;
    m_form = form;
    m_tip = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    m_tip->setObjectName(QStringLiteral("clsToolTipWindow"));
    m_tip->setTextFormat(Qt::PlainText);
    m_tip->setFrameShape(QFrame::Box);
    m_tip->setAutoFillBackground(true);
    const QPalette system = QToolTip::palette();
    m_backColor = ColourNumber(system.color(QPalette::ToolTipBase));
    m_foreColor = ColourNumber(system.color(QPalette::ToolTipText));
    m_tip->setFont(QToolTip::font());
    applyLook();
    return true;
}

int clsToolTip::indexOf(const QWidget* control) const
{
    for (int i = 0; i < m_tools.size(); ++i)
        if (m_tools[i].control == control)
            return i;
    return -1;
}

bool clsToolTip::AddTool(QWidget* control, const QString& text)
{
    if (!m_tip)
        return false;
    if (!control)
        RaiseRuntimeError(91);
    // A control already registered keeps its old text; setToolText() is the way to change it.
    if (indexOf(control) >= 0)
        return false;
    m_tools.append({control, text});
    control->installEventFilter(this);
    // A list's mouse moves go to its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
        area->viewport()->installEventFilter(this);
    // When destroyed is emitted the guarded pointer already reads null, so the entry is found by
    // that and not by its address.
    connect(control, &QObject::destroyed, this, [this] {
        m_tools.erase(std::remove_if(m_tools.begin(), m_tools.end(), [](const Tool& t) { return !t.control; }),
                      m_tools.end());
    });
    return true;
}

bool clsToolTip::RemoveTool(QWidget* control)
{
    if (!m_tip)
        return false;
    if (!control)
        RaiseRuntimeError(91);
    const int i = indexOf(control);
    if (i < 0)
        return false;
    control->removeEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control))
        area->viewport()->removeEventFilter(this);
    // The tool may be hovered with its tip still waiting on the timer; hideTip() stops that too.
    if (m_shownFor == control || m_hot == control)
        hideTip();
    m_tools.removeAt(i);
    return true;
}

int32_t clsToolTip::BackColor() const { return m_tip ? m_backColor : 0; }

void clsToolTip::setBackColor(int32_t colour)
{
    if (!m_tip)
        return;
    m_backColor = colour;
    applyLook();
}

int32_t clsToolTip::ForeColor() const { return m_tip ? m_foreColor : 0; }

void clsToolTip::setForeColor(int32_t colour)
{
    if (!m_tip)
        return;
    m_foreColor = colour;
    applyLook();
}

int32_t clsToolTip::DelayTime(int type) const
{
    if (!m_tip)
        return 0;
    // Only the two lowest bits of the type count, so 7 is read as 3. TTDT_AUTOMATIC has no value
    // of its own and reads the initial delay.
    switch (type & 3) {
    case TTDT_RESHOW: return m_reshow;
    case TTDT_AUTOPOP: return m_autopop;
    default: return m_initial;
    }
}

void clsToolTip::setDelayTime(int type, int32_t milliseconds)
{
    if (!m_tip)
        return;
    const bool reset = milliseconds < 0;
    switch (type & 3) {
    case TTDT_AUTOMATIC: {
        // One value sets all three delays: 500 gives 500 ms before the tip, 5000 ms of display and
        // 100 ms between tools. A negative value restores the defaults; in the other cases it
        // resets just the chosen delay.
        const int32_t t = reset ? kDefaultInitialDelay : milliseconds;
        m_initial = t;
        m_autopop = 10 * t;
        m_reshow = t / 5;
        break;
    }
    case TTDT_RESHOW: m_reshow = reset ? kDefaultInitialDelay / 5 : milliseconds; break;
    case TTDT_AUTOPOP: m_autopop = reset ? 10 * kDefaultInitialDelay : milliseconds; break;
    case TTDT_INITIAL: m_initial = reset ? kDefaultInitialDelay : milliseconds; break;
    }
}

int32_t clsToolTip::Margin(int side) const
{
    if (!m_tip)
        return 0;
    switch (side) {
    case MarginLeft: return m_margins.left();
    case MarginTop: return m_margins.top();
    case MarginRight: return m_margins.right();
    case MarginBottom: return m_margins.bottom();
    default: return 0;
    }
}

void clsToolTip::setMargin(int side, int32_t pixels)
{
    if (!m_tip)
        return;
    switch (side) {
    case MarginLeft: m_margins.setLeft(pixels); break;
    case MarginTop: m_margins.setTop(pixels); break;
    case MarginRight: m_margins.setRight(pixels); break;
    case MarginBottom: m_margins.setBottom(pixels); break;
    default: break;
    }
    applyLook();
}

// The low 16 bits as a signed number: without a limit, -1 is masked to 65535 and comes back as -1.
int16_t clsToolTip::MaxTipWidth() const { return m_tip ? static_cast<int16_t>(m_maxWidth & 0xFFFF) : 0; }

void clsToolTip::setMaxTipWidth(int32_t pixels)
{
    if (!m_tip)
        return;
    m_maxWidth = pixels <= 0 ? -1 : pixels;
    applyLook();
}

int32_t clsToolTip::ToolCount() const
{
    if (!m_tip)
        return 0;
    return static_cast<int32_t>(std::count_if(m_tools.begin(), m_tools.end(), [](const Tool& t) { return !t.control.isNull(); }));
}

qintptr clsToolTip::hwnd() const { return reinterpret_cast<qintptr>(m_tip); }

QString clsToolTip::ToolText(QWidget* control) const
{
    if (!m_tip)
        return {};
    if (!control)
        RaiseRuntimeError(91);
    const int i = indexOf(control);
    if (i < 0)
        return {};
    const QString& text = m_tools[i].text;
    // The text ends at the first null character: "ab", null, "cd" reads as "ab". showTip() reads
    // through this method, so the screen shows the same part, while the stored text stays whole.
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

void clsToolTip::setToolText(QWidget* control, const QString& text)
{
    if (!m_tip)
        return;
    if (!control)
        RaiseRuntimeError(91);
    const int i = indexOf(control);
    if (i < 0)
        return;
    m_tools[i].text = text;
    // A visible tip is rebuilt at once, which also moves it to the cursor and restarts its display
    // time.
    if (m_shownFor == control && m_tip->isVisible()) {
        if (text.isEmpty())
            hideTip();
        else
            showTip();
    }
}

QWidget* clsToolTip::toolFor(QObject* watched) const
{
    for (const Tool& t : m_tools) {
        if (!t.control)
            continue;
        if (t.control == watched)
            return t.control;
        // Events of a scroll area's viewport count for the area itself, which is the registered
        // control.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(t.control.data()); area && area->viewport() == watched)
            return t.control;
    }
    return nullptr;
}

bool clsToolTip::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* tool = toolFor(watched);
    if (!tool || !m_tip)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ToolTip:
        return true;  // this window shows the tips of its tools
    case QEvent::Enter:
    case QEvent::MouseMove:
        if (m_hot != tool) {
            m_hot = tool;
            if (m_tip->isVisible()) {
                // Moving from one tool to the next shows the next tip after the short reshow delay.
                hideTip();
                m_hot = tool;
                m_initialTimer.start(m_reshow);
            } else {
                m_initialTimer.start(m_initial);
            }
        } else if (!m_tip->isVisible() && !m_initialTimer.isActive() && !m_autopopTimer.isActive()
                   && event->type() == QEvent::Enter) {
            m_initialTimer.start(m_initial);
        }
        break;
    case QEvent::Leave:
        // A Leave of the viewport is passed over, since the pointer may just have gone to a scroll
        // bar of the same list.
        if (watched == tool) {
            hideTip();
            m_hot = nullptr;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::Hide:
        // Also cancels a tip that is still waiting; m_hot is kept, so further moves on this tool
        // do not bring it back.
        hideTip();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void clsToolTip::showTip()
{
    if (!m_tip || !m_hot)
        return;
    // The tool may have been removed while the timer ran; it then has no index and is treated like
    // an empty text.
    const int i = indexOf(m_hot);
    const QString text = i >= 0 ? ToolText(m_hot) : QString();
    if (text.isEmpty()) {
        hideTip();
        return;
    }
    m_tip->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // The look comes before the measuring, because margins and width limit decide the size, and
    // the size is needed to place the tip.
    applyLook();
    m_tip->adjustSize();
    QPoint at = QCursor::pos() + QPoint(2, 20);
    if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect area = screen->availableGeometry();
        // With a screen from 0 to 1919 and a tip 200 wide, a cursor at 1800 gives 1802, pulled
        // back to 1719. The inner max keeps the upper bound from falling below the lower one,
        // which std::clamp does not allow, when the tip is wider than the screen.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - m_tip->width())));
        // Too low, the tip goes above the cursor: with the bottom at 1079, a height of 40 and the
        // cursor at 1050, 1070 + 40 is too far, so it moves to 1006.
        if (at.y() + m_tip->height() > area.bottom())
            at.setY(QCursor::pos().y() - m_tip->height() - 4);
    }
    m_tip->move(at);
    m_tip->show();
    m_tip->raise();
    m_shownFor = m_hot;
    m_autopopTimer.start(m_autopop);
}

void clsToolTip::hideTip()
{
    m_initialTimer.stop();
    m_autopopTimer.stop();
    if (m_tip)
        m_tip->hide();
    m_shownFor = nullptr;
}

void clsToolTip::applyLook()
{
    if (!m_tip)
        return;
    QPalette palette = m_tip->palette();
    palette.setColor(QPalette::Window, ColourFromNumber(m_backColor));
    palette.setColor(QPalette::WindowText, ColourFromNumber(m_foreColor));
    m_tip->setPalette(palette);
    // The caller's margins are added to a fixed minimum, so zero margins still leave some space
    // around the text.
    m_tip->setContentsMargins(m_margins + QMargins(3, 1, 3, 1));
    if (m_maxWidth > 0) {
        m_tip->setWordWrap(true);
        // The limit is meant for the text, so margins come on top: 200 with side margins of 5
        // allows 218 pixels.
        m_tip->setMaximumWidth(m_maxWidth + m_margins.left() + m_margins.right() + 8);
    } else {
        m_tip->setWordWrap(false);
        // Lifts a limit set earlier, which the label would otherwise keep.
        m_tip->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

}  // namespace tormelle
