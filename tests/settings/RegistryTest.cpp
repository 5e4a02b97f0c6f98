/*
 * Tests the registry-like settings store, which keeps its values in a file that other programs
 * also read and write, and the chart layout file that is filled from the store and read back into
 * it. Values go in and out by subkey and name below the program root in appPaths(). Read scopes
 * fix how fresh a read is, and write batches hold back the save until the outermost one ends. A
 * large part deals with trouble: damaged files, values that are no number, and pipes, folders or
 * links where a file should be. There the tests expect defaults or old contents to stand, a copy
 * of damaged files, and one message to the user.
 */
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "records/AppSettings.h"
#include "settings/modChartLayout.h"
#include "toolbox/modServices.h"
#include "settings/modIniEngine.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTest>
#include <functional>
#include <optional>
#include <vector>
#include <gtest/gtest.h>

#include <unistd.h>


using namespace tormelle;
using tormelle::test::readFile;
using tormelle::test::runtimeErrorOf;

namespace {

// The last two parts are also the organisation and application names that OtherProcess() gives to
// QSettings, so both reach the same file.
const QString kRoot = QStringLiteral("Software\\Quarvel\\Tormelle4720");
const QString kSettings = kRoot + QStringLiteral("\\Settings");
const QString kDevices = kRoot + QStringLiteral("\\Measmode\\Devices");
const QString kDisplay = kRoot + QStringLiteral("\\Measmode\\Display");
// Setting0 is a subkey of Display. Deleting Display is therefore refused while this one exists,
// and its values stand in the file's Measmode section under keys such as Display\Setting0\Mode.
const QString kSetting0 = kDisplay + QStringLiteral("\\Setting0");

// Another process's view of the same store (PlotTuner, SheetWriter).
QSettings OtherProcess() { return QSettings(QStringLiteral("Quarvel"), QStringLiteral("Tormelle4720")); }

/// Sets a value of a section in the store's file as another process would: the file is written anew
/// beside the old one and renamed into place, and nothing of it reaches this process's memory
/// (settings objects of one process share what they read of a file).
void WriteSectionInAnotherProcess(const QString& section, const QString& keyBelowSection, int value)
{
    const QString path = registryStore().settings().fileName();
    QFile in(path);
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on and then
    // fails at its own checks.
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    in.close();
    QString key = keyBelowSection;
    // The file holds the first part of a name as its section and joins the rest with backslashes,
    // so Display/Changed is looked up as Display\Changed.
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString line = key + QLatin1Char('=') + QString::number(value);
    bool inSection = false;
    bool done = false;
    // Walks the lines and ends at the first change. A line of the wanted section that starts with
    // the key and = is replaced. If the next section header comes first, the key was missing, and
    // the new line goes in just before that header.
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        if (lines[i].startsWith(QLatin1Char('['))) {
            if (inSection) {
                lines.insert(i, line);
                done = true;
            }
            // Set anew at each header, so a key of the same name in another section is not
            // touched.
            inSection = lines[i] == QLatin1Char('[') + section + QLatin1Char(']');
        } else if (inSection && lines[i].startsWith(key + QLatin1Char('='))) {
            lines[i] = line;
            done = true;
        }
    }
    if (!done)
        lines << (inSection ? QString() : QLatin1Char('[') + section + QLatin1Char(']')) << line;
    // QSaveFile writes to a temporary file and renames it on commit, so a reader sees either the
    // old file or the new one in full.
    QSaveFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines.join(QLatin1Char('\n')).toUtf8());
    ASSERT_TRUE(out.commit());
}

/// The same for a value of the "Measmode" section.
void WriteInAnotherProcess(const QString& keyBelowMeasmode, int value)
{
    WriteSectionInAnotherProcess(QStringLiteral("Measmode"), keyBelowMeasmode, value);
}

}  // namespace

TEST(RegistryStore, TextAndNumberValuesReadBack)
{
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, kRoot + QStringLiteral("\\Nowhere"), QStringLiteral("x"), QStringLiteral("d")),
              QStringLiteral("d"));
    sub_RegistryWriteString(kHkeyCurrentUser, kSettings, QStringLiteral("Text"), QStringLiteral("Gr\u00FC\u00DFe"));
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, kSettings, QStringLiteral("Text"), QString()), QStringLiteral("Gr\u00FC\u00DFe"));
    sub_RegistryWriteString(kHkeyCurrentUser, kSettings, QStringLiteral("Empty"), QString());
    // The stored empty text must win over the default d; a read that took empty for missing would
    // bring back a default the user had cleared.
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, kSettings, QStringLiteral("Empty"), QStringLiteral("d")), QString())
        << "an empty text is not the default";
    // Text and number reads share one value: 12 stored as text reads as a number, and a number
    // stored below reads as text.
    sub_RegistryWriteString(kHkeyCurrentUser, kSettings, QStringLiteral("Twelve"), QStringLiteral("12"));
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kSettings, QStringLiteral("Twelve"), 0), 12);
    sub_RegistryWriteLong(kHkeyCurrentUser, kSettings, QStringLiteral("Seven"), 7);
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, kSettings, QStringLiteral("Seven"), QString()), QStringLiteral("7"));
    sub_RegistryWriteLong(kHkeyCurrentUser, kSettings, QStringLiteral("Minus"), -1);
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, kSettings, QStringLiteral("Minus"), QString()), QStringLiteral("-1"));
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kSettings, QStringLiteral("Minus"), 0), -1);
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kSettings, QStringLiteral("Missing"), 42), 42);
}

TEST(RegistryStore, ATextThatIsNoNumberRaisesAConversionErrorWhenReadAsNumber)
{
    sub_RegistryWriteString(kHkeyCurrentUser, kSettings, QStringLiteral("Word"), QStringLiteral("abc"));
    sub_RegistryWriteString(kHkeyCurrentUser, kSettings, QStringLiteral("Empty"), QString());
    // An empty text is also no number, so it raises the error. Only a missing value gives the
    // default, as Missing does in the test above.
    for (const QString& name : {QStringLiteral("Word"), QStringLiteral("Empty")}) {
        try {
            fkt_RegistryReadLong(kHkeyCurrentUser, kSettings, name, 0);
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, kErrTypeMismatch);
        }
    }
}

TEST(RegistryStore, OtherValueKindsReadAsTheDefaultAndTextStopsAtANul)
{
    {
        // The block matters: the QSettings destructor writes pending changes to the file before
        // the store syncs below.
        QSettings other = OtherProcess();
        // A byte array is neither text nor number for the store, so reading it gives the default.
        other.setValue(QStringLiteral("Settings/Binary"), QByteArray("\x01\x02", 2));
        other.setValue(QStringLiteral("Settings/Nul"), QStringLiteral("abc") + QChar(0) + QStringLiteral("garbage"));
    }
    // Brings in what the other object wrote before the values are read.
    registryStore().sync();
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("Binary"), QStringLiteral("d")), QStringLiteral("d"));
    // What follows the NUL is cut off, as for a text that ends at its first NUL.
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("Nul"), QString()), QStringLiteral("abc"));
}

TEST(RegistryStore, SettingsShortcutsUseTheSettingsSubkey)
{
    sub_RegistrySaveSetting(QStringLiteral("MessageShowAgain"), QStringLiteral("0"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("MessageShowAgain"), QStringLiteral("1")), QStringLiteral("0"));
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, kSettings, QStringLiteral("MessageShowAgain"), QString()),
              QStringLiteral("0"));
    // Read through a second settings object, not through the function that wrote the value.
    EXPECT_EQ(OtherProcess().value(QStringLiteral("Settings/MessageShowAgain")).toString(), QStringLiteral("0"))
        << "written through at once";
}

