// The cycle and group protocol files: exact text of both styles, the store code and the gates of
// each data-collection choice, list keys in pieces, the checksum, the unique paths below the data
// folder with hostile labels, and the failures that must leave no file under the final name.

#include "CycleFixture.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "link/modCurveCodec.h"
#include "cycledata/modMeasDataBits.h"
#include "cycledata/modMeasureProtocol.h"
#include "platform/PlatformFiles.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "settings/modChecksum.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modTools.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace tormelle;

namespace {

// Fixture for tests that fill the global station, cycle and program records, write a protocol file
// and compare its bytes or parsed text. The records outlive a single test, so each test depends on
// SetUp putting them back to one known state before it changes the one or two fields it is about.
class MeasureProtocol : public ::testing::Test {
protected:
    // Builds the smallest cycle that can be written: station 0 on slot 0, with labels and counters
    // but no samples. The rarer-keys test also calls it again between its cases, so it has to work
    // repeatedly on one fixture object. The temporary folder stays the same then, while the
    // records start over.
    void SetUp() override
    {
        test::ResetCycleRecords();
        // The handler captures this fixture by pointer while the reporter is global. TearDown
        // therefore has to clear it, or a later error report would write into a destroyed object.
        setErrorReporter([this](const QString& message, int32_t, int16_t) { reports << message; });
        ASSERT_TRUE(dir.isValid());
        // The data folder is a subfolder of the temporary folder. Files that tests write directly
        // into the temporary folder are therefore not counted when the data folder is searched.
        test::FillCycleStation(dir.path() + QStringLiteral("/data"), "12345678", 3, 3, "Y=F(X)");
        MeasStationState& st = measStationState();
        st.arrComponent(0) = QStringLiteral("Door");
        st.arrCharge(0) = QStringLiteral("123");
        st.arrPartSerial(0) = QStringLiteral("A-0005-X");
        st.arrEizaCounter(0) = 7;
        // These bits come back as the expected StoreCode: 0x808 with the general bit 0x10000 is
        // 0x10808, or 67592 in decimal, the number in the exact-text test. Without the general bit
        // the store code would be 0.
        st.arrDataBits(0) = 0x808 | kDataGeneral;

        MeasCycleData& c = measCycleData();
        c.strResult = QStringLiteral("IO");
        c.strPieceCounter = QStringLiteral("41");
        c.strNioCounter = QStringLiteral("3");
        c.strUnitX = QStringLiteral("mm");
        c.strUnitY = QStringLiteral("kN");
        c.sngMx = 0.0F;
        c.sngMy = 0.0F;
        c.sngKx = 0.01F;
        c.sngKy = 0.5F;
        // Three points are announced but none received, so the default cycle gives Count=3 and
        // RCount=0, and the curve section stays empty. Tests that need samples call FillRawCurve
        // themselves.
        c.intPointCount = 3;
        c.intReceivedCount = 0;
    }
    void TearDown() override { setErrorReporter({}); }

    /// The windows, envelope and clinch settings of a program that has them all.
    static void FullProgram()
    {
        // Needs SetUp to have run, since it adds to the records that are already filled. It sets
        // no data bits, so a test in measurement style must also choose the bits or the
        // data-collection choice before these blocks show up in the file.
        test::FillEvaluatingProgram({"ONLINE", "LINKS", "RECHTS", 1.0F, 2.0F, 3.0F, 4.0F}, "NV");
        MeasCycleData& c = measCycleData();
        c.strWindowResult[0] = QStringLiteral("IO");
        c.intWindowHasPoints[0] = -1;
        // Chosen to show the fixed number of decimals: 1.25 must come out as 1.250 in the window
        // section, whereas the envelope's 12.5 below must come out as 12.50.
        c.sngWindowMinX[0] = 1.25F;
        c.strEnvelopeResult = QStringLiteral("NIO");
        c.sngEnvelopeNio1 = 12.5F;
        // Expected unchanged in the Derg key, commas included; the protocol does not split this
        // answer into fields.
        c.strDergAnswer = QStringLiteral("IO,1.234,NIO,0.5");
        test::FillEnvelopeTables(200);
    }

    // Writes station 0 under one fixed name outside the data folder. Every call replaces the
    // previous file, so a caller has to read the bytes before it calls again. The result is
    // checked with EXPECT, so after a failed write the path is still returned and the test goes
    // on.
    QString Write(int16_t style = kProtocolStyleMeasMode, int32_t errorCode = 0)
    {
        const QString path = dir.path() + QStringLiteral("/out.qpo");
        EXPECT_EQ(fkt_MeasureWriteMeasDataFile(0, 0, path, QStringLiteral("14.12.2026 23:59:58"), style, errorCode),
                  kProtocolWritten);
        return path;
    }

    // Decodes the file from its single-byte Windows text, so that keys and values can be compared
    // as QString. Tests about the encoding itself read the raw bytes instead.
    static QString Text(const QString& path) { return FromAnsi(test::readFile(path)); }

    /// One cycle's file as measurement mode writes it: a free path below the day's folders, then the
    /// file there with the result `expected`. The path.
    static QString WriteCycle(const QDate& day, int16_t expected = kProtocolWritten)
    {
        QString relative;
        // Choosing the path and writing the file are separate calls, as in a running cycle. The
        // path call also creates the folders, and it returns a path even when a folder cannot be
        // made; such a failure shows in the result of the write.
        const QString path = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative, day);
        EXPECT_FALSE(path.isEmpty());
        // The relative part starts with a separator, so plain concatenation with the base folder
        // has to give the full path.
        EXPECT_EQ(path, MeasureProtocolBaseFolder() + relative);
        EXPECT_EQ(fkt_MeasureWriteMeasDataFile(0, 0, path, QStringLiteral("14.12.2026 23:59:58"), kProtocolStyleMeasMode,
                                               0),
                  expected);
        return path;
    }
    static QString WriteCycle() { return WriteCycle(QDate::currentDate()); }

    /// A full protocol: curve, windows, envelope with its tables, clinch.
    static void FullCycle()
    {
        test::FillRawCurve(600);
        FullProgram();
        // 0x3FF0000 sets bits 16 to 25, every block bit these tests use. The 0x808 below them is
        // carried into the store code unchanged.
        measStationState().arrDataBits(0) = 0x808 | 0x3FF0000;
    }

    /// The files below a folder, every level, by their paths below it.
    static QStringList FilesBelow(const QString& folder)
    {
        QStringList out;
        // Hidden and system entries are included so that a temporary file left behind by a failed
        // write, or a dangling link, is found as well. With QDir::Files alone such leftovers could
        // go unnoticed.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(folder.size());
        // The directory iterator promises no order, so the list is sorted to be comparable. Each
        // entry keeps its leading separator, because just the folder's own length is cut off.
        out.sort();
        return out;
    }

    /// Section names of a file, in order.
    static QStringList Sections(const QString& text)
    {
        QStringList out;
        for (const QString& line : text.split(QStringLiteral("\r\n"))) {
            // Drops the two brackets: "[BASIC]" has 7 characters, so the 5 from position 1 remain.
            if (line.startsWith(QLatin1Char('[')))
                out << line.mid(1, line.size() - 2);
        }
        return out;
    }
    /// Keys of one section, in order.
    static QStringList Keys(const QString& text, const QString& section)
    {
        // Collects keys from the head of the wanted section to the next head. A missing section
        // and a section without keys both give an empty list, so a test that must tell them apart
        // checks Sections as well.
        QStringList out;
        bool inside = false;
        for (const QString& line : text.split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QLatin1Char('['))) {
                inside = line == QLatin1Char('[') + section + QLatin1Char(']');
                continue;
            }
            // Cuts at the first equals sign, since a value may hold more of them: "Mfkt=Y=F(X)"
            // must give Mfkt.
            if (inside && !line.isEmpty())
                out << line.section(QLatin1Char('='), 0, 0);
        }
        return out;
    }
    // Returns the text after the first equals sign for a key of one section. The same key stands
    // in several sections, for example Result in BASIC and in ENVELOPE, so the section has to be
    // tracked while reading.
    static QString Value(const QString& text, const QString& section, const QString& key)
    {
        bool inside = false;
        for (const QString& line : text.split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QLatin1Char('['))) {
                inside = line == QLatin1Char('[') + section + QLatin1Char(']');
                continue;
            }
            // The equals sign is part of the comparison, so that asking for KURY1 does not match a
            // line of KURY10.
            if (inside && line.startsWith(key + QLatin1Char('=')))
                return line.mid(key.size() + 1);
        }
        // A marker instead of an empty string keeps an absent key apart from a key with an empty
        // value. The curve-list test relies on it to find the end of the numbered pieces.
        return QStringLiteral("<none>");
    }

    // QTemporaryDir deletes the folder with its contents when the fixture is destroyed, so tests
    // need not remove what they write below it.
    QTemporaryDir dir;
    QStringList reports;
};

