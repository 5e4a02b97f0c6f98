// A station's parameters: the instrument's settings and eight programs, the program that "PRNR! n"
// selects, the table forms by firmware, and the parameter set file.

#include "InstrumentSimulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tormelle::sim;

namespace {

// Checks how an instrument station keeps its settings by sending it command texts and reading the
// answers back. Values are written with "!" commands or directly through setParameter, then read
// with "?" queries, which answer for the program chosen by the last "PRNR!", or for the whole
// instrument. The file tests write small parameter files to a temporary folder and load them from
// there. The helper for queries returns the answer text, or the reply's kind as a number in angle
// brackets, so a refused query shows up as a mismatch in the comparison.
QByteArray ask(InstrumentStation& s, const QByteArray& command)
{
    const Exchange e = s.execute(command);
    return e.kind == Exchange::Answer ? e.text : QByteArray("<") + QByteArray::number(e.kind) + ">";
}

// The ASSERT only leaves this helper, not the calling test, and it needs a function returning
// void. The bytes are flushed when the QFile goes out of scope, so the file can be loaded as soon
// as the call returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

TEST(SimParameters, EachProgramAnswersForItselfAndTheInstrumentForAll)
{
    InstrumentStation s(StationConfig{});
    // Writes into program 2 while it is not yet selected; the queries below see the values only
    // after "PRNR! 2".
    s.setParameter(2, "FTYP 2", "ONLINE");
    s.setParameter(2, "PNAM", "Rivet");
    EXPECT_EQ(s.execute("PRNR! 2").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "PNAM?"), "Rivet");
    EXPECT_EQ(ask(s, "FTYP? 2"), "ONLINE");
    EXPECT_EQ(s.execute("SCAL! 1,2,3,4").kind, Exchange::Accepted);
    EXPECT_EQ(s.execute("MFRE! MESS3,0").kind, Exchange::Accepted);
    EXPECT_EQ(s.execute("ZUGR! GRUND,3").kind, Exchange::Accepted);
    // The switch separates the two scopes: the scaling and "MFRE MESS3" set under program 2 must
    // not show here, while the access level must.
    EXPECT_EQ(s.execute("PRNR! 0").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "PNAM?"), "PROGRAM 0");
    EXPECT_EQ(ask(s, "FTYP? 2"), "AUS");
    EXPECT_EQ(ask(s, "SCAL?"), "0.000,100.000,0.000,250.000");
    EXPECT_EQ(ask(s, "MFRE? MESS3"), "1");
    EXPECT_EQ(ask(s, "ZUGR? GRUND"), "3") << "access levels belong to the instrument";
    // Reads program 2 by number while program 0 is selected, which shows that its value was kept
    // and not reset by the switch.
    EXPECT_EQ(s.parameter(2, "MFRE MESS3"), QByteArray("0"));
    // Programs are numbered 0 to 7, so 8 is the first number refused.
    EXPECT_EQ(s.execute("PRNR! 8").kind, Exchange::Refused);
    // The measurement release "MFRE" alone is the instrument's.
    s.setParameter("MFRE", "1");
    // Set before the switch and read after it, so the answer cannot come from a program's own
    // value.
    EXPECT_EQ(s.execute("PRNR! 5").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "MFRE?"), "1");
}

TEST(SimParameters, TablesAreCompressedFrom200401AndPlainListsBefore)
{
    StationConfig config;
    InstrumentStation fresh(config);
    fresh.setEnvelope(1, 25);
    // The envelope was put into program 1, and the table queries answer only for the selected
    // program.
    fresh.execute("PRNR! 1");
    QList<int> x;
    ASSERT_TRUE(decodeCompressedHex(ask(fresh, "KXWE?"), &x));
    EXPECT_EQ(x.size(), 25);
    EXPECT_EQ(ask(fresh, "RANZ?"), "25");
    EXPECT_EQ(ask(fresh, "HSTA?"), "1");

    config.version = QStringLiteral("200304");
    InstrumentStation old(config);
    old.setEnvelope(1, 3);
    old.execute("PRNR! 1");
    EXPECT_EQ(old.execute("KXWE?").kind, Exchange::Refused);
    QList<int> values;
    // The stored table keeps the compressed form whatever the firmware; only the query differs.
    // The decoded values therefore serve as the expectation for the plain list of "RXWE?".
    ASSERT_TRUE(decodeCompressedHex(old.parameter(1, "KXWE"), &values));
    EXPECT_EQ(ask(old, "RXWE?"), hex16Fixed(values[0]) + "," + hex16Fixed(values[1]) + "," + hex16Fixed(values[2]));
    EXPECT_EQ(old.execute("KXWE! 1,0,1").kind, Exchange::Refused) << "a block holds 20 values";
}