TEST(RegistryStore, ASubkeyIsLocatedUnderTheProgramRootOfTheMoment)
{
    // The default -1 stands for not found; the values written in this test are 5 and 6.
    const auto read = [](const QString& subkey) {
        return fkt_RegistryReadLong(kHkeyCurrentUser, subkey, QStringLiteral("Located"), -1);
    };
    sub_RegistryWriteLong(kHkeyCurrentUser, kSettings, QStringLiteral("Located"), 5);
    EXPECT_EQ(read(kSettings), 5);
    EXPECT_EQ(read(QStringLiteral("\\software/quarvel/TORMELLE4720\\Settings\\")), 5) << "spelled another way";
    const QString other = QStringLiteral("Software\\Quarvel\\Other");
    const QString saved = appPaths().strRegRoot;
    // The subkey is compared with the root at the moment of each call. Under the new root,
    // Other\Settings leads to the same stored entry, so the 5 written under the old root is found.
    appPaths().strRegRoot = other;
    // The new root's subkey lies in the program's store now, the old root's outside it.
    EXPECT_EQ(read(other + QStringLiteral("\\Settings")), 5);
    sub_RegistryWriteLong(kHkeyCurrentUser, other + QStringLiteral("\\Settings"), QStringLiteral("Located"), 6);
    // The root is shared by the process and must be put back, both for the checks that follow and
    // for later tests.
    appPaths().strRegRoot = saved;
    EXPECT_EQ(read(kSettings), 6);
    EXPECT_EQ(read(other + QStringLiteral("\\Settings")), -1);
}

TEST(RegistryStore, AValueIsNamedByTheSectionAndKeyUnderWhichItsFileHoldsIt)
{
    sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 6);
    sub_RegistryWriteString(kHkeyCurrentUser, kDevices + QStringLiteral("\\12"), QStringLiteral("Caption"),
                            QStringLiteral("Press"));
    sub_RegistryWriteString(kHkeyCurrentUser, kSettings, QStringLiteral("Named"), QStringLiteral("yes"));
    // The file is read raw below, so pending values must be on disk first.
    registryStore().sync();
    const QString file = QString::fromUtf8(readFile(registryStore().settings().fileName()));
    struct Case {
        QString subkey, value, section, key, line;
    };
    // The second case ends in a backslash and the third uses slashes and lower case; they must
    // lead to the same names as the usual spelling.
    for (const Case& c : {Case{kSetting0, QStringLiteral("Mode"), QStringLiteral("Measmode"),
                               QStringLiteral("Display\\Setting0\\Mode"), QStringLiteral("=6")},
                          Case{kDevices + QStringLiteral("\\12\\"), QStringLiteral("Caption"), QStringLiteral("Measmode"),
                               QStringLiteral("Devices\\12\\Caption"), QStringLiteral("=Press")},
                          Case{QStringLiteral("software/quarvel/tormelle4720/Settings"), QStringLiteral("Named"),
                               QStringLiteral("Settings"), QStringLiteral("Named"), QStringLiteral("=yes")}}) {
        const auto [section, key] = RegistryStoreEntryName(c.subkey, c.value);
        EXPECT_EQ(section, c.section) << c.subkey.toStdString();
        EXPECT_EQ(key, c.key) << c.subkey.toStdString();
        const qsizetype head = file.indexOf(QLatin1Char('[') + section + QStringLiteral("]\n"));
        ASSERT_GE(head, 0) << section.toStdString();
        // Finds the next section header, so that the key is looked for in its own section only.
        // For the last section there is none, and the length -1 takes the rest of the file.
        const qsizetype next = file.indexOf(QStringLiteral("\n["), head + 1);
        // The line break before the key ties the match to the start of a line; Mode would
        // otherwise also match the end of a longer key.
        EXPECT_TRUE(file.mid(head, next < 0 ? -1 : next - head).contains(QLatin1Char('\n') + key + c.line))
            << file.toStdString();
    }
    // A value directly below the root has no group, and QSettings keeps such keys in the section
    // General.
    EXPECT_EQ(RegistryStoreEntryName(kRoot, QStringLiteral("Top")),
              (std::pair{QStringLiteral("General"), QStringLiteral("Top")}));
    // A subkey outside the program root has no place in the file, which is shown by a pair of
    // empty texts.
    EXPECT_EQ(RegistryStoreEntryName(QStringLiteral("Software\\Other\\Settings"), QStringLiteral("x")),
              (std::pair{QString(), QString()}));
}

TEST(RegistryStore, ValuesThatAnotherProgramWritesAreSeenAtOnce)
{
    sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0);
    {
        // Leaving the block destroys the object and saves its change, so the read below finds it
        // on disk.
        QSettings other = OtherProcess();
        other.setValue(QStringLiteral("Measmode/Display/Changed"), 1);
    }
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0), 1);
}

TEST(RegistryStore, EveryChangeOfAnotherProgramIsSeenAlsoInQuickSuccession)
{
    // Writes closer together than the file system's clock step, of the same size: each is seen.
    sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0);
    // One-digit values keep the file's size the same, so neither size nor a coarse time stamp need
    // differ between two writes. The second read checks that the new value also stays.
    for (int value : {1, 2, 3, 4, 5}) {
        WriteInAnotherProcess(QStringLiteral("Display/Changed"), value);
        EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0), value);
        EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0), value);
    }
}

TEST(RegistryReadScope, OneScopeReadsFromOneLookAtTheStore)
{
    sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0);
    sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 1);
    {
        const RegistryReadScope scope;
        EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0), 0);
        // Two values are changed while the scope is open. Mode has not been read yet, so its old
        // value below shows that the scope fixed the whole store at its first look and not value
        // by value.
        WriteInAnotherProcess(QStringLiteral("Display/Changed"), 1);
        WriteInAnotherProcess(QStringLiteral("Display/Setting0/Mode"), 4);
        // Both values as the first look found them, not a mix of two states of the store.
        EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 0), 1);
        EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0), 0);
    }
    {
        // This program's own write is seen at once, also inside a scope.
        const RegistryReadScope scope;
        // The first scope has ended, so this one looks at the store anew and finds the 4 of the
        // other program.
        EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 0), 4);
        sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 6);
        EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 0), 6);
        // Puts back the other program's value, so that the last check of the test expects 4 again.
        sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 4);
    }
    // The next look sees the other program's values.
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0), 1);
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 0), 4);
}

TEST(RegistryReadScope, AScopeThatFollowsReportsSeesEveryChangeOnceEventsRan)
{
    // Opens a new scope at each call, as a reader that runs repeatedly would. In this mode a scope
    // does not look at the file itself once its stamp is old enough, but relies on the reported
    // changes.
    const auto readFollowing = [] {
        const RegistryReadScope scope(RegistryReadScope::kFollowReports);
        return fkt_RegistryReadLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), -1);
    };
    sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0);
    EXPECT_EQ(readFollowing(), 0);
    // This program's own write is seen at once.
    sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 2);
    EXPECT_EQ(readFollowing(), 2);
    for (int value : {3, 4, 5}) {
        // The file's stamp grows old enough to tell its content, so that only a report of the
        // watch makes the scope look again.
        QTest::qWait(150);
        // Before the write the old value must still stand: 2 from this program's own write in the
        // first round, then the value of the round before.
        EXPECT_EQ(readFollowing(), value - 1);
        // Another program writes the file anew and renames it into place.
        WriteInAnotherProcess(QStringLiteral("Display/Changed"), value);
        // qWaitFor runs the event loop, without which the report of the change could not arrive.
        // It polls for up to 5000 ms, as the moment of the report is not fixed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return readFollowing() == value; }, 5000)) << value;
    }
    // A plain read looks at the file every time, as before.
    WriteInAnotherProcess(QStringLiteral("Display/Changed"), 6);
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), -1), 6);
}

