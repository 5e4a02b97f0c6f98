/*
 * Fills the visible parts of the measurement window: transfer pictures, station details, clinch
 * pages, action list, graph captions, group results and the overview charts. Most of it is read
 * from the station list's columns and from the station state, which are addressed differently:
 * list rows, tabs and graphs count from 1 here, while station state arrays count from 0.
 * sub_MeasShowStationDetails goes on to sub_MeasShowRbdBpdDetails for the same row, and both
 * transfer functions work through setTransferMarks. The form remembers what was last shown
 * (bytDetailsStation, the icon numbers, captionColorProperty), so that unchanged parts need not be
 * set again.
 */
#include "measwindow/modMeasDisplay.h"

#include "devices/modDataStatistic.h"
#include "devices/modDeviceTable.h"
#include "devices/modStatisticCharts.h"
#include "graph/CStatChart.h"
#include "graph/CWColor.h"
#include "graph/CWGraph.h"
#include "cycledata/modMeasDataBits.h"
#include "curveview/EvaluationIcons.h"
#include "measwindow/frmMeas.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modEventPasses.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStatusBar>
#include <QStringBuilder>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <cmath>

namespace tormelle {

namespace {

constexpr int kIconPixels = 16;
// Colour numbers carry red in the lowest byte, so 255 is pure red.
constexpr int32_t kRed = 255;
constexpr int32_t kBlack = 0;
constexpr int kGroupResultLimit = 65536;
// Positions of the two clinch pages in tabDetails, counted from 0; they must follow any change in
// the order of its pages.
constexpr int kRbdPage = 7;
constexpr int kBpdPage = 8;
constexpr int32_t kClinchMarks = kDataClinchSettings | kDataClinchResults;

/// Row `row` (from 1) of the station list; a row that does not exist raises run-time error 9.
QTreeWidgetItem* stationRow(frmMeas& form, int row)
{
    QTreeWidgetItem* item = form.lvwDeviceList->topLevelItem(row - 1);
    if (!item)
        RaiseRuntimeError(kErrSubscript);
    return item;
}

// The range is checked before indexing because the array access itself checks nothing; a bad row
// raises the same error as in stationRow.
CWGraph* stationGraph(frmMeas& form, int row)
{
    if (row < 1 || row > frmMeas::kStations)
        RaiseRuntimeError(kErrSubscript);
    return form.graph[static_cast<size_t>(row - 1)];
}

// The picture is drawn the first time the label becomes visible and then kept. `kind` is ignored
// after that, so a label must stay with one kind.
void showPicture(QLabel* picture, bool visible, EvaluationIcon kind)
{
    if (visible && picture->pixmap().isNull())
        picture->setPixmap(EvaluationResultIcon(kind, 32));
    picture->setVisible(visible);
}

/// The numeric characters of a blank-separated field of a text.
QString numericField(const QString& text, int field)
{
    // For a text like "480 of 500", field 1 yields 480 and field 3 yields 500.
    return fkt_FormatFilterOnlyNumericValue(fkt_FormatExtractSpecParameter(text, field, false, QStringLiteral(" ")));
}

/// A number on screen with the locale's decimal separator.
QString screenNumber(QString text) { return text.replace(QLatin1Char('.'), LocaleDecimalSep()); }

// Three decimals whatever the value: 1.23456 becomes 1.235, or 1,235 where the locale uses a
// comma.
QString fixed3(float value) { return screenNumber(QString::number(static_cast<double>(value), 'f', 3)); }

/// One clinch frame: prefix "labRbd" or "labBpd", its three pictures, the values of the station.
struct ClinchFrame {
    const char* prefix;
    // Order IO, IOW, NIO, matching the `words` array in fillClinchFrame that is walked with the
    // same index.
    std::array<const char*, 3> pictures;
    QString word;
    // Only "1" lets the measured value, minimum and maximum appear.
    QString valueFlag;
    float value, minimum, maximum, stdDev, cpk;
};

// One routine serves both thicknesses by joining the prefix to a fixed label name, such as
// "labRbd" and "MinimumWert". A missing label raises an error, whereas a missing picture is passed
// over.
void fillClinchFrame(frmMeas& form, const ClinchFrame& c, const QString& unit)
{
    auto label = [&](const char* name) {
        auto* l = form.findChild<QLabel*>(QLatin1String(c.prefix) + QLatin1String(name));
        if (!l)
            RaiseRuntimeError(kErrInvalidCall);
        return l;
    };
    const QString withUnit = QLatin1Char(' ') + unit;
    // Standard deviation and Cpk are written without regard to the validity test below, which
    // governs just the measured value, minimum and maximum.
    label("StandardabweichungWert")->setText(fixed3(c.stdDev) + withUnit);
    label("CpkWert")->setText(fixed3(c.cpk));
    // Both the word and the flag must agree. A NIO result therefore shows "-" in the three value
    // fields even when its flag is "1".
    const bool valid = (c.word == QLatin1String("IO") || c.word == QLatin1String("IOW") || c.word == QLatin1String("AUS"))
                       && c.valueFlag == QLatin1String("1");
    label("MesswertWert")->setText(valid ? screenNumber(SngToStr(c.value)) + withUnit : QStringLiteral("-"));
    label("MinimumWert")->setText(valid ? screenNumber(SngToStr(c.minimum)) + withUnit : QStringLiteral("-"));
    label("MaximumWert")->setText(valid ? screenNumber(SngToStr(c.maximum)) + withUnit : QStringLiteral("-"));
    label("BewertungWert")->setText(fkt_FormatConvertExpressionToEnglish(c.word));
    // Words are compared whole, so IOW does not also light the IO picture, and AUS matches none
    // and leaves all three hidden.
    const std::array<std::pair<QString, EvaluationIcon>, 3> words{
        {{QStringLiteral("IO"), EvaluationIcon::Io},
         {QStringLiteral("IOW"), EvaluationIcon::Iow},
         {QStringLiteral("NIO"), EvaluationIcon::Nio}}};
    for (size_t i = 0; i < words.size(); ++i)
        if (auto* picture = form.findChild<QLabel*>(QLatin1String(c.pictures[i])))
            showPicture(picture, c.word == words[i].first, words[i].second);
}

// Draws on a transparent square of 16 by 16 pixels. Numbers 1 and 2 share one shape, in colour and
// in grey; a number without a case leaves the square empty.
QPixmap drawStateIcon(int number)
{
    QPixmap pixmap(kIconPixels, kIconPixels);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (number) {
    case 1:
    case 2: {
        // An instrument: a case with a display that shows a curve.
        const QColor body = number == 1 ? QColor(70, 90, 140) : QColor(160, 160, 160);
        const QColor screen = number == 1 ? QColor(200, 240, 200) : QColor(225, 225, 225);
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawRoundedRect(QRectF(1, 2, 14, 12), 2, 2);
        p.setBrush(screen);
        p.drawRect(QRectF(3, 4, 10, 6));
        p.setPen(QPen(number == 1 ? QColor(0, 120, 0) : QColor(120, 120, 120), 1));
        QPainterPath curve(QPointF(3.5, 9.5));
        curve.cubicTo(QPointF(6, 3), QPointF(9, 10), QPointF(12.5, 5));
        // Without this the curve's path would be filled with the display colour still set as
        // brush.
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
        break;
    }
    case 3: {
        // Two opposed arrows: data on its way.
        p.setPen(QPen(QColor(0, 90, 200), 1.5));
        p.drawLine(QPointF(2, 5), QPointF(13, 5));
        p.drawLine(QPointF(13, 5), QPointF(10, 2));
        p.drawLine(QPointF(3, 11), QPointF(14, 11));
        p.drawLine(QPointF(3, 11), QPointF(6, 14));
        break;
    }
    case 4: {
        // A pointer triangle.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 30));
        p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)}));
        break;
    }
    default:
        break;
    }
    return pixmap;
}

}  // namespace

