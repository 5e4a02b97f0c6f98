// xfer-driver: runs one parameter transfer of the program against instruments (normally the
// simulator) and prints what the user would see, for checks from outside. Windows run on the
// offscreen platform; boxes and dialogs are answered from the command line.
//
//   xfer-driver (--udp IP:PORT ... | --serial PTY [--bus-address N] ...) [--set SECTION/Key=value]...
//               [--registry Name=value]... [--answer yes|no|cancel|ok|1|2|3]... [--dialog accept|cancel|PATH]...
//               [--cancel-after N] [--active-program N] [--rbd-bpd-taken] [--limits-edited W]...
//               [--envelope-recalculated] [--field NAME=VALUE]... [--program-changed]
//               download FILE | backup | common-backup | restore FILE | check-sensors FILE
//               | upload | common-upload | plc | read-program N FILE | write-program N FILE [M]
//               | read-basic FILE | write-basic FILE | copy-program A B
//               | print-parameter FILE PDF [ENTRIES]
//               | sensor-teach X|Y | calibration-teach X|Y lower|upper
//               | teach-in [--preload N] [--taught N] [--untick K]... [--finish accept|cancel|close|pause-accept|quit]
//                 [--timeout S]
//
// restore FILE: the restore of FILE into the first station, then "UPDA! 1" unless -9; check-sensors
// FILE: the sensor check before a restore; upload and common-upload: the main window's commands with
// their dialogs; plc: opens the PLC line as the settings say (SPS section), with the PLC's restore
// wired as in the program, and serves it until standard input closes (result 1).
// read-program N FILE: program N of the first station into the program model, then the program file
// writer into FILE (supplementing a file that exists); "read: R" gives the reader's result, the
// result is the writer's. write-program N FILE [M]: program M of FILE (default N) read as a program
// from a file, then written into program N of the first station; "read: R" as before, the result is
// the writer's. --active-program N: the instrument settings dialog's active program (what a
// cancelled read selects again); --rbd-bpd-taken, --limits-edited W and --envelope-recalculated set
// the program editor's flags before the program is saved or written.
// read-basic FILE: the basic settings of the first station read, then the device-settings writer into
// FILE (supplementing a file that exists); "read: R" gives the read's result, the result is the
// writer's. write-basic FILE: FILE opened as a parameter file ("read: R"), the instrument settings
// dialog opened on it, its values taken and written into the first station; the result is the
// write's. copy-program A B: the instrument settings dialog opened for the first station and its
// copy of program A onto program B (the question answered Yes unless --answer says otherwise); the
// result is the copy command's.
// print-parameter FILE PDF [ENTRIES] (no station): the print-out prepared for FILE, the entries
// ENTRIES ("8,0,3"; 8 the basic settings; default those the dialog checks) chosen, and the print job
// into PDF; "checksum: TEXT" and "pages: N" before the result (1 when printed, else the job's).
//
// sensor-teach and calibration-teach: the teach-in buttons of the program editor's channel settings on
// a stand-in editor for the first station: --field NAME=VALUE sets its controls (cboSensorTypeY=1,
// optExcitationY1=1, txtYdmsRating=2.0 …), --program-changed marks its channel settings as changed;
// each field the teach writes is printed as "field: NAME = TEXT", the result is the teach's.
//
// teach-in: the curve teach-in window for the first station over the program editor's stand-in;
// --preload N puts N curves of 10 + k points described "Pre k" into the curve list before it opens,
// --taught N finishes once N curves were stored, --untick K clears row K's check box before the
// finish, --finish says how the window ends (accept, cancel, close: the close box, pause-accept: a
// pause and then Accept, quit: the program's end; default accept), --timeout S finishes after S
// seconds at the latest (default 60). It prints "taught: ENTRY POINTS RESULT" per stored curve, then
// "entry: K SELECTED COUNT COUNTR DESCRIPTION RESULT" per curve-list entry, "row: T1 | T2 | T3 | T4"
// per row of the stand-in's curve list and "label: labMeasCurves = CAPTION".
//
// Output lines: "box: caption | text" (system and own message boxes), "dialog: folder | name",
// "listed: entry" (the progress window's message list), "progress: open MAX", "progress: value V"
// (when a transfer sets the bar), "plc: serving" once the PLC line is open, and "result: N" last.
// Exit status 0 when the result is 1.
// Folders: TORMELLE_SETTINGS_DIR and TORMELLE_DATA_ROOT, else temporary ones.

