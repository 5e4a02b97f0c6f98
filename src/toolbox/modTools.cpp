/*
 * Small services between the program and the system: version and time texts, window positions,
 * host and adapter addresses, serial ports, mail links and the start of the plot tuner. Window
 * positions go through one process-wide store, made at first use and looked at again around a
 * save; once it is dropped, reads give empty texts and saves do nothing. Serial ports are listed
 * from the system, given a COM number, flattened into one text and searched in that form. Adapters
 * are listed afresh at a call and found by their MAC text, with the host's own IP address as the
 * fallback. A provider set beforehand replaces the system's adapter list.
 */
#include "toolbox/modTools.h"

#include "platform/ComPortNames.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformSystem.h"
#include "records/AppSettings.h"
#include "toolbox/AppPaths.h"
#include "toolbox/StoredValues.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

namespace tormelle {

QString ProgramVersionText()
{
    return QStringLiteral("%1.%2.%3").arg(TORMELLE_VERSION_MAJOR).arg(TORMELLE_VERSION_MINOR).arg(TORMELLE_VERSION_PATCH);
}


// Looks the function number up in the table, which says which of the three numbers holds its bit
// and which bit that is. With function 8 and P5 = 1 the row {8, 5, 1} matches and the result is
// -1. A number without a row, such as 6, depends on the P4 check at the end alone.
int16_t SpecialVersionBitSet(int16_t functionNumber, int16_t tormP4, int16_t tormP5, int16_t tormP6)
{
    struct Bit { int16_t function; int which; int value; };
    static const Bit table[] = {
        {0, 4, 1},   {4, 4, 16},  {5, 4, 32},  {7, 4, 128}, {8, 5, 1},   {9, 5, 2},   {10, 5, 4},
        {16, 6, 1},  {17, 6, 2},  {18, 6, 4},  {19, 6, 8},  {20, 6, 16}, {21, 6, 32},
    };
    // Only the low byte counts, here as for P5 and P6 below: 0x0110 is taken as 0x10.
    const int low4 = tormP4 & 0xFF;
    for (const Bit& b : table) {
        if (b.function != functionNumber)
            continue;
        const int number = b.which == 4 ? low4 : b.which == 5 ? (tormP5 & 0xFF) : (tormP6 & 0xFF);
        if (number & b.value)
            return -1;
        // A function has one row at most, so the search ends here. It must not return 0 yet: bit
        // value 2 of P4 can still give -1 for this function.
        break;
    }
    // Bit value 2 of P4 marks the whole instrument software as a special version.
    return (low4 & 2) ? -1 : 0;
}

int16_t fkt_ToolsErrorOccurred() { return 0; }

// Gives "m:ss" below an hour, "h:mm:ss" below a day and "dT h:mm:ss" from there on; the leading
// part is not padded. 90061 seconds leave 1 second and 1501 minutes, these 1 minute and 25 hours,
// these 1 hour and 1 day: "1T 1:01:01".
QString fkt_ToolsFormatElapsedTime(int32_t seconds)
{
    int64_t rest = seconds;
    int64_t minutes = 0, hours = 0, days = 0;
    // A negative count passes by this split and stays in the seconds: -5 becomes "0:-05".
    if (rest >= 60) {
        const int64_t totalMinutes = rest / 60;
        rest %= 60;
        minutes = totalMinutes % 60;
        const int64_t totalHours = totalMinutes / 60;
        hours = totalHours % 24;
        days = totalHours / 24;
    }
    auto two = [](int64_t v) {
        // A negative rest keeps its sign before two digits, as the run time's "00" format writes it.
        return v < 0 ? QStringLiteral("-") + QStringLiteral("%1").arg(-v, 2, 10, QLatin1Char('0'))
                     : QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    if (days == 0 && hours == 0)
        return QString::number(minutes) + QLatin1Char(':') + two(rest);
    const QString hms = QString::number(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(rest);
    if (days == 0)
        return hms;
    return QString::number(days) + QStringLiteral("T ") + hms;
}

// Gives -1 from the second matching process on, so a single one, such as the caller's own, counts
// as not running. Names are compared without regard to case and by their beginning.
int16_t fkt_ToolsIsProcessRunning(const QString& name)
{
    const QString wanted = (name + PlatformExecutableSuffix()).toLower();
    int count = 0;
    for (const QString& process : PlatformProcessFileNames()) {
        if (process.toLower().startsWith(wanted) && ++count >= 2)
            return -1;
    }
    return 0;
}

namespace {

constexpr int kTextPlacementFileUnreadable = 9892;  ///< "The file of the window positions '%%' cannot be read: %% …"
constexpr int kTextSettingsLockUnusable = 9818;  ///< "The lock file '%%' of the settings file '%%' cannot be used: %% …"

// The name under which Visual Basic's SaveSetting keeps its values in the user's registry. Places
// already stored are found by it, so another name would lose them.
const QString& PlacementOrganisation()
{
    static const QString name = QStringLiteral("VB and VBA Program Settings");
    return name;
}

/// The per-user application-settings store of window places: kept apart from the program's
/// registry tree, under the application title. Where it is a file, only a regular file (or none yet)
/// is read and written: what else stands at its name (a folder, a pipe, a device) is never opened nor
/// replaced, and named once in a message that waits on nobody; the places are then not kept this run.
struct PlacementStore {
    // The title this store was made for; when the product title changes, a new store takes its
    // place.
    QString title;
    QString path;                         ///< its file; empty where the system keeps it elsewhere
    std::unique_ptr<QSettings> settings;  ///< nullptr: nothing can be kept this run
    // Stays set after a drop, so that a dropped store is told from one not made yet.
    bool made = false;
    // Holds the message back after the first time; it belongs to this store, so a new title may
    // tell again.
    bool told = false;

    /// Whether the file's name carries a regular file or nothing; else the store is dropped.
    bool usable()
    {
        if (!settings)
            return false;
        // Where the system keeps the places elsewhere there is neither a file nor a lock beside it
        // to look at.
        if (path.isEmpty())
            return true;
        const FileOpenProblem problem = PlatformFileProblem(path);
        if (problem != FileOpenProblem::None && problem != FileOpenProblem::Missing) {
            drop(problem);
            return false;
        }
        // A save takes the lock file beside the store, and reads one it finds there to learn whether
        // its holder still lives: a pipe there would hold the save for good, what it cannot read or
        // remove (a folder, a link loop, a link to nothing) would be waited for for ever.
        if (const FileOpenProblem lock = PlatformMadeFileProblem(LockPath()); lock != FileOpenProblem::None) {
            drop(lock, true);
            return false;
        }
        return true;
    }
    QString LockPath() const { return path + QStringLiteral(".lock"); }
    /// Keeps nothing more this run, and says why once (of the store's file or of its lock).
    void drop(FileOpenProblem problem, bool atLock = false)
    {
        // The empty pointer is what switches the store off: saves and reads test it before they
        // touch anything.
        settings.reset();
        if (told)
            return;
        told = true;
        const QString text = atLock ? TextWith(kTextSettingsLockUnusable, QDir::toNativeSeparators(LockPath()),
                                               QDir::toNativeSeparators(path), fkt_FileOpenProblemText(problem))
                                    : TextWith(kTextPlacementFileUnreadable, QDir::toNativeSeparators(path),
                                               fkt_FileOpenProblemText(problem));
        sub_SystemNotice(text, vbOKOnly | vbExclamation, appPaths().strProductTitle,
                         atLock ? kTextSettingsLockUnusable : kTextPlacementFileUnreadable);
    }
};

// Gives the one store of the process and builds it anew when the title differs from the one it was
// made for. While no title is set, a fixed name stands in, so the store never has an empty
// application name.
PlacementStore& WindowPlacementStore()
{
    static PlacementStore store;
    const QString current = appPaths().strProductTitle.isEmpty() ? QStringLiteral("Tormelle 4720")
                                                                   : appPaths().strProductTitle;
    // A dropped store matches here too, and so stays off as long as the title is the same.
    if (store.made && store.title == current)
        return store;
    // The old QSettings is destroyed here, which writes what it still had pending under the old
    // title.
    store = PlacementStore{};
    store.made = true;
    store.title = current;
    store.path = PlatformSettingsFile(PlacementOrganisation(), current);
    if (store.path.isEmpty()) {
        store.settings = std::make_unique<QSettings>(QSettings::UserScope, PlacementOrganisation(), current);
        return store;
    }
    // Has to come before the QSettings is made, because making one already reads the file.
    const FileOpenProblem problem = PlatformFileProblem(store.path);
    if (problem == FileOpenProblem::None || problem == FileOpenProblem::Missing)
        store.settings = std::make_unique<QSettings>(store.path, QSettings::NativeFormat);
    else
        store.drop(problem);
    return store;
}

}  // namespace

// Rounds the four values to whole numbers and stores them as text, the key appended to the name:
// left 120.6 with key "Main" becomes "LeftMain" = "121". A minimized window is left out, so its
// last normal place stays stored.
void sub_ToolsSaveWindowPlacement(const QString& key, double left, double top, double width, double height,
                                  bool minimized)
{
    if (minimized)
        return;
    PlacementStore& placements = WindowPlacementStore();
    if (!placements.usable())
        return;
    // This reference holds only until usable() is called again, since that may destroy the
    // settings; the sync below therefore goes through the pointer.
    QSettings& store = *placements.settings;
    store.beginGroup(QStringLiteral("Settings"));
    store.setValue(QStringLiteral("Left") + key, QString::number(qRound64(left)));
    store.setValue(QStringLiteral("Top") + key, QString::number(qRound64(top)));
    store.setValue(QStringLiteral("Width") + key, QString::number(qRound64(width)));
    store.setValue(QStringLiteral("Height") + key, QString::number(qRound64(height)));
    store.endGroup();
    // The save reads the file again before it writes it: looked at once more just before.
    if (placements.usable())
        placements.settings->sync();
}

// Called for its effect alone: a store that cannot be used is dropped and named now, not at the
// first save.
void sub_ToolsLookAtWindowPlacementStore() { WindowPlacementStore().usable(); }

// Takes the full name with its key, such as "LeftMain". A value never stored and a dropped store
// both give an empty text, so a caller cannot tell them apart.
QString ToolsWindowPlacementValue(const QString& valueName)
{
    PlacementStore& placements = WindowPlacementStore();
    if (!placements.settings)
        return {};
    return placements.settings->value(QStringLiteral("Settings/") + valueName).toString();
}

// Still names the file after the store was dropped. Without a path of its own, it gives the place
// QSettings reports.
QString ToolsWindowPlacementFile()
{
    PlacementStore& placements = WindowPlacementStore();
    return placements.path.isEmpty() && placements.settings ? placements.settings->fileName() : placements.path;
}

QString fkt_ToolsGetHostName() { return QHostInfo::localHostName(); }

// Gives the first IPv4 address of the host; a failed lookup or a host with IPv6 addresses alone
// gives an empty text. The lookup blocks the calling thread until it is answered.
QString fkt_ToolsGetHostIp(const QString& hostName)
{
    if (hostName.isEmpty())
        return {};
    const QHostInfo info = QHostInfo::fromName(hostName);
    if (info.error() != QHostInfo::NoError)
        return {};
    for (const QHostAddress& address : info.addresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return QHostAddress(address.toIPv4Address()).toString();
    return {};
}

QString fkt_ToolsGetLocalHostIp() { return fkt_ToolsGetHostIp(fkt_ToolsGetHostName()); }

namespace {

/// The n of "COM n": the one the port's name gives where names give it (Windows); else the one whose
/// device the settings file's [COMPORTS] names, else /dev/ttyS<k> → k + 1.
int ComPortNumberForDevice(const QSerialPortInfo& port)
{
    if (const std::optional<int> named = PlatformComPortNumberOfName(port.portName()))
        return *named;
    const QString location = port.systemLocation();
    const QString iniFile = appPaths().strSettingsDir + appPaths().strIniFile;
    if (!appPaths().strSettingsDir.isEmpty()) {
        // Goes upwards, so where two entries name the same device the lower number wins.
        for (int n = 1; n <= 255; ++n) {
            const QString device = StoredProfileString(QStringLiteral("COMPORTS"),
                                                       QStringLiteral("COM") + QString::number(n), QString(), iniFile);
            if (!device.isEmpty() && device == location)
                return n;
        }
    }
    // "/dev/ttyS0" becomes COM 1. A device such as "/dev/ttyUSB0" does not match and gives 0,
    // unless an entry above has named it.
    static const QRegularExpression ttyS(QStringLiteral("^/dev/ttyS(\\d+)$"));
    const QRegularExpressionMatch m = ttyS.match(location);
    return m.hasMatch() ? m.captured(1).toInt() + 1 : 0;
}

}  // namespace

QList<ComPortEntry> ToolsListComPorts()
{
    QList<ComPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const int number = ComPortNumberForDevice(info);
        // 0 means that no COM number was found; such a port cannot be chosen by number and is left
        // out.
        if (number <= 0)
            continue;
        ports.append({number, info.description().isEmpty() ? info.portName() : info.description()});
    }
    return ports;
}

// Writes the count first and then a number and a name for each port: ports 1 and 3 give the fields
// 2, 1, name, 3, name. ComPortListContains relies on this order.
QString ComPortListText(const QList<ComPortEntry>& ports)
{
    QString list = QString::number(ports.size());
    for (const ComPortEntry& p : ports)
        list += kComPortListSeparator + QString::number(p.portNumber) + kComPortListSeparator + p.friendlyName;
    return list;
}

QString fkt_ToolsGetComPorts() { return ComPortListText(ToolsListComPorts()); }

int16_t ComPortListContains(const QString& listText, int16_t portNumber)
{
    const QStringList fields = listText.split(kComPortListSeparator);
    // Anything but digits is dropped from the count; a field without digits gives 0, and no port
    // is found.
    const int count = QString(fields.value(0)).remove(QRegularExpression(QStringLiteral("[^0-9]"))).toInt();
    for (int i = 1; i <= count; ++i) {
        // Field 0 is the count, so pair 1 has its number in field 1 and pair 2 in field 3.
        const int index = 2 * i - 1;  // the port number of pair i
        // Ends the search when the count promises more pairs than the text holds.
        if (index >= fields.size())
            break;
        bool ok = false;
        const int number = fields.at(index).toInt(&ok);
        // A field that is no number converts to 0; without the check of ok it would match port 0.
        if (ok && number == portNumber)
            return -1;
    }
    return 0;
}

// Lists the system's ports again at each call, so a port plugged in since the last call is seen.
int16_t fkt_ToolsIsComPortPresent(int16_t portNumber) { return ComPortListContains(fkt_ToolsGetComPorts(), portNumber); }

// Brings an address to six upper-case pairs joined by "-", the form in which adapters are
// compared. Missing or unreadable parts become 00 and parts after the sixth are ignored: "0:1a:2B"
// gives "00-1A-2B-00-00-00".
QString MacText(const QString& hardwareAddress)
{
    QStringList parts = hardwareAddress.split(QRegularExpression(QStringLiteral("[:-]")), Qt::SkipEmptyParts);
    QStringList bytes;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint value = parts.value(i).toUInt(&ok, 16);
        bytes.append(QStringLiteral("%1").arg(ok ? value & 0xFF : 0, 2, 16, QLatin1Char('0')).toUpper());
    }
    return bytes.join(QLatin1Char('-'));
}

namespace {

// Empty until one is set; a function-local static, so it exists before its first use whatever the
// start-up order.
std::function<QList<NetworkAdapter>()>& adapterListProvider()
{
    static std::function<QList<NetworkAdapter>()> provider;
    return provider;
}

}  // namespace

// An empty function brings the system's own list back.
void setAdapterListProvider(std::function<QList<NetworkAdapter>()> provider)
{
    adapterListProvider() = std::move(provider);
}

QList<NetworkAdapter> ToolsListAdapters()
{
    // The provider's list is returned as it is; the loopback filter and the MAC formatting below
    // do not touch it.
    if (adapterListProvider())
        return adapterListProvider()();
    QList<NetworkAdapter> adapters;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (nic.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        NetworkAdapter a;
        a.description = nic.humanReadableName();
        // Stays for an adapter without an IPv4 address; otherwise its first IPv4 address replaces
        // it.
        a.ipAddress = QStringLiteral("0.0.0.0");
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                a.ipAddress = entry.ip().toString();
                break;
            }
        }
        a.mac = MacText(nic.hardwareAddress());
        adapters.append(a);
    }
    return adapters;
}

