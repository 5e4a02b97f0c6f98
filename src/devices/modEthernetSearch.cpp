/*
 * Broadcasts or addresses a discovery request to instruments on the network, turns their replies
 * into search rows and, once the rows are accepted, rebuilds the device table from them. A search
 * sends the request, waits while the event loop collects replies in the shared answer store, and
 * then evaluates that store; a row can afterwards be completed by asking its instrument directly,
 * for which slot 0 of the device table is lent out. Before the table is rebuilt, the rows can be
 * checked for double addresses and serial numbers. The remaining functions read and store the
 * search defaults and build and check the values of an address change.
 */
#include "devices/modEthernetSearch.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/modEthernetLink.h"
#include "link/modEthernetSearchAnswers.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialSend.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "settings/modRegistry.h"
#include "toolbox/modByteArray.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormLogic.h"
#include "toolbox/modFormatAddress.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"
#include "toolbox/modEventPasses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace tormelle {

namespace {

// Datagram fields of a discovery reply (answer field k is datagram field k + 4).
constexpr int kReplySerialNo = 6;
constexpr int kReplyStation = 7;
// This one field feeds two columns: the locked-by column keeps its blanks, the MAC address column
// loses them.
constexpr int kReplyMac = 10;
constexpr int kReplySubnet = 12;
constexpr int kReplyGateway = 13;
constexpr int kReplyEthernetFw = 14;
constexpr int kReplyUdpPort = 15;
constexpr int kReplyTormP1 = 16;  // parameter bytes 1 to 7 in fields 16 to 22

// A whole second's worth of progress is 100 hundredths; the bar is redrawn this often [ms].
constexpr int kProgressTickMs = 10;

bool TraceOn() { return communicationTrace().bytTraceOn != 0; }

QString WithoutBlanks(QString text) { return text.remove(QLatin1Char(' ')); }

/// One datagram field as text (one character per byte).
QString ReplyField(const QByteArray& reply, int n)
{
    // The field is cut out of the raw bytes at the commas first and becomes text only afterwards.
    return fkt_FormatByteArrayToStr(
        fkt_FormatExtractSpecParameterByte(reply, static_cast<uint8_t>(n), false, QStringLiteral(",")));
}

/// A field as the reply carries it, blanks removed; the last field also loses its closing ETX.
QString ReplyFieldNoBlanks(const QByteArray& reply, int n)
{
    QString text = WithoutBlanks(ReplyField(reply, n));
    // An ETX left on the last field would become part of its value and spoil the number test or
    // the comparison that follows.
    text.remove(QChar(ETX));
    return text;
}

/// A hexadecimal parameter byte as the decimal text the lists show ("1A" gives "26", empty gives "0");
/// false when it is no hexadecimal number.
bool HexAsDecimal(const QString& hex, QString& decimal)
{
    if (hex.isEmpty()) {
        decimal = QStringLiteral("0");
        return true;
    }
    // "&H" is the BASIC prefix for hexadecimal, which the number test and CInt both read: "1A"
    // becomes "&H1A" and so 26.
    const QString form = QStringLiteral("&H") + hex;
    if (!IsNumeric(form))
        return false;
    // Passing the number test does not mean that the value fits. CInt raises an error for one that
    // is too large, and turning it into false keeps a single bad reply from ending the whole
    // evaluation.
    try {
        decimal = QString::number(CInt(form));
    } catch (const RuntimeError&) {
        return false;
    }
    return true;
}

/// A whole number that fits a 16-bit value; false otherwise.
bool WholeNumber(const QString& text, int16_t& value)
{
    // On false the value stays untouched, so a caller that uses it regardless has to preset it.
    if (text.isEmpty() || !IsNumeric(text))
        return false;
    // "40000" passes as numeric but exceeds the 16-bit limit of 32767; the error ends here as
    // false.
    try {
        value = CInt(text);
    } catch (const RuntimeError&) {
        return false;
    }
    return true;
}

/// A column read as a number for the device table, 0 when it is none.
int16_t NumberOrZero(const QString& text)
{
    int16_t value = 0;
    return WholeNumber(text, value) ? value : int16_t(0);
}

// Anything outside 0 to 255 becomes 0 instead of wrapping round: "300" gives 0, not 44, and "-1"
// gives 0, not 255.
uint8_t ByteOrZero(const QString& text)
{
    const int16_t value = NumberOrZero(text);
    return value >= 0 && value <= 255 ? static_cast<uint8_t>(value) : uint8_t(0);
}

// Without the trace nothing is written; the caller drops and counts the reply either way.
void LogSkippedReply(const QString& sender, const QString& reason)
{
    if (TraceOn())
        sub_EthernetAppendTcpSearch(QLatin1Char('[') + fkt_FileGetLogTimeStamp() + QStringLiteral(" | ") + sender
                                    + QStringLiteral("]: Reply skipped: ") + reason + kLineBreak);
}

/// The run's header lines in "TcpSearch.txt"; the socket is read after the send.
void LogRequest(Socket& socket, const QByteArray& request)
{
    const QString crlf = kLineBreak;
    const QStringList lines = {
        crlf + QStringLiteral("*** OPEN WINSOCK SEARCH *** ") + crlf,
        QStringLiteral("NetzworkAdapterMacAddress: ") + appSettings().strNetworkAdapterMac + crlf,
        QStringLiteral("Time: ") + fkt_FileGetLogTimeStamp() + crlf,
        QStringLiteral("RemoteHost: ") + socket.RemoteHost() + crlf,
        QStringLiteral("RemoteHostIP: ") + socket.RemoteHostIP() + crlf,
        QStringLiteral("RemotePort: ") + QString::number(socket.RemotePort()) + crlf,
        QStringLiteral("LocaleHostName: ") + socket.LocalHostName() + crlf,
        QStringLiteral("LocalIP: ") + socket.LocalIP() + crlf,
        QStringLiteral("LocalPort: ") + QString::number(socket.LocalPort()) + crlf,
        QStringLiteral("***") + crlf,
    };
    for (const QString& line : lines)
        sub_EthernetAppendTcpSearch(line);
    // The request itself closes the header, in the same bracketed form of time and address as the
    // lines for skipped replies.
    sub_EthernetAppendTcpSearch(QLatin1Char('[') + fkt_FileGetLogTimeStamp() + QStringLiteral(" | ") + socket.LocalIP()
                                + QStringLiteral("]: ") + fkt_FormatByteArrayToStr(request) + crlf);
}

/// An address text for the dotted-hexadecimal conversion: empty counts as "0.0.0.0".
QString HexAddressOrZero(const QString& hex)
{
    return fkt_FormatHexToIpAddress(hex.isEmpty() ? QStringLiteral("00000000") : hex, true);
}

// The counterpart of ReplyField for answers that are already text. Its field numbers count within
// the answer and do not match the datagram constants above.
QString AnswerField(const QString& answer, int n, bool numericOnly = false)
{
    return fkt_FormatExtractSpecParameter(answer, static_cast<uint8_t>(n), numericOnly, QStringLiteral(","));
}

}  // namespace

