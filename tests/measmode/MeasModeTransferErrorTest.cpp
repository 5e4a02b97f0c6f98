// Measurement mode over a line that garbles or loses one transfer of a fetch, on the serial bus and
// over UDP: the query is asked again, and a fetch that still fails leaves the cycle at the
// instrument for the next poll. Every cycle lands once, whole (every block read, its curve in its
// protocol file), and none is released without its file. The start asks every query of its checks
// and of the stations' settings again in the same way, and sends its set commands again; a start
// refused all the same says which station and command refused it, in the message file too.

#include "MeasModeTestSupport.h"

#include "DeviceTestSupport.h"
#include "SimProtocol.h"

#include "cycledata/modMeasureProtocol.h"
#include "devices/modDataStatistic.h"
#include "link/modSerialCommand.h"
#include "link/modStationBackoff.h"
#include "measmode/modDataActions.h"
#include "measmode/modMeasAcquire.h"
#include "measmode/modMeasEvalSettings.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "measmode/modMeasureRead.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "settings/modProfile.h"
#include "link/CommContext.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modCodec.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>

#include <numeric>
#include <string_view>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

enum class Line { Serial, Udp };

struct Case {
    const char* command;
    FaultKind kind;
    int count;  ///< how many transfers of the command fail in a row
    int status = 0;
    int32_t bits = 0;  ///< the cycle's error bits: 0, whole
};

