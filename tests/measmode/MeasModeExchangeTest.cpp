// Measurement mode and the other passes that talk to the instruments take turns: one blocking
// exchange at a time. A pass that falls due while another exchange waits for its answer runs after
// that exchange, and each exchange (the run's fetches on the asynchronous exchange included) gets
// its own answer.

#include "MeasModeTestSupport.h"

#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "records/AppState.h"
#include "records/MeasCycleData.h"
#include "records/DeviceSlot.h"
#include "records/MeasModeState.h"
#include "toolbox/clsTimevalue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

class MeasModeExchange : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        first = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"));
        second = AddUdpStation(QStringLiteral("10000002"), QStringLiteral("Press 2"));
        ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
        ForgetReceived();
        PlcLines();
    }
    /// The first station's reservation falls due for renewal.
    static void MakeRenewalDue()
    {
        DeviceSlot& d = deviceList().slot(0);
        ASSERT_TRUE(d.blnReserved);
        const int32_t now = Timevalue().GetCurrentTimevalueInMs();
        d.lngReservationRenewed = (now - 60000 + clsTimevalue::kMsPerDay) % clsTimevalue::kMsPerDay;
        ASSERT_EQ(fkt_CommIsReservationDue(0), kTrue);
    }
    /// Runs `pass` from the event loop as soon as the station has carried out a command that starts
    /// with `command`: inside the program's wait for that command's answer.
    void WhenCarriedOut(sim::InstrumentStation* station, const QByteArray& command, std::function<void()> pass)
    {
        QObject::connect(station, &sim::InstrumentStation::commandExecuted, station,
                         [command, pass, done = std::make_shared<bool>(false)](const QByteArray& c, int) {
                             if (*done || !c.startsWith(command))
                                 return;
                             *done = true;
                             QTimer::singleShot(0, pass);
                         });
    }
    /// Lets events run until the condition holds (or a generous deadline has passed).
    static bool RunUntil(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(20000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return condition();
    }
    /// The answer of a station comes late (within the wait) once.
    static void AnswerLate(sim::InstrumentStation* station, const QByteArray& command)
    {
        FaultRule late(FaultKind::Late, command);
        late.count = 1;
        late.delayMs = 150;
        station->faults().add(late);
    }
    sim::InstrumentStation* first = nullptr;
    sim::InstrumentStation* second = nullptr;
};

/// The commands without the repeats of a query asked again because its answer was late.
QStringList WithoutRepeats(const QStringList& commands)
{
    QStringList out;
    for (const QString& c : commands)
        if (out.isEmpty() || out.last() != c || !c.contains(QLatin1Char('?')))
            out << c;
    return out;
}

const QStringList kFetch{QStringLiteral("MSTA?"), QStringLiteral("PRNR?"), QStringLiteral("PNAM?"),
                         QStringLiteral("MALL?"), QStringLiteral("EIZA?"), QStringLiteral("KRVA?"),
                         QStringLiteral("EIZA?"), QStringLiteral("REDY!")};

}  // namespace

TEST_F(MeasModeExchange, ARenewalDueWhileAFetchWaitsLeavesTheFetchItsAnswers)
{
    // The run's stations are polled before the renewal falls due, in the middle of the fetch.
    ASSERT_TRUE(Passes([] { return MeasFetchesUnderWay(); }));
    first->finishCycle();
    AnswerLate(first, "MALL?");
    int renewals = 0;
    int32_t renewedBefore = 0;
    WhenCarriedOut(first, "MALL?", [&] {
        ++renewals;
        MakeRenewalDue();
        renewedBefore = deviceList().slot(0).lngReservationRenewed;
        fkt_CommRefreshReservations();
    });
    ASSERT_TRUE(Passes([&] { return measModeState().lngCycleCount == 1; }));
    EXPECT_EQ(renewals, 1) << "the renewal fell due while the fetch waited";
    // The fetch got its own answers: the cycle was read and released.
    EXPECT_EQ(measCycleData().strResult, QStringLiteral("IO"));
    EXPECT_EQ(measCycleData().lngErrorCode, 0);
    EXPECT_FALSE(first->cycleWaiting());
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.value(0).value(1).toStdString();
    // And the renewal got its own: it was renewed, with no pass of its own timer.
    ASSERT_TRUE(Passes([&] { return deviceList().slot(0).lngReservationRenewed != renewedBefore; }));
    QStringList received = WithoutRepeats(Received(first));
    const QString trace = received.join(QLatin1Char(' '));
    const qsizetype renewed = received.indexOf(QStringLiteral("MAST! 100"));
    ASSERT_GE(renewed, 0) << trace.toStdString();
    EXPECT_GT(renewed, received.indexOf(QStringLiteral("MALL?"))) << trace.toStdString();
    received.removeAll(QStringLiteral("MAST! 100"));
    received = WithoutRepeats(received);
    const qsizetype fetch = received.indexOf(QStringLiteral("PRNR?")) - 1;
    ASSERT_GE(fetch, 0) << trace.toStdString();
    EXPECT_EQ(received.mid(fetch, kFetch.size()), kFetch) << trace.toStdString();
    EXPECT_TRUE(deviceList().slot(0).blnReserved);
}

