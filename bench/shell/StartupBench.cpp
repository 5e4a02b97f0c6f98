// Start-up time of the main program to its main window (the splash window left out), beside a bare
// Qt Widgets program that shows the texts the main window shows at start: the same texts, each in the
// font the window draws it in, at its place, in a window of the main window's size. All are fresh
// processes of this benchmark, started one after the other in every iteration.
//
// Before the runs, one start of the program gathers what its main window shows: the menu titles, the
// group bar's buttons and item texts, the buttons, the device list's captions and cells, the status
// bar's panels and any other text of a shown control (the toolbar shows pictures only; its tooltips
// appear on hovering and are not counted). The count, by kind, is printed; the bare program reads the
// list and shows each text as a label.
//
// Counters: "program_ms", "texts_ms" (the bare program with the texts), "window_ms" (an empty window of
// the size), "label_ms" (the window with one line of text) and "widgets_ms", each the median of the
// iterations, and the program's median divided by each baseline's ("x_texts", "x_window", "x_label",
// "x_widgets"). The goal is on "x_texts": at most 1.3. The others are figures to read only: what the
// window alone costs, what finding and loading a font costs any program that draws text, and what the
// main window's kinds of controls cost without the program: "widgets" is a bare Qt Widgets program
// that builds the same kinds of controls the main window shows at start (menu bar with its menus and
// their item counts, toolbar with as many 16-pixel pictures, frames, group box, list with its columns,
// rows, check boxes and pictures, buttons, labels, pictures, text box, status bar) at their places with
// the same texts in their fonts, and does nothing else: the floor of this window's design.
// The program starts with a settings folder of its own (four Ethernet instruments on loopback that
// nobody answers, which the start does not ask) and ends as soon as its main window is shown.

#include "shell/ShellHooks.h"
#include "shell/frmMain.h"
#include "shell/modMainStart.h"
#include "support/BenchGoals.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QMainWindow>
#include <QMap>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr char kChildProgram[] = "--child-program";
constexpr char kChildGather[] = "--child-gather";
constexpr char kChildTexts[] = "--child-texts";
constexpr char kChildWindow[] = "--child-window";
constexpr char kChildLabel[] = "--child-label";
constexpr char kChildWidgets[] = "--child-widgets";
constexpr double kGoal = 1.3;

/// Lets the event loop run until the window is on the screen, then calls `done` (which ends the
/// process at once: the time measured is the time to the window, not the program's shutdown).
template <typename Done>
void WhenExposed(QWidget* window, Done done)
{
    auto* poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [window, done] {
        if (window->windowHandle() && window->windowHandle()->isExposed())
            done();
    });
    poll->start(0);
}

void QuitWhenExposed(QWidget* window)
{
    WhenExposed(window, [] { std::_Exit(0); });
}

// ---------------------------------------------------------------------------------------------
// The texts of the main window: one line each in a file of the benchmark's folder,
// "kind<TAB>x<TAB>y<TAB>width<TAB>height<TAB>alignment<TAB>wrap<TAB>font<TAB>text", the first line
// "window<TAB>width<TAB>height". Tabs and line breaks in a text are written as \t, \n and \\.

struct ShownText {
    QString kind;
    QRect place;  ///< in the window's coordinates
    int alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false;
    QFont font;
    QString text;
};

QString Escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QChar(QChar::ParagraphSeparator), QLatin1String("\\n"))
        .replace(QChar(QChar::LineSeparator), QLatin1String("\\n"));
}

QString Unescaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        out += next == QLatin1Char('t') ? QChar(QLatin1Char('\t')) : next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
    }
    return out;
}

