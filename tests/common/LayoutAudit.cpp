/*
 * Measures whether the texts of a window fit their controls and whether its controls lie clear of
 * each other, using the running style's own metrics. Measure collects the visible controls, sends
 * each to the check for its class, and then compares their places; the results gather in one Audit
 * record that the checks share. Texts that end in dots on purpose are left out of the normal run
 * and measured in a run of their own by ElidedTexts. AuditLayoutAtBothSizes ties it together: it
 * audits the window as it stands, adds the screen, language and keyboard checks, then shrinks the
 * window, measures again and restores its size. Widths and heights are in pixels, and the window
 * must have been laid out before it is measured.
 */
#include "LayoutAudit.h"

#include "LanguageAudit.h"
#include "WindowDump.h"

#include "graph/CStatChart.h"
#include "graph/CWNumEdit.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modText.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QGuiApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tormelle::test {

namespace {

/// Places and sizes of the program are given in twips; rounding them to pixels may make neighbours
/// touch or share a pixel, which shows nothing wrong.
constexpr int kTolerance = 1;

// What one run knows and finds. The skip test compares a control's elide property with
// elidingOnly, so a normal run measures the controls without the property and an eliding run only
// those with it; no control's text is measured in both. The fields are filled by position in
// Measure.
struct Audit {
    QWidget* window;
    QString windowName;
    QString language;
    bool elidingOnly = false;  ///< true: only the controls that elide on purpose are measured
    int checks = 0;            ///< the further checks asked for (LayoutCheck)
    QList<LayoutFinding> findings;

    /// Whether the texts of the control are left unmeasured.
    bool skips(const QWidget* w) const { return w->property(kElidesOnPurpose).toBool() != elidingOnly; }

    // An unnamed control is described by its class and its nearest named ancestor. The climb stops
    // at the audited window, so a name from outside it never appears.
    QString nameOf(const QWidget* w) const
    {
        if (!w->objectName().isEmpty())
            return w->objectName();
        const QString cls = QString::fromLatin1(w->metaObject()->className()).section(QLatin1String("::"), -1);
        const QWidget* p = w->parentWidget();
        while (p && p != window && p->objectName().isEmpty())
            p = p->parentWidget();
        return cls + QStringLiteral(" in ") + (p ? p->objectName() : QStringLiteral("?"));
    }
    // Mapping works only upwards, so the control must be the window itself or lie somewhere below
    // it.
    QRect inWindow(const QWidget* w, const QRect& local) const
    {
        return QRect(w->mapTo(window, local.topLeft()), local.size());
    }
    // Records the whole control as the place of the finding. What need and have mean depends on
    // the problem: for texts the pixels needed and the pixels there; LayoutFinding::describe words
    // them accordingly.
    void add(const QWidget* w, const QString& problem, const QString& text, int need, int have)
    {
        findings.append({windowName, language, nameOf(w), problem, text, need, have, inWindow(w, w->rect())});
    }
};

/// The text without the mnemonic marks, as a control shows it.
QString Shown(const QString& text)
{
    // A mark is dropped and the character after it taken as it is, so a doubled mark leaves one:
    // "Save && E&xit" becomes "Save & Exit". A mark at the very end has nothing to underline and
    // stays.
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

// Each line is measured by itself, because horizontalAdvance takes a text as a single line and
// would add the lines up. An empty text gives 0.
int WidestLine(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

bool IsRichLabel(const QLabel* l)
{
    return l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
}

/// The room a label's text takes inside the label (where it is drawn, by its alignment).
QSize LabelTextSize(const QLabel* l)
{
    // The hint is cut to the label's size, so a text too long for its label does not also count as
    // lying on the neighbours; CheckLabel reports that case.
    const QSize hint = l->sizeHint();
    return QSize(std::min(hint.width(), l->width()), std::min(hint.height(), l->height()));
}

/// The part of a control that shows something, in its parent's coordinates: a label without frame
/// and background only where its text is drawn, a check or option box only as far as its box and
/// text reach, a tab control its pages and its row of tabs only as far as the tabs reach; other
/// controls whole.
QRegion Occupied(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        const bool painted = l->frameShape() != QFrame::NoFrame || l->autoFillBackground()
            || !l->pixmap().isNull() || !l->styleSheet().isEmpty();
        // Anything that paints the label's whole area, such as a frame, background, picture or
        // style sheet, makes the whole area count and not just the text.
        if (painted)
            return w->geometry();
        // An empty region intersects nothing, so a blank label can neither overlap a control nor
        // reach outside its parent.
        if (l->text().trimmed().isEmpty())
            return QRegion();
        // Places the text as the label draws it: a label 200 wide with a hint of 60, aligned
        // right, occupies only its last 60 pixels. A control over the free 140 is then no overlap.
        const QRect inside = QStyle::alignedRect(l->layoutDirection(), QStyle::visualAlignment(l->layoutDirection(), l->alignment()),
                                                 LabelTextSize(l), l->rect());
        return inside.translated(w->pos());
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        auto* b = static_cast<const QAbstractButton*>(w);
        QStyleOptionButton opt;
        opt.initFrom(b);
        const int need = b->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, b)
            + (b->text().isEmpty() ? 0 : b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, b)
                                             + WidestLine(b->fontMetrics(), Shown(b->text())));
        // The width ends with the text but the full height is kept, so controls above and below
        // are still compared with the whole box.
        return QRect(w->pos(), QSize(std::min(need, w->width()), w->height()));
    }
    const QTabBar* bar = nullptr;
    if (auto* tabs = qobject_cast<const QTabWidget*>(w))
        bar = tabs->tabBar();
    else
        bar = qobject_cast<const QTabBar*>(w);
    if (bar && bar->isVisible()) {
        // QRect::right() is the last pixel inside, so 1 is added to get the first free one. Hidden
        // tabs do not count.
        int right = 0;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i))
                right = std::max(right, bar->tabRect(i).right() + 1);
        QRegion region(w->geometry());
        const QRect barInW(bar->mapTo(w, QPoint(0, 0)), bar->size());
        // The row of tabs is empty right of the last tab, up to the control's right edge.
        QRect empty = barInW;
        // With tabs reaching to 150 in a control 500 wide and the bar at its left edge, the strip
        // from 150 to 499 is taken out at the height of the bar. A button placed there beside the
        // tabs is no overlap.
        empty.setLeft(barInW.left() + std::min(right, barInW.width()));
        empty.setRight(w->width() - 1);
        // The strip is not valid when the tabs fill the row up to the control's edge; the region
        // then stays whole.
        if (empty.isValid())
            region -= empty.translated(w->pos());
        return region;
    }
    return w->geometry();
}