TEST(RegistryReadScope, AScopeThatFollowsReportsReadsAValueAgainAfterEveryChangeOfTheStore)
{
    // The values of a layout as a reader that runs again and again reads them: "\Settings" values
    // come from the program's settings object, "\Measmode" values from the last look at the file.
    const QString multi = QStringLiteral("MeasMultigraphDisplay");
    // Reads one value in a scope of its own, so two reads in a row are two separate scopes. The
    // default -1 shows a missing value.
    const auto read = [](const QString& subkey, const QString& name) {
        const RegistryReadScope scope(RegistryReadScope::kFollowReports);
        return fkt_RegistryReadLong(kHkeyCurrentUser, subkey, name, -1);
    };
    const auto both = [&] {
        return std::pair{read(kSettings, multi), read(kDisplay, QStringLiteral("Changed"))};
    };
    sub_RegistryWriteLong(kHkeyCurrentUser, kSettings, multi, 0);
    sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0);
    EXPECT_EQ(both(), std::pair(0, 0));
    // The repeat checks that a second read of an unchanged store gives the same pair.
    EXPECT_EQ(both(), std::pair(0, 0));

    // This program's writes and deletes are read at once.
    sub_RegistryWriteLong(kHkeyCurrentUser, kSettings, multi, 1);
    EXPECT_EQ(both(), std::pair(1, 0));
    sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 2);
    EXPECT_EQ(both(), std::pair(1, 2));
    // The deleted value must read as the default at once and not as the 1 that was read before.
    sub_RegistryDeleteValue(kHkeyCurrentUser, kSettings, multi);
    EXPECT_EQ(both(), std::pair(-1, 2));
    sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 3);
    // Read once before the key is deleted, so that a remembered 3 would show up in the check after
    // it.
    EXPECT_EQ(read(kSetting0, QStringLiteral("Mode")), 3);
    sub_RegistryDeleteKey(kHkeyCurrentUser, kSetting0);
    EXPECT_EQ(read(kSetting0, QStringLiteral("Mode")), -1);

    // Inside a write batch the batch's values, after it the store's.
    {
        const RegistryWriteBatch batch;
        sub_RegistryWriteLong(kHkeyCurrentUser, kSettings, multi, 4);
        sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 4);
        EXPECT_EQ(both(), std::pair(4, 4));
        // A second write within the same batch must replace the value that was read between the
        // two.
        sub_RegistryWriteLong(kHkeyCurrentUser, kSettings, multi, 5);
        EXPECT_EQ(both(), std::pair(5, 4));
    }
    EXPECT_EQ(both(), std::pair(5, 4));

    // Another program's changes of either section, once the event loop delivered their report.
    for (int value : {6, 7}) {
        QTest::qWait(150);
        // The Settings value runs one ahead of the Display value: for 6 the old pair is (5, 4) and
        // the new one (6, 5), and for 7 it becomes (7, 6).
        EXPECT_EQ(both(), std::pair(value - 1, value - 2));
        WriteSectionInAnotherProcess(QStringLiteral("Settings"), multi, value);
        WriteInAnotherProcess(QStringLiteral("Display/Changed"), value - 1);
        // The two writes are two renames, so a read may fall between them. Only the complete pair
        // ends the wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return both() == std::pair(value, value - 1); }, 5000)) << value;
    }

    // A text that is no number raises the conversion error at every read.
    sub_RegistryWriteString(kHkeyCurrentUser, kSettings, QStringLiteral("Word"), QStringLiteral("abc"));
    // Read twice, because the failed conversion must not be remembered as a value that the second
    // read then returns.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(runtimeErrorOf([&] { read(kSettings, QStringLiteral("Word")); }), kErrTypeMismatch) << i;

    // A subkey is located again under another program root.
    const QString saved = appPaths().strRegRoot;
    // kDisplay is still spelled with the old root, so it now lies outside the program's store and
    // gives the default, although its value was read before.
    appPaths().strRegRoot = QStringLiteral("Software\\Quarvel\\Other");
    EXPECT_EQ(read(kDisplay, QStringLiteral("Changed")), -1);
    appPaths().strRegRoot = saved;
    // The 6 is what the other program wrote in the last round, value - 1 with value 7.
    EXPECT_EQ(read(kDisplay, QStringLiteral("Changed")), 6);
}

TEST(RegistryReadScope, TheFollowedStampStandsUntilAValueMayHaveChanged)
{
    // Takes the stamp within a scope that follows reports. The result is optional, hence the
    // has_value check before the first one is used.
    const auto stamp = [] {
        const RegistryReadScope scope(RegistryReadScope::kFollowReports);
        return RegistryFollowedStamp();
    };
    sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0);
    QTest::qWait(150);  // the file's stamp grows old enough to tell its content
    const std::optional<RegistryStamp> first = stamp();
    ASSERT_TRUE(first.has_value());
    // Two stamps of an unchanged store must be equal; a reader could otherwise not use them to
    // skip its work.
    EXPECT_EQ(stamp(), first);

    // This program's writes and deletes, of any subkey, move it at once.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"display value written",
         [] { sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 1); }},
        {"settings value written",
         [] { sub_RegistryWriteLong(kHkeyCurrentUser, kSettings, QStringLiteral("MeasMultigraphDisplay"), 1); }},
        {"value deleted", [] { sub_RegistryDeleteValue(kHkeyCurrentUser, kSettings, QStringLiteral("MeasMultigraphDisplay")); }},
    };
    // The changes run in order and build on each other: the deletion removes the value that the
    // entry before it wrote, so it is a real change.
    for (const auto& [name, change] : changes) {
        const std::optional<RegistryStamp> before = stamp();
        change();
        EXPECT_NE(stamp(), before) << name;
    }

    // Another program's change once the event loop delivered its report.
    QTest::qWait(150);
    // Taken after the wait, so that only the other program's write can make the later stamp
    // differ.
    const std::optional<RegistryStamp> before = stamp();
    WriteInAnotherProcess(QStringLiteral("Display/Changed"), 7);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stamp() != before; }, 5000));
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), -1), 7);

    // Another program root is another stamp.
    const std::optional<RegistryStamp> here = stamp();
    const QString saved = appPaths().strRegRoot;
    appPaths().strRegRoot = QStringLiteral("Software\\Quarvel\\Other");
    // What was read under one root does not hold for the other, so the stamp must differ although
    // no value of the store has changed.
    EXPECT_NE(stamp(), here);
    appPaths().strRegRoot = saved;
}

TEST(RegistryStore, DeletingValuesAndKeys)
{
    sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Device1"), 3);
    sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Scaling"), 1);
    // Display still has the subkey Setting0, so the deletion does nothing and the Scaling value
    // stays readable.
    sub_RegistryDeleteKey(kHkeyCurrentUser, kDisplay);
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Scaling"), 0), 1) << "a key with subkeys stays";
    // Setting0 has no subkeys and goes with its values. The default -5 cannot be mistaken for the
    // stored 3.
    sub_RegistryDeleteKey(kHkeyCurrentUser, kSetting0);
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Device1"), -5), -5);
    sub_RegistryDeleteKey(kHkeyCurrentUser, kSetting0);  // missing: nothing happens
    sub_RegistryDeleteValue(kHkeyCurrentUser, kDisplay, QStringLiteral("Scaling"));
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Scaling"), 9), 9);
    // Deleting a value that is already gone must pass without an error.
    sub_RegistryDeleteValue(kHkeyCurrentUser, kDisplay, QStringLiteral("Scaling"));
}

TEST(RegistryStore, UserSettingsFoldersAndLanguage)
{
    // Sets the program folder, from which the expected data folder is built below.
    sub_SystemInitPaths();
    AppSettings& s = appSettings();
    s.bytUserlevel = 0;
    s.strCompany = QStringLiteral("Quarvel");
    s.strUsername = QStringLiteral("Anna");
    s.strDataDir = QStringLiteral("\\Data");
    s.bytLanguage = 2;
    const QString user = kRoot + QStringLiteral("\\User");
    const QString dirs = kRoot + QStringLiteral("\\Directories");

    // With 0 the user's details are left out, while the folders and the language are saved all the
    // same.
    sub_RegistrySaveUserSettings(0);
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, user, QStringLiteral("Company"), QStringLiteral("-")), QStringLiteral("-"));
    // The stored data folder is complete: \Data is joined to the program folder and its backslash
    // becomes a slash.
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, dirs, QStringLiteral("Datafiles"), QString()),
              appPaths().strProgramDir + QStringLiteral("/Data"));
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, dirs, QStringLiteral("Application"), QString()), appPaths().strProgramDir);
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, kRoot + QStringLiteral("\\International"), QStringLiteral("Language"), QString()),
              QStringLiteral("2"));

    s.blnUsernameFromPlc = true;
    // With -1 the user's details are saved too. The name is left out while it comes from the PLC,
    // so that it does not become the stored user name.
    sub_RegistrySaveUserSettings(-1);
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, user, QStringLiteral("Userlevel"), QString()), QStringLiteral("0"));
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, user, QStringLiteral("Company"), QString()), QStringLiteral("Quarvel"));
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, user, QStringLiteral("Username"), QStringLiteral("-")), QStringLiteral("-"))
        << "a user name set by the PLC is not stored";

    // The flag is cleared to let the name be stored. The settings are then reset before loading,
    // so that the values checked below can only come from the store.
    s.blnUsernameFromPlc = false;
    sub_RegistrySaveUserSettings(-1);
    resetAppSettings();
    sub_RegistryLoadUserSettings();
    EXPECT_EQ(appSettings().bytUserlevel, 0);
    EXPECT_EQ(appSettings().strCompany, QStringLiteral("Quarvel"));
    EXPECT_EQ(appSettings().strUsername, QStringLiteral("Anna"));
}

