/*
 * Builds the controls that show the results of one measuring cycle, and holds the table model
 * behind the list of curve points. BuildCycleResultArea creates the tab pages, the cursor, result
 * and evaluation frames and the status bar under one window, giving the controls fixed names.
 * SetCycleResultAreaTexts later finds the captions by those names, so it needs a window that has
 * been built first. The value boxes, pictures and points start empty or hidden and are filled from
 * outside. A renamed control must be renamed in the text tables here as well.
 */
#include "curveview/CycleResultArea.h"

#include "graph/CWNumEdit.h"
#include "curveview/EvaluationIcons.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modText.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

namespace tormelle {

// Replaces the whole curve at once. The number of x values decides the number of rows; y is cut or
// filled with zeros to match, so three x values and two y values give a third row with y 0.
void MeasValuesModel::setPoints(std::vector<float> x, std::vector<float> y, QString unitX, QString unitY,
                                bool timeCurve)
{
    // Every change to the row count has to lie between the begin and end of the reset, or attached
    // views would keep indexes to rows that are gone.
    beginResetModel();
    m_x = std::move(x);
    m_y = std::move(y);
    // data() checks the row against m_x only and then reads m_y with it, so both must have the
    // same length.
    m_y.resize(m_x.size());
    m_unitX = std::move(unitX);
    m_unitY = std::move(unitY);
    m_timeCurve = timeCurve;
    endResetModel();
}

// Goes through setPoints so that the views are told of the reset. The column titles stay.
void MeasValuesModel::clear() { setPoints({}, {}, {}, {}, false); }

int MeasValuesModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children: the model is a flat table even though
    // a tree view shows it.
    return parent.isValid() ? 0 : static_cast<int>(m_x.size());
}

int MeasValuesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

// Gives the text of a cell: column 1 the point's number counted from 1, column 2 the x value and
// column 3 the y value, each with its unit. Column 0 stays empty. Other roles and rows beyond the
// end give an empty QVariant; isValid() already rules out negative rows, so the cast below cannot
// wrap.
QVariant MeasValuesModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const auto row = static_cast<size_t>(index.row());
    switch (index.column()) {
    case 1:
        return QString::number(index.row() + 1);
    case 2:
        // The time flag is passed for x alone, because in a time curve x is the axis that carries
        // the time; y is formatted the same way for both kinds of curve.
        return fkt_FormatStr(SngToLocaleStr(m_x[row]), m_timeCurve) + QLatin1Char(' ') + m_unitX;
    case 3:
        return fkt_FormatStr(SngToLocaleStr(m_y[row]), false) + QLatin1Char(' ') + m_unitY;
    default:
        return QString();
    }
}

QVariant MeasValuesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    // A section without a title gives an empty text, so the header may be asked before setTitles
    // has run or after it was given a short list.
    return section >= 0 && section < m_titles.size() ? m_titles[section] : QString();
}

void MeasValuesModel::setTitles(const QStringList& titles)
{
    m_titles = titles;
    // Announces the header of all four columns and no reset, so the rows and the selection in a
    // view survive a change of titles.
    emit headerDataChanged(Qt::Horizontal, 0, 3);
}