class MeasModeTransferErrors : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        // The program's clock runs with the real one; the pause of a silent station passes when
        // the test moves it on.
        clsTimevalue::setNowProvider([this] {
            return static_cast<int32_t>((QTime::currentTime().msecsSinceStartOfDay() + clockAhead) % clsTimevalue::kMsPerDay);
        });
    }
    void TearDown() override
    {
        clsTimevalue::setNowProvider({});
        MeasModeTest::TearDown();
    }
    /// The program's clock moves on beyond the longest pause of a station that did not answer.
    void PauseOver() { clockAhead += kStationLongestPauseMs + 1; }

    /// One station on the line that reads everything of a cycle (its curve included), with a
    /// protocol file per cycle; measurement mode started.
    sim::InstrumentStation* StartOn(Line line)
    {
        sim::InstrumentStation* s = Prepare(line);
        EXPECT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
        PlcLines();
        return s;
    }
    /// The station of StartOn, measurement mode not started.
    sim::InstrumentStation* Prepare(Line line)
    {
        sim::InstrumentStation* s = nullptr;
        if (line == Line::Udp) {
            s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 3);
        } else {
            QString error;
            EXPECT_TRUE(simulator.openSerialBus(&error)) << error.toStdString();
            UseSerialBus(simulator.serialPortName());
            appSettings().intBlockcheck = 1;
            // A second and a half for an answer of the fetch (the time-out of an answer that does
            // not come); the simulated station answers at once.
            appSettings().sngMeasTimeout = 0.25f;
            sim::StationConfig config;
            config.busAddress = 1;
            config.serialNumber = QStringLiteral("10000001");
            config.name = QStringLiteral("Press 1");
            config.blockCheck = true;
            s = simulator.addSerialStation(config);
            EXPECT_NE(s, nullptr);
            const int slot = AddStation(1, config.serialNumber, config.name);
            DeviceSlot& d = deviceList().slot(slot);
            d.strVersion = config.version;
            d.intTormP3 = static_cast<int16_t>(config.torm[2]);
            d.bytDataCollectIO = 3;
            d.bytDataCollectNIO = 3;
            stations.push_back(s);
        }
        s->config().curvePoints = 40;
        s->setParameter(1, "FTYP 1", "ONLINE");
        WriteProtocolOfEveryCycle();
        const auto run = measModeHooks().runDataActions;
        measModeHooks().runDataActions = [this, run](int16_t slot, int16_t station, int32_t errorCode) {
            delivered.push_back(measCycleData().strPieceCounter.toLongLong());
            if (run)
                run(slot, station, errorCode);
        };
        DeviceSlot& d = deviceList().slot(0);
        d.bytSerial = 3;  // the part numbers count: one protocol per cycle, none written over
        d.lngSerialCount = 0;
        return s;
    }
    /// The commands the station received since the last call, in order.
    QStringList CommandsSince(Line line, sim::InstrumentStation* s)
    {
        if (line == Line::Udp)
            return Received(s);
        // On the bus: the text of every frame the program sent, between STX and ETX.
        const QByteArray bytes = simulator.frames().joined(sim::FrameRecord::Received, QStringLiteral("serial"));
        QStringList out;
        for (qsizetype at = bytes.indexOf('\x02', m_serialSeen); at >= 0; at = bytes.indexOf('\x02', at + 1)) {
            const qsizetype end = bytes.indexOf('\x03', at);
            if (end < 0)
                break;
            out << QString::fromLatin1(bytes.mid(at + 1, end - at - 1));
            at = end;
        }
        m_serialSeen = bytes.size();
        return out;
    }
    /// Every command of a clean start that `taken` picks, each occurrence apart: the command and how
    /// many commands before it begin with its text (a fault rule's skip).
    std::vector<std::pair<QString, int>> StartCommands(Line line, sim::InstrumentStation* s,
                                                       const std::function<bool(const QString&)>& taken)
    {
        CommandsSince(line, s);
        // Every start asks the instrument who it is, as the first one does after its search.
        m_locked = deviceList().slot(0).bytLocked;
        EXPECT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
        const QStringList sent = CommandsSince(line, s);
        EndRun();
        m_cleanStart = sent;
        std::vector<std::pair<QString, int>> commands;
        for (qsizetype i = 0; i < sent.size(); ++i) {
            if (!taken(sent[i]))
                continue;
            int before = 0;
            for (qsizetype j = 0; j < i; ++j)
                before += sent[j].toUpper().startsWith(sent[i].toUpper()) ? 1 : 0;
            commands.emplace_back(sent[i], before);
        }
        return commands;
    }
    /// Every query the start sends (StartCommands).
    std::vector<std::pair<QString, int>> StartQueries(Line line, sim::InstrumentStation* s)
    {
        return StartCommands(line, s, [](const QString& c) { return c.contains(QLatin1Char('?')); });
    }
    /// Every set command of a clean start that `wanted` names (StartCommands).
    std::vector<std::pair<QString, int>> StartSetCommands(Line line, sim::InstrumentStation* s, const QStringList& wanted)
    {
        return StartCommands(line, s, [&](const QString& c) { return wanted.contains(c); });
    }
    /// One start for each case: one transfer of its set command fails on the wire, and the start
    /// completes all the same, without a word of the failure to anybody. A command the instrument
    /// certainly did not take (`resent`) is sent again; one whose acknowledgement was lost may be
    /// asked back instead.
    void SetCases(Line line, sim::InstrumentStation* s, const std::vector<std::pair<QString, int>>& commands,
                  const std::vector<FaultRule>& kinds, bool resent)
    {
        for (const auto& [command, skip] : commands) {
            for (FaultRule fault : kinds) {
                const std::string name = std::string(line == Line::Udp ? "udp " : "serial ") + command.toStdString()
                                         + " #" + std::to_string(skip + 1) + " kind "
                                         + std::to_string(static_cast<int>(fault.kind)) + " status "
                                         + std::to_string(fault.status);
                fault.commandPrefix = command.toLatin1();
                fault.skip = skip;
                fault.count = 1;
                s->faults().add(fault);
                CommandsSince(line, s);
                ui->boxes.clear();
                ui->notices.clear();
                window.messages.clear();
                deviceList().slot(0).bytLocked = m_locked;
                const int16_t started = fkt_MeasStartMeasMode(0, -1);
                const QStringList sent = CommandsSince(line, s);
                EXPECT_EQ(started, 1) << name << ": " << ui->boxes.value(0).text.toStdString();
                EXPECT_TRUE(s->faults().take(fault.commandPrefix).isEmpty()) << name << ": the fault did not come to pass";
                if (resent) {
                    EXPECT_GT(sent.count(command), m_cleanStart.count(command)) << name << ": sent again";
                }
                EXPECT_EQ(appState().intMeasState, kMeasRunning) << name;
                EXPECT_TRUE(ui->boxes.isEmpty()) << name << ": " << ui->boxes.value(0).text.toStdString();
                EXPECT_TRUE(ui->notices.isEmpty()) << name << ": " << ui->notices.value(0).text.toStdString();
                EXPECT_TRUE(window.messages.isEmpty()) << name << ": " << window.messages.value(0).value(1).toStdString();
                EndRun();
            }
        }
    }
    /// The station's group: two members on its instrument with their own programs, so that the
    /// start selects a program on it ("PRNR! 5", "PRNR! 7", then "PRNR! 5" again).
    static void TwoMembersWithPrograms()
    {
        DeviceGroup& g = deviceGroup();
        g.bytGroupActive = 1;
        g.setMemberCount(2);
        g.intMemberDevice = {0, 0};
        g.intMemberProgram = {5, 7};
        g.strMemberCaption = {QStringLiteral("Left"), QStringLiteral("Right")};
    }
    /// Each of `wanted` is among the commands.
    static void ExpectEvery(const std::vector<std::pair<QString, int>>& commands, const QStringList& wanted)
    {
        QStringList texts;
        for (const auto& c : commands)
            texts << c.first;
        for (const QString& w : wanted)
            EXPECT_TRUE(texts.contains(w)) << w.toStdString() << " in " << texts.join(QLatin1Char(' ')).toStdString();
    }
    /// Each of `reads` is among the queries.
    static void ExpectAmong(const std::vector<std::pair<QString, int>>& queries, const QStringList& reads)
    {
        QStringList texts;
        for (const auto& q : queries)
            texts << q.first;
        for (const QString& read : reads)
            EXPECT_TRUE(texts.contains(read)) << read.toStdString() << " in " << texts.join(QLatin1Char(' ')).toStdString();
    }
    /// The end of a run (or of a start that failed) as the window's quit timer runs it.
    void EndRun()
    {
        for (sim::InstrumentStation* s : stations)
            s->faults().clear();
        sub_MeasStopSequence();
        PlcLines();
    }
    /// The first asking of each of these queries among those of a clean start.
    static std::vector<std::pair<QString, int>> FirstAskingsOf(const std::vector<std::pair<QString, int>>& queries,
                                                              const QStringList& wanted)
    {
        std::vector<std::pair<QString, int>> some;
        for (const auto& q : queries)
            if (q.second == 0 && wanted.contains(q.first))
                some.push_back(q);
        return some;
    }
    /// A start with the fault in place is refused, its box naming the step and the query "HKRV?".
    void ExpectTheStartRefusedAtHkrv()
    {
        ui->boxes.clear();
        EXPECT_EQ(fkt_MeasStartMeasMode(0, -1), -1);
        ASSERT_FALSE(ui->boxes.isEmpty());
        EXPECT_TRUE(ui->boxes.last().text.contains(QStringLiteral("Code: -12 (HKRV?)")))
            << ui->boxes.last().text.toStdString();
    }
    /// One start for each case: a transfer of its query fails, and the start asks it again.
    void StartCases(Line line, sim::InstrumentStation* s, const std::vector<std::pair<QString, int>>& queries,
                    const std::vector<FaultRule>& kinds)
    {
        for (const auto& [query, skip] : queries) {
            for (FaultRule fault : kinds) {
                const std::string name = std::string(line == Line::Udp ? "udp " : "serial ") + query.toStdString()
                                         + " #" + std::to_string(skip + 1) + " kind "
                                         + std::to_string(static_cast<int>(fault.kind)) + " status "
                                         + std::to_string(fault.status);
                fault.commandPrefix = query.toLatin1();
                fault.skip = skip;
                fault.count = 1;
                s->faults().add(fault);
                CommandsSince(line, s);
                ui->boxes.clear();
                deviceList().slot(0).bytLocked = m_locked;
                const int16_t started = fkt_MeasStartMeasMode(0, -1);
                const QStringList sent = CommandsSince(line, s);
                EXPECT_EQ(started, 1) << name << ": " << ui->boxes.value(0).text.toStdString();
                EXPECT_GT(sent.count(query), m_cleanStart.count(query)) << name << ": asked again";
                EXPECT_EQ(appState().intMeasState, kMeasRunning) << name;
                EndRun();
            }
        }
    }
    /// The station's settings are read again in the next fetch (as for a changed program): the
    /// run's fetches start afresh, knowing nothing of the station (no fetch is under way).
    void ReadSettingsAgain()
    {
        measStationState().arrDataBits(0) = 0;
        MeasDropFetches();
    }
    /// The window's passes until the station holds no cycle and `count` cycles were delivered (or a
    /// generous deadline has passed), the station's pauses passed as they come.
    bool FetchedUpTo(sim::InstrumentStation* s, size_t count)
    {
        return Passes([&] {
            if (LinkStationResting(0))
                PauseOver();
            return !s->cycleWaiting() && delivered.size() >= count;
        });
    }
    /// The window's passes while the station's pause lasts (the clock is not moved): a station that
    /// does not rest is polled every few milliseconds.
    static void PassesWhileItRests()
    {
        for (int i = 0; i < 20; ++i)
            OnePass();
    }

    /// Each step of the fetch garbled in every answer (its block check wrong), one cycle each: the
    /// first fetches give up and leave the cycle at the instrument, the station resting for the pause
    /// of a silent station after each (not asked meanwhile); then one fetch delivers what it could
    /// read with its error bits (without the curve where that is what failed), writes the cycle's
    /// protocol, reports it to the PLC and releases the instrument, and the message list says it
    /// once, naming the station and the step. The next cycle, whose answers come whole, is fetched
    /// whole at once.
    void GarbledForEver(Line line, sim::InstrumentStation* s)
    {
        struct Step {
            const char* query;
            int32_t code;   ///< its message
            int32_t bits;   ///< its error bits in the cycle that is delivered all the same
        };
        const Step steps[] = {
            {"PRNR?", kMessageProgramNo, kCycleNotComplete},
            {"PNAM?", kMessageProgramName, kCycleNotComplete},
            {"MALL?", kMessageGeneralData, kCycleNotComplete},
            {"EIZA?", kMessageGeneralData, kCycleNotComplete},
            {"KRVA?", kMessageCurveData, kCycleNotComplete},
            {"HKRV?", kMessageEnvelopeSettings, kCycleNotComplete | kErrorEnvelopeSettings},
            {"CLIN?", kMessageEnvelopeSettings, kCycleNotComplete | kErrorEnvelopeSettings},
            {"FALL?", kMessageWindowResults, kCycleNotComplete | kErrorWindowResults},
            {"KURX?", kMessageCurve, kCycleNotComplete | kErrorCurve},
            {"KURY?", kMessageCurve, kCycleNotComplete | kErrorCurve},
        };
        const QString program = QString::fromLatin1(s->execute("PRNR?").text);
        qint64 cycles = static_cast<qint64>(delivered.size());
        for (const Step& step : steps) {
            const std::string name = std::string(line == Line::Udp ? "udp " : "serial ") + step.query;
            ReadSettingsAgain();
            s->faults().add(FaultRule(FaultKind::WrongBlockCheck, step.query));
            s->finishCycle();
            ++cycles;
            const qsizetype messagesBefore = window.messages.size();
            CommandsSince(line, s);
            int pauses = 0;
            const QDeadlineTimer deadline(120000);
            while (delivered.size() < static_cast<size_t>(cycles) && !deadline.hasExpired()) {
                OnePass();
                if (!LinkStationResting(0))
                    continue;
                ++pauses;
                // While it rests, the station is not asked.
                CommandsSince(line, s);
                PassesWhileItRests();
                EXPECT_TRUE(CommandsSince(line, s).isEmpty()) << name;
                PauseOver();
            }
            ASSERT_EQ(delivered.size(), static_cast<size_t>(cycles)) << name << ": the cycle was never delivered";
            EXPECT_EQ(pauses, kFetchGiveUpsInARow) << name;
            EXPECT_FALSE(s->cycleWaiting()) << name << ": released";
            // One line, naming the protocol file, which holds the same error bits.
            const QStringList lines = PlcLines();
            ASSERT_EQ(lines.size(), 1) << name;
            EXPECT_EQ(lines[0].section(QLatin1Char(' '), 2, 2), std::string_view(step.query) == "PRNR?" ? QStringLiteral("-1") : program)
                << name << ": " << lines[0].toStdString();
            EXPECT_EQ(lines[0].section(QLatin1Char(' '), 4, 4), QString::number(step.bits)) << name << ": " << lines[0].toStdString();
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\"(.+)\"$")).match(lines[0]);
            ASSERT_TRUE(m.hasMatch()) << name << ": " << lines[0].toStdString();
            EXPECT_EQ(fkt_SystemGetPrivateProfileString(QStringLiteral("BASIC"), QStringLiteral("ErrorCode"), QString(),
                                                        m.captured(1)),
                      QString::number(step.bits))
                << name;
            // Said once, naming the station and the step.
            QStringList said;
            for (qsizetype i = messagesBefore; i < window.messages.size(); ++i)
                said << window.messages[i].value(1);
            ASSERT_EQ(said.size(), 1) << name << ": " << said.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(said[0].startsWith(QStringLiteral("[10000001/%1] ").arg(step.code))) << name << ": " << said[0].toStdString();
            s->faults().clear();
            // The next cycle comes whole, at once and without a message.
            s->finishCycle();
            ++cycles;
            ASSERT_TRUE(FetchedUpTo(s, static_cast<size_t>(cycles))) << name;
            const QStringList next = PlcLines();
            ASSERT_EQ(next.size(), 1) << name;
            EXPECT_EQ(next[0].section(QLatin1Char(' '), 4, 4), QStringLiteral("0")) << name << ": " << next[0].toStdString();
            EXPECT_EQ(window.messages.size(), messagesBefore + 1) << name;
        }
        std::vector<qint64> expected(static_cast<size_t>(cycles));
        std::iota(expected.begin(), expected.end(), 1);
        EXPECT_EQ(delivered, expected);
    }

    /// A transfer of each query of the fetch fails once, and for some more often than a fetch asks.
    void RunCases(Line line, sim::InstrumentStation* s, const std::vector<Case>& cases)
    {
        qint64 cycles = 0;
        for (const Case& c : cases) {
            const std::string name = std::string(line == Line::Udp ? "udp " : "serial ") + c.command + " kind "
                                     + std::to_string(static_cast<int>(c.kind)) + " x" + std::to_string(c.count);
            ReadSettingsAgain();
            FaultRule fault(c.kind, c.command);
            fault.count = c.count;
            fault.status = c.status;
            s->faults().add(fault);
            s->finishCycle();
            ++cycles;
            ASSERT_TRUE(FetchedUpTo(s, static_cast<size_t>(cycles)))
                << name << ": delivered " << delivered.size() << " of " << cycles << ", a cycle waits "
                << s->cycleWaiting() << ", PLC " << PlcLines().join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(s->faults().take(c.command).isEmpty()) << name << ": the fault did not come to pass";
            s->faults().clear();
            std::vector<qint64> expected(static_cast<size_t>(cycles));
            std::iota(expected.begin(), expected.end(), 1);
            EXPECT_EQ(delivered, expected) << name;
            // One line, for a whole cycle, naming its protocol file.
            const QStringList lines = PlcLines();
            ASSERT_EQ(lines.size(), 1) << name;
            EXPECT_EQ(lines[0].section(QLatin1Char(' '), 4, 4), QString::number(c.bits)) << name << ": " << lines[0].toStdString();
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\"(.+)\"$")).match(lines[0]);
            ASSERT_TRUE(m.hasMatch()) << name << ": " << lines[0].toStdString();
            EXPECT_TRUE(QFileInfo(m.captured(1)).isFile()) << name;
            EXPECT_NE(fkt_SystemGetPrivateProfileString(QStringLiteral("CCHART"), QStringLiteral("KURX1"), QString(),
                                                        m.captured(1)),
                      QString())
                << name << ": the curve is in the file";
            EXPECT_EQ(measCycleData().lngErrorCode, c.bits) << name;
        }
    }

    /// What became of one cycle fetched with faults in place (FetchOneCycle).
    struct Outcome {
        int pauses = 0;       ///< how often the station rested before the cycle was delivered
        QString plcLine;      ///< its "@3" line
        QString file;         ///< the protocol file the line names (empty: none)
        QString errorCode;    ///< the file's error code
        QStringList said;     ///< the message lines added meanwhile
        QStringList sent;     ///< the commands the station received meanwhile
    };
    /// One cycle finished at the station (its faults in place) and the window's passes until it is delivered, the
    /// station's pauses passed as they come; the faults are cleared then. False when the cycle was
    /// never delivered, or not exactly once, or its station still holds it.
    bool FetchOneCycle(Line line, sim::InstrumentStation* s, const std::string& name, Outcome& out)
    {
        ReadSettingsAgain();
        const size_t before = delivered.size();
        const qsizetype messagesBefore = window.messages.size();
        CommandsSince(line, s);
        PlcLines();
        s->finishCycle();
        const QDeadlineTimer deadline(120000);
        while (delivered.size() == before && !deadline.hasExpired()) {
            OnePass();
            if (!LinkStationResting(0))
                continue;
            ++out.pauses;
            PauseOver();
        }
        // Two more polls answered: nothing more of this cycle comes.
        const int64_t answered = MeasPollsAnswered();
        Passes([&] { return MeasPollsAnswered() >= answered + 2; });
        s->faults().clear();
        out.sent = CommandsSince(line, s);
        for (qsizetype i = messagesBefore; i < window.messages.size(); ++i)
            out.said << window.messages[i].value(1);
        const QStringList lines = PlcLines();
        EXPECT_EQ(delivered.size(), before + 1) << name << ": delivered " << delivered.size() - before << " times";
        EXPECT_EQ(lines.size(), 1) << name << ": " << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(s->cycleWaiting()) << name << ": the station still holds a cycle";
        out.plcLine = lines.value(0);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\"(.+)\"$")).match(out.plcLine);
        if (m.hasMatch() && QFileInfo(m.captured(1)).isFile()) {
            out.file = m.captured(1);
            out.errorCode = fkt_SystemGetPrivateProfileString(QStringLiteral("BASIC"), QStringLiteral("ErrorCode"), QString(),
                                                              out.file);
        }
        return delivered.size() == before + 1 && lines.size() == 1 && !s->cycleWaiting();
    }
    /// The cycle was written with what was read and these error bits, in its "@3" line and its file.
    static void ExpectWrittenWithBits(const Outcome& out, int32_t bits, const std::string& name)
    {
        EXPECT_EQ(out.plcLine.section(QLatin1Char(' '), 4, 4), QString::number(bits)) << name << ": " << out.plcLine.toStdString();
        EXPECT_FALSE(out.file.isEmpty()) << name << ": no protocol file: " << out.plcLine.toStdString();
        EXPECT_EQ(out.errorCode, QString::number(bits)) << name;
    }
    /// The next cycle, with no fault, comes whole, at once and without a word.
    void ExpectNextCycleWhole(Line line, sim::InstrumentStation* s, const std::string& name)
    {
        Outcome next;
        ASSERT_TRUE(FetchOneCycle(line, s, name + ", the next cycle", next));
        EXPECT_EQ(next.pauses, 0) << name;
        ExpectWrittenWithBits(next, 0, name + ", the next cycle");
        EXPECT_TRUE(next.said.isEmpty()) << name << ": " << next.said.join(QLatin1Char('|')).toStdString();
    }
    /// How often message lines of this station and code are among those said.
    static qsizetype Said(const QStringList& said, int32_t code)
    {
        const QString head = QStringLiteral("[10000001/%1] ").arg(code);
        return std::count_if(said.begin(), said.end(), [&](const QString& line) { return line.startsWith(head); });
    }

    std::vector<qint64> delivered;
    int64_t clockAhead = 0;    ///< how far the program's clock is ahead of the real one [ms]
    qsizetype m_serialSeen = 0;
    QStringList m_cleanStart;  ///< the commands of a start without faults
    uint8_t m_locked = 0;      ///< whether the instrument's identity was to be confirmed then
};

