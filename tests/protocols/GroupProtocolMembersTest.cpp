// The member rows of group protocol files written as text: which sections become rows, the trend, RBD
// and BPD columns, keyword texts and result pictures, cut values, the member path found beside the
// group file (and refused where the file's Path would lead elsewhere), forged member counts and the
// checksum text.

#include "ProtocolFixtures.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "protocols/modGroupProtocolMembers.h"
#include "records/RuntimeError.h"
#include "settings/modChecksum.h"
#include "settings/modIniEngine.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

using Keys = QList<QPair<QByteArray, QByteArray>>;

// The tests build a file by plain concatenation, so the extra line end closes the section and puts
// the next header on a line of its own.
QByteArray Section(const QByteArray& name, const Keys& keys) { return IniSection(name, keys) + "\r\n"; }

/// A member section with the usual keys; result and settings as given.
QByteArray Member(int m, const QByteArray& result, const QByteArray& settings, const QByteArray& path = {},
                  const Keys& more = {})
{
    // m has to be a single digit: it fills the last place of the seconds and of the device number,
    // so m = 7 gives 10:00:07 and 10000007.
    Keys keys{{"Time", "15.05.2024 10:00:0" + QByteArray::number(m)},
              {"Device", "1000000" + QByteArray::number(m)},
              {"Caption", "Press " + QByteArray::number(m)},
              {"GroupCaption", "Member " + QByteArray::number(m)},
              {"ProgramNo", "2"},
              {"ProgramName", "Rivet"},
              {"Settings", settings},
              {"Result", result}};
    if (!path.isEmpty())
        keys.append({"Path", path});
    // The extra keys come last, so one that repeats a name from above stands as the second key of
    // that name. The column test uses this to put a longer ProgramName behind "Rivet".
    keys += more;
    return Section("A" + QByteArray::number(m), keys);
}

class GroupMembers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test writes files
        // without its temporary folder.
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + QStringLiteral("/Archive");
        PrepareSearchWindow();
    }
    // The engine is one object shared by the tests and outlives the fixture; its cache is emptied
    // so that nothing read from this folder is left for the next test.
    void TearDown() override { IniEngine::instance().clearCache(); }

    // Whether devices is null decides, not whether it is empty: a default-made QByteArray leaves
    // out [GROUPA] altogether, while "" would write a Devices key without a value.
    QString Group(const QByteArray& devices, const QByteArray& members)
    {
        QByteArray text = Section("BASIC", {{"Result", "IO"}, {"Circle", "1.5"}});
        if (!devices.isNull())
            text += Section("GROUPA", {{"Devices", devices}});
        // The counter gives g1.qpg, g2.qpg and so on, so several files of one test neither
        // overwrite each other nor get answered from what was read under the same name before.
        return WriteTreeFile(data, QStringLiteral("2024/0515/_Group_/g%1.qpg").arg(++files), text + members);
    }
    static std::vector<GroupMemberRow> Rows(const QString& file)
    {
        std::vector<GroupMemberRow> rows;
        // The reader hands over its rows one at a time. An error it raises passes through here to
        // the test, which the try blocks below rely on.
        ReadGroupProtocolMembers(file, [&](const GroupMemberRow& r) { rows.push_back(r); });
        return rows;
    }

    QTemporaryDir dir;
    QString data;
    int files = 0;
};

const QByteArray kSettings = "0,1,7,FORCE,FORCE,FORCE,1,0,1,0";
// Fields 5 and 6 differ from their neighbours so that a mixed-up order shows: NIO becomes the NOK
// of column 3 and NV the "n. a." of column 4. The 0 in field 3 stands for no trend limit reached,
// hence OK in column 6.
const QByteArray kResult = "IO,IO,0,IO,NIO,NV,IO,NIO";

}  // namespace

