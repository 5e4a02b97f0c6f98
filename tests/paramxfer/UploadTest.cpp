// The restore of a parameter backup file into an instrument, against simulated UDP stations: the
// round trip backup - restore - backup, the commands in their order, the counters and trend tables
// by the registry values, the trend notice of older firmware, rescaled and unusable envelope tables,
// the thickness limits by firmware, the sensor check, cancel and link failure, and the PLC's unattended
// restore; the PLC is held back while the run talks to the instrument, not while a box waits.

#include "TransferTestSupport.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"

#include "link/CommContext.h"
#include "link/MeasModeControl.h"
#include "link/modLinkResults.h"
#include "link/modCurveCodec.h"
#include "link/modSerialSps.h"
#include "paramxfer/modBackupCommands.h"
#include "paramxfer/modBackupFile.h"
#include "paramxfer/modDownload.h"
#include "paramxfer/modUpload.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "settings/modChecksum.h"
#include "settings/modIniEngine.h"
#include "settings/modPassword.h"
#include "settings/modProfile.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

const QString kIpA = QStringLiteral("127.0.0.2");
const QString kIpB = QStringLiteral("127.0.0.3");

/// Profibus fitted, operating panel, strain gauge.
void PanelStation(sim::StationConfig& c) { c.torm = {0, kTormP2Profibus, 12, 1, 0, 0, 0}; }

/// The keys of a program section that the restore sends (and a backup reads back).
const QStringList kSentProgramKeys = {
    "PNAM", "MFRE_MESS1", "MFRE_MESS2", "MFRE_MESS3", "MFRE_MESS4", "MFRE_MESS5", "MFRE_MESS6", "MFRE_MESS7",
    "MFRE_MESS8", "MRED", "BDEX", "BDEY", "EINX", "EINY", "INVX", "INVY", "FILX", "FILY", "STWY", "STTY", "STAR",
    "YDMS_STATE", "YDMS_EXCITATION", "YDMS_RATING", "YDMS_END", "YDMS_USE", "KALX", "SKAX", "KALY", "SKAY",
    "XNOR_STATE", "XNOR_VOLT", "MFKT", "RAST", "TGEW", "RANZ", "HSTA", "KXWE", "KYTR", "KYMI", "KYMA", "KYWE", "KYSU",
    "HXGR", "MERG", "FCNT", "HCNT", "TCNT", "DCNT", "HDEY", "TDEY", "TREN", "HKRV", "STMD", "STSP", "STSY", "BZUG",
    "TRGP", "UKPT", "AUSC", "RBFU", "BPFU", "RBBE", "BPBE", "RBWE", "BPWE", "VAAE", "BPYS", "VAAD", "VAAB", "VAAC",
    "VAAA", "RBDK", "RBGR", "BPGR", "FTYP1", "FEIN1", "FAUS1", "FGRZ1", "FTRE1", "FTYP2", "FTYP3", "STWX", "STTX",
    "SCHA", "SCHB"};
// MPAS and ACTIVE_PRGN are sent too but are compared on their own: the password needs its reader,
// the other is added at the comparison.
const QStringList kSentCommonKeys = {"PASP", "ZUGR_GRUND", "ZUGR_MESSP", "ZUGR_STARE", "ZUGR_KANAL", "ZUGR_MESSV",
                                     "ZUGR_BEWER", "ZUGR_SCHAL", "ZUGR_EINRI", "LCDK", "MENU", "SPRA", "INGR", "NIOA"};

// A missing key reads as an empty text, so two files that both lack a key compare as equal. Where
// a key has to exist, the test must ask for a non-empty value as well.
QString Key(const QString& file, const QString& section, const QString& key)
{
    return fkt_SystemGetPrivateProfileString(section, key, QString(), file);
}

/// The commands from the first that starts with `from` up to (not including) the first later one
/// that starts with `to`.
QStringList Between(const QStringList& commands, const QString& from, const QString& to)
{
    // indexOf looks for the whole command, so `from` must be given complete, as in "PRNR! 2",
    // while `to` is only a prefix. The start itself is exempt from the end test, which lets both
    // be selections: from "PRNR! 2" to "PRNR! 3" gives all that was sent while program 2 was
    // selected.
    const qsizetype start = commands.indexOf(from);
    if (start < 0)
        return {};
    QStringList out;
    for (qsizetype i = start; i < commands.size() && (i == start || !commands[i].startsWith(to)); ++i)
        out << commands[i];
    return out;
}


}  // namespace

// Restores files into simulated stations and reads the outcome from three places: the commands a
// station carried out, its stored parameters, and the boxes, notices and list a user would see.
// Source() and Backup() make real backup files, Written() makes files by hand, and Target() is the
// instrument restored into.
class Upload : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // With 1 the counters and trend tables of the file go in; a test that wants another
        // behaviour changes the value after the set-up.
        sub_RegistrySaveSetting(QString::fromLatin1(kValueBackupUploadStatistic), QStringLiteral("1"));
        sub_RegistrySaveSetting(QString::fromLatin1(kValueBackupUploadTrend), QStringLiteral("1"));
    }

    /// A station whose settings differ from the simulator's defaults in every part the restore writes.
    int16_t Source()
    {
        const int16_t slot = AddUdpStation(kIpA, QStringLiteral("20240001"), QStringLiteral("Source"), [](sim::StationConfig& c) {
            PanelStation(c);
            // The active program differs from programs 2 and 5, which carry the changes, so a
            // restore that does not select it again at the end is noticed.
            c.program = 4;
            auto& common = c.parameters.common;
            // The instrument's name has a blank where the backup's key has an underscore: "ZUGR
            // GRUND" comes back as ZUGR_GRUND.
            common.insert("ZUGR GRUND", "3");
            common.insert("SPRA", "ENGLISH");
            common.insert("MENU", "M3");
            common.insert("PBAD", "9");
            common.insert("MPAS", "4711");
            auto& p = c.parameters.programs[2];
            p.insert("PNAM", "Rivet left");
            p.insert("MFRE MESS3", "0");
            p.insert("FTYP 1", "DURCH");
            p.insert("FGRZ 1", "1.000,2.000,3.000,4.000");
            p.insert("FTRE 1", "0.500,0.700");
            p.insert("FEIN 1", "OBEN");
            p.insert("FAUS 1", "UNTEN");
            p.insert("HXGR", "1.500,2.500,0.000,0.000");
            // One answer that the backup spreads over five YDMS_ keys; the restore puts it
            // together again as "YDMS! 2.5V,2.000,50.00,40.00".
            p.insert("YDMS", "1,2.5,2.000,50.000,40.000");
            p.insert("XNOR", "1,10");
            p.insert("RBWE", "2.500");
            p.insert("RBGR", "1.000,1.100,1.900,2.000");
            p.insert("FCNT", "7,2,1");
            p.insert("DCNT", "4,1");
            p.insert("KALX", "0.040,2.600");
            p.insert("TREN", "1");
            // State 0 here against 1 in program 2: for this program the round trip expects the
            // command "YNOR!".
            c.parameters.programs[5].insert("YDMS", "0,5,1.500,100.000,100.000");
        });
        // 45 points fill no block evenly: they need three blocks of 20 and five of 10, so the
        // short last block is tested too.
        Station(slot)->setEnvelope(2, 45);
        Station(slot)->finishCycle();
        Station(slot)->finishCycle();
        return slot;
    }
    // `more` runs after PanelStation, so it can replace the fitted hardware as well as add to it.
    int16_t Target(const std::function<void(sim::StationConfig&)>& more = {})
    {
        return AddUdpStation(kIpB, QStringLiteral("20240002"), QStringLiteral("Target"), [&](sim::StationConfig& c) {
            PanelStation(c);
            if (more)
                more(c);
        });
    }
    QString Backup(int16_t slot, const QString& name)
    {
        const QString file = ParamPath(name);
        EXPECT_EQ(fkt_DataDownloadDevice(slot, file, 1, 1), 1);
        return file;
    }
    /// A hand-written file in the parameter folder (no checksum).
    QString Written(const QString& name, const QByteArray& text)
    {
        const QString file = ParamPath(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        // The file was written past the ini engine, which may still hold the text of an earlier
        // file of that name, as when "damaged.txt" is written again for each case.
        IniEngine::instance().invalidate(file);
        return file;
    }
};