/// Where a chart draws its texts, in its parent's coordinates.
QRegion ChartTexts(const CStatChart* chart)
{
    QRegion region;
    const QFontMetrics fm = chart->fontMetrics();
    for (const CStatChart::TextPlace& t : chart->TextPlaces()) {
        // A text longer than its room is cut to the room here; CheckChart is what reports that it
        // does not fit.
        const int length = std::min(fm.horizontalAdvance(t.text), t.room.width());
        // The room of the upright title is given along its reading direction, so width and height
        // change places. A room 200 long and 16 high with a text of 80 gives a strip 16 wide and
        // 80 high, starting 60 below the top.
        if (t.what == QLatin1String("y title"))  // drawn upright, centred along the axis
            region += QRect(t.room.left(), t.room.top() + (t.room.width() - length) / 2, t.room.height(), length);
        else
            region += QStyle::alignedRect(Qt::LeftToRight, Qt::Alignment(t.alignment), QSize(length, t.room.height()), t.room);
    }
    // Moves the region from the chart's own coordinates to its parent's, where Occupied gives the
    // places of the siblings it is compared with.
    return region.translated(chart->pos());
}

/// Whether the widget holds other controls, so that a control lying on it is meant to (a frame, a
/// page, a picture).
bool IsContainer(const QWidget* w)
{
    // A label with text is no container, so a control lying on that text is reported; one with a
    // picture or without text may carry controls.
    if (auto* l = qobject_cast<const QLabel*>(w))
        return !l->pixmap().isNull() || l->text().trimmed().isEmpty();
    if (qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w))
        return true;
    // Lists and text boxes show contents of their own, so a control lying over one counts as an
    // overlap.
    if (qobject_cast<const QAbstractScrollArea*>(w))
        return false;
    // An empty box that only shows is the background of the controls drawn over it (the four parts
    // of an address box lie on one such box, so that they read as one address).
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text().isEmpty() && e->isReadOnly();
    // The class names are compared exactly, because a cast would also accept each class derived
    // from QWidget or QFrame and would make nearly everything a container.
    return QString::fromLatin1(w->metaObject()->className()) == QLatin1String("QWidget")
        || QString::fromLatin1(w->metaObject()->className()) == QLatin1String("QFrame");
}

// Measures a label in one of two ways: a wrapping label by the height its text takes at the
// present width, one that does not wrap by its size hint. Labels without text or with a picture
// have nothing to measure.
void CheckLabel(Audit& a, QLabel* l)
{
    if (l->text().isEmpty() || !l->pixmap().isNull() || a.skips(l))
        return;
    const QString text = l->text();
    if (l->wordWrap()) {
        const int need = l->heightForWidth(l->width());
        if (need > l->height() + kTolerance)
            a.add(l, QStringLiteral("text height"), text, need, l->height());
        // Rich text is left out here because the font metrics would measure its tags as text.
        if (!IsRichLabel(l)) {
            // A word longer than the line is not broken: it is cut.
            const QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            // The height given is practically unlimited, so only a word that cannot be broken can
            // make the result wider than the room.
            const QRect br = l->fontMetrics().boundingRect(QRect(0, 0, cr.width(), INT_MAX / 2),
                                                          Qt::TextWordWrap | int(l->alignment()), text);
            if (br.width() > cr.width() + kTolerance)
                a.add(l, QStringLiteral("text"), text, br.width(), cr.width());
        }
        return;
    }
    // Only one finding is made for a label: too little height is reported when the width is
    // enough.
    const QSize need = l->sizeHint();
    if (need.width() > l->width() + kTolerance)
        a.add(l, QStringLiteral("text"), text, need.width(), l->width());
    else if (need.height() > l->height() + kTolerance)
        a.add(l, QStringLiteral("text height"), text, need.height(), l->height());
}

// Adds up what the button needs beside its caption, by kind: the indicator and its spacing for
// check and option boxes, the size hint for tool buttons, the style's margin and frame for push
// buttons. Width is tested first, and height is reported only if the width is enough.
void CheckButton(Audit& a, QAbstractButton* b)
{
    const QString text = Shown(b->text());
    if (text.isEmpty() || a.skips(b))
        return;
    const QFontMetrics fm = b->fontMetrics();
    const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    int need = WidestLine(fm, text);
    int needHeight = lines * fm.height();
    QStyleOptionButton opt;
    opt.initFrom(b);
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
        const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
        const int indicator =
            b->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, &opt, b)
            + b->style()->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, &opt, b);
        if (b->property(kWrapsCaptionProperty).toBool()) {
            // The caption breaks into lines in the room beside the indicator; a word wider than that
            // room still sticks out.
            const int room = std::max(1, b->width() - indicator - 1);
            // The room is at least 1, so the wrapping gets a usable width even if the button is
            // narrower than its indicator. The caption is measured without a real limit on height,
            // and the indicator is added back to its width for the comparison.
            const QRect wrapped = fm.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, text);
            need = wrapped.width() + indicator;
            needHeight = wrapped.height();
            if (need > b->width() + kTolerance)
                a.add(b, QStringLiteral("text"), b->text(), need, b->width());
            else if (needHeight > b->height() + kTolerance)
                a.add(b, QStringLiteral("text height"), b->text(), needHeight, b->height());
            return;
        }
        need += indicator;
        if (!b->icon().isNull())
            need += b->iconSize().width() + 4;
    } else if (auto* tool = qobject_cast<QToolButton*>(b)) {
        // The hint already includes icon, arrow and margins as the tool button's style wants them.
        // A needed height of 0 switches off the height test below.
        need = tool->sizeHint().width();
        needHeight = 0;
    } else {
        if (!b->icon().isNull())
            need += b->iconSize().width() + 4;
        // The frame stands on both sides. With a frame of 2 and a button margin of 6, the width
        // grows by 6 + 4 = 10 and the height by 4.
        const int frame = 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b);
        need += b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b) + frame;
        needHeight += frame;
    }
    if (need > b->width() + kTolerance)
        a.add(b, QStringLiteral("text"), b->text(), need, b->width());
    else if (needHeight > b->height() + kTolerance)
        a.add(b, QStringLiteral("text height"), b->text(), needHeight, b->height());
}