QString AdapterListLine(const NetworkAdapter& adapter)
{
    return adapter.description + QStringLiteral(" (MAC: ") + adapter.mac + QStringLiteral(" | IP: ")
        + adapter.ipAddress + QLatin1Char(')');
}

// A MAC match goes before an IP match, wherever they stand in the list; -1 means neither was
// found. MACs are compared as exact text, so the wanted one must have the form that MacText
// writes. Among equal MACs the last line counts, among equal IPs the first.
int AdapterLineToSelect(const QList<NetworkAdapter>& adapters, const QString& wantedMac, const QString& ownIp)
{
    int byMac = -1, byIp = -1;
    for (int i = 0; i < adapters.size(); ++i) {
        if (adapters[i].mac == wantedMac)
            byMac = i;
        // An empty own address is kept from matching an adapter whose address is empty too.
        if (byIp < 0 && !ownIp.isEmpty() && adapters[i].ipAddress == ownIp)
            byIp = i;
    }
    return byMac >= 0 ? byMac : byIp;
}

QString AdapterIpFor(const QList<NetworkAdapter>& adapters, const QString& mac, const QString& fallback)
{
    for (const NetworkAdapter& a : adapters)
        if (a.mac == mac)
            return a.ipAddress;
    return fallback;
}

QString AdapterDescriptionFor(const QList<NetworkAdapter>& adapters, const QString& mac, const QString& fallback)
{
    for (const NetworkAdapter& a : adapters)
        if (a.mac == mac)
            return a.description + QStringLiteral("  |  MAC: ") + a.mac + QStringLiteral("  |  IP: ") + a.ipAddress;
    return fallback;
}