/// Reads of the start on both lines: the checks, the identification and the station's settings.
const QStringList kStartReads = List({"ERRO?", "CODE?", "INFO?", "TORM?", "PRNR?", "MERG?", "KRVA?", "HKRV?", "CLIN?",
                                      "MFKT?", "PNAM?"});

const char* const kFetchQueries[] = {"PRNR?", "PNAM?", "MALL?", "EIZA?", "KRVA?", "HKRV?", "CLIN?", "FALL?", "KURX?", "KURY?"};

}  // namespace

TEST_F(MeasModeTransferErrors, OnTheSerialBusEveryCycleLandsOnceAndWhole)
{
    sim::InstrumentStation* s = StartOn(Line::Serial);
    std::vector<Case> cases;
    for (const char* q : kFetchQueries) {
        // A NAK; of "MALL?" the instrument's word that it holds no measured data: the general data
        // were not read whole, and the cycle is written with what the other queries give.
        cases.push_back({q, FaultKind::Refuse, 1, 0, std::string_view(q) == "MALL?" ? kCycleNotComplete : 0});
        cases.push_back({q, FaultKind::WrongBlockCheck, 1});  // the answer's block check is wrong
        cases.push_back({q, FaultKind::NoAnswer, 1});         // the request is lost
        cases.push_back({q, FaultKind::AnswerMissing, 1});    // the answer is lost
    }
    // More often than one fetch asks: the cycle waits for the next poll.
    cases.push_back({"KRVA?", FaultKind::Refuse, kTransferAttempts});
    cases.push_back({"PNAM?", FaultKind::WrongBlockCheck, kTransferAttempts});
    cases.push_back({"KURX?", FaultKind::AnswerMissing, kTransferAttempts});
    RunCases(Line::Serial, s, cases);
}