// Asks the style where it puts the title, with the options set as the box would set them for
// drawing itself. For a box that can be checked, the rectangle of the check mark is joined in,
// since it stands in the same row.
QRect GroupTitleRect(const QGroupBox* g)
{
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame;
    if (!g->title().isEmpty())
        opt.subControls |= QStyle::SC_GroupBoxLabel;
    if (g->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    opt.features = g->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    QRect r = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    if (g->isCheckable())
        r = r.united(g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, g));
    return r;
}

void CheckGroupBox(Audit& a, QGroupBox* g)
{
    if (g->title().isEmpty())
        return;
    const QRect title = GroupTitleRect(g);
    // The indent on the left is asked for on the right as well. A title starting at 9 and 100 wide
    // ends at pixel 108, so it needs 108 + 1 + 9 = 118; a box 117 wide still passes by the
    // tolerance, 116 is a finding.
    const int need = title.right() + 1 + title.left();
    if (need > g->width() + kTolerance)
        a.add(g, QStringLiteral("title"), g->title(), need, g->width());
    for (QWidget* c : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c->isHidden() || c->isWindow())
            continue;
        // Occupied gives the child's place in its parent's coordinates, which are those of the
        // group box, so it can be compared with the title directly.
        const QRect overlap = Occupied(c).intersected(title).boundingRect();
        if (overlap.width() > kTolerance && overlap.height() > kTolerance)
            a.findings.append({a.windowName, a.language, a.nameOf(c), QStringLiteral("under the title of"),
                               a.nameOf(g) + QStringLiteral(" \"") + g->title() + QLatin1Char('"'), overlap.height(), 0,
                               a.inWindow(g, c->geometry())});
    }
}

/// The room for the text of a line edit (its contents less the margins it keeps beside the text).
int LineEditRoom(const QLineEdit* e)
{
    // Rebuilds the options for the style by hand, as the audit stands outside the control. Frame
    // width and text margins both reduce the room: contents 100 wide without text margins leave
    // 96.
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins m = e->textMargins();
    constexpr int kHorizontalMargin = 2;  // what a line edit keeps free on each side of its text
    return r.width() - m.left() - m.right() - 2 * kHorizontalMargin;
}

// The common test for edit boxes, combo boxes and spin boxes. The caller works out the room, and
// there is no tolerance: a single pixel too many is a finding, because the end of a value would be
// cut.
void CheckValue(Audit& a, QWidget* control, const QString& text, int room)
{
    if (text.isEmpty() || a.skips(control))
        return;
    const int need = control->fontMetrics().horizontalAdvance(text);
    if (need > room)
        a.add(control, QStringLiteral("value"), text, need, room);
}

// Measures only the entry now chosen, in the field that the style leaves beside the arrow. The
// other entries of the list are not looked at.
void CheckCombo(Audit& a, QComboBox* c)
{
    if (c->currentText().isEmpty() || a.skips(c))
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    opt.currentText = c->currentText();
    opt.subControls = QStyle::SC_All;
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    // An editable box holds a line edit with 2 pixels free on each side, hence 4. For a field 100
    // wide that is not editable and shows an icon of 16, the room is 100 - 2 - 16 - 4 = 78.
    int room = field.width() - (c->isEditable() ? 4 : 2);
    if (!c->itemIcon(c->currentIndex()).isNull())
        room -= c->iconSize().width() + 4;
    CheckValue(a, c, c->currentText(), room);
}

// Measures the text with its prefix and suffix, as shown. The button parts are asked for only if
// the box has buttons, since the style gives the field more room without them.
void CheckSpinBox(Audit& a, QAbstractSpinBox* s)
{
    QStyleOptionSpinBox opt;
    opt.initFrom(s);
    opt.frame = s->hasFrame();
    opt.buttonSymbols = s->buttonSymbols();
    opt.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
    if (s->buttonSymbols() != QAbstractSpinBox::NoButtons)
        opt.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    const QRect field = s->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, s);
    CheckValue(a, s, s->text(), field.width() - 4);
}