namespace {

// Edge length in pixels of the result pictures. It also fixes the height that the evaluations
// frame reserves for them, so the two stay in step.
constexpr int kIconSize = 20;

using controls::Named;

// Read-only rather than disabled: the user cannot change a result but can still select and copy
// it.
QLineEdit* Box(QWidget* parent, const char* name)
{
    auto* box = Named(new QLineEdit(parent), name);
    box->setReadOnly(true);
    return box;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text = {})
{
    return Named(new QLabel(text, parent), name);
}

// A result picture starts hidden. Pictures for different results often share one grid cell, so
// whoever shows one has to hide the others, or they would lie on top of each other.
QLabel* Picture(QWidget* parent, const char* name, EvaluationIcon kind)
{
    QLabel* picture = Label(parent, name);
    picture->setPixmap(EvaluationResultIcon(kind, kIconSize));
    picture->setFixedSize(kIconSize, kIconSize);
    picture->setVisible(false);
    return picture;
}

QGroupBox* Frame(QWidget* parent, const char* name) { return Named(new QGroupBox(parent), name); }

/// A grid of read-only boxes, one row per entry from column 1; column 0 holds the row's caption label
/// (nullptr: none).
void BoxRows(QGroupBox* frame, QGridLayout* grid, int firstRow,
             std::initializer_list<std::pair<const char*, std::initializer_list<const char*>>> rows)
{
    // An entry with caption "labXmin" and two boxes in row 0 puts the label at column 0 and the
    // boxes at columns 1 and 2. Each entry takes one row, and a caller that adds rows of its own
    // must count them.
    int row = firstRow;
    for (const auto& [caption, boxes] : rows) {
        if (caption != nullptr)
            grid->addWidget(Label(frame, caption), row, 0);
        int column = 1;
        for (const char* name : boxes)
            grid->addWidget(Box(frame, name), row, column++);
        // A box alone in its row (a counter, a serial) takes the room of the row's two columns.
        if (boxes.size() == 1) {
            // Taking an item out of the grid does not delete it, so the same item goes back in
            // with a width of two columns. It has to be removed first, as otherwise the grid would
            // hold it twice.
            QLayoutItem* only = grid->itemAtPosition(row, 1);
            grid->removeItem(only);
            grid->addItem(only, row, 1, 1, 2);
        }
        ++row;
    }
}

QWidget* GeneralPage(QTabWidget* tabs)
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    QGroupBox* data = Frame(page, "fraCurveData");
    auto* grid = new QGridLayout(data);
    BoxRows(data, grid, 0,
            {{"labXmin", {"txtXminX", "txtXminY"}},
             {"labXmax", {"txtXmaxX", "txtXmaxY"}},
             {"labYmin", {"txtYminX", "txtYminY"}},
             {"labYmax", {"txtYmaxX", "txtYmaxY"}},
             {"labStart", {"txtStartX", "txtStartY"}},
             {"labEnd", {"txtEndX", "txtEndY"}},
             {"labIndex", {"txtIndex"}},
             {"labResultNIO", {"txtResultNIO"}}});
    // The eight entries above fill rows 0 to 7, so these two labels follow in rows 8 and 9 across
    // all three columns. A further entry above would have to move them down.
    grid->addWidget(Label(data, "labOver"), 8, 0, 1, 3);
    grid->addWidget(Label(data, "labMesswerteUeberlauf"), 9, 0, 1, 3);
    layout->addWidget(data);
    QGroupBox* program = Frame(page, "fraProgram");
    (new QVBoxLayout(program))->addWidget(Label(program, "labProgramInfo"));
    layout->addWidget(program);
    layout->addStretch();
    return page;
}

QWidget* WindowsPage(QTabWidget* tabs)
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    // A bare tab bar has no pages of its own: the two frames below exist once and serve all three
    // tabs, so a change of tab means refilling their boxes.
    auto* strip = Named(new QTabBar(page), "tabWindows");
    for (const char* caption : {" 1", " 2", " 3"})
        strip->addTab(QLatin1String(caption));
    layout->addWidget(strip);
    QGroupBox* setting = Frame(page, "fraWindowSetting");
    auto* settingGrid = new QGridLayout(setting);
    BoxRows(setting, settingGrid, 0,
            {{"labSettingLimitMin", {"txtSettingLimitMinX", "txtSettingLimitMinY"}},
             {"LabSettingLimitMax", {"txtSettingLimitMaxX", "txtSettingLimitMaxY"}},
             {"labSettingEntryExit", {"txtSettingEntry", "txtSettingExit"}}});
    layout->addWidget(setting);
    QGroupBox* results = Frame(page, "fraWindowResults");
    auto* resultGrid = new QGridLayout(results);
    BoxRows(results, resultGrid, 0,
            {{"labResultEntry", {"txtResultEntryX", "txtResultEntryY"}},
             {"labResultExit", {"txtResultExitX", "txtResultExitY"}},
             {"labResultBlockValue", {"txtResultBlockValueX", "txtResultBlockValueY"}},
             {"labResultMinimum", {"txtResultMiniumX", "txtResultMiniumY"}},
             {"labResultMaximum", {"txtResultMaxiumX", "txtResultMaxiumY"}}});
    // Placed by hand in row 5, after the five entries in rows 0 to 4. BoxRows would stretch a lone
    // box over two columns, while this one keeps to column 1.
    resultGrid->addWidget(Label(results, "labWindowStatistic"), 5, 0);
    resultGrid->addWidget(Box(results, "txtWindowStatistic"), 5, 1);
    layout->addWidget(results);
    layout->addStretch();
    return page;
}