TEST_F(MeasModeTransferErrors, OverUdpEveryCycleLandsOnceAndWhole)
{
    sim::InstrumentStation* s = StartOn(Line::Udp);
    std::vector<Case> cases;
    for (const char* q : kFetchQueries) {
        cases.push_back({q, FaultKind::LoseDatagram, 1});           // the answer is lost
        cases.push_back({q, FaultKind::WrongBlockCheck, 1});        // the answer is corrupted
        cases.push_back({q, FaultKind::ErrorStatus, 1, 7});         // the request arrived corrupted
        cases.push_back({q, FaultKind::ErrorStatus, 1, 4});         // the request arrived without its start
    }
    cases.push_back({"KRVA?", FaultKind::WrongBlockCheck, kTransferAttempts});
    cases.push_back({"HKRV?", FaultKind::ErrorStatus, kTransferAttempts, 7});
    cases.push_back({"MALL?", FaultKind::WrongBlockCheck, kTransferAttempts});
    RunCases(Line::Udp, s, cases);
}

TEST_F(MeasModeTransferErrors, AnAnswerGarbledEveryTimeHoldsTheCycleForAFewFetchesOnly)
{
    sim::InstrumentStation* s = StartOn(Line::Udp);
    ForgetReceived();
    s->faults().add(FaultRule(FaultKind::WrongBlockCheck, "FALL?"));
    s->finishCycle();
    // The first fetches give up and leave the cycle at the instrument; then one delivers what it
    // could read, with the failed block's error bit, and releases the instrument.
    ASSERT_TRUE(FetchedUpTo(s, 1));
    const QStringList sent = Received(s);
    EXPECT_EQ(sent.count(QStringLiteral("PRNR?")), kFetchGiveUpsInARow + 1);
    EXPECT_EQ(sent.count(QStringLiteral("REDY!")), 1);
    QStringList lines = PlcLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].section(QLatin1Char(' '), 4, 4), QString::number(kCycleNotComplete | kErrorWindowResults))
        << lines[0].toStdString();
    // The next cycle, whose answers come whole, is fetched at once and whole.
    s->faults().clear();
    s->finishCycle();
    ASSERT_TRUE(FetchedUpTo(s, 2));
    EXPECT_EQ(Received(s).count(QStringLiteral("PRNR?")), 1);
    lines = PlcLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].section(QLatin1Char(' '), 4, 4), QStringLiteral("0")) << lines[0].toStdString();
    EXPECT_EQ(delivered, (std::vector<qint64>{1, 2}));
}