#include "DriverChannelTeach.h"
#include "DriverProgramEditor.h"
#include "DriverSupport.h"
#include "devices/DeviceListView.h"
#include "evaleditor/frmCurveMeas.h"
#include "records/CurveList.h"
#include "devices/modDeviceTable.h"
#include "devices/modEthernetSearch.h"
#include "devices/modReservation.h"
#include "devices/modSerialSearch.h"
#include "link/CommContext.h"
#include "link/modEthernetSearchAnswers.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "paramxfer/modBackupCommands.h"
#include "paramxfer/modBasicSettings.h"
#include "paramxfer/modDeviceSettingsFile.h"
#include "paramxfer/modParameterize.h"
#include "paramxfer/modParameterPrintout.h"
#include "records/ParameterPrintout.h"
#include "reportengine/ReportEngine.h"
#include "reports/frmPrintParameter.h"
#include "reports/modReportParameter.h"
#include "paramxfer/modDownload.h"
#include "paramxfer/modProgramFile.h"
#include "paramxfer/modProgramRead.h"
#include "paramxfer/modProgramWrite.h"
#include "paramxfer/modUpload.h"
#include "link/MeasModeControl.h"
#include "link/modSerialCommand.h"
#include "shell/ShellHooks.h"
#include "shell/ShellWiring.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/ProgramModel.h"
#include "settings/modIniEngine.h"
#include "settings/modRegistry.h"
#include "settings/modSettingsFile.h"
#include "shell/LayerWiring.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/TransferWindow.h"
#include "toolbox/frmProgress.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QHostAddress>
#include <QPushButton>
#include <QSocketNotifier>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <cstdio>
#include <unistd.h>
#include <optional>

using namespace tormelle;
using namespace tormelle::driver;