QString Today(const QString& format) { return QDate::currentDate().toString(format); }

}  // namespace

// Compares the whole file byte for byte, which pins the order of keys, the number format, the line
// ends and the missing line end after the checksum. The result NV belongs to neither
// data-collection class, so no curve or evaluation is written, yet the heads CURVE and CCHART
// still stand.
TEST_F(MeasureProtocol, ANotAvailableCycleInMeasurementStyleIsExactlyItsGeneralPart)
{
    measCycleData().strResult = QStringLiteral("NV");
    const QString path = Write(kProtocolStyleMeasMode, 4194304);
    const QByteArray bytes = test::readFile(path);
    const QByteArray body =
        "[BASIC]\r\nTime=14.12.2026 23:59:58\r\nPROGRAM_VERSION=" + ProgramVersionText().toLatin1()
        + "\r\nCreator=Tester\r\nErrorCode=4194304\r\nStoreCode=67592\r\nComponent=Door\r\nBatch=123\r\n"
          "Index=A-0005-X\r\nEiza=7\r\nDevice=12345678\r\nCaption=Press 1\r\nProgramNo=2\r\nProgramName=Rivet\r\n"
          "Mfkt=Y=F(X)\r\nResult=NV\r\nResultNIO=3\r\nUnitX=mm\r\nUnitY=kN\r\nMx=0\r\nMy=0\r\nKx=0.01\r\nKy=0.5\r\n"
          "\r\n[CURVE]\r\n\r\n[CCHART]\r\nCount=3\r\nRCount=0\r\n";
    // Rebuilds what the checksum covers: everything before the SECURITY32 block, without blanks
    // and CR LF pairs. "Caption=Press 1" counts as "Caption=Press1". The blank line before the
    // last head needs no care, since line breaks drop out anyway.
    QByteArray covered = body;
    covered.replace(' ', "").replace("\r\n", "");
    const QByteArray expected = body + "\r\n[SECURITY32]\r\nValue=" + QByteArray::number(ChecksumCrc16(covered));
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(fkt_ToolsControlChecksumOK(path), kChecksumValid);
}

// The choice behaves like two flags: 1 adds the curve, 2 adds the evaluation blocks, and 3 adds
// both. The envelope tables KXWE to KYMA need both, which is why choice 2 has an ENVELOPE section
// without them. With choice 0 the general part remains.
TEST_F(MeasureProtocol, EachChoiceWritesItsBlocksOnly)
{
    test::FillRawCurve(600);
    FullProgram();
    measStationState().arrDataBits(0) = 0x808 | 0x3FF0000;
    struct Case {
        const char* what;
        uint8_t choice;
        const char* result;
        QStringList sections;
    };
    const QStringList base{"BASIC", "CURVE", "CCHART"};
    const QStringList evaluated{"WINDOW0", "WINDOW1", "WINDOW2", "ENVELOPE", "TREND"};
    const Case cases[] = {
        {"choice 0", 0, "IO", base + QStringList{"SECURITY32"}},
        {"choice 1", 1, "IO", base + QStringList{"SECURITY32"}},
        {"choice 2", 2, "NIO", base + evaluated + QStringList{"RBD", "SECURITY32"}},
        {"choice 3", 3, "IO",
         base + evaluated + QStringList{"KXWE", "KYWE", "KYTR", "KYMI", "KYMA", "RBD", "SECURITY32"}},
        {"a result of neither class", 3, "NV", base + QStringList{"SECURITY32"}},
    };
    for (const Case& c : cases) {
        // Both classes get the same choice, so a case depends on its result just through whether
        // it is IO, NIO or neither. NV with choice 3 still ends up with the base sections.
        deviceList().slot(0).bytDataCollectIO = c.choice;
        deviceList().slot(0).bytDataCollectNIO = c.choice;
        measCycleData().strResult = QString::fromLatin1(c.result);
        const QString text = Text(Write());
        EXPECT_EQ(Sections(text), c.sections) << c.what;
        // The CCHART head is present in every case, so the curve has to be recognised by its first
        // list key. Choices 1 and 3 have bit 1 set and are expected to write it, unless the result
        // is NV.
        const bool curve = c.choice == 1 || c.choice == 3;
        EXPECT_EQ(Keys(text, QStringLiteral("CCHART")).contains(QStringLiteral("KURX1")),
                  curve && QString::fromLatin1(c.result) != QLatin1String("NV"))
            << c.what;
    }
}

// The store code is the set of wanted bits after those whose partner is missing have been removed.
// A reader of the file can thus rely on it to name what is really there.
TEST_F(MeasureProtocol, StoreCodeDerivation)
{
    struct Case {
        const char* what;
        int32_t bits;
        int32_t storeCode;
    };
    // Worked example for the third case: the wanted bits include 0x100000, 0x200000, 0x400000 and
    // 0x800000 but not the curve bit 0x20000. The bits 0x200000 and 0x800000 depend on the curve
    // and fall away, while the envelope pair 0x100000 and 0x400000 stays, giving 0x510000 with the
    // general bit.
    const Case cases[] = {
        {"no general data: 0", 0x808 | 0x20000, 0},
        {"choices pass through", 0x808 | 0x10000, 0x10808},
        {"no curve: tables and trend go", 0x10000 | 0x800000 | 0x200000 | 0x100000 | 0x400000, 0x510000},
        {"window settings without results go", 0x10000 | 0x40000, 0x10000},
        {"window pair stays", 0x10000 | 0xC0000, 0xD0000},
        {"envelope settings without results take tables and trend along",
         0x10000 | 0x20000 | 0x100000 | 0x200000 | 0x800000, 0x30000},
        {"everything", 0x3FF0000, 0x3FF0000},
    };
    // The default result IO and choice are left alone and just the data bits change, so each
    // difference in StoreCode comes from the derivation. The code is written in decimal, hence the
    // conversion of the hexadecimal table value.
    for (const Case& c : cases) {
        measStationState().arrDataBits(0) = c.bits;
        EXPECT_EQ(Value(Text(Write()), QStringLiteral("BASIC"), QStringLiteral("StoreCode")), QString::number(c.storeCode))
            << c.what;
    }
    // The saving style starts from the program's settings.
    programModel().HSTA = 1;
    programModel().HKRV = 1;
    programModel().TREN = 2;
    // The station's bits are still 0x3FF0000 from the last case, but 0xFF0000 is expected. The two
    // highest bits are absent because this style derives its code from the program and does not
    // read the station's bits.
    EXPECT_EQ(Value(Text(Write(kProtocolStyleSaving)), QStringLiteral("BASIC"), QStringLiteral("StoreCode")),
              QString::number(0xFF0000));
}

// The saving style takes its program details from the device slot and its Index from the piece
// counter, so 41 stands where measurement style writes the part serial. Component, Batch and Eiza
// are left out although SetUp filled them. ENVELOPE and TREND are absent here because the program
// does not switch them on.
TEST_F(MeasureProtocol, SavingStyleWritesEveryBlockAndTheRbdSectionAlways)
{
    DeviceSlot& d = deviceList().slot(0);
    d.intProgramNo = 5;
    d.strProgramName = QStringLiteral("Slot program");
    d.strMeasFunction = QStringLiteral("Y=F(T)");
    // A window of type AUS is written with its FTYP key alone, which keeps the expected key list
    // short and independent of the limits.
    for (ProgramWindowSettings& w : programModel().Windows)
        w.FTYP = QStringLiteral("AUS");
    test::FillRawCurve(4);
    const QString text = Text(Write(kProtocolStyleSaving));
    EXPECT_EQ(Sections(text), (QStringList{"BASIC", "CURVE", "CCHART", "WINDOW0", "WINDOW1", "WINDOW2", "RBD",
                                           "SECURITY32"}));
    EXPECT_EQ(Keys(text, QStringLiteral("BASIC")),
              (QStringList{"Time", "PROGRAM_VERSION", "Creator", "ErrorCode", "StoreCode", "Index", "Device", "Caption",
                           "ProgramNo", "ProgramName", "Mfkt", "Result", "ResultNIO", "UnitX", "UnitY", "Mx", "My", "Kx",
                           "Ky"}));
    EXPECT_EQ(Value(text, QStringLiteral("BASIC"), QStringLiteral("Index")), QStringLiteral("41"));
    EXPECT_EQ(Value(text, QStringLiteral("BASIC"), QStringLiteral("ProgramName")), QStringLiteral("Slot program"));
    EXPECT_EQ(Keys(text, QStringLiteral("RBD")), (QStringList{"Frbd", "Rbfu", "Bpfu", "Dcnt", "Dstx", "Derg"}));
    // Four samples are enough for the characteristic values of the curve: 12 keys are expected,
    // while the default cycle without samples has none.
    EXPECT_EQ(Keys(text, QStringLiteral("CURVE")).size(), 12);
    EXPECT_EQ(Keys(text, QStringLiteral("WINDOW0")), QStringList{"FTYP"});
}

