/*
 * Carries a driver run from its command line to identified stations, and reports what happens as
 * lines on stdout. Folders and environment are prepared first, options are then collected into
 * lists, the settings are written and loaded, and the stations are searched over UDP or a serial
 * line. Boxes and file dialogs are answered from queues filled by the options, while the transfer
 * window echoes its progress. Most steps report failure through a problem text, where empty means
 * success.
 */
#include "DriverSupport.h"

#include "devices/DeviceListView.h"
#include "devices/modEthernetSearch.h"
#include "devices/modSerialSearch.h"
#include "link/CommContext.h"
#include "link/modEthernetSearchAnswers.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/modTools.h"
#include "settings/modIniEngine.h"
#include "settings/modRegistry.h"
#include "settings/modSettingsFile.h"
#include "shell/LayerWiring.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <QPushButton>

#include <QDir>
#include <QSettings>
#include <QHostAddress>
#include <QTimer>

#include <cstdio>

namespace tormelle::driver {

void PrepareDriverFolders(DriverFolders& folders)
{
    // Qt reads the platform name when the application object is constructed, so this function has
    // to run before that. A value set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // An empty variable counts as missing here, so a new folder is made and published through the
    // environment for later readers. The same holds for the data root below.
    if (qEnvironmentVariable("TORMELLE_SETTINGS_DIR").isEmpty()) {
        folders.settings.emplace();
        qputenv("TORMELLE_SETTINGS_DIR", folders.settings->path().toLocal8Bit());
    }
    if (qEnvironmentVariable("TORMELLE_DATA_ROOT").isEmpty()) {
        folders.data.emplace();
        qputenv("TORMELLE_DATA_ROOT", folders.data->path().toLocal8Bit());
    }
    // Read back from the environment, so it fits both a folder given by the caller and one just
    // made. QSettings objects that already exist keep their old path, hence this must precede the
    // first of them.
    const QString storeFolder = qEnvironmentVariable("TORMELLE_SETTINGS_DIR") + QStringLiteral("/registry");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, storeFolder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, storeFolder);
}

namespace {

/// --udp IP:PORT or --serial PTY [--bus-address N] at args[i].
bool TakeStationOption(const QStringList& args, qsizetype& i, QStringList& udp, QString& pty, QList<int>& busAddresses,
                       QString* problem)
{
    // Moves i onto the value it returns, so the caller's loop continues behind it. At the end of
    // the list i stays put and the value is empty.
    auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
    // Bound before value() moves i, so it goes on naming the option itself.
    const QString& a = args[i];
    if (a == QLatin1String("--udp")) {
        udp << value();
        return true;
    }
    if (a != QLatin1String("--serial"))
        return false;
    const QString name = value();
    // Repeating --serial with the same name is allowed and adds another station to the bus; only a
    // different name is refused.
    if (!pty.isEmpty() && pty != name) {
        *problem = QStringLiteral("the stations of one run share one serial bus");
        // True means the option was recognised, not that it was valid. The caller has to look at
        // *problem as well.
        return true;
    }
    pty = name;
    // Address 1 holds unless --bus-address follows directly and replaces it.
    busAddresses << 1;
    // Here i stands on the port name, and both the option and its value must follow. For "--serial
    // P --bus-address 7", i is 1 and 3 < 4 holds; ++i moves to 2, value() to 3, and the last
    // address becomes 7.
    if (i + 2 < args.size() && args[i + 1] == QLatin1String("--bus-address")) {
        ++i;
        bool ok = false;
        busAddresses.last() = value().toInt(&ok);
        if (!ok || busAddresses.last() < 0 || busAddresses.last() > 99)
            *problem = QStringLiteral("a bus address is 0 to 99");
    }
    return true;
}

}  // namespace