TEST(RegistryStore, UserSettingsDefaultToLowSecurity)
{
    // Nothing is stored under User here, so this shows the defaults: level 1 and no user name.
    sub_RegistryLoadUserSettings();
    EXPECT_EQ(appSettings().bytUserlevel, 1);
    EXPECT_TRUE(appSettings().strUsername.isEmpty());
}

TEST(RegistryStore, AUserlevelThatIsNoLevelTakesLowSecurityAndIsNamedAtStartInEveryLanguage)
{
    const QString user = kRoot + QStringLiteral("\\User");
    const QString file = QDir::toNativeSeparators(registryStore().settings().fileName());
    // The recorder collects boxes and notices instead of showing them, so the test can read the
    // message and does not wait for a click.
    auto& ui = installRecordingUiServices();
    // Takes the first box or, if there is none, the first notice, because the test leaves open by
    // which way the message comes. Empty means that nothing was said.
    const auto told = [&ui] {
        return ui.boxes.isEmpty() ? (ui.notices.isEmpty() ? QString() : ui.notices[0].text) : ui.boxes[0].text;
    };
    struct Language {
        int16_t offset;
        QString head;
        QString reason;
    };
    const Language languages[] = {
        {kTextOffsetGerman,
         QStringLiteral("Diese Werte der Datei der Benutzereinstellungen '%1' sind nicht verwendbar; jeder dieser "
                        "Schl\u00FCssel erh\u00E4lt seinen Standardwert:"),
         QStringLiteral("keine ganze Zahl von 0 bis 255.")},
        {kTextOffsetEnglish,
         QStringLiteral("These values of the user settings file '%1' cannot be used; each of these keys takes its default:"),
         QStringLiteral("not a whole number from 0 to 255.")},
    };
    const int16_t before = intTextOffset();
    for (const Language& l : languages) {
        intTextOffset() = l.offset;
        // A word, an empty text, the numbers just beyond either end of 0 to 255, and a fraction.
        // None of them may be cut or wrapped into the range: 256 kept in one byte would become 0.
        for (const QString& stored : {QStringLiteral("abc"), QString(), QStringLiteral("256"), QStringLiteral("-1"),
                                      QStringLiteral("1.5")}) {
            SCOPED_TRACE(stored.toStdString());
            sub_RegistryWriteString(kHkeyCurrentUser, user, QStringLiteral("Userlevel"), stored);
            // Set to 0 first, so that the 1 checked below must come from the load.
            appSettings().bytUserlevel = 0;
            ui.boxes.clear();
            ui.notices.clear();
            sub_RegistryLoadUserSettings();
            EXPECT_EQ(appSettings().bytUserlevel, 1);
            EXPECT_EQ(ui.boxes.size() + ui.notices.size(), 1);
            // The message names the file, then the section, key and stored text, then the reason.
            // The stored text is shown as it is, so for an empty one the colon follows the equals
            // sign directly.
            EXPECT_EQ(told(), l.head.arg(file) + kLineBreak + QStringLiteral("[User] Userlevel=") + stored
                                  + QStringLiteral(": ") + l.reason);
        }
    }
    // The text offset is shared by the process, so the value from before the loop is put back.
    intTextOffset() = before;
    // Every level of the byte is taken as it is, without a word.
    for (const QString& stored : {QStringLiteral("0"), QStringLiteral(" 2 "), QStringLiteral("255")}) {
        sub_RegistryWriteString(kHkeyCurrentUser, user, QStringLiteral("Userlevel"), stored);
        ui.boxes.clear();
        ui.notices.clear();
        sub_RegistryLoadUserSettings();
        // Blanks around the number are accepted, so the text with the 2 in the middle loads as 2.
        // 0 and 255 are the ends of the range.
        EXPECT_EQ(appSettings().bytUserlevel, stored.trimmed().toInt()) << stored.toStdString();
        EXPECT_TRUE(told().isEmpty()) << told().toStdString();
    }
    // Removes the value, as the user level would otherwise stay in the store after the test.
    sub_RegistryDeleteValue(kHkeyCurrentUser, user, QStringLiteral("Userlevel"));
    setUiServices(nullptr);
}

TEST(RegistryStore, StartupFolderIsTheLastPathElement)
{
    // Both separators count, and a text without a separator is its own last element.
    EXPECT_EQ(StartupFolderName(QStringLiteral("C:\\Users\\x\\Start Menu\\Programs\\Startup")), QStringLiteral("Startup"));
    EXPECT_EQ(StartupFolderName(QStringLiteral("/home/x/.config/autostart")), QStringLiteral("autostart"));
    EXPECT_EQ(StartupFolderName(QStringLiteral("Autostart")), QStringLiteral("Autostart"));
    EXPECT_EQ(StartupFolderName(QString()), QString());
    EXPECT_FALSE(fkt_RegistryGetStartupFolder().isEmpty());
}

TEST(RegistryStore, StartUpReadsThePlotPointStyle)
{
    sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsPointStyle"), QStringLiteral("3"));
    sub_SystemInitPaths();
    EXPECT_EQ(appPaths().intPlotPointStyle, 3);
    // A text that is no number must not stop the start: the point style takes its default 21
    // instead of raising the conversion error.
    sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsPointStyle"), QStringLiteral("dots"));
    sub_SystemInitPaths();
    EXPECT_EQ(appPaths().intPlotPointStyle, 21);
}

namespace {

/// The copies of a damaged file that its readers keep beside it.
QStringList DamagedCopies(const QString& path)
{
    const QFileInfo info(path);
    QStringList copies;
    // The name pattern is the file's own name with .damaged- and any ending, so copies of other
    // files in the same folder are not counted.
    for (const QFileInfo& f : info.absoluteDir().entryInfoList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files))
        copies << f.absoluteFilePath();
    return copies;
}

// Clears copies of earlier cases; the tests count exactly one copy, so leftovers would spoil the
// count.
void RemoveDamagedCopies(const QString& path)
{
    for (const QString& copy : DamagedCopies(path))
        QFile::remove(copy);
}

}  // namespace

TEST(RegistryStore, ADamagedStoreFileIsKeptAsACopyBeforeAnyWriteAndNamed)
{
    // After reset() the store looks at its file anew at the next use.
    registryStore().reset();
    const QString path = registryStore().settings().fileName();
    const QByteArray whole = "[Settings]\nPrintoutProtocolDescription=Line A\n\n[User]\nCompany=Quarvel\n";
    // Each case breaks the whole text in one way. The byte arrays with NULs need their length
    // given, since a plain literal would end at the first NUL. The last case cuts four characters,
    // so the text ends in Company=Quar without a line break.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"NUL characters", QByteArray(whole).replace("Line A", QByteArray("Li\0\0ne", 6))},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"a line of no form", QByteArray(whole).replace("Company=Quarvel", "Company Quarvel")},
        {"cut inside a line", whole.left(whole.size() - 4)},
    };
    auto& ui = installRecordingUiServices();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The store must forget the case before it prior to the file being replaced; otherwise it
        // would go on with remembered contents and not see the damage.
        registryStore().reset();
        RemoveDamagedCopies(path);
        QFile::remove(path);
        // writeTempFile takes a name below the test folder, so the store's full path is turned
        // into a relative one.
        test::writeTempFile(QDir(test::tempRoot()).relativeFilePath(path), c.bytes);
        ui.boxes.clear();
        ui.notices.clear();
        sub_RegistryLoadUserSettings();
        // A copy with the file's bytes beside it before anything is written, named in one message.
        const QStringList copies = DamagedCopies(path);
        ASSERT_EQ(copies.size(), 1);
        // The copy must hold the damaged bytes exactly, as it is all that is left of them once the
        // store writes its file anew.
        EXPECT_EQ(readFile(copies[0]), c.bytes);
        // One message for the damage, either as a box or as a notice; both lists are counted
        // together.
        ASSERT_EQ(ui.boxes.size() + ui.notices.size(), 1);
        const QString text = ui.boxes.isEmpty() ? ui.notices[0].text : ui.boxes[0].text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(path))) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(copies[0]))) << text.toStdString();
        // Later writes go to the store; the copy stays as it was, and the message is not repeated.
        sub_RegistrySaveSetting(QStringLiteral("Probe"), QStringLiteral("1"));
        // The second load finds the damage already told. The store must also work normally again,
        // which the Probe value shows.
        sub_RegistryLoadUserSettings();
        EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("Probe"), QString()), QStringLiteral("1"));
        EXPECT_EQ(readFile(copies[0]), c.bytes);
        EXPECT_EQ(ui.boxes.size() + ui.notices.size(), 1);
    }
    // A whole store says nothing and leaves no copy.
    registryStore().reset();
    RemoveDamagedCopies(path);
    // The same text without damage, as a check that the test of the form does not reject a good
    // file.
    test::writeTempFile(QDir(test::tempRoot()).relativeFilePath(path), whole);
    ui.boxes.clear();
    ui.notices.clear();
    sub_RegistryLoadUserSettings();
    EXPECT_EQ(appSettings().strCompany, QStringLiteral("Quarvel"));
    EXPECT_TRUE(ui.boxes.isEmpty());
    EXPECT_TRUE(ui.notices.isEmpty());
    EXPECT_TRUE(DamagedCopies(path).isEmpty());
    // Takes the recorder away again, so that later tests do not talk to it.
    setUiServices(nullptr);
}