// Switches on everything that has a section of its own, then checks the keys of each section in
// their order. The group, the remark and the envelope's trend flag are set as well, because their
// keys appear just when these fields are filled.
TEST_F(MeasureProtocol, FullSectionsCarryTheirKeysInOrder)
{
    test::FillRawCurve(600);
    FullProgram();
    measStationState().arrDataBits(0) = 0x808 | 0x3FF0000;
    measCycleData().bytTrendFlag1 = 1;
    deviceGroup().bytGroupActive = 1;
    deviceGroup().bytMemberCount = 3;
    deviceGroup().strMemberCaption = {QStringLiteral("Left"), QStringLiteral("Mid"), QStringLiteral("Right")};
    deviceList().slot(0).strRemark = QStringLiteral("checked");
    const QString text = Text(Write());
    // The first five keys, Time to StoreCode, are skipped. The nine that follow show the group
    // keys standing before the labels and Remark standing directly before Device.
    EXPECT_EQ(Keys(text, QStringLiteral("BASIC")).mid(5, 9),
              (QStringList{"Group", "GroupCaption", "GroupId", "Component", "Batch", "Index", "Eiza", "Remark", "Device"}));
    // The position in the group counts from 1, although slots count from 0: slot 0 of three
    // members is 1/3.
    EXPECT_EQ(Value(text, QStringLiteral("BASIC"), QStringLiteral("GroupId")), QStringLiteral("1/3"));
    EXPECT_EQ(Keys(text, QStringLiteral("WINDOW0")),
              (QStringList{"FTYP", "FGRZ1", "FGRZ2", "FGRZ3", "FGRZ4", "FTRE1", "FTRE2", "FEIN", "FAUS", "FEINX", "FEINY",
                           "FAUSX", "FAUSY", "RESULT", "MINX", "MAXX", "MINY", "MAXY"}));
    EXPECT_EQ(Value(text, QStringLiteral("WINDOW0"), QStringLiteral("MINX")), QStringLiteral("1.250"));
    EXPECT_EQ(Keys(text, QStringLiteral("WINDOW1")), QStringList{"FTYP"});
    EXPECT_EQ(Keys(text, QStringLiteral("ENVELOPE")),
              (QStringList{"Mode", "Status", "Clinch", "Ranz", "Xmin", "Xmax", "DeltaY", "Result", "Statistic", "NioX",
                           "NioY"}));
    EXPECT_EQ(Value(text, QStringLiteral("ENVELOPE"), QStringLiteral("NioX")), QStringLiteral("12.50"));
    EXPECT_EQ(Keys(text, QStringLiteral("TREND")),
              (QStringList{"Mode", "DeltaY", "Weight", "Statistic", "ResEnvelope", "NioX", "NioY"}));
    EXPECT_EQ(Keys(text, QStringLiteral("RBD")),
              (QStringList{"Frbd", "Rbfu", "Bpfu", "Rbbe", "Rbwe", "Vaae", "Vaad", "Vaac", "Rbgr", "Bpbe", "Bpwe", "Bpys",
                           "Vaab", "Vaaa", "Bpgr", "Dcnt", "Dstx", "Derg"}));
    EXPECT_EQ(Value(text, QStringLiteral("RBD"), QStringLiteral("Derg")), QStringLiteral("IO,1.234,NIO,0.5"));
    EXPECT_EQ(Keys(text, QStringLiteral("KXWE")).value(0), QStringLiteral("KXWE1"));
    // No line end after the checksum; one empty line before every later head.
    EXPECT_FALSE(text.endsWith(QStringLiteral("\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n\r\n[SECURITY32]\r\nValue=")));
    // Counts the heads that have an empty line before them. The first head begins the file and has
    // none, so the number is one less than the number of sections.
    EXPECT_EQ(text.count(QStringLiteral("\r\n\r\n[")), Sections(text).size() - 1);
}

TEST_F(MeasureProtocol, TheRarerKeysStandOnlyWhereTheirConditionHolds)
{
    // Each case sets one condition on the saving style and names the keys of one section.
    struct Case {
        const char* what;
        // The change is stored as a function and not run while the table is built. It has to take
        // effect after SetUp has reset the records for its case.
        std::function<void()> set;
        const char* section;
        QStringList keys;
    };
    // Clinch with its FRBD setting but no envelope: the ENVELOPE section is still written then,
    // holding just the Clinch key.
    const auto clinchOnly = [] {
        programModel().CLIN = 1;
        programModel().FRBD = 1;
    };
    const Case cases[] = {
        {"nothing set", [] {}, "BASIC",
         QStringList{"Time", "PROGRAM_VERSION", "Creator", "ErrorCode", "StoreCode", "Index", "Device", "Caption",
                     "ProgramNo", "ProgramName", "Mfkt", "Result", "ResultNIO", "UnitX", "UnitY", "Mx", "My", "Kx", "Ky"}},
        {"over range on both channels",
         [] {
             measCycleData().strOverX = QStringLiteral("1");
             measCycleData().strOverY = QStringLiteral("1");
         },
         "BASIC",
         QStringList{"Time", "PROGRAM_VERSION", "Creator", "ErrorCode", "StoreCode", "Index", "Device", "Caption",
                     "ProgramNo", "ProgramName", "Mfkt", "Result", "ResultNIO", "OverX", "OverY", "UnitX", "UnitY", "Mx",
                     "My", "Kx", "Ky"}},
        {"a short curve has no characteristic values", [] {}, "CURVE", QStringList{}},
        {"measurement over", [] { measCycleData().bytMeasOver = 1; }, "CURVE", QStringList{"MeasOver"}},
        {"clinch without envelope", clinchOnly, "ENVELOPE", QStringList{"Clinch"}},
        {"trend results of the windows",
         [] {
             programModel().HKRV = 1;
             programModel().HSTA = 1;
             programModel().TREN = 2;
             measCycleData().bytTrendFlag2 = 1;
             measCycleData().bytTrendFlag3 = 1;
         },
         "TREND", QStringList{"Mode", "DeltaY", "Weight", "Statistic", "ResOnline", "ResBlock"}},
        {"reward curve read",
         [] {
             // The two reward cases mark the limit: with a count of 4 the keys RueCount, RUEX1 and
             // RUEY1 appear, with a count of 3 they do not, although reading the reward curve is
             // switched on both times.
             appSettings().bytReadRbdRewardCurveMeasure = 1;
             MeasCycleData& c = measCycleData();
             c.intRewardCount = 4;
             // The arrays run from 1 to the count, like the other point arrays of the cycle, so
             // four points need the bounds 1 to 4.
             c.intRewardRawX.redim(1, 4);
             c.intRewardRawY.redim(1, 4);
         },
         "RBD", QStringList{"Frbd", "Rbfu", "Bpfu", "Dcnt", "Dstx", "Derg", "RueCount", "RUEX1", "RUEY1"}},
        {"reward curve of three points", [] {
             appSettings().bytReadRbdRewardCurveMeasure = 1;
             measCycleData().intRewardCount = 3;
         },
         "RBD", QStringList{"Frbd", "Rbfu", "Bpfu", "Dcnt", "Dstx", "Derg"}},
    };
    for (const Case& c : cases) {
        // Resets the records so that no case inherits conditions from the one before it. The order
        // matters: SetUp first, then the windows and the condition, since SetUp would wipe both.
        SetUp();
        for (ProgramWindowSettings& w : programModel().Windows)
            w.FTYP = QStringLiteral("AUS");
        c.set();
        const QString text = Text(Write(kProtocolStyleSaving));
        EXPECT_EQ(Keys(text, QLatin1String(c.section)), c.keys) << c.what;
    }
}

