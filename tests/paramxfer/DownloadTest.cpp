// The download of a whole instrument into a parameter backup file, against simulated UDP stations:
// the file key by key, its sections and their order, the value forms, the checksum, and the endings
// (complete, link failure, cancel, run-time error).

#include "TransferTestSupport.h"
#include "common/TestSupport.h"

#include "link/CommContext.h"
#include "link/modCurveCodec.h"
#include "link/modSerialSps.h"
#include "paramxfer/modBackupFile.h"
#include "paramxfer/modDownload.h"
#include "paramxfer/modTransferProgress.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/ProgramModel.h"
#include "settings/modChecksum.h"
#include "settings/modPassword.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

const QString kIp = QStringLiteral("127.0.0.2");
const QString kSerial = QStringLiteral("20240001");

/// Ethernet and Profibus fitted, with operating panel, strain gauge.
void RichStation(sim::StationConfig& c) { c.torm = {0, kTormP2Ethernet | kTormP2Profibus, 12, 1, 0, 0, 0}; }

/// The commands that follow the first one that starts with `prefix` (the command itself excluded).
QStringList After(const QStringList& commands, const QString& prefix)
{
    // The scan runs from the end, so when a command was sent several times the result is what
    // followed its latest occurrence. That matters for queries repeated in each program, such as
    // "YDMS?".
    for (qsizetype i = commands.size() - 1; i >= 0; --i)
        if (commands[i].startsWith(prefix))
            return commands.mid(i + 1);
    // No match gives an empty list, the same result as a match on the very last command. A caller
    // that compares with a non-empty list fails in both cases.
    return {};
}

}  // namespace

// Fixture for the download tests. Each test sets up a station, runs fkt_DataDownloadDevice on its
// slot, and then judges the file on disk, the commands the station executed, and the recorded
// window and message boxes.
class Download : public TransferTest {
protected:
    // Adds the richly fitted station and returns its slot, which the download and the station
    // lookups take. `more` runs after RichStation, so it can override the fittings as well as add
    // settings such as the active program.
    int16_t Rich(const std::function<void(sim::StationConfig&)>& more = {})
    {
        return AddUdpStation(kIp, kSerial, QStringLiteral("Press"), [&](sim::StationConfig& c) {
            RichStation(c);
            if (more)
                more(c);
        });
    }
    // Reads the file from disk on each call. Tests keep the returned list in a local variable for
    // as long as they use pointers that FindSection gave them.
    QList<IniSection> FileSections(const QString& path) { return ReadIniSections(readFile(path)); }
};