// The first number of Devices bounds the section numbers looked for. With "3,2" and the sections
// A1 and A3, the missing A2 is passed over and A3 is still read; "2,2" ends before A3. Zero, a
// negative count and a missing key give no rows.
TEST_F(GroupMembers, OnlyTheSectionsWithAResultBecomeRowsInTheirOrder)
{
    const struct {
        const char* devices;  // null: no Devices key
        QList<int> sections;
        QList<int> rows;
    } cases[] = {
        {"3,2", {1, 3}, {1, 3}},
        {"3,2", {1, 2}, {1, 2}},
        {"2,2", {1, 2, 3}, {1, 2}},  // a section beyond the member count is not read
        {nullptr, {1, 2}, {}},
        {"0,0", {1}, {}},
        {"-4,1", {1}, {}},
    };
    for (const auto& c : cases) {
        QByteArray members;
        for (int m : c.sections)
            members += Member(m, kResult, kSettings);
        const QString file = Group(c.devices ? QByteArray(c.devices) : QByteArray(), members);
        QList<int> rows;
        // Cell 12 holds the GroupCaption, such as "Member 3". Dropping its first seven characters
        // leaves the section number, so the list shows which sections came through and in what
        // order.
        for (const GroupMemberRow& r : Rows(file))
            rows << r.cells.at(12).mid(7).toInt();
        EXPECT_EQ(rows, c.rows) << (c.devices ? c.devices : "(none)");
    }
    // A member whose section lacks the Result is left out.
    const QString file = Group("2,2", Member(1, kResult, kSettings) + Section("A2", {{"Device", "x"}}));
    EXPECT_EQ(Rows(file).size(), 1U);
    // A file that is not there gives no rows.
    EXPECT_TRUE(Rows(dir.path() + QStringLiteral("/missing.qpg")).empty());
}

// A1 and A7 must both be found, so the reader may not stop at the first gap. Nor may it try every
// number up to the two billion announced, which is what the time limit guards.
TEST_F(GroupMembers, AForgedMemberCountEndsAtTheLastSectionAndANonNumberRaises)
{
    const QString forged = Group("2000000000,1", Member(1, kResult, kSettings) + Member(7, kResult, kSettings));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Rows(forged).size(), 2U);
    EXPECT_LT(clock.elapsed(), 5000);

    const QString word = Group("x,1", Member(1, kResult, kSettings));
    try {
        Rows(word);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrTypeMismatch);
    }
}