QWidget* ValuesPage(QTabWidget* tabs)
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    QGroupBox* frame = Frame(page, "fraCurveValues");
    auto* inner = new QVBoxLayout(frame);
    auto* list = Named(new QTreeView(frame), "lvwMeasValues");
    list->setRootIsDecorated(false);
    // Every cell is a single line of text, so the view may take one row's height for all and need
    // not measure each point of a long curve.
    list->setUniformRowHeights(true);
    // A view does not own the model it is given, so the list is made the model's parent and
    // deletes it in the end.
    list->setModel(new MeasValuesModel(list));
    // Hides the empty first column. This has to follow setModel, because the header has no
    // sections to hide before that.
    list->setColumnHidden(0, true);
    inner->addWidget(list);
    inner->addWidget(Label(frame, "lblAnzahlMess"));
    layout->addWidget(frame);
    return page;
}

// A horizontal rule that starts hidden and takes no room in its layout until it is shown.
QFrame* Line(QWidget* parent, const char* name)
{
    auto* line = Named(new QFrame(parent), name);
    line->setFrameShape(QFrame::HLine);
    line->setVisible(false);
    return line;
}

QWidget* EnvelopePage(QTabWidget* tabs)
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    QGroupBox* envelope = Frame(page, "fraEnvelopeValues");
    auto* grid = new QGridLayout(envelope);
    grid->addWidget(Named(new QCheckBox(envelope), "chkHkCurveOn"), 0, 0, 1, 3);
    grid->addWidget(Label(envelope, "labHergLab"), 1, 0);
    grid->addWidget(Box(envelope, "txtHerg"), 1, 1);
    // This picture and the next share one cell; at most one of them is meant to show.
    grid->addWidget(Picture(envelope, "picEnvelopeIO", EvaluationIcon::Io), 1, 2);
    grid->addWidget(Picture(envelope, "picEnvelopeNIO", EvaluationIcon::Nio), 1, 2);
    grid->addWidget(Label(envelope, "labHstxLab"), 2, 0);
    grid->addWidget(Box(envelope, "txtHstx"), 2, 1);
    grid->addWidget(Label(envelope, "labHnioLab"), 3, 0);
    grid->addWidget(Box(envelope, "txtHnioX"), 3, 1);
    grid->addWidget(Box(envelope, "txtHnioY"), 3, 2);
    grid->addWidget(Label(envelope, "labClinchState"), 4, 0, 1, 3);
    layout->addWidget(envelope);
    QGroupBox* trend = Frame(page, "fraTrendValues");
    auto* trendGrid = new QGridLayout(trend);
    trendGrid->addWidget(Named(new QCheckBox(trend), "chkTrendCurveOn"), 0, 0, 1, 3);
    trendGrid->addWidget(Label(trend, "labTstxLab"), 1, 0);
    trendGrid->addWidget(Box(trend, "txtTstx"), 1, 1);
    trendGrid->addWidget(Label(trend, "labTnioLab"), 2, 0);
    trendGrid->addWidget(Box(trend, "txtTnioX"), 2, 1);
    trendGrid->addWidget(Box(trend, "txtTnioY"), 2, 2);
    trendGrid->addWidget(Label(trend, "labTgrz"), 3, 0);
    trendGrid->addWidget(Box(trend, "txtTgrz"), 3, 1, 1, 2);
    // The two rules in rows 4 and 6 enclose the warning label and its picture in row 5. Rules and
    // picture start hidden and the label starts without text, so the group is blank until a
    // warning is set.
    trendGrid->addWidget(Line(trend, "linTrendGrenze"), 4, 0, 1, 3);
    trendGrid->addWidget(Label(trend, "labTrendGrenzeLab"), 5, 0, 1, 2);
    trendGrid->addWidget(Picture(trend, "imgTrend", EvaluationIcon::TrendWarn), 5, 2);
    trendGrid->addWidget(Line(trend, "linTrendGrenze1"), 6, 0, 1, 3);
    layout->addWidget(trend);
    layout->addStretch();
    return page;
}