TEST_F(Download, RichStationGivesEverySectionInOrderWithAValidChecksum)
{
    // Program 3 is neither the first nor the last one read, so the "PRNR! 3" at the end can only
    // come from remembering the program that was active at the start.
    const int16_t slot = Rich([](sim::StationConfig& c) { c.program = 3; });
    // Only program 2 gets an envelope. Program 1 is the counterpart further down, where the table
    // keys have to be missing.
    Station(slot)->setEnvelope(2, 600);
    const QString file = ParamPath(QStringLiteral("rich.txt"));

    EXPECT_EQ(fkt_DataDownloadDevice(slot, file, 1, 1), 1);

    const QByteArray bytes = readFile(file);
    EXPECT_FALSE(bytes.isEmpty());
    // A finished run leaves only the final name behind. The tests that end early find their
    // partial data under this second name instead.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".incomplete")));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << "every line ends with CR LF";
    const QList<IniSection> sections = ReadIniSections(bytes);
    EXPECT_EQ(SectionNames(sections),
              (QStringList{"COMMON", "ETHERNET", "PROFIBUS", "PROGRAM0", "PROGRAM1", "PROGRAM2", "PROGRAM3", "PROGRAM4",
                           "PROGRAM5", "PROGRAM6", "PROGRAM7", "SECURITY32"}));
    const IniSection* common = FindSection(sections, QStringLiteral("COMMON"));
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->keyNames(),
              (QStringList{"SOURCE", "SERN", "DATE", "PROGRAM_VERSION", "CLIN", "FRBD", "STAN", "ACTIVE_PRGN", "INFO",
                           "TORM", "MPAS", "UPAS", "PASP", "ZUGR_GRUND", "ZUGR_MESSP", "ZUGR_STARE", "ZUGR_KANAL",
                           "ZUGR_MESSV", "ZUGR_BEWER", "ZUGR_SCHAL", "ZUGR_EINRI", "LCDK", "MENU", "SPRA", "INGR",
                           "NIOA"}))
        << "the panel keys follow TORM although ETHERNET was written between them";
    EXPECT_EQ(common->value(QStringLiteral("SERN")), kSerial);
    EXPECT_EQ(common->value(QStringLiteral("ACTIVE_PRGN")), QStringLiteral("3"));
    // An empty or damaged entry would pass this check too, so the next one reads the password back
    // from the file and expects the original text.
    EXPECT_NE(common->value(QStringLiteral("MPAS")), QStringLiteral("1234")) << "the password is not in plain";
    EXPECT_EQ(fkt_GetParameterPassword(QStringLiteral("COMMON"), QStringLiteral("MPAS"), QString(), file),
              QStringLiteral("1234"));
    EXPECT_EQ(FindSection(sections, QStringLiteral("ETHERNET"))->keyNames(),
              (QStringList{"HOST", "IPEX", "IPVE", "COMM", "MACA"}));
    EXPECT_EQ(FindSection(sections, QStringLiteral("PROFIBUS"))->keyNames(), (QStringList{"PBAD", "PBIN", "PBUE"}));
    EXPECT_EQ(fkt_ToolsControlChecksumOK(file), kChecksumValid);
    const IniSection* security = FindSection(sections, QStringLiteral("SECURITY32"));
    // Computes the checksum again from the bytes read from disk and compares it with the decimal
    // number stored under Value, so the result does not rest on the file check alone.
    EXPECT_EQ(security->value(QStringLiteral("Value")).toInt(), ChecksumCrc16(ChecksumCoveredBytes(bytes)));

    // The tables of program 2 in pieces of 500 characters, joined back to what the station holds.
    const IniSection* program2 = FindSection(sections, QStringLiteral("PROGRAM2"));
    ASSERT_NE(program2, nullptr);
    EXPECT_EQ(program2->value(QStringLiteral("KXWE1")).size(), 500);
    // The file holds numbered keys such as KXWE1, while the lookup asks for KXWE without a number.
    // It has to return the pieces joined in order, equal to the station's whole table.
    for (const char* table : {"KXWE", "KYTR", "KYMI", "KYMA", "KYWE", "KYSU"})
        EXPECT_EQ(fkt_SystemGetPrivateProfileString(QStringLiteral("PROGRAM2"), QString::fromLatin1(table), QString(), file),
                  QString::fromLatin1(Station(slot)->parameter(2, table)))
            << table;
    EXPECT_FALSE(FindSection(sections, QStringLiteral("PROGRAM1"))->has(QStringLiteral("KXWE1")))
        << "without an envelope no table is stored";

    // The instrument is left as it was found, and the completion is reported.
    const QStringList commands = Commands(slot);
    // Switching MEFR to 0 has to come before the first query, and the matching "MEFR! 1" has to be
    // the last command of the run.
    EXPECT_EQ(commands.first(), QStringLiteral("MEFR! 0"));
    // The order of restoring counts: first the program found at the start, then the menu, and the
    // measurement only after both.
    EXPECT_EQ(commands.mid(commands.size() - 3),
              (QStringList{"PRNR! 3", "MENU! M1", "MEFR! 1"}));
    EXPECT_EQ(Station(slot)->program(), 3);
    EXPECT_EQ(Station(slot)->parameter("MEFR"), QByteArray("1"));
    EXPECT_FALSE(window->loaded);
    EXPECT_EQ(window->barMaximum, 760);
    // The run may take fewer steps than the bar allows, but going past the maximum would be an
    // error.
    EXPECT_LE(window->steps, 760);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(7328));
    EXPECT_EQ(ui->boxes[0].text, Text(7328) + QLatin1Char(' ') + Text(7329));
    EXPECT_EQ(commContext().intMultiAnswerOk, 0);
    // The model keeps the windows and the scaling of the last program read.
    EXPECT_FLOAT_EQ(programModel().SCAL4, 250.0F);
    EXPECT_EQ(programModel().Windows[0].FTYP, QStringLiteral("AUS"));
}

