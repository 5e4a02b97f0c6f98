/*
 * Checks the last job of a report engine for faults a reader of the print-out would see, and
 * returns them as lines of text. AuditReportLayout first tests the laid-out lines singly and
 * against the next line of their cell, then in pairs, and last by sheet. For the sheets it calls
 * ReportSheets, which joins the painted pictures with the texts of the lines on them and can save
 * the pictures. Both rely on the engine holding a finished job, on pages counted from 1, and on
 * layout units that match the pixels of a picture painted at 96 dots per inch.
 */
#include "common/ReportLayoutAudit.h"

#include "common/LayoutAudit.h"
#include "reportengine/ReportEngine.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>

namespace tormelle::test {
namespace {

/// Half a pixel of rounding in the layout's sums.
constexpr double kRounding = 0.5;
/// A picture at least this wide and high is a graph (the logo and the small marks are less).
constexpr double kGraphSize = 100.0;
/// "Page %% of %%".
constexpr int kTextPageOf = 4832;

QString Where(const QString& reportName, const QString& language, const ReportLayoutLine& line)
{
    // The line's own text goes in last, so that a percent sign with a digit in it is not filled as
    // a place marker here.
    return QStringLiteral("%1 [%2] sheet %3: \"%4\"").arg(reportName, language).arg(line.page).arg(line.text);
}

/// The page number of a sheet in the program's words: a pattern that finds it with any numbers.
QRegularExpression PageOfPattern()
{
    // "Page %% of %%" splits into "Page ", " of " and an empty end. Joined again with digit groups
    // it finds "Page 2 of 3" and captures 2, then 3; the audit relies on that order. The parts are
    // escaped because a translation may hold characters with a meaning in patterns.
    const QStringList parts = fkt_SystemGetText(kTextPageOf).split(QStringLiteral("%%"));
    QStringList escaped;
    for (const QString& part : parts)
        escaped << QRegularExpression::escape(part);
    return QRegularExpression(escaped.join(QStringLiteral("(\\d+)")));
}

bool HoldsDigit(const QString& word) { return std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); }); }

/// Whether the picture has ink (a pixel that is not white) inside the rectangle.
bool HasInk(const QImage& image, const QRectF& rect)
{
    // One pixel is taken off each side, so that a frame or a neighbour at the edge does not count
    // as ink. The cut with the picture's own area keeps pixel() in range; an empty rectangle
    // leaves nothing to scan and gives false.
    const QRect inside = rect.toAlignedRect().adjusted(1, 1, -1, -1).intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

}  // namespace

QList<ReportSheet> ReportSheets(const ReportEngine& engine, const QString& name)
{
    const QList<ReportLayoutLine> lines = engine.layoutLines();
    // At this resolution a line's ink rectangle can be laid on the picture without scaling, as
    // HasInk does.
    const QList<QImage> pictures = engine.sheetPictures(96.0);
    QList<ReportSheet> sheets;
    // The pictures decide how many sheets there are, so a sheet without lines is listed too, with
    // empty text.
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        ReportSheet sheet;
        sheet.number = static_cast<int>(i + 1);
        sheet.picture = pictures[i];
        sheets.append(sheet);
    }
    for (const ReportLayoutLine& line : lines) {
        // A page without a picture would index outside the list.
        if (line.page < 1 || line.page > sheets.size())
            continue;
        ReportSheet& sheet = sheets[line.page - 1];
        if (!sheet.text.isEmpty())
            sheet.text += QLatin1Char('\n');
        sheet.text += line.text;
        if (line.head)
            sheet.head << line.text;
        // The object replacement character stands in a line's text where a picture is set. The
        // pixels are scanned last, after the cheap tests of text and size.
        if (line.text.contains(QChar(QChar::ObjectReplacementCharacter)) && line.ink.width() >= kGraphSize
            && line.ink.height() >= kGraphSize && HasInk(sheet.picture, line.ink))
            ++sheet.graphs;
    }
    const QString shots = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (!name.isEmpty() && !shots.isEmpty()) {
        QDir().mkpath(shots);
        for (const ReportSheet& sheet : sheets)
            sheet.picture.save(QDir(shots).filePath(QStringLiteral("%1_sheet%2.png").arg(name).arg(sheet.number)));
    }
    return sheets;
}

