// The program's end while a modal dialog of one of its windows shows: a request from outside
// (SIGTERM, as a logout or a service manager sends it) or the main window's close (the desktop closing
// it). The program as it starts itself (its own window services and wiring, the termination signals
// caught), offscreen. The end closes what shows modally as its Cancel does, waits until the handler
// that showed it has returned, and only then closes its windows and writes its files; nothing is
// deleted twice (the sanitizer build checks the memory).

#include "ShellTestSupport.h"

#include "ProtocolFixtures.h"

#include "common/TestSupport.h"
#include "measwindow/frmMeasdata.h"
#include "platform/PlatformTermination.h"
#include "protocols/frmProtocol.h"
#include "records/AppState.h"
#include "records/MeasCycleData.h"
#include "devices/DeviceListView.h"
#include "records/DeviceSlot.h"
#include "shell/ShellHooks.h"
#include "shell/modMainStart.h"
#include "toolbox/modEventPasses.h"
#include "toolbox/modServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// How the end is asked for.
enum class EndBy { Sigterm, MainWindowClose };

/// Which window owns the dialog.
enum class Owner { MainWindow, ProtocolViewer };

/// A step on the way: when the modal window of that name shows, a click on its button of that name;
/// the last step (no button) is where the end is asked for.
struct Step {
    const char* dialog;
    const char* button;
};

struct DialogCase {
    const char* name;
    Owner owner;
    /// Shows the first dialog (runs inside the event loop; returns when the dialog has ended).
    std::function<void(QWidget* owner)> show;
    QList<Step> steps;
};

/// What the end found when it wrote the settings file.
struct AtTheEnd {
    bool written = false;
    bool modalShown = false;
    bool handlersWaiting = false;
};

const QList<DialogCase>& Cases()
{
    static const QList<DialogCase> cases = {
        {"ExportDialogOfTheViewer", Owner::ProtocolViewer,
         [](QWidget* owner) { static_cast<frmProtocol*>(owner)->cmdExport->click(); }, {{"frmExport", nullptr}}},
        {"PrintOptionsOfTheViewer", Owner::ProtocolViewer,
         [](QWidget* owner) { static_cast<frmProtocol*>(owner)->cmdHardcopy->click(); },
         {{"frmProtocolPrintout", nullptr}}},
        {"ReportOptionsOfTheViewer", Owner::ProtocolViewer,
         [](QWidget* owner) { static_cast<frmProtocol*>(owner)->cmdHardcopy->click(); },
         {{"frmProtocolPrintout", "cmdOk"}, {"frmReportOptions", nullptr}}},
        {"TipOfTheViewer", Owner::ProtocolViewer,
         [](QWidget* owner) { static_cast<frmProtocol*>(owner)->cmdTipp->click(); }, {{"frmProtocolTip", nullptr}}},
        {"MessageBoxOverTheViewer", Owner::ProtocolViewer,
         [](QWidget*) { uiServices().msgBox(QStringLiteral("Go on?"), vbYesNo | vbQuestion, QStringLiteral("Question")); },
         {{"", nullptr}}},
        {"OwnMessageBoxOverTheViewer", Owner::ProtocolViewer,
         [](QWidget*) {
             MessageRequest request;
             request.message = QStringLiteral("Go on?");
             request.title = QStringLiteral("Question");
             request.button1 = QStringLiteral("Yes");
             request.button2 = QStringLiteral("No");
             uiServices().messageShow(request);
         },
         {{"frmMessage", nullptr}}},
        {"FileDialogOverTheViewer", Owner::ProtocolViewer,
         [](QWidget*) {
             FileDialogRequest request;
             request.title = QStringLiteral("Open");
             uiServices().fileDialog(request);
         },
         {{"", nullptr}}},
        {"GeneralSettings", Owner::MainWindow,
         [](QWidget*) { uiServices().showModalForm(QStringLiteral("frmGeneralSettings"), QString()); },
         {{"frmGeneralSettings", nullptr}}},
        {"About", Owner::MainWindow, [](QWidget*) { uiServices().showModalForm(QStringLiteral("frmAbout"), QString()); },
         {{"frmAbout", nullptr}}},
        {"LaboratoryOperationAndItsTip", Owner::MainWindow,
         [](QWidget*) { uiServices().showModalForm(QStringLiteral("frmMeasdata"), QString()); },
         {{"frmMeasdata", "cmdTipp"}, {"frmProtocolTip", nullptr}}},
        // No dialog: a handler of the viewer that waits in the event loop (as a wait for an
        // instrument's answer does); the end is asked for at once.
        {"HandlerOfTheViewerWaitingInTheEventLoop", Owner::ProtocolViewer,
         [](QWidget* owner) { WaitInEventLoopKeeps(owner, 1500); }, {}},
        {"LaboratoryOperationAndItsPrintOptions", Owner::MainWindow,
         [](QWidget*) { uiServices().showModalForm(QStringLiteral("frmMeasdata"), QString()); },
         {{"frmMeasdata", "cmdHardcopy"}, {"frmMeasdataPrintout", nullptr}}},
    };
    return cases;
}