// Numbers outside 1 to 4 give a null icon, which DeviceStateMarkIcon turns into its blank one; the
// test also guards the array index below.
QIcon DeviceStateIcon(int number)
{
    if (number < 1 || number > 4)
        return {};
    // Each icon is drawn at its first request and then shared by all rows and tabs. The cache has
    // no lock and holds pixmaps, so it belongs to the GUI thread.
    static std::array<QIcon, 4> icons;
    QIcon& icon = icons[static_cast<size_t>(number - 1)];
    if (icon.isNull())
        icon = QIcon(drawStateIcon(number));
    return icon;
}

QIcon DeviceStateMarkIcon(int number)
{
    // A clear picture of the same size stands for "no image": a tab whose picture comes or goes keeps
    // its width, so the strip is not laid out anew (and no caption measured again) for it, and a row
    // keeps its height and the place of its text.
    static const QIcon blank = [] {
        QPixmap pixmap(kIconPixels, kIconPixels);
        pixmap.fill(Qt::transparent);
        return QIcon(pixmap);
    }();
    const QIcon icon = DeviceStateIcon(number);
    return icon.isNull() ? blank : icon;
}

namespace {

/// The marks of sub_MeasSetTransferState; `except` (a station from 0, -1 none) is passed over when
/// every station is marked. True when any picture changed.
bool setTransferMarks(frmMeas& form, int16_t station, uint8_t state, int16_t except)
{
    // Compares hidden with wanted visible, so equal values mean a change: hidden and wanted is
    // true == true. It has to be read before the next line alters the state.
    bool changed = form.imgDatenuebertragung->isHidden() == (state == 2 || state == 3);
    form.setTransferPicture(state == 2 || state == 3);
    QTreeWidget* list = form.lvwDeviceList;
    QTreeWidgetItem* selected = list->currentItem();
    // Only what changes is set: a fetched cycle changes its station's tab and row, and a
    // picture set again would redraw (and a row's, measure) for nothing.
    auto setRowIcon = [&](int row, int image) {
        QTreeWidgetItem* item = stationRow(form, row);
        // The role stores the number of the picture on show, since two QIcon objects cannot be
        // compared by content. An item without a number yet is set even for image 0, which gives
        // it the blank icon.
        const QVariant shown = item->data(0, kListIconRole);
        if (shown.isValid() && shown.toInt() == image)
            return;
        item->setIcon(0, DeviceStateMarkIcon(image));
        item->setData(0, kListIconRole, image);
        changed = true;
    };
    QTabBar* tabs = form.tabDevice;
    auto setTabImage = [&](int tab, int image) {
        // Tabs are numbered from 1 here and from 0 in QTabBar, hence the -1 in the calls below.
        if (tab < 1 || tab > tabs->count())
            RaiseRuntimeError(kErrSubscript);
        const QVariant shown = tabs->tabData(tab - 1);
        if (shown.isValid() && shown.toInt() == image)
            return;
        tabs->setTabIcon(tab - 1, DeviceStateMarkIcon(image));
        tabs->setTabData(tab - 1, image);
        changed = true;
    };
    if (station < 0) {
        const int rows = list->topLevelItemCount();
        const int current = tabs->currentIndex() + 1;
        for (int a = 1; a <= rows; ++a) {
            // `except` counts from 0 and `a` from 1. The value -1 gives 0, which no row has, so
            // nothing is passed over.
            if (a == except + 1)
                continue;
            // The current tab gets the pointer (4) instead of the state, and its list row keeps
            // the picture it has. The other tabs go blank while their rows take the state.
            if (current == a) {
                setTabImage(a, 4);
            } else {
                setTabImage(a, 0);
                setRowIcon(a, state);
            }
        }
    } else {
        setTabImage(station + 1, state);
        setRowIcon(station + 1, state);
    }
    // Puts the selection back if it moved and scrolls it into view, also when no picture changed.
    if (selected) {
        if (list->currentItem() != selected)
            list->setCurrentItem(selected);
        list->scrollToItem(selected);
    }
    return changed;
}

}  // namespace