bool TakeCommonOption(const QStringList& args, qsizetype& i, DriverCommonOptions& options, DriverUiServices& ui,
                      QString* problem)
{
    // An option that is not for a station leaves i untouched, so the tests below still see the
    // same argument.
    if (TakeStationOption(args, i, options.udp, options.pty, options.busAddresses, problem))
        return true;
    auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
    const QString& a = args[i];
    // Answers are lower-cased because the box functions compare them with lower-case words. Dialog
    // entries keep their case, since they may be file paths.
    if (a == QLatin1String("--set"))
        options.sets << value();
    else if (a == QLatin1String("--registry"))
        options.registry << value();
    else if (a == QLatin1String("--answer"))
        ui.answers << value().toLower();
    else if (a == QLatin1String("--dialog"))
        ui.dialogs << value();
    else
        return false;
    return true;
}

QString ApplyDriverSettings(const QStringList& sets, const QStringList& registry)
{
    // The order matters: the settings file's path is taken from appPaths() below, after the paths
    // have been initialised.
    sub_MainWireLayers();
    sub_SystemInitPaths();
    fkt_FileLoadSettingsIni();
    // Keys of the settings file, then the file read again as start-up reads it.
    const QString settingsFile = appPaths().strSettingsDir + appPaths().strIniFile;
    for (const QString& set : sets) {
        const qsizetype slash = set.indexOf(QLatin1Char('/'));
        const qsizetype eq = set.indexOf(QLatin1Char('='));
        // Needs a section, a key of at least one character and an '=' after the slash. "A/b=c" has
        // slash 1 and eq 3, giving "A", "b" and "c"; "A/=c" has eq 2, below 3, and is refused.
        // Entries written before a refused one stay in the file.
        if (slash <= 0 || eq < slash + 2)
            return QStringLiteral("--set takes SECTION/Key=value: ") + set;
        IniEngine::instance().writeValue(settingsFile, set.left(slash), set.mid(slash + 1, eq - slash - 1), set.mid(eq + 1));
    }
    // Loads again so that the --set values reach appSettings(); the language is applied after it
    // and therefore follows a --set too.
    fkt_FileLoadSettingsIni();
    sub_SystemApplyLanguage(appSettings().bytLanguage, appSettings().bytHelpLanguage);
    for (const QString& entry : registry) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return QStringLiteral("--registry takes Name=value: ") + entry;
        sub_RegistrySaveSetting(entry.left(eq), entry.mid(eq + 1));
    }
    return {};
}

void say(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is buffered in blocks; flushing each line lets a reading process see it at
    // once and keeps it if the run dies.
    std::fflush(stdout);
}

QString OneLine(const QString& text)
{
    QString line = text;
    // The pair goes first. Replacing '\n' alone beforehand would leave the '\r' of each pair in
    // the line.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.trimmed();
}

int DriverUiServices::msgBox(const QString& text, int style, const QString& caption)
{
    say(QStringLiteral("box: ") + caption + QStringLiteral(" | ") + OneLine(text));
    // The row is the button set from the low three bits of style, the column the button's
    // position. Shorter sets repeat their last button, so "3" on a Yes/No box still gives vbNo.
    static const int buttons[6][3] = {{vbOK, vbOK, vbOK},       {vbOK, vbCancel, vbCancel}, {vbAbort, vbRetry, vbIgnore},
                                      {vbYes, vbNo, vbCancel}, {vbYes, vbNo, vbNo},       {vbRetry, vbCancel, vbCancel}};
    const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
    // Values 6 and 7 have no row in the table and fall back to the OK set. Higher style bits are
    // masked off.
    const int set = (style & 7) < 6 ? (style & 7) : 0;
    // Word answers are returned as they are, without a check that the box has such a button. Only
    // the digits go through the table: with set 4, "2" reads buttons[4][1], vbNo.
    if (answer == QLatin1String("yes"))
        return vbYes;
    if (answer == QLatin1String("no"))
        return vbNo;
    if (answer == QLatin1String("cancel"))
        return vbCancel;
    if (answer == QLatin1String("ok"))
        return vbOK;
    if (answer == QLatin1String("1") || answer == QLatin1String("2") || answer == QLatin1String("3"))
        return buttons[set][answer.toInt() - 1];
    // Reached with an empty queue or an unknown word; the unknown word has been used up all the
    // same.
    return HeadlessUiServices::msgBox(text, style, caption);
}