TEST_F(MeasModeTransferErrors, OnTheSerialBusAStepGarbledForEverGivesUpAfterAFewFetchesAndTheCycleIsWrittenWithItsErrorBits)
{
    GarbledForEver(Line::Serial, StartOn(Line::Serial));
}

TEST_F(MeasModeTransferErrors, OverUdpAStepGarbledForEverGivesUpAfterAFewFetchesAndTheCycleIsWrittenWithItsErrorBits)
{
    GarbledForEver(Line::Udp, StartOn(Line::Udp));
}

// A query of the fetch that the instrument itself refuses (a whole answer of its own, over UDP an
// error status; once or at every asking) is no fault of the wire: it is not asked again, the station
// does not rest as one that did not answer, and the cycle is written at once with what was read and
// the failed block's error bits, reported to the PLC with its file, released, and said once in the
// refusal's words (never as a time-out).
TEST_F(MeasModeTransferErrors, OverUdpAStepTheInstrumentRefusesIsWrittenAtOnceWithWhatWasReadAndSaidOnce)
{
    sim::InstrumentStation* s = StartOn(Line::Udp);
    struct Step {
        const char* query;
        int32_t code;  ///< its message
        int text;      ///< the message's words
        int32_t bits;  ///< its error bits
    };
    const Step steps[] = {
        {"PRNR?", kMessageProgramNo, 8403, kCycleNotComplete},
        {"PNAM?", kMessageProgramName, 8404, kCycleNotComplete},
        {"MALL?", kMessageGeneralData, 8405, kCycleNotComplete},
        {"EIZA?", kMessageGeneralData, 8405, kCycleNotComplete},
        {"KRVA?", kMessageCurveData, 8406, kCycleNotComplete},
        {"HKRV?", kMessageEnvelopeSettings, 8409, kCycleNotComplete | kErrorEnvelopeSettings},
        {"CLIN?", kMessageEnvelopeSettings, 8409, kCycleNotComplete | kErrorEnvelopeSettings},
        {"FALL?", kMessageWindowResults, 8408, kCycleNotComplete | kErrorWindowResults},
        {"KURX?", kMessageCurve, 8412, kCycleNotComplete | kErrorCurve},
        {"KURY?", kMessageCurve, 8412, kCycleNotComplete | kErrorCurve},
    };
    struct Kind {
        const char* what;
        FaultKind kind;
        int status;
        int count;
    };
    const Kind kinds[] = {
        {"refused once", FaultKind::Refuse, 1, 1},
        {"refused always", FaultKind::Refuse, 1, -1},
        {"unknown error always", FaultKind::ErrorStatus, 9, -1},
    };
    for (const Kind& k : kinds) {
        for (const Step& step : steps) {
            const std::string name = std::string(step.query) + " " + k.what;
            FaultRule fault(k.kind, step.query);
            fault.status = k.status;
            fault.count = k.count;
            s->faults().add(fault);
            Outcome out;
            ASSERT_TRUE(FetchOneCycle(Line::Udp, s, name, out)) << name;
            EXPECT_EQ(out.pauses, 0) << name << ": rested as a station that did not answer";
            const auto asked = std::count_if(out.sent.begin(), out.sent.end(),
                                             [&](const QString& c) { return c.startsWith(QLatin1String(step.query)); });
            // "EIZA?" is asked once more at the end of every fetch (has the station restarted?).
            EXPECT_EQ(asked, std::string_view(step.query) == "EIZA?" ? 2 : 1)
                << name << ": asked again: " << out.sent.join(QLatin1Char(' ')).toStdString();
            ExpectWrittenWithBits(out, step.bits, name);
            ASSERT_EQ(out.said.size(), 1) << name << ": " << out.said.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(out.said[0], QStringLiteral("[10000001/%1] ").arg(step.code) + TextWith(step.text, QStringLiteral("-7")))
                << name << ": " << out.said[0].toStdString();
            ExpectNextCycleWhole(Line::Udp, s, name);
        }
    }
}

