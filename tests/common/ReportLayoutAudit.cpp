#include "common/ReportLayoutAudit.h"

#include "common/LayoutAudit.h"
#include "reportengine/ReportEngine.h"

#include <QtGlobal>

#include <algorithm>

namespace tormelle::test {
namespace {

/// Half a pixel of rounding in the layout's sums.
constexpr double kRounding = 0.5;

QString Where(const QString& reportName, const QString& language, const ReportLayoutLine& line)
{
    return QStringLiteral("%1 [%2] sheet %3: \"%4\"").arg(reportName, language).arg(line.page).arg(line.text);
}

}  // namespace

QStringList AuditReportLayout(const ReportEngine& engine, const QString& reportName, const QString& language)
{
    const QString shownLanguage = language.isEmpty() ? CurrentLanguage() : language;
    const QList<ReportLayoutLine> lines = engine.layoutLines();
    const QSizeF sheet = engine.sheetSize();
    QStringList findings;
    for (const ReportLayoutLine& line : lines) {
        const QString where = Where(reportName, shownLanguage, line);
        if (line.ink.left() < line.box.left() - kRounding || line.ink.right() > line.box.right() + kRounding)
            findings << QStringLiteral("%1 cut: needs %2 px, its box has %3").arg(where).arg(qCeil(line.ink.width())).arg(qFloor(line.box.width()));
        if (line.ink.left() < -kRounding || line.ink.right() > sheet.width() + kRounding)
            findings << QStringLiteral("%1 beyond the sheet: reaches %2 to %3 px of %4").arg(where).arg(qFloor(line.ink.left())).arg(qCeil(line.ink.right())).arg(qFloor(sheet.width()));
        if (line.brokenInWord)
            findings << QStringLiteral("%1 broken within a word at its end").arg(where);
    }
    // Lines of different boxes side by side: at least a blank between them.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            const ReportLayoutLine& a = lines[i];
            const ReportLayoutLine& b = lines[j];
            if (a.page != b.page || (a.cell == b.cell && a.cell >= 0))
                continue;
            const double sharedHeight = std::min(a.ink.bottom(), b.ink.bottom()) - std::max(a.ink.top(), b.ink.top());
            if (sharedHeight <= kRounding)
                continue;
            const double gap = std::max(a.ink.left(), b.ink.left()) - std::min(a.ink.right(), b.ink.right());
            const double blank = std::min(a.space, b.space);
            if (gap < blank - kRounding) {
                findings << QStringLiteral("%1 %2 \"%3\": %4 px apart, a blank is %5")
                                .arg(Where(reportName, shownLanguage, a), gap < 0 ? QStringLiteral("overlaps") : QStringLiteral("touches"), b.text)
                                .arg(gap, 0, 'f', 1)
                                .arg(blank, 0, 'f', 1);
            }
        }
    }
    return findings;
}

}  // namespace tormelle::test
