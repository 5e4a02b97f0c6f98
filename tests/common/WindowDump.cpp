/*
 * Describes a live window as INI text, with a picture beside it, so that its controls can be
 * compared or looked up. WindowDumpText writes a WINDOW section and then one section for each
 * named control that is not a mere part of another; Control picks the keys by the widget's class
 * and the Ini class collects the text. WindowDumpKey reads a single value back from that text.
 * DumpWindow saves both files when TORMELLE_SCREENSHOT_DIR is set, then adds the layout findings
 * to the text and draws them on a second picture.
 */
#include "WindowDump.h"

#include "LayoutAudit.h"

#include "graph/CStatChart.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "graph/CWSlide.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFormControls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVariant>
#include <functional>

namespace tormelle::test {

namespace {

constexpr int kDumpedRows = 20;

// Keeps a value on one line, which the line-by-line reading in WindowDumpKey relies on. The pair
// CR LF is replaced first, so that it gives one \n mark; taken singly, its two characters would
// give two.
QString Flat(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")).replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\n"));
}

QString Number(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Converts pixels with the program's own factor: at 15 twips per pixel, a width of 100 pixels is
// written as 1500.
QString Twips(double pixels)
{
    return Number(pixels * appPaths().dblTwipsPerPixel);
}

// The class name without its namespace: in "a::B" the last colon is at 2, so mid(3) gives "B". A
// name without a colon is returned whole.
QString ClassName(const QObject* o)
{
    const QString name = QString::fromLatin1(o->metaObject()->className());
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}

// Builds the text strictly by appending: a key belongs to the section opened last, and a key
// written twice stands there twice. Callers that may meet a key again ask has() first.
class Ini {
public:
    void section(const QString& name)
    {
        m_text += QLatin1Char('[') + name + QStringLiteral("]\n");
        m_keys.clear();
    }
    void key(const QString& key, const QString& value)
    {
        m_text += key + QLatin1Char('=') + Flat(value) + QLatin1Char('\n');
        m_keys.insert(key);
    }
    // Text must be passed as a QString: a plain string literal would choose this overload, because
    // a pointer converts to bool before a QString is constructed from it.
    void key(const QString& key, bool value) { this->key(key, value ? QStringLiteral("1") : QStringLiteral("0")); }
    /// Whether the current section has the key already.
    bool has(const QString& key) const { return m_keys.contains(key); }
    QByteArray bytes() const { return m_text.toUtf8(); }

private:
    QString m_text;
    QSet<QString> m_keys;  ///< keys of the current section
};

// Numbers and truth values take the same form as the fixed keys, so a bool is written as 1 or 0
// and not as "true" or "false". A type that QVariant cannot turn into text gives an empty value.
QString PropertyText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Number(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

// The row callback counts from 0, the keys from 1. RowCount holds the full number even when rows
// are cut off: a list of 25 rows gives RowCount=25 and the keys Row1 to Row20.
void ListRows(Ini& ini, const QStringList& titles, int rows, const std::function<QStringList(int)>& row)
{
    ini.key(QStringLiteral("Columns"), titles.join(QLatin1Char('|')));
    ini.key(QStringLiteral("RowCount"), QString::number(rows));
    for (int r = 0; r < std::min(rows, kDumpedRows); ++r)
        ini.key(QStringLiteral("Row%1").arg(r + 1), row(r).join(QLatin1Char('|')));
}

// Tabs are numbered from 0, unlike rows, so that CurrentTab matches the number in the key names.
void Tabs(Ini& ini, int count, int current, const std::function<QString(int)>& caption,
          const std::function<bool(int)>& visible)
{
    ini.key(QStringLiteral("TabCount"), QString::number(count));
    ini.key(QStringLiteral("CurrentTab"), QString::number(current));
    for (int t = 0; t < count; ++t) {
        ini.key(QStringLiteral("Tab%1Caption").arg(t), caption(t));
        ini.key(QStringLiteral("Tab%1Visible").arg(t), visible(t));
    }
}

// The first cast that fits decides, so a derived class must be asked for before its base:
// QCheckBox before QAbstractButton, and the tree, table and list widgets before QAbstractItemView.
// A widget that fits none still gets the common keys before and after the chain.
void Control(Ini& ini, QWidget* window, QWidget* w)
{
    ini.key(QStringLiteral("Class"), ClassName(w));
    // Tells whether the control would show if the window did, so the answer does not depend on the
    // window being open. A hidden page or frame between the two makes it 0.
    ini.key(QStringLiteral("Visible"), w->isVisibleTo(window));
    ini.key(QStringLiteral("Enabled"), w->isEnabled());
    if (auto* n = qobject_cast<CWNumEdit*>(w)) {
        ini.key(QStringLiteral("Text"), n->Text());
        ini.key(QStringLiteral("Value"), Number(n->Value()));
        ini.key(QStringLiteral("Mode"), QString::number(n->Mode()));
    } else if (auto* s = qobject_cast<CWSlide*>(w)) {
        ini.key(QStringLiteral("Value"), Number(s->Value()));
    } else if (auto* g = qobject_cast<CWGraph*>(w)) {
        ini.key(QStringLiteral("Text"), g->Caption());
        ini.key(QStringLiteral("PlotCount"), QString::number(g->model().Plots().Count()));
    } else if (auto* c = qobject_cast<CStatChart*>(w)) {
        QStringList titles;
        for (int i = 1; i <= c->ColumnCount(); ++i)
            titles << c->ColumnLabel(i);
        // The chart counts rows and columns from 1, hence r + 1. Each row starts with its label,
        // which has no title in Columns: three columns give three titles but four cells.
        ListRows(ini, titles, c->RowCount(), [c](int r) {
            QStringList cells{c->RowLabel(r + 1)};
            for (int i = 1; i <= c->ColumnCount(); ++i)
                cells << Number(c->Value(r + 1, i));
            return cells;
        });
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        ini.key(QStringLiteral("Text"), check->text());
        // The numbers are not those of Qt::CheckState, where partially checked is 1 and checked is
        // 2; here it is the other way round.
        ini.key(QStringLiteral("Checked"), QString::number(check->checkState() == Qt::Checked ? 1
                                                           : check->checkState() == Qt::PartiallyChecked ? 2 : 0));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        ini.key(QStringLiteral("Text"), b->text());
        if (b->isCheckable())
            ini.key(QStringLiteral("Checked"), b->isChecked());
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        ini.key(QStringLiteral("Text"), l->text());
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        ini.key(QStringLiteral("Text"), e->text());
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        ini.key(QStringLiteral("Text"), t->toPlainText());
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        ini.key(QStringLiteral("Text"), p->toPlainText());
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        ini.key(QStringLiteral("Text"), combo->currentText());
        ini.key(QStringLiteral("Value"), QString::number(combo->currentIndex()));
        ini.key(QStringLiteral("Count"), QString::number(combo->count()));
        for (int i = 0; i < combo->count(); ++i)
            ini.key(QStringLiteral("Entry%1").arg(i), combo->itemText(i));
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        ini.key(QStringLiteral("Text"), box->title());
        if (box->isCheckable())
            ini.key(QStringLiteral("Checked"), box->isChecked());
    } else if (auto* date = qobject_cast<QDateTimeEdit*>(w)) {
        ini.key(QStringLiteral("Text"), date->text());
        ini.key(QStringLiteral("Value"), date->date().toString(Qt::ISODate));
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        ini.key(QStringLiteral("Value"), QString::number(spin->value()));
    } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(w)) {
        ini.key(QStringLiteral("Value"), Number(dspin->value()));
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
        ini.key(QStringLiteral("Value"), QString::number(slider->value()));
    } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        ini.key(QStringLiteral("Value"), QString::number(bar->value()));
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        QStringList titles;
        for (int c = 0; c < tree->columnCount(); ++c)
            titles << tree->headerItem()->text(c);
        ListRows(ini, titles, tree->topLevelItemCount(), [tree](int r) {
            QStringList cells;
            for (int c = 0; c < tree->columnCount(); ++c)
                cells << tree->topLevelItem(r)->text(c);
            return cells;
        });
        // Icon and check state are extra keys, written just for items that carry them, and for the
        // same rows that ListRows wrote. A partially checked item counts as 0 here.
        for (int r = 0; r < std::min(tree->topLevelItemCount(), kDumpedRows); ++r) {
            const QVariant icon = tree->topLevelItem(r)->data(0, kListIconRole);
            if (icon.isValid())
                ini.key(QStringLiteral("Row%1Icon").arg(r + 1), PropertyText(icon));
            const QVariant check = tree->topLevelItem(r)->data(0, Qt::CheckStateRole);
            if (check.isValid())
                ini.key(QStringLiteral("Row%1Checked").arg(r + 1),
                        QString::number(tree->topLevelItem(r)->checkState(0) == Qt::Checked ? 1 : 0));
        }
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
        QStringList titles;
        for (int c = 0; c < table->columnCount(); ++c)
            titles << (table->horizontalHeaderItem(c) ? table->horizontalHeaderItem(c)->text() : QString());
        ListRows(ini, titles, table->rowCount(), [table](int r) {
            QStringList cells;
            // A cell that was never filled has no item; it is written as empty so that the later
            // cells keep their column.
            for (int c = 0; c < table->columnCount(); ++c)
                cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
            return cells;
        });
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        ListRows(ini, {}, list->count(), [list](int r) { return QStringList{list->item(r)->text()}; });
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w); view != nullptr && view->model() != nullptr) {
        // A list filled through a model: its columns as the model names them, hidden ones included.
        const QAbstractItemModel* model = view->model();
        QStringList titles;
        for (int c = 0; c < model->columnCount(); ++c)
            titles << model->headerData(c, Qt::Horizontal).toString();
        ListRows(ini, titles, model->rowCount(), [model](int r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            return cells;
        });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        Tabs(ini, tabs->count(), tabs->currentIndex(), [tabs](int t) { return tabs->tabText(t); },
             [tabs](int t) { return tabs->isTabVisible(t); });
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
        Tabs(ini, bar->count(), bar->currentIndex(), [bar](int t) { return bar->tabText(t); },
             [bar](int t) { return bar->isTabVisible(t); });
    }
    // The place is measured from the window's corner and not from the parent's, so controls on
    // different frames can be compared.
    const QPoint topLeft = w->mapTo(window, QPoint(0, 0));
    ini.key(QStringLiteral("Left"), Twips(topLeft.x()));
    ini.key(QStringLiteral("Top"), Twips(topLeft.y()));
    ini.key(QStringLiteral("Width"), Twips(w->width()));
    ini.key(QStringLiteral("Height"), Twips(w->height()));
    // Hidden by the window itself (Visible also counts a hidden page or frame around the control).
    ini.key(QStringLiteral("Hidden"), w->isHidden());
    // What a window keeps on its controls itself (OLE colours, places in the units it works in).
    for (const QByteArray& name : w->dynamicPropertyNames()) {
        // These come last so that has() knows the keys written above: a property called "Left" is
        // left out, because the measured Left already stands in the section. Names starting with
        // _q_ are Qt's own.
        const QString key = QString::fromLatin1(name);
        if (!name.startsWith("_q_") && !ini.has(key))
            ini.key(key, PropertyText(w->property(name)));
    }
}

}  // namespace

