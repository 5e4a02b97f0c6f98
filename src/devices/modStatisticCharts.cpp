/*
 * Fills the statistics charts of the window passed in, looking up each chart and box by object
 * name so that different windows can share the code. A control that the window lacks is skipped.
 * The hourly chart takes its counts from a device slot, the group charts take theirs from the
 * device group record. Showing and clearing the group charts run through the same helper and
 * differ in the rows and in whether axis titles are set.
 */
#include "devices/modStatisticCharts.h"

#include "graph/CStatChart.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <QAbstractButton>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace tormelle {

namespace {

constexpr int kHours = 24;
constexpr int kTextOk = 4510;
constexpr int kTextNok = 4511;
constexpr int kTextNotAvailable = 4049;
constexpr int kTextDate = 6485;
constexpr int kTextGroupAxisX = 8634;
constexpr int kTextGroupAxisY = 8635;
constexpr int kTextTotalAxisX = 8636;

// Gives nullptr for a null host and when no child has both this name and this type, so callers
// have to test the result.
template <typename T>
T* child(QWidget* host, const char* name)
{
    return host ? host->findChild<T*>(QLatin1String(name)) : nullptr;
}

/// Stacked unless the host's box asks for the series side by side.
bool stacked(QWidget* host, const char* box)
{
    const auto* check = child<QAbstractButton>(host, box);
    return !(check && check->isChecked());
}

// The box may be a line edit in one host and a label in another, so both types are tried under the
// same name.
void setDateBox(QWidget* host, const QString& text)
{
    if (auto* edit = child<QLineEdit>(host, "txtDate"))
        edit->setText(text);
    else if (auto* label = child<QLabel>(host, "txtDate"))
        label->setText(text);
}

// The columns follow the order of the values in a row: good, not good, not available.
void labelGroupColumns(CStatChart* chart)
{
    chart->setColumnLabel(1, fkt_SystemGetText(kTextOk));
    chart->setColumnLabel(2, fkt_SystemGetText(kTextNok));
    chart->setColumnLabel(3, fkt_SystemGetText(kTextNotAvailable));
}

CStatChart::Row totalsRow(double io, double nio, double na) { return {QStringLiteral(" "), {io, nio, na}}; }

}  // namespace

void sub_DataShowStatisticTimeChart(int16_t slot, QWidget* host)
{
    auto* chart = child<CStatChart>(host, "mscStatisticTime");
    if (!chart)
        return;
    const DeviceSlot& device = deviceList().slot(slot);
    std::vector<CStatChart::Row> rows;
    rows.reserve(kHours);
    for (int hour = 0; hour < kHours; ++hour)
        rows.push_back({QStringLiteral(" ") + QString::number(hour),
                        {static_cast<double>(device.lngHourIO[static_cast<size_t>(hour)]),
                         static_cast<double>(device.lngHourNIO[static_cast<size_t>(hour)])}});
    chart->setData(rows);
    chart->setStacking(stacked(host, "chkStatisticStacking"));
    // The date is a day number counted from 30 December 1899: 1 is 31 December 1899 and 45000 is
    // 15 March 2023. Values below 1 stand for no date and empty the box.
    if (device.lngHourDate < 1)
        setDateBox(host, QString());
    else
        setDateBox(host, fkt_SystemGetText(kTextDate) + QStringLiteral(": ")
                             + ShortDateText(QDate(1899, 12, 30).addDays(device.lngHourDate)));
    // A row of this chart has two values, so there is no label for a third column.
    chart->setColumnLabel(1, fkt_SystemGetText(kTextOk));
    chart->setColumnLabel(2, fkt_SystemGetText(kTextNok));
}

namespace {

/// Both group charts with their rows, the stacking of the host's box and the column labels; the axis
/// titles only where asked.
void setGroupCharts(QWidget* host, const std::vector<CStatChart::Row>& memberRows, const CStatChart::Row& totals,
                    bool titles)
{
    const bool stack = stacked(host, "chkStatisticGroupStacking");
    if (auto* members = child<CStatChart>(host, "mscStatisticGroup")) {
        members->setData(memberRows);
        members->setStacking(stack);
        labelGroupColumns(members);
        // Without titles an empty text is written, which removes the titles left by an earlier
        // showing.
        members->setAxisTitleX(titles ? fkt_SystemGetText(kTextGroupAxisX) : QString());
        members->setAxisTitleY(titles ? fkt_SystemGetText(kTextGroupAxisY) : QString());
    }
    if (auto* all = child<CStatChart>(host, "mscStatisticGroupAll")) {
        all->setData({totals});
        all->setStacking(stack);
        all->setAxisTitleX(titles ? fkt_SystemGetText(kTextTotalAxisX) : QString());
    }
}

}  // namespace

void sub_DataShowStatisticGroupChart(QWidget* host)
{
    const DeviceGroup& g = deviceGroup();
    std::vector<CStatChart::Row> rows;
    // The index is held below the size of the caption array as well as the member count, so a
    // count that is too large cannot read past the captions.
    for (size_t i = 0; i < g.bytMemberCount && i < g.strMemberCaption.size(); ++i)
        rows.push_back({QStringLiteral(" ") + g.strMemberCaption[i],
                        {static_cast<double>(g.lngMemberIoCount[i]), static_cast<double>(g.lngMemberNioCount[i]),
                         static_cast<double>(g.lngMemberNaCount[i])}});
    // Without members one blank row of zeros keeps the chart from getting an empty set.
    if (rows.empty())
        rows.push_back(totalsRow(0, 0, 0));
    // The totals are taken from the record only while the group has members; otherwise zeros are
    // shown, whatever the record still holds.
    setGroupCharts(host, rows,
                   g.bytMemberCount > 0 ? totalsRow(g.lngStatisticTotalIo, g.lngStatisticTotalNio, g.lngStatisticTotalNa)
                                        : totalsRow(0, 0, 0),
                   true);
}

void sub_DataClearStatisticGroupChart(QWidget* host)
{
    const DeviceGroup& g = deviceGroup();
    std::vector<CStatChart::Row> rows;
    // At least one row: no members give a single blank row of zeros, three members give three
    // rows. The captions stand here without the leading blank that the filled chart puts before
    // them.
    const size_t count = std::max<size_t>(1, g.bytMemberCount);
    for (size_t i = 0; i < count; ++i)
        rows.push_back({i < g.bytMemberCount && i < g.strMemberCaption.size() ? g.strMemberCaption[i]
                                                                              : QStringLiteral(" "),
                        {0.0, 0.0, 0.0}});
    setGroupCharts(host, rows, totalsRow(0, 0, 0), false);
}

}  // namespace tormelle