/// A menu title as the menu bar shows it: without its access-key marks.
QString WithoutMarks(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

/// Every text that a shown control of the window draws, with its place and font; and, as kind
/// "control", each shown control of the kinds the bare copy of the window builds, its description as
/// its text ("QToolBar 10 3": ten pictures and three separators; "QMenuBar 17,7,3,4,4": the item
/// count of each menu; "QTreeWidget 6 2": six columns, the third hidden; "QLabel picture";
/// "QFrame", "QGroupBox", "QPlainTextEdit").
std::vector<ShownText> GatherTexts(QWidget* window)
{
    std::vector<ShownText> texts;
    auto control = [&](const QWidget* w, const QString& description) {
        texts.push_back({QStringLiteral("control"), QRect(w->mapTo(window, QPoint(0, 0)), w->size()), 0, false,
                         w->font(), description});
    };
    auto add = [&](const QString& kind, const QWidget* owner, QRect local, const QString& text, const QFont& font,
                   int alignment = Qt::AlignLeft | Qt::AlignVCenter, bool wrap = false) {
        if (text.trimmed().isEmpty())
            return;
        texts.push_back({kind, QRect(owner->mapTo(window, local.topLeft()), local.size()), alignment, wrap, font, text});
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        if (auto* bar = qobject_cast<QToolBar*>(w)) {
            int pictures = 0;
            int separators = 0;
            for (QAction* action : bar->actions())
                (action->isSeparator() ? separators : pictures) += action->isVisible() ? 1 : 0;
            control(bar, QStringLiteral("QToolBar %1 %2").arg(pictures).arg(separators));
        } else if (auto* menus = qobject_cast<QMenuBar*>(w)) {
            QStringList counts;
            for (QAction* action : menus->actions())
                if (action->isVisible() && action->menu())
                    counts << QString::number(action->menu()->actions().size());
            control(menus, QStringLiteral("QMenuBar ") + counts.join(QLatin1Char(',')));
        } else if (auto* list = qobject_cast<QTreeWidget*>(w)) {
            QStringList hidden;
            for (int c = 0; c < list->columnCount(); ++c)
                if (list->isColumnHidden(c))
                    hidden << QString::number(c);
            control(list, QStringLiteral("QTreeWidget %1 %2").arg(list->columnCount()).arg(hidden.join(QLatin1Char(','))));
        } else if (auto* picture = qobject_cast<QLabel*>(w); picture && !picture->pixmap().isNull()) {
            control(picture, QStringLiteral("QLabel picture"));
        } else if (qobject_cast<QPlainTextEdit*>(w)) {
            control(w, QStringLiteral("QPlainTextEdit"));
        } else if (qobject_cast<QGroupBox*>(w)) {
            control(w, QStringLiteral("QGroupBox"));
        } else if (w->metaObject() == &QFrame::staticMetaObject) {
            control(w, QStringLiteral("QFrame"));
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QString kind = QStringLiteral("label");
            if (label->objectName().startsWith(QLatin1String("labMainDetailText")))
                kind = QStringLiteral("group bar item");
            else if (label->objectName().startsWith(QLatin1String("sbStatusBar")))
                kind = QStringLiteral("status bar panel");
            add(kind, label, label->rect(), label->text(), label->font(), int(label->alignment()), label->wordWrap());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (qobject_cast<QToolBar*>(button->parentWidget()))
                continue;  // the toolbar's buttons show pictures only
            const QString kind = button->objectName().startsWith(QLatin1String("cmdMain")) ? QStringLiteral("group bar button")
                                                                                           : QStringLiteral("button");
            add(kind, button, button->rect(), button->text(), button->font(), Qt::AlignCenter);
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            add(QStringLiteral("frame title"), box, QRect(8, 0, box->width() - 16, box->fontMetrics().height()),
                box->title(), box->font());
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* action : bar->actions())
                if (action->isVisible())
                    add(QStringLiteral("menu title"), bar, bar->actionGeometry(action), WithoutMarks(action->text()),
                        bar->font(), Qt::AlignCenter);
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            const QAbstractItemModel* model = header->model();
            for (int c = 0; model && c < header->count(); ++c)
                if (!header->isSectionHidden(c))
                    add(QStringLiteral("list caption"), header->viewport(),
                        QRect(header->sectionViewportPosition(c), 0, header->sectionSize(c), header->height()),
                        model->headerData(c, Qt::Horizontal).toString(), header->font());
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            for (int r = 0; r < tree->topLevelItemCount(); ++r) {
                QTreeWidgetItem* item = tree->topLevelItem(r);
                for (int c = 0; c < tree->columnCount(); ++c)
                    if (!tree->isColumnHidden(c))
                        add(QStringLiteral("list cell"), tree->viewport(), tree->visualRect(tree->indexFromItem(item, c)),
                            item->text(c), item->font(c));
            }
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            add(QStringLiteral("text box"), plain->viewport(), plain->viewport()->rect(), plain->toPlainText(),
                plain->font(), Qt::AlignLeft | Qt::AlignTop, true);
        } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
            add(QStringLiteral("text box"), rich->viewport(), rich->viewport()->rect(), rich->toPlainText(), rich->font(),
                Qt::AlignLeft | Qt::AlignTop, true);
        }
    }
    return texts;
}