// A negative station marks all of them. Errors raised while marking, such as a station without a
// tab, are caught by the silent trap and do not reach the caller.
void sub_MeasSetTransferState(frmMeas& form, int16_t station, uint8_t state)
{
    TrapErrors(
        "sub_MeasSetTransferState",
        0,
        [&] {
            // Window messages run once, after the pictures changed, so that what they now show is on
            // the screen before the transfer (or the rest of the pass) goes on; a call that changes
            // nothing lets none run (the pass, the poll and the link's waits let them run).
            if (setTransferMarks(form, station, state, -1))
                ProcessPendingEvents();
            return 0;
        },
        SilentTrap());
}

void sub_MeasShowTransferMarks(frmMeas& form, int16_t transferring)
{
    TrapErrors(
        "sub_MeasShowTransferMarks",
        0,
        [&] {
            // The others are set first with the transferring station left out, so it does not pass
            // through another picture on its way to 3. The second call must come last because the
            // first one, with state 1, switches the transfer picture off. Unlike
            // sub_MeasSetTransferState, no pending events are run here.
            if (transferring >= 0) {
                setTransferMarks(form, -1, 1, transferring);
                setTransferMarks(form, transferring, 3, -1);
            } else {
                setTransferMarks(form, -1, 1, -1);
            }
            return 0;
        },
        SilentTrap());
}

