/*
 * Feeds the report control with named values, reads captions and list rows of open windows, and
 * turns a refusal or a run-time error into one common ending. The definition functions throw
 * ReportDefinitionStopped on a negative result and the readers raise run-time errors, so a body
 * run by RunReportDefiner needs no result checks of its own. Nothing is kept between calls: a
 * window is looked up by name each time. Rows and header columns count from 1 here, while the
 * model below counts from 0.
 */
#include "reports/modReportDefine.h"

#include "records/RuntimeError.h"
#include "reportengine/ReportEngine.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"
#include "toolbox/modUserForms.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QDate>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QLocale>

namespace tormelle {

namespace {

void Check(int32_t result)
{
    if (result < 0)
        throw ReportDefinitionStopped{};
}

// A missing window and a missing control end in the same run-time error, so the callers may use
// the reference without a test. The widget stays the window's own.
QWidget& Control(const QString& formName, const QString& controlName)
{
    QWidget* form = LoadedForm(formName);
    QWidget* control = form == nullptr ? nullptr : form->findChild<QWidget*>(controlName);
    if (control == nullptr)
        RaiseRuntimeError(kErrInvalidCall, QStringLiteral("%1.%2 is not loaded").arg(formName, controlName));
    return *control;
}

}  // namespace

void ReportDefineVariable(ReportEngine& engine, const QString& name, const QString& contents)
{
    Check(engine.defineVariable(name, contents, kReportKindText));
}

void ReportDefineField(ReportEngine& engine, const QString& name, const QString& contents)
{
    Check(engine.defineField(name, contents, kReportKindText));
}

void ReportDefinePictureFile(ReportEngine& engine, const QString& name, const QString& path)
{
    Check(engine.defineVariable(name, path, kReportKindPictureFile));
}

void ReportDefinePictureHandle(ReportEngine& engine, const QString& name, int32_t handle)
{
    Check(engine.defineVariableHandle(name, handle, kReportKindPictureHandle));
}

int16_t RunReportDefiner(const QString& procName, int32_t& finished, const std::function<void()>& body)
{
    auto stop = [&](int number, const QString& description) -> int16_t {
        finished = 1;
        ReportTrappedError(procName, number, description);
        return 0;
    };
    return TrapErrorsHandled(
        [&]() -> int16_t {
            // ReportDefinitionStopped is no RuntimeError, so it is caught here, inside the trap,
            // and not by the handler below.
            try {
                body();
                return -1;
            } catch (const ReportDefinitionStopped&) {
                return stop(0, QString());
            }
        },
        [&](const RuntimeError& error) -> int16_t { return stop(error.number, error.description); });
}

// 1 of 8 is 12.5 and gives 12; 3 of 8 is 37.5 and gives 38.
int32_t ReportPercent(double numerator, double denominator)
{
    if (denominator == 0)
        RaiseRuntimeError(kErrDivisionByZero);
    return static_cast<int32_t>(RoundHalfEven(numerator / denominator * 100.0));
}

QString ReportVersionText() { return fkt_SystemGetText(4837) + QStringLiteral(" V") + ProgramVersionText(); }

QString ReportDateText() { return ShortDateText(QDate::currentDate()); }

QString ReportDateTimeText() { return GeneralDateTimeText(QDateTime::currentDateTime()); }

QString ReportControlText(const QString& formName, const QString& controlName)
{
    QWidget& control = Control(formName, controlName);
    // A widget without a text property gives an invalid value and is refused; an empty caption is
    // valid and comes back as the empty text.
    const QVariant text = control.property("text");
    if (!text.isValid())
        RaiseRuntimeError(kErrInvalidCall, QStringLiteral("%1.%2 has no caption").arg(formName, controlName));
    return text.toString();
}

QAbstractItemView& ReportList(const QString& formName, const QString& listName)
{
    // A view without a model is refused too, which lets the row, column and header functions use
    // list.model() untested.
    auto* list = qobject_cast<QAbstractItemView*>(&Control(formName, listName));
    if (list == nullptr || list->model() == nullptr)
        RaiseRuntimeError(kErrInvalidCall, QStringLiteral("%1.%2 is no list").arg(formName, listName));
    return *list;
}

int32_t ReportListRowCount(const QAbstractItemView& list) { return list.model()->rowCount(); }

int32_t ReportListColumnCount(const QAbstractItemView& list) { return list.model()->columnCount(); }

QString ReportListHeader(const QAbstractItemView& list, int32_t column)
{
    if (column < 1 || column > ReportListColumnCount(list))
        return {};
    return list.model()->headerData(column - 1, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString ReportListItem(const QAbstractItemView& list, int32_t row, int32_t subItem)
{
    if (row < 1 || row > ReportListRowCount(list))
        RaiseRuntimeError(kErrSubscript, QStringLiteral("Index out of bounds"));
    // Checked after the row, so a bad row raises even with a bad sub-item. With 3 columns,
    // sub-items 0 to 2 are read and 3 gives the empty text.
    if (subItem < 0 || subItem >= ReportListColumnCount(list))
        return {};
    return list.model()->index(row - 1, subItem).data(Qt::DisplayRole).toString();
}

bool ReportListRowSelected(const QAbstractItemView& list, int32_t row)
{
    if (row < 1 || row > ReportListRowCount(list))
        RaiseRuntimeError(kErrSubscript, QStringLiteral("Index out of bounds"));
    // A row counts as selected only when all its columns are; a view without a selection model has
    // no selected rows.
    return list.selectionModel() != nullptr && list.selectionModel()->isRowSelected(row - 1, QModelIndex());
}

}  // namespace tormelle