bool WriteTexts(const QString& path, QWidget* window, const std::vector<ShownText>& texts)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The window's size and where its client area begins (below the menu bar).
    const auto* main = qobject_cast<QMainWindow*>(window);
    const int clientTop = main && main->centralWidget() ? main->centralWidget()->mapTo(window, QPoint(0, 0)).y() : 0;
    QString out = QStringLiteral("window\t%1\t%2\t%3\n").arg(window->width()).arg(window->height()).arg(clientTop);
    for (const ShownText& t : texts)
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\n")
                   .arg(t.kind)
                   .arg(t.place.x())
                   .arg(t.place.y())
                   .arg(t.place.width())
                   .arg(t.place.height())
                   .arg(t.alignment)
                   .arg(t.wrap ? 1 : 0)
                   .arg(t.font.toString(), Escaped(t.text));
    return file.write(out.toUtf8()) > 0;
}

QString g_textsFile;

// ---------------------------------------------------------------------------------------------
// The children

/// The program to its main window; `gather` writes the window's texts before it ends.
int RunProgramChild(int argc, char** argv, bool gather)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tormelle4720"));
    QApplication::setOrganizationName(QStringLiteral("Quarvel"));
    tormelle::StartOptions options;
    options.showSplash = false;
    options.arguments = QStringList();
    options.runEventLoop = false;
    options.adjustHooks = [](tormelle::ShellHooks& h) { h.isAlreadyRunning = nullptr; };
    tormelle::frmMain* shown = nullptr;
    options.onStarted = [&shown](tormelle::frmMain* form) { shown = form; };
    tormelle::Main(app, options);
    if (!shown)
        return 1;
    if (!gather) {
        QuitWhenExposed(shown);
        return app.exec();
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    WhenExposed(shown, [shown, path] {
        const bool written = WriteTexts(path, shown, GatherTexts(shown));
        std::fflush(stdout);
        std::_Exit(written ? 0 : 3);
    });
    return app.exec();
}

/// What the gathering start wrote: the window's size, where its client area begins (below the menu
/// bar), and the texts and controls.
struct Shown {
    QSize size;
    int clientTop = 0;
    std::vector<ShownText> items;
};

/// Reads what the gathering start wrote; false when the file cannot be read whole.
bool ReadShown(const QString& path, Shown* shown)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return false;
    const QStringList window = lines.first().split(QLatin1Char('\t'));
    shown->size = QSize(window.value(1).toInt(), window.value(2).toInt());
    shown->clientTop = window.value(3).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char('\t'));
        if (f.size() < 9)
            return false;
        QFont font;
        font.fromString(f[7]);
        shown->items.push_back({f[0], QRect(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt()), f[5].toInt(),
                                f[6] == QLatin1String("1"), font, Unescaped(f[8])});
    }
    return shown->size.isValid();
}

/// A text as a label at its place, in its font, aligned and wrapped as the window shows it.
QLabel* TextLabel(const ShownText& text, const QRect& place, QWidget* parent)
{
    auto* label = new QLabel(text.text, parent);
    label->setGeometry(place);
    label->setAlignment(Qt::Alignment(text.alignment));
    label->setWordWrap(text.wrap);
    label->setFont(text.font);
    return label;
}

/// The bare program: a window of the main window's size with each text as a label in its font.
int RunTextsChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    Shown shown;
    if (!ReadShown(QString::fromLocal8Bit(argv[2]), &shown))
        return 3;
    QWidget window;
    window.resize(shown.size);
    for (const ShownText& t : shown.items)
        if (t.kind != QLatin1String("control"))
            TextLabel(t, t.place, &window);
    window.show();
    QuitWhenExposed(&window);
    return app.exec();
}