// Checks the split from both sides. The joined pieces must equal the list encoded in one go, and
// decoding them must give back all samples. The pieces are cuts of one text, so a reader has to
// join them before decoding.
TEST_F(MeasureProtocol, CurveListsDecodeToTheSamplesInPiecesOf500)
{
    test::FillRawCurve(600);
    // 0x30000 is the general bit together with the curve bit 0x20000, the least that puts the
    // sample lists into the file.
    measStationState().arrDataBits(0) = 0x808 | 0x30000;
    const QString text = Text(Write());
    QString encoded;
    // The pieces are numbered from 1 without gaps, and nothing in the loop states their count.
    // Reading stops at the first missing number, so a gap would show up as a text that is too
    // short in the comparison below.
    for (int n = 1;; ++n) {
        const QString piece = Value(text, QStringLiteral("CCHART"), QStringLiteral("KURY") + QString::number(n));
        if (piece == QLatin1String("<none>"))
            break;
        EXPECT_LE(piece.size(), 500);
        encoded += piece;
    }
    QString whole;
    fkt_FormatConvIntArrayIntoComprHexBuf(measCycleData().intRawY, 0, whole, 600);
    EXPECT_EQ(encoded, whole);
    // Guards the test itself: with a text of 500 characters or fewer there would be a single piece
    // and the split would not be tested.
    EXPECT_GT(whole.size(), 500);
    PointArray<int16_t> back;
    ASSERT_EQ(fkt_FormatConvComprHexBufIntoIntArray(encoded, 600, 0, back), 600);
    // The samples are indexed from 1 to 600, and element 0 is not part of the curve.
    for (int i = 1; i <= 600; ++i)
        ASSERT_EQ(back(i), measCycleData().intRawY(i)) << i;
}

TEST_F(MeasureProtocol, TextsBeyondAsciiAreWrittenAsTheirWindowsBytes)
{
    // A full protocol (curve and table lists) whose texts hold letters of the code page, one it lacks
    // and one beyond the basic plane: each character is its Windows-1252 byte or '?'.
    test::FillRawCurve(600);
    FullProgram();
    measStationState().arrDataBits(0) = 0x808 | 0x3FF0000;
    // Both characters exist in Windows-1252: the u with diaeresis becomes the byte FC, and the
    // euro sign becomes 80, a position that plain Latin-1 does not use for it.
    measStationState().arrComponent(0) = QStringLiteral("T\u00fcr \u20ac");
    deviceList().slot(0).strRemark = QString::fromUtf8("Line \xc5\x82 \xf0\x9d\x84\x9e.");
    measCycleData().strUnitX = QStringLiteral("\u00b5m");
    const QString path = Write();
    const QByteArray bytes = test::readFile(path);
    EXPECT_TRUE(bytes.contains("\r\nComponent=T\xfcr \x80\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nRemark=Line ? ??.\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nUnitX=\xb5m\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n[CCHART]\r\nCount=600\r\nRCount=600\r\nKURX1="));
    // A second KURY piece proves that the long lists went through the same conversion in this
    // file, not just the short text values.
    EXPECT_TRUE(bytes.contains("\r\nKURY2="));
    EXPECT_TRUE(bytes.contains("\r\n[KYMA]\r\nKYMA1="));
    EXPECT_EQ(fkt_ToolsControlChecksumOK(path), kChecksumValid);
    // The checksum is taken over the converted bytes of the file, not over the Unicode text. The
    // comparison therefore works on the QByteArray as read.
    QByteArray covered = bytes.left(bytes.indexOf("\r\n[SECURITY32]"));
    covered.replace(' ', "").replace("\r\n", "");
    EXPECT_TRUE(bytes.endsWith("\r\n[SECURITY32]\r\nValue=" + QByteArray::number(ChecksumCrc16(covered))));
}

TEST_F(MeasureProtocol, TheChecksumIgnoresBlanksAndLineBreaksOnly)
{
    const QString path = Write();
    ASSERT_EQ(fkt_ToolsControlChecksumOK(path), kChecksumValid);
    QByteArray bytes = test::readFile(path);
    QByteArray spaced = bytes;
    // Adds blanks around the equals sign and between the words, and an extra line break. With
    // blanks and CR LF pairs removed, both versions reduce to "Caption=Press1", so the stored
    // checksum still fits.
    spaced.replace("Caption=Press 1", "Caption = Press  1\r\n");
    QFile(path).remove();
    test::writeTempFile(QStringLiteral("sum/spaced.qpo"), spaced);
    EXPECT_EQ(fkt_ToolsControlChecksumOK(test::tempRoot() + QStringLiteral("/sum/spaced.qpo")), kChecksumValid);
    QByteArray changed = bytes;
    // Changes a single digit that does count, while the stored checksum stays as it was. The check
    // must answer with the changed state and not with a valid one.
    changed.replace("Caption=Press 1", "Caption=Press 2");
    test::writeTempFile(QStringLiteral("sum/changed.qpo"), changed);
    EXPECT_EQ(fkt_ToolsControlChecksumOK(test::tempRoot() + QStringLiteral("/sum/changed.qpo")), kChecksumChanged);
}

// Whatever stands at a protocol's name takes it, a link loop too (which no file lies behind): the
// protocol gets the next name and is written (it was given the loop's name, and its write failed).
TEST_F(MeasureProtocol, ALinkLoopAtAProtocolsNameIsPassedOver)
{
    QString relative;
    const QString plain = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
    const test::NotAFile loop(plain, test::NotAFileKind::LinkLoop);
    ASSERT_TRUE(loop.made());
    // Forgets the remembered numbers, so the search begins at the plain name again and has to
    // notice the loop on disk by itself.
    ResetProtocolNameNumbers();
    const QString taken = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
    EXPECT_TRUE(taken.endsWith(QStringLiteral("123~A-0005-X#1@12345678.qpo"))) << taken.toStdString();
    EXPECT_EQ(fkt_MeasureWriteMeasDataFile(0, 0, taken, QStringLiteral("t"), -1, 0), kProtocolWritten);
    // The loop must still be there afterwards: the protocol went to the next name and did not
    // replace what stood at the first one.
    EXPECT_EQ(PlatformFileProblem(plain), FileOpenProblem::LinkLoop);
}

TEST_F(MeasureProtocol, PathsAreUniquePerNameAndStayBelowTheDataFolder)
{
    QString relative;
    const QString sep = QString(QDir::separator());
    const QString first = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
    const QString day = sep + Today(QStringLiteral("yyyy")) + sep + Today(QStringLiteral("MMdd"));
    // Year, then month and day, then the component make up the folders. The file name is the
    // batch, a tilde, the part serial, an at sign and the device serial.
    EXPECT_EQ(relative, day + sep + QStringLiteral("Door") + sep + QStringLiteral("123~A-0005-X@12345678.qpo"));
    EXPECT_EQ(first, MeasureProtocolBaseFolder() + relative);
    // A relative path written with backslashes must lead to the same file on every platform, so a
    // stored path does not depend on the separator of the system that wrote it.
    EXPECT_EQ(MeasureProtocolAbsolutePath(QString(relative).replace(sep, QStringLiteral("\\"))), first);
    ASSERT_EQ(fkt_MeasureWriteMeasDataFile(0, 0, first, QStringLiteral("t"), -1, 0), kProtocolWritten);
    const QString second = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
    // The number goes before the at sign, so the device serial and the extension keep their places
    // at the end of the name.
    EXPECT_TRUE(second.endsWith(QStringLiteral("123~A-0005-X#1@12345678.qpo")));
    ASSERT_EQ(fkt_MeasureWriteMeasDataFile(0, 0, second, QStringLiteral("t"), -1, 0), kProtocolWritten);
    EXPECT_TRUE(fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative)
                    .endsWith(QStringLiteral("123~A-0005-X#2@12345678.qpo")));

    // Hostile labels from the PLC or the instrument stay below the data folder.
    const char* hostile[] = {"../../x", "a/b", "a\"b", "..", "CON", "x\\..\\..\\y", "tab\tname", "dot."};
    for (const char* h : hostile) {
        // Each label is tried as component, batch and part serial in turn. The other two parts
        // stay harmless, so a failure points at the part that was not cleaned.
        for (int part = 0; part < 3; ++part) {
            MeasStationState& st = measStationState();
            st.arrComponent(0) = part == 0 ? QString::fromLatin1(h) : QStringLiteral("C");
            st.arrCharge(0) = part == 1 ? QString::fromLatin1(h) : QStringLiteral("B");
            st.arrPartSerial(0) = part == 2 ? QString::fromLatin1(h) : QStringLiteral("S");
            const QString full = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
            ASSERT_FALSE(full.isEmpty()) << h;
            EXPECT_TRUE(FilePathIsBelow(full, MeasureProtocolBaseFolder())) << h;
            EXPECT_FALSE(relative.split(sep).contains(QStringLiteral(".."))) << h;
            EXPECT_FALSE(relative.contains(QLatin1Char('"'))) << h;
            // Exactly four separators: before the year, the day, the component and the file name.
            // A slash or backslash inside a label would add a fifth level if it reached the path
            // unchanged.
            EXPECT_EQ(relative.count(sep), 4) << h;
        }
    }
    // An empty component puts the file into the day folder.
    measStationState().arrComponent(0).clear();
    fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
    // An empty label stays empty and is not replaced by a placeholder, so the component level
    // drops out and three separators remain.
    EXPECT_EQ(relative.count(sep), 3);
}