QWidget* ClinchPage(QTabWidget* tabs)
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    QGroupBox* settings = Frame(page, "fraRbdSettings");
    auto* grid = new QGridLayout(settings);
    // Column heads of the limits, then per function its limits and, under the value heads, its
    // measured value and threshold.
    int column = 1;
    // The heads stand in columns 1 to 4, the same columns in which BoxRows places the four limit
    // boxes of a row.
    for (const char* head : {"labLimitMin", "labWarnLimitMin", "labWarnLimitMax", "labLimitMax"})
        grid->addWidget(Label(settings, head), 0, column++);
    BoxRows(settings, grid, 1, {{"labRbdEinstellungen", {"txtRbgrMin", "txtRbgrWarnMin", "txtRbgrWarnMax", "txtRbgrMax"}}});
    grid->addWidget(Label(settings, "labValue"), 2, 1);
    grid->addWidget(Label(settings, "labThreshold"), 2, 2);
    // A second call is needed because the value heads take row 2 between the entries. Rows 3 and 5
    // have no caption; their two boxes fall under the value and threshold heads in columns 1 and
    // 2, while row 4 holds four limits again.
    BoxRows(settings, grid, 3,
            {{nullptr, {"txtRbwe", "txtRbys"}},
             {"labBpdEinstellungen", {"txtBpgrMin", "txtBpgrWarnMin", "txtBpgrWarnMax", "txtBpgrMax"}},
             {nullptr, {"txtBpwe", "txtBpys"}}});
    layout->addWidget(settings);
    QGroupBox* results = Frame(page, "fraRbdResults");
    auto* resultGrid = new QGridLayout(results);
    resultGrid->addWidget(Label(results, "labRbdEvaluation"), 0, 1);
    resultGrid->addWidget(Label(results, "labRbdErgebnisse"), 1, 0);
    resultGrid->addWidget(Label(results, "labBpdErgebnisse"), 2, 0);
    resultGrid->addWidget(Box(results, "txtRbdErgebnis"), 1, 1);
    resultGrid->addWidget(Picture(results, "picRbdIo", EvaluationIcon::Io), 1, 2);
    resultGrid->addWidget(Picture(results, "picRbdIow", EvaluationIcon::Iow), 1, 2);
    resultGrid->addWidget(Picture(results, "picRbdNio", EvaluationIcon::Nio), 1, 2);
    resultGrid->addWidget(Box(results, "txtBpdErgebnis"), 2, 1);
    resultGrid->addWidget(Picture(results, "picBpdIo", EvaluationIcon::Io), 2, 2);
    resultGrid->addWidget(Picture(results, "picBpdIow", EvaluationIcon::Iow), 2, 2);
    resultGrid->addWidget(Picture(results, "picBpdNio", EvaluationIcon::Nio), 2, 2);
    resultGrid->addWidget(Label(results, "labRbdStatistic"), 3, 0);
    resultGrid->addWidget(Box(results, "txtRbdDstx"), 3, 1);
    // Has no label of its own: the caption in row 3 stands above it for both statistic boxes.
    resultGrid->addWidget(Box(results, "txtBpdDstx"), 4, 1);
    layout->addWidget(results);
    layout->addStretch();
    return page;
}

QWidget* ExtrasPage(QTabWidget* tabs)
{
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    for (const char* name : {"chkRefCurveOn", "chkRefMinMaxCurveOn"}) {
        auto* box = Named(new QCheckBox(page), name);
        // Both boxes start hidden and disabled, so code that offers them has to undo both
        // settings. They also get no caption in this page or in SetCycleResultAreaTexts.
        box->setVisible(false);
        box->setEnabled(false);
        layout->addWidget(box);
    }
    layout->addStretch();
    return page;
}

