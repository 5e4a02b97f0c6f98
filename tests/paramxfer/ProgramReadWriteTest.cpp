// One measurement program read from a simulated station or from a file into the program model,
// saved as a program file and written into a station: the queries and commands in their order and
// by firmware, the file's keys and conditions, the round trip station - file - station, rescaled
// envelope tables, supplementing a backup, cancel and a station that stops answering, bad files.

#include "TransferTestSupport.h"
#include "common/TestSupport.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "paramxfer/modDownload.h"
#include "paramxfer/modProgramFile.h"
#include "paramxfer/modProgramTransfer.h"
#include "paramxfer/modProgramRead.h"
#include "paramxfer/modProgramWrite.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modChecksum.h"
#include "settings/modProfile.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

// Two loopback addresses, so that a test can run two stations side by side.
const QString kIpA = QStringLiteral("127.0.0.2");
const QString kIpB = QStringLiteral("127.0.0.3");

/// Operating panel and transmitter feed, strain gauge.
void FullStation(sim::StationConfig& c) { c.torm = {0, kTormP2TransmitterFeed, 12, 1, 0, 0, 0}; }

/// The queries (texts with "?") among the exchanges.
QStringList Queries(const QStringList& exchanges)
{
    QStringList out;
    for (const QString& c : exchanges)
        if (c.contains(QLatin1Char('?')))
            out << c;
    return out;
}

QString Written(const QString& path, const QByteArray& bytes)
{
    // Opening for writing empties an existing file, so tests reuse one name for many cases. The
    // bytes go out unchanged, line ends and NUL characters included, and the path is returned so
    // that the call can stand inside ReadFile().
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

/// The key lines of one section without SOURCE and DATE.
QList<QPair<QString, QString>> Comparable(const QString& file, const QString& section)
{
    const IniSection* s = nullptr;
    // The section pointer points into this list, so the list has to live until the keys are
    // copied. A section that is not found gives an empty list, which callers must rule out before
    // they compare two results.
    const QList<IniSection> sections = ReadIniSections(readFile(file));
    s = FindSection(sections, section);
    if (!s)
        return {};
    QList<QPair<QString, QString>> keys;
    for (const auto& k : s->keys)
        if (k.first != QLatin1String("SOURCE") && k.first != QLatin1String("DATE"))
            keys << k;
    return keys;
}

}  // namespace

// Fixture for tests that move one program between station, file and model. The functions under
// test take much of their input from global records, such as the current device, the program model
// and the parameter file's name; the helpers below set these before each call and cut out the
// commands which that call caused.
class ProgramReadWrite : public TransferTest {
protected:
    // The records and editor hooks are global, so they are reset before each test; otherwise a
    // program, an envelope or a hook from an earlier test would still be in force. With the hooks
    // reset, a read that succeeds ends in the "not available" message instead of an editor.
    void SetUp() override
    {
        TransferTest::SetUp();
        resetMeasCycleData();
        resetEnvelopeEditState();
        resetEditorChanges();
        resetProgramTransferSeams();
        // The reset before a program is written is the station's default; these tests see the
        // written commands alone.
        sub_RegistrySaveSetting(QStringLiteral("UploadResetProgramBefore"), QStringLiteral("0"));
    }

    // Adds the first station and returns its slot. The caller's changes run after FullStation(),
    // so they can override the panel, feed and sensor set there.
    int16_t Station1(const std::function<void(sim::StationConfig&)>& more = {})
    {
        return AddUdpStation(kIpA, QStringLiteral("20240001"), QStringLiteral("S1"), [&](sim::StationConfig& c) {
            FullStation(c);
            if (more)
                more(c);
        });
    }

    /// Reads program `program` of the slot; the exchanges it made go to `exchanges`.
    int16_t Read(int16_t slot, int16_t program, QStringList* exchanges = nullptr)
    {
        // The station's command log grows over the whole test. Its size before the call marks
        // where this call's commands begin, so mid(before) leaves out those of earlier reads and
        // writes.
        const qsizetype before = Commands(slot).size();
        commContext().intCurrentDevice = slot;
        programModel().intSource = slot;
        int16_t source = slot;
        const int16_t result = fkt_DataReadProgram(source, program);
        if (exchanges)
            *exchanges = Commands(slot).mid(before);
        return result;
    }

    // Writes whatever the program model holds at the moment, so a read or a file load normally
    // comes first. The target program number is independent of the one that was read. The commands
    // are cut out of the log in the same way as in Read().
    int16_t Write(int16_t slot, int16_t program, QStringList* commands = nullptr)
    {
        const qsizetype before = Commands(slot).size();
        commContext().intCurrentDevice = slot;
        int16_t s = slot;
        const int16_t result = fkt_DataWriteProgram(s, program);
        if (commands)
            *commands = Commands(slot).mid(before);
        return result;
    }

    // For a file the path travels through the application settings and the source is the code
    // kSourceFile instead of a slot. Returns 1 when the program was read, like Read().
    int16_t ReadFile(const QString& file, int16_t program)
    {
        appSettings().strParamFile = file;
        int16_t source = kSourceFile;
        programModel().intSource = source;
        return fkt_DataReadProgram(source, program);
    }

    // Saves the program in the model under the number the model carries, which becomes the section
    // name. The path comes back even when the save fails; the failure is then recorded by the
    // check here.
    QString Save(const QString& name)
    {
        QString path = ParamPath(name);
        EXPECT_EQ(fkt_FileSaveProgramFromDialog(path), 1);
        return path;
    }

    // Tells whether a read got as far as opening the editor, since without an editor hook that
    // step shows this message. It looks through every box collected so far, so a test that reads
    // more than once clears ui->boxes before it relies on the answer.
    bool NotAvailableShown() const
    {
        for (const auto& box : ui->boxes)
            if (box.text == TextWith(9590, fkt_SystemGetText(3157)))
                return true;
        return false;
    }
};

// Checks which curve tables a read asks for and how often it selects the program, for four pairs
// of firmware and compression setting.
TEST_F(ProgramReadWrite, ReadingAStationAsksByFirmwareAndCompression)
{
    struct Case {
        const char* firmware;
        int compress;
        bool compressed;
        int selections;
    };
    // Compressed tables need both the setting and a firmware that has them: 200401 with the
    // setting on gets them, 200304 with the setting on and 201203 with it off do not. The last
    // number counts the "PRNR! 2" commands: one for 201203, two for the two older versions.
    const Case cases[] = {{"201203", 1, true, 1}, {"200401", 1, true, 2}, {"200304", 1, false, 2}, {"201203", 0, false, 1}};
    int i = 0;
    for (const Case& c : cases) {
        // Stations of earlier cases are still there, so each case takes its own address, serial
        // number and name from the counter.
        const QString ip = QStringLiteral("127.0.0.%1").arg(2 + i);
        const int16_t slot = AddUdpStation(ip, QStringLiteral("2024010%1").arg(i), QStringLiteral("F%1").arg(i),
                                           [&](sim::StationConfig& cfg) {
                                               FullStation(cfg);
                                               cfg.version = QString::fromLatin1(c.firmware);
                                           });
        ++i;
        // Program 2 gets an envelope of 30 points, so that the read has tables to ask for. The
        // same 30 must come back as the point count and as the upper bound of the tolerance bands.
        Station(slot)->setEnvelope(2, 30);
        appSettings().bytComprimizeCurve = static_cast<uint8_t>(c.compress);
        QStringList exchanges;
        EXPECT_EQ(Read(slot, 2, &exchanges), 1) << c.firmware;
        EXPECT_EQ(exchanges.first(), QStringLiteral("MEFR! 0"));
        EXPECT_EQ(Starting(exchanges, QStringLiteral("PRNR! 2")).size(), c.selections) << c.firmware;
        EXPECT_EQ(exchanges.last(), QStringLiteral("MEFR! 1"));
        const QStringList queries = Queries(exchanges);
        // The compressed form has one table more, KYSU. That is why intHkSumsValid becomes -1 with
        // it and stays 0 with the uncompressed tables.
        const QStringList tables = c.compressed
                                       ? QStringList{"KXWE?", "KYWE?", "KYTR?", "KYMI?", "KYMA?", "KYSU?"}
                                       : QStringList{"RXWE?", "RYWE?", "RYTR?", "RYMI?", "RYMA?"};
        // Finds the first table query and compares the run from there, so order and completeness
        // are checked in one step. RANZ? has to stand directly before it, as the number of points
        // must be known before the tables are read.
        const qsizetype first = queries.indexOf(tables.first());
        ASSERT_GE(first, 0) << c.firmware;
        EXPECT_EQ(queries.mid(first, tables.size()), tables) << c.firmware;
        EXPECT_FALSE(queries.contains(QStringLiteral("KYSU?")) && !c.compressed);
        EXPECT_EQ(queries.at(first - 1), QStringLiteral("RANZ?"));
        EXPECT_EQ(envelopeEditState().intHkPointCount, 30);
        EXPECT_EQ(envelopeEditState().intHkSumsValid, c.compressed ? -1 : 0);
        EXPECT_EQ(programModel().HSTA, 1);
        EXPECT_EQ(envelopeEditState().sngHkRefMin.ubound(), 30) << "the tolerance bands are computed";
        EXPECT_TRUE(NotAvailableShown()) << "the editor is not there yet";
    }
    // The last case leaves the global setting at 0, so it is put back to 1.
    appSettings().bytComprimizeCurve = 1;
}