TEST_F(Download, ValuesTakeTheirForms)
{
    const int16_t slot = Rich();
    sim::InstrumentStation* s = Station(slot);
    // A key in the station's own spelling and the raw answer it will give. Window keys carry a
    // space here, as in "FTYP 1", whereas the file writes them as FTYP1.
    struct Setting {
        const char* key;
        const char* value;
    };
    // The answers are chosen to force a change on the way to the file: empty values, units after a
    // number, too many decimals, a surplus field, and one window for each of the types ONLINE,
    // BLOCK and DURCH.
    const Setting settings[] = {
        {"SKAX", ""},
        {"BZUG", "ABSOLUT"},
        {"STWX", ""},
        {"SCAL", "12.3456,1234.5,0.5,-3"},
        {"SCHA", "Y,12.5 kN,ABS,extra"},
        {"RAST", "0.015 s"},
        {"FTYP 1", "ONLINE"},
        {"FGRZ 1", "1,2,3,4"},
        {"FTRE 1", "1,2"},
        {"FTYP 2", "BLOCK"},
        {"FTRE 2", "10.000,20.000"},
        {"FTYP 3", "DURCH"},
        {"YDMS", "1,2.5 V,2.123456,100,150"},
        {"XNOR", "1,10 V"},
    };
    for (const Setting& setting : settings)
        s->setParameter(0, setting.key, setting.value);
    // Program 1 is used for the empty name so that PROGRAM0 can still be checked for its PNAM key.
    s->setParameter(1, "PNAM", "");

    ASSERT_EQ(fkt_DataDownloadDevice(slot, ParamPath(QStringLiteral("forms.txt")), 1, 1), 1);
    const QList<IniSection> sections = FileSections(ParamPath(QStringLiteral("forms.txt")));
    const IniSection* p0 = FindSection(sections, QStringLiteral("PROGRAM0"));
    ASSERT_NE(p0, nullptr);
    struct Expected {
        const char* key;
        const char* value;  ///< nullptr: the key is absent
    };
    // Numbers are cut, not rounded, and larger ones keep fewer decimals: 12.3456 gives 12.34 and
    // 1234.5 gives 1234, while 0.5 is filled up to 0.500. An empty SKAX becomes 0, but an empty
    // STWX drops its key. SCHA loses the unit and the fourth field. The single answer "1,2.5
    // V,2.123456,100,150" for YDMS is spread over five keys, the rating cut to 2.123. BLOCK writes
    // only FEIN2, DURCH writes both FEIN3 and FAUS3, and ONLINE writes neither.
    const Expected expected[] = {
        {"SKAX", "0"},
        {"BZUG", "ABS"},
        {"STWX", nullptr},
        {"SCAL", "12.34,1234,0.500,-3.000"},
        {"SCHA", "Y,12.5,ABS"},
        {"RAST", "0.015"},
        {"MERG", "0,0"},
        {"FTYP1", "ONLINE"},
        {"FEIN1", nullptr},
        {"FAUS1", nullptr},
        {"FGRZ1", "1.000,2.000,3.000,4.000"},
        {"FTRE1", nullptr},
        {"FEIN2", "LINKS"},
        {"FAUS2", nullptr},
        {"FTRE2", "10.00,20.00"},
        {"FEIN3", "LINKS"},
        {"FAUS3", "RECHTS"},
        {"YDMS_STATE", "1"},
        {"YDMS_EXCITATION", "2.5"},
        {"YDMS_RATING", "2.123"},
        {"YDMS_END", "100.0"},
        {"YDMS_USE", "150.0"},
        {"XNOR_STATE", "1"},
        {"XNOR_VOLT", "10"},
        {"HCNT", "0"},
        {"TSTX", "0"},
        {"YPIE", nullptr},
        {"TRAX", nullptr},
        {"MFRE_MESS8", "1"},
    };
    // An absent key is tested with has(), because comparing its value could not tell a missing key
    // from an empty one.
    for (const Expected& e : expected) {
        if (e.value)
            EXPECT_EQ(p0->value(QString::fromLatin1(e.key)), QString::fromLatin1(e.value)) << e.key;
        else
            EXPECT_FALSE(p0->has(QString::fromLatin1(e.key))) << e.key;
    }
    EXPECT_EQ(p0->keyNames().mid(0, 3), (QStringList{"PNAM", "SOURCE", "DATE"}));
    EXPECT_FALSE(FindSection(sections, QStringLiteral("PROGRAM1"))->has(QStringLiteral("PNAM")))
        << "an empty name is left out, the program is not";
    // Without envelope tables the counters are not asked.
    for (const QString& c : Commands(slot))
        EXPECT_FALSE(c.startsWith(QLatin1String("HCNT")) || c.startsWith(QLatin1String("TSTX"))) << qPrintable(c);
}