// The damage check returns an empty text for a good file and otherwise a message with the path and
// the key or value at fault. The second loop holds the reader to the same files: a count such as
// 1.5 or 2e0, a number to a floating-point parser, must raise an error there too.
TEST_F(GroupMembers, AFileThatIsNoGroupProtocolOrHoldsADamagedCountIsNamedWithItsKey)
{
    const QString good = Group("2,1", Member(1, kResult, kSettings) + Member(2, kResult, kSettings));
    EXPECT_TRUE(GroupProtocolDamage(good).isEmpty()) << GroupProtocolDamage(good).toStdString();
    QFile in(good);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray withNul = in.readAll();
    // The two zero bytes go in just before the second member's header. [GROUPA] and its valid
    // count stay whole, so the NULs are the one thing left to complain about.
    withNul.insert(withNul.indexOf("[A2]"), QByteArray(2, '\0'));
    const struct {
        const char* what;
        QString file;
        // Part of the message expected. A leading quotation mark means the case is about the
        // count's value, and the second loop picks its cases by that mark.
        const char* shown;
    } cases[] = {
        {"empty", WriteTreeFile(data, QStringLiteral("2024/0515/_Group_/e.qpg"), ""), "[GROUPA] Devices"},
        {"garbage", WriteTreeFile(data, QStringLiteral("2024/0515/_Group_/x.qpg"),
                                  QByteArray::fromHex("8badf00d13fe7f80") + QByteArray(200, '\x9c')), "[GROUPA] Devices"},
        {"a cycle protocol", WriteTreeFile(data, QStringLiteral("2024/0515/_Group_/c.qpg"), "[BASIC]\r\nProgramNo=3\r\n"),
         "[GROUPA] Devices"},
        {"a count that is no number", Group("x,1", Member(1, kResult, kSettings)), "\"x\""},
        {"a negative count", Group("-5,1", Member(1, kResult, kSettings)), "\"-5\""},
        {"a fraction count", Group("1.5,1", Member(1, kResult, kSettings)), "\"1.5\""},
        {"a count with an exponent", Group("2e0,1", Member(1, kResult, kSettings)), "\"2e0\""},
        {"NUL characters", WriteTreeFile(data, QStringLiteral("2024/0515/_Group_/n.qpg"), withNul), "NUL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString damage = GroupProtocolDamage(c.file);
        EXPECT_TRUE(damage.contains(QDir::toNativeSeparators(c.file))) << damage.toStdString();
        EXPECT_TRUE(damage.contains(QLatin1String(c.shown))) << damage.toStdString();
    }
    // The reader's own error names the file and the value too: it takes no count the check refuses.
    for (const auto& c : cases) {
        // No group protocol, NUL characters or a negative count (which reads as no member): the damage
        // check's to name.
        if (!QByteArray(c.shown).startsWith('"') || QByteArray(c.shown) == "\"-5\"")
            continue;
        SCOPED_TRACE(c.what);
        try {
            Rows(c.file);
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_TRUE(e.description.contains(QDir::toNativeSeparators(c.file))) << e.description.toStdString();
            EXPECT_TRUE(e.description.contains(QLatin1String(c.shown))) << e.description.toStdString();
        }
    }
}

TEST_F(GroupMembers, ColumnsFromResultSettingsAndKeys)
{
    const QString path = QStringLiteral("\\2024\\0515\\Door\\K07~1@10000001.qpo");
    const QString file = Group("1,1", Member(1, kResult, kSettings, path.toLatin1(),
                                             {{"Remark", "first"}, {"ProgramName", "ABCDEFGHIJKLMNOPQ"}}));
    const std::vector<GroupMemberRow> rows = Rows(file);
    ASSERT_EQ(rows.size(), 1U);
    const QStringList& c = rows[0].cells;
    ASSERT_EQ(c.size(), kGroupMemberColumns);
    // The Path begins with the group file's own day folder, 2024/0515, so it is resolved below the
    // archive that the group file lies in.
    const QString full = QDir::toNativeSeparators(data + QStringLiteral("/2024/0515/Door/K07~1@10000001.qpo"));
    // Cell 14 is a blank here because the loop compares it with the Remark instead. The last three
    // cells are raw values: the trend switch, the trend result and settings field 3.
    const QStringList expected{
        "OK", "OK", "NOK", "n. a.", "OK", "OK", "OK", "NOK", "15.05.2024 10:00:01", "Rivet", "2", "Press 1",
        "Member 1", "10000001", "", "K07~1@10000001.qpo", full, "1", "0", "7"};
    // The first ProgramName key wins; the Remark comes from the later key.
    for (int i = 0; i < kGroupMemberColumns; ++i)
        EXPECT_EQ(c[i], i == 14 ? QStringLiteral("first") : expected[i]) << "column " << i + 1;
    EXPECT_EQ(rows[0].icon, 1);

    // Values longer than their key's maximum are cut.
    const QString longer = Group("1,1", Section("A1", {{"Result", "IO"},
                                                       {"ProgramName", "ABCDEFGHIJKLMNOPQ"},
                                                       {"ProgramNo", "12345"},
                                                       {"Caption", "CaptionIsTooLong"}}));
    const std::vector<GroupMemberRow> cut = Rows(longer);
    ASSERT_EQ(cut.size(), 1U);
    // A cut keeps the beginning and raises nothing: the 17 letters end after 13, the program
    // number 12345 after three digits and the 16 characters of the caption after eleven.
    EXPECT_EQ(cut[0].cells[9], QStringLiteral("ABCDEFGHIJKLM"));
    EXPECT_EQ(cut[0].cells[10], QStringLiteral("123"));
    EXPECT_EQ(cut[0].cells[11], QStringLiteral("CaptionIsTo"));
}

// The trend result is a sum of flags: 1 is Hüllkurve, 2 Online, 4 Block. So 5 names the first and
// the last, 7 all three, and 0 is OK. The flags count while the switch is 1 or 3; 0 and AUS give
// Off, NV gives "n. a.", and a negative, fractional or unknown switch leaves the column blank.
TEST_F(GroupMembers, TrendRbdAndBpdFollowTheirSwitches)
{
    // Settings field 2 is the trend switch, 7 the RBD switch, 9 the BPD switch; result field 3 the
    // trend flags, 7 the RBD result, 8 the BPD result.
    const struct {
        const char* trendSetting;
        const char* trendResult;
        const char* trend;    // column 6
        // The raw trend result is kept while the trend is on. With any other switch the cell stays
        // empty, although the file still holds the 5.
        const char* numeric;  // column 19
    } trends[] = {
        {"1", "5", "NOK (limit reach.: Hüllkurve, Block)", "5"},
        {"1", "2", "NOK (limit reach.: Online)", "2"},
        {"3", "7", "NOK (limit reach.: Hüllkurve, Online, Block)", "7"},
        {"1", "0", "OK", "0"},
        {"1", "NIO", "NOK", "NIO"},
        {"1", "NV", "n. a.", "NV"},
        {"AUS", "5", "Off", ""},
        {"0", "5", "Off", ""},
        {"NV", "5", "n. a.", ""},
        {"-1", "5", "", ""},
        {"0.5", "5", "", ""},
        {"ON", "5", "", ""},
    };
    for (const auto& t : trends) {
        const QByteArray settings = QByteArray("0,") + t.trendSetting + ",7,a,b,c,1,0,1,0";
        const QByteArray result = QByteArray("IO,IO,") + t.trendResult + ",IO,IO,IO,IO,IO";
        const std::vector<GroupMemberRow> rows = Rows(Group("1,1", Member(1, result, settings)));
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].cells[5], QString::fromUtf8(t.trend)) << t.trendSetting << " " << t.trendResult;
        EXPECT_EQ(rows[0].cells[18], QLatin1String(t.numeric)) << t.trendSetting << " " << t.trendResult;
        EXPECT_EQ(rows[0].cells[17], QLatin1String(t.trendSetting));
    }
    // RBD and BPD read their switch more narrowly than the trend does: 1 shows the result, 0 gives
    // Off, an empty value or NV gives "n. a.". AUS, which is Off for the trend, leaves these
    // columns blank, as 2 does.
    const struct {
        const char* setting;
        const char* shown;
    } switches[] = {
        {"0", "Off"}, {"1", "NOK"}, {"2", ""}, {"", "n. a."}, {"NV", "n. a."}, {"AUS", ""}, {"on", ""},
    };
    for (const auto& s : switches) {
        // The same switch for RBD (field 7) and BPD (field 9); both results "NIO".
        const QByteArray settings = QByteArray("0,0,0,a,b,c,") + s.setting + ",0," + s.setting + ",0";
        const std::vector<GroupMemberRow> rows = Rows(Group("1,1", Member(1, "IO,IO,0,IO,IO,IO,NIO,NIO", settings)));
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].cells[6], QLatin1String(s.shown)) << "RBD " << s.setting;
        EXPECT_EQ(rows[0].cells[7], QLatin1String(s.shown)) << "BPD " << s.setting;
    }
}