// Each window type has its own set of queries: ONLINE asks for limits and trend, BLOCK also for
// the entry side, DURCH for entry and exit, and AUS for nothing beyond the type.
TEST_F(ProgramReadWrite, ReadingAskAsManyWindowQueriesAsTheTypeNeeds)
{
    const int16_t slot = Station1();
    sim::InstrumentStation* s = Station(slot);
    s->setParameter(1, "FTYP 1", "ONLINE");
    s->setParameter(1, "FTYP 2", "BLOCK");
    s->setParameter(1, "FTYP 3", "DURCH");
    s->setParameter(1, "FGRZ 3", "1.000,2.000,3.000,4.000");
    s->setParameter(1, "FTRE 3", "3.500,4.500");
    QStringList exchanges;
    ASSERT_EQ(Read(slot, 1, &exchanges), 1);
    // Takes everything from the first window query to the end of the read. The comparison
    // therefore also proves that no further query follows the three windows.
    const QStringList windows = Queries(exchanges).mid(Queries(exchanges).indexOf(QStringLiteral("FTYP? 1")));
    EXPECT_EQ(windows, (QStringList{"FTYP? 1", "FGRZ? 1", "FTRE? 1", "FTYP? 2", "FEIN? 2", "FGRZ? 2", "FTRE? 2", "FTYP? 3",
                                    "FEIN? 3", "FAUS? 3", "FGRZ? 3", "FTRE? 3"}));
    // The array counts from 0, so index 2 is window 3. Active is stored as -1 and inactive as 0.
    const ProgramWindowSettings& w3 = programModel().Windows[2];
    EXPECT_EQ(w3.intWindowActive, -1);
    EXPECT_FLOAT_EQ(w3.FGRZ2, 2.0F);
    EXPECT_FLOAT_EQ(w3.FTRE2, 4.5F);

    // The same window switched off: its limits must no longer be asked, and the active flag left
    // by the first read has to fall back to 0.
    s->setParameter(1, "FTYP 1", "AUS");
    ASSERT_EQ(Read(slot, 1, &exchanges), 1);
    EXPECT_FALSE(Queries(exchanges).contains(QStringLiteral("FGRZ? 1")));
    EXPECT_EQ(programModel().Windows[0].intWindowActive, 0);
}

// Two ways for a read to end early, which differ in their last commands: a silent station gets
// nothing more, while a cancelled read leaves the instrument measuring on the program it had
// before.
TEST_F(ProgramReadWrite, AReadThatLosesTheStationOrIsCancelledEndsWithoutTheEditor)
{
    const int16_t slot = Station1();
    // No answer in the middle: the read ends with the link's status and sends nothing more.
    Station(slot)->faults().add(FaultRule(FaultKind::NoAnswer, "SCAL?"));
    QStringList exchanges;
    // The unanswered query does not appear in the station's log, so AUSC? is the last one there.
    // MFKT?, a later query, must not follow, and neither must the command that turns measuring
    // back on.
    EXPECT_EQ(Read(slot, 4, &exchanges), kLinkTimeout);
    EXPECT_EQ(Queries(exchanges).last(), QStringLiteral("AUSC?")) << "the unanswered SCAL? is the last exchange";
    EXPECT_FALSE(Queries(exchanges).contains(QStringLiteral("MFKT?")));
    EXPECT_FALSE(exchanges.contains(QStringLiteral("MEFR! 1")));
    EXPECT_FALSE(NotAvailableShown());
    Station(slot)->faults().clear();

    // Cancel: the dialog's active program is selected again and the instrument measures again.
    parameterizeSeam().labActiveProgramNo = QStringLiteral("6");
    // The step counter is set back so that step 10 below is counted from the start of this read.
    window->steps = 0;
    // Sets the cancel flag from inside the progress display at step 10, when the read is under
    // way. The flag is seen by the read itself, which then returns kStepCancelled.
    window->onStep = [](int steps) {
        if (steps == 10)
            appState().intProgressCancel = -1;
    };
    EXPECT_EQ(Read(slot, 4, &exchanges), kStepCancelled);
    window->onStep = nullptr;
    // The read had selected program 4; the dialog's program 6 is selected again before measuring
    // resumes, in that order.
    EXPECT_EQ(exchanges.mid(exchanges.size() - 2), (QStringList{"PRNR! 6", "MEFR! 1"}));
    EXPECT_FALSE(NotAvailableShown());
    // A cancelled read must not leave the link's multi-answer flag set for whatever is sent next.
    EXPECT_EQ(commContext().intMultiAnswerOk, 0);
}

// Replaces the editor with three recording hooks and checks the order in which a finished read
// calls them, first for a station's program and then for a new one.
TEST_F(ProgramReadWrite, TheEditorSeamOpensTheEditorOnTheModel)
{
    const int16_t slot = Station1();
    QStringList calls;
    programEditorSeam().formLoad = [&](int16_t& source) {
        calls << QStringLiteral("load %1").arg(source);
        return int16_t(1);
    };
    // Both this hook and the next record the loaded flag at the moment they are called. It is
    // still 0 when the name is shown and -1 when the controls are formatted, so it has to be
    // raised between the two calls.
    programEditorSeam().showProgramName = [&](const QString& name) {
        calls << QStringLiteral("name %1 loaded %2").arg(name).arg(editorChanges().intProgramLoaded);
    };
    programEditorSeam().setDialogControlFormat = [&] {
        calls << QStringLiteral("format loaded %1").arg(editorChanges().intProgramLoaded);
        return int16_t(1);
    };
    Station(slot)->setParameter(5, "PNAM", "Rivet");
    ASSERT_EQ(Read(slot, 5), 1);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("load %1").arg(slot), "name Rivet loaded 0", "format loaded -1"}));
    EXPECT_FALSE(NotAvailableShown());

    calls.clear();
    // A new program comes from neither station nor file; its source code arrives in the hook as
    // -5. The counters planted in MERG show that the model is reset first, after which TGEW stands
    // at its default of 18.
    int16_t source = kSourceNewProgram;
    programModel().MERG = QStringLiteral("5,1");
    EXPECT_EQ(fkt_DataReadProgram(source, 2), 1);
    EXPECT_EQ(calls.first(), QStringLiteral("load -5"));
    EXPECT_TRUE(programModel().MERG.isEmpty()) << "a new program starts from the reset fields";
    EXPECT_EQ(programModel().TGEW, 18);
}