void sub_MeasShowStationDetails(frmMeas& form, uint8_t row)
{
    // Fetched before anything is changed, so a row that does not exist raises its error while the
    // window still shows the previous station.
    QTreeWidgetItem* item = stationRow(form, row);
    // The numbers used below are the column layout of lvwDeviceList. A column inserted there
    // shifts them, here and in sub_MeasSetGraphCaption, which reads columns 2 and 8.
    auto column = [item](int c) { return item->text(c); };

    // The graph of the station shown before goes back to the buttons' colour (the same station's
    // graph keeps its own: setting it twice would only have its frame drawn again).
    if (form.bytDetailsStation >= 1 && form.bytDetailsStation <= frmMeas::kStations && form.bytDetailsStation != row)
        stationGraph(form, form.bytDetailsStation)
            ->setGraphFrameColor(ColorToBgr(form.cmdMeas->palette().color(QPalette::Button)));
    stationGraph(form, row)->setGraphFrameColor(appSettings().lngBackgroundColor1);

    form.labRemark->setText(column(14).isEmpty() ? QString()
                                                 : fkt_SystemGetText(4018) + QStringLiteral(": ") + column(14));
    form.labDeviceSerialValue->setText(item->text(0));
    form.labStationValue->setText(column(2));
    form.labProgramValue->setText(column(3));
    form.labProgramNameValue->setText(column(4));
    form.labComponentValue->setText(column(5));
    form.labChargeValue->setText(column(6));
    form.labSerialValue->setText(column(7));

    const QString result = column(8);
    const QString shown = fkt_FormatConvertExpressionToEnglish(result);
    form.labResultValue->setText(shown);
    // Both sides are compared after conversion, so the match does not depend on which wording the
    // conversion gives. Together with the !io and !iow tests at most one picture shows, and an
    // empty result shows none.
    const bool io = !result.isEmpty() && shown == fkt_FormatConvertExpressionToEnglish(QStringLiteral("IO"));
    const bool iow = !io && !result.isEmpty() && shown == fkt_FormatConvertExpressionToEnglish(QStringLiteral("IOW"));
    showPicture(form.picIO, io, EvaluationIcon::Io);
    showPicture(form.picIOW, iow, EvaluationIcon::Iow);
    showPicture(form.picNIO, !io && !iow && result.startsWith(QLatin1String("NI")), EvaluationIcon::Nio);

    // Column 13 alone decides about the trend: empty removes picture, caption and value together,
    // so nothing of the previous station remains.
    if (column(13).isEmpty()) {
        form.imgTrend->hide();
        form.labTrend->clear();
        form.labTrendValue->clear();
    } else {
        showPicture(form.imgTrend, true, EvaluationIcon::TrendWarn);
        form.labTrend->setText(fkt_SystemGetText(8424));
        form.labTrend->adjustSize();
        form.labTrendValue->setText(column(13));
    }

    // Red when fewer curve values came than the instrument announced.
    const QString values = column(9);
    form.labMeasValuesValue->setText(values);
    // The two numbers are compared as text, so they must be written alike: 480 and 0480 would
    // count as different.
    SetLabelForeColor(form.labMeasValuesValue, numericField(values, 1) != numericField(values, 3) ? kRed : kBlack);
    form.labUsedTimeValue->setText(column(10));
    form.labNioCountValue->setText(column(11));
    form.labCounterValue->setText(column(12));

    // The slot comes from the list itself and need not equal the row number, so it must not be
    // derived from `row`.
    const auto slot = static_cast<int16_t>(Val(column(1)));
    form.lvwDataTransmit->clear();
    for (int16_t kind = 1; kind <= 4; ++kind) {
        QString caption;
        QString detail;
        sub_DataGetDataCollectText(slot, kind, caption, detail);
        // The item belongs to the list given as its parent; the clear() above deletes those of the
        // previous station.
        new QTreeWidgetItem(form.lvwDataTransmit, QStringList{caption, detail});
    }
    sub_ToolsListViewAutoSizeAll(form.lvwDataTransmit, -2);
    // Set after the previous graph has got its frame colour back, because that step needs the old
    // number. The next call uses this one in turn.
    form.bytDetailsStation = row;

    sub_MeasShowRbdBpdDetails(form, row);
}