namespace {

int usage(const QString& problem)
{
    std::fprintf(stderr, "xfer-driver: %s\n", problem.toUtf8().constData());
    std::fprintf(stderr,
                 "usage: xfer-driver (--udp IP:PORT ... | --serial PTY [--bus-address N] ...) [--set SECTION/Key=value]...\n"
                 "       [--registry Name=value]... [--answer yes|no|cancel|ok|1|2|3]... [--dialog accept|cancel|PATH]...\n"
                 "       [--cancel-after N] [--active-program N] [--rbd-bpd-taken] [--limits-edited W]...\n"
                 "       [--envelope-recalculated] [--field NAME=VALUE]... [--program-changed]\n"
                 "       download FILE | backup | common-backup | restore FILE | check-sensors FILE\n"
                 "       | upload | common-upload | plc | read-program N FILE | write-program N FILE [M]\n"
                 "       | read-basic FILE | write-basic FILE | copy-program A B\n"
                 "       | print-parameter FILE PDF [ENTRIES]\n"
                 "       | sensor-teach X|Y | calibration-teach X|Y lower|upper\n"

                 "       | teach-in [--preload N] [--taught N] [--untick K]... [--finish accept|cancel|close|pause-accept|quit]\n"
                 "         [--timeout S]\n");
    return 2;
}

/// How a teach-in run goes: curves in the list before, when and how the window ends.
struct TeachInRun {
    int preload = 0;
    int taught = 0;
    QList<int> untick;
    QString finish = QStringLiteral("accept");
    int timeoutSeconds = 60;
};

/// N curves of 10 + k points, ticked and described "Pre k", as a curve list the editor holds.
void PreloadCurves(int count)
{
    if (count < 1)
        return;
    CurveList& list = curveList();
    list.redimAll(count);
    list.bolCurveListFilled = true;
    list.intCurveCount = static_cast<int16_t>(count);
    for (int16_t k = 1; k <= count; ++k) {
        const auto points = static_cast<int16_t>(10 + k);
        list.arrSelected(k) = -1;
        list.arrCount(k) = points;
        list.arrKx(k) = 0.01F;
        list.arrKy(k) = 0.01F;
        list.arrResult(k) = QStringLiteral("IO");
        list.arrDescript(k) = QStringLiteral("Pre ") + QString::number(k);
        for (int16_t i = 1; i <= points; ++i) {
            list.arrKurx(k, i) = static_cast<int16_t>(100 * i);
            list.arrKury(k, i) = static_cast<int16_t>(50 * i + k);
            list.arrCurveX(k, i) = list.arrKurx(k, i) * 0.01F;
            list.arrCurveY(k, i) = list.arrKury(k, i) * 0.01F;
        }
    }
}

/// The teach-in window on the first station until it has closed; 1 when it closed as asked.
int16_t RunTeachIn(QApplication& app, const TeachInRun& run, const DriverProgramEditor& editor)
{
    PreloadCurves(run.preload);
    if (!fkt_CurveMeasOpen() || !frmCurveMeas::loaded())
        return -1;
    QPointer<frmCurveMeas> window = frmCurveMeas::loaded();
    int stored = 0;
    bool wanted = false;
    bool finishing = false;
    // The finish waits until the window takes input again (between two polling steps).
    const auto finishNow = [&] {
        if (finishing || !window || !window->cmdCancel->isEnabled())
            return;
        finishing = true;
        for (int k : run.untick)
            if (QTreeWidgetItem* item = window->lvwCurves->topLevelItem(k - 1))
                item->setCheckState(0, Qt::Unchecked);
        if (run.finish == QLatin1String("cancel")) {
            window->cmdCancel->click();
        } else if (run.finish == QLatin1String("close")) {
            // The close box: a close that comes from the window system.
            window->windowHandle()->close();
        } else if (run.finish == QLatin1String("quit")) {
            // The program's end closes its windows from outside.
            window->close();
        } else if (run.finish == QLatin1String("pause-accept") && window->measuring()) {
            window->cmdMeas->click();
            auto* wait = new QTimer(window);
            QObject::connect(wait, &QTimer::timeout, window, [&window, wait] {
                if (window && window->quitMode() == kRequestNone && window->paused()) {
                    wait->stop();
                    (window->cmdOK->isEnabled() ? window->cmdOK : window->cmdCancel)->click();
                }
            });
            wait->start(50);
        } else {
            // Accept needs a curve in the list; without one only Cancel is left.
            (window->cmdOK->isEnabled() ? window->cmdOK : window->cmdCancel)->click();
        }
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (wanted)
            finishNow();
    });
    poll.start(50);
    const auto finish = [&] { wanted = true; };
    QObject::connect(window, &frmCurveMeas::curveStored, &app, [&](int16_t entry) {
        const CurveList& list = curveList();
        say(QStringLiteral("taught: %1 %2 %3").arg(entry).arg(list.arrCount(entry)).arg(list.arrResult(entry)));
        if (++stored == run.taught)
            finish();
    });
    QTimer::singleShot(run.timeoutSeconds * 1000, &app, finish);
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(0, &loop, [&] {
        if (!window)
            loop.quit();
    });
    loop.exec();

    const CurveList& list = curveList();
    for (int16_t k = 1; k <= list.intCurveCount; ++k)
        say(QStringLiteral("entry: %1 %2 %3 %4 %5 %6")
                .arg(k)
                .arg(list.arrSelected(k))
                .arg(list.arrCount(k))
                .arg(list.arrCountR(k))
                .arg(list.arrDescript(k), list.arrResult(k)));
    for (const QString& row : editor.rows())
        say(QStringLiteral("row: ") + row);
    say(QStringLiteral("label: labMeasCurves = ") + editor.fieldText(QStringLiteral("labMeasCurves")));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    DriverFolders folders;
    PrepareDriverFolders(folders);
    QApplication app(argc, argv);