QGroupBox* CursorFrame(QWidget* window)
{
    QGroupBox* frame = Frame(window, "fraCursors");
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(0);
    const char* const names[3][2] = {{"txtRefX", "txtRefY"}, {"txtPosX", "txtPosY"}, {"txtDistX", "txtDistY"}};
    const char* const captions[3][2] = {
        {"labRefPointX", "labRefPointY"}, {"labPosX", "labPosY"}, {"labDiffX", "labDiffY"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column) {
            // Each pair takes two grid rows, the captions above their fields: the distance pair,
            // row 2, lands in grid rows 4 and 5. The two name tables must keep the same order,
            // since one index reads both.
            grid->addWidget(Label(frame, captions[row][column]), 2 * row, column);
            auto* field = Named(new CWNumEdit(frame), names[row][column]);
            field->setMode(kNumEditDisplay);
            grid->addWidget(field, 2 * row + 1, column);
        }
    return frame;
}

// The three pictures stand side by side, and as hidden ones take no room, the one shown appears at
// the left edge. Showing the frame does not bring out the pictures, because each was hidden on its
// own.
QGroupBox* ResultFrame(QWidget* window)
{
    QGroupBox* frame = Frame(window, "fraResult");
    auto* row = new QHBoxLayout(frame);
    row->addWidget(Picture(frame, "picIO", EvaluationIcon::Io));
    row->addWidget(Picture(frame, "picIOW", EvaluationIcon::Iow));
    row->addWidget(Picture(frame, "picNIO", EvaluationIcon::Nio));
    row->addWidget(Label(frame, "labResult"));
    row->addWidget(Box(frame, "txtResult"));
    row->addWidget(Label(frame, "labTrendResult"));
    row->addStretch();
    frame->setVisible(false);
    return frame;
}

QGroupBox* EvaluationsFrame(QWidget* window)
{
    QGroupBox* frame = Frame(window, "fraBewertungen");
    auto* grid = new QGridLayout(frame);
    // One evaluation, laid out as a column of the grid: its name on top, its pictures in the
    // middle and its value below. The number of pictures varies, from one for the trend, which
    // knows only a warning, to three where a result can also be a warning between Io and Nio.
    struct Row {
        const char* nameLabel;
        const char* valueLabel;
        std::vector<std::pair<const char*, EvaluationIcon>> pictures;
    };
    const Row rows[] = {
        {"labBewertungGesamt", "labBewertungGesamtWert",
         {{"picBewertungGesamtIo", EvaluationIcon::Io},
          {"picBewertungGesamtIow", EvaluationIcon::Iow},
          {"picBewertungGesamtNio", EvaluationIcon::Nio}}},
        {"labBewertungFenster1", "labBewertungFenster1Wert",
         {{"picBewertungFenster1Io", EvaluationIcon::Io}, {"picBewertungFenster1Nio", EvaluationIcon::Nio}}},
        {"labBewertungFenster2", "labBewertungFenster2Wert",
         {{"picBewertungFenster2Io", EvaluationIcon::Io}, {"picBewertungFenster2Nio", EvaluationIcon::Nio}}},
        {"labBewertungFenster3", "labBewertungFenster3Wert",
         {{"picBewertungFenster3Io", EvaluationIcon::Io}, {"picBewertungFenster3Nio", EvaluationIcon::Nio}}},
        {"labBewertungEnvelope", "labBewertungEnvelopeWert",
         {{"picBewertungEnvelopeIo", EvaluationIcon::Io}, {"picBewertungEnvelopeNio", EvaluationIcon::Nio}}},
        {"labBewertungTrend", "labBewertungTrendWert", {{"picBewertungTrendWarn", EvaluationIcon::TrendWarn}}},
        {"labBewertungRbd", "labBewertungRbdWert",
         {{"picBewertungRbdIo", EvaluationIcon::Io},
          {"picBewertungRbdIow", EvaluationIcon::Iow},
          {"picBewertungRbdNio", EvaluationIcon::Nio}}},
        {"labBewertungBpd", "labBewertungBpdWert",
         {{"picBewertungBpdIo", EvaluationIcon::Io},
          {"picBewertungBpdIow", EvaluationIcon::Iow},
          {"picBewertungBpdNio", EvaluationIcon::Nio}}},
    };
    int column = 0;
    for (const Row& row : rows) {
        grid->addWidget(Label(frame, row.nameLabel), 0, column);
        for (const auto& [name, kind] : row.pictures)
            grid->addWidget(Picture(frame, name, kind), 1, column);  // one shows at a time
        grid->addWidget(Label(frame, row.valueLabel), 2, column);
        ++column;
    }
    // The row of pictures keeps their room also while none shows, so that the frame needs as much
    // before a cycle's results as with them.
    grid->setRowMinimumHeight(1, kIconSize);
    frame->setVisible(false);
    return frame;
}

}  // namespace

// Creates every control as a child of the window, which therefore owns and deletes them; the
// returned pointers are valid only as long as it lives. The frames, the tabs and the status bar
// are put into no layout here, so the caller arranges them.
CycleResultArea BuildCycleResultArea(QWidget* window)
{
    auto* smileys = Named(new ImageList(window), "ilstSmiley");
    // The order of adding fixes the place in the list: Io comes first, Nio second. Code that picks
    // an image by its position depends on it.
    smileys->add(EvaluationResultIcon(EvaluationIcon::Io, 16));
    smileys->add(EvaluationResultIcon(EvaluationIcon::Nio, 16));

    CycleResultArea area;
    area.tabs = Named(new QTabWidget(window), "SSTab1");
    // The order of these calls fixes the tab indexes, from 0 for the general page to 5 for the
    // extras. The titles are empty and SetCycleResultAreaTexts does not fill them either.
    area.tabs->addTab(GeneralPage(area.tabs), QString());
    area.tabs->addTab(WindowsPage(area.tabs), QString());
    area.tabs->addTab(ValuesPage(area.tabs), QString());
    area.tabs->addTab(EnvelopePage(area.tabs), QString());
    area.tabs->addTab(ClinchPage(area.tabs), QString());
    area.tabs->addTab(ExtrasPage(area.tabs), QString());
    area.cursors = CursorFrame(window);
    area.result = ResultFrame(window);
    area.evaluations = EvaluationsFrame(window);
    area.statusBar = Named(new QStatusBar(window), "sbStatusBar");
    area.statusBar->setSizeGripEnabled(false);
    return area;
}