TEST(SimParameters, SetCommandsChangeWhatTheQueriesAnswer)
{
    StationConfig config;
    config.krva = "mm,N,0,0,0.02,0.5";
    InstrumentStation s(config);
    s.execute("PRNR! 3");
    struct Step {
        const char* command;
        const char* query;
        const char* answer;
    };
    // The rows run in order on one station and build on each other. "XPOT!" clears only the first
    // field and keeps the 10 from "XNOR! 10V", "RANZ! 1" takes back the state that "RACC!" set
    // with 25 points, and "DEFP! 3" comes last because it resets the program, turning window 2
    // from BLOCK to AUS.
    const Step steps[] = {
        {"MFRE! MESS4,0", "MFRE? MESS4", "0"},
        {"ZUGR! KANAL,1", "ZUGR? KANAL", "1"},
        {"FTYP! 2,BLOCK", "FTYP? 2", "BLOCK"},
        {"FGRZ! 2,1.000,2.000,3.000,4.000", "FGRZ? 2", "1.000,2.000,3.000,4.000"},
        {"HXGR! 1.500,2.500", "HXGR?", "1.500,2.500,0.000,0.000"},
        {"RBWE! 0,2.500", "RBWE?", "2.500"},
        {"BPWE! 0,1.250", "BPWE?", "1.250"},
        {"XNOR! 10V", "XNOR?", "1,10"},
        {"XPOT!", "XNOR?", "0,10"},
        {"YDMS! 2.5V,1.500,50.00,40.00", "YDMS?", "1,2.5,1.500,50.00,40.00"},
        {"YNOR!", "YDMS?", "0,2.5,1.500,50.00,40.00"},
        {"MERG! 12,3", "MERG?", "12,3,NV"},
        {"FCNT! 4,1,0", "FCNT?", "4,1,0"},
        {"RANZ! 25", "RANZ?", "25"},
        {"RACC!", "HSTA?", "1"},
        {"RANZ! 1", "HSTA?", "0"},
        {"DOHX!", "PRNR?", "3"},
        {"DEFP! 3", "FTYP? 2", "AUS"},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(s.execute(step.command).kind, Exchange::Accepted) << step.command;
        EXPECT_EQ(ask(s, step.query), step.answer) << step.command;
    }
    // The seventh value is the number of curve points, 0 because this station has finished no
    // cycle.
    EXPECT_EQ(ask(s, "KRVA?"), "mm,N,0,0,0.02,0.5,0,0") << "the station list's scaling";

    // The channel teach: the sensor settings taken back in the form their queries answer, the
    // sensor-test and calibration values set from the present signal of the channel.
    s.config().signalX = 1.25;
    // Differs from the X signal, so a teach command that took the wrong channel would show.
    s.config().signalY = 0.75;
    // Order matters here too. "SETX!" replaces the 0.5 just written with the signal 1.25, and
    // "MKLY! UNTEN" replaces only the lower value of the pair 0.1,0.9, giving 0.750,0.9.
    const Step teach[] = {
        {"XNOR! 5", "XNOR?", "1,5"},
        {"YDMS! 5,2.000,50.00,40.00", "YDMS?", "1,5,2.000,50.00,40.00"},
        {"STWX! 0.5", "SETX?", "0.5"},
        {"SETX!", "SETX?", "1.250"},
        {"SETY!", "STWY?", "0.750"},
        {"KALY! 0.1,0.9", "KALY?", "0.1,0.9"},
        {"SKAY! 0,50", "SKAY?", "0,50"},
        {"MKLY! UNTEN", "KALY?", "0.750,0.9"},
        {"MKLX! OBEN", "KALX?", "0.035,1.250"},
        {"PIKZ! 1", "PRNR?", "3"},
        {"DOKY!", "PRNR?", "3"},
    };
    for (const Step& step : teach) {
        EXPECT_EQ(s.execute(step.command).kind, Exchange::Accepted) << step.command;
        EXPECT_EQ(ask(s, step.query), step.answer) << step.command;
    }
    // An unknown calibration end, a value where the command takes none, and voltages that are not
    // numbers.
    for (const char* wrong : {"MKLX! MITTE", "SETX! 1", "XNOR! AV", "YDMS! AV,1,2,3"})
        EXPECT_EQ(s.execute(wrong).kind, Exchange::Refused) << wrong;

    // Table blocks of 20 differences (10 for KYSU) rebuild the table with RANZ values.
    s.execute("RANZ! 25");
    QByteArray first = "KXWE! 1";
    QByteArray second = "KXWE! 2";
    for (int i = 0; i < 20; ++i) {
        first += ",A";
        // Only five differences are used; the zeros fill the block to its 20 values, as a shorter
        // block is refused.
        second += i < 5 ? ",FFFF" : ",0";
    }
    EXPECT_EQ(s.execute(first).kind, Exchange::Accepted);
    EXPECT_EQ(s.execute(second).kind, Exchange::Accepted);
    QList<int> x;
    ASSERT_TRUE(decodeCompressedHex(ask(s, "KXWE?"), &x));
    ASSERT_EQ(x.size(), 25);
    // The differences are hexadecimal and start from 0: 20 times A (10) gives 200, then five times
    // -1 gives 195 at index 24.
    EXPECT_EQ(x[19], 200);
    EXPECT_EQ(x[24], 195) << "FFFF is -1";
    EXPECT_EQ(s.execute("KYSU! 1,1,2,3,4,5,6,7,8,9,A").kind, Exchange::Accepted);
    EXPECT_EQ(s.execute("KYSU! 1,1,2").kind, Exchange::Refused);
    EXPECT_EQ(s.execute("DEFP! 8").kind, Exchange::Refused);
}