void sub_MeasShowRbdBpdDetails(frmMeas& form, uint8_t row)
{
    // The state and settings arrays count stations from 0, so row 1 reads index 0.
    const int s = row - 1;
    // Hidden before the early return below, so a station without clinch results does not show the
    // pictures of the one before.
    for (const char* name : {"picRbdIO", "picRbdIow", "picRbdNIO", "picBpdIo", "picBpdIow", "picBpdNio"})
        if (auto* picture = form.findChild<QLabel*>(QLatin1String(name)))
            picture->hide();
    const MeasStationSettings& settings = measStationSettings();
    const MeasStationState& st = measStationState();
    // A switch of a station whose settings were never cached is off.
    auto flag = [s](const PointArray<uint8_t>& a) { return a.isAllocated() && s <= a.uboundOrZero() ? a(s) : 0; };
    const bool rbd = flag(settings.RBFU) == 1;
    const bool bpd = flag(settings.BPFU) == 1;
    // The pages follow their switches even when the station has no clinch data, since this comes
    // ahead of the early return.
    form.tabDetails->setTabVisible(kRbdPage, rbd);
    form.tabDetails->setTabVisible(kBpdPage, bpd);
    // The frames are filled only with clinch data present, the CLIN and FRBD switches at 1 and at
    // least one of the two thicknesses switched on.
    if (fkt_MeasCheckFlags(st.arrDataBits(s), kClinchMarks) == 0 || flag(settings.CLIN) != 1 || flag(settings.FRBD) != 1
        || !(rbd || bpd))
        return;
    // A comma-separated text that holds both value flags: field 2 belongs to the RBD frame and
    // field 4 to the BPD frame. With "1" in field 2 and "0" in field 4, RBD shows its value and
    // BPD shows "-".
    const QString derg = st.arrClinchResult(s);
    auto field = [&derg](int n) { return fkt_FormatExtractSpecParameter(derg, n, false, QStringLiteral(",")); };
    const QString unit = st.arrUnitX(s);
    if (rbd) {
        form.tabDetails->setTabVisible(kRbdPage, true);
        fillClinchFrame(form,
                        {"labRbd", {"picRbdIO", "picRbdIow", "picRbdNIO"}, st.arrRbdResult(s), field(2),
                         st.arrRbdValue(s), st.arrRbdMin(s), st.arrRbdMax(s), st.arrRbdStdDev(s), st.arrRbdCpk(s)},
                        unit);
    } else {
        form.tabDetails->setTabVisible(kRbdPage, false);
    }
    if (!bpd) {
        form.tabDetails->setTabVisible(kBpdPage, false);
        return;
    }
    form.tabDetails->setTabVisible(kBpdPage, true);
    fillClinchFrame(form,
                    {"labBpd", {"picBpdIo", "picBpdIow", "picBpdNio"}, st.arrBpdResult(s), field(4),
                     st.arrBpdValue(s), st.arrBpdMin(s), st.arrBpdMax(s), st.arrBpdStdDev(s), st.arrBpdCpk(s)},
                    unit);
}