namespace {

bool HasAdapterWithMac(const QList<NetworkAdapter>& adapters, const QString& mac)
{
    return std::any_of(adapters.begin(), adapters.end(), [&](const NetworkAdapter& a) { return a.mac == mac; });
}

}  // namespace

QString fkt_ToolsGetAdapterIp(const QString& mac)
{
    const QList<NetworkAdapter> adapters = ToolsListAdapters();
    return HasAdapterWithMac(adapters, mac) ? AdapterIpFor(adapters, mac, QString()) : fkt_ToolsGetLocalHostIp();
}

// For an unknown MAC the result is the bare host address, without the MAC and IP captions.
QString fkt_ToolsGetAdapterDescription(const QString& mac)
{
    const QList<NetworkAdapter> adapters = ToolsListAdapters();
    return HasAdapterWithMac(adapters, mac) ? AdapterDescriptionFor(adapters, mac, QString())
                                            : fkt_ToolsGetLocalHostIp();
}

QString fkt_ToolsCutAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

// The first parameter opens the query with "?", later ones are joined with "&". The part is added
// as it is, so its value must be percent-encoded already.
void sub_ToolsAddUrlParameter(QString& parameters, const QString& part)
{
    parameters += (parameters.isEmpty() ? QStringLiteral("?") : QStringLiteral("&")) + part;
}