TEST_F(Download, UnnamedProgramsAreSkippedByTheirOwnNumberWithNonameZero)
{
    const int16_t slot = Rich();
    // With this setting at 0, programs that carry only a placeholder name are left out of the
    // file. It has to be set before the download starts.
    appSettings().bytNoname = 0;
    sim::InstrumentStation* s = Station(slot);
    // The same name is given to programs 4 and 5. It is a placeholder only where its number equals
    // the program's own, so 4 is kept and 5 is skipped; the dashes make 6 count as unnamed as
    // well.
    s->setParameter(4, "PNAM", "Programm5");
    s->setParameter(5, "PNAM", "Programm5");
    s->setParameter(6, "PNAM", "---------");
    ASSERT_EQ(fkt_DataDownloadDevice(slot, ParamPath(QStringLiteral("noname.txt")), 1, 1), 1);
    const QStringList names = SectionNames(FileSections(ParamPath(QStringLiteral("noname.txt"))));
    EXPECT_TRUE(names.contains(QStringLiteral("PROGRAM4")));
    EXPECT_FALSE(names.contains(QStringLiteral("PROGRAM5")));
    EXPECT_FALSE(names.contains(QStringLiteral("PROGRAM6")));
    // Program 7 comes after two skipped ones and shows that a skip does not end the loop.
    EXPECT_TRUE(names.contains(QStringLiteral("PROGRAM7")));
    EXPECT_TRUE(Commands(slot).contains(QStringLiteral("PRNR! 5"))) << "every program is switched to";
}

TEST_F(Download, OlderFirmwareTablesAreConvertedAndTheNoticeComesOncePerInstrument)
{
    const int16_t slot = AddUdpStation(kIp, kSerial, QStringLiteral("Old"), [](sim::StationConfig& c) {
        c.version = QStringLiteral("200304");
        c.torm = {0, 0, 12, 1, 0, 0, 0};
    });
    // Two programs with an envelope give the notice two occasions to appear, which is what makes
    // the count of one further down meaningful.
    Station(slot)->setEnvelope(1, 40);
    Station(slot)->setEnvelope(2, 30);
    const QString file = ParamPath(QStringLiteral("old.txt"));
    ASSERT_EQ(fkt_DataDownloadDevice(slot, file, 1, 1), 1);

    const QList<IniSection> sections = FileSections(file);
    // Neither Ethernet nor Profibus is fitted here, so PROGRAM0 follows COMMON directly.
    EXPECT_EQ(SectionNames(sections).mid(0, 2), (QStringList{"COMMON", "PROGRAM0"}));
    const IniSection* p1 = FindSection(sections, QStringLiteral("PROGRAM1"));
    ASSERT_NE(p1, nullptr);
    // These tables fit into their first piece, so the key ending in 1 can be compared with the
    // whole table. The keys and values are in the newer form although the station was asked with
    // "RXWE?".
    for (const char* table : {"KXWE", "KYTR", "KYMI", "KYMA"})
        EXPECT_EQ(p1->value(QString::fromLatin1(table) + QLatin1Char('1')),
                  QString::fromLatin1(Station(slot)->parameter(1, table)))
            << table;
    EXPECT_FALSE(p1->has(QStringLiteral("KYWE1")));
    EXPECT_FALSE(p1->has(QStringLiteral("KYSU1")));
    EXPECT_TRUE(Commands(slot).contains(QStringLiteral("RXWE?")));
    EXPECT_FALSE(Commands(slot).contains(QStringLiteral("KXWE?")));
    EXPECT_EQ(BoxCaptions().count(Text(7914)), 1);
    // The notice is the first box of the run, ahead of the completion message.
    EXPECT_EQ(ui->boxes[0].text, TextWith(7913, appPaths().strDeviceKind));
}