// Reads a section with few keys and checks the rules for what is not there: defaults, values taken
// from [COMMON], and values derived from other keys.
TEST_F(ProgramReadWrite, AFileSectionGivesItsValuesAndTheDefaultsOfMissingKeys)
{
    Station1();
    // The station is there to give the device table a sensor value that the file's piezo program
    // could overwrite. A file's program must leave it alone.
    const int16_t tormBefore = deviceList().slot(0).intTormP1;
    // The section holds one key per rule. Two RBGR values 1,5 spread to 1,1,5,5, while four BPGR
    // values stay as they are. INTERNY makes STSY with 2,20 win over STSP with 3,30. YPIE loses
    // its unit and marks the program as piezo. Without FTRE1 the trend limits come from the last
    // two values of FGRZ1.
    const QString file = Written(ParamPath(QStringLiteral("p.txt")),
                                 "[COMMON]\r\nFRBD=1\r\n[PROGRAM2]\r\nPNAM=Two\r\nYPIE=5000pC\r\nRBGR=1,5\r\nBPGR=1,2,3,4\r\n"
                                 "RAST=0.020\r\nSTMD=INTERNY\r\nSTSY=2,20\r\nSTSP=3,30\r\nFTYP1=BLOCK\r\nFGRZ1=1,2,3,4\r\n");
    ASSERT_EQ(ReadFile(file, 2), 1);
    // A reference to the global model, so the same name shows the result of the second read
    // further down.
    const ProgramModel& m = programModel();
    EXPECT_EQ(m.PNAM, QStringLiteral("Two"));
    EXPECT_EQ(m.BDEX, QStringLiteral("xxxx"));
    EXPECT_EQ(m.EINY, 1);
    EXPECT_FLOAT_EQ(m.SCAL4, 100.0F);
    EXPECT_EQ(m.bytFileSensorKind, 1);
    EXPECT_EQ(m.YPIE, 5000);
    EXPECT_EQ(m.STAR, QStringLiteral("X"));
    EXPECT_EQ(deviceList().slot(0).intTormP1, tormBefore) << "a file's program leaves the device table alone";
    EXPECT_EQ(m.FRBD, 1) << "FRBD of COMMON";
    EXPECT_FLOAT_EQ(m.RBGR1, 1.0F);
    EXPECT_FLOAT_EQ(m.RBGR2, 1.0F);
    EXPECT_FLOAT_EQ(m.RBGR3, 5.0F);
    EXPECT_FLOAT_EQ(m.RBGR4, 5.0F);
    EXPECT_FLOAT_EQ(m.BPGR3, 3.0F);
    EXPECT_FLOAT_EQ(m.STSP1, 2.0F) << "STSY under INTERNY";
    EXPECT_FLOAT_EQ(fkt_ProgramRastValue(m.RAST), 0.02F);
    EXPECT_EQ(m.Windows[0].intWindowActive, -1);
    EXPECT_FLOAT_EQ(m.Windows[0].FTRE2, 4.0F) << "no FTRE: the trend limits are the window's";
    EXPECT_EQ(m.Windows[1].FTYP, QStringLiteral("AUS"));
    EXPECT_FLOAT_EQ(measCycleData().sngKy, 0.0F) << "the default KRVA";

    // A missing section is a program of defaults; a strain-gauge program without YPIE.
    ASSERT_EQ(ReadFile(file, 7), 1);
    // The default name is text 7306 followed by the number of the program that was asked for, here
    // 7.
    EXPECT_EQ(m.PNAM, fkt_SystemGetText(7306) + QStringLiteral("7"));
    EXPECT_EQ(m.bytFileSensorKind, 0);
    EXPECT_EQ(m.YDMS_STATE, 1);
    EXPECT_FLOAT_EQ(m.YDMS_RATING, 1.5F);
}

// A value that cannot be read and a file that does not exist both have to end in an error, with
// the editor closed. Neither may pass as a program made of defaults.
TEST_F(ProgramReadWrite, ABadFileIsReportedAndKeptAsItIs)
{
    const QByteArray bytes = "[PROGRAM1]\r\nPNAM=Bad\r\nEINX=abc\r\n";
    const QString file = Written(ParamPath(QStringLiteral("bad.txt")), bytes);
    const int16_t result = ReadFile(file, 1);
    EXPECT_NE(result, 1);
    EXPECT_FALSE(NotAvailableShown()) << "the editor does not open on a half-read program";
    EXPECT_FALSE(errorInfo().strErrDescription.isEmpty());
    // Reading must not alter the file, even when it fails halfway.
    EXPECT_EQ(readFile(file), bytes);

    // A file that is not there is no program of defaults.
    errorInfo().strErrDescription.clear();
    // Empties the traces of the first failure, so that the checks below can only see the second
    // one.
    ui->boxes.clear();
    EXPECT_NE(ReadFile(ParamPath(QStringLiteral("missing.txt")), 1), 1);
    EXPECT_EQ(errorInfo().lngErrNumber, 53);
    EXPECT_FALSE(NotAvailableShown());
}

// Damages one key of a small readable section at a time and checks that the single message names
// the file and the key or value at fault.
TEST_F(ProgramReadWrite, ADamagedProgramIsNamedWithItsKeyAndValueAndTheEditorStaysClosed)
{
    const QByteArray good = "[PROGRAM1]\r\nPNAM=Good\r\nEINX=1\r\nTGEW=18\r\nRANZ=0\r\nSTWX=0.5\r\n";
    // Some rows look for the key in the message and others for the quoted value, so both parts are
    // covered. In the NUL row the length 6 is needed because the literal has a NUL in the middle,
    // where a plain C string would end.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* shown;
    } cases[] = {
        {"a byte that is no number", QByteArray(good).replace("EINX=1", "EINX=abc"), "[PROGRAM1] EINX"},
        {"a byte out of range", QByteArray(good).replace("EINX=1", "EINX=4001"), "\"4001\""},
        {"an empty byte", QByteArray(good).replace("EINX=1", "EINX="), "[PROGRAM1] EINX"},
        {"a weight that is no number", QByteArray(good).replace("TGEW=18", "TGEW=x"), "[PROGRAM1] TGEW"},
        {"an envelope point count beyond the table", QByteArray(good).replace("RANZ=0", "RANZ=4001"), "[PROGRAM1] RANZ"},
        {"an envelope point count below zero", QByteArray(good).replace("RANZ=0", "RANZ=-5"), "\"-5\""},
        {"a number nan", QByteArray(good).replace("STWX=0.5", "STWX=nan"), "[PROGRAM1] STWX"},
        {"a number empty", QByteArray(good).replace("STWX=0.5", "STWX="), "[PROGRAM1] STWX"},
        {"NUL characters", QByteArray(good).replace("PNAM=", QByteArray("PN\0AM=", 6)), "NUL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = Written(ParamPath(QStringLiteral("damaged.txt")), c.bytes);
        ui->boxes.clear();
        EXPECT_NE(ReadFile(file, 1), 1);
        // Exactly one box: the error itself, with no editor message behind it and no second
        // report.
        ASSERT_EQ(ui->boxes.size(), 1);
        const QString text = ui->boxes[0].text;
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(file))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.shown))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("exception"))) << text.toStdString();
        EXPECT_FALSE(NotAvailableShown()) << "the editor does not open on a half-read program";
        // The name line is intact in most rows and stands before the damaged key, so finding
        // "Good" here would mean that part of a refused program had reached the model.
        EXPECT_NE(programModel().PNAM, QStringLiteral("Good"));
        EXPECT_EQ(readFile(file), c.bytes);
    }
    // The whole program reads.
    ui->boxes.clear();
    // The undamaged section has to read; otherwise the rows above could have failed for a reason
    // other than the damage.
    EXPECT_EQ(ReadFile(Written(ParamPath(QStringLiteral("good.txt")), good), 1), 1);
    EXPECT_EQ(programModel().PNAM, QStringLiteral("Good"));
}