// Encoding keeps a "&" in the subject or body from starting a parameter of its own: the subject
// "A&B" becomes "subject=A%26B". In the address "@" and "+" stay readable. Empty parts are left
// out, with no bare "?" behind the address.
QString ToolsMailUrl(const QString& address, const QString& subject, const QString& body)
{
    QString parameters;
    if (!subject.isEmpty())
        sub_ToolsAddUrlParameter(parameters, QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    if (!body.isEmpty())
        sub_ToolsAddUrlParameter(parameters, QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(body)));
    return QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address, "@+")) + parameters;
}

QString PlotTunerProgramPath()
{
    return appPaths().strProgramDir + QStringLiteral("/PlotTuner") + PlatformExecutableSuffix();
}

// Each entry reaches the tuner as one argument, so blanks in a path need no quotes here.
QStringList PlotTunerArguments()
{
    const AppPaths& p = appPaths();
    return {QStringLiteral("/Language=") + QString::number(appSettings().bytLanguage),
            QStringLiteral("/RegRoot=") + p.strMaker + QLatin1Char('\\') + p.strProductRegName,
            QStringLiteral("/HelpFile=") + p.strHelpFile};
}

// Started detached, the tuner keeps running when this program ends; its working folder is the
// program folder.
void sub_ToolsStartPlotTuner()
{
    // An argument list, never a command line: no folder or file name can become a command.
    QProcess::startDetached(PlotTunerProgramPath(), PlotTunerArguments(), appPaths().strProgramDir);
}

}  // namespace tormelle