    DriverCommonOptions common;
    auto ui = std::make_unique<DriverUiServices>();
    int cancelAfter = 0;
    QString activeProgram;
    bool rbdBpdTaken = false;
    bool envelopeRecalculated = false;
    QList<int> limitsEdited;
    QStringList editorFields;
    bool programChanged = false;
    TeachInRun teachIn;
    QStringList action;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        QString problem;
        if (TakeCommonOption(args, i, common, *ui, &problem)) {
            if (!problem.isEmpty())
                return usage(problem);
        } else if (a == QLatin1String("--cancel-after")) {
            cancelAfter = value().toInt();
        } else if (a == QLatin1String("--active-program")) {
            activeProgram = value();
            if (!IsProgramNumber(activeProgram))
                return usage(QStringLiteral("--active-program takes a program 0 to 7"));
        } else if (a == QLatin1String("--rbd-bpd-taken")) {
            rbdBpdTaken = true;
        } else if (a == QLatin1String("--envelope-recalculated")) {
            envelopeRecalculated = true;
        } else if (a == QLatin1String("--field")) {
            editorFields << value();
        } else if (a == QLatin1String("--program-changed")) {
            programChanged = true;
        } else if (a == QLatin1String("--limits-edited")) {
            bool ok = false;
            const int w = value().toInt(&ok);
            if (!ok || w < 1 || w > kMeasWindowCount)
                return usage(QStringLiteral("--limits-edited takes a window 1 to 3"));
            limitsEdited << w;
        } else if (a == QLatin1String("--preload") || a == QLatin1String("--taught") || a == QLatin1String("--untick")
                   || a == QLatin1String("--timeout")) {
            bool ok = false;
            const int n = value().toInt(&ok);
            if (!ok || n < (a == QLatin1String("--preload") ? 0 : 1) || n > 20 * (a == QLatin1String("--timeout") ? 30 : 1))
                return usage(a + QStringLiteral(" takes a count"));
            if (a == QLatin1String("--preload"))
                teachIn.preload = n;
            else if (a == QLatin1String("--taught"))
                teachIn.taught = n;
            else if (a == QLatin1String("--untick"))
                teachIn.untick << n;
            else
                teachIn.timeoutSeconds = n;
        } else if (a == QLatin1String("--finish")) {
            teachIn.finish = value();
            if (!QStringList{QStringLiteral("accept"), QStringLiteral("cancel"), QStringLiteral("close"),
                             QStringLiteral("pause-accept"), QStringLiteral("quit")}.contains(teachIn.finish))
                return usage(QStringLiteral("--finish is accept, cancel, close, pause-accept or quit"));
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("unknown option ") + a);
        } else {
            action << a;
        }
    }
    const QString verb = action.value(0);
    const bool print = verb == QLatin1String("print-parameter");
    if (print ? !(common.udp.isEmpty() && common.pty.isEmpty()) : common.udp.isEmpty() == common.pty.isEmpty())
        return usage(print ? QStringLiteral("print-parameter runs without stations")
                           : QStringLiteral("give the stations either with --udp or with --serial"));
    const QStringList withFile = {QStringLiteral("download"), QStringLiteral("restore"), QStringLiteral("check-sensors"),
                                  QStringLiteral("read-basic"), QStringLiteral("write-basic")};
    const QStringList alone = {QStringLiteral("backup"), QStringLiteral("common-backup"), QStringLiteral("upload"),
                               QStringLiteral("common-upload"), QStringLiteral("plc"), QStringLiteral("teach-in")};
    const bool programAction = (verb == QLatin1String("read-program") && action.size() == 3)
                               || (verb == QLatin1String("copy-program") && action.size() == 3)
                               || (verb == QLatin1String("write-program") && (action.size() == 3 || action.size() == 4));
    const bool printAction = print && (action.size() == 3 || action.size() == 4);
    const bool teachAction = IsChannelTeachVerb(verb);
    if (!teachAction && !printAction && !(withFile.contains(verb) && action.size() == 2) && !(alone.contains(verb) && action.size() == 1) && !programAction)
        return usage(QStringLiteral("the action is download FILE, backup, common-backup, restore FILE, check-sensors FILE, "
                                    "upload, common-upload, plc, read-program N FILE, write-program N FILE [M], read-basic FILE, "
                                    "write-basic FILE, copy-program A B, print-parameter FILE PDF [ENTRIES], sensor-teach X|Y, "
                                    "calibration-teach X|Y lower|upper or teach-in"));
    if (programAction && (!IsProgramNumber(action[1]) || (action.size() == 4 && !IsProgramNumber(action[3]))
                          || (verb == QLatin1String("copy-program") && !IsProgramNumber(action[2]))))
        return usage(QStringLiteral("a program is 0 to 7"));

    if (const QString problem = ApplyDriverSettings(common.sets, common.registry); !problem.isEmpty())
        return usage(problem);
    setUiServices(std::move(ui));
    auto window = std::make_unique<DriverTransferWindow>();
    window->cancelAfter = cancelAfter;
    setTransferWindow(std::move(window));

    // The instruments, identified as the searches identify them.
    if (!print) {
        const QString problem = IdentifyDriverStations(common.udp, common.pty, common.busAddresses);
        if (!problem.isEmpty())
            return usage(problem);
    }
    deviceListView().intSelected = print ? -1 : 0;
    commContext().intCurrentDevice = print ? -1 : 0;

    if (!activeProgram.isEmpty())
        parameterizeSeam().labActiveProgramNo = activeProgram;
    // The program editor's flags, as the editor leaves them when it saves or transmits.
    auto editorFlags = [&] {
        ProgramModel& model = programModel();
        if (rbdBpdTaken)
            model.intRbdBpdTaken = -1;
        for (int w : limitsEdited)
            model.Windows[static_cast<size_t>(w - 1)].intWindowLimitsEdited = -1;
        if (envelopeRecalculated)
            editorChanges().intTrendTrackingReset = -1;
    };

    int16_t result = -1;
    if (teachAction) {
        if (programChanged)
            editorChanges().intProgramChanged[1] = kTrue;
        QString problem;
        result = RunChannelTeach(action, editorFields, &problem);
        if (!problem.isEmpty())
            return usage(problem);
    } else if (verb == QLatin1String("read-program")) {
        int16_t source = 0;
        programModel().intSource = source;
        const int16_t read = fkt_DataReadProgram(source, static_cast<int16_t>(action[1].toInt()));
        say(QStringLiteral("read: ") + QString::number(read));
        result = read;
        if (read == 1) {
            editorFlags();
            QString file = QFileInfo(action[2]).absoluteFilePath();
            result = fkt_FileSaveProgramFromDialog(file);
        }
    } else if (verb == QLatin1String("write-program")) {
        appSettings().strParamFile = QFileInfo(action[2]).absoluteFilePath();
        int16_t source = kSourceFile;
        programModel().intSource = source;
        const int16_t read = fkt_DataReadProgram(source, static_cast<int16_t>(action.value(3, action[1]).toInt()));
        say(QStringLiteral("read: ") + QString::number(read));
        result = read;
        if (read == 1) {
            editorFlags();
            int16_t slot = 0;
            result = fkt_DataWriteProgram(slot, static_cast<int16_t>(action[1].toInt()));
        }
    } else if (verb == QLatin1String("read-basic")) {
        const int16_t read = fkt_DataReadBasicSettings(0);
        say(QStringLiteral("read: ") + QString::number(read));
        result = read;
        if (read == 1) {
            programModel().intSource = 0;
            commContext().intCurrentDevice = 0;
            QString file = QFileInfo(action[1]).absoluteFilePath();
            result = fkt_FileSaveParameterizeFromDialog(file);
        }
    } else if (verb == QLatin1String("write-basic")) {
        const int16_t read = fkt_FileReadParameterFileForDialog(QFileInfo(action[1]).absoluteFilePath());
        say(QStringLiteral("read: ") + QString::number(read));
        result = read;
        if (read == 1) {
            sub_ParameterizeInit(kSourceFile);
            sub_ParameterizeTakeValues();
            result = fkt_DataWriteBasicSettings(0);
        }
    } else if (print) {
        // The preparation, the choice of ENTRIES in the dialog's boxes, then the print job into PDF.
        const QString file = QFileInfo(action[1]).absoluteFilePath();
        const QString pdf = QFileInfo(action[2]).absoluteFilePath();
        if (!fkt_DataPrepareParameterPrintout(file)) {
            say(QStringLiteral("result: -1"));
            return 1;
        }
        frmPrintParameter dialog;
        dialog.fill();
        if (action.size() == 4) {
            QList<int> chosen;
            for (const QString& entry : action[3].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool ok = false;
                const int n = entry.trimmed().toInt(&ok);
                if (!ok || n < 0 || n > 8)
                    return usage(QStringLiteral("ENTRIES are 0 to 8, separated by commas"));
                chosen << n;
            }
            for (int n = 0; n < 9; ++n)
                dialog.chkActive[static_cast<size_t>(n)]->setChecked(chosen.contains(n) && dialog.chkActive[static_cast<size_t>(n)]->isEnabled());
        }
        say(QStringLiteral("checksum: ") + dialog.labSignatureInfoValue->text());
        say(QStringLiteral("pages: ") + QString::number(parameterPrintout().intPageCount));
        ReportEngine::setOptionsDialogHook([pdf](ReportPrintOptions& options) {
            options.destination = kReportDestPdf;
            options.pdfFile = pdf;
            return 0;
        });
        const int32_t job = dialog.cmdOk->isEnabled() ? fkt_ReportPrintoutParameterExt(&dialog) : -1;
        result = job == 0 ? 1 : static_cast<int16_t>(job);
    } else if (verb == QLatin1String("copy-program")) {
        sub_ParameterizeInit(0);
        result = fkt_ParameterizeCopyProgram(static_cast<int16_t>(action[1].toInt()), static_cast<int16_t>(action[2].toInt()));
    } else if (verb == QLatin1String("download")) {
        result = fkt_DataDownloadDevice(0, QFileInfo(action[1]).absoluteFilePath(), 1, 1);
    } else if (verb == QLatin1String("backup")) {
        deviceTransferActions().startDownload = [&result](int16_t slot) {
            result = fkt_FileStartDownload(slot);
            return result;
        };
        fkt_CommDownloadSelectedDevice();
    } else if (verb == QLatin1String("common-backup")) {
        fkt_FileStartCommonDownload(&result);
    } else if (verb == QLatin1String("restore")) {
        result = fkt_DataUploadDevice(0, QFileInfo(action[1]).absoluteFilePath(), -1, 1, 1);
        if (result != kLinkSelectionTimeout) {
            commContext().intMultiAnswerOk = kTrue;
            fkt_SerialSendCommand(0, QStringLiteral("UPDA! 1"), kTrue, kTrue);
            commContext().intMultiAnswerOk = kFalse;
        }
    } else if (verb == QLatin1String("check-sensors")) {
        result = fkt_DataUploadCheckSensoric(0, QFileInfo(action[1]).absoluteFilePath());
    } else if (verb == QLatin1String("upload")) {
        deviceTransferActions().startUpload = [&result](int16_t slot) {
            result = fkt_FileStartUpload(slot);
            return result;
        };
        fkt_CommUploadSelectedDevice();
    } else if (verb == QLatin1String("common-upload")) {
        result = fkt_FileStartCommonUpload();
    } else if (verb == QLatin1String("teach-in")) {
        DriverProgramEditor editor;
        for (const QString& field : editorFields)
            if (const QString problem = editor.setField(field); !problem.isEmpty())
                return usage(problem);
        result = RunTeachIn(app, teachIn, editor);
    } else {
        // The PLC's "UF" reaches the restore as start-up wires it.
        shellHooks().uploadDevice = [](int16_t slot, const QString& file, int16_t, int16_t, int16_t) {
            return fkt_SpsUploadParameterFile(slot, file);
        };
        setMeasModeControl(std::make_unique<ShellMeasModeControl>());
        if (fkt_SerialInitSpsInterface(kTrue) != kLinkDone) {
            say(QStringLiteral("result: -1"));
            return 1;
        }
        // Only the closed input ends the serving: the progress window of a restore is the only
        // window, and its close would otherwise end the application before the PLC has its reply.
        app.setQuitOnLastWindowClosed(false);
        say(QStringLiteral("plc: serving"));
        QSocketNotifier input(0, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            char buffer[256];
            if (::read(0, buffer, sizeof buffer) <= 0) {
                input.setEnabled(false);
                app.quit();
            }
        });
        app.exec();
        result = 1;
    }
    say(QStringLiteral("result: ") + QString::number(result));
    setTransferWindow(nullptr);
    setUiServices(nullptr);
    return result == 1 ? 0 : 1;
}