// ---------------------------------------------------------------------------------------------


class ChartLayout : public ::testing::Test {
protected:
    // Sets up the program's paths before each test, as the start of the program does.
    void SetUp() override { sub_SystemInitPaths(); }
    // The default -99 marks a missing value and is not among the values these tests store.
    static int32_t Long(const QString& subkey, const char* name, int32_t dflt = -99)
    {
        return fkt_RegistryReadLong(kHkeyCurrentUser, subkey, QString::fromLatin1(name), dflt);
    }
    // Opening for writing empties the file first, and the QFile destructor closes it, so the text
    // is on disk when the function returns.
    static void WriteFile(const QByteArray& text)
    {
        QFile f(ChartLayoutFilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST_F(ChartLayout, WritesTheLayoutFromTheRegistry)
{
    sub_RegistryWriteLong(kHkeyCurrentUser, kDevices, QStringLiteral("Count"), 2);
    sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0);
    sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Scaling"), 0);
    sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Device1"), 3);
    sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Device2"), -1);
    sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Device3"), 7);
    sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 4);
    // Count 2 limits the positions, so Device3 is not written. The position -1 goes out as 0, and
    // Changed is written as 1 although the store holds 0.
    EXPECT_EQ(fkt_FileWriteChartLayout(), 1);
    EXPECT_EQ(readFile(ChartLayoutFilePath()),
              QByteArray("\r\n[Devices]\r\nCount=2\r\n\r\n[Display]\r\nChanged=1\r\nScaling=0\r\n\r\n[Setting0]\r\n"
                         "Device1=3\r\nDevice2=0\r\nMode=4\r\n"));
}

TEST_F(ChartLayout, WithNoStationsModeFollowsTheHeader)
{
    // From an empty store the file still gets its three sections, with the defaults Count 0,
    // Scaling 1 and Mode 1 and no Device lines.
    EXPECT_EQ(fkt_FileWriteChartLayout(), 1);
    EXPECT_EQ(readFile(ChartLayoutFilePath()),
              QByteArray("\r\n[Devices]\r\nCount=0\r\n\r\n[Display]\r\nChanged=1\r\nScaling=1\r\n\r\n[Setting0]\r\nMode=1\r\n"));
}

TEST_F(ChartLayout, ReadingReplacesTheOldPositions)
{
    // The start leaves the station count to the station mirror it saves right after; every other
    // read copies it too.
    for (const ChartLayoutCount count : {ChartLayoutCount::Copied, ChartLayoutCount::LeftToStationMirror}) {
        const bool copied = count == ChartLayoutCount::Copied;
        SCOPED_TRACE(copied ? "count copied" : "count left to the station mirror");
        sub_RegistryWriteLong(kHkeyCurrentUser, kDevices, QStringLiteral("Count"), 4);
        // Five old positions, more than the file brings, so that leftovers would be seen.
        for (int i = 1; i <= 5; ++i)
            sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Device%1").arg(i), i);
        WriteFile("[Devices]\r\nCount=2\r\n[Display]\r\nChanged=0\r\nScaling=0\r\n[Setting0]\r\nDevice1=3\r\nDevice2=1\r\nDevice3=8\r\nMode=2\r\n");
        // The call without an argument must do the same as ChartLayoutCount::Copied; the other
        // mode is passed openly.
        EXPECT_EQ(copied ? fkt_FileReadChartLayout() : fkt_FileReadChartLayout(count), 1);
        // In the second mode the store keeps its 4, yet the positions below still follow the
        // file's count of 2.
        EXPECT_EQ(Long(kDevices, "Count"), copied ? 2 : 4);
        EXPECT_EQ(Long(kDisplay, "Changed"), 0);
        EXPECT_EQ(Long(kDisplay, "Scaling"), 0);
        EXPECT_EQ(Long(kSetting0, "Mode"), 2);
        EXPECT_EQ(Long(kSetting0, "Device1"), 3);
        EXPECT_EQ(Long(kSetting0, "Device2"), 1);
        EXPECT_EQ(Long(kSetting0, "Device3"), -99) << "beyond the count nothing is copied";
        // The old position 5 is removed and not just left alone; it would otherwise come back as
        // soon as the count grew.
        EXPECT_EQ(Long(kSetting0, "Device5"), -99);
    }
}

TEST_F(ChartLayout, ReadingTheLayoutTheStoreHoldsAlreadyLeavesTheStoreAsItIs)
{
    // Every start reads the layout file: the store's file is saved again only for a change.
    WriteFile("[Devices]\r\nCount=2\r\n[Display]\r\nChanged=0\r\nScaling=0\r\n[Setting0]\r\nDevice1=3\r\nDevice2=1\r\nMode=2\r\n");
    struct Case {
        const char* what;
        QByteArray file;
        bool written;
    };
    const Case cases[] = {
        {"the same layout", "[Devices]\r\nCount=2\r\n[Display]\r\nChanged=0\r\nScaling=0\r\n[Setting0]\r\nDevice1=3\r\nDevice2=1\r\nMode=2\r\n", false},
        {"another position", "[Devices]\r\nCount=2\r\n[Display]\r\nChanged=0\r\nScaling=0\r\n[Setting0]\r\nDevice1=3\r\nDevice2=4\r\nMode=2\r\n", true},
        {"one station less", "[Devices]\r\nCount=1\r\n[Display]\r\nChanged=0\r\nScaling=0\r\n[Setting0]\r\nDevice1=3\r\nMode=2\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the store to the same known state before each case, as the case before may have
        // changed it.
        WriteFile("[Devices]\r\nCount=2\r\n[Display]\r\nChanged=0\r\nScaling=0\r\n[Setting0]\r\nDevice1=3\r\nDevice2=1\r\nMode=2\r\n");
        ASSERT_EQ(fkt_FileReadChartLayout(), 1);
        WriteFile(c.file);
        // Made after the first read, so it only sees whether the second one saves the store's
        // file.
        const test::FileSaveWitness store(registryStore().settings().fileName());
        EXPECT_EQ(fkt_FileReadChartLayout(), 1);
        EXPECT_EQ(store.saved(), c.written);
        EXPECT_EQ(Long(kSetting0, "Mode"), 2);
        EXPECT_EQ(Long(kSetting0, "Device1"), 3);
        // The expected position follows from the file of the case: 4 or 1 if it has the line, and
        // missing for the file with one station less, where the old position must be removed.
        EXPECT_EQ(Long(kSetting0, "Device2"), c.file.contains("Device2=4") ? 4 : c.file.contains("Device2=1") ? 1 : -99);
    }
}

TEST_F(ChartLayout, WithoutAFileTheLayoutIsReset)
{
    sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Device1"), 4);
    // A missing file is no error: the read returns 1 and sets the defaults, and the old position
    // goes too.
    QFile::remove(ChartLayoutFilePath());
    EXPECT_EQ(fkt_FileReadChartLayout(), 1);
    EXPECT_EQ(Long(kDevices, "Count"), 0);
    EXPECT_EQ(Long(kDisplay, "Changed"), 1);
    EXPECT_EQ(Long(kDisplay, "Scaling"), 1);
    EXPECT_EQ(Long(kSetting0, "Mode"), 1);
    EXPECT_EQ(Long(kSetting0, "Device1"), -99);
}

TEST_F(ChartLayout, ADamagedFileChangesNothingAndIsNamedWithItsKeyAndValue)
{
    const QByteArray good = "[Devices]\r\nCount=2\r\n[Display]\r\nChanged=1\r\nScaling=0\r\n[Setting0]\r\n"
                            "Device1=1\r\nDevice2=2\r\nMode=2\r\n";
    // The field shown is the part of the message that points to the damage. For a file with no
    // usable content this is the section [Setting0], which the reader misses.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* shown;
    } cases[] = {
        {"a scaling of 300", QByteArray(good).replace("Scaling=0", "Scaling=300"), "[Display] Scaling"},
        {"a count that is no number", QByteArray(good).replace("Count=2", "Count=abc"), "[Devices] Count"},
        {"a negative position", QByteArray(good).replace("Device2=2", "Device2=-5"), "[Setting0] Device2"},
        {"an empty mode", QByteArray(good).replace("Mode=2", "Mode="), "[Setting0] Mode"},
        {"a fraction in the count", QByteArray(good).replace("Count=2", "Count=1.5"), "[Devices] Count"},
        {"a fraction in the mode", QByteArray(good).replace("Mode=2", "Mode=2.5"), "[Setting0] Mode"},
        {"empty", "", "[Setting0]"},
        {"a foreign file", "[Window]\r\nLeft=10\r\n", "[Setting0]"},
        {"NUL characters", QByteArray(good).replace("Mode=", QByteArray("Mo\0de=", 7)), "NUL"},
    };
    auto& ui = installRecordingUiServices();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // These values appear in none of the files, so a layout taken over in part before the
        // damage was noticed would show.
        sub_RegistryWriteLong(kHkeyCurrentUser, kDevices, QStringLiteral("Count"), 7);
        sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Scaling"), 5);
        sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Device1"), 4);
        RemoveDamagedCopies(ChartLayoutFilePath());
        WriteFile(c.bytes);
        // The engine can hold the file's contents from the case before; it must drop them to read
        // the new bytes.
        IniEngine::instance().invalidate(ChartLayoutFilePath());
        ui.boxes.clear();
        // -1 reports the refused file. Unlike a missing file, a damaged one does not reset the
        // layout.
        EXPECT_EQ(fkt_FileReadChartLayout(), -1);
        EXPECT_EQ(Long(kDevices, "Count"), 7);
        EXPECT_EQ(Long(kDisplay, "Scaling"), 5);
        EXPECT_EQ(Long(kSetting0, "Device1"), 4);
        ASSERT_EQ(ui.boxes.size(), 1);
        EXPECT_TRUE(ui.boxes[0].text.contains(QDir::toNativeSeparators(ChartLayoutFilePath()))) << ui.boxes[0].text.toStdString();
        EXPECT_TRUE(ui.boxes[0].text.contains(QLatin1String(c.shown))) << ui.boxes[0].text.toStdString();
        // The file is written anew at the end: it is kept as a copy first, and the message names the copy.
        const QStringList copies = DamagedCopies(ChartLayoutFilePath());
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(readFile(copies[0]), c.bytes);
        EXPECT_TRUE(ui.boxes[0].text.contains(QDir::toNativeSeparators(copies[0]))) << ui.boxes[0].text.toStdString();
        // The write at the end replaces the damaged file from the store's values. The copy must be
        // unaffected by it, and no second one may appear.
        EXPECT_EQ(fkt_FileWriteChartLayout(), 1);
        EXPECT_EQ(readFile(copies[0]), c.bytes);
        EXPECT_EQ(DamagedCopies(ChartLayoutFilePath()).size(), 1);
    }
    setUiServices(nullptr);
}