// Takes a complete section, spoils one key per row and expects a refusal that names the key, in
// each language. Values are held to their form, their range and their list of known words, and in
// one row to another key.
TEST_F(ProgramReadWrite, EveryKeyOfAProgramIsCheckedByItsFormAndRangeBeforeTheEditorOpens)
{
    // A section as this program writes it: its source first, the window keys last.
    const QByteArray good = "[COMMON]\r\nDATE=01.02.2026\r\n[PROGRAM1]\r\nSOURCE=-4\r\nDATE=01.02.2026\r\nPNAM=Good\r\n"
                            "EINX=1\r\nMFRE_MESS1=1\r\nMRED=1\r\nAUSC=1\r\nSCAL=0.000,100.0,0.000,100.0\r\nMFKT=Y=F(X)\r\n"
                            "RAST=0.015\r\nBZUG=ABS\r\nTRGP=10.00\r\nUKPT=XMAX\r\nSTAR=X\r\nSTMD=EXTERN\r\nSTSP=1.000,10.00\r\n"
                            "XNOR_STATE=0\r\nXNOR_VOLT=5\r\nYDMS_STATE=1\r\nYDMS_EXCITATION=5\r\nYDMS_RATING=1.500\r\n"
                            "INVX=0\r\nTRAX=0\r\nFILX=50Hz\r\nSKAX=0.000,10.00\r\nKALX=0.035,2.547\r\nSTWX=0.5\r\n"
                            "HKRV=0\r\nHSTA=0\r\nTREN=0\r\nTGEW=18\r\nKRVA=mm,kN,0,0,0.01,0.01,0\r\nRBDK=4\r\n"
                            "SCHA=Y,1.000,ABS\r\nSCHB=X,2.500,TRIG\r\nFTYP1=BLOCK\r\nFEIN1=LINKS\r\nFGRZ1=1.000,2.000,3.000,4.000\r\n"
                            "FTRE1=3.000,4.000\r\nFTYP2=AUS\r\nFTYP3=AUS\r\n";
    // Checks that the text to be replaced is really there. A row with a misspelt key would
    // otherwise test the undamaged section under the name of a damage.
    const auto with = [&](const char* from, const char* to) {
        EXPECT_TRUE(good.contains(from)) << from;
        return QByteArray(good).replace(from, to);
    };
    // Goes a third into the section, then on to the next line end and past its two characters.
    // Every line kept is whole, so the loss shows only in the closing key FTYP3 not being there.
    const qsizetype third = good.indexOf("\r\n", good.size() / 3) + 2;
    // The range of one key can depend on another: RAST=0.015 is valid with Y=F(X), yet the larger
    // 0.1 is too small once the function is Y=F(T). The cut in mid-line keeps seven characters,
    // "SKAX=0.", and the message must show that remainder. "1O" ends in the letter O, not in a
    // zero.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* shown;  ///< what the message names
    } cases[] = {
        {"cut at a third, at a line end", good.left(third), "[PROGRAM1] FTYP3"},
        {"cut in the middle of a line", good.left(good.indexOf("SKAX=0.000") + 7), "SKAX=0."},
        {"a pair with a word", with("SKAX=0.000,10.00", "SKAX=abc,10.00"), "[PROGRAM1] SKAX"},
        {"four numbers with a word", with("SCAL=0.000,100.0,0.000,100.0", "SCAL=-0.5,abc,0.5"), "[PROGRAM1] SCAL"},
        {"five numbers", with("SCAL=0.000,100.0,0.000,100.0", "SCAL=1,2,3,4,5"), "[PROGRAM1] SCAL"},
        {"an excitation that is a word", with("YDMS_EXCITATION=5", "YDMS_EXCITATION=abc"), "[PROGRAM1] YDMS_EXCITATION"},
        {"a sampling step beyond its range", with("RAST=0.015", "RAST=2000"), "[PROGRAM1] RAST"},
        {"a sampling step below the time function's range", with("MFKT=Y=F(X)\r\nRAST=0.015", "MFKT=Y=F(T)\r\nRAST=0.1"),
         "[PROGRAM1] RAST"},
        {"a unit index with a fraction", with("EINX=1", "EINX=1.5"), "\"1.5\""},
        {"a weight with a fraction", with("TGEW=18", "TGEW=18.5"), "[PROGRAM1] TGEW"},
        {"a weight beyond its codes", with("TGEW=18", "TGEW=21"), "[PROGRAM1] TGEW"},
        {"a menu switch of 2", with("MFRE_MESS1=1", "MFRE_MESS1=2"), "[PROGRAM1] MFRE_MESS1"},
        {"an unknown function", with("MFKT=Y=F(X)", "MFKT=Y=F(Z)"), "[PROGRAM1] MFKT"},
        {"an unknown filter", with("FILX=50Hz", "FILX=60Hz"), "[PROGRAM1] FILX"},
        {"an unknown window type", with("FTYP1=BLOCK", "FTYP1=KREIS"), "[PROGRAM1] FTYP1"},
        {"an unknown entry side", with("FEIN1=LINKS", "FEIN1=VORN"), "[PROGRAM1] FEIN1"},
        {"window limits with a word", with("FGRZ1=1.000,2.000", "FGRZ1=x,2.000"), "[PROGRAM1] FGRZ1"},
        {"a switch point on channel Z", with("SCHA=Y,1.000,ABS", "SCHA=Z,1.000,ABS"), "[PROGRAM1] SCHA"},
        {"a switch point without a value", with("SCHB=X,2.500,TRIG", "SCHB=X,,TRIG"), "[PROGRAM1] SCHB"},
        {"a curve scaling with a word", with("KRVA=mm,kN,0,0,0.01", "KRVA=mm,kN,0,x,0.01"), "[PROGRAM1] KRVA"},
        {"an input voltage of 7", with("XNOR_VOLT=5", "XNOR_VOLT=7"), "[PROGRAM1] XNOR_VOLT"},
        {"an inversion of 2", with("INVX=0", "INVX=2"), "[PROGRAM1] INVX"},
        {"a thickness class of 1", with("RBDK=4", "RBDK=1"), "[PROGRAM1] RBDK"},
        {"a piezo range that is a word", with("YDMS_STATE=1", "YPIE=abc"), "[PROGRAM1] YPIE"},
        {"a trigger that is no number", with("TRGP=10.00", "TRGP=1O"), "[PROGRAM1] TRGP"},
        {"a transfer value that is a word", with("RBDK=4", "RBDK=4\r\nVAAB=abc"), "[PROGRAM1] VAAB"},
    };
    // The message in each of the four languages.
    const int16_t language = intTextOffset();
    // Runs every row once per language. The language is a global offset into the texts, so it is
    // set before the read that builds the message and put back after the loops.
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(offset));
        intTextOffset() = static_cast<int16_t>(offset);
        const QString file = Written(ParamPath(QStringLiteral("damaged.txt")), c.bytes);
        ui->boxes.clear();
        // A planted name: it has to survive each refused read, which shows that the values are
        // checked before any of them goes into the model.
        programModel().PNAM = QStringLiteral("Before");
        EXPECT_NE(ReadFile(file, 1), 1);
        ASSERT_EQ(ui->boxes.size(), 1);
        const QString text = ui->boxes[0].text;
        // Builds message 9576 with an empty detail and keeps what stands before its first colon.
        // That compares the opening in the current language without tying the test to the wording
        // of the detail.
        EXPECT_TRUE(text.startsWith(TextWith(9576, QDir::toNativeSeparators(file), QString()).section(QLatin1Char(':'), 0, 0)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.shown))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("exception"))) << text.toStdString();
        EXPECT_FALSE(NotAvailableShown()) << "the editor does not open on a half-read program";
        EXPECT_EQ(programModel().PNAM, QStringLiteral("Before")) << "nothing of the program is kept";
        EXPECT_EQ(readFile(file), c.bytes);
    }
    intTextOffset() = language;
    // The whole section reads, also with its voltages in another form of their numbers, and so does
    // one cut after its last window.
    for (const QByteArray& bytes : {good, with("XNOR_VOLT=5\r\nYDMS_STATE=1\r\nYDMS_EXCITATION=5", "XNOR_VOLT=10.0\r\nYDMS_STATE=1\r\nYDMS_EXCITATION=2.50"),
                                    good + "[PROGRAM2]\r\nPNAM=Two\r\n"}) {
        // In the third variant a short [PROGRAM2] follows. Program 1 must still read, so the
        // closing window keys are required of the section being read and not of its neighbours.
        ui->boxes.clear();
        EXPECT_EQ(ReadFile(Written(ParamPath(QStringLiteral("good.txt")), bytes), 1), 1);
        // Only the editor, which these tests leave out, says it is not there.
        EXPECT_EQ(ui->boxes.size(), NotAvailableShown() ? 1 : 0) << ui->boxes.value(0).text.toStdString();
        EXPECT_EQ(programModel().PNAM, QStringLiteral("Good"));
    }
}