QStringList AuditReportLayout(const ReportEngine& engine, const QString& reportName, const QString& language)
{
    const QString shownLanguage = language.isEmpty() ? CurrentLanguage() : language;
    const QList<ReportLayoutLine> lines = engine.layoutLines();
    const QSizeF sheet = engine.sheetSize();
    QStringList findings;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const ReportLayoutLine& line = lines[k];
        const QString where = Where(reportName, shownLanguage, line);
        // Ink that ends at 100.4 in a box from 0 to 100 passes, at 100.6 it is reported. The need
        // is rounded up and the room down, so the finding then says 101 against 100.
        if (line.ink.left() < line.box.left() - kRounding || line.ink.right() > line.box.right() + kRounding)
            findings << QStringLiteral("%1 cut: needs %2 px, its box has %3").arg(where).arg(qCeil(line.ink.width())).arg(qFloor(line.box.width()));
        // Tested apart from the box, because a box may itself reach beyond the sheet.
        if (line.ink.left() < -kRounding || line.ink.right() > sheet.width() + kRounding)
            findings << QStringLiteral("%1 beyond the sheet: reaches %2 to %3 px of %4").arg(where).arg(qFloor(line.ink.left())).arg(qCeil(line.ink.right())).arg(qFloor(sheet.width()));
        if (line.brokenInWord)
            findings << QStringLiteral("%1 broken within a word at its end").arg(where);
        // A cell's text that wraps next to a number is wider than its cell: a value stands apart from
        // its label or its unit ("Versione" over "V1.0.0", "3.500" over "kN").
        if (line.cell >= 0 && k + 1 < lines.size() && lines[k + 1].cell == line.cell && lines[k + 1].page == line.page
            && lines[k + 1].ink.top() >= line.ink.bottom() - kRounding) {
            // Only the two words at the break count: "factor 2 of" over "the wall" is no finding,
            // though the line holds a digit.
            const QString last = line.text.section(QLatin1Char(' '), -1);
            const QString next = lines[k + 1].text.section(QLatin1Char(' '), 0, 0);
            if (HoldsDigit(last) || HoldsDigit(next))
                findings << QStringLiteral("%1 wider than its cell: wraps at a number before \"%2\"").arg(where, lines[k + 1].text);
        }
    }
    // Lines of different boxes side by side: at least a blank between them.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Starting behind i takes each pair once and no line with itself.
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            const ReportLayoutLine& a = lines[i];
            const ReportLayoutLine& b = lines[j];
            // Lines of one cell may stand close. A negative cell means no table cell, so two such
            // lines are compared although their numbers are equal.
            if (a.page != b.page || (a.cell == b.cell && a.cell >= 0))
                continue;
            // The height both lines cover: 10 to 20 and 18 to 30 share 2. Lines that merely follow
            // one another share nothing beyond rounding and are skipped.
            const double sharedHeight = std::min(a.ink.bottom(), b.ink.bottom()) - std::max(a.ink.top(), b.ink.top());
            if (sharedHeight <= kRounding)
                continue;
            // With a from 10 to 50 and b from 53 to 90 the gap is 53 - 50 = 3; with b from 45 it
            // is -5, an overlap. Which line stands left does not matter.
            const double gap = std::max(a.ink.left(), b.ink.left()) - std::min(a.ink.right(), b.ink.right());
            // The narrower blank of the two is the measure, so small type beside large type is not
            // held to the large blank. With a blank of 4, a gap of 3 is reported and one of 3.6
            // passes.
            const double blank = std::min(a.space, b.space);
            if (gap < blank - kRounding) {
                findings << QStringLiteral("%1 %2 \"%3\": %4 px apart, a blank is %5")
                                .arg(Where(reportName, shownLanguage, a), gap < 0 ? QStringLiteral("overlaps") : QStringLiteral("touches"), b.text)
                                .arg(gap, 0, 'f', 1)
                                .arg(blank, 0, 'f', 1);
            }
        }
    }
    // Sheet by sheet: the page head where the job has one, the sheet's own number, no blank picture.
    const QList<ReportSheet> sheets = ReportSheets(engine, QStringLiteral("report_%1_%2").arg(reportName, shownLanguage));
    // A head is asked for only when at least one sheet has one, so a job printed without heads
    // gives no finding.
    const bool headed = std::any_of(sheets.cbegin(), sheets.cend(), [](const ReportSheet& s) { return !s.head.isEmpty(); });
    const QRegularExpression pageOf = PageOfPattern();
    const auto total = static_cast<int>(sheets.size());
    for (const ReportSheet& s : sheets) {
        const QString where = QStringLiteral("%1 [%2] sheet %3 of %4").arg(reportName, shownLanguage).arg(s.number).arg(total);
        if (headed && s.head.isEmpty())
            findings << QStringLiteral("%1 without the page head").arg(where);
        // Every page number in the sheet's text is checked; a sheet that shows none passes.
        for (auto it = pageOf.globalMatch(s.text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // On sheet 2 of 3, "Page 1 of 3" fails on the first number and "Page 2 of 2" on the
            // second.
            if (match.captured(1).toInt() != s.number || match.captured(2).toInt() != total)
                findings << QStringLiteral("%1 says \"%2\"").arg(where, match.captured(0));
        }
    }
    // The other side of the graph count in ReportSheets: the same size limits, but here the
    // pictures without ink are reported. Smaller pictures are left out, and the page is tested
    // before it is used as an index.
    for (const ReportLayoutLine& line : lines) {
        if (!line.text.contains(QChar(QChar::ObjectReplacementCharacter)) || line.ink.width() < kGraphSize
            || line.ink.height() < kGraphSize || line.page < 1 || line.page > total)
            continue;
        if (!HasInk(sheets[line.page - 1].picture, line.ink))
            findings << QStringLiteral("%1 a picture's place stays blank").arg(Where(reportName, shownLanguage, line));
    }
    return findings;
}

}  // namespace tormelle::test