// Looks at the parents between w and the window, never at w itself. The line edit inside a spin
// box is therefore a part, while a check box on a tab page is not: QTabWidget and QGroupBox are
// left out of the list because they hold controls in their own right.
bool IsPartOfAControl(const QWidget* window, const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        if (qobject_cast<const CWNumEdit*>(p) || qobject_cast<const CWSlide*>(p) || qobject_cast<const CWGraph*>(p)
            || qobject_cast<const CStatChart*>(p) || qobject_cast<const QTabBar*>(p)
            || qobject_cast<const QAbstractButton*>(p) || qobject_cast<const QLabel*>(p)
            || qobject_cast<const QLineEdit*>(p) || qobject_cast<const QAbstractSpinBox*>(p)
            || qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractItemView*>(p)
            || qobject_cast<const QTextEdit*>(p) || qobject_cast<const QPlainTextEdit*>(p)
            || qobject_cast<const QAbstractSlider*>(p) || qobject_cast<const QProgressBar*>(p))
            return true;
    }
    return false;
}

QByteArray WindowDumpText(QWidget* window)
{
    Ini ini;
    ini.section(QStringLiteral("WINDOW"));
    ini.key(QStringLiteral("Name"), window->objectName());
    ini.key(QStringLiteral("Class"), ClassName(window));
    ini.key(QStringLiteral("Caption"), window->windowTitle());
    ini.key(QStringLiteral("Width"), Twips(window->width()));
    ini.key(QStringLiteral("Height"), Twips(window->height()));
    // The window's own section name is taken from the start, so a control called WINDOW becomes
    // WINDOW#2.
    QSet<QString> used{QStringLiteral("WINDOW")};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || IsPartOfAControl(window, w))
            continue;
        // Section names must be unique, or WindowDumpKey would mix the controls up. Three controls
        // named "lbl" become lbl, lbl#2 and lbl#3, in the order findChildren gives them.
        for (int n = 2; used.contains(name); ++n)
            name = w->objectName() + QStringLiteral("#%1").arg(n);
        used.insert(name);
        ini.section(name);
        Control(ini, window, w);
    }
    return ini.bytes();
}