// Checks a row of tabs twice: whether each caption fits its tab, and whether each tab can be seen
// whole. The owner is the tab control, or the bar itself when it stands alone; its name goes into
// the findings and its elide property decides whether the row is measured.
void CheckTabs(Audit& a, QWidget* owner, QTabBar* bar)
{
    if (a.skips(owner))
        return;
    const QFontMetrics fm = bar->fontMetrics();
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i) || bar->tabText(i).isEmpty())
            continue;
        QStyleOptionTab opt;
        opt.initFrom(bar);
        opt.shape = bar->shape();
        opt.text = bar->tabText(i);
        const int hspace = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &opt, bar);
        const int icon = bar->tabIcon(i).isNull() ? 0 : bar->iconSize().width() + 4;
        // The size of the contents is put together from text, icon and the style's spacing, and
        // the style then adds what it needs around them. Comparing that with the tab's real width
        // shows whether the bar has squeezed the tab.
        const QSize contents(fm.size(Qt::TextShowMnemonic, opt.text).width() + icon + hspace,
                             fm.height() + bar->style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &opt, bar));
        const int need = bar->style()->sizeFromContents(QStyle::CT_TabBarTab, &opt, contents, bar).width();
        const int have = bar->tabRect(i).width();
        if (need > have + kTolerance)
            a.add(owner, QStringLiteral("tab %1").arg(i), bar->tabText(i), need, have);
    }
    // A row of tabs that needs its scroll buttons hides tabs behind them, unless it scrolls on purpose
    // (a tab for each of many stations).
    // A row hidden by its window (a strip of buttons of its own stands in for it) shows nothing.
    if (owner->property(kScrollsOnPurposeProperty).toBool() || bar->property(kScrollsOnPurposeProperty).toBool()
        || !bar->isVisibleTo(bar->window()))
        return;
    // The room ends at the leftmost scroll button in view. In a bar 300 wide with buttons at 268
    // and 284 it is 268, and a tab whose last pixel is 269 or more is reported.
    int room = bar->width();
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (arrow->isVisibleTo(bar))
            room = std::min(room, arrow->x());
    for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        // The second condition catches tabs that have been scrolled out on the left.
        if (bar->isTabVisible(i) && (tab.right() >= room + kTolerance || tab.left() < -kTolerance))
            a.add(owner, QStringLiteral("tab %1 behind the scroll buttons").arg(i), bar->tabText(i), tab.right() + 1, room);
    }
}

// Measures the caption of each visible section with the style's own size for a header section. A
// missing header, a hidden one or a view without a model is passed over.
void CheckHeader(Audit& a, QAbstractItemView* view, QHeaderView* header)
{
    if (!header || header->isHidden() || !view->model() || a.skips(view))
        return;
    for (int s = 0; s < header->count(); ++s) {
        if (header->isSectionHidden(s) || header->sectionSize(s) <= 0)
            continue;
        const QString text = view->model()->headerData(s, header->orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        QStyleOptionHeader opt;
        opt.initFrom(header);
        opt.section = s;
        opt.text = text;
        opt.orientation = header->orientation();
        opt.textAlignment = header->defaultAlignment();
        QFont font = header->font();
        const QVariant own = view->model()->headerData(s, header->orientation(), Qt::FontRole);
        // A model may give a column its own font, for instance a bold one, which can need more
        // width than the header's font.
        if (own.isValid())
            font = qvariant_cast<QFont>(own);
        opt.fontMetrics = QFontMetrics(font);
        const int need = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), header).width();
        if (need > header->sectionSize(s) + kTolerance)
            a.add(view, QStringLiteral("column %1").arg(s), text, need, header->sectionSize(s));
    }
}

/// The cells of a list's rows in view: each text (with its icon and check box) whole in its column,
/// and no column reaching beyond the list's visible width.
void CheckCells(Audit& a, QAbstractItemView* view, QHeaderView* header)
{
    // Lets each cell's own delegate say how wide it wants to be, so icons, check boxes and special
    // delegates are counted as they are drawn. The header may be null; then no column counts as
    // hidden.
    if (!view->model() || a.skips(view))
        return;
    QAbstractItemModel* model = view->model();
    const QRect viewport = view->viewport()->rect();
    // A list that scrolls sideways on purpose (many columns, each as wide as its texts): its cells
    // are whole in their columns, which may reach beyond its visible width.
    const bool scrolls = view->property(kScrollsOnPurposeProperty).toBool();
    // The options are the same for all cells, so they are filled once and copied for each cell,
    // with only the rectangle changed.
    QStyleOptionViewItem base;
    base.initFrom(view->viewport());
    base.widget = view;
    base.font = view->font();
    base.fontMetrics = QFontMetrics(view->font());
    const int iconExtent = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    base.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(iconExtent, iconExtent);
    base.showDecorationSelected = view->style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, view);
    base.textElideMode = view->textElideMode();
    base.features = QStyleOptionViewItem::HasDisplay;
    const int columns = model->columnCount(view->rootIndex());
    // One flag for each column: after its first finding a column is passed over, so a narrow
    // column in a long list gives one line and not one for each row.
    QList<bool> reported(columns, false);
    // A list may name the columns that end in "…" on purpose (a path whose whole text is the row's tip).
    for (const QVariant& column : view->property(kElidesOnPurpose).toList())
        if (column.toInt() >= 0 && column.toInt() < columns)
            reported[column.toInt()] = true;
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        bool inView = false;
        for (int column = 0; column < columns; ++column) {
            if (reported[column] || (header && (header->isSectionHidden(column) || header->sectionSize(column) <= 0)))
                continue;
            const QModelIndex index = model->index(row, column, view->rootIndex());
            const QRect cell = view->visualRect(index);
            if (cell.isEmpty() || cell.bottom() < viewport.top() || cell.top() > viewport.bottom())
                continue;
            inView = true;
            const QString text = index.data(Qt::DisplayRole).toString();
            // A cell without text is still measured if it has a check box, because the box takes
            // width too.
            if (text.isEmpty() && !index.data(Qt::CheckStateRole).isValid())
                continue;
            // Tested before the width of the text: a column sticking out of the list is reported
            // as such, and its cells are then not measured any more.
            if (cell.right() > viewport.right() + kTolerance && !scrolls) {
                reported[column] = true;
                a.add(view, QStringLiteral("column %1 beyond the list").arg(column), text, cell.right() + 1,
                      viewport.width());
                continue;
            }
            QStyleOptionViewItem opt = base;
            opt.rect = cell;
            const int need = view->itemDelegateForIndex(index)->sizeHint(opt, index).width();
            if (need > cell.width() + kTolerance) {
                reported[column] = true;
                a.add(view, QStringLiteral("cell %1,%2").arg(row).arg(column), text, need, cell.width());
            }
        }
        // Ends the loop at the first row below the visible part, so long lists stay quick. Not
        // being in view is not enough, since rows above the visible part, or rows whose columns
        // have all been reported, are not in view either.
        if (!inView && row > 0 && view->visualRect(model->index(row, 0, view->rootIndex())).top() > viewport.bottom())
            break;
    }
}

