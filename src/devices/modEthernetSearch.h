#pragma once
// The Ethernet search and configuration without their windows: the discovery datagram "BUID?" and
// its replies, the wait of a search run, the identification of a found instrument through device
// slot 0 lent as a scratch slot, the device table rebuilt from the chosen instruments, and the
// address change "IPEX! ". The windows frmEthernetSearch and frmEthernetSettingsConfig hold their
// rows in list views and hand them here as EthernetSearchRow values.
//
// Nothing here changes the PC's network settings: the adapter setting only picks the local address
// the instrument socket binds to, and the discovery goes to [INTERFACE] BroadcastAddress.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tormelle {

/// Columns of the two lists of the search window, counted from 1 as the window counts them: column 1
/// holds only the state icon, column k shows sub-item k − 1. Columns 5 to 28 are hidden and carry the
/// instrument's data from the search and the identification to the acceptance.
enum EthernetSearchColumn : int {
    kEsColIcon = 1,
    kEsColIpAddress = 2,
    kEsColSerialNo = 3,
    kEsColStation = 4,
    kEsColLockedBy = 5,      ///< discovery answer field 6 as received (the MAC address with its blanks)
    kEsColTormP1 = 6,        ///< parameter bytes 1 to 7 in columns 6 to 12, as decimal numbers
    kEsColTormP2 = 7,
    kEsColTormP3 = 8,
    kEsColTormP7 = 12,
    kEsColCalDate = 13,
    kEsColVersion = 14,
    kEsColSubnet = 15,
    kEsColGateway = 16,
    kEsColEthernetFw = 17,
    kEsColMacAddress = 18,
    kEsColHostIp1Limit = 19,  ///< host-IP limit k on or off in column 17 + 2k, its address in 18 + 2k
    kEsColHostIp1Addr = 20,
    kEsColUdpPort = 25,
    kEsColPresent = 26,       ///< "1" answered the last search or identification, "0" not
    kEsColDeviceError = 27,   ///< error state, the numeric answer of "ERRO?"
    kEsColCommCounter = 28,   ///< the instrument's communication counter from the discovery reply
    kEsColumns = 28,
};

/// One row of either list.
struct EthernetSearchRow {
    std::array<QString, kEsColumns + 1> arrColumn;  ///< texts of columns 2 to 28 (0 and 1 unused)
    uint8_t bytIcon = 0;                            ///< picture number of the state icon
    bool blnChecked = false;                        ///< the row's check box

    QString& operator[](int column) { return arrColumn.at(static_cast<size_t>(column)); }
    const QString& operator[](int column) const { return arrColumn.at(static_cast<size_t>(column)); }
};

/// Texts of the two windows.
inline constexpr int kTextEsTitle = 5400;
inline constexpr int kTextEsNewDevices = 5401;
inline constexpr int kTextEsSelectedDevices = 5402;
inline constexpr int kTextEsMoveRight = 5403;
inline constexpr int kTextEsMoveLeft = 5404;
inline constexpr int kTextEsSearchNew = 5405;
inline constexpr int kTextEsAutomatic = 5406;
inline constexpr int kTextEsSpecial = 5407;
inline constexpr int kTextEsProperties = 5408;
inline constexpr int kTextEsAccept = 5409;
inline constexpr int kTextEsQuit = 5410;
inline constexpr int kTextEsIpAddress = 5411;
inline constexpr int kTextEsAcceptQuestion = 5412;
inline constexpr int kTextEsRebootInfo = 5413;
inline constexpr int kTextEsTooManySelected = 5414;   ///< "Only %% devices can be accepted …"
inline constexpr int kTextEsSerialTwice = 5415;       ///< "The serial number '%%' is selected more than once …"
inline constexpr int kTextEsSearchDevices = 1053;     ///< "Search Devices..." (after a run)
inline constexpr int kTextEsCancel = 1054;            ///< "Cancel" (during a run)
inline constexpr int kTextEsConfirmation = 1061;
inline constexpr int kTextEsSerialHeader = 1065;
inline constexpr int kTextEsStationHeader = 1066;
inline constexpr int kTextEsGroupDeleted = 1096;
inline constexpr int kTextEsSharedIp = 2410;
inline constexpr int kTextEsSharedIpTitle = 2411;
inline constexpr int kTextEsAdapter = 3153;           ///< "Used network adapter"
inline constexpr int kTextEscTitle = 5600;
inline constexpr int kTextEscFrame = 5601;
inline constexpr int kTextEscIpAddress = 5602;
inline constexpr int kTextEscSubnet = 5603;
inline constexpr int kTextEscGateway = 5604;
inline constexpr int kTextEscUdpPort = 5605;
inline constexpr int kTextEscFirmware = 5606;
inline constexpr int kTextEscMac = 5607;
inline constexpr int kTextEscOk = 5608;
inline constexpr int kTextEscCancel = 5609;
inline constexpr int kTextEscQuestion = 5610;
inline constexpr int kTextEscQuestionTitle = 5611;
inline constexpr int kTextEscFirmwareNote = 5612;
inline constexpr int kTextEscNoSerial = 5613;         ///< the row carries no serial number
inline constexpr int kTextEscSerialShared = 5614;     ///< another row carries the same serial number
inline constexpr int kTextEscBadUdpPort = 5615;       ///< the UDP port is no whole number 1 to 65535