QString WindowDumpKey(const QByteArray& iniText, const QString& sectionAndKey)
{
    const QString section = sectionAndKey.section(QLatin1Char('/'), 0, 0);
    // Everything after the first slash is the key, so a key may hold a slash but a section name
    // may not.
    const QString entry = sectionAndKey.section(QLatin1Char('/'), 1);
    bool inSection = false;
    for (const QString& line : QString::fromUtf8(iniText).split(QLatin1Char('\n'))) {
        // The equals sign belongs to the comparison, so asking for Row1 does not find Row10. The
        // first match wins, line breaks stay as their \n marks, and a missing section or key gives
        // an empty string.
        if (line.startsWith(QLatin1Char('[')))
            inSection = line == QLatin1Char('[') + section + QLatin1Char(']');
        else if (inSection && line.startsWith(entry + QLatin1Char('=')))
            return line.mid(entry.size() + 1);
    }
    return QString();
}

bool SaveWindowDump(QWidget* window, const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    const QString base = folder + QLatin1Char('/') + name;
    QFile ini(base + QStringLiteral(".ini"));
    const bool written = ini.open(QIODevice::WriteOnly) && ini.write(WindowDumpText(window)) >= 0;
    ini.close();
    // The picture is saved before the text's result is looked at, so a failed text file does not
    // cost the picture; true means that both were written.
    return window->grab().save(base + QStringLiteral(".png")) && written;
}