// An unknown word is shown as it stands but gets picture 2, the one of NIO, so it cannot pass for
// a good result. The Result here has two fields instead of eight, and the row must still come.
TEST_F(GroupMembers, ResultWordsGiveTheirTextsAndPictures)
{
    const struct {
        const char* word;
        const char* text;
        int icon;
    } words[] = {{"IO", "OK", 1}, {"IOW", "OKW", 3}, {"NIO", "NOK", 2}, {"NIT", "NOK", 2}, {"NV", "n. a.", 2},
                 {"XYZ", "XYZ", 2}};
    for (const auto& w : words) {
        const std::vector<GroupMemberRow> rows = Rows(Group("1,1", Member(1, QByteArray(w.word) + ",IO", kSettings)));
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].cells[0], QLatin1String(w.text));
        EXPECT_EQ(rows[0].icon, w.icon) << w.word;
    }
}

// The archive is the part of the group file's path before its year and day folders, and a member's
// Path has to start with that same year and day. None of these files is created, so the answers
// come from the text of the paths.
TEST(GroupMemberPaths, APathIsJoinedBelowItsArchiveOnly)
{
    const QString group = QStringLiteral("/srv/moved/Archive/2024/0515/_Group_/g.qpg");
    const QString archive = QStringLiteral("/srv/moved/Archive");
    // Both kinds of separator are taken. Refused are another day (0516 against 0515), folder names
    // that are no numbers, dot folders, empty parts, a separator at the end, a colon, and a Path
    // that does not begin with a separator.
    const struct {
        const char* path;
        const char* joined;  // below the archive; null: no member path
    } cases[] = {
        {"\\2024\\0515\\Door\\m.qpo", "/2024/0515/Door/m.qpo"},
        {"/2024/0515/Door/m.qpo", "/2024/0515/Door/m.qpo"},
        {"\\2024\\0515\\m.qpo", "/2024/0515/m.qpo"},
        {"\\year\\0515\\m.qpo", nullptr},
        {"\\2024\\May\\m.qpo", nullptr},
        {"\\2024\\0516\\m.qpo", nullptr},
        {"\\2024\\0515\\..\\..\\..\\..\\etc\\passwd", nullptr},
        {"\\2024\\0515\\.\\m.qpo", nullptr},
        {"\\2024\\0515\\\\m.qpo", nullptr},
        {"\\2024\\0515\\Door\\", nullptr},
        {"C:\\2024\\0515\\m.qpo", nullptr},
        {"\\2024\\0515\\C:m.qpo", nullptr},
        {"x\\2024\\0515\\m.qpo", nullptr},
        {"2024\\0515\\m.qpo", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const QString expected = c.joined ? QDir::toNativeSeparators(archive + QLatin1String(c.joined)) : QString();
        EXPECT_EQ(GroupMemberPath(group, QLatin1String(c.path)), expected) << c.path;
    }
    // The first place of the day folders counts; a group file outside such folders gives none.
    EXPECT_EQ(GroupMemberPath(QStringLiteral("/a/2024/0515/b/2024/0515/g.qpg"), QStringLiteral("\\2024\\0515\\m.qpo")),
              QDir::toNativeSeparators(QStringLiteral("/a/2024/0515/m.qpo")));
    EXPECT_EQ(GroupMemberPath(QStringLiteral("/a/g.qpg"), QStringLiteral("\\2024\\0515\\m.qpo")), QString());
    // Here nothing stands before the year folder, so there is no archive folder to join the member
    // to, and the answer is empty.
    EXPECT_EQ(GroupMemberPath(QStringLiteral("/2024/0515/g.qpg"), QStringLiteral("\\2024\\0515\\m.qpo")), QString());
}

TEST_F(GroupMembers, TheChecksumTextNamesTheVerdict)
{
    const QString file = Group("1,1", Member(1, kResult, kSettings));
    EXPECT_EQ(GroupProtocolChecksumText(file), QStringLiteral("File Checksum: Not found"));
    ASSERT_EQ(fkt_ToolsSetChecksumEntry(file), -1);
    EXPECT_EQ(GroupProtocolChecksumText(file), QStringLiteral("File Checksum: OK"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The new word is as long as the old one, so writing from offset 0 covers the old bytes
    // exactly. A shorter text would leave a tail behind, since the file is not truncated.
    bytes.replace("Rivet", "Rovet");
    f.seek(0);
    f.write(bytes);
    f.close();
    // The file was changed without the engine, so the cache has to go before the next check or the
    // verdict could rest on the earlier text.
    IniEngine::instance().clearCache();
    EXPECT_EQ(GroupProtocolChecksumText(file), QStringLiteral("File Checksum: Not OK"));
    intTextOffset() = 0;
    EXPECT_EQ(GroupProtocolChecksumText(file), QStringLiteral("Datei-Prüfsumme: Nicht OK"));
    // The language offset is shared by the tests, so English is put back for those that follow.
    intTextOffset() = kTextOffsetEnglish;
}

// A pipe, a folder, a device or a link loop at a group protocol's name: nothing waits on it, and it is
// named with what stands there; a group protocol whose checksum has text after it is not intact.
TEST_F(GroupMembers, WhatIsNoRegularFileIsNamedAndTextAfterTheChecksumFailsIt)
{
    intTextOffset() = kTextOffsetEnglish;
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        const QString path = test::tempRoot() + QStringLiteral("/groups/thing.qpg");
        const test::NotAFile thing(path, c.kind);
        ASSERT_TRUE(thing.made());
        EXPECT_EQ(GroupProtocolDamage(path), TextWith(9885, QDir::toNativeSeparators(path), fkt_FileOpenProblemText(c.problem)));
        // Opening a pipe to read can block until a writer comes. The check must find out what
        // stands at the path without such an open.
        EXPECT_FALSE(thing.readerWaited());
    }
    const QString good = Group("1,1", Member(1, kResult, kSettings));
    QString summed = good;
    ASSERT_EQ(fkt_ToolsSetChecksumEntry(summed), -1);
    // The file must be intact before the section is appended; otherwise the verdict at the end
    // would prove nothing about the text after the checksum.
    ASSERT_EQ(fkt_ToolsControlChecksumOK(good), kChecksumValid);
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("[A2]\r\nResult=NIO\r\n");
    file.close();
    IniEngine::instance().invalidate(good);
    EXPECT_EQ(fkt_ToolsControlChecksumOK(good), kChecksumChanged);
}

// The group protocol's writer ends the checksum's line without a line end: text added to the file
// joins the checksum's value, and the verdict names the file as changed (it showed none).
TEST_F(GroupMembers, TextJoinedToTheChecksumsLineIsNamedAsAChange)
{
    intTextOffset() = kTextOffsetEnglish;
    for (const QByteArray& added : {QByteArray("[A2]\r\nResult=NIO\r\n"), QByteArray("x")}) {
        SCOPED_TRACE(added.constData());
        const QString file = Group("1,1", Member(1, kResult, kSettings));
        ASSERT_EQ(fkt_ToolsSetChecksumEntry(file), -1);
        QByteArray bytes = test::readFile(file);
        // Cutting the trailing line ends makes the checksum's value the last bytes of the file.
        // Whatever is appended then continues that value: "[A2]" does not start a line, so it is
        // no header, and the x just makes the value longer.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        IniEngine::instance().invalidate(file);
        ASSERT_EQ(GroupProtocolChecksumText(file), QStringLiteral("File Checksum: OK")) << "the writer's form";
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(added);
        f.close();
        IniEngine::instance().invalidate(file);
        EXPECT_EQ(GroupProtocolChecksumText(file), QStringLiteral("File Checksum: Not OK"));
    }
}