void CheckChart(Audit& a, CStatChart* chart)
{
    if (a.skips(chart))
        return;
    for (const CStatChart::TextPlace& t : chart->TextPlaces()) {
        // The width of the room lies along the text even for the upright title, so one comparison
        // serves all the texts.
        const int need = chart->fontMetrics().horizontalAdvance(t.text);
        if (need > t.room.width() + kTolerance)
            a.add(chart, t.what, t.text, need, t.room.width());
    }
}

/// The controls that the audit looks at: visible, of this window, and not a part of another control.
QList<QWidget*> Controls(QWidget* window)
{
    // Visibility is asked relative to the window, so a window that is not shown can be audited as
    // well. Children that are windows themselves, such as an open dialog, are left out, and they
    // need an audit of their own.
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window) || IsPartOfAControl(window, w))
            continue;
        controls.append(w);
    }
    return controls;
}

/// Whether the control is a box that holds a value a user reads or types (a caption stands beside it).
bool IsEntryBox(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const CWNumEdit*>(w) || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// Qt gives its own helper widgets, such as the viewport of a scrolled area, names with this
// beginning. They are not placed by the program, so the comparisons of places leave them out.
bool Internal(const QWidget* w)
{
    return w->objectName().startsWith(QLatin1String("qt_"));
}

/// Whether the parent lets its children lie beyond its edges (the contents of a scrolled area).
bool Scrolls(const QWidget* parent)
{
    return parent->objectName() == QLatin1String("qt_scrollarea_viewport")
        || (parent->parentWidget() && parent->parentWidget()->objectName() == QLatin1String("qt_scrollarea_viewport"));
}

// Compares places only, not texts, in four passes: controls against their parent's edges, siblings
// against each other, captions against the field beside them, and controls against the status bar.
// Since Occupied cuts each control to what it shows, empty parts may overlap freely.
void CheckPlaces(Audit& a, const QList<QWidget*>& controls)
{
    // Outside the parent.
    for (QWidget* w : controls) {
        QWidget* parent = w->parentWidget();
        // Contents of a scrolled area may be larger than its viewport, and a control with the edge
        // property is hidden there on purpose; neither counts as outside.
        if (!parent || Internal(w) || Scrolls(parent) || w->property(kEdgeHiddenProperty).toBool())
            continue;
        const QRect r = Occupied(w).boundingRect();
        if (r.isEmpty())
            continue;
        const QRect room = parent->rect();
        const int right = r.right() - room.right();
        const int bottom = r.bottom() - room.bottom();
        // The sides are tested before top and bottom, and one finding is made at most. The
        // finding's text is the parent's name, which describe puts in brackets.
        if (right > kTolerance || r.left() < -kTolerance)
            a.add(w, QStringLiteral("outside"), a.nameOf(parent), r.right() + 1, room.width());
        else if (bottom > kTolerance || r.top() < -kTolerance)
            a.add(w, QStringLiteral("outside below"), a.nameOf(parent), r.bottom() + 1, room.height());
    }
    // Overlaps of the controls of one parent.
    QHash<QWidget*, QList<QWidget*>> byParent;
    // Only controls of one parent are paired, because their places are then in the same
    // coordinates and need no mapping.
    for (QWidget* w : controls)
        if (!Internal(w))
            byParent[w->parentWidget()].append(w);
    for (auto it = byParent.cbegin(); it != byParent.cend(); ++it) {
        const QList<QWidget*>& siblings = it.value();
        for (qsizetype i = 0; i < siblings.size(); ++i) {
            // Starting after i takes each pair once and never compares a control with itself.
            for (qsizetype j = i + 1; j < siblings.size(); ++j) {
                QWidget* p = siblings[i];
                QWidget* q = siblings[j];
                if (qobject_cast<QStatusBar*>(p) || qobject_cast<QStatusBar*>(q))
                    continue;  // the check of the status bar below names these
                const QRect overlap = Occupied(p).intersected(Occupied(q)).boundingRect();
                // Both sides must exceed the tolerance: a shared strip 1 pixel wide and 20 high is
                // put down to rounding.
                if (overlap.width() <= kTolerance || overlap.height() <= kTolerance)
                    continue;
                // A control that says it lies over the other is meant to.
                if (p->property(kLiesOverProperty).toStringList().contains(q->objectName())
                    || q->property(kLiesOverProperty).toStringList().contains(p->objectName()))
                    continue;
                // A frame (or page, or picture) around a control is meant.
                if ((IsContainer(p) && p->geometry().contains(q->geometry()))
                    || (IsContainer(q) && q->geometry().contains(p->geometry())))
                    continue;
                // So is a control lying on a chart where the chart draws no text.
                auto* chart = qobject_cast<CStatChart*>(p);
                // Either control of the pair may be the chart. The first is tried, and if it is no
                // chart or does not hold the other, the roles are exchanged; onIt is always the
                // one that would lie on the chart.
                QWidget* onIt = q;
                if (!chart || !p->geometry().contains(q->geometry())) {
                    chart = qobject_cast<CStatChart*>(q);
                    onIt = p;
                }
                if (chart && chart->geometry().contains(onIt->geometry())) {
                    const QRect covered = Occupied(onIt).intersected(ChartTexts(chart)).boundingRect();
                    if (covered.width() > kTolerance && covered.height() > kTolerance)
                        a.findings.append({a.windowName, a.language, a.nameOf(onIt), QStringLiteral("covers the texts of"),
                                           a.nameOf(chart), covered.width(), covered.height(),
                                           a.inWindow(chart->parentWidget(), covered)});
                    // Reached whether or not a text is covered, so a control lying wholly on a
                    // chart is never reported as an ordinary overlap too.
                    continue;
                }
                a.findings.append({a.windowName, a.language, a.nameOf(p), QStringLiteral("overlaps"), a.nameOf(q),
                                   overlap.width(), overlap.height(), a.inWindow(p->parentWidget(), overlap)});
            }
        }
    }
    // A caption beside its field (a box, or the label that shows its value): at least a blank between
    // its text and the field, so that the two do not read as one ("N° de pièce" running into its box).
    for (QWidget* w : controls) {
        auto* label = qobject_cast<QLabel*>(w);
        if (!label || Internal(label) || label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            continue;
        const QRect text = Occupied(label).boundingRect();
        if (text.isEmpty())
            continue;
        const int blank = label->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        // Only siblings of the caption are candidates: entry boxes, and other labels with a text,
        // which may be showing a value.
        for (QWidget* box : byParent.value(label->parentWidget())) {
            auto* valueLabel = qobject_cast<QLabel*>(box);
            if (!IsEntryBox(box) && !(valueLabel && valueLabel != label && !valueLabel->text().trimmed().isEmpty()))
                continue;
            // For a value label the place of its text counts, not the label's edge, so an indent
            // by alignment widens the gap as the user sees it.
            const QRect b = valueLabel ? Occupied(valueLabel).boundingRect() : box->geometry();
            const int shared = std::min(b.bottom(), text.bottom()) - std::max(b.top(), text.top());
            // The two must stand in the same row and the field must not begin left of the caption.
            // With a text 16 high and a box 22 high they have to share at least 8 pixels in
            // height.
            if (shared < std::min(text.height(), b.height()) / 2 || b.left() < text.left())
                continue;
            const int gap = b.left() - (text.right() + 1);
            // A caption ending at pixel 99 and a box starting at 102 are 2 apart; with a blank of
            // 4 that is a finding. A negative gap means they overlap, which the pass over siblings
            // deals with.
            if (gap >= 0 && gap < blank)
                a.findings.append({a.windowName, a.language, a.nameOf(label), QStringLiteral("touches"), a.nameOf(box), gap,
                                   blank, a.inWindow(label->parentWidget(), text)});
        }
    }
    // Under a status bar.
    for (QWidget* w : controls) {
        auto* bar = qobject_cast<QStatusBar*>(w);
        if (!bar)
            continue;
        // The bar and the controls may have different parents, so this pass works in the window's
        // coordinates.
        const QRect barRect = a.inWindow(bar, bar->rect());
        for (QWidget* c : controls) {
            // The bar's own children belong on it, and the controls that contain the bar naturally
            // cover its place.
            if (c == bar || bar->isAncestorOf(c) || c->isAncestorOf(bar) || Internal(c))
                continue;
            const QRect r = Occupied(c).boundingRect();
            // Occupied answers in the parent's coordinates, so the mapping starts at the parent
            // and not at the control.
            QRect place(c->parentWidget()->mapTo(a.window, r.topLeft()), r.size());
            // Of a control in a scrolled area only what its viewport shows.
            for (const QWidget* p = c->parentWidget(); p && p != a.window; p = p->parentWidget())
                if (p->objectName() == QLatin1String("qt_scrollarea_viewport"))
                    place = place.intersected(QRect(p->mapTo(a.window, QPoint(0, 0)), p->size()));
            const QRect overlap = place.intersected(barRect);
            if (overlap.width() > kTolerance && overlap.height() > kTolerance)
                a.findings.append({a.windowName, a.language, a.nameOf(c), QStringLiteral("under the status bar"),
                                   a.nameOf(bar), overlap.width(), overlap.height(), place});
        }
    }
}

// Declared ahead because the public functions call it before its definition further down, which
// stands in the same unnamed namespace.
QList<LayoutFinding> Measure(QWidget* window, const QString& windowName, const QString& language, bool elidingOnly,
                             int checks);

// Several rounds, because handling one event can post others: a resize leads to a new layout,
// which resizes the children in turn. Sizes read before that would be the old ones.
void ProcessLayoutEvents()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

}  // namespace

// The meaning of text, need and have changes with the problem: for overlaps and covered places
// they are the other control and the width and height shared, for a touching caption the gap and
// the width of a blank, otherwise the text with pixels needed and present. A new kind of problem
// that is not about a text's size needs a branch here, or it is worded as "needs, has".
QString LayoutFinding::describe() const
{
    const QString head = window + QStringLiteral(" [") + language + QStringLiteral("] ") + control + QStringLiteral(": ");
    if (problem == QLatin1String("overlaps"))
        return head + QStringLiteral("overlaps %1 by %2x%3 px").arg(text).arg(need).arg(have);
    if (problem == QLatin1String("touches"))
        return head + QStringLiteral("touches its field %1: %2 px apart, a blank is %3 px").arg(text).arg(need).arg(have);
    if (problem.startsWith(QLatin1String("under")) || problem.startsWith(QLatin1String("covers")))
        return head + problem + QLatin1Char(' ') + text + QStringLiteral(" by %1x%2 px").arg(need).arg(have);
    if (problem.startsWith(QLatin1String("outside")))
        return head + QStringLiteral("reaches %1 px, %2 of %3 px (%4)").arg(need).arg(problem).arg(have).arg(text);
    return head + problem + QStringLiteral(" \"") + QString(text).replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        + QStringLiteral("\" needs %1 px, has %2 px").arg(need).arg(have);
}

// Any offset other than the German, French and Italian ones counts as English.
QString LanguageSuffix(int textOffset)
{
    switch (textOffset) {
    case kTextOffsetGerman:
        return QStringLiteral("de");
    case kTextOffsetFrench:
        return QStringLiteral("fr");
    case kTextOffsetItalian:
        return QStringLiteral("it");
    default:
        return QStringLiteral("en");
    }
}

QString CurrentLanguage()
{
    return LanguageSuffix(intTextOffset());
}

// The reverse of LanguageSuffix, by trying the four offsets. An empty or unknown code gives the
// offset in use now, so callers may pass the language through unchecked.
int TextOffsetOf(const QString& language)
{
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian})
        if (LanguageSuffix(offset) == language)
            return offset;
    return intTextOffset();
}