TEST_F(Download, FirmwareBeforeTheEnvelopeHasNoEnvelopeBlockWindowCountersOrTrend)
{
    const int16_t slot = AddUdpStation(kIp, kSerial, QStringLiteral("Older"), [](sim::StationConfig& c) {
        // One step below the version used in the previous test, which still stores envelope
        // tables. The two tests together pin the boundary between 200303 and 200304.
        c.version = QStringLiteral("200303");
        c.torm = {0, 0, 12, 1, 0, 0, 0};
    });
    // Window 1 gets a type and trend values, so that a missing FTRE1 comes from the firmware
    // version and not from an empty answer.
    Station(slot)->setParameter(0, "FTYP 1", "ONLINE");
    Station(slot)->setParameter(0, "FTRE 1", "10.000,20.000");
    const QString file = ParamPath(QStringLiteral("older.txt"));
    ASSERT_EQ(fkt_DataDownloadDevice(slot, file, 1, 1), 1);
    const QList<IniSection> sections = FileSections(file);
    const IniSection* p0 = FindSection(sections, QStringLiteral("PROGRAM0"));
    ASSERT_NE(p0, nullptr);
    for (const char* key : {"CLIN", "HEBE", "HSTA", "RANZ", "FCNT", "FSTX", "FTRE1", "RBFU"})
        EXPECT_FALSE(p0->has(QString::fromLatin1(key))) << key;
    // The window itself is still stored; only the keys listed above depend on the newer firmware.
    EXPECT_TRUE(p0->has(QStringLiteral("FGRZ1")));
}

TEST_F(Download, AnUnansweredQueryStopsAndKeepsWhatWasRead)
{
    const int16_t slot = Rich();
    FaultRule rule(FaultKind::NoAnswer, "MFKT?");
    // The first three matching queries are answered. "MFKT?" is asked once per program, so
    // programs 0, 1 and 2 pass and the fourth query, in program 3, gets no answer.
    rule.skip = 3;
    Station(slot)->faults().add(rule);
    const QString file = ParamPath(QStringLiteral("older backup.txt"));
    // A backup already exists under the target name. A failed run must not touch it, which is why
    // the new data goes to the ".incomplete" file until the run is complete.
    QFile older(file);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("[COMMON]\r\nSOURCE=0\r\n");
    older.close();
    // The run holds the PLC's instrument commands back while it talks to the instrument, but not while
    // the link's report of the time-out waits for the user.
    bool heldAtEveryStep = true;
    // The result is accumulated with &&, so a single step without the hold leaves it false for
    // good.
    window->onStep = [&](int) { heldAtEveryStep = heldAtEveryStep && fkt_SpsLinkInUse(); };
    // One entry is added per message box, so comparing the whole list checks the number of boxes
    // as well as the state at each.
    QList<bool> heldAtBox;
    ui->onMsgBox = [&](const RecordingUiServices::Box&) { heldAtBox << fkt_SpsLinkInUse(); };

    // The code -11 stands for the lost link, as distinct from -10 after a cancel and -1 after a
    // run-time error.
    EXPECT_EQ(fkt_DataDownloadDevice(slot, file, 1, 1), -11);

    EXPECT_TRUE(heldAtEveryStep);
    EXPECT_EQ(heldAtBox, QList<bool>{false}) << "one time-out report, the PLC let through";
    EXPECT_FALSE(fkt_SpsLinkInUse()) << "the run ended its hold";

    EXPECT_EQ(readFile(file), QByteArray("[COMMON]\r\nSOURCE=0\r\n")) << "the older file stays as it was";
    const QList<IniSection> partial = FileSections(file + QStringLiteral(".incomplete"));
    EXPECT_EQ(SectionNames(partial), (QStringList{"COMMON", "ETHERNET", "PROFIBUS", "PROGRAM0", "PROGRAM1", "PROGRAM2",
                                                  "PROGRAM3"}));
    // AUSC was read before the failing query. The partial file therefore reaches right up to the
    // failure, inside an unfinished section.
    const IniSection* p3 = FindSection(partial, QStringLiteral("PROGRAM3"));
    EXPECT_TRUE(p3->has(QStringLiteral("AUSC")));
    EXPECT_FALSE(p3->has(QStringLiteral("MFKT")));
    // The unanswered query never reaches the station's execution; nothing follows it on the line.
    EXPECT_EQ(Commands(slot).last(), QStringLiteral("SCAL?"));
    const QList<QByteArray> received = simulator.frames().frames(sim::FrameRecord::Received);
    ASSERT_FALSE(received.isEmpty());
    EXPECT_TRUE(received.last().contains("MFKT?")) << "nothing is sent after the failure";
    EXPECT_TRUE(window->loaded) << "the window stays as the error report";
    EXPECT_TRUE(window->errorReport);
    // One line break means one reported line; the failure must not be listed a second time.
    EXPECT_EQ(window->messageText.count(QStringLiteral("\r\n")), 1);
    EXPECT_TRUE(window->messageText.startsWith(TextWith(7916, QStringLiteral("Press"), QStringLiteral("3"))));
    EXPECT_FALSE(BoxCaptions().contains(Text(7328))) << "no completion message";
}