int DriverUiServices::messageShow(const MessageRequest& request)
{
    say(QStringLiteral("box: ") + request.title + QStringLiteral(" | ") + OneLine(request.message));
    // Shares its queue with msgBox, so the answers must be given in the order in which boxes of
    // both kinds appear. The result is a button position from 1 to 3, not a vb constant.
    const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
    if (answer == QLatin1String("yes") || answer == QLatin1String("ok") || answer == QLatin1String("1"))
        return 1;
    if (answer == QLatin1String("no") || answer == QLatin1String("cancel") || answer == QLatin1String("2"))
        return 2;
    if (answer == QLatin1String("3"))
        return 3;
    return HeadlessUiServices::messageShow(request);
}

QString DriverUiServices::fileDialog(const FileDialogRequest& request)
{
    say(QStringLiteral("dialog: ") + request.folder + QStringLiteral(" | ") + request.fileName);
    // With no entry left, the proposed name is accepted. Text other than "accept" and "cancel" is
    // returned unchanged as the chosen path, and an empty result stands for no choice.
    const QString answer = dialogs.isEmpty() ? QStringLiteral("accept") : dialogs.takeFirst();
    if (answer == QLatin1String("cancel"))
        return {};
    if (answer != QLatin1String("accept"))
        return answer;
    return request.fileName.isEmpty() ? QString() : QDir(request.folder).filePath(request.fileName);
}

bool IsProgramNumber(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // The ok test is needed because toInt returns 0 for unreadable text, which would otherwise
    // pass as number 0.
    return ok && n >= 0 && n <= 7;
}

/// The loopback adapter: every socket of the run binds there.
constexpr char kLoopbackMac[] = "00-00-00-00-00-00";

bool IdentifyUdpStations(const QStringList& addresses, QString* problem)
{
    // The adapter list and the setting below use the same constant, so the configured adapter is
    // the one in the list.
    setAdapterListProvider([] { return QList<NetworkAdapter>{{QStringLiteral("Loopback"), QStringLiteral("127.0.0.1"), kLoopbackMac}}; });
    AppSettings& s = appSettings();
    s.intPort = -1;
    s.strNetworkAdapterMac = QString::fromLatin1(kLoopbackMac);
    CommContext& ctx = commContext();
    ctx.strAdapterIp = QStringLiteral("127.0.0.1");
    fkt_SerialInitInterface(kTimingSearch, -1);
    std::vector<EthernetSearchRow> rows;
    for (const QString& address : addresses) {
        // As the search with a typed address: the discovery request to that address alone.
        EthernetSearchAnswers& answers = ethernetSearchAnswers();
        answers.intCollecting = -1;
        ctx.intWaitAnswers = -1;
        sub_EthernetSearchSendRequest(address);
        // Checks every 10 ms whether an answer has been counted and then clears the waiting flag.
        // A QTimer fires only while events are processed, so it depends on the wait below doing
        // that.
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (answers.intAnswerCount > 0)
                ctx.intWaitAnswers = 0;
        });
        done.start(10);
        sub_EthernetSearchWait(3, {});
        const QString fixed = fkt_EthernetSearchFixedAddress(address.split(QLatin1Char('.')));
        const DiscoveryEvaluation found = fkt_EthernetSearchEvaluate(answers.intAnswerCount, fixed, {});
        answers.intCollecting = 0;
        ctx.intWaitAnswers = 0;
        if (found.newRows.empty()) {
            *problem = QStringLiteral("no instrument answered at ") + address;
            return false;
        }
        // The request went to one address, so only the first new row is taken.
        EthernetSearchRow row = found.newRows.front();
        if (fkt_EthernetSearchIdentifyRow(row, true) != 1) {
            *problem = QStringLiteral("the instrument at %1 could not be identified").arg(address);
            return false;
        }
        rows.push_back(row);
    }
    // Runs once with all rows. A station that fails returns earlier, before the device table is
    // rebuilt.
    sub_EthernetSearchRebuildDeviceTable(rows);
    return true;
}