/// Help context numbers of the two windows.
inline constexpr int32_t kHelpEthernetSearch = 6500;
inline constexpr int32_t kHelpEthernetSettingsConfig = 6550;

/// Registry values of the search window ("\Settings").
inline constexpr char kRegEthernetSearchDefaultAddress[] = "EthernetSearchDefaultAddress";
inline constexpr char kRegEthernetSearchDefaultWaitTime[] = "EthernetSearchDefaultWaitTime";
inline constexpr char kDefaultSearchAddress[] = "001.001.001.001";

/// Windows of the Ethernet search reached by name.
inline constexpr char kFormEthernetSearch[] = "frmEthernetSearch";
inline constexpr char kFormEthernetSettingsConfig[] = "frmEthernetSettingsConfig";

/// The most instruments the device list takes: a longer selection is refused at acceptance.
inline constexpr int kEsMaxAccepted = 32;
/// Entries of the wait-time list: 1 s to 10 s.
inline constexpr int kEsWaitTimes = 10;
/// Firmware lent to slot 0 for a discovery-found instrument: the gate passes "ERRO?" and "IPEX".
inline constexpr char kEsScratchVersion[] = "200601";

// ---- Discovery ----

/// The discovery request: STX "0,1,BUID?" ETX and its block check (02 30 2C 31 2C 42 55 49 44 3F 03
/// A7); sets the link's UDP sequence number to 1.
QByteArray fkt_EthernetSearchRequest();
/// Binds the socket in use to [INTERFACE] IpPort on the chosen adapter's address, sends the request
/// to the target at [INTERFACE] IpPort and, with interface logging on, writes the run's header lines
/// into "TcpSearch.txt". Socket failures are raised for the caller's trap.
void sub_EthernetSearchSendRequest(const QString& target);
/// Waits the whole `seconds` on the monotonic clock unless CommContext::intWaitAnswers stops being -1,
/// sleeping in the event loop (the receive handler collects the replies meanwhile) and telling
/// `progress` the hundredths of a second that have passed (at most seconds × 100).
void sub_EthernetSearchWait(int seconds, const std::function<void(int)>& progress);

/// The outcome of evaluating the replies kept in EthernetSearchAnswers.
struct DiscoveryEvaluation {
    QList<QPair<int, QString>> refreshed;  ///< selected row (from 0) found again, and its sender address
    std::vector<EthernetSearchRow> newRows;  ///< instruments not selected yet, checked, in arrival order
    int skipped = 0;                          ///< "BUSY" and malformed replies left out
};
/// Evaluates replies 1 to count: with a typed address (fixed width) only replies from there; a
/// serial number found in selectedSerials refreshes that row (the rest of its reply is not read), any
/// other reply becomes a new row. "BUSY" and a new instrument's reply whose parameter bytes are no
/// numbers are skipped (logged while interface logging is on) and the evaluation goes on.
DiscoveryEvaluation fkt_EthernetSearchEvaluate(int count, const QString& typedAddress,
                                               const QStringList& selectedSerials);