TEST(SimParameters, AStationListNamesAParameterSetThatTheDumpWritesBack)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("press.txt")),
              "; taught on the line\n[COMMON]\nMPAS = 4711\nZUGR GRUND=2\n[PROGRAM3]\nPNAM=Clinch\nFTYP 2=BLOCK\n"
              "YDMS=1,2.5,1.500,50.000,50.000\n");
    // "press.txt" is a relative name and lies beside the list. "program = 3" selects the program
    // at start, so the queries below need no "PRNR!".
    writeFile(dir.filePath(QStringLiteral("stations.txt")),
              "[station]\ntransport = udp\naddress = 127.0.0.5\nparameters = press.txt\nprogram = 3\n");
    QList<StationEntry> entries;
    QString error;
    ASSERT_TRUE(loadStationList(dir.filePath(QStringLiteral("stations.txt")), &entries, &error)) << qPrintable(error);
    InstrumentStation s(entries[0].config);
    EXPECT_EQ(ask(s, "PNAM?"), "Clinch");
    EXPECT_EQ(ask(s, "FTYP? 2"), "BLOCK");
    EXPECT_EQ(ask(s, "YDMS?"), "1,2.5,1.500,50.000,50.000");
    EXPECT_EQ(ask(s, "MPAS?"), "4711");
    EXPECT_EQ(ask(s, "ZUGR? GRUND"), "2");

    const QByteArray text = parameterSetText(s.parameterSet());
    EXPECT_TRUE(text.startsWith("[COMMON]\n"));
    // UPAS was not in the loaded file, so the dump also writes values the file left out.
    EXPECT_LT(text.indexOf("\nMPAS=4711\n"), text.indexOf("\nUPAS=5678\n")) << "keys sorted";
    EXPECT_LT(text.indexOf("[PROGRAM2]"), text.indexOf("[PROGRAM3]"));
    EXPECT_TRUE(text.contains("\nPNAM=Clinch\n"));
    writeFile(dir.filePath(QStringLiteral("again.txt")), text);
    ParameterSet again;
    ASSERT_TRUE(loadParameterSet(dir.filePath(QStringLiteral("again.txt")), &again, &error)) << qPrintable(error);
    // Comparing the texts covers the whole set: what the dump writes must load again without loss
    // or change.
    EXPECT_EQ(parameterSetText(again), text);
}

TEST(SimParameters, ABadParameterSetIsRefusedWithItsLine)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("bad.txt")), "[COMMON]\nMPAS=1\n[PROGRAM9]\nPNAM=x\n");
    ParameterSet set;
    QString error;
    EXPECT_FALSE(loadParameterSet(dir.filePath(QStringLiteral("bad.txt")), &set, &error));
    // The error names the line of the bad section heading, here the third, since program 9 does
    // not exist.
    EXPECT_TRUE(error.contains(QStringLiteral(":3:"))) << qPrintable(error);
    EXPECT_FALSE(loadParameterSet(dir.filePath(QStringLiteral("missing.txt")), &set, &error));
}

TEST(SimParameters, ProgramNamesAndTheCopyOfAProgram)
{
    InstrumentStation s(StationConfig{});
    s.setParameter(2, "PNAM", "Rivet");
    s.setParameter(2, "FTYP 1", "BLOCK");
    EXPECT_EQ(ask(s, "NAME? 2"), "Rivet");
    EXPECT_EQ(ask(s, "NAME? 5"), "PROGRAM 5");
    EXPECT_EQ(s.execute("NAME? 8").kind, Exchange::Refused);
    // Copies program 2 to the range 5 to 6, both ends included; program 7 just behind it must keep
    // its default name.
    EXPECT_EQ(s.execute("CMPR! 2,5,6").kind, Exchange::Accepted);
    EXPECT_EQ(s.parameter(5, "PNAM"), QByteArray("Rivet"));
    EXPECT_EQ(s.parameter(6, "FTYP 1"), QByteArray("BLOCK"));
    EXPECT_EQ(s.parameter(7, "PNAM"), QByteArray("PROGRAM 7"));
    // A range running backwards, one past program 7, one without its end, and a source that is no
    // number.
    for (const char* bad : {"CMPR! 2,6,5", "CMPR! 2,8,8", "CMPR! 2,5", "CMPR! x,1,1"})
        EXPECT_EQ(s.execute(bad).kind, Exchange::Refused) << bad;
    EXPECT_EQ(ask(s, "VESP?"), "DEUTSCH,ENGLISCH,FRANZOESISCH,ITALIENISCH,SPANISCH");
    EXPECT_EQ(ask(s, "PINF?"), "1.20,DPV0");
}