// Backs up the source, restores that file into the target, backs up the target and compares both
// files key by key. The second half checks the recorded command order, which the comparison cannot
// show.
TEST_F(Upload, RoundTripGivesTheSameValuesForEverySentKey)
{
    const int16_t source = Source();
    const int16_t target = Target();
    const QString a = Backup(source, QStringLiteral("a.txt"));
    ui->boxes.clear();
    // Steps made by the backup must not count in the limit of 750 checked below.
    window->steps = 0;
    ui->fileDialogAnswers << a;

    EXPECT_EQ(fkt_FileStartUpload(target), -1);
    // Copied now, because the second backup sends its own queries to the same station.
    const QStringList commands = Commands(target);
    EXPECT_FALSE(window->loaded);
    EXPECT_EQ(window->barMaximum, 750);
    EXPECT_LE(window->steps, 750);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().caption, Text(7330));
    EXPECT_EQ(ui->boxes.last().text, Text(7330) + QLatin1Char(' ') + Text(7329));
    EXPECT_EQ(Station(target)->program(), 4);
    EXPECT_EQ(Station(target)->parameter("UPDA"), QByteArray("1"));

    const QString b = Backup(target, QStringLiteral("b.txt"));
    for (int n = 0; n < kBackupPrograms; ++n) {
        const QString section = fkt_BackupProgramSection(n);
        for (const QString& key : kSentProgramKeys)
            EXPECT_EQ(Key(b, section, key), Key(a, section, key)) << section.toStdString() << " " << key.toStdString();
    }
    for (const QString& key : kSentCommonKeys + QStringList{"ACTIVE_PRGN"})
        EXPECT_EQ(Key(b, QStringLiteral("COMMON"), key), Key(a, QStringLiteral("COMMON"), key)) << key.toStdString();
    // MPAS goes through the password reader instead of Key(): what counts is that 4711 comes back
    // out of the target's own backup.
    EXPECT_EQ(fkt_GetParameterPassword(QStringLiteral("COMMON"), QStringLiteral("MPAS"), QString(), b), QStringLiteral("4711"));
    for (const char* key : {"PBAD", "PBUE", "PBIN"})
        EXPECT_EQ(Key(b, QStringLiteral("PROFIBUS"), QString::fromLatin1(key)),
                  Key(a, QStringLiteral("PROFIBUS"), QString::fromLatin1(key)));
    // Two empty values would have passed the comparison above. These lines make sure that the
    // envelope and its trend sums really travelled.
    EXPECT_EQ(Key(b, QStringLiteral("PROGRAM2"), QStringLiteral("HSTA")), QStringLiteral("1"));
    EXPECT_FALSE(Key(b, QStringLiteral("PROGRAM2"), QStringLiteral("KYSU")).isEmpty());

    // The commands in their order, then "UPDA! 1" from the command.
    const QStringList restore = commands.mid(commands.indexOf(QStringLiteral("UPDA! 0")));
    ASSERT_GE(restore.size(), 10);
    // The run is framed: "UPDA! 0" and "MEFR! 0" open it, and "MEFR! 1" and "UPDA! 1" close it in
    // reverse order.
    EXPECT_EQ(restore.mid(0, 4), (QStringList{"UPDA! 0", "MEFR! 0", "FRBD?", "MPAS! 4711"}));
    // MENU is absent from this block although the file holds it; it follows only after the last
    // program selection, near the end of the run.
    EXPECT_EQ(Between(restore, QStringLiteral("PASP! 0"), QStringLiteral("PRNR!")),
              (QStringList{"PASP! 0", "ZUGR! GRUND,3", "ZUGR! MESSP,1", "ZUGR! STARE,1", "ZUGR! KANAL,2",
                           "ZUGR! MESSV,2", "ZUGR! BEWER,2", "ZUGR! SCHAL,3", "ZUGR! EINRI,3", "LCDK! 8",
                           "SPRA! ENGLISH", "INGR! 1", "NIOA! 1"}));
    const QStringList program2 = Between(restore, QStringLiteral("PRNR! 2"), QStringLiteral("PRNR! 3"));
    EXPECT_EQ(program2.mid(0, 5), (QStringList{"PRNR! 2", "DEFP! 2", "PNAM! Rivet left", "MFRE! MESS1,1", "MFRE! MESS2,1"}));
    // A missing command has the index -1, which would be smaller than the others and pass both
    // comparisons, hence the ASSERT. The switch-off has to precede both BDEX and the new FGRZ
    // values.
    const qsizetype windowsOff = program2.indexOf(QStringLiteral("FTYP! 1,AUS"));
    ASSERT_GE(windowsOff, 0);
    EXPECT_LT(windowsOff, program2.indexOf(QStringLiteral("BDEX! xxxx")));
    EXPECT_LT(windowsOff, program2.indexOf(QStringLiteral("FGRZ! 1,1.000,2.000,3.000,4.000")));
    EXPECT_TRUE(program2.contains(QStringLiteral("YDMS! 2.5V,2.000,50.00,40.00")));
    EXPECT_TRUE(program2.contains(QStringLiteral("XNOR! 10V")));
    EXPECT_TRUE(program2.contains(QStringLiteral("DOHX!")));
    EXPECT_TRUE(program2.contains(QStringLiteral("RBWE! 0,2.500")));
    EXPECT_TRUE(program2.contains(QStringLiteral("HXGR! 1.500,2.500")));
    const QStringList blocks = Starting(program2, QStringLiteral("KXWE! "));
    ASSERT_EQ(blocks.size(), 3) << "45 values in blocks of 20";
    EXPECT_TRUE(blocks[0].startsWith(QStringLiteral("KXWE! 1,")));
    // One comma after the block number and 19 between the 20 values.
    EXPECT_EQ(blocks[0].count(QLatin1Char(',')), 20);
    EXPECT_EQ(Starting(program2, QStringLiteral("KYSU! ")).size(), 5) << "45 values in blocks of 10";
    // value(0) gives an empty text when no KYWE block was sent; its index is -1, and the
    // comparison fails instead of the access.
    EXPECT_LT(program2.indexOf(QStringLiteral("RACC!")), program2.indexOf(Starting(program2, QStringLiteral("KYWE! ")).value(0)));
    EXPECT_TRUE(Between(restore, QStringLiteral("PRNR! 5"), QStringLiteral("PRNR! 6")).contains(QStringLiteral("YNOR!")));
    // Program 4 is selected again before MENU and the Profibus keys. The closing "UPDA! 1" belongs
    // to the restore command: fkt_DataUploadDevice on its own ends with "MEFR! 1".
    EXPECT_EQ(restore.mid(restore.size() - 7),
              (QStringList{"PRNR! 4", "MENU! M3", "PBAD! 9", "PBUE! 1", "PBIN! SPS", "MEFR! 1", "UPDA! 1"}));
}