// Makes the disk refuse a save partway and checks the error number, the folder and reason in its
// text, and that the file from before is still there byte for byte.
TEST_F(ProgramReadWrite, AProgramFileTheDiskDoesNotTakeIsReportedWithTheFolderAndWhyAndKeepsTheOldFile)
{
    // Loads a program first, since a save writes what the model holds.
    ASSERT_EQ(ReadFile(Written(ParamPath(QStringLiteral("source.txt")), "[PROGRAM1]\r\nPNAM=Good\r\n"), 1), 1);
    const QByteArray old = "[COMMON]\r\nDATE=01.02.2026\r\n";
    QString path = Written(ParamPath(QStringLiteral("full.txt")), old);
    errorInfo() = ErrorInfo();
    {
        // Caps file sizes at 512 bytes, more than the old file and less than the saved program
        // needs. The block ends the limit before the checks, and a system without such limits
        // skips the test.
        test::FileSizeLimit limit(512);
        if (!limit.active())
            GTEST_SKIP() << "no file size limit on this system";
        EXPECT_NE(fkt_FileSaveProgramFromDialog(path), 1);
    }
    EXPECT_EQ(errorInfo().lngErrNumber, 75);
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    EXPECT_TRUE(errorInfo().strErrDescription.contains(TextWith(9810, folder) + QLatin1Char(' ') + fkt_SystemGetText(9811)))
        << errorInfo().strErrDescription.toStdString();
    // A save that fails must not leave a shortened or half-written file in place of the old one.
    EXPECT_EQ(readFile(path), old);
}

// Numbers with an exponent are read at full value, with either letter case, a sign and a leading
// zero in the exponent: "-2.5e1" is -25 and "1.5E+02" is 150.
TEST_F(ProgramReadWrite, ANumberWithAnExponentReadsTheNumberItHolds)
{
    const struct {
        const char* stwx;
        float expected;
    } cases[] = {{"5e-1", 0.5F}, {"-2.5e1", -25.0F}, {"2.5E1", 25.0F}, {"1.5e+2", 150.0F}, {"1.5E+02", 150.0F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stwx);
        // TGEW takes whole numbers, and 1.8e1 is one: it must give 18, although 18.5 is refused as
        // a fraction.
        const QByteArray bytes = QByteArray("[PROGRAM1]\r\nPNAM=Good\r\nTGEW=1.8e1\r\nSTWX=") + c.stwx + "\r\n";
        ui->boxes.clear();
        ASSERT_EQ(ReadFile(Written(ParamPath(QStringLiteral("exponent.txt")), bytes), 1), 1);
        for (const auto& box : ui->boxes)
            EXPECT_FALSE(box.text.contains(QStringLiteral("exception"))) << box.text.toStdString();
        EXPECT_FLOAT_EQ(programModel().STWX, c.expected);
        EXPECT_EQ(programModel().TGEW, 18);
    }
}

// Saves a strain-gauge and a piezo program and checks which keys each file holds. Sensor, panel,
// transmitter feed, envelope and window type each decide about keys of their own.
TEST_F(ProgramReadWrite, TheProgramFileHoldsItsKeysInOrderAndByCondition)
{
    const int16_t slot = Station1();
    sim::InstrumentStation* s = Station(slot);
    s->setParameter(3, "STMD", "INTERNY");
    s->setParameter(3, "STSY", "2.000,20.000");
    s->setParameter(3, "FTYP 1", "ONLINE");
    s->setParameter(3, "FGRZ 1", "1.000,2.000,3.000,4.000");
    ASSERT_EQ(Read(slot, 3), 1);
    const QString file = Save(QStringLiteral("prog.txt"));
    const QList<IniSection> sections = ReadIniSections(readFile(file));
    EXPECT_EQ(SectionNames(sections), (QStringList{"COMMON", "PROGRAM3"}));
    // Points into the list read above, which therefore has to stay alive while the section is
    // checked.
    const IniSection* p = FindSection(sections, QStringLiteral("PROGRAM3"));
    ASSERT_NE(p, nullptr);
    const QStringList keys = p->keyNames();
    EXPECT_EQ(keys.mid(0, 4), (QStringList{"SOURCE", "DATE", "PNAM", "MpDescription"}));
    // A program read from a station is saved with the source code -3, not with its slot number.
    EXPECT_EQ(p->value(QStringLiteral("SOURCE")), QStringLiteral("-3"));
    // The station's 20.000 is saved as 20.00: numbers are written with four digits in total. Under
    // INTERNY the STSP key repeats the STSY pair, so both lines must agree.
    EXPECT_EQ(p->value(QStringLiteral("STSY")), QStringLiteral("2.000,20.00"));
    EXPECT_EQ(p->value(QStringLiteral("STSP")), p->value(QStringLiteral("STSY")));
    EXPECT_FALSE(p->has(QStringLiteral("YPIE")));
    EXPECT_TRUE(p->has(QStringLiteral("YDMS_STATE")));
    EXPECT_TRUE(p->has(QStringLiteral("TRAX"))) << "the station has the transmitter feed";
    EXPECT_FALSE(p->has(QStringLiteral("HSTA"))) << "without envelope no envelope block";
    // An ONLINE window has no entry side, so the key is left out instead of being written empty.
    EXPECT_FALSE(p->has(QStringLiteral("FEIN1")));
    EXPECT_EQ(p->value(QStringLiteral("FTRE1")), QStringLiteral("0.000,0.000"));
    // The type of window 3 closes the section even when that window is off. The check for sections
    // cut short relies on this key.
    EXPECT_EQ(keys.last(), QStringLiteral("FTYP3"));

    // A piezo program: YPIE and no YDMS keys; an envelope: its block with the lists in pieces.
    const int16_t piezo = AddUdpStation(kIpB, QStringLiteral("20240002"), QStringLiteral("S2"),
                                        [](sim::StationConfig& c) { c.torm = {1, kTormP2Blackbox, 12, 1, 0, 0, 0}; });
    // With 400 points a curve list is too long for one key, so it is split over numbered keys
    // beginning with KXWE1, each value at most 500 characters long.
    Station(piezo)->setEnvelope(0, 400);
    ASSERT_EQ(Read(piezo, 0), 1);
    const QString second = Save(QStringLiteral("piezo.txt"));
    const QList<IniSection> piezoSections = ReadIniSections(readFile(second));
    const IniSection* q = FindSection(piezoSections, QStringLiteral("PROGRAM0"));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->has(QStringLiteral("YPIE")));
    EXPECT_FALSE(q->has(QStringLiteral("YDMS_STATE")));
    EXPECT_FALSE(q->has(QStringLiteral("MFRE_MESS1"))) << "no operating panel";
    EXPECT_FALSE(q->has(QStringLiteral("TRAX"))) << "no transmitter feed";
    EXPECT_TRUE(q->has(QStringLiteral("HSTA")));
    EXPECT_TRUE(q->has(QStringLiteral("KXWE1")));
    EXPECT_LE(q->value(QStringLiteral("KXWE1")).size(), 500);
    EXPECT_EQ(q->value(QStringLiteral("RANZ")), QStringLiteral("400"));
}