// A line that runs for weeks meets a name already there in many folders and days: the numbers kept
// per name stay within their bound, and a name whose number was forgotten still never comes twice.
TEST_F(MeasureProtocol, TheNumbersKeptPerNameStayBoundedAndNoNameComesTwice)
{
    QString relative;
    MeasStationState& st = measStationState();
    QString firstNumbered;
    // Uses 100 more names than may be remembered, so the store must give up old entries while the
    // loop runs. The bound is checked after every name and not just at the end.
    for (int i = 0; i < static_cast<int>(kProtocolNameNumbersMost) + 100; ++i) {
        st.arrPartSerial(0) = QStringLiteral("S%1").arg(i);
        const QString plain = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
        // An empty file is enough to take the name. Opening it directly works because the path
        // call has already made the folders.
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << plain.toStdString();
        file.close();
        const QString numbered = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
        ASSERT_NE(numbered, plain);
        // Just the first name also gets its numbered file on disk. For the others the number is
        // handed out but the file never made, which is enough to fill the store.
        if (i == 0) {
            firstNumbered = numbered;
            QFile taken(numbered);
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        }
        EXPECT_LE(ProtocolNameNumbersKept(), kProtocolNameNumbersMost);
    }
    EXPECT_GE(ProtocolNameNumbersKept(), 1u);
    // The first name's number was forgotten on the way: its next path is free all the same.
    st.arrPartSerial(0) = QStringLiteral("S0");
    // The plain name of S0 and its first numbered name both stand on disk. With the number
    // forgotten, the search has to find them there and pass over them, so what keeps the name from
    // repeating is the disk and not the memory.
    const QString next = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
    EXPECT_NE(next, firstNumbered);
    EXPECT_FALSE(QFileInfo::exists(next)) << next.toStdString();
}

TEST_F(MeasureProtocol, ANameNumberedOnceGoesOnFromItsLastNumberEvenWhenItsPlainFileWent)
{
    QString relative;
    const QString plain = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
    ASSERT_EQ(fkt_MeasureWriteMeasDataFile(0, 0, plain, QStringLiteral("t"), -1, 0), kProtocolWritten);
    const QString first = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
    ASSERT_TRUE(first.endsWith(QStringLiteral("123~A-0005-X#1@12345678.qpo")));
    ASSERT_EQ(fkt_MeasureWriteMeasDataFile(0, 0, first, QStringLiteral("t"), -1, 0), kProtocolWritten);
    // Files of the name taken away (archived) while the run goes on: no name of the run comes twice.
    ASSERT_TRUE(QFile::remove(plain));
    // The plain name is free on disk again, but number 1 is remembered for it, so counting goes on
    // with #2. Reusing the plain name would let two different cycles of one run share a path.
    EXPECT_TRUE(fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative)
                    .endsWith(QStringLiteral("123~A-0005-X#2@12345678.qpo")));
    // A new run starts from the plain name again.
    ResetProtocolNameNumbers();
    // After the reset the disk alone decides. The plain file was removed, so its name is the first
    // free one, although the #1 file still stands.
    EXPECT_EQ(fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative), plain);
}

TEST_F(MeasureProtocol, CyclesOfOneRunGoIntoTheDayFolderOfTheirDayWithTheSameBytes)
{
    FullCycle();
    // Write uses the same time text and records as WriteCycle, and the path is not part of the
    // file's content. All files of this test must therefore have identical bytes.
    const QByteArray expected = test::readFile(Write());
    const QString sep = QString(QDir::separator());
    const QString data = MeasureProtocolBaseFolder();
    const QDate lastDay(2026, 12, 31);
    const QString first = WriteCycle(lastDay);
    EXPECT_EQ(first, data + sep + QStringLiteral("2026") + sep + QStringLiteral("1231") + sep + QStringLiteral("Door") + sep
                         + QStringLiteral("123~A-0005-X@12345678.qpo"));
    // The next cycle is of the new day (and year): its folders are made, its name is free there.
    const QString second = WriteCycle(lastDay.addDays(1));
    EXPECT_EQ(second, data + sep + QStringLiteral("2027") + sep + QStringLiteral("0101") + sep + QStringLiteral("Door")
                          + sep + QStringLiteral("123~A-0005-X@12345678.qpo"));
    // A cycle of the first day again goes on there.
    const QString third = WriteCycle(lastDay);
    // Numbers belong to a name within its folder: the file of the new year got the plain name, and
    // going back to the first day finds the plain name taken there and gives #1.
    EXPECT_EQ(third, data + sep + QStringLiteral("2026") + sep + QStringLiteral("1231") + sep + QStringLiteral("Door") + sep
                         + QStringLiteral("123~A-0005-X#1@12345678.qpo"));
    for (const QString& path : {first, second, third})
        EXPECT_EQ(test::readFile(path), expected) << path.toStdString();
    // Three cycles leave three files and nothing else, such as a temporary file. The reference
    // file does not count, since it lies beside the data folder.
    EXPECT_EQ(FilesBelow(data).size(), 3);
}

TEST_F(MeasureProtocol, AFolderRemovedBetweenCyclesIsMadeAgainForTheNextFile)
{
    FullCycle();
    const QByteArray expected = test::readFile(Write());
    const QString data = MeasureProtocolBaseFolder();
    const QString first = WriteCycle();
    const QString folder = QFileInfo(first).absolutePath();
    // The component folder taken away behind the program's back: the plain name is free again.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The name had no number yet, so nothing is remembered that would keep it from being used
    // again. The folder must be made anew, not assumed to exist because an earlier cycle made it.
    EXPECT_EQ(WriteCycle(), first);
    EXPECT_EQ(test::readFile(first), expected);
    // The next one of the name is "#1"; then the whole data folder goes, and "#2" follows all the same.
    const QString numbered = WriteCycle();
    EXPECT_TRUE(numbered.endsWith(QStringLiteral("123~A-0005-X#1@12345678.qpo")));
    ASSERT_TRUE(QDir(data).removeRecursively());
    const QString again = WriteCycle();
    // Here number 1 had been given out, so #2 follows even though the folder is empty. The whole
    // tree down to the component is made again.
    EXPECT_TRUE(again.endsWith(QStringLiteral("123~A-0005-X#2@12345678.qpo")));
    EXPECT_EQ(test::readFile(again), expected);
    EXPECT_EQ(FilesBelow(data), QStringList{again.mid(data.size())});
    // Another station's folder of the day, removed while this one is written: made again as well.
    measStationState().arrComponent(0) = QStringLiteral("Hood");
    const QByteArray expectedHood = test::readFile(Write());
    const QString hood = WriteCycle();
    ASSERT_TRUE(QDir(QFileInfo(hood).absolutePath()).removeRecursively());
    measStationState().arrComponent(0) = QStringLiteral("Door");
    // A file for the other component goes in between, so Hood's missing folder is not the folder
    // of the latest write when its turn comes.
    WriteCycle();
    measStationState().arrComponent(0) = QStringLiteral("Hood");
    EXPECT_EQ(WriteCycle(), hood);
    EXPECT_EQ(test::readFile(hood), expectedHood);
}