/// One reply as a new row: false (with the reason) for "BUSY" or a parameter byte that is no number.
bool fkt_EthernetSearchReplyRow(const QByteArray& reply, const QString& senderFixedWidth, EthernetSearchRow& row,
                                QString& reason);

// ---- Rows of the device table ----

/// The selected-devices row of a slot of the device table, with its icon.
EthernetSearchRow fkt_EthernetSearchRowFromSlot(int16_t slot);

// ---- Identification through the scratch slot ----

/// Lends device slot 0 to an instrument that has no slot of its own: keeps slot 0's serial number, IP
/// address, version and reservation flag, puts the instrument's serial number and address there with
/// version "200601" (the gate passes "ERRO?" and "IPEX") and no reservation, and puts the kept values
/// back when it ends, also after a failure. Slot 0 exists also when the table holds no station.
class ScratchSlot {
public:
    ScratchSlot(const QString& serialNo, const QString& ipAddress);
    ~ScratchSlot();
    ScratchSlot(const ScratchSlot&) = delete;
    ScratchSlot& operator=(const ScratchSlot&) = delete;

private:
    QString m_serialNo;
    QString m_ipAddress;
    QString m_version;
    bool m_reserved = false;
};

/// Identifies the row's instrument through slot 0: "INFO?" when askInfo, then "ERRO?" (silent; a
/// missing or non-numeric answer is error state 0) and "IDEN?", whose answer fills the row's hidden
/// columns and icon. 1 identified, -1 failed (the row keeps its columns; the link reported why).
int16_t fkt_EthernetSearchIdentifyRow(EthernetSearchRow& row, bool askInfo);
/// The row's columns from an "IDEN?" answer and the error state. A parameter byte that is not
/// hexadecimal, or a host-IP switch that is no number 0 to 255, reads as 0.
void sub_EthernetSearchApplyIdentAnswer(EthernetSearchRow& row, const QString& answer, int errorState);

// ---- Acceptance ----

/// The later row (from 0) of the first pair of rows with one IP address (compared by value), taking
/// each row in list order against every later row; -1 when every address is different.
int fkt_EthernetSearchFindDoubleIp(const std::vector<EthernetSearchRow>& rows);
/// The first row (from 0) whose serial number an earlier row carries too, or -1.
int fkt_EthernetSearchFindDoubleSerial(const std::vector<EthernetSearchRow>& rows);
/// Replaces the device table by the rows in their order: group mode off, every slot cleared, the
/// device list marked changed, the main window's list emptied and refilled, the communication-counter
/// warning armed again ("MessageTarventisCommunicationCounter" = "1"), the info box hidden; a row
/// without MAC address is identified by "IDEN?" (with the warning when it does not answer).
void sub_EthernetSearchRebuildDeviceTable(const std::vector<EthernetSearchRow>& rows);

// ---- Settings of the search window ----

/// The four parts of the stored default address, each with at least three digits.
QStringList fkt_EthernetSearchDefaultAddressParts();
/// The stored wait-time index; a value outside 0 to 9 (or no number) reads as 0.
int fkt_EthernetSearchDefaultWaitIndex();
/// Stores the four parts joined with "." as they stand, and the wait-time index.
void sub_EthernetSearchSaveDefaults(const QStringList& addressParts, int waitIndex);

// ---- Address change ----

/// The part texts of an address with at least three digits each, joined with "." ("192.168.001.020").
QString fkt_EthernetSearchFixedAddress(const QStringList& parts);
/// "IPEX! ", the serial number padded to 10 characters, the IP address, subnet mask and gateway as 8
/// hexadecimal digits (each from its three-digit parts) and the UDP port, joined by ",".
QString fkt_EthernetSettingsIpexCommand(const QString& serialNo, const QString& ipFixed, const QString& maskFixed,
                                        const QString& gatewayFixed, const QString& udpPort);
/// Whether a text is a UDP port: a whole number 1 to 65535 written with digits only.
bool fkt_EthernetSettingsIsUdpPort(const QString& text);

}  // namespace tormelle