void DumpWindow(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    SaveWindowDump(window, folder, name);
    // What the layout audit finds, for a look from outside.
    const QList<LayoutFinding> findings = AuditLayoutFindings(window, name);
    // SaveWindowDump opens this file anew and so must run first; appending then puts the LAYOUT
    // section behind the controls.
    QFile ini(folder + QLatin1Char('/') + name + QStringLiteral(".ini"));
    if (ini.open(QIODevice::Append)) {
        Ini layout;
        layout.section(QStringLiteral("LAYOUT"));
        layout.key(QStringLiteral("Findings"), QString::number(findings.size()));
        for (qsizetype i = 0; i < findings.size(); ++i)
            layout.key(QStringLiteral("Finding%1").arg(i + 1), findings[i].describe());
        ini.write(layout.bytes());
    }
    if (findings.isEmpty())
        return;
    // Taken afresh, so that the first picture stays without marks.
    QPixmap picture = window->grab();
    QPainter p(&picture);
    p.setPen(QPen(Qt::red, 2));
    // drawRect puts its right and bottom lines at x + width and y + height. For a place at x 10
    // and 50 wide, the shrunk width of 49 puts the line at 59, the last column of the place.
    for (const LayoutFinding& f : findings)
        p.drawRect(f.place.adjusted(0, 0, -1, -1));
    p.end();
    picture.save(folder + QLatin1Char('/') + name + QStringLiteral("_layout.png"));
}

}  // namespace tormelle::test