// Follows the commands of a write: the frame around them, the rows a newer station gets, the rows
// that depend on what the editor changed, and the shorter set for older firmware.
TEST_F(ProgramReadWrite, WritingAProgramSendsItsRowsByFirmware)
{
    const int16_t slot = Station1();
    Station(slot)->setEnvelope(1, 30);
    ASSERT_EQ(Read(slot, 1), 1);
    // Changes window 2 in the model after the read. BLOCK uses an entry side and no exit, so FEIN!
    // has to go out and FAUS! must not.
    programModel().Windows[1].FTYP = QStringLiteral("BLOCK");
    programModel().Windows[1].FEIN = QStringLiteral("OBEN");
    QStringList commands;
    EXPECT_EQ(Write(slot, 5, &commands), 1);
    // Measuring and display are switched off before the program is selected, and back on in
    // reverse order at the end, so the instrument does neither while its program is half written.
    EXPECT_EQ(commands.mid(0, 3), (QStringList{"MEFR! 0", "UPDA! 0", "PRNR! 5"}));
    EXPECT_EQ(commands.mid(commands.size() - 2), (QStringList{"UPDA! 1", "MEFR! 1"}));
    const QStringList menus = Starting(commands, QStringLiteral("MFRE!"));
    EXPECT_EQ(menus.first(), QStringLiteral("MFRE! MESS1,1"));
    EXPECT_EQ(menus.last(), QStringLiteral("MFRE! MESS1,1"));
    EXPECT_TRUE(commands.contains(QStringLiteral("DOHX!")));
    EXPECT_TRUE(commands.contains(QStringLiteral("KRVA?")));
    for (const char* table : {"KXWE! ", "KYTR! ", "KYMI! ", "KYMA! ", "KYWE! ", "KYSU! "})
        EXPECT_FALSE(Starting(commands, QString::fromLatin1(table)).isEmpty()) << table;
    // The window is first set to AUS and then to its new type, so two commands are correct here
    // even though the type changed once.
    EXPECT_EQ(Starting(commands, QStringLiteral("FTYP! 2")), (QStringList{"FTYP! 2,AUS", "FTYP! 2,BLOCK"}));
    EXPECT_EQ(Starting(commands, QStringLiteral("FEIN! 2")), QStringList{"FEIN! 2,OBEN"});
    EXPECT_TRUE(Starting(commands, QStringLiteral("FAUS! 2")).isEmpty());
    EXPECT_TRUE(Starting(commands, QStringLiteral("RBGR!")).isEmpty()) << "the clinch tab was not taken";
    EXPECT_EQ(Station(slot)->parameter(5, "FTYP 2"), QByteArray("BLOCK"));
    // Program 1 was read and program 5 written, so the point count found there came through the
    // model.
    EXPECT_EQ(Station(slot)->parameter(5, "RANZ"), QByteArray("30"));

    // The clinch row only when the editor took its values; the recalculated envelope keeps its trend.
    programModel().intRbdBpdTaken = -1;
    programModel().FRBD = 1;
    programModel().RBGR1 = 1;
    programModel().RBGR2 = 2;
    programModel().RBGR3 = 3;
    programModel().RBGR4 = 4;
    editorChanges().intTrendTrackingReset = -1;
    EXPECT_EQ(Write(slot, 5, &commands), 1);
    // Whole numbers go out without decimals. This row was held back in the first write because the
    // editor had not yet taken the clinch values.
    EXPECT_EQ(Starting(commands, QStringLiteral("RBGR!")), QStringList{"RBGR! 1,2,3,4"});
    EXPECT_TRUE(Starting(commands, QStringLiteral("KYWE!")).isEmpty());
    EXPECT_TRUE(Starting(commands, QStringLiteral("KYSU!")).isEmpty());

    // Older firmware: the older zero commands and nothing of the envelope rows.
    const int16_t old = AddUdpStation(kIpB, QStringLiteral("20240002"), QStringLiteral("Old"), [](sim::StationConfig& c) {
        FullStation(c);
        c.version = QStringLiteral("200302");
    });
    // The model still holds the first station's program with its envelope. What is left out below
    // is therefore decided by the firmware and not by empty data.
    EXPECT_EQ(Write(old, 1, &commands), 1);
    EXPECT_TRUE(commands.contains(QStringLiteral("DOKX!")));
    EXPECT_TRUE(commands.contains(QStringLiteral("DOKY!")));
    for (const char* none : {"TGEW!", "RANZ!", "HKRV!", "KRVA?", "HXGR!"})
        EXPECT_TRUE(Starting(commands, QString::fromLatin1(none)).isEmpty()) << none;
}

// The envelope range is sent when its ends differ. Equal ends, as in 0 to 0 or 2 to 2, enclose
// nothing and send no command, while the rest of the write still succeeds.
TEST_F(ProgramReadWrite, HxgrGoesOutOnlyAsARange)
{
    const int16_t slot = Station1();
    ASSERT_EQ(Read(slot, 0), 1);
    struct Case {
        float low, high;
        bool sent;
    };
    for (const Case& c : {Case{0, 0, false}, Case{2, 2, false}, Case{1, 9, true}}) {
        envelopeEditState().sngHkXMin = c.low;
        envelopeEditState().sngHkXMax = c.high;
        QStringList commands;
        EXPECT_EQ(Write(slot, 0, &commands), 1);
        EXPECT_EQ(!Starting(commands, QStringLiteral("HXGR!")).isEmpty(), c.sent) << c.low << " " << c.high;
    }
}

// Takes one program from a station to a file, from the file to a second station and back to a
// file. The two files must agree key by key.
TEST_F(ProgramReadWrite, RoundTripStationFileStation)
{
    const int16_t s1 = Station1();
    const int16_t s2 = AddUdpStation(kIpB, QStringLiteral("20240002"), QStringLiteral("S2"), FullStation);
    sim::InstrumentStation* a = Station(s1);
    a->setEnvelope(3, 120);
    a->setParameter(3, "PNAM", "Clinch 3");
    // DURCH uses entry, exit, limits and trend, so this window carries the largest set of window
    // keys through the trip.
    a->setParameter(3, "FTYP 2", "DURCH");
    a->setParameter(3, "FGRZ 2", "1.250,2.500,10.000,20.000");
    a->setParameter(3, "FTRE 2", "11.000,19.000");
    a->setParameter(3, "SCHA", "X,2.500,TRIG");
    ASSERT_EQ(Read(s1, 3), 1);
    const QString first = Save(QStringLiteral("first.txt"));

    // Loads the model from the file, so what the second station receives has passed through the
    // file's number format and is not left over from the first read.
    ASSERT_EQ(ReadFile(first, 3), 1);
    ASSERT_EQ(Write(s2, 6), 1);
    ASSERT_EQ(Read(s2, 6), 1);
    programModel().bytProgramNo = 3;  // compared under the first file's section name
    const QString second = Save(QStringLiteral("second.txt"));
    const auto one = Comparable(first, QStringLiteral("PROGRAM3"));
    const auto two = Comparable(second, QStringLiteral("PROGRAM3"));
    // Comparable() returns an empty list for a section it cannot find, and two empty lists would
    // count as equal. This check rules that out.
    ASSERT_FALSE(one.isEmpty());
    EXPECT_EQ(one, two);
}

// The second station scales its curves differently. The raw table values have to change so that
// the physical values stay the same within rounding.
TEST_F(ProgramReadWrite, ChangedCurveScalingRescalesTheTables)
{
    const int16_t s1 = Station1();
    const int16_t s2 = AddUdpStation(kIpB, QStringLiteral("20240002"), QStringLiteral("S2"), [](sim::StationConfig& c) {
        FullStation(c);
        c.krva = "mm,kN,0,0,0.02,0.04";
    });
    Station(s1)->setEnvelope(0, 60);
    ASSERT_EQ(Read(s1, 0), 1);
    const EnvelopeEditState& env = envelopeEditState();
    // Real copies, unlike env, which refers to the global record. The second read overwrites that
    // record, and the comparison needs the values from before.
    const PointArray<float> refX = env.sngHkRefX;
    const PointArray<float> tolHigh = env.sngHkTolHigh;
    QStringList commands;
    // The write asks the target for its KRVA and converts the tables to the factors it finds
    // there.
    ASSERT_EQ(Write(s2, 0, &commands), 1);
    ASSERT_EQ(Read(s2, 0), 1);
    ASSERT_EQ(env.sngHkRefX.ubound(), 60);
    EXPECT_FLOAT_EQ(measCycleData().sngKx, 0.02F);
    EXPECT_NE(Station(s2)->parameter(0, "KXWE"), Station(s1)->parameter(0, "KXWE")) << "the raw values changed";
    // The points count from 1, and every seventh is sampled. The tolerances lie just above half of
    // the new factors 0.02 and 0.04, the most that rounding to a raw step can cost: an x of 0.33
    // falls between the steps 0.32 and 0.34 and moves by 0.01.
    for (int i = 1; i <= 60; i += 7) {
        // Held in the new factor: each value within one raw step of what it was.
        EXPECT_NEAR(env.sngHkRefX(i), refX(i), 0.011F) << i;
        EXPECT_NEAR(env.sngHkTolHigh(i), tolHigh(i), 0.021F) << i;
    }
}