QList<QWidget*> AuditedControls(QWidget* window) { return Controls(window); }

QString ShownCaption(const QString& text) { return Shown(text); }

QList<LayoutFinding> AuditLayoutFindings(QWidget* window, const QString& windowName, const QString& language, int checks)
{
    return Measure(window, windowName, language, false, checks);
}

// The other half of the normal audit: it measures only the controls marked as eliding, and neither
// the places nor the cells of lists, so its lines do not repeat those of AuditLayout.
QStringList ElidedTexts(QWidget* window, const QString& windowName, const QString& language)
{
    QStringList lines;
    for (const LayoutFinding& f : Measure(window, windowName, language, true, 0))
        lines.append(f.describe());
    return lines;
}

// Makes a name of exactly the given length from wide letters, with blanks so that it can wrap. A
// blank at the end would be lost to trimming and is replaced: for a length of 8 the result is
// "WmwmwmwW".
QString LongestName(int length)
{
    static const QString word = QStringLiteral("Wmwmwmw ");
    QString name;
    while (name.size() < length)
        name += word;
    name.truncate(length);
    if (name.endsWith(QLatin1Char(' ')))
        name[name.size() - 1] = QLatin1Char('W');
    return name;
}

// Puts into each number field the value of its range that takes the most room, so that a following
// audit measures the worst case. It changes the window's values and returns what each field shows
// afterwards, as "name: text".
QStringList FillWidestValues(QWidget* window, const QList<FieldRange>& ranges)
{
    QStringList filled;
    for (CWNumEdit* field : window->findChildren<CWNumEdit*>()) {
        // A field that is not in the list keeps the default range of FieldRange; if a name is
        // listed twice, the last entry counts.
        FieldRange range;
        for (const FieldRange& r : ranges)
            if (r.field == field->objectName())
                range = r;
        // The decimals the format shows at most (an empty format: three).
        const QString probe = CWNumEdit::FormatValue(0.1111111111, field->FormatString());
        const qsizetype point = probe.indexOf(LocaleDecimalSep());
        int decimals = 0;
        if (field->FormatString().isEmpty())
            decimals = 3;
        else if (point >= 0)
            while (point + 1 + decimals < probe.size() && probe.at(point + 1 + decimals) == QLatin1Char('1'))
                ++decimals;
        // Counting the ones after the separator gives the decimals: a probe shown as 0.11 has two,
        // so the smallest step is 0.01. Without a separator there are none and the step is 1.
        const double step = std::pow(10.0, -decimals);
        const QFontMetrics fm = field->lineEdit()->fontMetrics();
        const auto shown = [&](double v) {
            return field->FormatString().isEmpty() ? QString::number(v, 'f', decimals) : CWNumEdit::FormatValue(v, field->FormatString());
        };
        double widest = range.high;
        // The ends are not always the widest, so the values one step inside are tried too. For a
        // range of 0 to 100 and an empty format these are 0.000, 100.000, 0.001 and 99.999,
        // compared by their width in the field's font.
        for (double v : {range.low, range.high, range.low + step, range.high - step}) {
            // In a range narrower than one step, the inner values would fall outside it.
            if (v < range.low || v > range.high)
                continue;
            if (fm.horizontalAdvance(shown(v)) > fm.horizontalAdvance(shown(widest)))
                widest = v;
        }
        field->setValue(widest);
        filled << field->objectName() + QStringLiteral(": ") + field->Text();
    }
    return filled;
}