TEST_F(Download, ATimeOutOnTheProgramSelectionNamesTheProgramBeingSelected)
{
    const int16_t slot = Rich();
    // The fault hits the selection command, not a query. The last program read completely is 2,
    // yet the message has to name 3.
    Station(slot)->faults().add(FaultRule(FaultKind::NoAnswer, "PRNR! 3"));
    EXPECT_EQ(fkt_DataDownloadDevice(slot, ParamPath(QStringLiteral("selection.txt")), 1, 1), -11);
    ASSERT_TRUE(window->loaded);
    // Whether the instrument took "PRNR! 3" before the answer was lost is unknown: it may be on 3.
    EXPECT_TRUE(window->messageText.startsWith(TextWith(7916, QStringLiteral("Press"), QStringLiteral("3"))))
        << window->messageText.toStdString();
}

// One parameter set: `name` becomes the test's suffix, `tormP2` goes in as the second TORM number
// and decides whether there is a panel, and `tail` lists the commands that must end the run.
struct CancelCase {
    const char* name;
    int tormP2;
    QStringList tail;
};

class DownloadCancel : public Download, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(DownloadCancel, CancelDuringAProgramRestoresTheInstrument)
{
    const CancelCase& c = GetParam();
    const int16_t slot = AddUdpStation(kIp, kSerial, QStringLiteral("Press"),
                                       [&](sim::StationConfig& config) { config.torm = {0, c.tormP2, 12, 1, 0, 0, 0}; });
    // The hook runs at each progress step and sets the cancel flag once the item text names
    // program 5. The download is therefore interrupted in the middle of the programs, with the
    // active program already known.
    window->onStep = [](int) {
        if (transferProgressState().varTransferItem.endsWith(QStringLiteral("Program 5")))
            appState().intProgressCancel = -1;
    };
    const QString file = ParamPath(QStringLiteral("cancelled.txt"));
    EXPECT_EQ(fkt_DataDownloadDevice(slot, file, 1, 1), -10);
    const QStringList after = After(Commands(slot), QStringLiteral("PRNR! 5"));
    // Only the end of the list is compared, since queries for program 5 may still lie between its
    // selection and the restoring commands.
    EXPECT_EQ(after.mid(after.size() - c.tail.size()), c.tail);
    EXPECT_EQ(Station(slot)->program(), 1);
    EXPECT_EQ(Station(slot)->parameter("MEFR"), QByteArray("1"));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(file + QStringLiteral(".incomplete")));
    // A partial file carries no checksum section, so it cannot pass for a complete backup.
    EXPECT_FALSE(readFile(file + QStringLiteral(".incomplete")).contains("SECURITY32"));
    EXPECT_FALSE(window->loaded);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Without a panel there is no menu to restore, so "MENU! M1" is missing from the second tail. The
// names hold letters only, because GoogleTest does not accept spaces or punctuation in them.
INSTANTIATE_TEST_SUITE_P(Panels, DownloadCancel,
                         ::testing::Values(CancelCase{"WithPanel", kTormP2Ethernet, {"PRNR! 1", "MENU! M1", "MEFR! 1"}},
                                           CancelCase{"WithoutPanel", kTormP2Ethernet | kTormP2Blackbox,
                                                      {"PRNR! 1", "MEFR! 1"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Download, ACancelBeforeTheActiveProgramIsKnownStillSwitchesTheMeasurementBackOn)
{
    const int16_t slot = Rich();
    window->onStep = [](int steps) {
        // Step 2 falls before the query for the active program. There is nothing to go back to
        // yet, so the expected commands contain neither "PRNR!" nor "MENU!", but the measurement
        // still has to be switched on again.
        if (steps == 2)
            appState().intProgressCancel = -1;
    };
    EXPECT_EQ(fkt_DataDownloadDevice(slot, ParamPath(QStringLiteral("early.txt")), 1, 1), -10);
    EXPECT_EQ(Commands(slot), (QStringList{"MEFR! 0", "CLIN?", "FRBD?", "MEFR! 1"}));
}

TEST_F(Download, ARunTimeErrorIsReportedAndTheInstrumentRestored)
{
    const int16_t slot = Rich();
    // An empty YDMS answer cannot be split into its numbers and raises the type mismatch. It is
    // set in program 2, so two programs are already read when the error occurs.
    Station(slot)->setParameter(2, "YDMS", "");
    const QString file = ParamPath(QStringLiteral("error.txt"));
    EXPECT_EQ(fkt_DataDownloadDevice(slot, file, 1, 1), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains(RuntimeErrorDescription(kErrTypeMismatch))) << qPrintable(ui->boxes[0].text);
    EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("fkt_DataDownloadDevice")));
    // The error number has to survive the restoring commands that are sent after the error.
    EXPECT_EQ(errorInfo().lngErrNumber, kErrTypeMismatch);
    // Programs 0 and 1 were asked for YDMS too; After() takes the latest query, the one in program
    // 2. Nothing but the restoring commands may follow it.
    EXPECT_EQ(After(Commands(slot), QStringLiteral("YDMS?")), (QStringList{"PRNR! 1", "MENU! M1", "MEFR! 1"}));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(file + QStringLiteral(".incomplete")));
}