// Interrupts a write between two curve lists, once by cancel and once by silence. Both must end
// with the message for a program that was not transmitted, never with a result of 1.
TEST_F(ProgramReadWrite, CancelOrSilenceDuringTheCurveListsIsNeverATransmission)
{
    const int16_t slot = Station1();
    Station(slot)->setEnvelope(2, 40);
    ASSERT_EQ(Read(slot, 2), 1);

    // Cancel at the step after the first list: display and measurement back on, not transmitted.
    int listStep = -1;
    window->steps = 0;
    // Remembers the first step at which a KXWE! command is in the log and cancels there. Tying the
    // cancel to the log instead of a fixed step number keeps it between the lists even if the
    // number of earlier steps changes.
    window->onStep = [&](int steps) {
        if (listStep < 0 && !Starting(Commands(slot), QStringLiteral("KXWE!")).isEmpty())
            listStep = steps;
        if (steps == listStep)
            appState().intProgressCancel = -1;
    };
    ui->boxes.clear();
    QStringList commands;
    EXPECT_EQ(Write(slot, 2, &commands), kStepCancelled);
    window->onStep = nullptr;
    // The station still answers, so a cancelled write must switch display and measuring back on.
    // Stopping without these two commands would leave the instrument idle.
    EXPECT_EQ(commands.mid(commands.size() - 2), (QStringList{"UPDA! 1", "MEFR! 1"}));
    EXPECT_TRUE(Starting(commands, QStringLiteral("KYMI!")).isEmpty());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes.first().text, TextWith(7927, QStringLiteral("S1"), QStringLiteral("2")));

    // The station stops answering at the same place: nothing more is sent.
    Station(slot)->faults().add(FaultRule(FaultKind::NoAnswer, "KYTR!"));
    ui->boxes.clear();
    EXPECT_EQ(Write(slot, 2, &commands), kLinkTimeout);
    EXPECT_FALSE(Starting(commands, QStringLiteral("KXWE!")).isEmpty());
    EXPECT_TRUE(Starting(commands, QStringLiteral("KYMI!")).isEmpty());
    // A station that has stopped answering gets no closing commands, unlike after a cancel.
    EXPECT_FALSE(commands.contains(QStringLiteral("UPDA! 1")));
    EXPECT_FALSE(commands.contains(QStringLiteral("MEFR! 1")));
    ASSERT_FALSE(ui->boxes.isEmpty());
    // Compares the last box, since a message about the link may come before it; after the cancel
    // above there was exactly one.
    EXPECT_EQ(ui->boxes.last().text, TextWith(7927, QStringLiteral("S1"), QStringLiteral("2")));
}

// Saves one program into the backup of a whole device and checks that its own section is replaced
// while the other sections keep their keys and the checksum is valid again.
TEST_F(ProgramReadWrite, SupplementingABackupKeepsEverythingElse)
{
    const int16_t slot = Station1();
    Station(slot)->setEnvelope(3, 50);
    const QString backup = ParamPath(QStringLiteral("backup.txt"));
    ASSERT_EQ(fkt_DataDownloadDevice(slot, backup, 1, 1), 1);
    const QList<IniSection> before = ReadIniSections(readFile(backup));
    ASSERT_EQ(fkt_ToolsControlChecksumOK(backup), kChecksumValid);

    // Changes the name at the station after the backup was made, so that the old and new versions
    // of program 3 can be told apart.
    Station(slot)->setParameter(3, "PNAM", "Changed");
    ASSERT_EQ(Read(slot, 3), 1);
    QString path = backup;
    ASSERT_EQ(fkt_FileSaveProgramFromDialog(path), 1);
    const QList<IniSection> after = ReadIniSections(readFile(backup));
    // The checksum section has to remain the last one after the save, and its value must match the
    // new content.
    EXPECT_EQ(SectionNames(after).last(), QStringLiteral("SECURITY32"));
    EXPECT_EQ(fkt_ToolsControlChecksumOK(backup), kChecksumValid);
    // Two sections are meant to change: the saved program and the checksum. In [COMMON] the date
    // may differ, while every other key has to be as before.
    for (const IniSection& s : before) {
        if (s.name == QLatin1String("SECURITY32") || s.name == QLatin1String("PROGRAM3"))
            continue;
        const IniSection* now = FindSection(after, s.name);
        ASSERT_NE(now, nullptr) << s.name.toStdString();
        if (s.name == QLatin1String("COMMON")) {
            for (const auto& k : s.keys) {
                if (k.first != QLatin1String("DATE")) {
                    EXPECT_EQ(now->value(k.first), k.second) << k.first.toStdString();
                }
            }
        } else {
            EXPECT_EQ(now->keys, s.keys) << s.name.toStdString();
        }
    }
    EXPECT_EQ(FindSection(after, QStringLiteral("PROGRAM3"))->value(QStringLiteral("PNAM")), QStringLiteral("Changed"));
}

// Takes a new program through the save dialog: the proposed name, the confirmation, the question
// about an existing file, and cancelling at either point.
TEST_F(ProgramReadWrite, TheSaveDialogProposesAsksAndConfirms)
{
    resetProgramModel();
    int16_t source = kSourceNewProgram;
    programModel().intSource = source;
    // The current device carries the same code as a new program, -5, so no station is involved.
    commContext().intCurrentDevice = -5;
    ASSERT_EQ(fkt_DataReadProgram(source, 2), 1);
    programModel().PNAM = QStringLiteral("New");  // as the editor names it
    const QString target = ParamPath(QStringLiteral("new.txt"));
    // The dialogs are scripted: each one that opens takes the next prepared answer, so the answers
    // have to be queued before the call.
    ui->fileDialogAnswers << target;
    EXPECT_EQ(fkt_FileDialogSaveProgram(), 1);
    ASSERT_EQ(ui->fileDialogs.size(), 1);
    EXPECT_EQ(ui->fileDialogs.first().fileName, fkt_SystemGetText(7537) + QStringLiteral(".txt"));
    EXPECT_EQ(ui->boxes.last().caption, TextWith(7542, QStringLiteral("2")));
    const QList<IniSection> saved = ReadIniSections(readFile(target));
    const IniSection* p = FindSection(saved, QStringLiteral("PROGRAM2"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->keyNames().mid(0, 3), (QStringList{"SOURCE", "DATE", "PNAM"}));
    EXPECT_EQ(p->value(QStringLiteral("SOURCE")), QStringLiteral("-5"));

    // The file exists now: Cancel leaves it, Replace empties it first, Supplement keeps the rest.
    Written(target, readFile(target) + "[OTHER]\r\nKEY=1\r\n");
    // Keeps the bytes of the file with its foreign section, so that each case below can begin from
    // the same state.
    const QByteArray bytes = readFile(target);
    struct Case {
        int button;
        int16_t result;
        bool otherKept;
    };
    // Button 1 cancels and leaves the file as it is, 2 supplements and keeps [OTHER], 3 replaces
    // and loses it. The program's section is there in all three cases.
    for (const Case& c : {Case{1, 0, true}, Case{2, 1, true}, Case{3, 1, false}}) {
        // Restores the file first; without this a case that follows a replacement would no longer
        // find [OTHER].
        Written(target, bytes);
        ui->fileDialogAnswers << target;
        ui->messageAnswers << c.button;
        EXPECT_EQ(fkt_FileDialogSaveProgram(), c.result) << c.button;
        EXPECT_EQ(ui->messages.last().title, fkt_SystemGetText(7412));
        EXPECT_EQ(ui->messages.last().button2, fkt_SystemGetText(7414));
        const QList<IniSection> sections = ReadIniSections(readFile(target));
        EXPECT_EQ(FindSection(sections, QStringLiteral("OTHER")) != nullptr, c.otherKept) << c.button;
        EXPECT_NE(FindSection(sections, QStringLiteral("PROGRAM2")), nullptr);
        if (c.button == 1) {
            EXPECT_EQ(readFile(target), bytes);
        }
    }
    // An empty file name stands for a cancelled file dialog. The result is 0, the same as for
    // cancelling the question about the existing file.
    ui->fileDialogAnswers << QString();
    EXPECT_EQ(fkt_FileDialogSaveProgram(), 0) << "cancelled";
}

// Checks that a write picks its rows by the station's equipment and by the model's channel and
// trigger settings, and that a read refuses a sensor stage it does not know.
TEST_F(ProgramReadWrite, ChannelAndSensorRowsFollowTheStationAndTheModel)
{
    const int16_t piezo = AddUdpStation(kIpA, QStringLiteral("20240001"), QStringLiteral("P"),
                                        [](sim::StationConfig& c) { c.torm = {1, kTormP2Blackbox, 12, 1, 0, 0, 0}; });
    ASSERT_EQ(Read(piezo, 0), 1);
    ProgramModel& m = programModel();
    struct Case {
        uint8_t xnorState;
        const char* stmd;
        QStringList sent;
        QStringList notSent;
    };
    // XNOR_STATE 1 sends the voltage, 0 sends XPOT!, and 2 sends neither. INTERNY sends the pair
    // 1,10 as STSY!, the other two modes send it as STSP!. The first row also lists what a piezo
    // station without panel and transmitter feed must not receive.
    const Case cases[] = {
        {1, "INTERNY", {"XNOR! 5V", "STSY! 1,10", "YPIE! 5000NC"}, {"XPOT!", "STSP!", "STWY!", "STAR!", "YDMS!", "YNOR!", "MFRE!", "TRAX!"}},
        {2, "INTERNX", {"STSP! 1,10"}, {"XPOT!", "XNOR!", "STSY!"}},
        {0, "EXTERN", {"XPOT!", "STSP! 1,10"}, {"XNOR!"}},
    };
    for (const Case& c : cases) {
        m.XNOR_STATE = c.xnorState;
        m.XNOR_VOLT = 5;
        m.STMD = QString::fromLatin1(c.stmd);
        m.STSP1 = 1;
        m.STSP2 = 10;
        QStringList commands;
        ASSERT_EQ(Write(piezo, 0, &commands), 1) << c.stmd;
        // Commands that must be sent are compared as whole texts, while the unwanted ones below
        // are matched by their beginning, so that no value behind the name can hide them.
        for (const QString& s : c.sent)
            EXPECT_TRUE(commands.contains(s)) << s.toStdString();
        for (const QString& s : c.notSent)
            EXPECT_TRUE(Starting(commands, s).isEmpty()) << s.toStdString();
    }

    // A sensor stage the program does not know: nothing is asked, the editor does not open.
    const int16_t newer = AddUdpStation(kIpB, QStringLiteral("20240002"), QStringLiteral("N"),
                                        [](sim::StationConfig& c) { c.torm = {2, 0, 12, 1, 0, 0, 0}; });
    ui->boxes.clear();
    QStringList exchanges;
    // The result is 0 and not a link status: the read stops on the sensor stage from the device
    // table, before the first command.
    EXPECT_EQ(Read(newer, 1, &exchanges), 0);
    EXPECT_TRUE(exchanges.isEmpty());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes.first().caption, TextWith(7559, appPaths().strDeviceKind));
}