TEST_F(ChartLayout, AStoreValueThatIsNoNumberKeepsTheOldFileAndIsNamedAtTheEnd)
{
    auto& ui = installRecordingUiServices();
    const QString layout = QDir::toNativeSeparators(ChartLayoutFilePath());
    const QString store = QDir::toNativeSeparators(registryStore().settings().fileName());
    const QByteArray old = "\r\n[Devices]\r\nCount=1\r\n\r\n[Display]\r\nChanged=1\r\nScaling=1\r\n\r\n[Setting0]\r\n"
                           "Device1=2\r\nMode=1\r\n";
    // Each case spoils one value: a word, an empty text, a number too large for 32 bits, and
    // digits followed by a letter. The text shown gives the section and key as they stand in the
    // store's file, so the user can find the line there.
    const struct {
        QString subkey;
        const char* name;
        const char* stored;
        const char* shown;  ///< the store's section and key
    } cases[] = {
        {kDevices, "Count", "many", "[Measmode] Devices\\Count=many"},
        {kDisplay, "Scaling", "", "[Measmode] Display\\Scaling="},
        {kSetting0, "Device1", "99999999999", "[Measmode] Display\\Setting0\\Device1=99999999999"},
        {kSetting0, "Mode", "2x", "[Measmode] Display\\Setting0\\Mode=2x"},
    };
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "nobody attends the end" : "a person ends the program");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Repairs what the case before spoiled, so that the first write succeeds and leaves
            // the known old file.
            sub_RegistryWriteLong(kHkeyCurrentUser, kDevices, QStringLiteral("Count"), 1);
            sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Scaling"), 1);
            sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Device1"), 2);
            sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 1);
            ASSERT_EQ(fkt_FileWriteChartLayout(), 1);
            ASSERT_EQ(readFile(ChartLayoutFilePath()), old);
            // Spoiled only after the good file was written; the refused write below then has
            // something to keep.
            sub_RegistryWriteString(kHkeyCurrentUser, c.subkey, QString::fromLatin1(c.name), QString::fromLatin1(c.stored));
            ui.boxes.clear();
            ui.notices.clear();
            // Lasts to the end of the loop body and tells the program whether a person is there to
            // answer.
            const UnattendedScope scope(unattended);
            EXPECT_EQ(fkt_FileWriteChartLayout(), -1);
            EXPECT_EQ(readFile(ChartLayoutFilePath()), old) << "the old file stays";
            // Where nobody attends the end, nothing waits on a box.
            EXPECT_EQ(ui.boxes.size() + ui.notices.size(), 1);
            // With a person present the message is a box; without one it is a notice, since a box
            // would keep the program from ending.
            EXPECT_EQ(ui.boxes.isEmpty(), unattended);
            const QString told = unattended ? (ui.notices.isEmpty() ? QString() : ui.notices[0].text)
                                            : (ui.boxes.isEmpty() ? QString() : ui.boxes[0].text);
            // The message names both files: the layout that keeps its contents and the store's
            // file with the value to correct.
            EXPECT_EQ(told, QStringLiteral("The chart layout file '%1' was not written anew and keeps what it held, because "
                                           "this value of the user settings file '%2' cannot be used:")
                                    .arg(layout, store)
                                + kLineBreak + QLatin1String(c.shown) + QStringLiteral(": not a whole number from 0 to 255."));
        }
    }
    setUiServices(nullptr);
}

TEST_F(ChartLayout, WrittenFileReadsBackIntoTheSameLayout)
{
    sub_RegistryWriteLong(kHkeyCurrentUser, kDevices, QStringLiteral("Count"), 3);
    // The positions run backwards, 3, 2, 1 for devices 1 to 3, so a position mixed up with its
    // device number would be noticed.
    for (int i = 1; i <= 3; ++i)
        sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Device%1").arg(i), 4 - i);
    sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 3);
    ASSERT_EQ(fkt_FileWriteChartLayout(), 1);
    // Removes positions and mode from the store, so that the values checked below can only come
    // from the file.
    sub_RegistryDeleteKey(kHkeyCurrentUser, kSetting0);
    ASSERT_EQ(fkt_FileReadChartLayout(), 1);
    EXPECT_EQ(Long(kSetting0, "Device1"), 3);
    EXPECT_EQ(Long(kSetting0, "Device3"), 1);
    EXPECT_EQ(Long(kSetting0, "Mode"), 3);
    // Changed was never set in the store here; the 1 comes from the written file.
    EXPECT_EQ(Long(kDisplay, "Changed"), 1);
}