TEST_F(MeasModeExchange, APassDueWhileARenewalWaitsLeavesItItsAnswer)
{
    first->finishCycle();
    AnswerLate(first, "MAST!");
    int passes = 0;
    WhenCarriedOut(first, "MAST!", [&] {
        ++passes;
        fkt_MeasWindowPass();
    });
    const int32_t renewedBefore = deviceList().slot(0).lngReservationRenewed;
    EXPECT_EQ(fkt_CommRenewReservation(0), kLinkDone) << "the renewal got its own acknowledgement";
    EXPECT_EQ(passes, 1) << "the pass fell due while the renewal waited";
    EXPECT_NE(deviceList().slot(0).lngReservationRenewed, renewedBefore);
    // Nothing of the run was asked inside the renewal's wait (whose late answer the renewal found
    // out about by asking who holds the instrument); the passes after it fetch the cycle.
    EXPECT_EQ(Received(first), (QStringList{QStringLiteral("MAST! 100"), QStringLiteral("BUID?")}));
    EXPECT_EQ(measModeState().lngCycleCount, 0);
    ASSERT_TRUE(Passes([&] { return measModeState().lngCycleCount == 1; }));
    const QStringList received = Received(first);
    EXPECT_EQ(received.mid(0, kFetch.size()), kFetch) << received.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.value(0).value(1).toStdString();
}

TEST_F(MeasModeExchange, AnExchangeAskedForInsideAnotherOnesWaitIsRefusedAndLeavesItsAnswer)
{
    AnswerLate(first, "PRNR?");
    int16_t nested = kLinkDone;
    QString nestedAnswer = QStringLiteral("old");
    WhenCarriedOut(first, "PRNR?", [&] { nested = fkt_SerialSendQuery(1, QStringLiteral("PNAM?"), nestedAnswer, kTrue); });
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("PRNR?"), answer, kTrue), kLinkDone);
    EXPECT_EQ(answer, QStringLiteral("1"));
    EXPECT_EQ(nested, kLinkFailed);
    EXPECT_TRUE(nestedAnswer.isEmpty());
    EXPECT_TRUE(Received(second).isEmpty()) << "nothing was sent for the refused exchange";
    EXPECT_EQ(commContext().strLastCommand, QStringLiteral("PRNR?"));
}

TEST_F(MeasModeExchange, APassKeptForTheEndOfAnExchangeRunsOnceAndNotWhenItsOwnerIsGone)
{
    AnswerLate(first, "PRNR?");
    int runs = 0;
    int orphanRuns = 0;
    auto owner = std::make_unique<QObject>();
    WhenCarriedOut(first, "PRNR?", [&] {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(LinkDeferPass(nullptr, "test pass", [&] { ++runs; }));
        EXPECT_TRUE(LinkDeferPass(owner.get(), "owned pass", [&] { ++orphanRuns; }));
        owner.reset();
    });
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("PRNR?"), answer, kTrue), kLinkDone);
    EXPECT_EQ(runs, 0) << "kept until the exchange has ended, and run from the event loop";
    ASSERT_TRUE(RunUntil([&] { return runs > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(orphanRuns, 0);
    EXPECT_FALSE(LinkDeferPass(nullptr, "test pass", [&] { ++runs; })) << "no exchange waits now";
}