void sub_MeasShowDataActions(frmMeas& form)
{
    QTreeWidget* list = form.lvwActions;
    list->clear();
    const AppSettings& s = appSettings();
    for (const ActionEntry& action : s.arrActions) {
        // Actions that write no protocol file are not listed.
        if (action.Active != 1 || action.Protocol != 1)
            continue;
        QString text = fkt_SystemGetText(8425);
        if (!action.Execute.isEmpty())
            text += QLatin1Char(' ') + TextWith(8426, fkt_FileGetFileName(action.Execute));
        // A sequence of 0 or 1 gets the text without a number; from 2 on the number is put into
        // the text.
        QString when = action.Sequence < 2 ? fkt_SystemGetText(8428) : TextWith(8427, QString::number(action.Sequence));
        static constexpr std::array<int, 3> kSelectionTexts{4520, 4522, 4523};
        when += QLatin1Char(' ');
        // A selection beyond the three known ones adds no text, and the test keeps the index
        // inside the array.
        if (action.Selection < kSelectionTexts.size())
            when += fkt_SystemGetText(kSelectionTexts[action.Selection]);
        new QTreeWidgetItem(list, QStringList{text, when});
    }
    sub_ToolsListViewAutoSizeAll(list, -2);
}

QString MeasMessagesPanelText(int rows)
{
    // Zero or fewer rows share the text without a number, exactly 1 has a text of its own, and
    // anything above uses the general one.
    if (rows <= 0)
        return fkt_SystemGetText(8628);
    return TextWith(rows == 1 ? 4077 : 8629, QString::number(rows));
}

QString MeasGraphCaption(const QString& stationName, const QString& result, bool groupMode,
                         const QString& memberCaption, int32_t* color)
{
    // Made in one piece: the single view writes its caption every pass.
    const QString station = fkt_SystemGetText(7251);
    // The prefix test takes in IOW as well, so it gets the same colour as IO. A result starting
    // with neither IO nor NIO gives a black caption without a result word.
    const bool good = result.startsWith(QLatin1String("IO"));
    if (!good && !result.startsWith(QLatin1String("NIO"))) {
        *color = kBlack;
        return groupMode ? QString(memberCaption % QLatin1String("  [ ") % station % stationName % QLatin1String(" ] "))
                         : QString(station % stationName);
    }
    const AppSettings& s = appSettings();
    *color = good ? s.lngPlotColor1 : s.lngPlotColor2;
    // A fixed run of blanks sets the result word apart from the name. It is shorter in group mode,
    // where the member's caption and the brackets already take up room.
    const QString blanks(groupMode ? 59 : 68, QLatin1Char(' '));
    const QString word = fkt_FormatConvertExpressionToEnglish(result);
    return groupMode ? QString(memberCaption % QLatin1String("  [ ") % station % stationName % QLatin1String(" ] ")
                               % blanks % word)
                     : QString(station % stationName % blanks % word);
}

void sub_MeasSetGraphCaption(frmMeas& form, uint8_t row)
{
    QTreeWidgetItem* item = stationRow(form, row);
    CWGraph* graph = stationGraph(form, row);
    const DeviceGroup& g = deviceGroup();
    const bool group = g.bytGroupActive == 1;
    const size_t member = static_cast<size_t>(row - 1);
    int32_t color = kBlack;
    // The member's caption is used only with the group active and an entry present for this row;
    // otherwise an empty one is passed, which also keeps the index within the list.
    const QString caption = MeasGraphCaption(item->text(2), item->text(8), group,
                                             group && member < g.strMemberCaption.size() ? g.strMemberCaption[member]
                                                                                         : QString(),
                                             &color);
    // Written only when the text differs, because this can run on every pass.
    if (graph->Caption() != caption)
        graph->setCaption(caption);
    graph->setCaptionColor(color);
    std::optional<int32_t>& property = form.captionColorProperty[member];
    // The optional is empty until the first call, so the first colour is stored even when it is
    // black (0). Later calls touch the property only when the colour changes.
    if (property != color) {
        graph->setProperty("CaptionColor", color);
        property = color;
    }
}

void subMeasAddGroupResult(frmMeas& form, const QString& time, const QString& result, const QString& description,
                           const QString& roundTime, const QString& partSerial)
{
    QTreeWidget* list = form.lvwGroupResults;
    // Tested before the new row is added: once 65537 rows are present the whole list is emptied,
    // and the new result becomes its first row.
    if (list->topLevelItemCount() > kGroupResultLimit)
        list->clear();
    auto* item = new QTreeWidgetItem(
        list, QStringList{time, fkt_FormatConvertExpressionToEnglish(result), partSerial, roundTime, description});
    // Keeps the newest result in view, as rows are added at the end.
    list->scrollToItem(item);
    sub_ToolsListViewAutoSizeAll(list, -2);
}