TEST(RegistryWriteBatch, WritesReachTheDiskTogetherWhenTheOutermostBatchEnds)
{
    // Another settings object on the store would load (and so write) it: the file itself is looked at.
    const QString file = registryStore().settings().fileName();
    {
        const RegistryWriteBatch outer;
        sub_RegistryWriteString(kHkeyCurrentUser, kSettings, QStringLiteral("Batched"), QStringLiteral("1"));
        {
            // The end of the inner batch must not save anything. Only the outer one does, which
            // the checks of the raw file below confirm.
            const RegistryWriteBatch inner;
            sub_RegistryWriteLong(kHkeyCurrentUser, kDevices, QStringLiteral("Count"), 4);
        }
        // Readable at once in this program, not yet on disk for the other one.
        EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, kSettings, QStringLiteral("Batched"), QString()),
                  QStringLiteral("1"));
        EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kDevices, QStringLiteral("Count"), 0), 4);
        // Neither the value of the outer batch nor that of the ended inner one may be in the file
        // yet.
        const QByteArray onDisk = readFile(file);
        EXPECT_FALSE(onDisk.contains("Batched")) << onDisk.toStdString();
        EXPECT_FALSE(onDisk.contains("Count")) << onDisk.toStdString();
    }
    // Read again after the outer batch has ended; both values must have arrived with its save.
    const QByteArray onDisk = readFile(file);
    EXPECT_TRUE(onDisk.contains("Batched=1")) << onDisk.toStdString();
    EXPECT_TRUE(onDisk.contains("Count=4")) << onDisk.toStdString();
}

TEST(RegistryWriteBatch, AfterTheBatchTheOtherProgramsValuesAreReadAgain)
{
    {
        // A batch reads its own values from memory. Once it has ended, the store must go back to
        // looking at the file, or the other program's 1 would be missed.
        const RegistryWriteBatch batch;
        sub_RegistryWriteLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0);
    }
    QSettings other = OtherProcess();
    other.setValue(QStringLiteral("Measmode/Display/Changed"), 1);
    other.sync();
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, kDisplay, QStringLiteral("Changed"), 0), 1);
}


TEST(RegistryStore, AValueTheStoreHoldsAlreadyIsNotWrittenAgain)
{
    // The start writes dozens of values that mostly did not change: the store's file is saved only
    // for a change. A value that another program changed on disk meanwhile is written (ours counts),
    // and so is one that a write of this batch changed in memory before.
    struct Case {
        const char* what;
        QString subkey;
        bool otherProgramChangedIt;
        bool changedInTheBatchBefore;
    };
    const Case cases[] = {
        {"own setting, same value", kSettings, false, false},
        {"station value, same value", kDevices, false, false},
        {"station value another program changed", kDevices, true, false},
        {"own setting changed earlier in the batch", kSettings, false, true},
        {"station value changed earlier in the batch", kDevices, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Unchanged");
        // Writes the starting values outside a batch, so they are on disk before the save is
        // watched.
        sub_RegistryWriteLong(kHkeyCurrentUser, c.subkey, name, 7);
        sub_RegistryWriteString(kHkeyCurrentUser, c.subkey, QStringLiteral("UnchangedText"), QStringLiteral("seven"));
        ASSERT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, c.subkey, name, 0), 7);
        if (c.otherProgramChangedIt)
            WriteInAnotherProcess(QStringLiteral("Devices/Unchanged"), 8);
        // Made after the other program's write, so that this one is not counted as a save of the
        // store.
        const test::FileSaveWitness store(registryStore().settings().fileName());
        {
            const RegistryWriteBatch batch;
            // The 9 is only in memory, while the disk still holds 7. Writing 7 must be compared
            // with the 9; compared with the disk it would be dropped, and the batch would save the
            // 9.
            if (c.changedInTheBatchBefore)
                sub_RegistryWriteLong(kHkeyCurrentUser, c.subkey, name, 9);
            sub_RegistryWriteLong(kHkeyCurrentUser, c.subkey, name, 7);
            sub_RegistryWriteString(kHkeyCurrentUser, c.subkey, QStringLiteral("UnchangedText"), QStringLiteral("seven"));
        }
        // Outside a batch too.
        sub_RegistryWriteLong(kHkeyCurrentUser, c.subkey, name, 7);
        const bool written = c.otherProgramChangedIt || c.changedInTheBatchBefore;
        // One answer covers the batch and the write after it: without a real change, neither may
        // save the file.
        EXPECT_EQ(store.saved(), written);
        if (written) {
            // A second settings object confirms that the 7 won over both the other program's 8 and
            // the batch's own 9.
            QSettings other = OtherProcess();
            const QString key = (c.subkey == kDevices ? QStringLiteral("Measmode/Devices/") : QStringLiteral("Settings/")) + name;
            EXPECT_EQ(other.value(key).toString(), QStringLiteral("7"));
        }
        EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, c.subkey, name, 0), 7);
        EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, c.subkey, QStringLiteral("UnchangedText"), QString()),
                  QStringLiteral("seven"));
    }
}

// The store's file is found without opening it, at the name the settings object gives it.
TEST(RegistryStore, TheStoreFileIsWhereTheSettingsObjectKeepsIt)
{
    registryStore().reset();
    // Asked before settings() is called, so the name must come out right while the store has no
    // settings object yet.
    EXPECT_EQ(registryStore().fileName(), OtherProcess().fileName());
    EXPECT_EQ(registryStore().settings().fileName(), OtherProcess().fileName());
}

// A folder, a pipe, a device or a link loop at the store's name is never opened (a pipe held the
// start for good), is named at start in the user's language with a title, and nothing is written at
// its name (a link loop was replaced by a plain file).
TEST(RegistryStore, WhatIsNoRegularFileAtTheStoresNameIsNeverOpenedNamedAndNeverReplaced)
{
    registryStore().reset();
    const QString path = registryStore().fileName();
    auto& ui = installRecordingUiServices();
    intTextOffset() = kTextOffsetEnglish;
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        registryStore().reset();
        // Clears the name, as the special file could not be made where a plain one already stands.
        QFile::remove(path);
        const test::NotAFile thing(path, c.kind);
        ASSERT_TRUE(thing.made());
        ui.boxes.clear();
        ui.notices.clear();
        sub_RegistryLoadUserSettings();
        // With no readable store the load goes on with the default level 1.
        EXPECT_EQ(appSettings().bytUserlevel, 1);
        ASSERT_EQ(ui.boxes.size(), 1);
        const QString text = ui.boxes[0].text;
        // The box holds two statements about the path: what stands there instead of a file, and a
        // second text that also names the path.
        EXPECT_TRUE(text.contains(TextWith(9853, QDir::toNativeSeparators(path), fkt_FileOpenProblemText(c.problem))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(TextWith(9849, QDir::toNativeSeparators(path)))) << text.toStdString();
        EXPECT_EQ(ui.boxes[0].caption, fkt_SystemGetText(9886));
        // From here the calls go through the ways in which the store touches its file: a save, a
        // sync, and both looks for changes. A pipe opened by one of them could block the test.
        sub_RegistrySaveSetting(QStringLiteral("Probe"), QStringLiteral("1"));
        registryStore().sync();
        registryStore().lookForChangesOnDisk();
        registryStore().lookForReportedChangesOnDisk();
        // The setting is not kept, not even in memory, so the default comes back.
        EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("Probe"), QStringLiteral("none")), QStringLiteral("none"));
        // The same kind of thing must still stand at the name; a save that renames a new file into
        // place would have replaced it.
        EXPECT_EQ(PlatformFileProblem(path), c.problem) << "replaced";
        EXPECT_FALSE(thing.readerWaited());
        sub_RegistryLoadUserSettings();
        EXPECT_EQ(ui.boxes.size(), 1) << "said once";
        // Drops the store's state before the next kind is put in place.
        registryStore().reset();
    }
    setUiServices(nullptr);
}