/// A 16-pixel picture for the bare copy's toolbar, list and picture labels (one colour each).
QPixmap SquarePicture(int number)
{
    QPixmap picture(16, 16);
    picture.fill(QColor::fromHsv((number * 47) % 360, 160, 200));
    return picture;
}

/// The bare copy of the main window: the same kinds of controls at their places with the texts, built
/// by Qt alone (no texts read from a table, no settings, no device list, no layout code of the program).
int RunWidgetsChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    Shown shown;
    if (!ReadShown(QString::fromLocal8Bit(argv[2]), &shown))
        return 3;
    QMainWindow window;
    window.resize(shown.size);
    auto* client = new QWidget;
    window.setCentralWidget(client);
    const auto inClient = [top = shown.clientTop](const QRect& place) { return place.translated(0, -top); };
    QList<std::pair<int, QString>> captions;  ///< place from the left, text
    QList<QList<std::pair<int, QString>>> rows;
    int rowTop = std::numeric_limits<int>::min();
    bool firstPanel = true;
    QTreeWidget* list = nullptr;
    QList<int> hiddenColumns;
    int pictures = 0;
    for (const ShownText& t : shown.items) {
        const QStringList words = t.text.split(QLatin1Char(' '));
        if (t.kind == QLatin1String("control")) {
            const QString& kind = words.first();
            if (kind == QLatin1String("QMenuBar")) {
                for (const QString& count : words.value(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                    QMenu* menu = window.menuBar()->addMenu(QString());
                    for (int i = 0; i < count.toInt(); ++i)
                        menu->addAction(QStringLiteral("Item %1").arg(i));
                }
            } else if (kind == QLatin1String("QToolBar")) {
                auto* bar = new QToolBar(client);
                bar->setIconSize(QSize(16, 16));
                bar->setGeometry(inClient(t.place));
                for (int i = 0; i < words.value(1).toInt(); ++i)
                    bar->addAction(QIcon(SquarePicture(++pictures)), QString());
                for (int i = 0; i < words.value(2).toInt(); ++i)
                    bar->addSeparator();
            } else if (kind == QLatin1String("QTreeWidget")) {
                list = new QTreeWidget(client);
                list->setGeometry(inClient(t.place));
                list->setColumnCount(words.value(1).toInt());
                list->setRootIsDecorated(false);
                list->setUniformRowHeights(true);
                for (const QString& column : words.value(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
                    hiddenColumns << column.toInt();
            } else {
                QWidget* control = nullptr;
                if (kind == QLatin1String("QLabel")) {
                    auto* picture = new QLabel(client);
                    picture->setPixmap(SquarePicture(++pictures));
                    control = picture;
                } else if (kind == QLatin1String("QPlainTextEdit")) {
                    control = new QPlainTextEdit(client);
                } else if (kind == QLatin1String("QGroupBox")) {
                    control = new QGroupBox(client);
                } else {
                    auto* frame = new QFrame(client);
                    frame->setFrameShape(QFrame::StyledPanel);
                    control = frame;
                }
                control->setGeometry(inClient(t.place));
            }
        } else if (t.kind == QLatin1String("menu title")) {
            const QList<QAction*> titles = window.menuBar()->actions();
            for (QAction* title : titles)
                if (title->text().isEmpty()) {
                    title->setText(t.text);
                    break;
                }
        } else if (t.kind == QLatin1String("list caption")) {
            captions.append({t.place.x(), t.text});
        } else if (t.kind == QLatin1String("list cell")) {
            if (t.place.y() != rowTop)
                rows.append(QList<std::pair<int, QString>>());
            rowTop = t.place.y();
            rows.last().append({t.place.x(), t.text});
        } else if (t.kind == QLatin1String("status bar panel")) {
            auto* panel = new QLabel(t.text);
            panel->setFont(t.font);
            if (firstPanel) {
                window.statusBar()->addWidget(panel, 1);
            } else {
                panel->setFrameShape(QFrame::StyledPanel);
                panel->setAlignment(Qt::AlignCenter);
                window.statusBar()->addPermanentWidget(panel);
            }
            firstPanel = false;
        } else if (t.kind.endsWith(QLatin1String("button"))) {
            auto* button = new QPushButton(t.text, client);
            button->setGeometry(inClient(t.place));
            button->setFont(t.font);
        } else {
            TextLabel(t, inClient(t.place), client);
        }
    }
    if (list) {
        // The shown columns in their order take the captions; a cell is in the column whose caption
        // begins where it begins.
        QList<int> shownColumns;
        for (int c = 0; c < list->columnCount(); ++c)
            if (!hiddenColumns.contains(c))
                shownColumns << c;
        QStringList header(list->columnCount(), QString());
        for (qsizetype i = 0; i < captions.size() && i < shownColumns.size(); ++i)
            header[shownColumns[i]] = captions[i].second;
        list->setHeaderLabels(header);
        for (const auto& row : rows) {
            auto* item = new QTreeWidgetItem(list);
            for (const auto& [left, text] : row)
                for (qsizetype i = 0; i < captions.size() && i < shownColumns.size(); ++i)
                    if (captions[i].first == left)
                        item->setText(shownColumns[i], text);
            // The first column's check box and picture, as the device list shows them.
            item->setCheckState(0, Qt::Unchecked);
            item->setIcon(0, QIcon(SquarePicture(++pictures)));
        }
        for (int c = 0; c < list->columnCount(); ++c) {
            list->setColumnHidden(c, hiddenColumns.contains(c));
            list->resizeColumnToContents(c);
        }
    }
    window.show();
    QuitWhenExposed(&window);
    return app.exec();
}

/// The empty window of the main window's size (a figure to read), or the window with one label.
int RunWindowChild(int argc, char** argv, bool oneLabel)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(std::atoi(argv[2]), std::atoi(argv[3]));
    if (oneLabel) {
        auto* label = new QLabel(QStringLiteral("Tormelle 4720"), &window);
        label->move(20, 20);
    }
    window.show();
    QuitWhenExposed(&window);
    return app.exec();
}

QString g_self;
QStringList g_windowSize;  ///< the main window's width and height, as the children's arguments

double RunChild(const char* mode, const QStringList& more = {})
{
    QProcess child;
    child.setProgram(g_self);
    child.setArguments(QStringList{QString::fromLatin1(mode)} + more);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start();
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// What the gathering start found: the count of texts by kind and the controls, printed for the reader.
bool PrintTextCount(const QString& path)
{
    Shown shown;
    if (!ReadShown(path, &shown))
        return false;
    QMap<QString, int> kinds;
    QMap<QString, int> fonts;
    QStringList controls;
    int count = 0;
    for (const ShownText& t : shown.items) {
        if (t.kind == QLatin1String("control")) {
            controls << t.text;
            continue;
        }
        ++count;
        ++kinds[t.kind];
        ++fonts[t.font.family() + QLatin1Char(' ') + QString::number(t.font.pointSizeF())];
    }
    g_windowSize = {QString::number(shown.size.width()), QString::number(shown.size.height())};
    std::printf("main window at start: %d x %d pixels, %d texts:", shown.size.width(), shown.size.height(), count);
    for (auto k = kinds.cbegin(); k != kinds.cend(); ++k)
        std::printf(" %d %s%s", k.value(), qPrintable(k.key()), std::next(k) == kinds.cend() ? "" : ",");
    std::printf("; fonts:");
    for (auto f = fonts.cbegin(); f != fonts.cend(); ++f)
        std::printf(" %s pt (%d)", qPrintable(f.key()), f.value());
    std::printf("\ncontrols without text: %s\n", qPrintable(controls.join(QStringLiteral("; "))));
    std::fflush(stdout);
    return count > 0;
}

void BM_StartupToMainWindow(benchmark::State& state)
{
    std::vector<double> program;
    std::vector<double> texts;
    std::vector<double> window;
    std::vector<double> label;
    std::vector<double> widgets;
    for (auto _ : state) {
        const double p = RunChild(kChildProgram);
        const double t = RunChild(kChildTexts, {g_textsFile});
        const double w = RunChild(kChildWindow, g_windowSize);
        const double l = RunChild(kChildLabel, g_windowSize);
        const double c = RunChild(kChildWidgets, {g_textsFile});
        if (p < 0 || t < 0 || w < 0 || l < 0 || c < 0) {
            state.SkipWithError("a child process failed");
            tormelle::bench::ReportGoalNotMeasured("start-up to the main window", "<=", kGoal);
            return;
        }
        program.push_back(p);
        texts.push_back(t);
        window.push_back(w);
        label.push_back(l);
        widgets.push_back(c);
    }
    const double p = Median(program);
    const double t = Median(texts);
    state.counters["program_ms"] = p;
    state.counters["texts_ms"] = t;
    state.counters["window_ms"] = Median(window);
    state.counters["label_ms"] = Median(label);
    state.counters["widgets_ms"] = Median(widgets);
    state.counters["x_texts"] = p / t;
    state.counters["x_window"] = p / Median(window);
    state.counters["x_label"] = p / Median(label);
    state.counters["x_widgets"] = p / Median(widgets);
    // The figures to read, in words (no goal): the design's floor against the same baseline.
    std::printf("the same controls without the program: %.3g x the bare program showing the texts; the program: %.3g x "
                "those controls\n",
                Median(widgets) / t, p / Median(widgets));
    tormelle::bench::ReportGoal("start-up to the main window", p / t,
                                "x bare Qt program showing its texts", "<=", kGoal);
}
BENCHMARK(BM_StartupToMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

/// A settings folder with four Ethernet instruments, and a data root, for the program's children.
void PrepareSettings(const QString& root)
{
    QDir().mkpath(root + QStringLiteral("/settings"));
    QDir().mkpath(root + QStringLiteral("/data"));
    QDir().mkpath(root + QStringLiteral("/config"));
    QFile ini(root + QStringLiteral("/settings/Tormelle4720.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[INTERFACE]\r\nPort=-1\r\nIpPort=28364\r\nBroadcastAddress=127.255.255.255\r\n");
    QFile list(root + QStringLiteral("/settings/Devices4720.inf"));
    if (list.open(QIODevice::WriteOnly)) {
        for (int i = 1; i <= 4; ++i)
            list.write(QStringLiteral("[1000000%1]\r\nCaption=Press %1\r\nAddress=0\r\nIpAddress=127.0.0.%2\r\n"
                                      "Version=201203\r\nCalDate=01.01.2025\r\n")
                           .arg(i)
                           .arg(i + 1)
                           .toLatin1());
        list.write("[GROUPA]\r\nGroupActive=0\r\n");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], kChildProgram) == 0)
        return RunProgramChild(argc, argv, false);
    if (argc > 2 && std::strcmp(argv[1], kChildGather) == 0)
        return RunProgramChild(argc, argv, true);
    if (argc > 2 && std::strcmp(argv[1], kChildTexts) == 0)
        return RunTextsChild(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], kChildWidgets) == 0)
        return RunWidgetsChild(argc, argv);
    if (argc > 3 && std::strcmp(argv[1], kChildWindow) == 0)
        return RunWindowChild(argc, argv, false);
    if (argc > 3 && std::strcmp(argv[1], kChildLabel) == 0)
        return RunWindowChild(argc, argv, true);

    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    PrepareSettings(root.path());
    qputenv("TORMELLE_SETTINGS_DIR", (root.path() + QStringLiteral("/settings")).toLocal8Bit());
    qputenv("TORMELLE_DATA_ROOT", (root.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toLocal8Bit());

    // The first start writes what a first start writes (the default logo, the store); the texts are
    // gathered from it, and the timed starts find the folder as every later start does.
    g_textsFile = root.path() + QStringLiteral("/texts.tsv");
    if (RunChild(kChildGather, {g_textsFile}) < 0 || !PrintTextCount(g_textsFile)) {
        std::printf("the main window's texts could not be gathered\n");
        tormelle::bench::ReportGoalNotMeasured("start-up to the main window", "<=", kGoal);
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
