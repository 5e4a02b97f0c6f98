#pragma once
// Small tools over the operating system that many windows share: special-version bits of a station,
// the elapsed-time text of measurement mode, the PC's host name and address, its serial ports and
// network adapters, mail links and the start of the chart-settings program. None keeps state.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace tormelle {

/// Separator of the fields of the serial-port list (the character with code 3).
inline constexpr QChar kComPortListSeparator = QChar(3);

/// -1 when the function's own special-version bit or the whole-software bit (bit value 2 of P4) is
/// set in the station's hardware numbers P4 to P6 (only their low byte counts), else 0.
int16_t SpecialVersionBitSet(int16_t functionNumber, int16_t tormP4, int16_t tormP5, int16_t tormP6);

/// This program's version as the data files carry it: major, ".", minor, ".", revision.
QString ProgramVersionText();

/// Always 0: the error flag that the start-up and the main window ask is never set.
int16_t fkt_ToolsErrorOccurred();

/// "m:ss", "h:mm:ss" or "dT h:mm:ss" for a count of seconds ("1T 1:01:01"); negative counts keep
/// their sign in the seconds ("0:-05").
QString fkt_ToolsFormatElapsedTime(int32_t seconds);

/// -1 when at least two running processes carry the program file name (without ".exe", compared
/// without regard to case), else 0.
int16_t fkt_ToolsIsProcessRunning(const QString& name);

/// Writes a window's place and size (twips, as number texts) as "Left"/"Top"/"Width"/"Height"
/// followed by the key into the per-user application-settings store, section "Settings".
/// Nothing is written for a minimized window. Nothing reads the values back.
void sub_ToolsSaveWindowPlacement(const QString& key, double left, double top, double width, double height,
                                  bool minimized);
/// Looks at that store at the start: what stands at its file's name instead of a file is named then
/// (in a notice, code 9892, which the message log keeps), and not only as the program ends, when its
/// notice would vanish with the program.
void sub_ToolsLookAtWindowPlacementStore();
/// Reads one value of that store (for tests and diagnostics); empty when absent.
QString ToolsWindowPlacementValue(const QString& valueName);
/// The file of that store where it is a file (empty where the system keeps it elsewhere).
QString ToolsWindowPlacementFile();

/// The PC's host name, or the empty text.
QString fkt_ToolsGetHostName();
/// The first IPv4 address of a host as dotted text, or the empty text.
QString fkt_ToolsGetHostIp(const QString& hostName);
/// The address of the PC's own host name; the empty text on any failure.
QString fkt_ToolsGetLocalHostIp();

/// One serial port of the PC as the serial-port list names it.
struct ComPortEntry {
    int portNumber = 0;     ///< the n of "COM n" (1 and up); 0 when the port has no number
    QString friendlyName;   ///< the system's description of the port
};
/// The serial ports of the PC: on Windows the digits of "COMn"; elsewhere the n whose [COMPORTS]
/// COM<n> entry names the device, or /dev/ttyS<k> as COM k+1.
QList<ComPortEntry> ToolsListComPorts();
/// The list text: the count, then port number and friendly name of each port, fields separated by
/// the code-3 character; "0" when there is none.
QString ComPortListText(const QList<ComPortEntry>& ports);
QString fkt_ToolsGetComPorts();
/// -1 when the port number is in the list text, else 0. A list that names fewer ports than its count
/// ends the search at its last pair.
int16_t ComPortListContains(const QString& listText, int16_t portNumber);
int16_t fkt_ToolsIsComPortPresent(int16_t portNumber);

/// One network adapter of the PC.
struct NetworkAdapter {
    QString description;  ///< the adapter's name as the system shows it
    QString ipAddress;    ///< its first IPv4 address, "0.0.0.0" when it has none
    QString mac;          ///< first six bytes of the hardware address, "00-0A-95-9D-68-16"
};
/// The adapters of the PC (loopback left out), in the system's order.
QList<NetworkAdapter> ToolsListAdapters();
/// Replaces the system's adapter list (tests give an adapter on a loopback address, so that what the
/// program binds to the chosen adapter stays on loopback); an empty function restores the system's list.
void setAdapterListProvider(std::function<QList<NetworkAdapter>()> provider);
/// The MAC text of a hardware address ("00:0a:95:9d:68:16" → "00-0A-95-9D-68-16"); missing bytes are 00.
QString MacText(const QString& hardwareAddress);
/// The line of the adapter box an adapter gets: description, " (MAC: ", MAC, " | IP: ", address, ")".
QString AdapterListLine(const NetworkAdapter& adapter);
/// The line to select: the last adapter with the wanted MAC, else the first with the PC's own
/// address, else -1.
int AdapterLineToSelect(const QList<NetworkAdapter>& adapters, const QString& wantedMac, const QString& ownIp);
/// The first address of the adapter with that MAC; the fallback (the PC's own address) when none has it.
QString AdapterIpFor(const QList<NetworkAdapter>& adapters, const QString& mac, const QString& fallback);
/// "description  |  MAC: mac  |  IP: address" of the adapter with that MAC; the fallback when none has it.
QString AdapterDescriptionFor(const QList<NetworkAdapter>& adapters, const QString& mac, const QString& fallback);
QString fkt_ToolsGetAdapterIp(const QString& mac);
QString fkt_ToolsGetAdapterDescription(const QString& mac);

/// The text before its first NUL character, or the whole text.
QString fkt_ToolsCutAtNul(const QString& text);

/// Appends part to the URL parameters: after "?" when they are empty, after "&" otherwise.
void sub_ToolsAddUrlParameter(QString& parameters, const QString& part);
/// "mailto:" with the address and, when given, "?subject=…" and "&body=…"; subject and body are
/// percent-encoded, so no character of theirs can change the link.
QString ToolsMailUrl(const QString& address, const QString& subject, const QString& body);

/// The chart-settings program beside the main program, and its arguments:
/// "/Language=<bytLanguage>", "/RegRoot=<maker>\<product>", "/HelpFile=<help file>".
QString PlotTunerProgramPath();
QStringList PlotTunerArguments();
/// Starts the chart-settings program with its argument list (no shell); a failure is ignored.
void sub_ToolsStartPlotTuner();

}  // namespace tormelle