// ---- Discovery ----

QByteArray fkt_EthernetSearchRequest()
{
    CommContext& ctx = commContext();
    // The request restarts the shared sequence number, so building it changes the communication
    // context even if nothing is sent.
    ctx.bytUdpSequence = 1;
    QByteArray request;
    request.append(STX).append('0').append(',').append(QByteArray::number(ctx.bytUdpSequence)).append(',');
    request.append("BUID?").append(ETX);
    // The check byte covers everything from STX to ETX and therefore has to be appended last. The
    // result is STX, "0,1,BUID?", ETX and the check byte.
    request.append(static_cast<char>(fkt_SerialBlockCheckBytes(request)));
    return request;
}

void sub_EthernetSearchSendRequest(const QString& target)
{
    const AppSettings& s = appSettings();
    const QByteArray request = fkt_EthernetSearchRequest();
    // Sockets still open are closed first, because one that holds the local port would keep the
    // new socket from binding to it. The event pass lets pending socket events run before the next
    // one is set up.
    sub_FormatCloseWinsocks();
    ProcessPendingEvents();
    Socket& socket = *fkt_FormatGetWinsock();
    socket.setRemoteHost(target);
    socket.setRemotePort(s.lngIpPort);
    // Binding to the address of the chosen adapter selects the network on a computer with several.
    // The same port number serves as local and remote port.
    socket.Bind(s.lngIpPort, fkt_ToolsGetAdapterIp(s.strNetworkAdapterMac));
    sub_EthernetRequireBound(socket);
    ProcessPendingEvents();
    socket.SendData(request);
    if (TraceOn())
        LogRequest(socket, request);
    // Whatever came in before the request left does not count.
    ethernetSearchAnswers().intAnswerCount = 0;
}