// A block that was not read whole sets its error bit, always: a curve whose answer holds fewer
// points than the cycle announced (an answer cut short, or another's datagram taken for it) is no
// whole curve, and the cycle is written with what was read, its curve bit set, and said.
TEST_F(MeasModeTransferErrors, OverUdpACurveWithFewerPointsThanAnnouncedSetsTheCurveBit)
{
    sim::InstrumentStation* s = StartOn(Line::Udp);
    const QByteArray onePoint = sim::encodeCompressedHex({0});
    QList<int> half;
    for (int i = 0; i < 20; ++i)
        half << 100 * i;
    struct Case {
        const char* what;
        QList<QPair<QByteArray, QByteArray>> answers;  ///< query and the answer given instead
    };
    const Case cases[] = {
        {"X of one point", {{"KURX?", onePoint}}},
        {"Y of one point", {{"KURY?", onePoint}}},
        {"X and Y of half the points", {{"KURX?", sim::encodeCompressedHex(half)}, {"KURY?", sim::encodeCompressedHex(half)}}},
    };
    for (const Case& c : cases) {
        for (const auto& [query, answer] : c.answers) {
            FaultRule fault(FaultKind::ReplaceAnswer, query);
            fault.answerText = answer;
            fault.count = 1;
            s->faults().add(fault);
        }
        Outcome out;
        ASSERT_TRUE(FetchOneCycle(Line::Udp, s, c.what, out)) << c.what;
        ExpectWrittenWithBits(out, kCycleNotComplete | kErrorCurve, c.what);
        EXPECT_EQ(Said(out.said, kMessageCurve), 1) << c.what << ": " << out.said.join(QLatin1Char('|')).toStdString();
        ExpectNextCycleWhole(Line::Udp, s, c.what);
    }
}

// A station that restarts while its cycle is fetched (its waiting cycle gone, its switch-on counter
// one up) has interrupted the fetch: the cycle is written with what was read before, the bits of the
// blocks not read whole set (at least "not complete", also where every answer after the restart came
// whole), released and said: the restart is named, and that the cycle was interrupted by it. The
// next cycle comes whole and without a word.
class MeasModeRestartInFetch : public MeasModeTransferErrors, public ::testing::WithParamInterface<Line> {};