// Reads and saves the same file under a decimal point and a decimal comma. The numbers must not
// depend on the separator, and the file has to keep the point.
TEST_F(ProgramReadWrite, RastAndKrvaReadTheSameUnderEitherDecimalSeparator)
{
    const QString file = Written(ParamPath(QStringLiteral("sep.txt")),
                                 "[PROGRAM1]\r\nPNAM=Sep\r\nRAST=0.020\r\nKRVA=mm,kN,0.5,-1.25,0.01,0.02,0\r\n");
    // Holds the default locale from before the loop, which changes it for the whole process.
    const QLocale previous;
    for (const bool comma : {false, true}) {
        // Qt's locale and the program's own separator are switched together, because text and
        // number conversions may follow either of them.
        QLocale::setDefault(comma ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
        appPaths().strDecimalSep = comma ? QStringLiteral(",") : QStringLiteral(".");
        ASSERT_EQ(ReadFile(file, 1), 1) << comma;
        // The sampling step is held as text in the user's notation, so it reads "0,02" under a
        // comma. The numeric value behind it has to be 0.02 both times.
        EXPECT_EQ(programModel().RAST, comma ? QStringLiteral("0,02") : QStringLiteral("0.02"));
        EXPECT_FLOAT_EQ(fkt_ProgramRastValue(programModel().RAST), 0.02F);
        EXPECT_FLOAT_EQ(measCycleData().sngMy, -1.25F);
        EXPECT_FLOAT_EQ(measCycleData().sngKy, 0.02F);
        const QString saved = Save(comma ? QStringLiteral("comma.txt") : QStringLiteral("point.txt"));
        // The saved value is "0.020" in both passes, so a file saved under one separator can be
        // read under the other.
        EXPECT_EQ(fkt_SystemGetPrivateProfileString(QStringLiteral("PROGRAM1"), QStringLiteral("RAST"), QString(), saved),
                  QStringLiteral("0.020"));
    }
    QLocale::setDefault(previous);
    appPaths().strDecimalSep = QStringLiteral(".");
}

// A command the station refuses is listed in the window's message text, and the remaining commands
// still go out; the write itself counts as done.
TEST_F(ProgramReadWrite, ARefusedCommandIsListedAndTheWriteGoesOn)
{
    const int16_t slot = Station1();
    ASSERT_EQ(Read(slot, 1), 1);
    programModel().BZUG = QStringLiteral("XYZ");
    // The literal is split because "c" and "d" are hexadecimal digits and would otherwise become
    // part of the \x03 escape. The message shows that character as ^C.
    programModel().PNAM = QStringLiteral("ab\x03" "cd");
    QStringList commands;
    EXPECT_EQ(Write(slot, 1, &commands), 1);
    EXPECT_EQ(commands.last(), QStringLiteral("MEFR! 1"));
    EXPECT_TRUE(window->messageText.contains(QStringLiteral(" - \"BZUG! XYZ\" [P 1]\r\n"))) << window->messageText.toStdString();
    EXPECT_TRUE(window->messageText.contains(QStringLiteral("PNAM! ab^Ccd"))) << "a control character is never sent";
    EXPECT_TRUE(Starting(commands, QStringLiteral("PNAM")).isEmpty());
}

// The demo's presses: their programs are station lists of the simulator's own (resources/demo/pressN.txt,
// the instrument's mnemonics as the simulator takes them, with "#" notes), no program files, and the
// program reader refuses them as it refuses any file that is none. What the README tells the user to
// do instead holds for every press: the download of the press is a parameter file whose every program
// opens.
TEST_F(ProgramReadWrite, TheDemoPressesProgramsOpenFromTheirDownloadAndTheirStationListsAreRefused)
{
    // The four demo presses come from the list in the source tree, and press i+1 of that list
    // belongs to the station list with the same number.
    QList<sim::StationEntry> entries;
    QString error;
    ASSERT_TRUE(sim::loadStationList(QStringLiteral(TORMELLE_SOURCE_DIR "/resources/demo/instruments.txt"), &entries, &error))
        << error.toStdString();
    ASSERT_EQ(entries.size(), 4);
    for (int i = 0; i < entries.size(); ++i) {
        const sim::StationConfig& press = entries[i].config;
        SCOPED_TRACE(press.name.toStdString());
        const QString stationList = QStringLiteral(TORMELLE_SOURCE_DIR "/resources/demo/press%1.txt").arg(i + 1);
        ui->boxes.clear();
        // The station list has to be refused with one message that names the file, and must not be
        // taken for a program file whose keys all fall back to defaults.
        EXPECT_NE(ReadFile(stationList, press.program), 1) << "the simulator's list is no program file";
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_TRUE(ui->boxes[0].text.contains(QDir::toNativeSeparators(stationList))) << ui->boxes[0].text.toStdString();
        EXPECT_FALSE(NotAvailableShown());

        // Builds a station with the press's own version, equipment, active program and parameters,
        // so the download below holds the programs that the demo would show.
        const int16_t slot = AddUdpStation(QStringLiteral("127.0.0.%1").arg(10 + i), press.serialNumber, press.name,
                                           [&](sim::StationConfig& c) {
                                               c.version = press.version;
                                               c.torm = press.torm;
                                               c.program = press.program;
                                               c.parameters = press.parameters;
                                           });
        const QString download = ParamPath(QStringLiteral("press%1.txt").arg(i + 1));
        ASSERT_EQ(fkt_DataDownloadDevice(slot, download, 1, 1), 1);
        int programs = 0;
        for (int16_t n = 0; n < 8; ++n) {
            // Goes through the eight program places and skips those without a name in the press's
            // parameters. Each of the others must open from the download under exactly that name.
            const QByteArray name = press.parameters.programs[static_cast<size_t>(n)].value("PNAM");
            if (name.isEmpty())
                continue;
            ++programs;
            ui->boxes.clear();
            EXPECT_EQ(ReadFile(download, n), 1) << n << " " << ui->boxes.value(0).text.toStdString();
            EXPECT_EQ(programModel().PNAM, QString::fromLatin1(name)) << n;
        }
        // Without this check a press whose programs all lack a name would pass with nothing
        // compared.
        EXPECT_GT(programs, 0);
    }
}