bool IdentifySerialStations(const QString& pty, const QList<int>& addresses, QString* problem)
{
    AppSettings& s = appSettings();
    s.intPort = 0;
    s.arrComPorts[0] = pty;
    if (fkt_SerialInitInterface(kTimingSearch, -1) != kLinkDone) {
        *problem = QStringLiteral("cannot open ") + pty;
        return false;
    }
    // As the search runs: answers are waited for, and a station that is not there stays silent.
    commContext().intWaitAnswers = -1;
    for (int address : addresses) {
        // The growth of the list is the test for an answer: if it held 1 station before the search
        // and still holds 1 after, the address counts as silent.
        const int before = deviceListView().count();
        fkt_CommSearchSerialAddress(static_cast<int16_t>(address));
        if (deviceListView().count() == before) {
            *problem = QStringLiteral("no instrument answered at bus address %1").arg(address);
            return false;
        }
    }
    commContext().intWaitAnswers = 0;
    // The slots the search left free behind the last station go.
    deviceList().bytCount = static_cast<uint8_t>(deviceListView().count());
    return true;
}


QString IdentifyDriverStations(const QStringList& udp, const QString& pty, const QList<int>& busAddresses)
{
    QString problem;
    // UDP entries take precedence; the serial port is used only when there are none. The results
    // of both calls can be ignored because problem carries the failure.
    if (!udp.isEmpty()) {
        QStringList addresses;
        quint16 port = 0;
        for (const QString& entry : udp) {
            const QString address = entry.section(QLatin1Char(':'), 0, 0);
            bool ok = false;
            // Takes everything behind the first colon, so "5000:1" as the rest fails toInt and the
            // entry is refused. The limits 1 to 65535 make the later cast to quint16 lossless.
            const int p = entry.section(QLatin1Char(':'), 1).toInt(&ok);
            const QHostAddress host(address);
            if (host.isNull() || !host.isLoopback() || !ok || p <= 0 || p > 65535)
                return QStringLiteral("--udp takes a loopback IP:PORT: ") + entry;
            // Port 0 can mean "none seen yet" because the check above refuses it as an entry. One
            // port is required since a single setting holds it for all stations.
            if (port != 0 && p != port)
                return QStringLiteral("the stations of one run share one UDP port");
            port = static_cast<quint16>(p);
            addresses << address;
        }
        appSettings().lngIpPort = port;
        IdentifyUdpStations(addresses, &problem);
    } else {
        IdentifySerialStations(pty, busAddresses, &problem);
    }
    return problem;
}

void DriverTransferWindow::open(int maximum)
{
    say(QStringLiteral("progress: open ") + QString::number(maximum));
    FormTransferWindow::open(maximum);
}

void DriverTransferWindow::setValue(int value)
{
    FormTransferWindow::setValue(value);
    // Reads the value back after the base class has set it, so the line shows what the window
    // holds, not what was asked for.
    say(QStringLiteral("progress: value ") + QString::number(this->value()));
}

void DriverTransferWindow::listMessage(const QString& entry)
{
    say(QStringLiteral("listed: ") + OneLine(entry));
    FormTransferWindow::listMessage(entry);
}

void DriverTransferWindow::advance()
{
    FormTransferWindow::advance();
    // Clicks Cancel once the count of steps reaches cancelAfter: with a count from 0 and
    // cancelAfter 3, that is after the third advance. Equality keeps later steps from clicking
    // again, and without a window the step is only counted.
    if (++steps == cancelAfter && window())
        window()->cmdCancel->click();
}

}  // namespace tormelle::driver