class EndWithADialog : public ShellWindowTest, public ::testing::WithParamInterface<std::tuple<int, EndBy>> {
protected:
    void TearDown() override
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        if (frmProtocol* viewer = frmProtocol::instance())
            delete viewer;
        if (started)
            setMainForm(nullptr);
        started.reset();
        PlatformReleaseTerminationRequests();
        ShellWindowTest::TearDown();
    }

    /// The program started as it starts itself, without its event loop, with one protocol file written
    /// by the program's own writer (the records the writer used start afresh).
    void Start()
    {
        PrepareProtocolWriter(tempRoot() + QStringLiteral("/data"));
        protocol = WriteCycleProtocol(tempRoot() + QStringLiteral("/data/2024/0315/a.qpo"), QStringLiteral("IO"),
                                      QStringLiteral("Shaft"), QStringLiteral("B1"), QStringLiteral("7"), 20);
        ASSERT_FALSE(protocol.isEmpty());
        resetMeasCycleData();
        resetDeviceList();
        resetDeviceListView();
        writeTempFile(QStringLiteral("settings/Tormelle4720.ini"),
                      "[INTERFACE]\r\nPort=-1\r\nSpsPort=0\r\n[INTERNATIONAL]\r\nLanguage=1\r\n");
        StartOptions options;
        options.showSplash = false;
        options.runEventLoop = false;
        options.installUiServices = true;
        options.catchTerminationRequests = true;
        options.arguments = QStringList{};
        options.adjustHooks = [this](ShellHooks& h) {
            h.isAlreadyRunning = [] { return false; };
            const auto save = h.saveSettingsIni;
            h.saveSettingsIni = [this, save]() -> int16_t {
                end.written = true;
                end.modalShown = QApplication::activeModalWidget() != nullptr;
                end.handlersWaiting = fkt_SystemHandlersWaiting();
                return save ? save() : int16_t(1);
            };
        };
        options.onStarted = [this](frmMain* f) { started.reset(f); };
        ASSERT_EQ(Main(*static_cast<QApplication*>(QCoreApplication::instance()), options), 0);
        ASSERT_TRUE(started);
        started->show();
    }

    /// The protocol viewer with one protocol listed, shown and active.
    QWidget* Viewer()
    {
        const QString path = protocol;
        frmProtocol* viewer = frmProtocol::Load(nullptr);
        viewer->listProtocols(started.get(), 1, [&](int) {
            QStringList cells{QStringLiteral("IO"), QStringLiteral("15.03.2024 10:00:00")};
            while (cells.size() < frmProtocol::kColumns - 1)
                cells << QString();
            return cells << path;
        });
        return viewer;
    }

    std::unique_ptr<frmMain> started;
    QString protocol;
    AtTheEnd end;
};

}  // namespace

TEST_P(EndWithADialog, ClosesTheDialogFirstAndEndsOnceItsHandlerHasReturned)
{
    const DialogCase& c = Cases().at(std::get<0>(GetParam()));
    const EndBy by = std::get<1>(GetParam());
    Start();
    QWidget* owner = c.owner == Owner::ProtocolViewer ? Viewer() : started.get();
    ASSERT_NE(owner, nullptr);
    owner->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
    const QPointer<QWidget> ownerGuard(owner);

    // Each step acts on the dialog it names once that dialog shows modally; the last asks for the end.
    int next = 0;
    bool asked = false;
    QTimer steps;
    steps.setInterval(20);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (c.steps.isEmpty() && !asked) {
            asked = true;
            if (by == EndBy::Sigterm)
                ::raise(SIGTERM);
            else
                started->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || next >= c.steps.size())
            return;
        const Step& step = c.steps.at(next);
        if (*step.dialog && modal->objectName() != QLatin1String(step.dialog))
            return;
        ++next;
        if (step.button) {
            auto* button = modal->findChild<QAbstractButton*>(QLatin1String(step.button));
            ASSERT_NE(button, nullptr) << step.button;
            // A command that waits for data (Laboratory Operation's print before a fetch) shows its
            // dialog all the same.
            button->setEnabled(true);
            QTimer::singleShot(0, button, &QAbstractButton::click);
            return;
        }
        asked = true;
        if (by == EndBy::Sigterm)
            ::raise(SIGTERM);
        else
            started->close();
    });
    steps.start();

    bool returned = false;
    QTimer::singleShot(0, owner, [&] {
        c.show(owner);
        returned = true;
        // The end waited for this handler: the window that showed the dialog is still there.
        EXPECT_FALSE(end.written) << "the end came before the handler returned";
        EXPECT_TRUE(ownerGuard) << "the window that showed the dialog was deleted under its handler";
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned && end.written; }, 60000))
        << "asked " << asked << ", step " << next << ", returned " << returned;
    steps.stop();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(end.modalShown) << "a dialog still showed when the end wrote its files";
    EXPECT_FALSE(end.handlersWaiting) << "a handler still waited when the end wrote its files";
    EXPECT_TRUE(started->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([] { return frmProtocol::instance() == nullptr; }, 10000));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EndWithADialog,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(Cases().size())),
                                            ::testing::Values(EndBy::Sigterm, EndBy::MainWindowClose)),
                         [](const ::testing::TestParamInfo<std::tuple<int, EndBy>>& info) {
                             return std::string(Cases().at(std::get<0>(info.param)).name)
                                    + (std::get<1>(info.param) == EndBy::Sigterm ? "_Sigterm" : "_MainWindowClose");
                         });
