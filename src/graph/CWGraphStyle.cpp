/*
 * Turns a graph model into ANSI text made of bracketed sections with Key=value lines, and such
 * text back into a model. Reading is a single pass that relies on order: the counts in [GRAPH]
 * must be known before the next section starts, because the plots and annotations are created then
 * and section numbers are checked against those counts. A plot's points are gathered while its
 * section lasts and stored when it ends. A malformed line, value or section raises an error that
 * names the line, and the caller's model is replaced only after a complete read.
 */
#include "graph/CWGraphStyle.h"

#include "platform/PlatformFiles.h"
#include "toolbox/modFile.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <optional>

namespace tormelle {

/// Reaches the stored fields of the items, so that points are written and read in axis units
/// whatever coordinate kind an annotation has.
struct GraphStyleAccess {
    static std::vector<double>& shapeX(CWAnnotationShape& s) { return s.m_x; }
    static std::vector<double>& shapeY(CWAnnotationShape& s) { return s.m_y; }
    static double& captionX(CWAnnotationCaption& c) { return c.m_x; }
    static double& captionY(CWAnnotationCaption& c) { return c.m_y; }
    // Takes both vectors by value and moves them in, so a long curve is not copied again. The new
    // revision is essential: the renderer keeps a plot's mapped pixels while its DataRevision
    // stays the same, so without it the old curve could still be drawn.
    static void setPlotData(CWPlot& p, std::vector<double> x, std::vector<double> y)
    {
        p.m_x = std::move(x);
        p.m_y = std::move(y);
        p.m_dataRevision = NextPlotDataRevision();
    }
};

namespace {

// Compared with the line as it stands, before names are turned to upper case, so "[end]" does not
// end the reading but is refused as an unknown section. It must match the section name
// GraphStyleText() writes last.
const QString kEndLine = QStringLiteral("[END]");

// Uses the fewest digits that still read back as the same double, with a decimal point whatever
// the user's locale is. StyleReader::number() depends on that: a decimal comma would be refused
// there, and in a list it would split one value into two.
QString Number(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString Flag(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

QString List(const std::vector<double>& values)
{
    QString out;
    // Eight characters a value is only an estimate to save reallocations; longer numbers still fit
    // because the string grows.
    out.reserve(static_cast<qsizetype>(values.size()) * 8);
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += Number(values[i]);
    }
    return out;
}

// Escapes the characters that would break the line format. A line feed inside a caption would
// otherwise end the line, and a bare quote would be refused by StyleReader::text(). The quotes
// also protect spaces at either end of a text, since the reader trims the value before it unquotes
// it. A caption of a"b is written as "a\"b".
QString Quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Collects the text in memory and ends its lines with CR LF. It checks nothing: the caller has to
// quote texts and keep the section order the reader needs.
class StyleWriter {
public:
    void section(const QString& name) { m_out += QLatin1Char('[') + name + QStringLiteral("]\r\n"); }
    void key(const char* name, const QString& value)
    {
        m_out += QLatin1String(name);
        m_out += QLatin1Char('=');
        m_out += value;
        m_out += QStringLiteral("\r\n");
    }
    // A double handed to key() directly would convert to this overload and lose its fraction, so
    // doubles go through Number() first.
    void key(const char* name, int32_t value) { key(name, QString::number(value)); }
    QString text() const { return m_out; }

private:
    QString m_out;
};

// ---- reading ----

enum class Section { None, Graph, Axis, Plot, Cursor, Annotation };

// Reads one text into a model of its own. An instance serves for one read() only, because the line
// count, the sections seen and the created items are not reset.
class StyleReader {
public:
    void read(const QByteArray& bytes)
    {
        qsizetype pos = 0;
        while (pos < bytes.size()) {
            qsizetype end = bytes.indexOf('\n', pos);
            // The last line may lack its line feed; it then reaches to the end of the bytes, and
            // the next position lies beyond them, which ends the loop.
            if (end < 0)
                end = bytes.size();
            QByteArray raw = bytes.mid(pos, end - pos);
            pos = end + 1;
            ++m_line;
            if (raw.endsWith('\r'))
                raw.chop(1);
            const QString line = FromAnsi(raw).trimmed();
            if (line.isEmpty())
                continue;
            // What follows the end line is never looked at. The line is not required: text that
            // simply stops is accepted if its sections are complete.
            if (line == kEndLine)
                break;
            if (line.startsWith(QLatin1Char('['))) {
                if (!line.endsWith(QLatin1Char(']')))
                    fail(QStringLiteral("a section name without its closing bracket"));
                startSection(line.mid(1, line.size() - 2).trimmed().toUpper());
                continue;
            }
            // Only the first equals sign separates, so Caption="a=b" gives the key CAPTION and the
            // value "a=b" with its quotes. A line starting with the sign has an empty key and is
            // refused.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                fail(QStringLiteral("a line that is neither a section nor a key"));
            if (m_section == Section::None)
                fail(QStringLiteral("a key before the first section"));
            try {
                // Names are compared in upper case, so the writer's CaptionColor arrives as
                // CAPTIONCOLOR. A key added to the writer needs its upper-case spelling in the
                // reader, or it is silently skipped like other unknown keys.
                handleKey(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed());
            } catch (const RuntimeError& e) {
                // A value the model refuses is a fault of the file too.
                if (e.number == kErrInvalidFileFormat)
                    throw;
                // Adds the line number to the model's own message. Errors raised by fail() were
                // passed on above because they carry it already.
                fail(e.description);
            }
        }
        // The last section has no following header to close it, so its points are checked and
        // stored here.
        finishSection();
        if (!m_graphSeen)
            fail(QStringLiteral("no [GRAPH] section"));
        // Needed when [GRAPH] is the only section: with PLOTCOUNT=2 and nothing after it, the
        // model still gets its two plots.
        createItems();
    }

    CWGraphModel& result() { return m_model; }

private:
    // Lines count from 1, blank ones included. Faults that finishSection() finds are reported with
    // the line of the next section header, or the last line read, as they only show once the
    // section is over.
    [[noreturn]] void fail(const QString& why) const
    {
        RaiseRuntimeError(kErrInvalidFileFormat,
                          QStringLiteral("Invalid file format (graph style, line %1: %2)").arg(m_line).arg(why));
    }

    // Both limits are allowed values. The range is checked in 64 bits, so callers can narrow the
    // result to int32_t as long as their limits fit. Only decimal digits with an optional sign are
    // taken: 255 passes, 0xFF does not.
    int64_t integer(const QString& v, int64_t low, int64_t high) const
    {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok, 10);
        if (!ok || n < low || n > high)
            fail(QStringLiteral("a whole number from %1 to %2 expected").arg(low).arg(high));
        return n;
    }
    int32_t color(const QString& v) const { return static_cast<int32_t>(integer(v, 0, 0xFFFFFF)); }
    bool flag(const QString& v) const { return integer(v, 0, 1) != 0; }

    double number(const QString& v) const
    {
        const QByteArray a = v.toLatin1();
        double out = 0.0;
        const auto [ptr, ec] = std::from_chars(a.constData(), a.constData() + a.size(), out);
        // The whole value has to be used up: "1.5mm" stops at the m and is refused, as is a number
        // beyond the range of a double.
        if (a.isEmpty() || ec != std::errc() || ptr != a.constData() + a.size())
            fail(QStringLiteral("a number expected"));
        return out;
    }

    double width(const QString& v) const
    {
        const double w = number(v);
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too.
        if (!(w >= 0.0 && w <= kLineWidthMax))
            fail(QStringLiteral("a line width from 0 to %1 expected").arg(kLineWidthMax));
        return w;
    }

    // An empty value is a valid empty list, which differs from a missing key: XDATA= stores no
    // points, while leaving out both data keys keeps what the new plot has.
    std::vector<double> list(const QString& v) const
    {
        std::vector<double> out;
        if (v.isEmpty())
            return out;
        const QByteArray a = v.toLatin1();
        const char* p = a.constData();
        const char* const end = p + a.size();
        while (true) {
            // Checked before each value is read, so exactly kStyleMaxPoints values pass and one
            // more fails before it is stored.
            if (static_cast<int32_t>(out.size()) >= kStyleMaxPoints)
                fail(QStringLiteral("more than %1 values").arg(kStyleMaxPoints));
            const char* comma = std::find(p, end, ',');
            double value = 0.0;
            const auto [ptr, ec] = std::from_chars(p, comma, value);
            // An empty piece is refused, so "1,2," fails after the 2, where nothing is left
            // between comma and end. Spaces are not skipped either: "1, 2" fails at the space.
            if (p == comma || ec != std::errc() || ptr != comma)
                fail(QStringLiteral("a list of numbers expected"));
            out.push_back(value);
            if (comma == end)
                break;
            p = comma + 1;
        }
        return out;
    }

    // Reverses Quoted(). The loop leaves out the first and last character, the enclosing quotes,
    // so a quote met inside must have been escaped.
    QString text(const QString& v) const
    {
        if (v.size() < 2 || !v.startsWith(QLatin1Char('"')) || !v.endsWith(QLatin1Char('"')))
            fail(QStringLiteral("a text in double quotes expected"));
        QString out;
        for (qsizetype i = 1; i < v.size() - 1; ++i) {
            const QChar c = v.at(i);
            if (c == QLatin1Char('"'))
                fail(QStringLiteral("a double quote inside a text without its backslash"));
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            // Steps to the escaped character and refuses to take the closing quote for it: in "a\"
            // the backslash is followed only by the enclosing quote, so the text has no proper
            // end.
            if (++i >= v.size() - 1)
                fail(QStringLiteral("a text ending in a backslash"));
            switch (v.at(i).unicode()) {
            case '\\': out += QLatin1Char('\\'); break;
            case '"': out += QLatin1Char('"'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 't': out += QLatin1Char('\t'); break;
            default: fail(QStringLiteral("an unknown escape in a text"));
            }
        }
        return out;
    }

    // Reads the number after the section's name: PLOT12 with prefix 4 gives 12. Missing digits,
    // other characters or a number outside 1 to count give an error. PLOT01 is taken as 1, and
    // markSeen() then treats it as the same section as PLOT1.
    int32_t itemNumber(const QString& name, qsizetype prefix, int32_t count) const
    {
        const QString digits = name.mid(prefix);
        bool ok = !digits.isEmpty();
        // isDigit() also accepts digits of other scripts, hence the additional limit to ASCII.
        for (QChar c : digits)
            ok = ok && c.isDigit() && c.unicode() < 128;
        // Nine digits at most fit an int without overflow; longer ones become 0 and fail the range
        // test.
        const int n = ok && digits.size() <= 9 ? digits.toInt() : 0;
        if (n < 1 || n > count)
            fail(QStringLiteral("section [%1] outside 1 to %2").arg(name).arg(count));
        return n;
    }

    void startSection(const QString& name)
    {
        // Has to come first: it still needs the section and index of the plot being left, which
        // are overwritten below.
        finishSection();
        if (name == QLatin1String("GRAPH")) {
            if (m_graphSeen)
                fail(QStringLiteral("a second [GRAPH] section"));
            if (m_sections > 0)
                fail(QStringLiteral("[GRAPH] must be the first section"));
            m_graphSeen = true;
            m_section = Section::Graph;
        } else {
            if (!m_graphSeen)
                fail(QStringLiteral("[GRAPH] must be the first section"));
            // From here on the counts are fixed, since a second [GRAPH] is refused. Creating the
            // items before the first PLOT or ANNOTATION section means Item(m_index) exists when
            // its keys arrive.
            createItems();
            if (name == QLatin1String("AXIS1") || name == QLatin1String("AXIS2")) {
                m_section = Section::Axis;
                m_index = name.endsWith(QLatin1Char('1')) ? 1 : 2;
                markSeen(m_axesSeen, m_index);
            } else if (name.startsWith(QLatin1String("PLOT"))) {
                m_section = Section::Plot;
                m_index = itemNumber(name, 4, m_plotCount);
                markSeen(m_plotsSeen, m_index);
                // Clears the points of the plot before, so that a plot without data keys does not
                // take over its counts or lists.
                m_pending = Pending{};
            } else if (name.startsWith(QLatin1String("CURSOR"))) {
                m_section = Section::Cursor;
                m_index = itemNumber(name, 6, m_cursorCount);
                markSeen(m_cursorsSeen, m_index);
            } else if (name.startsWith(QLatin1String("ANNOTATION"))) {
                m_section = Section::Annotation;
                m_index = itemNumber(name, 10, m_annotationCount);
                markSeen(m_annotationsSeen, m_index);
            } else {
                fail(QStringLiteral("an unknown section [%1]").arg(name));
            }
        }
        ++m_sections;
    }

    // Section numbers start at 1, so element 0 stays unused. The vector grows on demand: index 2
    // in an empty one makes it three long. This serves the axes and cursors, which createItems()
    // does not size.
    void markSeen(std::vector<bool>& seen, int32_t index)
    {
        if (seen.size() <= static_cast<size_t>(index))
            seen.resize(static_cast<size_t>(index) + 1, false);
        if (seen[static_cast<size_t>(index)])
            fail(QStringLiteral("a section that appears twice"));
        seen[static_cast<size_t>(index)] = true;
    }

    // Works once, however often it is called. An item without a section of its own keeps the
    // defaults of a new one: PLOTCOUNT=3 with only [PLOT2] still gives three plots.
    void createItems()
    {
        if (m_itemsCreated)
            return;
        m_itemsCreated = true;
        for (int32_t i = 0; i < m_plotCount; ++i)
            m_model.Plots().Add();
        for (int32_t i = 0; i < m_annotationCount; ++i)
            m_model.Annotations().Add();
        m_plotsSeen.assign(static_cast<size_t>(m_plotCount) + 1, false);
        m_annotationsSeen.assign(static_cast<size_t>(m_annotationCount) + 1, false);
    }

    // Checks the lists only now because XDATA, YDATA and POINTCOUNT may come in any order. Three X
    // values without YDATA fail as 3 against 0. Setting the section to None makes a second call
    // harmless, which matters because the lists have been moved out.
    void finishSection()
    {
        if (m_section == Section::Plot) {
            const size_t nx = m_pending.x ? m_pending.x->size() : 0;
            const size_t ny = m_pending.y ? m_pending.y->size() : 0;
            if (nx != ny)
                fail(QStringLiteral("[PLOT%1] has %2 X and %3 Y values").arg(m_index).arg(nx).arg(ny));
            // The announced count is optional, but when present it must match, which reveals a
            // list that was cut short or edited.
            if (m_pending.count && *m_pending.count != static_cast<int64_t>(nx))
                fail(QStringLiteral("[PLOT%1] announces %2 points and holds %3").arg(m_index).arg(*m_pending.count).arg(nx));
            if (m_pending.x || m_pending.y)
                GraphStyleAccess::setPlotData(m_model.Plots().Item(m_index),
                                              m_pending.x ? std::move(*m_pending.x) : std::vector<double>(),
                                              m_pending.y ? std::move(*m_pending.y) : std::vector<double>());
        }
        m_section = Section::None;
    }

    void handleKey(const QString& key, const QString& v)
    {
        switch (m_section) {
        case Section::Graph: graphKey(key, v); break;
        case Section::Axis: axisKey(m_model.Axes().Item(m_index), key, v); break;
        case Section::Plot: plotKey(m_model.Plots().Item(m_index), key, v); break;
        case Section::Cursor: cursorKey(m_model.Cursors().Item(m_index), key, v); break;
        case Section::Annotation: annotationKey(m_model.Annotations().Item(m_index), key, v); break;
        case Section::None: break;
        }
    }

    // The three counts are only noted here and take effect at the next section, so their order
    // among the other keys does not matter. CURSORCOUNT creates nothing; it limits which CURSOR
    // sections are accepted.
    void graphKey(const QString& k, const QString& v)
    {
        CWGraphModel& g = m_model;
        if (k == QLatin1String("CAPTION")) g.setCaption(text(v));
        else if (k == QLatin1String("CAPTIONCOLOR")) g.setCaptionColor(color(v));
        else if (k == QLatin1String("BACKCOLOR")) g.setBackColor(color(v));
        else if (k == QLatin1String("PLOTAREACOLOR")) g.setPlotAreaColor(color(v));
        else if (k == QLatin1String("GRAPHFRAMECOLOR")) g.setGraphFrameColor(color(v));
        else if (k == QLatin1String("ENABLED")) g.setEnabled(flag(v));
        else if (k == QLatin1String("TRACKMODE")) g.setTrackMode(static_cast<int32_t>(integer(v, 0, 32767)));
        else if (k == QLatin1String("CHARTLENGTH")) g.setChartLength(static_cast<int32_t>(integer(v, 1, kStyleMaxPoints)));
        else if (k == QLatin1String("PLOTCOUNT")) m_plotCount = static_cast<int32_t>(integer(v, 0, kStyleMaxPlots));
        else if (k == QLatin1String("ANNOTATIONCOUNT"))
            m_annotationCount = static_cast<int32_t>(integer(v, 0, kStyleMaxAnnotations));
        else if (k == QLatin1String("CURSORCOUNT"))
            m_cursorCount = static_cast<int32_t>(integer(v, 0, kGraphCursorCount));
    }

    // Minimum and maximum are passed on separately and not compared here. For a maximum that is
    // not above the minimum, the layout draws the range from minimum to minimum plus 1.
    void axisKey(CWAxis& a, const QString& k, const QString& v)
    {
        if (k == QLatin1String("MINIMUM")) a.setMinimum(number(v));
        else if (k == QLatin1String("MAXIMUM")) a.setMaximum(number(v));
        else if (k == QLatin1String("CAPTION")) a.setCaption(text(v));
        else if (k == QLatin1String("VISIBLE")) a.setVisible(flag(v));
        else if (k == QLatin1String("MAJORGRIDCOLOR")) a.setMajorGridColor(color(v));
        else if (k == QLatin1String("MINORGRIDCOLOR")) a.setMinorGridColor(color(v));
        else if (k == QLatin1String("TICKCOLOR")) a.setTickColor(color(v));
    }

    // BASEPLOT may name a plot whose section comes later, because all plots exist by now: with
    // PLOTCOUNT=2, [PLOT1] may hold BASEPLOT=2, while 3 is refused. The point keys only fill
    // m_pending; finishSection() stores them.
    void plotKey(CWPlot& p, const QString& k, const QString& v)
    {
        if (k == QLatin1String("VISIBLE")) p.setVisible(flag(v));
        else if (k == QLatin1String("LINECOLOR")) p.setLineColor(color(v));
        else if (k == QLatin1String("POINTCOLOR")) p.setPointColor(color(v));
        else if (k == QLatin1String("LINESTYLE")) p.setLineStyle(static_cast<int32_t>(integer(v, kLineNone, kLineStyleMax)));
        else if (k == QLatin1String("POINTSTYLE"))
            p.setPointStyle(static_cast<int32_t>(integer(v, kPointStyleNone, kPointStyleMax)));
        else if (k == QLatin1String("LINEWIDTH")) p.setLineWidth(width(v));
        else if (k == QLatin1String("FILLTOBASE")) p.setFillToBase(flag(v));
        else if (k == QLatin1String("BASEPLOT")) p.setBasePlot(static_cast<int32_t>(integer(v, 0, m_plotCount)));
        else if (k == QLatin1String("FILLCOLOR")) p.setFillColor(color(v));
        else if (k == QLatin1String("POINTCOUNT")) m_pending.count = integer(v, 0, kStyleMaxPoints);
        else if (k == QLatin1String("XDATA")) m_pending.x = list(v);
        else if (k == QLatin1String("YDATA")) m_pending.y = list(v);
    }

    void cursorKey(CWCursor& c, const QString& k, const QString& v)
    {
        if (k == QLatin1String("X")) c.setX(number(v));
        else if (k == QLatin1String("Y")) c.setY(number(v));
        else if (k == QLatin1String("VISIBLE")) c.setVisible(flag(v));
        else if (k == QLatin1String("COLOR")) c.setColor(color(v));
    }

    // Coordinates go straight into the stored fields, in axis units, instead of through the item's
    // own setters. That matches the writer, which takes them from axisX() and axisY().
    void annotationKey(CWAnnotation& a, const QString& k, const QString& v)
    {
        CWAnnotationShape& s = a.Shape();
        CWAnnotationCaption& c = a.Caption();
        CWAnnotationArrow& w = a.Arrow();
        if (k == QLatin1String("SHAPETYPE")) s.setType(static_cast<int32_t>(integer(v, 0, kShapeBand)));
        else if (k == QLatin1String("SHAPELINESTYLE")) s.setLineStyle(static_cast<int32_t>(integer(v, 0, kLineStyleMax)));
        else if (k == QLatin1String("SHAPELINECOLOR")) s.setLineColor(color(v));
        else if (k == QLatin1String("SHAPELINEWIDTH")) s.setLineWidth(width(v));
        else if (k == QLatin1String("SHAPEFILLVISIBLE")) s.setFillVisible(flag(v));
        else if (k == QLatin1String("SHAPECOLOR")) s.setColor(color(v));
        else if (k == QLatin1String("XCOORDINATES")) GraphStyleAccess::shapeX(s) = list(v);
        else if (k == QLatin1String("YCOORDINATES")) GraphStyleAccess::shapeY(s) = list(v);
        else if (k == QLatin1String("CAPTIONTEXT")) c.setText(text(v));
        else if (k == QLatin1String("CAPTIONCOLOR")) c.setColor(color(v));
        else if (k == QLatin1String("CAPTIONX")) GraphStyleAccess::captionX(c) = number(v);
        else if (k == QLatin1String("CAPTIONY")) GraphStyleAccess::captionY(c) = number(v);
        else if (k == QLatin1String("ARROWCOLOR")) w.setColor(color(v));
        else if (k == QLatin1String("ARROWLINESTYLE")) w.setLineStyle(static_cast<int32_t>(integer(v, 0, kLineStyleMax)));
        else if (k == QLatin1String("ARROWLINEWIDTH")) w.setLineWidth(width(v));
        else if (k == QLatin1String("ARROWVISIBLE")) w.setVisible(flag(v));
        else if (k == QLatin1String("ENABLED")) a.setEnabled(flag(v));
        else if (k == QLatin1String("COORDINATEKIND")) a.setCoordinateKind(static_cast<int32_t>(integer(v, 0, 1)));
    }

    // The optionals tell a key that was absent from one with an empty list or a count of 0.
    struct Pending {
        std::optional<int64_t> count;
        std::optional<std::vector<double>> x;
        std::optional<std::vector<double>> y;
    };

    CWGraphModel m_model;
    int m_line = 0;
    int m_sections = 0;
    Section m_section = Section::None;
    int32_t m_index = 0;
    bool m_graphSeen = false;
    bool m_itemsCreated = false;
    int32_t m_plotCount = 0;
    int32_t m_annotationCount = 0;
    // Starts at the full number, so text without CURSORCOUNT may still describe each cursor.
    int32_t m_cursorCount = kGraphCursorCount;
    std::vector<bool> m_axesSeen, m_plotsSeen, m_cursorsSeen, m_annotationsSeen;
    Pending m_pending;
};

}  // namespace

// [GRAPH] with its counts has to stay first, as the reader refuses another order. PointCount must
// equal the length of both lists, or the text could not be read back.
QByteArray GraphStyleText(const CWGraphModel& m)
{
    StyleWriter w;
    w.section(QStringLiteral("GRAPH"));
    w.key("Caption", Quoted(m.Caption()));
    w.key("CaptionColor", m.CaptionColor());
    w.key("BackColor", m.BackColor());
    w.key("PlotAreaColor", m.PlotAreaColor());
    w.key("GraphFrameColor", m.GraphFrameColor());
    w.key("Enabled", Flag(m.Enabled()));
    w.key("TrackMode", m.TrackMode());
    w.key("ChartLength", m.ChartLength());
    w.key("PlotCount", m.Plots().Count());
    w.key("CursorCount", m.Cursors().Count());
    w.key("AnnotationCount", m.Annotations().Count());
    for (int32_t i = 1; i <= 2; ++i) {
        const CWAxis& a = m.Axes().Item(i);
        w.section(QStringLiteral("AXIS%1").arg(i));
        w.key("Minimum", Number(a.Minimum()));
        w.key("Maximum", Number(a.Maximum()));
        w.key("Caption", Quoted(a.Caption()));
        w.key("Visible", Flag(a.Visible()));
        w.key("MajorGridColor", a.MajorGridColor());
        w.key("MinorGridColor", a.MinorGridColor());
        w.key("TickColor", a.TickColor());
    }
    for (int32_t i = 1; i <= m.Plots().Count(); ++i) {
        const CWPlot& p = m.Plots().Item(i);
        w.section(QStringLiteral("PLOT%1").arg(i));
        w.key("Visible", Flag(p.Visible()));
        w.key("LineColor", p.LineColor());
        w.key("PointColor", p.PointColor());
        w.key("LineStyle", p.LineStyle());
        w.key("PointStyle", p.PointStyle());
        w.key("LineWidth", Number(p.LineWidth()));
        w.key("FillToBase", Flag(p.FillToBase()));
        w.key("BasePlot", p.BasePlot());
        w.key("FillColor", p.FillColor());
        w.key("PointCount", p.PointCount());
        w.key("XData", List(p.XData()));
        w.key("YData", List(p.YData()));
    }
    for (int32_t i = 1; i <= m.Cursors().Count(); ++i) {
        const CWCursor& c = m.Cursors().Item(i);
        w.section(QStringLiteral("CURSOR%1").arg(i));
        w.key("X", Number(c.X()));
        w.key("Y", Number(c.Y()));
        w.key("Visible", Flag(c.Visible()));
        w.key("Color", c.Color());
    }
    for (int32_t i = 1; i <= m.Annotations().Count(); ++i) {
        const CWAnnotation& a = m.Annotations().Item(i);
        const CWAnnotationShape& s = a.Shape();
        const CWAnnotationCaption& c = a.Caption();
        const CWAnnotationArrow& r = a.Arrow();
        w.section(QStringLiteral("ANNOTATION%1").arg(i));
        w.key("ShapeType", s.Type());
        w.key("ShapeLineStyle", s.LineStyle());
        w.key("ShapeLineColor", s.LineColor());
        w.key("ShapeLineWidth", Number(s.LineWidth()));
        w.key("ShapeFillVisible", Flag(s.FillVisible()));
        w.key("ShapeColor", s.Color());
        // Axis units are written whatever the annotation's coordinate kind, so the points do not
        // depend on the size the graph is drawn in.
        w.key("XCoordinates", List(s.axisX()));
        w.key("YCoordinates", List(s.axisY()));
        w.key("CaptionText", Quoted(c.Text()));
        w.key("CaptionColor", c.Color());
        w.key("CaptionX", Number(c.axisX()));
        w.key("CaptionY", Number(c.axisY()));
        w.key("ArrowColor", r.Color());
        w.key("ArrowLineStyle", r.LineStyle());
        w.key("ArrowLineWidth", Number(r.LineWidth()));
        w.key("ArrowVisible", Flag(r.Visible()));
        w.key("Enabled", Flag(a.Enabled()));
        w.key("CoordinateKind", a.CoordinateKind());
    }
    w.section(QStringLiteral("END"));
    return ToAnsi(w.text());
}

// An error leaves the caller's model as it was, because the reader fills its own and hands it over
// last. Properties the text does not mention get the defaults of a new model, not the caller's
// former values.
void ReadGraphStyleText(const QByteArray& text, CWGraphModel& model)
{
    StyleReader reader;
    reader.read(text);
    model = reader.result();
}

// The text is complete in memory before the file is touched; a failed write is raised as an error
// rather than returned.
void ExportGraphStyle(const CWGraphModel& model, const QString& path)
{
    if (!PlatformWriteWholeFile(path, GraphStyleText(model)))
        RaiseFileWriteError(path);
}

void ImportGraphStyle(const QString& path, CWGraphModel& model)
{
    // Only a regular file is opened: a pipe in its place never blocks the window.
    ReadOnlyFile file;
    if (!file.open(path)) {
        // What is no regular file (a folder, a pipe, a link loop) is no file to be found here either.
        if (file.problem() == FileOpenProblem::NoAccess || file.problem() == FileOpenProblem::Failed)
            RaiseRuntimeError(kErrPathFileAccess);
        RaiseRuntimeError(kErrFileNotFound);
    }
    // Refuses an oversized file before loading it into memory. The limit is tested again on the
    // bytes read, as the file may have grown since it was opened.
    if (file.sizeWhenOpened() > kStyleMaxFileBytes)
        RaiseRuntimeError(kErrPathFileAccess,
                          QStringLiteral("Path/File access error (graph style larger than %1 bytes)").arg(kStyleMaxFileBytes));
    QByteArray bytes;
    if (!file.readAll(&bytes) || bytes.size() > kStyleMaxFileBytes)
        RaiseRuntimeError(kErrPathFileAccess);
    ReadGraphStyleText(bytes, model);
}

}  // namespace tormelle