// A save takes the lock file beside the store and reads one it finds there: a pipe at its name held
// the start for good (no window ever), a folder, a link loop or a link to nothing would be waited for
// for ever. What stands there is named once in a message that waits on nobody, nothing is saved, and
// the thing stays.
TEST(RegistryStore, WhatStandsAtTheStoresLockNeverHoldsASaveAndIsNamedOnce)
{
    registryStore().reset();
    const QString path = registryStore().fileName();
    const QString lock = path + QStringLiteral(".lock");
    auto& ui = installRecordingUiServices();
    intTextOffset() = kTextOffsetEnglish;
    for (const test::NotAFileCase& c : test::MadeFileCases()) {
        SCOPED_TRACE(c.what);
        registryStore().reset();
        // Without a store file the saves below have to make one, which is what needs the lock.
        QFile::remove(path);
        const test::NotAFile thing(lock, c.kind);
        ASSERT_TRUE(thing.made());
        ui.boxes.clear();
        ui.notices.clear();
        sub_RegistryLoadUserSettings();
        sub_RegistrySaveSetting(QStringLiteral("Probe"), QStringLiteral("1"));
        // Two saves and a sync meet the same obstacle; the single notice below shows that it is
        // told only once.
        sub_RegistrySaveSetting(QStringLiteral("Probe"), QStringLiteral("2"));
        registryStore().sync();
        EXPECT_FALSE(thing.readerWaited());
        EXPECT_EQ(PlatformMadeFileProblem(lock), c.problem) << "left as it stands";
        ASSERT_EQ(ui.notices.size(), 1);
        // The notice names the lock, the store's file that could not be saved, and what stands at
        // the lock's name.
        EXPECT_EQ(ui.notices[0].text, TextWith(9818, QDir::toNativeSeparators(lock), QDir::toNativeSeparators(path),
                                               fkt_FileOpenProblemText(c.problem)));
        EXPECT_EQ(ui.notices[0].caption, fkt_SystemGetText(9886));
        registryStore().reset();
    }
    QFile::remove(path);
    setUiServices(nullptr);
}

// The damage of the store's file is said in the language of the moment it is told, under a title:
// the start looks at the file before it knows the user's language.
TEST(RegistryStore, TheDamagedStoreIsToldInTheUsersLanguageWithATitle)
{
    registryStore().reset();
    const QString path = registryStore().fileName();
    auto& ui = installRecordingUiServices();
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        registryStore().reset();
        RemoveDamagedCopies(path);
        test::writeTempFile(QDir(test::tempRoot()).relativeFilePath(path), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10));
        intTextOffset() = kTextOffsetGerman;
        // The damage is found here with German set, while the language changes on the next line.
        // Text fixed at this moment would come out in German for each user.
        registryStore().settings();  // the look at the file, before the language is known
        intTextOffset() = static_cast<int16_t>(offset);
        ui.boxes.clear();
        sub_RegistryLoadUserSettings();
        ASSERT_EQ(ui.boxes.size(), 1);
        // Takes the text up to its first placeholder, so the beginning can be compared without the
        // inserted path.
        const QString opening = fkt_SystemGetText(9853).left(fkt_SystemGetText(9853).indexOf(QLatin1String("%%")));
        EXPECT_TRUE(ui.boxes[0].text.startsWith(opening)) << offset << ": " << ui.boxes[0].text.toStdString();
        EXPECT_EQ(ui.boxes[0].caption, fkt_SystemGetText(9886)) << offset;
        // If a language had no title text, both sides of the comparison above would be empty and
        // equal; this check rules that out.
        EXPECT_FALSE(ui.boxes[0].caption.isEmpty());
    }
    intTextOffset() = kTextOffsetGerman;
    RemoveDamagedCopies(path);
    QFile::remove(path);
    registryStore().reset();
    setUiServices(nullptr);
}

// The copies of the store that earlier runs killed with -9 left in the temporary folder go at the
// next start; those of running processes (this one, another program sharing the store) stay.
TEST(RegistryStore, CopiesOfTheStoreThatEndedRunsLeftAreRemovedAtTheNextStart)
{
    const QDir temp(QDir::tempPath());
    const qint64 ended = 4194304 + 4711;  // beyond the highest process number the system gives
    // The names carry the process number, a running number and a random ending, in two kinds:
    // plain and with text. A number of no living process marks a copy as left over.
    const QStringList left = {QStringLiteral("tormelle-store-%1-1-AbC123").arg(ended),
                              QStringLiteral("tormelle-store-text-%1-2-XyZ789").arg(ended)};
    // The test itself and its parent are sure to be running, so copies under their numbers must
    // stay. The others carry the ended number but miss the form in one place each, such as an
    // empty part, a letter for the running number or a dot in the ending.
    const QStringList kept = {QStringLiteral("tormelle-store-%1-99-QwE456").arg(QCoreApplication::applicationPid()),
                              QStringLiteral("tormelle-store-%1-98-RtY654").arg(::getppid()),
                              QStringLiteral("tormelle-store-notes-%1.txt").arg(ended),
                              // not the names of copies
                              QStringLiteral("tormelle-store-%1-1-").arg(ended),
                              QStringLiteral("tormelle-store-%1--AbC123").arg(ended),
                              QStringLiteral("tormelle-store-text-%1-x-AbC123").arg(ended),
                              QStringLiteral("tormelle-store-%1-1-AbC.12").arg(ended),
                              QStringLiteral("tormelle-store-text-text-%1-1-AbC123").arg(ended)};
    for (const QString& name : left + kept) {
        QFile file(temp.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\nx=1\n");
    }
    // The cleaning belongs to the first use of the store, so it is reset and then opened again.
    registryStore().reset();
    registryStore().settings();
    for (const QString& name : left)
        EXPECT_FALSE(temp.exists(name)) << name.toStdString();
    for (const QString& name : kept) {
        EXPECT_TRUE(temp.exists(name)) << name.toStdString();
        // The kept files are the test's own and are removed here, since the temporary folder is
        // shared with other programs.
        QFile::remove(temp.filePath(name));
    }
    registryStore().reset();
}

// A whole-number value of the store that holds a fraction is no number of its key.
TEST(RegistryStore, AFractionIsNoWholeNumberOfTheStore)
{
    registryStore().reset();
    sub_RegistryWriteString(kHkeyCurrentUser, kDevices, QStringLiteral("Count"), QStringLiteral("1.5"));
    sub_RegistryWriteString(kHkeyCurrentUser, kDevices, QStringLiteral("Mode"), QStringLiteral("2"));
    // A value that no read here could give. It must survive the failed read, so a caller can rely
    // on its variable being untouched when the result is false.
    int32_t value = -7;
    EXPECT_FALSE(RegistryTryReadLong(kHkeyCurrentUser, kDevices, QStringLiteral("Count"), 0, &value));
    EXPECT_EQ(value, -7);
    // The same call with a whole number succeeds and fills the variable, so the refusal above is
    // due to the fraction.
    EXPECT_TRUE(RegistryTryReadLong(kHkeyCurrentUser, kDevices, QStringLiteral("Mode"), 0, &value));
    EXPECT_EQ(value, 2);
}

// A folder, a pipe, a device or a link loop at the chart layout's name changes nothing of the layout,
// is named with what stands there under the layout's title, and is never replaced by the end's write.
TEST_F(ChartLayout, WhatIsNoRegularFileChangesNothingIsNamedAndIsNeverReplaced)
{
    auto& ui = installRecordingUiServices();
    intTextOffset() = kTextOffsetEnglish;
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        // A valid layout in the store, so that the refused write below is due to what stands at
        // the file's name and not to a bad value.
        sub_RegistryWriteLong(kHkeyCurrentUser, kDevices, QStringLiteral("Count"), 1);
        sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Device1"), 4);
        sub_RegistryWriteLong(kHkeyCurrentUser, kSetting0, QStringLiteral("Mode"), 2);
        QFile::remove(ChartLayoutFilePath());
        const test::NotAFile thing(ChartLayoutFilePath(), c.kind);
        ASSERT_TRUE(thing.made());
        // Without this the engine could answer from the remembered contents of an earlier file at
        // this path.
        IniEngine::instance().invalidate(ChartLayoutFilePath());
        ui.boxes.clear();
        // Not the same as a missing file, which would reset the layout and return 1: here the
        // position below must keep its 4.
        EXPECT_EQ(fkt_FileReadChartLayout(), -1);
        EXPECT_FALSE(thing.readerWaited());
        EXPECT_EQ(Long(kSetting0, "Device1"), 4);
        ASSERT_EQ(ui.boxes.size(), 1);
        EXPECT_TRUE(ui.boxes[0].text.contains(fkt_FileOpenProblemText(c.problem))) << ui.boxes[0].text.toStdString();
        EXPECT_TRUE(ui.boxes[0].text.contains(QDir::toNativeSeparators(ChartLayoutFilePath())));
        EXPECT_EQ(ui.boxes[0].caption, fkt_SystemGetText(9887));
        // The write must also report failure and leave the name alone; the check after it finds
        // the same kind of thing still there.
        EXPECT_EQ(fkt_FileWriteChartLayout(), -1);
        EXPECT_EQ(PlatformFileProblem(ChartLayoutFilePath()), c.problem) << "replaced";
    }
    setUiServices(nullptr);
}
