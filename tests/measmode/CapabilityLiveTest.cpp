// The capability window while measurement mode runs against the simulated station: the cycles that
// measurement mode fetches and writes reach the results store through its writer, and the open window
// takes them of itself, without being asked again.

#include "MeasModeTestSupport.h"

#include "measmode/modMeasStart.h"
#include "cycledata/modMeasureProtocol.h"
#include "protocols/frmProcessCapability.h"
#include "resultstore/ResultStoreWriter.h"
#include "resultstore/modResultStore.h"
#include "toolbox/modText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>

#include <functional>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class CapabilityLive : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        WriteProtocolOfEveryCycle();
        ResultStoreConfig config;
        config.dataFolder = MeasureProtocolBaseFolder();
        QDir().mkpath(config.dataFolder);
        config.databasePath = ResultStoreFilePath(config.dataFolder);
        config.line = QStringLiteral("L1");
        ResultStore::instance().startWith(config, true);
        if (ResultStoreWriter* w = ResultStore::instance().writer()) {
            w->setRetryMs(100);
            w->setBatchMs(100);
        }
    }
    void TearDown() override
    {
        delete frmProcessCapability::instance();
        ResultStore::instance().stop();
        MeasModeTest::TearDown();
    }
    static bool WaitFor(const std::function<bool()>& condition, int deadlineMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > deadlineMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return true;
    }
    void Fetch(sim::InstrumentStation* s) { FetchThroughPasses(s); }
};

}  // namespace

TEST_F(CapabilityLive, TheOpenWindowTakesTheCyclesMeasurementModeWritesOfItself)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    Received(s);
    Fetch(s);
    frmProcessCapability* w = frmProcessCapability::Show(nullptr);
    // The first cycle's values become the choices once the writer has stored it.
    ASSERT_TRUE(WaitFor([&] { return w->cboValue->findData(QStringLiteral("curve.peak.y")) >= 0; }));
    w->cboValue->setCurrentIndex(w->cboValue->findData(QStringLiteral("curve.peak.y")));
    ASSERT_TRUE(w->chkLive->isChecked());
    w->cmdShow->click();
    ASSERT_TRUE(WaitFor([&] { return !w->reading() && w->rows().size() == 1u; }));
    // Measurement mode goes on; the window follows.
    for (int n = 2; n <= 4; ++n) {
        Fetch(s);
        ASSERT_TRUE(WaitFor([&] { return w->rows().size() == static_cast<size_t>(n); })) << n;
    }
    EXPECT_EQ(w->rows().back().stationSerial, QStringLiteral("10000001"));
    EXPECT_EQ(w->result().figures.count, 4);
}