TEST_P(MeasModeRestartInFetch, TheCycleIsWrittenWithWhatWasReadItsErrorBitsAndSaid)
{
    const Line line = GetParam();
    sim::InstrumentStation* s = StartOn(line);
    // Envelope results follow the curve: answers the restarted station gives whole.
    s->setEnvelope(1, 20);
    s->setParameter("HERG", "IO");
    // The last query of a whole fetch, before its release.
    Outcome clean;
    ASSERT_TRUE(FetchOneCycle(line, s, "clean", clean));
    const qsizetype release = clean.sent.lastIndexOf(QStringLiteral("REDY!"));
    ASSERT_GT(release, 0) << clean.sent.join(QLatin1Char(' ')).toStdString();
    qsizetype lastRead = release - 1;
    while (lastRead > 0 && clean.sent[lastRead] == QStringLiteral("EIZA?"))
        --lastRead;
    const QByteArray last = clean.sent[lastRead].section(QLatin1Char(' '), 0, 0).toLatin1();
    EXPECT_FALSE(last.startsWith("KUR")) << "no block after the curve: " << clean.sent.join(QLatin1Char(' ')).toStdString();
    struct Case {
        QByteArray query;  ///< the station restarts as this query arrives
        int32_t bits;
    };
    const Case cases[] = {
        {"KURX?", kCycleNotComplete | kErrorCurve},
        {"KURY?", kCycleNotComplete | kErrorCurve},
        {"FALL?", kCycleNotComplete | kErrorCurve},
        {last, kCycleNotComplete},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(line == Line::Udp ? "udp " : "serial ") + "restart at " + c.query.toStdString();
        FaultRule restart(FaultKind::Restart, c.query);
        restart.count = 1;
        s->faults().add(restart);
        Outcome out;
        ASSERT_TRUE(FetchOneCycle(line, s, name, out)) << name;
        EXPECT_TRUE(s->faults().take(c.query).isEmpty()) << name << ": the restart did not come to pass";
        ExpectWrittenWithBits(out, c.bits, name);
        EXPECT_EQ(Said(out.said, kMessageSwitchedOff), 1) << name << ": " << out.said.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Said(out.said, kMessageFetchRestarted), 1) << name << ": " << out.said.join(QLatin1Char('|')).toStdString();
        ExpectNextCycleWhole(line, s, name);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, MeasModeRestartInFetch, ::testing::Values(Line::Udp, Line::Serial),
                         [](const auto& info) { return std::string(info.param == Line::Udp ? "Udp" : "Serial"); });

// The start reads every station's settings; a transfer of any of its queries that fails on the wire
// is asked again as in a fetch, so that one garbled answer does not refuse the start of the whole
// line. A query that fails more often than that, and a refusal of the instrument's own, still refuse
// the start with the box that names the step and the query.

TEST_F(MeasModeTransferErrors, OnTheSerialBusTheStartAsksAQueryAgainAfterATransferError)
{
    sim::InstrumentStation* s = Prepare(Line::Serial);
    // A second and a half for an answer that does not come (the simulated station answers at once).
    appSettings().sngTimeoutFactor = 0.125f;
    const auto queries = StartQueries(Line::Serial, s);
    ExpectAmong(queries, kStartReads);
    StartCases(Line::Serial, s, queries, {FaultRule(FaultKind::Refuse), FaultRule(FaultKind::WrongBlockCheck)});
    // Answers that do not come: a few queries of each part of the start.
    const auto some = FirstAskingsOf(queries, List({"ERRO?", "INFO?", "HKRV?", "PNAM?"}));
    EXPECT_EQ(some.size(), 4u);
    StartCases(Line::Serial, s, some, {FaultRule(FaultKind::NoAnswer), FaultRule(FaultKind::AnswerMissing)});

    // More often than a query is asked: the start is refused, naming the step and the query.
    FaultRule always(FaultKind::WrongBlockCheck, "HKRV?");
    always.count = kTransferAttempts;
    s->faults().add(always);
    ExpectTheStartRefusedAtHkrv();
    EndRun();
}

TEST_F(MeasModeTransferErrors, OverUdpTheStartAsksAQueryAgainAfterACorruptedAnswer)
{
    sim::InstrumentStation* s = Prepare(Line::Udp);
    const auto queries = StartQueries(Line::Udp, s);
    ExpectAmong(queries, kStartReads + List({"RDYM?", "IDEN?", "BUID?"}));
    StartCases(Line::Udp, s, queries, {FaultRule(FaultKind::WrongBlockCheck)});
    // Lost answers (the line asks again by itself): a few queries of each part of the start.
    const auto some = FirstAskingsOf(queries, List({"ERRO?", "RDYM?", "IDEN?", "INFO?", "HKRV?", "PNAM?", "BUID?"}));
    EXPECT_EQ(some.size(), 7u);
    StartCases(Line::Udp, s, some, {FaultRule(FaultKind::LoseDatagram)});

    // More often than a query is asked: the start is refused, naming the step and the query.
    FaultRule always(FaultKind::WrongBlockCheck, "HKRV?");
    always.count = kTransferAttempts;
    s->faults().add(always);
    ExpectTheStartRefusedAtHkrv();
    EndRun();
}

TEST_F(MeasModeTransferErrors, OverUdpTheStartAsksAQueryAgainThatArrivedCorruptedButNotOneTheInstrumentRefuses)
{
    sim::InstrumentStation* s = Prepare(Line::Udp);
    const auto queries = StartQueries(Line::Udp, s);
    FaultRule corrupted(FaultKind::ErrorStatus);
    corrupted.status = 7;  // the request arrived corrupted
    StartCases(Line::Udp, s, queries, {corrupted});
    FaultRule noStart(FaultKind::ErrorStatus);
    noStart.status = 4;  // the request arrived without its start
    const auto some = FirstAskingsOf(queries, List({"ERRO?", "RDYM?", "IDEN?", "INFO?", "HKRV?", "PNAM?", "BUID?"}));
    StartCases(Line::Udp, s, some, {noStart});

    // A whole answer of the instrument's own that refuses the query is not asked again: the start
    // is refused, naming the step and the query.
    FaultRule unknown(FaultKind::ErrorStatus, "HKRV?");
    unknown.status = 1;
    unknown.count = 1;
    s->faults().add(unknown);
    Received(s);
    ui->boxes.clear();
    EXPECT_EQ(fkt_MeasStartMeasMode(0, -1), -1);
    EXPECT_EQ(Received(s).count(QStringLiteral("HKRV?")), 1);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->boxes.last().text.contains(QStringLiteral("Code: -12 (HKRV?)"))) << ui->boxes.last().text.toStdString();
    EndRun();
}

// The set commands of the start ("RDYM! 1", "MEFR! 1", "UPDA! 1", "REDY!" and, in a group with
// programs, "PRNR! n") are repeated after a transfer fault as its queries are: one NAK, lost
// acknowledgement or request that arrived garbled does not refuse the start of the whole line, and
// nobody is told of a failure that the repeat mended.