TEST_F(MeasureProtocol, AFolderReplacedByAFileBetweenCyclesFailsWithMinus46UntilItIsAFolderAgain)
{
    const QString first = WriteCycle();
    const QString folder = QFileInfo(first).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A plain file now has the name of the component folder, so the folder cannot be made and no
    // file can be created below it.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Clears the error record first, so the checks below see the error of this write and not one
    // from an earlier step.
    errorInfo() = ErrorInfo();
    const QString failed = WriteCycle(QDate::currentDate(), kProtocolCreateFailed);
    EXPECT_EQ(failed, first);
    EXPECT_EQ(errorInfo().lngErrNumber, kErrPathFileAccess);
    EXPECT_FALSE(errorInfo().strErrDescription.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isFile());
    // The blocking file must be neither replaced nor written to; it is still the empty file made
    // above.
    EXPECT_EQ(test::readFile(folder), QByteArray());
    ASSERT_TRUE(QFile::remove(folder));
    // The failed attempt used up no number: once the blocker is gone, the same plain name is given
    // out and written.
    EXPECT_EQ(WriteCycle(), first);
    EXPECT_EQ(FilesBelow(folder), QStringList{QStringLiteral("/123~A-0005-X@12345678.qpo")});
}

TEST_F(MeasureProtocol, NamesAndFoldersBeyondAsciiKeepTheirLettersFromCycleToCycle)
{
    FullCycle();
    MeasStationState& st = measStationState();
    st.arrComponent(0) = QStringLiteral("T\u00fcr \u20ac");
    // Two characters, neither of which the code page has: one letter of a single UTF-16 unit and
    // one symbol of two units. They give the three question marks expected for Batch, while the
    // file name keeps both as they are.
    st.arrCharge(0) = QString::fromUtf8("\xc5\x81\xf0\x9d\x84\x9e");
    const QByteArray expected = test::readFile(Write());
    const QString sep = QString(QDir::separator());
    const QString first = WriteCycle();
    const QString second = WriteCycle();
    const QString folder = MeasureProtocolBaseFolder() + sep + QDate::currentDate().toString(QStringLiteral("yyyy")) + sep
                           + QDate::currentDate().toString(QStringLiteral("MMdd")) + sep + QStringLiteral("T\u00fcr \u20ac");
    EXPECT_EQ(first, folder + sep + QString::fromUtf8("\xc5\x81\xf0\x9d\x84\x9e~A-0005-X@12345678.qpo"));
    EXPECT_EQ(second, folder + sep + QString::fromUtf8("\xc5\x81\xf0\x9d\x84\x9e~A-0005-X#1@12345678.qpo"));
    // The numbered file comes first in a listing by name, because the number sign sorts before the
    // at sign.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{QString::fromUtf8("\xc5\x81\xf0\x9d\x84\x9e~A-0005-X#1@12345678.qpo"),
                           QString::fromUtf8("\xc5\x81\xf0\x9d\x84\x9e~A-0005-X@12345678.qpo")}));
    EXPECT_EQ(test::readFile(first), expected);
    EXPECT_EQ(test::readFile(second), expected);
    EXPECT_TRUE(expected.contains("\r\nComponent=T\xfcr \x80\r\n"));
    EXPECT_TRUE(expected.contains("\r\nBatch=???\r\n"));
}

TEST_F(MeasureProtocol, TheTenThousandthFileOfANameIsNumber9999)
{
    const QString plain = WriteCycle();
    const qsizetype at = plain.indexOf(QLatin1Char('@'));
    const QString stem = plain.left(at);
    const QString tail = plain.mid(at);
    // Takes the numbers 1 to 9998 with empty files. Together with the plain file that makes 9999,
    // so the next one is the ten thousandth. Each temporary QFile closes at the end of its
    // statement, so no handles pile up.
    for (int n = 1; n <= 9998; ++n)
        ASSERT_TRUE(QFile(stem + QLatin1Char('#') + QString::number(n) + tail).open(QIODevice::WriteOnly)) << n;
    // A new run knows no number of the name: it looks for the first free one.
    ResetProtocolNameNumbers();
    const QString tenThousandth = WriteCycle();
    EXPECT_EQ(tenThousandth, stem + QStringLiteral("#9999") + tail);
    EXPECT_EQ(fkt_ToolsControlChecksumOK(tenThousandth), kChecksumValid);
    // Counting does not stop at four digits: #10000 follows. The folder then holds the plain file
    // and the numbers 1 to 10000, which makes 10001.
    EXPECT_EQ(WriteCycle(), stem + QStringLiteral("#10000") + tail);
    EXPECT_EQ(QDir(QFileInfo(plain).absolutePath()).entryList(QDir::Files).size(), 10001);
}

TEST_F(MeasureProtocol, AFullDiskFailsTheWriteLeavingNoFileAndTheNextCycleWritesAgain)
{
    FullCycle();
    const QByteArray expected = test::readFile(Write());
    // Makes sure that the file is well above the 2048 bytes allowed below. A smaller file would
    // fit and the failure would not happen.
    ASSERT_GT(expected.size(), 4096);
    const QString folder = QFileInfo(WriteCycle()).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QString path;
    {
        // The limit holds for this block, so the last write, which must succeed, stands after it.
        // Where the system has no such limit, the test is skipped rather than passed without
        // having tested anything.
        test::FileSizeLimit limit(2048);
        if (!limit.active())
            GTEST_SKIP() << "no file size limit on this system";
        errorInfo() = ErrorInfo();
        QString relative;
        path = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
        const int16_t result = fkt_MeasureWriteMeasDataFile(0, 0, path, QStringLiteral("14.12.2026 23:59:58"),
                                                            kProtocolStyleMeasMode, 0);
        // The text is written through the save file's buffer: the failure shows when it is flushed.
        EXPECT_EQ(result, kProtocolCloseFailed);
        EXPECT_EQ(errorInfo().lngErrNumber, kErrPathFileAccess);
        EXPECT_FALSE(errorInfo().strErrDescription.isEmpty());
    }
    // Nothing under the name, no temporary file beside it.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(FilesBelow(folder), QStringList());
    // The same path comes back, so the failed write neither took the name nor used a number, and
    // the file now gets its full content.
    EXPECT_EQ(WriteCycle(), path);
    EXPECT_EQ(test::readFile(path), expected);
}