// Ends when the time is over or when intWaitAnswers is no longer -1. That field must be -1 on
// entry, otherwise the wait returns right after its first progress report.
void sub_EthernetSearchWait(int seconds, const std::function<void(int)>& progress)
{
    const int total = seconds * 100;
    QElapsedTimer clock;
    clock.start();
    // No slot is connected to this timer. Its ticks only wake the event wait below, which could
    // otherwise sleep past the end of the time when no reply and no click arrives.
    QTimer tick;
    tick.start(kProgressTickMs);
    const CommContext& ctx = commContext();
    for (;;) {
        // Milliseconds become hundredths of a second, capped at the total so that the bar ends
        // exactly full: for 2 seconds the total is 200, and 2013 ms elapsed give 201, reported as
        // 200.
        const int passed = static_cast<int>(std::min<qint64>(clock.elapsed() / 10, total));
        if (progress)
            progress(passed);
        // Tested after the progress report, so the last position is shown too. The context is read
        // anew in each pass because handlers run by the event pass below can change it.
        if (passed >= total || ctx.intWaitAnswers != -1)
            break;
        // Sleeps until the next tick, a reply or a click; nothing spins.
        ProcessPendingEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The row is cleared first and filled step by step, so after false it is only partly filled and
// must not be used. Version, calibration date and host limits are not set here; they come with the
// identification.
bool fkt_EthernetSearchReplyRow(const QByteArray& reply, const QString& senderFixedWidth, EthernetSearchRow& row,
                                QString& reason)
{
    row = EthernetSearchRow();
    // The word is looked for in the whole datagram before any field is read, since such a reply is
    // not to be taken as instrument data.
    if (reply.contains("BUSY")) {
        reason = QStringLiteral("BUSY");
        return false;
    }
    row[kEsColIpAddress] = senderFixedWidth;
    row[kEsColSerialNo] = ReplyFieldNoBlanks(reply, kReplySerialNo);
    row[kEsColStation] = ReplyFieldNoBlanks(reply, kReplyStation);
    row[kEsColLockedBy] = ReplyField(reply, kReplyMac);
    row[kEsColMacAddress] = ReplyFieldNoBlanks(reply, kReplyMac);
    row[kEsColSubnet] = fkt_FormatHexToIpAddress(ReplyFieldNoBlanks(reply, kReplySubnet), true);
    row[kEsColGateway] = fkt_FormatHexToIpAddress(ReplyFieldNoBlanks(reply, kReplyGateway), true);
    row[kEsColEthernetFw] = ReplyFieldNoBlanks(reply, kReplyEthernetFw);
    row[kEsColUdpPort] = ReplyFieldNoBlanks(reply, kReplyUdpPort);
    for (int k = 0; k < 7; ++k) {
        const QString field = ReplyFieldNoBlanks(reply, kReplyTormP1 + k);
        // The seven parameter columns lie side by side in the same order as the fields: k = 0
        // takes field 16 into the first column, k = 6 takes field 22 into the last.
        const int column = kEsColTormP1 + k;
        // Bytes 2 and 3 are decimal and kept as received; the others are hexadecimal.
        if (k == 1 || k == 2) {
            row[column] = field;
        } else if (!HexAsDecimal(field, row[column])) {
            // The message counts the bytes from 1, the loop from 0.
            reason = QStringLiteral("parameter byte %1 \"%2\" is no hexadecimal number").arg(k + 1).arg(field);
            return false;
        }
    }
    row[kEsColCommCounter] = row[kEsColTormP3];
    int16_t optionFlags = 0;
    // The icon needs byte 2 as a number. Unlike the hexadecimal bytes, where an empty field counts
    // as 0, an empty byte 2 rejects the reply.
    if (!WholeNumber(row[kEsColTormP2], optionFlags)) {
        reason = QStringLiteral("parameter byte 2 \"%1\" is no number").arg(row[kEsColTormP2]);
        return false;
    }
    row[kEsColDeviceError] = QStringLiteral("0");
    row[kEsColPresent] = QStringLiteral("1");
    // The discovery reply brings no calibration date, so the icon is chosen with an empty one and
    // error state 0 until an identification sets it again.
    row.bytIcon = DeviceIconFor(QString(), optionFlags, 0).icon;
    row.blnChecked = true;
    return true;
}

DiscoveryEvaluation fkt_EthernetSearchEvaluate(int count, const QString& typedAddress,
                                               const QStringList& selectedSerials)
{
    DiscoveryEvaluation result;
    const EthernetSearchAnswers& answers = ethernetSearchAnswers();
    // Reply and sender belong together by index, so the shorter of the two lists limits what can
    // be read, even if the caller passes a higher count.
    const int available = static_cast<int>(std::min(answers.arrAnswer.size(), answers.arrAnswerIp.size()));
    for (int i = 0; i < std::min(count, available); ++i) {
        const QString sender = answers.arrAnswerIp.at(i);
        if (!typedAddress.isEmpty() && sender != typedAddress)
            continue;
        const auto& holder = answers.arrAnswer.at(i);
        const QByteArray reply = holder ? holder->GetVar() : QByteArray();
        // A selected instrument only takes its sender address and the present mark; the rest of its
        // reply is not read, so a parameter byte it cannot convert does not hide it.
        const qsizetype known =
            reply.contains("BUSY") ? -1 : selectedSerials.indexOf(ReplyFieldNoBlanks(reply, kReplySerialNo));
        // The stored index is the position in selectedSerials, by which the caller finds its row.
        // A BUSY reply was given -1 above and therefore goes on to be skipped and counted.
        if (known >= 0) {
            result.refreshed.append({static_cast<int>(known), sender});
            continue;
        }
        EthernetSearchRow row;
        QString reason;
        if (!fkt_EthernetSearchReplyRow(reply, sender, row, reason)) {
            ++result.skipped;
            LogSkippedReply(sender, reason);
            continue;
        }
        // Replies are not compared with each other here; double addresses and serial numbers are
        // found by the two search functions further down.
        result.newRows.push_back(row);
    }
    return result;
}

// ---- Rows of the device table ----

EthernetSearchRow fkt_EthernetSearchRowFromSlot(int16_t slot)
{
    const DeviceSlot& d = deviceList().slot(slot);
    EthernetSearchRow row;
    row[kEsColIpAddress] = d.strIpAddress;
    row[kEsColSerialNo] = d.strSerialNo;
    row[kEsColStation] = d.strCaption;
    // Gathers the separate fields so that one loop can fill the neighbouring columns; the order
    // must stay that of the columns.
    const std::array<int16_t, 7> torm = {d.intTormP1, d.intTormP2, d.intTormP3, d.intTormP4,
                                         d.intTormP5, d.intTormP6, d.intTormP7};
    for (int k = 0; k < 7; ++k)
        row[kEsColTormP1 + k] = QString::number(torm[static_cast<size_t>(k)]);
    row[kEsColCalDate] = d.strCalDate;
    row[kEsColVersion] = d.strVersion;
    row[kEsColSubnet] = d.strSubnet;
    row[kEsColGateway] = d.strGateway;
    row[kEsColEthernetFw] = d.strEthernetFw;
    row[kEsColMacAddress] = d.strMacAddress;
    const std::array<uint8_t, 3> limits = {d.bytHostIp1Limit, d.bytHostIp2Limit, d.bytHostIp3Limit};
    const std::array<QString, 3> limitAddresses = {d.strHostIp1LimitAddr, d.strHostIp2LimitAddr, d.strHostIp3LimitAddr};
    // Limit and address columns alternate, hence the step of 2: k = 2 writes the third limit at
    // offset 4 from the first limit, and its address at offset 4 from the first address.
    for (int k = 0; k < 3; ++k) {
        row[kEsColHostIp1Limit + 2 * k] = QString::number(limits[static_cast<size_t>(k)]);
        row[kEsColHostIp1Addr + 2 * k] = limitAddresses[static_cast<size_t>(k)];
    }
    row[kEsColUdpPort] = QString::number(d.lngUdpPort);
    row.bytIcon = DeviceIconFor(d.strCalDate, d.intTormP2, d.bytError).icon;
    row.blnChecked = true;
    return row;
}

// ---- Identification ----

ScratchSlot::ScratchSlot(const QString& serialNo, const QString& ipAddress)
{
    // Queries go to an instrument through a slot of the table, and a search row has none yet. Slot
    // 0 is therefore lent, and just the four fields changed here are remembered.
    DeviceSlot& slot = deviceList().slot(0);
    m_serialNo = slot.strSerialNo;
    m_ipAddress = slot.strIpAddress;
    m_version = slot.strVersion;
    m_reserved = slot.blnReserved;
    slot.strSerialNo = serialNo;
    slot.strIpAddress = ipAddress;
    slot.strVersion = QString::fromLatin1(kEsScratchVersion);
    slot.blnReserved = false;
}

// Runs on every way out of the borrowing scope, early returns included. Whatever was written to
// these four fields during the loan is lost, while changes to the slot's other fields stay.
ScratchSlot::~ScratchSlot()
{
    DeviceSlot& slot = deviceList().slot(0);
    slot.strSerialNo = m_serialNo;
    slot.strIpAddress = m_ipAddress;
    slot.strVersion = m_version;
    slot.blnReserved = m_reserved;
}

void sub_EthernetSearchApplyIdentAnswer(EthernetSearchRow& row, const QString& answer, int errorState)
{
    // A byte that is no hexadecimal number becomes "0" here, whereas the discovery reply is
    // rejected for it: the instrument has identified itself, and one odd byte does not discard the
    // rest.
    auto hexByte = [&](int field) {
        QString decimal;
        return HexAsDecimal(AnswerField(answer, field).trimmed(), decimal) ? decimal : QStringLiteral("0");
    };
    row[kEsColVersion] = AnswerField(answer, 2);
    row[kEsColCalDate] = AnswerField(answer, 4);
    row[kEsColTormP1] = hexByte(6);
    // Bytes 2 and 3 are decimal in this answer as well and stay as received.
    row[kEsColTormP2] = AnswerField(answer, 7);
    row[kEsColTormP3] = AnswerField(answer, 8);
    // Fields 9 to 12 go into the columns of parameter bytes 4 to 7.
    for (int k = 0; k < 4; ++k)
        row[kEsColTormP1 + 3 + k] = hexByte(9 + k);
    row[kEsColSubnet] = fkt_FormatHexToIpAddress(AnswerField(answer, 13), true);
    row[kEsColGateway] = fkt_FormatHexToIpAddress(AnswerField(answer, 14), true);
    row[kEsColEthernetFw] = AnswerField(answer, 15);
    row[kEsColMacAddress] = AnswerField(answer, 17);
    // The three pairs lie in fields 18 and 19, 20 and 21, 22 and 23, each with the limit before
    // its address.
    for (int k = 0; k < 3; ++k) {
        const QString limit = AnswerField(answer, 18 + 2 * k, true);
        row[kEsColHostIp1Limit + 2 * k] = QString::number(ByteOrZero(limit.isEmpty() ? QStringLiteral("0") : limit));
        row[kEsColHostIp1Addr + 2 * k] = HexAddressOrZero(AnswerField(answer, 19 + 2 * k));
    }
    // The port is taken from the settings, not from the answer.
    row[kEsColUdpPort] = QString::number(appSettings().lngIpPort);
    row[kEsColPresent] = QStringLiteral("1");
    row[kEsColDeviceError] = QString::number(errorState);
    // The column above keeps the error state as it is, while the icon takes a byte: -1 counts as 0
    // and 300 as 255.
    row.bytIcon = DeviceIconFor(row[kEsColCalDate], NumberOrZero(row[kEsColTormP2]),
                                static_cast<uint8_t>(std::clamp(errorState, 0, 255)))
                      .icon;
}

// Gives 1 when the row was filled and -1 when "INFO?" or "IDEN?" failed. The row is changed only
// after "IDEN?" has succeeded, so a failure leaves it as it was.
int16_t fkt_EthernetSearchIdentifyRow(EthernetSearchRow& row, bool askInfo)
{
    CommContext& ctx = commContext();
    // Must live until the last query is done, because all the queries below address slot 0.
    ScratchSlot lent(row[kEsColSerialNo], row[kEsColIpAddress]);
    ctx.intReportTimeouts = -1;
    ctx.intMultiAnswerOk = 0;
    QString answer;
    // Preset to success so that the check below lets the call go on when "INFO?" is not asked for.
    int16_t status = kLinkDone;
    if (askInfo)
        status = fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, kTrue);
    if (status != kLinkDone)
        return -1;
    // Both flags are switched over for "ERRO?" alone and set back before "IDEN?". Every return
    // therefore leaves them at -1 and 0, whatever they were before the call.
    ctx.intReportTimeouts = 0;
    ctx.intMultiAnswerOk = -1;
    QString errorAnswer;
    const int16_t errorStatus = fkt_SerialSendQuery(0, QStringLiteral("ERRO?"), errorAnswer, kTrue);
    ctx.intReportTimeouts = -1;
    ctx.intMultiAnswerOk = 0;
    // A failed error query does not stop the identification; the state then counts as 0, as does
    // an answer that is no number.
    const int errorState = errorStatus == kLinkDone ? NumberOrZero(errorAnswer.trimmed()) : 0;
    if (fkt_SerialSendQuery(0, QStringLiteral("IDEN?"), answer, kTrue) != kLinkDone)
        return -1;
    sub_EthernetSearchApplyIdentAnswer(row, answer, errorState);
    return 1;
}

// ---- Acceptance ----

int fkt_EthernetSearchFindDoubleIp(const std::vector<EthernetSearchRow>& rows)
{
    // Each row against every later one: the message names the first row's address that recurs.
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j)
            if (IpAddressesEqual(rows[i][kEsColIpAddress], rows[j][kEsColIpAddress]))
                return static_cast<int>(j);
    return -1;
}