TEST_F(Download, ARefusedQueryIsListedAndTheRunGoesOn)
{
    const int16_t slot = Rich();
    // A refusal is still an answer. Unlike a time-out it costs only the one key, and the run ends
    // with 1 and a valid checksum.
    Station(slot)->faults().add(FaultRule(FaultKind::Refuse, "LCDK?"));
    const QString file = ParamPath(QStringLiteral("refused.txt"));
    EXPECT_EQ(fkt_DataDownloadDevice(slot, file, 1, 1), 1);
    EXPECT_EQ(fkt_ToolsControlChecksumOK(file), kChecksumValid);
    const QList<IniSection> sections = FileSections(file);
    EXPECT_FALSE(FindSection(sections, QStringLiteral("COMMON"))->has(QStringLiteral("LCDK")));
    // The whole text is compared: one heading line for the station, then one line for each refused
    // query.
    EXPECT_EQ(window->messageText,
              QStringLiteral("Station Press ") + Text(8097) + QStringLiteral("\r\n - \"LCDK?\"\r\n"));
    EXPECT_TRUE(window->loaded);
    EXPECT_TRUE(window->errorReport);
    EXPECT_TRUE(ui->boxes.isEmpty()) << "no completion message over a window with messages";
}

TEST_F(Download, APortThatCannotBePreparedEndsBeforeAnything)
{
    const int16_t slot = Rich();
    appSettings().intPort = 15;
    // The path lies below the test's own temporary folder and does not exist, so preparing the
    // port fails on any machine.
    appSettings().arrComPorts[15] = tempRoot() + QStringLiteral("/no such port");
    EXPECT_NE(fkt_DataDownloadDevice(slot, ParamPath(QStringLiteral("none.txt")), 1, 1), 1);
    EXPECT_TRUE(Commands(slot).isEmpty());
    // The progress window must not even have been opened, which shows that the port is prepared
    // first.
    EXPECT_EQ(window->opens, 0);
}

TEST_F(Download, ABackupOntoAFullDiskNamesTheFolderAndWhyAndKeepsTheOldFile)
{
    const int16_t slot = Rich();
    const QString file = ParamPath(QStringLiteral("full.txt"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[COMMON]\r\nSOURCE=0\r\n");
    old.close();
    // Clears earlier messages, so that the last box examined below belongs to this download.
    ui->boxes.clear();
    {
        // The limit of 1024 bytes stands in for the full disk. It is confined to this block so
        // that it no longer applies when the results are checked, and the test is skipped where no
        // limit can be set.
        test::FileSizeLimit limit(1024);
        if (!limit.active())
            GTEST_SKIP() << "no file size limit on this system";
        EXPECT_NE(fkt_DataDownloadDevice(slot, file, 1, 1), 1);
    }
    ASSERT_FALSE(ui->boxes.isEmpty());
    const QString text = ui->boxes.last().text;
    // The message shows the folder in the platform's own notation, so the expected path is
    // converted before the comparison.
    const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    EXPECT_TRUE(text.contains(TextWith(9810, folder) + QLatin1Char(' ') + Text(9811))) << text.toStdString();
    EXPECT_EQ(readFile(file), QByteArray("[COMMON]\r\nSOURCE=0\r\n"));
}
