// Curve-array files: the split values, writing the active curves (renumbered, returning parts only
// above 3 points, CR LF, Windows-1252, one complete file or none), reading both forms, hostile files
// (counts beyond the table, forged curve counts, pieces out of order, texts that are no number) and the
// range of curve-array pictures.
#include "cycledata/modMeasureRanges.h"
#include "protocols/modCurveArrayFile.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "records/RuntimeError.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Fixture shared by the tests below. Curve list, cycle data, graph scale and text offset are
// reached through global accessor functions, so they outlive a single test; SetUp puts them into a
// known state and each test gets its own temporary folder. Error reports are collected in reports
// instead of being shown, so a test can count them and search their text.
class CurveArrayFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works with paths in a
        // folder that was not created.
        ASSERT_TRUE(dir.isValid());
        intTextOffset() = kTextOffsetEnglish;
        resetCurveList();
        resetMeasCycleData();
        graphScaleState() = GraphScaleState();
        // The reporter captures this and keeps only the message text; the two numbers passed with
        // it are dropped.
        setErrorReporter([this](const QString& message, int32_t, int16_t) { reports << message; });
    }
    void TearDown() override
    {
        // Must happen before the fixture is destroyed: the installed reporter points to this
        // object, and a later report would write into a dead reports list.
        setErrorReporter({});
        resetCurveList();
    }

    QString Path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // A file that cannot be opened gives the same empty array as an empty file, so a caller that
    // needs content has to check for it first.
    QByteArray Bytes(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void WriteBytes(const QString& path, const QByteArray& bytes) const
    {
        QFile f(path);
        // The assertion leaves only this helper, not the calling test, which goes on with its next
        // statement. WriteOnly truncates, so a file of the same name is replaced.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    /// Curve i of the list with n points (raw x = 5 k, raw y = varied), and countR returning points.
    static void Fill(int16_t i, int16_t n, int16_t countR, bool active, const QString& descript)
    {
        // The list must already have been sized with redimAll to at least i curves; Fill only sets
        // elements. Indexes of curves and points start at 1.
        CurveList& l = curveList();
        // Active is stored as -1, the same value the reader sets for a curve it has taken.
        l.arrSelected(i) = active ? -1 : 0;
        l.arrCount(i) = n;
        l.arrCountR(i) = countR;
        l.arrDescript(i) = descript;
        l.arrResult(i) = i % 2 ? QStringLiteral("IO") : QStringLiteral("NIO");
        l.arrIndex(i) = QString::number(100 + i);
        l.arrXMinScale(i) = 0.0F;
        // The limits 123.456 and 1500.6 have more digits than the file keeps, so the saving test
        // can see how each is shortened.
        l.arrXMaxScale(i) = 123.456F;
        l.arrYMinScale(i) = -5.5F;
        l.arrYMaxScale(i) = 1500.6F;
        l.arrMx(i) = 2.0F;
        l.arrMy(i) = -3.0F;
        l.arrKx(i) = 0.01F;
        l.arrKy(i) = 0.5F;
        l.arrXorg(i) = 7.0F;
        for (int16_t k = 1; k <= n; ++k) {
            // Stays within 16 bits for the longest curve used here: 5 * 4000 = 20000.
            l.arrKurx(i, k) = static_cast<int16_t>(5 * k);
            // The product is computed in int, and the remainder keeps every value within -2000 to
            // 2000. Curve 1 starts with 7950 % 4001 - 2000 = 1949, then 1866. The term i * 31
            // makes curves differ, so a mix-up of two curves shows in the values.
            l.arrKury(i, k) = static_cast<int16_t>(((k * 7919 + i * 31) % 4001) - 2000);
        }
        for (int16_t k = 1; k <= countR; ++k) {
            // The returning part runs back from the last forward x: with n = 600 it starts at 2997
            // and reaches 1500 at k = 500.
            l.arrRuex(i, k) = static_cast<int16_t>(5 * n - 3 * k);
            l.arrRuey(i, k) = static_cast<int16_t>(-k);
        }
    }

    QTemporaryDir dir;
    QStringList reports;
};

TEST_F(CurveArrayFile, SplitValuesArePiecesOf500CharactersTheLastTakingTheRest)
{
    struct Case {
        int length;
        QList<int> pieces;
    };
    // The borders matter: an empty text still gives one empty piece, so its key gets written, and
    // exactly 500 characters give one piece without an empty second one.
    for (const Case& c : {Case{0, {0}}, Case{1, {1}}, Case{500, {500}}, Case{501, {500, 1}}, Case{1001, {500, 500, 1}}}) {
        const QStringList pieces = CurveArraySplitPieces(QString(c.length, QLatin1Char('A')));
        QList<int> sizes;
        for (const QString& p : pieces)
            sizes << static_cast<int>(p.size());
        EXPECT_EQ(sizes, c.pieces) << c.length;
    }
    // Never more than 1200 pieces: the last one keeps every remaining character.
    const QStringList many = CurveArraySplitPieces(QString(1200 * 500 + 7, QLatin1Char('B')));
    // 1199 full pieces take 599500 of the 600007 characters, which leaves 507 for the last. The
    // size is asserted first because last() must not be called on an empty list.
    ASSERT_EQ(many.size(), 1200);
    EXPECT_EQ(many.last().size(), 507);
}

TEST_F(CurveArrayFile, SavingWritesTheActiveCurvesRenumberedAndReadingGivesThemBack)
{
    CurveList& l = curveList();
    // Curves 1 and 3 are active, so curve 3 has to come out as number 2. Curve 1 has exactly 3
    // returning points, the largest count that is still left out; curve 3 has 500.
    l.redimAll(3);
    Fill(1, 4000, 3, true, QStringLiteral("Käfig"));
    Fill(2, 50, 0, false, QStringLiteral("left out"));
    Fill(3, 600, 500, true, QStringLiteral("third"));
    const QString path = Path(QStringLiteral("array.qpv"));
    fkt_FileWriteCurveArrayFile(path);
    const QByteArray bytes = Bytes(path);
    ASSERT_FALSE(bytes.isEmpty());

    // Sections in order, CR LF only, "ä" as one byte 0xE4.
    const QList<QByteArray> heads = {"[COMMON]", "[CCHART1]", "[BASIC1]", "[CCHART2]", "[BASIC2]", "[TOTAL]"};
    // Each search starts at the section found before, so a section in the wrong order gives -1 and
    // fails the comparison just like a missing one.
    qsizetype at = 0;
    for (const QByteArray& h : heads) {
        const qsizetype found = bytes.indexOf(h + "\r\n", at);
        ASSERT_GE(found, at) << h.constData();
        at = found;
    }
    EXPECT_FALSE(bytes.contains("[CCHART3]"));
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    // The literal is split because a hex escape takes in all hex digits that follow: written in
    // one piece, the f of "fig" would become part of the escape.
    EXPECT_TRUE(bytes.contains(QByteArray("Descript=K\xE4") + "fig\r\n"));
    EXPECT_TRUE(bytes.contains("CurveCount=2\r\n"));
    // The returning part only above 3 points: in the second written curve, not in the first.
    const QByteArray first = bytes.mid(bytes.indexOf("[CCHART1]"), bytes.indexOf("[BASIC1]") - bytes.indexOf("[CCHART1]"));
    EXPECT_FALSE(first.contains("CountR"));
    EXPECT_FALSE(first.contains("RUEX1"));
    EXPECT_TRUE(bytes.contains("CountR=500\r\nRUEX1="));
    // The x limit is cut, not rounded: 123.456 gives 123.4, where rounding would give 123.5. The y
    // limit 1500.6 is rounded to 1501.
    EXPECT_TRUE(bytes.contains("XMaxScale=123.4\r\n"));
    EXPECT_TRUE(bytes.contains("YMaxScale=1501\r\n"));
    EXPECT_TRUE(bytes.contains("Kx=0.01\r\n"));
    // Every piece but a value's last holds 500 characters; pieces stand in ascending order.
    const QList<QByteArray> lines = bytes.split('\n');
    int kuryPieces = 0;
    for (int k = 0; k < lines.size(); ++k) {
        if (!lines[k].startsWith("KURY") || !lines[k].contains('='))
            continue;
        // Splitting at LF leaves the CR at the end of each line; chopped(1) removes it so that
        // only the value is measured.
        const QByteArray value = lines[k].mid(lines[k].indexOf('=') + 1).chopped(1);
        // A piece is the last of its value when the next line is not a KURY line. The size check
        // on lines comes first and guards the access to k + 1.
        const bool last = k + 1 >= lines.size() || !lines[k + 1].startsWith("KURY");
        if (!last) {
            EXPECT_EQ(value.size(), 500) << lines[k].left(8).constData();
        }
        ++kuryPieces;
    }
    // Makes sure the loop really met several pieces; without any KURY line the size check above
    // would pass unseen.
    EXPECT_GT(kuryPieces, 3);

    // Emptied first, so that everything compared below must come from the file.
    resetCurveList();
    EXPECT_EQ(fkt_FileReadCurveList(path), 2);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    CurveList& r = curveList();
    // Asserted before the elements are read, since the checks below use indexes up to 2.
    ASSERT_EQ(r.arrSelected.ubound(), 2);
    EXPECT_EQ(r.arrCount(1), 4000);
    EXPECT_EQ(r.arrCountR(1), 0);
    EXPECT_EQ(r.arrDescript(1), QStringLiteral("Käfig"));
    EXPECT_EQ(r.arrResult(1), QStringLiteral("IO"));
    EXPECT_EQ(r.arrIndex(1), QStringLiteral("101"));
    EXPECT_EQ(r.arrCount(2), 600);
    EXPECT_EQ(r.arrCountR(2), 500);
    EXPECT_EQ(r.arrDescript(2), QStringLiteral("third"));
    EXPECT_FLOAT_EQ(r.arrXMaxScale(1), 123.4F);
    EXPECT_FLOAT_EQ(r.arrKx(2), 0.01F);
    EXPECT_FLOAT_EQ(r.arrMy(2), -3.0F);
    EXPECT_FLOAT_EQ(r.arrXorg(2), 7.0F);
    for (int16_t k : {int16_t(1), int16_t(2), int16_t(1999), int16_t(4000)}) {
        EXPECT_EQ(r.arrKurx(1, k), 5 * k);
        EXPECT_EQ(r.arrKury(1, k), ((k * 7919 + 31) % 4001) - 2000);
    }
    // Curve 2 of the file was filled as curve 3, hence 3 * 31 in the expected value.
    EXPECT_EQ(r.arrKury(2, 600), ((600 * 7919 + 3 * 31) % 4001) - 2000);
    EXPECT_EQ(r.arrRuex(2, 500), 3000 - 1500);
    EXPECT_EQ(r.arrRuey(2, 500), -500);
    // Scaled values: (raw - offset) * factor.
    EXPECT_FLOAT_EQ(r.arrCurveX(1, 5), (25.0F - 2.0F) * 0.01F);
    // The offset is -3, so subtracting it adds 3: raw -1990 gives -993.5.
    EXPECT_FLOAT_EQ(r.arrCurveY(2, 1), (static_cast<float>(r.arrKury(2, 1)) + 3.0F) * 0.5F);
}

TEST_F(CurveArrayFile, AListThatCannotBeWrittenIsReportedInItsPlaceAndLeftEmpty)
{
    // Many curves, so the lists are encoded on several threads; two lists hold a difference beyond 16 bits.
    constexpr int16_t kCurves = 40;
    CurveList& l = curveList();
    l.redimAll(kCurves);
    for (int16_t i = 1; i <= kCurves; ++i)
        Fill(i, 600, 500, true, QStringLiteral("c%1").arg(i));
    // Each value fits 16 bits, but the step from 20000 to -20000 is -40000 and does not. The steps
    // before and after stay in range, so each of the two lists holds exactly one faulty
    // difference.
    l.arrKury(7, 1) = 20000;
    l.arrKury(7, 2) = -20000;
    l.arrRuex(23, 2) = 20000;
    l.arrRuex(23, 3) = -20000;
    const QString path = Path(QStringLiteral("faulty.qpv"));
    fkt_FileWriteCurveArrayFile(path);

    ASSERT_EQ(reports.size(), 2) << reports.join(QLatin1Char('\n')).toStdString();
    for (const QString& r : reports)
        EXPECT_TRUE(r.contains(QStringLiteral("fkt_FormatConvIntArrayIntoComprHexBuf"))) << r.toStdString();
    const QByteArray bytes = Bytes(path);
    EXPECT_TRUE(bytes.contains("[CCHART7]\r\nKURX1="));
    // The faulty list keeps its key with an empty value, and Count still says 600. All 40 curves
    // are active, so the section numbers equal the list numbers.
    EXPECT_TRUE(bytes.contains("\r\nKURY1=\r\nCount=600\r\n"));
    EXPECT_TRUE(bytes.contains("CountR=500\r\nRUEX1=\r\nRUEY1="));
    // Exactly one empty list of each kind: a fault in one curve must not empty the list of
    // another, nor the partner list of its own curve.
    EXPECT_EQ(bytes.count("KURY1=\r\n"), 1);
    EXPECT_EQ(bytes.count("RUEX1=\r\n"), 1);
    EXPECT_TRUE(bytes.contains("CurveCount=40\r\n"));

    // Every other list reads back as written.
    reports.clear();
    resetCurveList();
    // The two curves with an empty list still count as taken. Curve 23 lost only its returning x
    // values; its returning y values are checked below.
    EXPECT_EQ(fkt_FileReadCurveList(path), kCurves);
    const CurveList& r = curveList();
    EXPECT_EQ(r.arrKury(8, 600), ((600 * 7919 + 8 * 31) % 4001) - 2000);
    EXPECT_EQ(r.arrRuey(23, 500), -500);
    EXPECT_EQ(r.arrRuex(40, 500), 3000 - 1500);
}

TEST_F(CurveArrayFile, AFailedSaveLeavesTheTargetAsItWasAndRaises)
{
    curveList().redimAll(1);
    Fill(1, 10, 0, true, QStringLiteral("x"));
    // The folders in this path were never created, so the target cannot be opened.
    const QString missing = Path(QStringLiteral("no/such/folder/a.qpv"));
    try {
        fkt_FileWriteCurveArrayFile(missing);
        // Reached only if the save returns normally; FAIL then ends the test, so a missing
        // exception cannot pass unnoticed.
        FAIL() << "no error raised";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrPathFileAccess);
    }
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(CurveArrayFile, TheOlderFormGivesTwentyCurvesDescribedByTheirNumbers)
{
    // The rows form one running list of x,y pairs, and a pair may be spread over two rows: Row1
    // ends with x 1.0 and a comma, Row2 starts with its y 2.0. Together they give the points (0.5,
    // 1.5), (1.0, 2.0) and (1.5, 2.5). CHART2 has a count but no rows.
    QByteArray text = "[CHART1]\r\nCount=3\r\nXMinScale=0\r\nXMaxScale=10\r\nYMinScale=-1\r\nYMaxScale=2.5\r\n"
                      "Row1=0.5,1.5,1.0,\r\nRow2=2.0,1.5,2.5\r\n"
                      "[BASIC1]\r\nMx=0\r\nMy=10\r\nKx=0.5\r\nKy=0.25\r\nXorg=0\r\nResult=NIO\r\nIndex=7\r\n"
                      "[CHART2]\r\nCount=1\r\n";
    const QString path = Path(QStringLiteral("old.qpv"));
    WriteBytes(path, text);
    EXPECT_EQ(fkt_FileReadCurveList(path), 1);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    const CurveList& l = curveList();
    // The list has 20 places whatever the file holds; places without points stay inactive, with
    // count 0 and no description, as checked for curve 2.
    EXPECT_EQ(l.arrSelected.ubound(), 20);
    EXPECT_EQ(l.arrSelected(1), -1);
    EXPECT_EQ(l.arrDescript(1), QStringLiteral("1"));
    EXPECT_EQ(l.arrResult(1), QStringLiteral("NIO"));
    EXPECT_FLOAT_EQ(l.arrCurveX(1, 3), 1.5F);
    EXPECT_FLOAT_EQ(l.arrCurveY(1, 2), 2.0F);
    EXPECT_EQ(l.arrKurx(1, 3), 3);   // 1.5 / 0.5 + 0
    EXPECT_EQ(l.arrKury(1, 2), 18);  // 2.0 / 0.25 + 10
    EXPECT_EQ(l.arrSelected(2), 0);
    EXPECT_EQ(l.arrCount(2), 0);
    EXPECT_TRUE(l.arrDescript(2).isEmpty());
    EXPECT_FLOAT_EQ(l.arrYMaxScale(1), 2.5F);
}

TEST_F(CurveArrayFile, HostileFilesGiveTheirCurvesOrAReportNeverMore)
{
    // One intact curve without a [TOTAL] section, so that each case can add its own curve count or
    // spoil a single value.
    const QByteArray good = "[CCHART1]\r\nKURX1=0,A,A\r\nKURY1=1,1,1\r\nCount=3\r\nDescript=one\r\n"
                            "[BASIC1]\r\nKx=1\r\nKy=1\r\n";
    const QByteArray total = "[TOTAL]\r\nCurveCount=1\r\n";
    struct Case {
        const char* name;
        QByteArray text;
        int16_t taken;
        const char* reported;  ///< what the report names besides the file (nullptr: no report)
        int16_t curves;  ///< upper bound of the list afterwards (0: unchanged, still the empty slot)
    };
    QByteArray withNul = good + total;
    // Puts the NUL inside the key name, after "Desc", in a file that is otherwise intact.
    withNul.insert(withNul.indexOf("Descript=") + 4, '\0');
    // In the first two cases nothing is reported: a curve count far too high still gives the one
    // curve present, and a file without the marks of either form gives none. The replacements work
    // on a copy, because replace changes the array it is called on.
    const QList<Case> cases = {
        {"forged curve count", good + "[TOTAL]\r\nCurveCount=100000\r\n", 1, nullptr, 1},
        {"neither form", "[CCHART1]\r\nCount=3\r\n", 0, nullptr, 0},
        // Damage anywhere: nothing of the file is taken, no curve of made-up values.
        {"count beyond the table", good + "[CCHART2]\r\nCount=5000\r\n[TOTAL]\r\nCurveCount=2\r\n", 0, "[CCHART2] Count", 0},
        {"returning part beyond the table", "[CCHART1]\r\nKURX1=0,A\r\nKURY1=0,1\r\nCount=2\r\nCountR=4001\r\n"
                                            "[TOTAL]\r\nCurveCount=1\r\n", 0, "[CCHART1] CountR", 0},
        {"curve count no number", good + "[TOTAL]\r\nCurveCount=x\r\n", 0, "[TOTAL] CurveCount", 0},
        {"curve count negative", good + "[TOTAL]\r\nCurveCount=-5\r\n", 0, "[TOTAL] CurveCount", 0},
        {"count no number", "[CCHART1]\r\nCount=3x\r\n[TOTAL]\r\nCurveCount=1\r\n", 0, "[CCHART1] Count", 0},
        {"count negative", QByteArray(good).replace("Count=3", "Count=-5") + total, 0, "\"-5\"", 0},
        {"count empty", QByteArray(good).replace("Count=3", "Count=") + total, 0, "[CCHART1] Count", 0},
        {"scale no number", "[CCHART1]\r\nCount=2\r\nXMinScale=abc\r\n[BASIC1]\r\nKx=1\r\nKy=1\r\n[TOTAL]\r\nCurveCount=1\r\n", 0,
         "[CCHART1] XMinScale", 0},
        {"factor no number", QByteArray(good).replace("Kx=1", "Kx=abc") + total, 0, "[BASIC1] Kx", 0},
        {"factor empty", QByteArray(good).replace("Kx=1", "Kx=") + total, 0, "[BASIC1] Kx", 0},
        {"factor missing", QByteArray(good).replace("Kx=1\r\n", "") + total, 0, "[BASIC1] Kx", 0},
        {"offset nan", good + "My=nan\r\n" + total, 0, "[BASIC1] My", 0},
        {"NUL characters", withNul, 0, "NUL", 0},
        {"old form, count negative", "[CHART1]\r\nCount=-5\r\nRow1=1,2\r\n", 0, "[CHART1] Count", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCurveList();
        reports.clear();
        // The case name becomes the file name, so new names must hold only characters allowed
        // there.
        const QString path = Path(QString::fromLatin1(c.name) + QStringLiteral(".qpv"));
        WriteBytes(path, c.text);
        EXPECT_EQ(fkt_FileReadCurveList(path), c.taken);
        EXPECT_EQ(!reports.isEmpty(), c.reported != nullptr) << reports.join(QLatin1Char('\n')).toStdString();
        // The second condition keeps first() from being called on an empty list when the expected
        // report is missing.
        if (c.reported && !reports.isEmpty()) {
            EXPECT_TRUE(reports.first().contains(QLatin1String("fkt_FileLoadMeasCurves")));
            EXPECT_TRUE(reports.first().contains(QDir::toNativeSeparators(path))) << reports.first().toStdString();
            EXPECT_TRUE(reports.first().contains(QLatin1String(c.reported))) << reports.first().toStdString();
            // The damage check has to agree with the reader: a text for each file that was
            // reported, an empty one for each that was not.
            EXPECT_EQ(CurveArrayFileDamage(path).isEmpty(), false);
        } else {
            EXPECT_TRUE(CurveArrayFileDamage(path).isEmpty()) << CurveArrayFileDamage(path).toStdString();
        }
        // After a refused file the list still has the single empty slot left by the reset, so the
        // expected bound is 1, not 0.
        EXPECT_EQ(curveList().arrSelected.uboundOrZero(), c.curves == 0 ? 1 : c.curves);
        if (c.curves == 0) {
            EXPECT_FALSE(curveList().bolCurveListFilled);
        }
    }
}

TEST_F(CurveArrayFile, PiecesAreJoinedInAscendingOrderUpToTheFirstMissingNumber)
{
    // KURX4 is not reached because KURX3 is missing, and the KURX3 of the next section must not
    // fill the gap. KURY2 stands before KURY1; the search goes on behind the piece found last, so
    // only "yy" is taken.
    const QString text = QStringLiteral("[COMMON]\r\nDATE=x\r\n[cchart1]\r\nkurx1=AB\r\nKURX2=CD\r\nKURX4=GH\r\n"
                                        "KURY2=zz\r\nKURY1=yy\r\n[CCHART2]\r\nKURX3=no");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    for (const Case& c : {Case{"CCHART1", "KURX", "ABCD"}, Case{"CCHART1", "KURY", "yy"}, Case{"CCHART9", "KURX", ""},
                          Case{"CCHART1", "RUEX", ""}, Case{"CCHART2", "KURX", ""}}) {
        // Preset so that a missing section or key is seen to clear the value; the call still
        // returns true then.
        QString value = QStringLiteral("old");
        EXPECT_TRUE(fkt_FileReadCurveAsRows(text, QLatin1String(c.section), value, QLatin1String(c.key)));
        EXPECT_EQ(value, QLatin1String(c.value)) << c.section << " " << c.key;
    }
    // Names stand anywhere behind the line before, in any case, also where another name's letters
    // come first; a key without letters counts its pieces past 9; a piece ends at CR LF only.
    QString lines;
    QString expected;
    // Eleven pieces bring in two-digit numbers, which with an empty key are all that tells the
    // pieces apart.
    for (int j = 1; j <= 11; ++j) {
        lines += QStringLiteral("%1=v%1\r\n").arg(j);
        expected += QStringLiteral("v%1").arg(j);
    }
    struct Found {
        QString text;
        const char* key;
        QString value;
    };
    // In the first text K1 is found inside kK1, which gives "a", and the real K1 behind it is
    // passed over. The search then goes on for K2 and K3, so Kk1 is skipped and the result is
    // "ace".
    for (const Found& f : {Found{QStringLiteral("[S]\r\nkK1=a\r\nK1=b\r\nx k2=c\r\nKk1=d\r\nK3=e"), "K", QStringLiteral("ace")},
                           Found{QStringLiteral("[S]\r\n") + lines, "", expected},
                           Found{QStringLiteral("[S]\r\nK1=a\rb\nc\r\nK2=d"), "K", QStringLiteral("a\rb\ncd")}}) {
        QString joined;
        EXPECT_TRUE(fkt_FileReadCurveAsRows(f.text, QStringLiteral("S"), joined, QLatin1String(f.key)));
        EXPECT_EQ(joined, f.value) << f.key;
    }
    // The last piece may end without CR LF.
    QString value;
    EXPECT_TRUE(fkt_FileReadCurveAsRows(QStringLiteral("[A]\r\nK1=end"), QStringLiteral("A"), value, QStringLiteral("K")));
    EXPECT_EQ(value, QStringLiteral("end"));
}

TEST_F(CurveArrayFile, ASplitValueWrittenAloneReadsBack)
{
    const QString path = Path(QStringLiteral("raws.ini"));
    // 1234 characters make pieces of 500, 500 and 234, so the joining is tested across two
    // borders.
    const QString value = QString(1234, QLatin1Char('7'));
    EXPECT_TRUE(fkt_FileSaveCurveAsRaws(QStringLiteral("CCHART1"), QStringLiteral("KURX"), value, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString joined;
    EXPECT_TRUE(fkt_FileReadCurveAsRows(QString::fromLatin1(f.readAll()), QStringLiteral("CCHART1"), joined,
                                        QStringLiteral("KURX")));
    EXPECT_EQ(joined, value);
}

TEST_F(CurveArrayFile, APictureBringsItsRangeFromItsLast16Bytes)
{
    // The filler stands for the picture data. Behind it come x minimum, x maximum, y minimum and y
    // maximum as 4-byte floats. All four values are exact in binary, which allows plain equality
    // below.
    QByteArray bytes(200, 'S');
    for (float v : {-1.5F, 250.25F, -3000.0F, 12.125F}) {
        char le[4];
        // Stores the bytes in little-endian order whatever the byte order of the machine running
        // the test.
        qToLittleEndian(v, le);
        bytes.append(le, 4);
    }
    const QString path = Path(QStringLiteral("pic.QPI"));
    WriteBytes(path, bytes);
    EXPECT_TRUE(IsCurveArrayPicturePath(path));
    fkt_FileFilterMinMaxInfoFromGraph(path);
    EXPECT_TRUE(reports.isEmpty());
    const GraphScaleState& s = graphScaleState();
    EXPECT_EQ(s.sngRangeXMin, -1.5F);
    EXPECT_EQ(s.sngRangeXMax, 250.25F);
    EXPECT_EQ(s.sngRangeYMin, -3000.0F);
    EXPECT_EQ(s.sngRangeYMax, 12.125F);
    // A picture brings a range but no points, and the point count is set to the constant that
    // marks this.
    EXPECT_EQ(measCycleData().intPointCount, kPointCountNoCurve);

    // Too short, or missing: a report, nothing changed.
    resetMeasCycleData();
    // The point count was just reset to 0 while the range keeps the values of the good picture, so
    // both show whether a failed read changed anything. The short file has 15 bytes, one too few;
    // the other is never created.
    for (const QString& bad : {Path(QStringLiteral("short.qpi")), Path(QStringLiteral("missing.qpi"))}) {
        if (bad.contains(QLatin1String("short")))
            WriteBytes(bad, QByteArray(15, 'x'));
        reports.clear();
        fkt_FileFilterMinMaxInfoFromGraph(bad);
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports.first().contains(QLatin1String("fkt_FileFilterMinMaxInfoFromGraph")));
        EXPECT_EQ(graphScaleState().sngRangeXMax, 250.25F);
        EXPECT_EQ(measCycleData().intPointCount, 0);
    }
    EXPECT_FALSE(IsCurveArrayPicturePath(QStringLiteral("a.qpv")));
    // A longer ending that begins with "qpi" counts as a picture too, and the upper-case ending
    // above shows that case does not matter.
    EXPECT_TRUE(IsCurveArrayPicturePath(QStringLiteral("a.qpix")));
}

TEST_F(CurveArrayFile, TheProposedNameCarriesTheLocalTime)
{
    // Single-digit parts are padded with a zero (3 becomes 03), so the names sort by time.
    EXPECT_EQ(CurveArrayProposedFileName(QDateTime(QDate(2024, 5, 17), QTime(14, 3, 9))),
              QStringLiteral("2024-05-17_14-03-09 CurveArray.qpv"));
}

}  // namespace