// Gives the first row from the top that repeats an earlier one. The address search goes by the
// earlier row instead: with values A, B, B, A this function returns 2, the address search 3. Two
// empty serial numbers also count as equal.
int fkt_EthernetSearchFindDoubleSerial(const std::vector<EthernetSearchRow>& rows)
{
    for (size_t j = 1; j < rows.size(); ++j)
        for (size_t i = 0; i < j; ++i)
            if (rows[i][kEsColSerialNo] == rows[j][kEsColSerialNo])
                return static_cast<int>(j);
    return -1;
}

void sub_EthernetSearchRebuildDeviceTable(const std::vector<EthernetSearchRow>& rows)
{
    // The old table is given up before the first row is entered, so any check that may refuse the
    // rows has to come before this call.
    sub_DataStartEmptyDeviceList();

    for (const EthernetSearchRow& row : rows) {
        sub_DeviceAddSlot();
        // The slot just added is the last one, so its index is the count less one.
        const auto s = static_cast<int16_t>(deviceList().bytCount - 1);
        DeviceSlot& d = deviceList().slot(s);
        d.intAddress = 0;
        d.lngUdpPort = appSettings().lngIpPort;
        d.strIpAddress = row[kEsColIpAddress];
        d.strSerialNo = row[kEsColSerialNo];
        d.strCaption = row[kEsColStation];
        d.intActive = 1;
        d.intOnline = 1;
        d.bytDataCollectIO = kCollectEverything;
        d.bytDataCollectNIO = kCollectEverything;
        // A MAC address marks a row that already carries instrument data. Without one, just the
        // address, serial number and caption are taken over, and the instrument is asked at the
        // end of the pass.
        const bool withMac = !row[kEsColMacAddress].isEmpty();
        if (withMac) {
            d.strSubnet = row[kEsColSubnet];
            d.strGateway = row[kEsColGateway];
            d.bytHostIp1Limit = ByteOrZero(row[kEsColHostIp1Limit]);
            d.bytHostIp2Limit = ByteOrZero(row[kEsColHostIp1Limit + 2]);
            d.bytHostIp3Limit = ByteOrZero(row[kEsColHostIp1Limit + 4]);
            d.strHostIp1LimitAddr = row[kEsColHostIp1Addr];
            d.strHostIp2LimitAddr = row[kEsColHostIp1Addr + 2];
            d.strHostIp3LimitAddr = row[kEsColHostIp1Addr + 4];
            d.strEthernetFw = row[kEsColEthernetFw];
            d.strMacAddress = row[kEsColMacAddress];
            d.strVersion = row[kEsColVersion];
            d.strCalDate = row[kEsColCalDate];
            d.bytError = ByteOrZero(row[kEsColDeviceError]);
            // Pointers in column order let one loop fill the seven separate fields; a column that
            // is no number gives 0.
            int16_t* torm[] = {&d.intTormP1, &d.intTormP2, &d.intTormP3, &d.intTormP4,
                               &d.intTormP5, &d.intTormP6, &d.intTormP7};
            for (int k = 0; k < 7; ++k)
                *torm[k] = NumberOrZero(row[kEsColTormP1 + k]);
            // The identity is confirmed again at the instrument's first use.
            d.bytLocked = 1;
        }
        // Ticked, with the icon and state texts of its data: without a calibration date (a row
        // without MAC address) it shows that there are no device data until "IDEN?" answers.
        sub_DeviceListAddRowForSlot(s, true);
        sub_DeviceListViewChanged();
        if (!withMac)
            fkt_DataCheckDeviceIdentity(s, true);
    }
}