// Writes the captions from the text table. It only overwrites texts, so it can be run again when
// the table has changed. Each name must belong to an existing control of the type asked for, and
// upper and lower case count, as in "LabSettingLimitMax".
void SetCycleResultAreaTexts(QWidget* window)
{
    const struct {
        const char* name;
        int text;
    } frames[] = {
        {"fraWindowSetting", 6462},  {"fraCurveData", 3506},   {"fraEnvelopeValues", 6539},
        {"fraTrendValues", 6540},    {"fraWindowResults", 6465}, {"fraCurveValues", 6508},
        {"fraRbdSettings", 6462},    {"fraRbdResults", 6541},  {"fraBewertungen", 6558},
    };
    for (const auto& f : frames)
        FormControl<QGroupBox>(window, QString::fromLatin1(f.name))->setTitle(fkt_SystemGetText(f.text));
    const struct {
        const char* name;
        int text;
    } labels[] = {
        {"labXmin", 6450},            {"labXmax", 6451},             {"labYmin", 6452},
        {"labYmax", 6453},            {"labStart", 6454},            {"labEnd", 6455},
        {"labIndex", 6537},           {"labResultNIO", 6538},        {"labSettingEntryExit", 6461},
        {"labSettingLimitMin", 6457}, {"LabSettingLimitMax", 6458},  {"labResultEntry", 6464},
        {"labResultExit", 6466},      {"labResultBlockValue", 6468}, {"labResultMinimum", 6459},
        {"labResultMaximum", 6460},   {"labWindowStatistic", 6546},  {"labRbdStatistic", 6546},
        {"labRbdEvaluation", 6465},   {"labTgrz", 6527},             {"labRbdEinstellungen", 5703},
        {"labRbdErgebnisse", 5703},   {"labBpdEinstellungen", 5704}, {"labBpdErgebnisse", 5704},
        {"labLimitMin", 5708},        {"labLimitMax", 5709},         {"labWarnLimitMin", 5710},
        {"labWarnLimitMax", 5711},    {"labHergLab", 6541},          {"labValue", 5706},
        {"labThreshold", 5713},       {"labHnioLab", 6542},          {"labTnioLab", 6542},
        {"labHstxLab", 6543},         {"labTstxLab", 6543},
    };
    for (const auto& l : labels)
        FormControl<QLabel>(window, QString::fromLatin1(l.name))->setText(fkt_SystemGetText(l.text));
    FormControl<QCheckBox>(window, QStringLiteral("chkHkCurveOn"))->setText(fkt_SystemGetText(2207));
    FormControl<QCheckBox>(window, QStringLiteral("chkTrendCurveOn"))->setText(fkt_SystemGetText(2211));
    // For n = 2 this sets labBewertungFenster2 to text 6559 followed by " 2:". The number is
    // filled into the short suffix before the two are joined, so a percent sign in the table's
    // text is left alone.
    for (int n = 1; n <= 3; ++n)
        FormControl<QLabel>(window, QStringLiteral("labBewertungFenster%1").arg(n))
            ->setText(fkt_SystemGetText(6559) + QStringLiteral(" %1:").arg(n));
    const struct {
        const char* name;
        int text;
    } evaluations[] = {{"labBewertungEnvelope", 3532}, {"labBewertungTrend", 2311}, {"labBewertungRbd", 5703},
                       {"labBewertungBpd", 5704}};
    // The colon is added here because the table's texts serve elsewhere without one: 5703 is also
    // the plain caption of labRbdEinstellungen.
    for (const auto& e : evaluations)
        FormControl<QLabel>(window, QString::fromLatin1(e.name))->setText(fkt_SystemGetText(e.text) + QLatin1Char(':'));
}

}  // namespace tormelle