namespace {

// Runs one audit over the visible controls. The first class that matches decides which check a
// control gets, so a class derived from another one in this chain has to come before it.
QList<LayoutFinding> Measure(QWidget* window, const QString& windowName, const QString& language, bool elidingOnly,
                             int checks)
{
    Audit a{window, windowName, language.isEmpty() ? CurrentLanguage() : language, elidingOnly, checks, {}};
    const QList<QWidget*> controls = Controls(window);
    for (QWidget* w : controls) {
        // Most checks return early for controls that belong to the other kind of run, by the elide
        // property. A line edit that hides its input passes an empty text, so its contents are
        // neither measured nor written into a finding.
        if (auto* l = qobject_cast<QLabel*>(w))
            CheckLabel(a, l);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            CheckButton(a, b);
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            CheckGroupBox(a, g);
        else if (auto* n = qobject_cast<CWNumEdit*>(w))
            CheckValue(a, n, n->Text(), LineEditRoom(n->lineEdit()));
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            CheckValue(a, e, e->echoMode() == QLineEdit::Normal ? e->displayText() : QString(), LineEditRoom(e));
        else if (auto* c = qobject_cast<QComboBox*>(w))
            CheckCombo(a, c);
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
            CheckSpinBox(a, s);
        else if (auto* t = qobject_cast<QTabWidget*>(w))
            CheckTabs(a, t, t->tabBar());
        else if (auto* bar = qobject_cast<QTabBar*>(w))
            CheckTabs(a, bar, bar);
        else if (auto* tree = qobject_cast<QTreeView*>(w)) {
            CheckHeader(a, tree, tree->header());
            // The cells are measured only on request, and separately from the header, whose
            // captions are always checked.
            if (a.checks & kCheckListCells)
                CheckCells(a, tree, tree->header());
        } else if (auto* table = qobject_cast<QTableView*>(w)) {
            CheckHeader(a, table, table->horizontalHeader());
            if (a.checks & kCheckListCells)
                CheckCells(a, table, table->horizontalHeader());
        }
        else if (auto* chart = qobject_cast<CStatChart*>(w))
            CheckChart(a, chart);
    }
    // Places do not depend on eliding, so they are checked in the normal run only and are not
    // reported a second time by ElidedTexts.
    if (!elidingOnly)
        CheckPlaces(a, controls);
    return a.findings;
}

}  // namespace