// ---- Statistics charts of the window ------------------------------------------------------------

void sub_DataShowStatisticChart(frmMeas& form, int16_t station)
{
    // With the group active the chart covers the whole group and `station` is not used; otherwise
    // the station's device selects the chart.
    if (deviceGroup().bytGroupActive == 1)
        sub_DataShowStatisticGroupChart(&form);
    else
        sub_DataShowStatisticTimeChart(measStationState().arrDevice(station), &form);
}

void sub_DataShowStatisticGroupOverview(frmMeas& form)
{
    const DeviceGroup& g = deviceGroup();
    if (g.bytGroupActive != 1 || g.bytMemberCount < 1)
        return;
    CStatChart* overview = form.mscStatisticGroupOverview;
    // The full column height is the rounded Y maximum of the group chart, so the overview is drawn
    // to the same scale and that chart has to be up to date first.
    const double m = std::round(form.mscStatisticGroup->YMaximum());
    const MeasStationState& st = measStationState();
    // Limited to what the state array can hold. An array not yet allocated still gives 1 here,
    // which is why `done` also asks isAllocated.
    const int members = std::min<int>(g.bytMemberCount, st.arrDoneInGroup.uboundOrZero() + 1);
    // A member counts as done only at -1; other values count as not done.
    auto done = [&](int i) { return i < members && st.arrDoneInGroup.isAllocated() && st.arrDoneInGroup(i) == -1; };
    int doneCount = 0;
    for (int i = 0; i < members; ++i)
        doneCount += done(i) ? 1 : 0;
    if (doneCount <= 1) {
        // A new group cycle has begun: both overviews start empty.
        sub_DataShowStatisticGroupAllOverview(form, QString());
        overview->setYMaximum(m);
        overview->setData({{QStringLiteral(" "), {m, m, m}}});
        overview->setData({{QStringLiteral(" "), {0.0, 0.0, 0.0}}});
    }
    std::vector<CStatChart::Row> rows;
    for (int i = 0; i < g.bytMemberCount; ++i) {
        CStatChart::Row row{static_cast<size_t>(i) < g.strMemberCaption.size() ? g.strMemberCaption[static_cast<size_t>(i)]
                                                                              : QString(),
                            {}};
        // A member that is not done keeps an empty value list, so its caption appears without
        // result values.
        if (done(i)) {
            const bool good = st.arrResult(i).startsWith(QLatin1String("IO"));
            // Full height goes to the first column for results starting with IO, IOW included, and
            // to the second for others. With m at 50, IO gives 50, 0, 0 and NIO gives 0, 50, 0.
            row.values = {good ? m : 0.0, good ? 0.0 : m, 0.0};
        }
        rows.push_back(row);
    }
    overview->setYMaximum(m);
    overview->setMajorDivision(form.mscStatisticGroup->MajorDivision());
    overview->setMinorDivision(form.mscStatisticGroup->MinorDivision());
    overview->setData(rows);
    overview->setShowLegend(true);
    overview->setColumnLabel(1, fkt_SystemGetText(4510));
    overview->setColumnLabel(2, fkt_SystemGetText(4511));
    overview->setColumnLabel(3, fkt_SystemGetText(4049));
}

// Shows the result of the whole group as one full column. An empty result gives two zeros, which
// is how sub_DataShowStatisticGroupOverview empties this chart when a new group cycle begins.
void sub_DataShowStatisticGroupAllOverview(frmMeas& form, const QString& result)
{
    CStatChart* totals = form.mscStatisticGroupAll;
    CStatChart* overview = form.mscStatisticGroupAllOverview;
    // Scale and divisions are taken from the totals chart, so the two stay comparable side by
    // side.
    const double m = std::round(totals->YMaximum());
    overview->setYMaximum(m);
    overview->setMajorDivision(totals->MajorDivision());
    overview->setMinorDivision(totals->MinorDivision());
    overview->setData({{QStringLiteral(" "),
                        {result.startsWith(QLatin1String("IO")) ? m : 0.0, result.startsWith(QLatin1String("NI")) ? m : 0.0}}});
    overview->setShowLegend(true);
}

}  // namespace tormelle