// Value 1 sends the file's counters, 0 and a missing value send zeros, 2 sends none. The file has
// three kinds of program: 1 with counters, 6 with a name only, 7 with a counter but no name.
TEST_F(Upload, CountersFollowBackupUploadStatistic)
{
    struct Case {
        const char* value;  ///< nullptr: the value is missing
        QStringList expected;
    };
    const Case cases[] = {
        {nullptr, {"MERG! 0,0", "FCNT! 0,0,0", "HCNT! 0", "TCNT! 0", "DCNT! 0,0"}},
        {"0", {"MERG! 0,0", "FCNT! 0,0,0", "HCNT! 0", "TCNT! 0", "DCNT! 0,0"}},
        {"2", {}},
        {"1", {"MERG! 12,3", "FCNT! 5,1,0", "HCNT! 2", "TCNT! 1", "DCNT! 4,1"}},
    };
    const int16_t slot = Target();
    const QString file = Written(QStringLiteral("counters.txt"),
                                 "[COMMON]\r\nACTIVE_PRGN=1\r\n[PROGRAM1]\r\nPNAM=One\r\nMERG=12,3\r\nFCNT=5,1,0\r\n"
                                 "HCNT=2\r\nTCNT=1\r\nDCNT=4,1\r\n[PROGRAM6]\r\nPNAM=Six\r\n[PROGRAM7]\r\nMERG=9,9\r\n");
    for (const Case& c : cases) {
        // SetUp stored "1", so the missing state has to be made by deleting the value.
        if (c.value)
            sub_RegistrySaveSetting(QString::fromLatin1(kValueBackupUploadStatistic), QString::fromLatin1(c.value));
        else
            sub_RegistryDeleteValue(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Settings"),
                                    QString::fromLatin1(kValueBackupUploadStatistic));
        const qsizetype before = Commands(slot).size();
        // kFalse stands for a restore nobody attends, as the PLC starts it, so no answers to boxes
        // have to be queued.
        EXPECT_EQ(fkt_DataUploadDevice(slot, file, kFalse, 1, 1), 1);
        const QStringList sent = Commands(slot).mid(before);
        // Keeps the order of sending, so the comparison also fixes the sequence MERG, FCNT, HCNT,
        // TCNT, DCNT.
        auto counters = [](const QStringList& commands) {
            QStringList out;
            for (const QString& cmd : commands)
                for (const char* m : {"MERG!", "FCNT!", "HCNT!", "TCNT!", "DCNT!"})
                    if (cmd.startsWith(QLatin1String(m)))
                        out << cmd;
            return out;
        };
        const QString label = c.value ? QString::fromLatin1(c.value) : QStringLiteral("missing");
        EXPECT_EQ(counters(Between(sent, QStringLiteral("PRNR! 1"), QStringLiteral("PRNR! 2"))), c.expected) << label.toStdString();
        const QStringList six = counters(Between(sent, QStringLiteral("PRNR! 6"), QStringLiteral("PRNR! 7")));
        if (c.value && QLatin1String(c.value) == QLatin1String("1"))
            EXPECT_TRUE(six.isEmpty()) << "program 6 holds no counters";
        else
            EXPECT_EQ(six, c.expected) << label.toStdString();
        // Program 7 is the last one, so its part ends where the active program 1 is selected
        // again.
        EXPECT_EQ(Between(sent, QStringLiteral("PRNR! 7"), QStringLiteral("PRNR! 1")), QStringList{"PRNR! 7"})
            << "a program without PNAM gets only its selection";
    }
}

// The file holds keys this instrument is not given: with kTormP2Blackbox neither SPRA nor MENU is
// sent. Without a PNAM the programs get no "DEFP!" either, so their contents stay as they were.
TEST_F(Upload, FileWithoutProgramsStillSelectsEveryProgramAndEndsOnTheActiveOne)
{
    const int16_t slot = Target([](sim::StationConfig& c) { c.torm = {0, kTormP2Blackbox, 12, 1, 0, 0, 0}; });
    const QString file = Written(QStringLiteral("empty.txt"), "[COMMON]\r\nACTIVE_PRGN=6\r\nMENU=M2\r\nSPRA=ENGLISH\r\n");
    EXPECT_EQ(fkt_DataUploadDevice(slot, file, kFalse, 1, 1), 1);
    // The full list is compared, so a single extra query or command fails the test. The second
    // "PRNR! 6" is the return to ACTIVE_PRGN.
    EXPECT_EQ(Commands(slot), (QStringList{"UPDA! 0", "MEFR! 0", "FRBD?", "PRNR! 0", "PRNR! 1", "PRNR! 2", "PRNR! 3",
                                           "PRNR! 4", "PRNR! 5", "PRNR! 6", "PRNR! 7", "PRNR! 6", "MEFR! 1"}))
        << "an instrument without panel gets no panel key and no MENU";
    EXPECT_TRUE(ui->boxes.isEmpty()) << "the PLC's restore shows no box";
}