QStringList AuditLayout(QWidget* window, const QString& windowName, const QString& language, int checks)
{
    QStringList lines;
    for (const LayoutFinding& f : AuditLayoutFindings(window, windowName, language, checks))
        lines.append(f.describe());
    return lines;
}

QStringList AuditWindowOnScreen(QWidget* window, const QString& windowName)
{
    QStringList lines;
    // The frame includes the title bar and borders, and the available area leaves out what the
    // desktop keeps for itself, such as a task bar.
    const QRect frame = window->frameGeometry();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return lines;
    const QRect area = screen->availableGeometry();
    const QString head = windowName + QStringLiteral(" [") + CurrentLanguage() + QStringLiteral("]: ");
    // Size is tested before place, because a window larger than the area can never lie inside it;
    // so one cause gives one line.
    if (frame.width() > area.width() || frame.height() > area.height())
        lines << head + QStringLiteral("larger than the screen: %1x%2 px on a free area of %3x%4 px")
                            .arg(frame.width()).arg(frame.height()).arg(area.width()).arg(area.height());
    else if (!area.contains(frame))
        lines << head + QStringLiteral("beyond the screen: %1,%2 %3x%4 px on a free area of %5,%6 %7x%8 px")
                            .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                            .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    return lines;
}

// Expects a window that is shown and active, since otherwise the application has no focus widget
// in it. It sends a real Tab key, so the keyboard may be on another control afterwards.
QStringList AuditFirstFocus(QWidget* window, const QString& windowName)
{
    QStringList lines;
    const QString head = windowName + QStringLiteral(" [") + CurrentLanguage() + QStringLiteral("]: ");
    ProcessLayoutEvents();
    // Usable means a visible, enabled control inside the window that Tab can reach; the window
    // itself does not count.
    const auto usable = [window](const QWidget* w) {
        return w && w != window && window->isAncestorOf(w) && w->isVisible() && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus);
    };
    // A window with nothing that takes the keyboard (a wait window) has nothing to give it to; Tab
    // moves on where there is more than one control to move to.
    int controls = 0;
    // The focus chain is a ring, so the walk ends when it comes back to the window. A control that
    // hands its focus to a proxy is not counted, because the proxy is met in the chain itself.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        controls += usable(w) && !w->focusProxy() ? 1 : 0;
    if (controls == 0)
        return lines;
    QWidget* first = QApplication::focusWidget();
    if (!usable(first)) {
        lines << head + QStringLiteral("no control has the keyboard when it opens (%1)")
                            .arg(first ? first->objectName() + QStringLiteral(" of class ") + QString::fromLatin1(first->metaObject()->className())
                                       : QStringLiteral("none"));
        return lines;
    }
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(first, &tab);
    ProcessLayoutEvents();
    QWidget* next = QApplication::focusWidget();
    // With a single control Tab has nowhere to go, so staying there is right. With more, the focus
    // must reach a different usable one.
    if (controls > 1 && (!usable(next) || next == first))
        lines << head + QStringLiteral("Tab does not move on from %1").arg(first->objectName());
    return lines;
}

// The full audit of one window, in an order that matters: pending layout first, then the checks at
// the present size, the dump, and last the smallest size. The language and keyboard checks run
// only once, as they do not depend on the size.
QStringList AuditLayoutAtBothSizes(QWidget* window, const QString& windowName, const QString& language, int checks)
{
    const QString suffix = QLatin1Char('_') + (language.isEmpty() ? CurrentLanguage() : language);
    ProcessLayoutEvents();
    QStringList lines = AuditLayout(window, windowName, language, checks);
    // A window shown stands whole on its screen (the tests' screen is the smallest a line's PC has).
    if (window->isVisible())
        lines += AuditWindowOnScreen(window, windowName);
    if (!(checks & kCheckOneLanguage))
        lines += AuditLanguage(window, windowName, language);
    // A dialog gives the keyboard to one of its controls when it is shown.
    if (qobject_cast<QDialog*>(window) && window->isVisible()) {
        // The window system grants activation later, so events are handled until the dialog is
        // active, for 10 seconds at most. If it does not become active by then, the check runs all
        // the same.
        window->activateWindow();
        QElapsedTimer waited;
        waited.start();
        while (!window->isActiveWindow() && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        lines += AuditFirstFocus(window, windowName);
    }
    DumpWindow(window, windowName + suffix);
    if (window->minimumSize() == window->maximumSize())
        return lines;  // a window of one size
    // Kept so that the window can be given back to the caller in the size it came with.
    const QSize design = window->size();
    // As small as a user could drag it (a window that keeps no least size is cut there); the window's
    // own rules keep it at its minimum.
    constexpr QSize kSmallest(100, 40);
    // Takes the larger value in each direction: a minimum size of 300x20 gives 300x40.
    window->resize(kSmallest.expandedTo(window->minimumSize()));
    ProcessLayoutEvents();
    // The size goes into the window's name, so a finding tells which of the two runs it comes
    // from. It is read back from the window, which may not have taken the size asked for.
    lines += AuditLayout(window, windowName + QStringLiteral(" at %1x%2").arg(window->width()).arg(window->height()),
                         language, checks);
    DumpWindow(window, windowName + QStringLiteral("_minimum") + suffix);
    window->resize(design);
    // Lets the layout settle at the old size, so that whatever the test does next meets the window
    // as before.
    ProcessLayoutEvents();
    return lines;
}

}  // namespace tormelle::test