const QStringList kStartSets = List({"RDYM! 1", "MEFR! 1", "UPDA! 1", "REDY!", "PRNR! 5", "PRNR! 7"});

TEST_F(MeasModeTransferErrors, OnTheSerialBusTheStartSendsASetCommandAgainAfterATransferError)
{
    sim::InstrumentStation* s = Prepare(Line::Serial);
    appSettings().sngTimeoutFactor = 0.125f;
    TwoMembersWithPrograms();
    const auto commands = StartSetCommands(Line::Serial, s, kStartSets);
    ExpectEvery(commands, kStartSets);
    // A NAK: the instrument did not take it.
    SetCases(Line::Serial, s, commands, {FaultRule(FaultKind::Refuse)}, true);
    // The acknowledgement is lost on the line.
    SetCases(Line::Serial, s, commands, {FaultRule(FaultKind::LoseDatagram)}, false);
}

TEST_F(MeasModeTransferErrors, OverUdpTheStartSendsASetCommandAgainAfterATransferError)
{
    sim::InstrumentStation* s = Prepare(Line::Udp);
    TwoMembersWithPrograms();
    const auto commands = StartSetCommands(Line::Udp, s, kStartSets);
    ExpectEvery(commands, kStartSets);
    std::vector<FaultRule> garbled;
    for (const int status : {4, 7}) {  // the request without its start, with a wrong checksum
        FaultRule f(FaultKind::ErrorStatus);
        f.status = status;
        garbled.push_back(f);
    }
    SetCases(Line::Udp, s, commands, garbled, true);
    SetCases(Line::Udp, s, commands, {FaultRule(FaultKind::LoseDatagram)}, false);
}

// A set command of the start that the instrument itself refuses, or that fails more often than it
// is sent, still refuses the start; the refusal names the station and the command in words, in the
// message file too, and an unattended start says it where nobody waits for a box.

struct RefusalCase {
    const char* name;
    Line line;
    const char* command;
    FaultKind kind;
    int count;
    int status;
    bool unattended;
    int words;  ///< the text that says what became of the command
};

class MeasModeStartRefusals : public MeasModeTransferErrors, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MeasModeStartRefusals, AreWrittenToTheMessageFileWithTheStationAndTheCommand)
{
    const RefusalCase& c = GetParam();
    sim::InstrumentStation* s = Prepare(c.line);
    appSettings().sngTimeoutFactor = 0.125f;
    TwoMembersWithPrograms();
    FaultRule fault(c.kind, c.command);
    fault.count = c.count;
    fault.status = c.status;
    const QString expected =
        TextWith(c.words, QStringLiteral("Press 1"), QStringLiteral("10000001"), QString::fromLatin1(c.command));
    for (int round = 0; round < 2; ++round) {
        // Twice: the second refusal of the same kind is written as well.
        s->faults().add(fault);
        ui->boxes.clear();
        ui->notices.clear();
        const QByteArray logBefore = MessageLog();
        int16_t started = 0;
        {
            const UnattendedScope unattended(c.unattended);
            if (c.unattended)
                commContext().intReportTimeouts = kFalse;  // as the PLC's "SM 1" starts it
            started = fkt_MeasStartMeasMode(0, -1);
        }
        EXPECT_EQ(started, -1);
        const QString log = FromAnsi(MessageLog().mid(logBefore.size()));
        EXPECT_EQ(log.count(expected), 1) << log.toStdString() << " / " << expected.toStdString();
        EXPECT_TRUE(log.contains(expected + QLatin1Char(' ') + Text(kTextNotStarted))) << log.toStdString();
        EXPECT_FALSE(log.contains(TextWith(9067, appPaths().strDeviceKind))) << "no unknown command: " << log.toStdString();
        if (c.unattended) {
            EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
            ASSERT_EQ(ui->notices.size(), 1) << ui->notices.value(1).text.toStdString();
            EXPECT_TRUE(ui->notices[0].text.contains(expected)) << ui->notices[0].text.toStdString();
        } else {
            ASSERT_EQ(ui->boxes.size(), 1) << ui->boxes.value(1).text.toStdString();
            EXPECT_TRUE(ui->boxes[0].text.contains(expected)) << ui->boxes[0].text.toStdString();
        }
        EndRun();
        EXPECT_EQ(appState().intMeasState, kMeasNotActive);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SetCommands, MeasModeStartRefusals,
    ::testing::Values(
        RefusalCase{"UdpMefrRefusedUnattended", Line::Udp, "MEFR! 1", FaultKind::ErrorStatus, 1, 1, true,
                    kTextStartCommandRefused},
        RefusalCase{"UdpUpdaRefused", Line::Udp, "UPDA! 1", FaultKind::ErrorStatus, 1, 1, false,
                    kTextStartCommandRefused},
        RefusalCase{"UdpRdymGarbledEveryTimeUnattended", Line::Udp, "RDYM! 1", FaultKind::ErrorStatus,
                    kTransferAttempts, 7, true, kTextStartCommandGarbled},
        RefusalCase{"UdpPrnrRefusedUnattended", Line::Udp, "PRNR! 7", FaultKind::ErrorStatus, 1, 1, true,
                    kTextStartCommandRefused},
        RefusalCase{"SerialMefrNakEveryTimeUnattended", Line::Serial, "MEFR! 1", FaultKind::Refuse,
                    kTransferAttempts, 0, true, kTextStartCommandGarbled},
        RefusalCase{"SerialPrnrNeverTakenUnattended", Line::Serial, "PRNR! 7", FaultKind::NoAnswer, -1, 0, true,
                    kTextStartNoAnswer},
        RefusalCase{"SerialUpdaNakEveryTime", Line::Serial, "UPDA! 1", FaultKind::Refuse, kTransferAttempts, 0,
                    false, kTextStartCommandGarbled}),
    [](const auto& info) { return std::string(info.param.name); });