// ---- Settings of the search window ----

QStringList fkt_EthernetSearchDefaultAddressParts()
{
    const QString stored = fkt_RegistryGetSetting(QString::fromLatin1(kRegEthernetSearchDefaultAddress),
                                                  QString::fromLatin1(kDefaultSearchAddress));
    const QStringList split = stored.split(QLatin1Char('.'));
    QStringList parts;
    // Yields exactly four parts whatever is stored: missing ones are empty and surplus ones are
    // dropped. "192.168.1" gives "192", "168", "001" and an empty part.
    for (int k = 0; k < 4; ++k) {
        const QString part = split.value(k).trimmed();
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        // A part that is no number stays as stored; the entry check takes it back at the first key.
        parts.append(ok ? FormatZeroPadded(value, 3) : part);
    }
    return parts;
}

int fkt_EthernetSearchDefaultWaitIndex()
{
    const QString stored = fkt_RegistryGetSetting(QString::fromLatin1(kRegEthernetSearchDefaultWaitTime),
                                                  QStringLiteral("0"));
    bool ok = false;
    const int index = stored.trimmed().toInt(&ok);
    // Text that is no number, a negative index and one from kEsWaitTimes upwards all fall back to
    // the first entry, so the result can be used as a list index.
    return ok && index >= 0 && index < kEsWaitTimes ? index : 0;
}