// The disk takes no more bytes (the write fails when the text is flushed, as on a full disk): the file
// is kept with its path, which no other file is given meanwhile; once the disk takes files again it is
// written at that path with the bytes it would have had, and the hook the results store hears by hears
// of it then.
TEST_F(MeasureProtocol, AFileTheDiskDoesNotTakeIsKeptUnderItsPathAndWrittenOnceItDoes)
{
    // The list of kept files is global and may still hold files from another test, which would
    // spoil the counts checked here.
    DropKeptProtocolFiles();
    FullCycle();
    const QByteArray expected = test::readFile(Write());
    ASSERT_GT(expected.size(), 4096);
    // Takes the plain name and makes the folder while the disk still accepts files. The kept file
    // thus gets a number, and its folder is not the cause of the failure.
    WriteCycle();
    QList<ProtocolFileWritten> heard;
    // The hook refers to a local list, so it must be removed on every way out of the test. That is
    // why the skip branch clears it before it leaves, as the end of the test does.
    setProtocolWrittenHook([&](ProtocolFileWritten&& file) { heard << file; });
    QString path;
    QString next;
    {
        test::FileSizeLimit limit(2048);
        if (!limit.active()) {
            setProtocolWrittenHook({});
            GTEST_SKIP() << "no file size limit on this system";
        }
        QString relative;
        path = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
        const ProtocolWriteOutcome outcome =
            fkt_MeasureWriteOrKeepMeasDataFile(0, 0, path, QStringLiteral("14.12.2026 23:59:58"), 0);
        EXPECT_EQ(outcome.result, kProtocolCloseFailed);
        EXPECT_TRUE(outcome.kept);
        EXPECT_FALSE(outcome.overBound);
        EXPECT_EQ(KeptProtocolFilePaths(), QStringList{path});
        // The kept size counts the text up to the SECURITY32 block. That block is missing from the
        // count but present in the written file, which must equal the normal output byte for byte.
        EXPECT_EQ(KeptProtocolBytes(), expected.size() - expected.mid(expected.lastIndexOf("\r\n[SECURITY32]")).size());
        // The path is taken: the next file of the same labels gets the next number.
        next = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
        EXPECT_NE(next, path);
        // While the limit holds, a round writes nothing and the file stays in the list, so trying
        // again too early loses nothing.
        EXPECT_EQ(WriteKeptProtocolFiles(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(WriteKeptProtocolFiles(), 1);
    EXPECT_EQ(test::readFile(path), expected);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].path, path);
    EXPECT_EQ(KeptProtocolFileCount(), 0);
    EXPECT_EQ(KeptProtocolBytes(), 0);
    EXPECT_EQ(WriteKeptProtocolFiles(), 0);
    setProtocolWrittenHook({});
}

// Kept files are written in the order they were kept, their folders made first; a folder that refuses
// one keeps the rest of its files for the next round, while other folders' files are written; what
// waits for a file runs once it is written; beyond the bound (files or bytes) nothing more is kept.
TEST_F(MeasureProtocol, KeptFilesAreWrittenPerFolderInTheirOrderWithinTheirBounds)
{
    DropKeptProtocolFiles();
    const QString blocked = dir.path() + QStringLiteral("/blocked");
    const QString later = dir.path() + QStringLiteral("/later");
    ASSERT_TRUE(QFile(blocked).open(QIODevice::WriteOnly));
    QStringList ran;
    // Tries to write a file whose folder is missing or blocked, which must fail with the create
    // result, and tells whether it was kept. The callback notes the name once the file is really
    // written, so the list shows the order of writing and not of keeping.
    const auto keep = [&](const QString& path, const QString& name) {
        const ProtocolWriteOutcome outcome = fkt_MeasureWriteOrKeepMeasDataFile(
            0, 0, path, QStringLiteral("t"), 0, [&ran, name] { ran << name; });
        EXPECT_EQ(outcome.result, kProtocolCreateFailed) << name.toStdString();
        return outcome.kept;
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(keep(blocked + QStringLiteral("/a%1.qpo").arg(i), QStringLiteral("a%1").arg(i)));
    // Its folder is not there yet: kept, and made at the next round.
    EXPECT_TRUE(keep(later + QStringLiteral("/b0.qpo"), QStringLiteral("b0")));
    EXPECT_EQ(KeptProtocolFileCount(), 4);
    // The blocked folder was first in the list, yet b0 is written. A folder that refuses holds
    // back its own files and not those of others, and no callback runs for the three that stay.
    EXPECT_EQ(WriteKeptProtocolFiles(), 1);
    EXPECT_EQ(ran, QStringList{QStringLiteral("b0")});
    EXPECT_TRUE(QFileInfo(later + QStringLiteral("/b0.qpo")).isFile());
    ASSERT_TRUE(QFile::remove(blocked));
    // With the blocker removed, the folder can be made, and its three files follow in the order in
    // which they were kept.
    EXPECT_EQ(WriteKeptProtocolFiles(), 3);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("b0"), QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2")}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fkt_ToolsControlChecksumOK(blocked + QStringLiteral("/a%1.qpo").arg(i)), kChecksumValid) << i;

    // The bounds: two files, then a byte bound below one file's text.
    const QString full = dir.path() + QStringLiteral("/full");
    ASSERT_TRUE(QFile(full).open(QIODevice::WriteOnly));
    SetKeptProtocolBounds(2, kKeptProtocolBytesMost);
    EXPECT_TRUE(keep(full + QStringLiteral("/c0.qpo"), QStringLiteral("c0")));
    EXPECT_TRUE(keep(full + QStringLiteral("/c1.qpo"), QStringLiteral("c1")));
    // The list is full with two files, so this one is turned away. The result still names the
    // cause of the failed write, and overBound alone tells that the file was dropped and not kept.
    const ProtocolWriteOutcome third = fkt_MeasureWriteOrKeepMeasDataFile(0, 0, full + QStringLiteral("/c2.qpo"),
                                                                            QStringLiteral("t"), 0);
    EXPECT_FALSE(third.kept);
    EXPECT_TRUE(third.overBound);
    EXPECT_EQ(third.result, kProtocolCreateFailed);
    // The file bound goes back to its full value, so just the byte bound can refuse now. Ten bytes
    // more than what is kept leaves no room for another protocol text.
    SetKeptProtocolBounds(kKeptProtocolFilesMost, KeptProtocolBytes() + 10);
    const ProtocolWriteOutcome big = fkt_MeasureWriteOrKeepMeasDataFile(0, 0, full + QStringLiteral("/c3.qpo"),
                                                                          QStringLiteral("t"), 0);
    EXPECT_TRUE(big.overBound);
    // A refused file pushes out none of the kept ones; both stay in their order.
    EXPECT_EQ(KeptProtocolFilePaths(), (QStringList{full + QStringLiteral("/c0.qpo"), full + QStringLiteral("/c1.qpo")}));
    DropKeptProtocolFiles();
    EXPECT_EQ(KeptProtocolFileCount(), 0);
}

TEST_F(MeasureProtocol, SafeNamePartsByTable)
{
    // Each forbidden character becomes its own underscore, so the opening bracket, closing
    // bracket, bar and quote around x give "_x___". A final dot or blank is replaced too. Device
    // names get an underscore in front, even with an extension, but COM10 and CONSOLE are no
    // device names and stay. The control-character literal is split because the following b would
    // otherwise count as a hex digit.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {"Door 4", "Door 4"}, {"..", "_"},          {".", "_"},
        {"a/b", "a_b"},     {"a\\b", "a_b"},      {"a:b*c?d", "a_b_c_d"}, {"<x>|\"", "_x___"},
        {"end.", "end_"},   {"end ", "end_"},     {"CON", "_CON"},      {"nul.txt", "_nul.txt"},
        {"COM1", "_COM1"},  {"LPT9", "_LPT9"},    {"COM10", "COM10"},   {"CONSOLE", "CONSOLE"},
        {"a\x01" "b", "a_b"}, {"M\xfc" "ller", "M\xfc" "ller"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FileSafeNamePart(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST_F(MeasureProtocol, AFolderThatCannotBeMadeFailsWithMinus46AndLeavesNoFile)
{
    // The data folder lies below a plain file: nothing can be created there.
    const QString blocker = dir.path() + QStringLiteral("/blocker");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    appSettings().strDataDir = blocker + QStringLiteral("/data");
    QString relative;
    const QString path = fkt_MeasureGetPathForSavingMeasData(0, 0, QStringLiteral("qpo"), relative);
    // The path call still returned a path although its folders could not be made, so a caller must
    // look at the result of the write to learn of the failure.
    EXPECT_EQ(fkt_MeasureWriteMeasDataFile(0, 0, path, QStringLiteral("t"), -1, 0), kProtocolCreateFailed);
    EXPECT_FALSE(errorInfo().strErrDescription.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    // A slot or station outside its table fails while building, before any file.
    EXPECT_EQ(fkt_MeasureWriteMeasDataFile(0, 9, dir.path() + QStringLiteral("/x.qpo"), QStringLiteral("t"), -1, 0),
              kProtocolBuildFailed);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/x.qpo")));
}

TEST_F(MeasureProtocol, ATargetThatCannotBeReplacedFailsAndLeavesNothingBehind)
{
    // A folder stands under the file's name: the file cannot be created in its place.
    const QString path = dir.path() + QStringLiteral("/taken.qpo");
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_EQ(fkt_MeasureWriteMeasDataFile(0, 0, path, QStringLiteral("t"), kProtocolStyleMeasMode, 0),
              kProtocolCreateFailed);
    EXPECT_TRUE(QFileInfo(path).isDir());
    // The folder under the name is not listed as a file, so an empty list means that no temporary
    // file was left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

// ---- group protocol ---------------------------------------------------------------------------

class GroupProtocol : public MeasureProtocol {
protected:
    void SetUp() override
    {
        // Has to come first: it resets the shared records, and everything set below would be lost
        // if it ran later. It also fills slot 0, so the loop over the slots begins at 1.
        MeasureProtocol::SetUp();
        DeviceGroup& g = deviceGroup();
        g.bytGroupActive = 1;
        g.bytMemberCount = 3;
        g.strMemberCaption = {QStringLiteral("Left"), QStringLiteral("Mid"), QStringLiteral("Right")};
        g.strManualComponent = QStringLiteral("Frame");
        g.strCurrentCharge = QStringLiteral("348");
        for (int s = 1; s < 3; ++s) {
            DeviceSlot& d = deviceList().slot(s);
            d.strSerialNo = QStringLiteral("2000000") + QString::number(s);
            d.strCaption = QStringLiteral("Press ") + QString::number(s + 1);
        }
        MeasStationState& st = measStationState();
        // The settings tables must have room for three stations before the lines below write to
        // index 2.
        RedimMeasStationSettings(3);
        RedimMeasStationWindowSettings(3);
        RedimMeasStationEnvelopeSettings(3);
        for (int s = 0; s < 3; ++s) {
            st.arrDevice(s) = static_cast<int16_t>(s);
            st.arrProgramNo(s) = static_cast<int16_t>(s);
            st.arrProgramName(s) = QStringLiteral("P") + QString::number(s);
            st.arrCycleTime(s) = QStringLiteral("14.12.2026 10:00:0") + QString::number(s);
            st.arrResult(s) = QStringLiteral("IO");
        }
        st.arrProtocolFile(0) = QStringLiteral("/2026/1214/Frame/348~0001@12345678.qpo");
        st.arrDoneInGroup(0) = -1;
        st.arrDoneInGroup(2) = -1;
        // Just the last station gets data bits, results and settings. The first stays without
        // them, so one group file shows a filled member and a member without read settings side by
        // side.
        st.arrDataBits(2) = 0x3FF0000;
        st.arrTrendLimit(2) = 5;
        st.arrClinchResult(2) = QStringLiteral("IO,1.2,NIO,0.4");
        MeasStationSettings& c = measStationSettings();
        c.HSTA(2) = 1;
        c.TREN(2) = 2;
        c.CLIN(2) = 1;
        c.Windows(2)[0].FTYP = QStringLiteral("ONLINE");
        c.Windows(2)[0].strWindowResult = QStringLiteral("NIO");
        c.strEnvelopeResult(2) = QStringLiteral("IO");
        c.RBFU(2) = 1;
    }
};

TEST_F(GroupProtocol, AStoppedGroupListsItsDeliveredMembersOnly)
{
    const QString path = fkt_MeasureGetPathForSavingGroupData(QStringLiteral("G-0007"), QStringLiteral("348"));
    const QString sep = QString(QDir::separator());
    EXPECT_EQ(path, MeasureProtocolBaseFolder() + sep + Today(QStringLiteral("yyyy")) + sep + Today(QStringLiteral("MMdd"))
                        + sep + QStringLiteral("_Group_") + sep + QStringLiteral("348~G-0007.qpg"));
    ASSERT_EQ(fkt_MeasureWriteGroupFile(path, QStringLiteral("NIO"), QStringLiteral("G-0007"), 2.5F), kGroupFileWritten);
    const QString text = Text(path);
    // Member sections are named by the station's position counted from 1, and the numbers are not
    // closed up. Stations 0 and 2 give A1 and A3, and the missing A2 shows which member did not
    // deliver.
    EXPECT_EQ(Sections(text), (QStringList{"BASIC", "GROUPA", "A1", "A3", "SECURITY32"}));
    EXPECT_EQ(Keys(text, QStringLiteral("BASIC")),
              (QStringList{"Time", "Version", "Creator", "Index", "Component", "Batch", "Result", "Circle"}));
    EXPECT_EQ(Value(text, QStringLiteral("BASIC"), QStringLiteral("Circle")), QStringLiteral("2.5"));
    EXPECT_EQ(Value(text, QStringLiteral("GROUPA"), QStringLiteral("Devices")), QStringLiteral("3,2"));
    EXPECT_EQ(Value(text, QStringLiteral("GROUPA"), QStringLiteral("Quantity")), QStringLiteral("2"));
    EXPECT_EQ(Keys(text, QStringLiteral("GROUPA")), (QStringList{"Devices", "Quantity", "Result"}));
    EXPECT_EQ(Value(text, QStringLiteral("A1"), QStringLiteral("Path")),
              QStringLiteral("/2026/1214/Frame/348~0001@12345678.qpo"));
    EXPECT_EQ(Keys(text, QStringLiteral("A3")),
              (QStringList{"Time", "Device", "Caption", "GroupCaption", "ProgramNo", "ProgramName", "Settings", "Result"}));
    // Ten fields taken from the settings of station index 2: the 2 of TREN is second, ONLINE of
    // the first window is fourth, and the two windows without a type leave empty fields. Settings
    // that SetUp did not fill appear as 0.
    EXPECT_EQ(Value(text, QStringLiteral("A3"), QStringLiteral("Settings")), QStringLiteral("1,2,1,ONLINE,,,1,0,0,0"));
    // The trend limit 5 is the third field, the first window's NIO the fourth, and windows without
    // a result give NV. The last two fields are the verdicts of the clinch answer "IO,1.2,NIO,0.4"
    // without its measured values.
    EXPECT_EQ(Value(text, QStringLiteral("A3"), QStringLiteral("Result")), QStringLiteral("IO,IO,5,NIO,NV,NV,IO,NIO"));
    // Station 1 read no settings; its firmware is unknown (older): "NV".
    EXPECT_EQ(Value(text, QStringLiteral("A1"), QStringLiteral("Settings")),
              QStringLiteral("NV,NV,NV,NV,NV,NV,NV,NV,NV,NV"));
    EXPECT_EQ(fkt_ToolsControlChecksumOK(path), kChecksumValid);
    EXPECT_FALSE(text.endsWith(QStringLiteral("\n")));

    // The same name again: "#1", then "#2".
    EXPECT_TRUE(fkt_MeasureGetPathForSavingGroupData(QStringLiteral("G-0007"), QStringLiteral("348"))
                    .endsWith(QStringLiteral("348~G-0007#1.qpg")));
}

TEST_F(GroupProtocol, TextsBeyondAsciiAreWrittenAsTheirWindowsBytes)
{
    deviceGroup().strComment = QStringLiteral("Schicht \u00c4 \u2013 \u0142");
    const QString path = fkt_MeasureGetPathForSavingGroupData(QStringLiteral("G-0008"), QStringLiteral("348"));
    ASSERT_EQ(fkt_MeasureWriteGroupFile(path, QStringLiteral("IO"), QStringLiteral("G-0008"), 1.0F), kGroupFileWritten);
    // A with diaeresis becomes C4 and the en dash becomes 96, while the last letter is missing
    // from the code page and becomes a question mark. Group files follow the same conversion as
    // cycle files.
    EXPECT_TRUE(test::readFile(path).contains("\r\nRemark=Schicht \xc4 \x96 ?\r\n"));
    EXPECT_EQ(fkt_ToolsControlChecksumOK(path), kChecksumValid);
}

TEST_F(GroupProtocol, ARemarkIsWrittenWhenSetAndAnUnwritablePathFails)
{
    deviceGroup().strComment = QStringLiteral("Shift B");
    // Both labels contain separators. The path must stay below the data folder, yet the index is
    // written unchanged into the file, as the check of Index further down shows: cleaning applies
    // to names on disk and not to the recorded value.
    const QString path = fkt_MeasureGetPathForSavingGroupData(QStringLiteral("../x"), QStringLiteral("a/b"));
    EXPECT_TRUE(FilePathIsBelow(path, MeasureProtocolBaseFolder()));
    ASSERT_EQ(fkt_MeasureWriteGroupFile(path, QStringLiteral("IO"), QStringLiteral("../x"), 1.0F), kGroupFileWritten);
    EXPECT_EQ(Keys(Text(path), QStringLiteral("GROUPA")), (QStringList{"Devices", "Quantity", "Remark", "Result"}));
    EXPECT_EQ(Value(Text(path), QStringLiteral("BASIC"), QStringLiteral("Index")), QStringLiteral("../x"));
    // An empty path is answered with the failure result, so a caller may pass on a path that could
    // not be found without checking it first.
    EXPECT_EQ(fkt_MeasureWriteGroupFile(QString(), QStringLiteral("IO"), QStringLiteral("x"), 1.0F), kGroupFileFailed);
    // The group write makes no folders itself. It relies on the path call having made them, so a
    // path below a folder that does not exist must fail and leave nothing there.
    EXPECT_EQ(fkt_MeasureWriteGroupFile(dir.path() + QStringLiteral("/none/x.qpg"), QStringLiteral("IO"),
                                        QStringLiteral("x"), 1.0F),
              kGroupFileFailed);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/none/x.qpg")));
}