// The tables hold raw numbers that count only together with their factor, so another factor needs
// other numbers: a raw 100 at 0.01 stands for the same value as 50 at 0.02.
TEST_F(Upload, TablesAreRescaledToTheInstrumentsFactors)
{
    const int16_t slot = Target([](sim::StationConfig& c) { c.krva = "mm,kN,0,0,0.02,0.01"; });
    QList<int> x;
    for (int i = 0; i < 30; ++i)
        x << i * 100;
    // The same table serves all four keys, so a difference between KXWE and KYTR afterwards can
    // come only from their factors.
    const QByteArray table = sim::encodeCompressedHex(x);
    const QString file = Written(QStringLiteral("scaled.txt"),
                                 "[PROGRAM0]\r\nPNAM=Zero\r\nHSTA=1\r\nRANZ=30\r\nKRVA=mm,kN,0,0,0.01,0.01,500,0\r\n"
                                 "KXWE1=" + table + "\r\nKYTR1=" + table + "\r\nKYMI1=" + table + "\r\nKYMA1=" + table + "\r\n");
    EXPECT_EQ(fkt_DataUploadDevice(slot, file, kFalse, 1, 1), 1);
    QList<int> written;
    ASSERT_TRUE(sim::decodeCompressedHex(Station(slot)->parameter(0, "KXWE"), &written));
    ASSERT_EQ(written.size(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(written[i], i * 50) << "X by the old over the new factor, point " << i;
    ASSERT_TRUE(sim::decodeCompressedHex(Station(slot)->parameter(0, "KYTR"), &written));
    EXPECT_EQ(written, x) << "the Y factors are equal";
    EXPECT_EQ(Station(slot)->parameter(0, "HSTA"), QByteArray("1"));
}

// The factors differ, so the tables would have to be recalculated, but KXWE1 holds one value where
// RANZ promises 30, and the other tables are absent. The restore goes on and returns 1; the
// envelope is switched off and the program number goes into the list.
TEST_F(Upload, TablesThatCannotBeRebuiltSwitchTheEnvelopeOff)
{
    const int16_t slot = Target([](sim::StationConfig& c) { c.krva = "mm,kN,0,0,0.02,0.01"; });
    const QString file = Written(QStringLiteral("broken.txt"),
                                 "[PROGRAM3]\r\nPNAM=Three\r\nHSTA=1\r\nRANZ=30\r\nKRVA=mm,kN,0,0,0.01,0.01,500,0\r\n"
                                 "HXGR=1.000,2.000,0.000,0.000\r\nKXWE1=5\r\n");
    EXPECT_EQ(fkt_DataUploadDevice(slot, file, kFalse, 1, 1), 1);
    const QStringList program3 = Between(Commands(slot), QStringLiteral("PRNR! 3"), QStringLiteral("PRNR! 4"));
    EXPECT_TRUE(program3.contains(QStringLiteral("RANZ! 1")));
    EXPECT_TRUE(program3.contains(QStringLiteral("HKRV! 0")));
    EXPECT_FALSE(program3.contains(QStringLiteral("HKRV! 1")));
    // HXGR is in the file, yet it is held back together with the tables.
    EXPECT_TRUE(Starting(program3, QStringLiteral("HXGR!")).isEmpty());
    EXPECT_TRUE(Starting(program3, QStringLiteral("KXWE!")).isEmpty());
    ASSERT_FALSE(window->messageText.isEmpty());
    EXPECT_TRUE(window->messageText.contains(Text(5512)));
    EXPECT_TRUE(window->messageText.contains(QStringLiteral("3"))) << "with the program number";
    EXPECT_TRUE(window->loaded) << "the listed message keeps the window as the report";
}

// The older firmware gets each of its two stored limits twice, 1,2 becoming 1,1,2,2, while four
// stored limits go out unchanged to the newer one.
TEST_F(Upload, ThicknessLimitsFollowTheFirmware)
{
    struct Case {
        const char* version;
        const char* stored;
        const char* sent;
    };
    // The limits travel only with the clinch answer, which firmware 200502 and newer gives.
    const Case cases[] = {{"200502", "1,2", "RBGR! 1,1,2,2"}, {"201203", "1,1.1,1.9,2", "RBGR! 1,1.1,1.9,2"}};
    int index = 0;
    for (const Case& c : cases) {
        // Each case has a station and a file of its own, so its command list starts empty.
        const QString ip = QStringLiteral("127.0.0.%1").arg(10 + index);
        const int16_t slot = AddUdpStation(ip, QStringLiteral("2024010%1").arg(index), QStringLiteral("T%1").arg(index),
                                           [&](sim::StationConfig& config) { config.version = QString::fromLatin1(c.version); });
        const QString file = Written(QStringLiteral("limits%1.txt").arg(index),
                                     QByteArray("[PROGRAM0]\r\nPNAM=Zero\r\nRBGR=") + c.stored + "\r\n");
        EXPECT_EQ(fkt_DataUploadDevice(slot, file, kFalse, 1, 1), 1);
        EXPECT_EQ(Starting(Commands(slot), QStringLiteral("RBGR!")), QStringList{QString::fromLatin1(c.sent)})
            << c.version << " " << c.stored;
        ++index;
    }
}

// The first three files are no backup at all, the last two are a real backup with one fault. Each
// must be refused with a box that names the file and the cause, and by the PLC's way without a
// box.
TEST_F(Upload, ADamagedFileIsRefusedByNameBeforeAnythingIsAskedOrSent)
{
    const int16_t source = Source();
    const int16_t target = Target();
    const QByteArray whole = test::readFile(Backup(source, QStringLiteral("whole.txt")));
    ASSERT_TRUE(whole.contains("ACTIVE_PRGN=")) << whole.left(400).constData();
    // 12 is the length of "ACTIVE_PRGN=", so active points at the first digit of the number.
    const qsizetype active = whole.indexOf("ACTIVE_PRGN=") + 12;
    QByteArray outOfRange = whole;
    // Replaces the digits up to the line end. This breaks the checksum too, yet the box must name
    // the key.
    outOfRange.replace(active, whole.indexOf('\r', active) - active, "4001");
    QByteArray withNul = whole;
    withNul.insert(whole.indexOf("[PROGRAM1]"), QByteArray(3, '\0'));
    const struct {
        const char* what;
        QByteArray bytes;
        const char* shown;
    } cases[] = {
        {"empty", "", "no parameter file"},
        {"garbage", QByteArray::fromHex("8badf00d13fe7f80c0de0a0d") + QByteArray(300, '\x9c'), "no parameter file"},
        {"a foreign ini file", "[Window]\r\nLeft=10\r\n", "no parameter file"},
        {"active program 4001", outOfRange, "[COMMON] ACTIVE_PRGN"},
        {"NUL characters", withNul, "NUL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Written(QStringLiteral("damaged.txt"), c.bytes);
        ui->boxes.clear();
        ui->fileDialogAnswers << file;
        const qsizetype before = Commands(target).size();
        fkt_FileStartUpload(target);
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_TRUE(ui->boxes[0].text.contains(QDir::toNativeSeparators(file))) << ui->boxes[0].text.toStdString();
        EXPECT_TRUE(ui->boxes[0].text.contains(QLatin1String(c.shown))) << ui->boxes[0].text.toStdString();
        // Without yes and no the user cannot choose to go on, unlike with a file that merely lacks
        // a checksum.
        EXPECT_FALSE(ui->boxes[0].style & vbYesNo);
        // Commands that ask end with "?", those that change something carry a "!"; this is how the
        // tests tell a mere look at the instrument from a restore.
        for (const QString& command : Commands(target).mid(before))
            EXPECT_TRUE(command.endsWith(QLatin1Char('?'))) << "nothing but queries: " << command.toStdString();
        // The PLC's restore refuses it too, without a box.
        ui->boxes.clear();
        EXPECT_EQ(fkt_SpsUploadParameterFile(target, file), kUploadRefused);
        EXPECT_TRUE(ui->boxes.isEmpty());
    }
}

// A first hardware field of 1 makes this a piezo station, and the file is for strain gauges.
// Program 2 also holds YPIE and is not complained about; programs 1 and 4 are named, the latter
// although its YDMS_STATE is 0, because the key itself counts.
TEST_F(Upload, SensorConflictAsksAndNoSendsNothing)
{
    const int16_t slot = Target([](sim::StationConfig& c) { c.torm = {1, kTormP2Profibus, 12, 1, 0, 0, 0}; });
    const QString file = Written(QStringLiteral("gauge.txt"),
                                 "[PROGRAM1]\r\nPNAM=A\r\nYDMS_STATE=1\r\n[PROGRAM2]\r\nPNAM=B\r\nYPIE=5000\r\nYDMS_STATE=1\r\n"
                                 "[PROGRAM4]\r\nPNAM=C\r\nYDMS_STATE=0\r\n");
    ui->fileDialogAnswers << file;
    // The answers are used in order: yes to the missing checksum, no to the sensor question.
    ui->msgBoxAnswers << vbYes << vbNo;
    const qsizetype before = Commands(slot).size();

    fkt_FileStartUpload(slot);

    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[0].caption, Text(7417));
    EXPECT_TRUE(ui->boxes[0].text.endsWith(Text(7563))) << "a file without checksum is only a warning";
    EXPECT_EQ(ui->boxes[1].caption, Text(7358));
    const QString expected = TextWith(7345, QStringLiteral("1, 4"), Text(7348), Text(7350));
    EXPECT_TRUE(ui->boxes[1].text.startsWith(expected)) << ui->boxes[1].text.toStdString();
    EXPECT_TRUE(ui->boxes[1].text.contains(TextWith(7352, QStringLiteral("Target"), QStringLiteral("20240002"), Text(7347))));
    for (const QString& c : Commands(slot).mid(before))
        EXPECT_TRUE(c.endsWith(QLatin1Char('?'))) << "only queries before the question: " << c.toStdString();

    // A file whose programs carry neither key fits every instrument without a question.
    const QString plain = Written(QStringLiteral("plain.txt"), "[PROGRAM0]\r\nPNAM=A\r\n");
    EXPECT_EQ(fkt_DataUploadCheckSensoric(slot, plain), 1);
    EXPECT_EQ(ui->boxes.size(), 2);
}

// Only the second station has the wrong sensor. The check must cover both before the first command
// that writes, or the gauge station would already be restored when the user says no.
TEST_F(Upload, CommonUploadSendsNothingWhenOneStationDoesNotFit)
{
    const int16_t gauge = Target();
    const int16_t piezo = AddUdpStation(QStringLiteral("127.0.0.4"), QStringLiteral("20240003"), QStringLiteral("Piezo"),
                                        [](sim::StationConfig& c) { c.torm = {1, 0, 12, 1, 0, 0, 0}; });
    const QString file = Written(QStringLiteral("gauge.txt"), "[PROGRAM1]\r\nPNAM=A\r\nYDMS_STATE=1\r\n");
    ui->fileDialogAnswers << file;
    ui->msgBoxAnswers << vbYes << vbNo;

    EXPECT_EQ(fkt_FileStartCommonUpload(), -1);

    EXPECT_EQ(BoxCaptions().last(), Text(7358));
    for (int16_t slot : {gauge, piezo})
        for (const QString& c : Commands(slot))
            EXPECT_TRUE(c.endsWith(QLatin1Char('?'))) << c.toStdString();
}

// One file question serves both stations, and one bar runs through both: 750 for each makes a
// maximum of 1500, and the bar is set to 750 between them.
TEST_F(Upload, CommonUploadRestoresEveryStationOnOneBar)
{
    const int16_t first = Target();
    const int16_t second = AddUdpStation(QStringLiteral("127.0.0.4"), QStringLiteral("20240003"), QStringLiteral("Second"),
                                         PanelStation);
    const QString file = Written(QStringLiteral("two.txt"), "[COMMON]\r\nACTIVE_PRGN=2\r\n[PROGRAM2]\r\nPNAM=Both\r\n");
    ui->fileDialogAnswers << file;

    EXPECT_EQ(fkt_FileStartCommonUpload(), 1);

    for (int16_t slot : {first, second}) {
        EXPECT_EQ(Station(slot)->parameter(2, "PNAM"), QByteArray("Both"));
        EXPECT_EQ(Commands(slot).last(), QStringLiteral("UPDA! 1"));
    }
    EXPECT_EQ(window->barMaximum, 1500);
    EXPECT_TRUE(window->setValues.contains(750));
    EXPECT_EQ(BoxCaptions().last(), Text(7330)) << "one closing message after the last station";
}

// A cancel before the first program still ends the run in order: the program named by ACTIVE_PRGN
// is selected, MENU is sent if the file has it, and "MEFR! 1" closes.
TEST_F(Upload, CancelDuringTheCommonKeysPutsTheInstrumentBack)
{
    for (const bool withMenu : {true, false}) {
        const int16_t slot = AddUdpStation(withMenu ? kIpA : kIpB, withMenu ? QStringLiteral("20240011") : QStringLiteral("20240012"),
                                           QStringLiteral("Cancel"), PanelStation);
        const QString file = Written(withMenu ? QStringLiteral("menu.txt") : QStringLiteral("nomenu.txt"),
                                     QByteArray("[COMMON]\r\nACTIVE_PRGN=5\r\nPASP=0\r\nLCDK=7\r\n")
                                         + (withMenu ? "MENU=M2\r\n" : ""));
        // The handler waits for exactly the fifth step; if the count ran on from the first pass,
        // the second one would miss it.
        window->steps = 0;
        window->onStep = [](int steps) {
            if (steps == 5)
                appState().intProgressCancel = -1;
        };
        EXPECT_EQ(fkt_DataUploadDevice(slot, file, kTrue, 1, 1), -10);
        window->onStep = nullptr;
        const QStringList commands = Commands(slot);
        QStringList tail{"PRNR! 5"};
        if (withMenu)
            tail << "MENU! M2";
        tail << "MEFR! 1";
        EXPECT_EQ(commands.mid(commands.size() - tail.size()), tail) << (withMenu ? "with MENU" : "without MENU");
        EXPECT_TRUE(Starting(commands, QStringLiteral("PRNR! 0")).isEmpty()) << "no program was reached";
        EXPECT_EQ(Station(slot)->parameter("MEFR"), QByteArray("1"));
    }
}

// A lost link is treated unlike a cancel: no attempt is made to put the instrument back, so "MEFR!
// 1" must be missing. The result -11 is one of those that fkt_DataCheckTransferResult takes for a
// link failure.
TEST_F(Upload, LinkFailureSendsNothingMoreAndListsWhatWasLeft)
{
    const int16_t slot = Target();
    Station(slot)->faults().add(FaultRule(FaultKind::NoAnswer, "PNAM! Three"));
    const QString file = Written(QStringLiteral("three.txt"), "[PROGRAM3]\r\nPNAM=Three\r\nMRED=1\r\n");
    EXPECT_EQ(fkt_DataUploadDevice(slot, file, kFalse, 1, 1), -11);
    const QStringList commands = Commands(slot);
    // The list holds only commands that were carried out, which is why the unanswered "PNAM!
    // Three" is not its last entry.
    EXPECT_EQ(commands.last(), QStringLiteral("DEFP! 3")) << "the unanswered name is the last command";
    EXPECT_FALSE(commands.contains(QStringLiteral("MRED! 1")));
    EXPECT_FALSE(commands.contains(QStringLiteral("MEFR! 1")));
    ASSERT_TRUE(window->loaded);
    EXPECT_TRUE(window->messageText.contains(TextWith(7918, QStringLiteral("Target"), QStringLiteral("3"))))
        << window->messageText.toStdString();
}

// When the selection of program 3 fails, the instrument is still on program 2, whose name was
// already sent. The list must nevertheless name 3, the program the run was about to write.
TEST_F(Upload, ATimeOutOnTheProgramSelectionNamesTheProgramBeingSelected)
{
    const int16_t slot = Target();
    Station(slot)->faults().add(FaultRule(FaultKind::NoAnswer, "PRNR! 3"));
    const QString file = Written(QStringLiteral("selection.txt"), "[PROGRAM2]\r\nPNAM=Two\r\n[PROGRAM3]\r\nPNAM=Three\r\n");
    EXPECT_EQ(fkt_DataUploadDevice(slot, file, kFalse, 1, 1), -11);
    ASSERT_TRUE(window->loaded);
    EXPECT_TRUE(window->messageText.contains(TextWith(7918, QStringLiteral("Target"), QStringLiteral("3"))))
        << window->messageText.toStdString();
}

// A value with a control character is left out and listed with the character made visible, 0x03 as
// "^C"; the restore goes on with the next key and still returns 1.
TEST_F(Upload, ValuesWithControlCharactersAreListedNotSent)
{
    const int16_t slot = Target();
    // The literal is split after \x03 because the hex escape would otherwise take in the following
    // "cd" as further digits.
    const QString file = Written(QStringLiteral("ctrl.txt"), "[PROGRAM0]\r\nPNAM=Zero\r\nBDEX=ab\x03" "cd\r\nBDEY=ok\r\n");
    EXPECT_EQ(fkt_DataUploadDevice(slot, file, kFalse, 1, 1), 1);
    EXPECT_TRUE(Starting(Commands(slot), QStringLiteral("BDEX")).isEmpty());
    EXPECT_TRUE(Commands(slot).contains(QStringLiteral("BDEY! ok")));
    ASSERT_FALSE(window->messageText.isEmpty());
    EXPECT_TRUE(window->messageText.contains(QStringLiteral("BDEX! ab^Ccd")));
}

// The PLC's way has no user to confirm anything, so a sensor conflict, which is a question in the
// window, is a refusal here. A changed file, an extended file and a wrong sensor are turned down
// before the unchanged backup goes in.
TEST_F(Upload, PlcRestoreRequiresAValidChecksumAndFittingSensors)
{
    const int16_t source = Source();
    const int16_t target = Target();
    const QString good = Backup(source, QStringLiteral("good.txt"));
    ui->boxes.clear();

    // One changed character: the checksum no longer holds.
    QByteArray bytes = readFile(good);
    bytes.replace("PNAM=Rivet left", "PNAM=Rivet lefT");
    const QString changed = Written(QStringLiteral("changed.txt"), bytes);
    const qsizetype before = Commands(target).size();
    EXPECT_EQ(fkt_SpsUploadParameterFile(target, changed), kUploadRefused);
    EXPECT_EQ(Commands(target).size(), before) << "nothing goes to the station";

    // Text after the checksum is not covered by it: a program appended behind it is refused too (it
    // was restored over the PLC).
    const QString appended = Written(QStringLiteral("appended.txt"),
                                     test::WithTextAfterChecksum(readFile(good), "[PROGRAM9]\r\nPNAM=Added\r\n"));
    EXPECT_EQ(fkt_SpsUploadParameterFile(target, appended), kUploadRefused);
    EXPECT_EQ(Commands(target).size(), before) << "nothing goes to the station";

    // The sensor type is held by the station and by its slot in the device table. Both change
    // together, here and back again below, so that the outcome does not depend on which one is
    // asked.
    Station(target)->config().torm[0] = 1;
    deviceList().slot(target).intTormP1 = 1;
    EXPECT_EQ(fkt_SpsUploadParameterFile(target, good), kUploadRefused) << "strain-gauge programs, piezo station";
    EXPECT_EQ(Commands(target).size(), before);
    Station(target)->config().torm[0] = 0;
    deviceList().slot(target).intTormP1 = 0;

    EXPECT_EQ(fkt_SpsUploadParameterFile(target, good), 1);
    EXPECT_EQ(Station(target)->parameter(2, "PNAM"), QByteArray("Rivet left"));
    EXPECT_TRUE(ui->boxes.isEmpty()) << "neither the password prompt nor the closing message";
    // Since the refused attempts sent nothing, the first command after the old length belongs to
    // the restore that succeeded.
    EXPECT_EQ(Commands(target).mid(before).first(), QStringLiteral("UPDA! 0"));
}

// Restores the same file into old firmware twice. Attended, one box serves both programs and the
// PLC is let through while it waits; unattended, the same text goes to the PLC log instead.
TEST_F(Upload, TrendNoticeOfOlderFirmwareComesOnceAndNeverKeepsThePlcWaiting)
{
    // Two programs with envelope and trend tables, restored into firmware that cannot take the trend.
    const int16_t source = AddUdpStation(kIpA, QStringLiteral("20240001"), QStringLiteral("Source"), [](sim::StationConfig& c) {
        PanelStation(c);
        for (int program : {2, 5}) {
            c.parameters.programs[static_cast<size_t>(program)].insert("PNAM", "Trend " + QByteArray::number(program));
            c.parameters.programs[static_cast<size_t>(program)].insert("TREN", "1");
        }
    });
    Station(source)->setEnvelope(2, 45);
    Station(source)->setEnvelope(5, 30);
    const QString file = Backup(source, QStringLiteral("trend.txt"));
    const QString notice = TextWith(7915, appPaths().strDeviceKind);

    struct Case {
        int16_t interactive;
        const char* ip;
        const char* serial;
    };
    for (const Case& c : {Case{kTrue, "127.0.0.20", "20240020"}, Case{kFalse, "127.0.0.21", "20240021"}}) {
        SCOPED_TRACE(c.interactive);
        const int16_t slot = AddUdpStation(QString::fromLatin1(c.ip), QString::fromLatin1(c.serial), QStringLiteral("Old"),
                                           [](sim::StationConfig& config) {
                                               PanelStation(config);
                                               config.version = QStringLiteral("200304");
                                           });
        ui->boxes.clear();
        // One step without the hold turns this false for good, so the check after the run covers
        // all its steps.
        bool heldAtEveryStep = true;
        window->onStep = [&](int) { heldAtEveryStep = heldAtEveryStep && fkt_SpsLinkInUse(); };
        QList<bool> heldAtBox;
        ui->onMsgBox = [&](const RecordingUiServices::Box&) { heldAtBox << fkt_SpsLinkInUse(); };
        // Has to exist before the run to catch what the run logs, and ends with this case so that
        // the counts do not add up.
        const LogCapture log("tormelle.plc");

        fkt_DataUploadDevice(slot, file, c.interactive, 1, 1);

        EXPECT_TRUE(heldAtEveryStep) << "the PLC's instrument commands wait while the run talks to the instrument";
        EXPECT_FALSE(fkt_SpsLinkInUse()) << "the run ended its hold";
        QStringList notices;
        // Other boxes may appear in an attended run, so only those with the notice's text are
        // counted.
        for (const RecordingUiServices::Box& box : ui->boxes)
            if (box.text == notice)
                notices << box.caption;
        if (c.interactive == kTrue) {
            EXPECT_EQ(notices, QStringList{Text(7914)}) << "one notice for the two programs";
            EXPECT_EQ(heldAtBox.first(), false) << "the PLC is let through while the notice waits";
        } else {
            EXPECT_TRUE(ui->boxes.isEmpty()) << "a PLC restore shows no box";
            EXPECT_EQ(log.lines().filter(notice).size(), 1) << qPrintable(log.lines().join(QLatin1Char('\n')));
        }
        EXPECT_TRUE(Starting(Commands(slot), QStringLiteral("KYWE!")).isEmpty());
        EXPECT_EQ(Starting(Commands(slot), QStringLiteral("RACC!")).size(), 2) << "the envelopes themselves go in";
        // Both handlers refer to variables of this pass and must not outlive it.
        window->onStep = nullptr;
        ui->onMsgBox = nullptr;
    }
}

// Two reasons for leaving keys out: firmware 200205 gets none of the envelope keys, and a RANZ of
// 1 means there are no tables to send while the envelope and its limits stay on. In both cases
// STMD, which follows them, must still arrive.
TEST_F(Upload, EnvelopeKeysFollowTheFirmwareAndTheTableCount)
{
    struct Case {
        const char* version;
        const char* ranz;
        QStringList sent;
        QStringList notSent;
    };
    const QList<Case> cases = {
        // Before envelopes: none of their keys, but the keys after them.
        {"200205", "30", {"STMD! EXTERN"}, {"TGEW!", "RANZ!", "HKRV!", "HXGR!", "HDEY!", "TREN!", "RACC!"}},
        // One table value is no table: the envelope stays on with its limits.
        {"201203", "1", {"TGEW! 5", "HKRV! 1", "HXGR! 1.000,2.000", "HDEY! 0.500", "STMD! EXTERN"}, {"RANZ!", "RACC!"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const int16_t slot = AddUdpStation(QStringLiteral("127.0.0.%1").arg(30 + index), QStringLiteral("2024030%1").arg(index),
                                           QStringLiteral("E%1").arg(index), [&](sim::StationConfig& config) {
                                               PanelStation(config);
                                               config.version = QString::fromLatin1(c.version);
                                           });
        const QString file = Written(QStringLiteral("envelope%1.txt").arg(index),
                                     QByteArray("[PROGRAM1]\r\nPNAM=One\r\nTGEW=5\r\nHSTA=1\r\nRANZ=") + c.ranz
                                         + "\r\nHXGR=1.000,2.000,0.000,0.000\r\nHDEY=0.500\r\nTREN=0\r\nSTMD=EXTERN\r\n");
        EXPECT_EQ(fkt_DataUploadDevice(slot, file, kFalse, 1, 1), 1);
        const QStringList program1 = Between(Commands(slot), QStringLiteral("PRNR! 1"), QStringLiteral("PRNR! 2"));
        for (const QString& command : c.sent)
            EXPECT_TRUE(program1.contains(command)) << qPrintable(command);
        for (const QString& prefix : c.notSent)
            EXPECT_TRUE(Starting(program1, prefix).isEmpty()) << qPrintable(prefix);
        ++index;
    }
}

// Damages a whole backup in five ways and tries each through both restore commands, the restore
// from a window and the unattended one. The boxes must show the text that fkt_DataBackupFileDefect
// gives, and the station must see only queries.
TEST_F(Upload, ABackupCutShortOrChangedIsNeverRestoredAndSaysWhatIsWrong)
{
    const int16_t source = Source();
    const int16_t target = Target();
    const QString good = Backup(source, QStringLiteral("whole.txt"));
    const QByteArray bytes = readFile(good);
    const qsizetype program2 = bytes.indexOf("[PROGRAM2]");
    const qsizetype security = bytes.indexOf("[SECURITY32]");
    // The offsets cut the bytes below, so both sections must be there and in this order.
    ASSERT_GT(program2, 0);
    ASSERT_GT(security, program2);
    QByteArray changed = bytes;
    changed.replace("PNAM=Rivet left", "PNAM=Rivet lefT");
    // Everything before the checksum section is kept unchanged; only the value itself is
    // unreadable.
    QByteArray notANumber = bytes.left(security) + "[SECURITY32]\r\nValue=x\r\n";
    struct Case {
        const char* what;
        QByteArray text;
        int reason;  ///< the text that says what is wrong
    };
    // Reason 9571 is expected where the checksum is missing or incomplete, 9800 where one is there
    // but does not hold. The cut at security + 14 keeps "[SECURITY32]" and its line end, 12 plus 2
    // characters, and loses the value.
    const Case cases[] = {
        {"cut inside program 2", bytes.left(program2 + 300), 9571},
        {"cut before the checksum section", bytes.left(security), 9571},
        {"cut inside the checksum section", bytes.left(security + 14), 9571},
        {"one character changed", changed, 9800},
        {"a checksum that is no number", notANumber, 9800},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Written(QStringLiteral("defect%1.txt").arg(index++), c.text);
        const QString name = QDir::toNativeSeparators(file);
        const QString expected = TextWith(c.reason, name) + QLatin1Char(' ') + Text(9801);
        EXPECT_EQ(fkt_DataBackupFileDefect(file), expected);
        const qsizetype before = Commands(target).size();

        // The restore command of one station and of all stations: the box says why, nothing is asked.
        ui->boxes.clear();
        ui->fileDialogAnswers << file;
        fkt_FileStartUpload(target);
        ASSERT_FALSE(ui->boxes.isEmpty());
        EXPECT_EQ(ui->boxes.last().caption, Text(7417));
        EXPECT_EQ(ui->boxes.last().text, expected);
        ui->boxes.clear();
        ui->fileDialogAnswers << file;
        EXPECT_EQ(fkt_FileStartCommonUpload(), -1);
        ASSERT_FALSE(ui->boxes.isEmpty());
        EXPECT_EQ(ui->boxes.last().text, expected);

        // The restore itself, from a window and from the PLC.
        ui->boxes.clear();
        EXPECT_EQ(fkt_DataUploadDevice(target, file, kTrue, 1, 1), kUploadRefused);
        ASSERT_EQ(ui->boxes.size(), 1) << "no password prompt, only the reason";
        EXPECT_EQ(ui->boxes[0].text, expected);
        {
            const LogCapture log("tormelle.plc");
            EXPECT_EQ(fkt_DataUploadDevice(target, file, kFalse, 1, 1), kUploadRefused);
            EXPECT_EQ(log.lines().filter(name).size(), 1) << qPrintable(log.lines().join(QLatin1Char('\n')));
        }
        // Still the one box from the attended call; the unattended one wrote its reason to the
        // log.
        EXPECT_EQ(ui->boxes.size(), 1) << "the PLC's restore shows no box";
        for (const QString& command : Commands(target).mid(before))
            EXPECT_TRUE(command.endsWith(QLatin1Char('?'))) << "nothing is written: " << command.toStdString();
        for (const RecordingUiServices::Box& box : ui->boxes)
            EXPECT_NE(box.caption, Text(7330)) << "never reported as restored";
    }
    // The whole backup still goes in.
    ui->boxes.clear();
    // The same target now takes the whole file, which shows that the refusals came from the damage
    // and not from the station.
    ui->fileDialogAnswers << good;
    fkt_FileStartUpload(target);
    EXPECT_EQ(Station(target)->parameter(2, "PNAM"), QByteArray("Rivet left"));
    EXPECT_EQ(BoxCaptions().last(), Text(7330));
}

// Two runs that do not go through completely: a refused key lets the run go on, an unanswered one
// stops it. In both the PLC must get a result other than kLinkDone, and since no window may stay
// open, the list has to reach the notices.
TEST_F(Upload, APlcRestoreThatListsSomethingLeavesNoWindowSaysItWasNotWholeAndWritesTheListToTheMessageFile)
{
    const int16_t source = Source();
    const int16_t target = Target();
    const QString good = Backup(source, QStringLiteral("good.txt"));
    struct Case {
        const char* what;
        FaultRule fault;
    };
    FaultRule refused(FaultKind::ErrorStatus, "PNAM! Rivet left");  // a key the instrument refuses
    refused.status = 1;
    refused.count = 1;
    FaultRule lost(FaultKind::NoAnswer, "MRED!");  // a transfer error: the run stops
    const Case cases[] = {{"a refused key", refused}, {"a transfer error", lost}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fault rules add up, so the one of the case before is removed first.
        Station(target)->faults().clear();
        Station(target)->faults().add(c.fault);
        ui->boxes.clear();
        ui->notices.clear();
        const UnattendedScope unattended;
        EXPECT_NE(fkt_SpsUploadParameterFile(target, good), kLinkDone) << "not whole";
        EXPECT_FALSE(window->loaded) << "no window waits for a person";
        EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
        ASSERT_FALSE(window->messageText.isEmpty());
        QString said;
        for (const RecordingUiServices::Notice& n : ui->notices)
            said += n.text;
        // Compared line by line, since the notices need not keep the line breaks of the list; the
        // break at its end would yield an empty part, which is skipped.
        for (const QString& line : window->messageText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            EXPECT_TRUE(said.contains(line)) << line.toStdString() << " in " << said.toStdString();
    }
    // Without a fault the restore is whole, and nothing is listed.
    Station(target)->faults().clear();
    ui->notices.clear();
    EXPECT_EQ(fkt_SpsUploadParameterFile(target, good), kLinkDone);
    EXPECT_FALSE(window->loaded);
    EXPECT_TRUE(ui->notices.isEmpty());
}

// Files cut so early that hardly anything of the backup is left. The wording is not fixed here: it
// is taken from fkt_DataBackupFileDefect, must contain the file's name, and the box of the
// attended restore must repeat it exactly.
TEST_F(Upload, ABackupCutInsideItsFirstLinesIsRefusedByEveryPathAlike)
{
    const int16_t source = Source();
    const int16_t target = Target();
    const QByteArray bytes = readFile(Backup(source, QStringLiteral("whole.txt")));
    // The inner search finds the end of the section line, the outer one the end of the first key's
    // line. Taking 3 off then removes the line end of two characters and the last character of the
    // value.
    const qsizetype firstKeyEnd = bytes.indexOf('\n', bytes.indexOf('\n') + 1) + 1;
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"cut inside the first line", bytes.left(5)},
        {"cut after ten bytes", bytes.left(10)},
        {"cut inside the first key", bytes.left(firstKeyEnd - 3)},
        {"nothing", QByteArray()},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Written(QStringLiteral("first%1.txt").arg(index++), c.text);
        const QString name = QDir::toNativeSeparators(file);
        const QString defect = fkt_DataBackupFileDefect(file);
        EXPECT_TRUE(defect.contains(name)) << defect.toStdString();
        const qsizetype before = Commands(target).size();

        // The restore commands of one and of all stations, the restore itself from a window and the
        // PLC's: each refuses with the same words, and nothing is written.
        ui->boxes.clear();
        ui->fileDialogAnswers << file;
        fkt_FileStartUpload(target);
        ASSERT_FALSE(ui->boxes.isEmpty());
        EXPECT_TRUE(ui->boxes.last().text.contains(name)) << ui->boxes.last().text.toStdString();
        ui->boxes.clear();
        ui->fileDialogAnswers << file;
        EXPECT_EQ(fkt_FileStartCommonUpload(), -1);
        ASSERT_FALSE(ui->boxes.isEmpty());
        ui->boxes.clear();
        EXPECT_EQ(fkt_DataUploadDevice(target, file, kTrue, 1, 1), kUploadRefused);
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text, defect);
        {
            const LogCapture log("tormelle.plc");
            EXPECT_EQ(fkt_DataUploadDevice(target, file, kFalse, 1, 1), kUploadRefused);
            EXPECT_EQ(fkt_SpsUploadParameterFile(target, file), kUploadRefused);
            // One line from each of the two unattended calls.
            EXPECT_EQ(log.lines().filter(name).size(), 2) << qPrintable(log.lines().join(QLatin1Char('\n')));
        }
        for (const QString& command : Commands(target).mid(before))
            EXPECT_TRUE(command.endsWith(QLatin1Char('?'))) << "nothing is written: " << command.toStdString();
        for (const RecordingUiServices::Box& box : ui->boxes)
            EXPECT_NE(box.caption, Text(7330)) << "never reported as restored";
    }
}

// RANZ promises 30 points and one table brings only 12: once the X values, once the upper limits,
// once the trend sums. One short table is enough to hold back all six and switch the envelope off,
// even when it is a trend table.
TEST_F(Upload, ATableShorterThanItsPointCountIsNeverSent)
{
    QList<int> thirty, twelve;
    for (int i = 0; i < 30; ++i)
        thirty << i * 10;
    for (int i = 0; i < 12; ++i)
        twelve << i * 10;
    const QByteArray whole = sim::encodeCompressedHex(thirty);
    const QByteArray cut = sim::encodeCompressedHex(twelve);
    struct Case {
        const char* what;
        const char* table;  ///< the table that is short
    };
    int index = 0;
    for (const Case& c : {Case{"reference X", "KXWE"}, Case{"upper limits", "KYMA"}, Case{"trend sums", "KYSU"}}) {
        SCOPED_TRACE(c.what);
        const int16_t slot = AddUdpStation(QStringLiteral("127.0.0.%1").arg(40 + index), QStringLiteral("2024040%1").arg(index),
                                           QStringLiteral("Short%1").arg(index), PanelStation);
        QByteArray text = "[PROGRAM1]\r\nPNAM=One\r\nHSTA=1\r\nRANZ=30\r\nKRVA=mm,kN,0,0,0.01,0.01\r\n"
                          "HXGR=1.000,2.000,0.000,0.000\r\n";
        // The five other tables are whole, so the refusal can only come from the one named in the
        // case. The "1" added to the name is part of the key, as in KXWE1.
        for (const char* table : {"KXWE", "KYTR", "KYMI", "KYMA", "KYWE", "KYSU"})
            text += QByteArray(table) + "1=" + (QByteArray(table) == c.table ? cut : whole) + "\r\n";
        const QString file = Written(QStringLiteral("short%1.txt").arg(index), text);
        window->messageText.clear();
        ui->boxes.clear();
        // The result is still 1; that something was left out shows in the list and in the missing
        // completion message.
        EXPECT_EQ(fkt_DataUploadDevice(slot, file, kTrue, 1, 1), 1);
        const QStringList program1 = Between(Commands(slot), QStringLiteral("PRNR! 1"), QStringLiteral("PRNR! 2"));
        EXPECT_FALSE(program1.contains(QStringLiteral("RANZ! 30"))) << program1.join('\n').toStdString();
        for (const char* table : {"KXWE!", "KYTR!", "KYMI!", "KYMA!", "KYWE!", "KYSU!"})
            EXPECT_TRUE(Starting(program1, QString::fromLatin1(table)).isEmpty()) << table;
        EXPECT_TRUE(program1.contains(QStringLiteral("RANZ! 1"))) << "the envelope is switched off";
        EXPECT_TRUE(program1.contains(QStringLiteral("HKRV! 0")));
        // The entry names the program, the table, the 12 values found and the 30 expected.
        EXPECT_TRUE(window->messageText.contains(TextWith(9807, QStringLiteral("1"), QString::fromLatin1(c.table),
                                                          QStringLiteral("12"), QStringLiteral("30"))))
            << window->messageText.toStdString();
        EXPECT_TRUE(window->loaded) << "the list stays as the report";
        for (const RecordingUiServices::Box& box : ui->boxes)
            EXPECT_NE(box.caption, Text(7330)) << "no completion message";
        ++index;
    }
}

// The summary sorts the programs of the file into three groups: 0 and 1 written, 2 begun, 5 not
// reached. Programs the file does not hold, such as 3 and 4, are not mentioned.
TEST_F(Upload, ARestoreStoppedHalfWaySaysWhichProgramsWereWritten)
{
    const QByteArray text = "[COMMON]\r\nACTIVE_PRGN=0\r\n[PROGRAM0]\r\nPNAM=Zero\r\nMRED=1\r\n[PROGRAM1]\r\nPNAM=One\r\n"
                            "MRED=1\r\n[PROGRAM2]\r\nPNAM=Two\r\nMRED=1\r\nBDEX=mm\r\n[PROGRAM5]\r\nPNAM=Five\r\nMRED=1\r\n";
    const QString summary = TextWith(9802, QStringLiteral("Target")) + QStringLiteral("\r\n")
                            + TextWith(9803, QStringLiteral("0, 1")) + QStringLiteral("\r\n") + TextWith(9804, QStringLiteral("2"))
                            + QStringLiteral("\r\n") + TextWith(9805, QStringLiteral("5"));

    // Cancelled in program 2: a box after the instrument was put back.
    {
        const int16_t slot = Target();
        const QString file = Written(QStringLiteral("stopped.txt"), text);
        // Raises the flag at the first step after "PNAM! Two" was carried out, so program 2 has
        // its name but not yet all its keys.
        window->onStep = [this, slot](int) {
            if (Commands(slot).contains(QStringLiteral("PNAM! Two")))
                appState().intProgressCancel = -1;
        };
        EXPECT_EQ(fkt_DataUploadDevice(slot, file, kTrue, 1, 1), -10);
        window->onStep = nullptr;
        ASSERT_FALSE(ui->boxes.isEmpty());
        EXPECT_EQ(ui->boxes.last().text, summary);
        EXPECT_EQ(ui->boxes.last().caption, Text(7580));
        for (const RecordingUiServices::Box& box : ui->boxes)
            EXPECT_NE(box.caption, Text(7330));
        EXPECT_EQ(Commands(slot).last(), QStringLiteral("MEFR! 1"));
    }
    // The link lost in program 2: the list of the progress window says it, and the PLC log.
    {
        // The station has the same name as in the first part, so that the one summary fits both;
        // address and serial number differ.
        const int16_t slot = AddUdpStation(QStringLiteral("127.0.0.50"), QStringLiteral("20240050"),
                                           QStringLiteral("Target"), PanelStation);
        // BDEX stands only in program 2 of this file, so the link fails there and nowhere else.
        Station(slot)->faults().add(FaultRule(FaultKind::NoAnswer, "BDEX! mm"));
        const QString file = Written(QStringLiteral("lost.txt"), text);
        window->messageText.clear();
        const LogCapture log("tormelle.plc");
        EXPECT_EQ(fkt_DataUploadDevice(slot, file, kFalse, 1, 1), -11);
        EXPECT_TRUE(window->messageText.contains(summary)) << window->messageText.toStdString();
        // The log is expected to hold the summary on one line, with blanks in place of its line
        // breaks.
        QString oneLine = summary;
        oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        EXPECT_EQ(log.lines().filter(oneLine.simplified()).size(), 1) << qPrintable(log.lines().join(QLatin1Char('\n')));
    }
}