// Stores the parts as they are, without a check; padding and range tests happen when the two
// functions above read them back.
void sub_EthernetSearchSaveDefaults(const QStringList& addressParts, int waitIndex)
{
    sub_RegistrySaveSetting(QString::fromLatin1(kRegEthernetSearchDefaultAddress), addressParts.join(QLatin1Char('.')));
    sub_RegistrySaveSetting(QString::fromLatin1(kRegEthernetSearchDefaultWaitTime), QString::number(waitIndex));
}

// ---- Address change ----

QString fkt_EthernetSearchFixedAddress(const QStringList& parts)
{
    QStringList fixed;
    for (const QString& part : parts) {
        bool ok = false;
        const qint64 value = part.trimmed().toLongLong(&ok);
        fixed.append(ok ? FormatZeroPadded(value, 3) : part);
    }
    return fixed.join(QLatin1Char('.'));
}

QString fkt_EthernetSettingsIpexCommand(const QString& serialNo, const QString& ipFixed, const QString& maskFixed,
                                        const QString& gatewayFixed, const QString& udpPort)
{
    // The serial number is filled up with blanks to 10 characters, "4711" for instance with six; a
    // longer one is not cut. The addresses go out in hexadecimal, the port as the text given, so
    // it should have passed the port check below.
    return QStringLiteral("IPEX! ") + serialNo.leftJustified(10, QLatin1Char(' ')) + QLatin1Char(',')
        + fkt_FormatIpAddressToHex(ipFixed) + QLatin1Char(',') + fkt_FormatIpAddressToHex(maskFixed)
        + QLatin1Char(',') + fkt_FormatIpAddressToHex(gatewayFixed) + QLatin1Char(',') + udpPort;
}

bool fkt_EthernetSettingsIsUdpPort(const QString& text)
{
    // At most five characters also means that the conversion below cannot overflow.
    if (text.isEmpty() || text.size() > 5)
        return false;
    // Checked character by character because toInt would also accept a sign or surrounding blanks,
    // as in "+80", and this text goes into the command unchanged.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int port = text.toInt();
    // Rejects "0" and "65536"; leading zeros are allowed, so "00080" counts as 80.
    return port >= 1 && port <= 65535;
}

}  // namespace tormelle
