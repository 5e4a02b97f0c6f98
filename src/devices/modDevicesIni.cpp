/*
 * Loads and saves the device list as ini text with one section per instrument, named by its serial
 * number, and one section for the group. A load reads and checks the whole document into local
 * copies first, then replaces the table, the list view and the group, so a refused file changes
 * none of them. A save builds the complete text in memory from the table and the group before it
 * touches the file, then drops the cached document. Loading, saving and the save at exit share two
 * flags in AppState: one stops the exit from writing over a list that was not fully loaded, the
 * other asks for a copy of a damaged default list before it is replaced.
 */
#include "devices/modDevicesIni.h"

#include "platform/PlatformFiles.h"
#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "link/modSerialError.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "settings/modFileCheck.h"
#include "settings/modIniEngine.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QSet>

#include <array>
#include <memory>
#include <vector>

namespace tormelle {

namespace {

constexpr int kTextIndexTooShort = 9841;  ///< "[%%] %%=%%: fewer serial numbers than members (%%)."
constexpr int kTextListUnreadable = 9842; ///< "The device list '%%' cannot be read: %%"
constexpr int kTextListNotLoaded = 9843;  ///< "The list is not loaded; the device list stays as it was."

// Item count of both hour statistics lists; the arrays of a slot that readInstrument copies into
// must hold at least this many values.
constexpr int kHours = 24;

// Text of the last failed load. Each load clears it first, so an empty text after a load means
// that no error was raised. It lives in a function so that it is built on first use.
QString& loadProblem()
{
    static QString problem;
    return problem;
}
constexpr int kErrObjectRequired = 424;    // a missing object: no message of the loader's own
constexpr int kErrDialogCancelled = 32755; // a cancelled file dialog: no message either

// Character limits of the text keys; longer values are cut when read.
constexpr int kLimitCaption = 11;
constexpr int kLimitAddressText = 250;
constexpr int kLimitEthernetFw = 12;
constexpr int kLimitMac = 20;
constexpr int kLimitVersion = 20;
constexpr int kLimitRemark = 65;
constexpr int kLimitManual = 33;
constexpr int kLimitGroupText = 250;
// Has to be negative: text() cuts at any limit from 0 up, so 0 would empty the value.
constexpr int kNoLimit = -1;

// Ranges of the values beyond their types.
constexpr int16_t kHighestBusAddress = 99;
constexpr int32_t kHighestUdpPort = 65535;
constexpr uint8_t kHighestDataCollect = 3;
constexpr uint8_t kHighestGroupMembers = kMaxGroupMembers;

// Tells a missing key from one that is there, which a default value cannot do. A null document has
// no keys.
bool HasKey(const IniDocument* doc, const QString& section, const char* key)
{
    return doc && doc->value(ToAnsi(section), QByteArray(key), nullptr);
}

// Default of the statistics lists whose key is missing: 24 times "0", joined by commas. A group
// list with another member count can use it too, because longList ignores surplus items and reads
// missing ones as 0.
const QString& zerosList()
{
    static const QString zeros = [] {
        QStringList z;
        for (int i = 0; i < kHours; ++i)
            z << QStringLiteral("0");
        return z.join(QLatin1Char(','));
    }();
    return zeros;
}

// Reads the keys of one section. Numbers go through the run time's conversions; a value that is no
// number, an empty value or one outside its range raises the error (6 or 13) that ends the load,
// with a description that names the section, the key and the value.
class SectionReader {
public:
    // The section name is converted once for the lookups and also kept as text for the error
    // messages. A null document is allowed: each key then gives its default.
    SectionReader(const IniDocument* doc, const QString& section)
        : m_doc(doc), m_name(section), m_section(ToAnsi(section)) {}

    // Returns the value of the key, or the default when the document or the key is missing. The
    // limit applies to both.
    QString text(const char* key, const QString& defaultValue, int limit) const
    {
        QByteArray raw;
        // A stray carriage return inside a value is read as the space it is saved as, so the table
        // holds what the next save writes.
        QString value = m_doc && m_doc->value(m_section, QByteArray(key), &raw) ? IniOneLine(FromAnsi(raw)) : defaultValue;
        // With the limit 11, "Station 12 left" is first cut to "Station 12 " and then loses the
        // space, which gives "Station 12". Only ASCII white space is dropped here; a no-break
        // space stays.
        if (limit >= 0 && value.size() > limit) {
            // Cut at the limit without trailing white space, which the next load would not read back.
            value.truncate(limit);
            while (!value.isEmpty() && QByteArrayLiteral(" \t\n\v\f\r").contains(value.back().toLatin1()) &&
                   value.back().unicode() < 0x80)
                value.chop(1);
        }
        return value;
    }
    int16_t integer(const char* key, const char* defaultValue, int16_t low = INT16_MIN, int16_t high = INT16_MAX) const
    {
        // The narrowing cast loses nothing, because whole() has already refused what lies outside
        // low to high, and the defaults of these bounds are the limits of the type.
        return static_cast<int16_t>(whole(key, defaultValue, low, high));
    }
    int32_t longValue(const char* key, const char* defaultValue, int32_t low = INT32_MIN, int32_t high = INT32_MAX) const
    {
        return static_cast<int32_t>(whole(key, defaultValue, low, high));
    }
    uint8_t byteValue(const char* key, const char* defaultValue, uint8_t low = 0, uint8_t high = UINT8_MAX) const
    {
        return static_cast<uint8_t>(whole(key, defaultValue, low, high));
    }
    /// A dotted IPv4 address.
    QString address(const char* key, const QString& defaultValue) const
    {
        // The default passes the same check as a value from the file, so a new default has to be a
        // valid address as well.
        const QString value = text(key, defaultValue, kLimitAddressText);
        if (!IniIsIpAddress(value))
            RaiseRuntimeError(kErrTypeMismatch, IniBadAddressText(m_name, QString::fromLatin1(key), value));
        return value;
    }
    /// A comma-separated list of Long values: an item that is no number reads as 0, and so does
    /// every item the list lacks; items beyond `count` are not read.
    std::vector<int32_t> longList(const QString& key, int count) const
    {
        // The result has exactly `count` items whatever the file holds, so callers can copy it
        // without a size check. With count 3, "5,x" gives 5, 0, 0. Unlike the single numbers, a
        // damaged item does not end the load.
        QByteArray raw;
        const QString value =
            m_doc && m_doc->value(m_section, ToAnsi(key), &raw) ? FromAnsi(raw) : zerosList();
        const QStringList items = value.split(QLatin1Char(','));
        std::vector<int32_t> out(static_cast<size_t>(count), 0);
        for (int i = 0; i < count && i < items.size(); ++i)
            if (IsNumeric(items[i]))
                out[static_cast<size_t>(i)] = CLng(items[i]);
        return out;
    }
    QString textKey(const QString& key, const QString& defaultValue, int limit) const
    {
        // The converted key is a temporary that lives until the call returns, so the pointer is
        // valid just long enough. Do not store it in a variable.
        return text(ToAnsi(key).constData(), defaultValue, limit);
    }
    int16_t integerKey(const QString& key, const char* defaultValue) const
    {
        return integer(ToAnsi(key).constData(), defaultValue);
    }
    const QString& name() const { return m_name; }

private:
    /// A whole number written with digits from low to high: a fraction or an exponent is damage as a
    /// text is (no number: error 13), a whole number outside the range too (error 6).
    qint64 whole(const char* key, const char* defaultValue, qint64 low, qint64 high) const
    {
        // Read without a limit, since a cut number could pass as a different valid one.
        const QString value = text(key, QString::fromLatin1(defaultValue), kNoLimit);
        const QString keyName = QString::fromLatin1(key);
        // The conversion gets the full 64-bit range so that the two kinds of damage stay apart:
        // "UdpPort=70000" is a whole number above 65535 and raises error 6, while "UdpPort=12.5"
        // raises error 13.
        int64_t number = 0;
        if (!FileWholeNumber(value, INT64_MIN, INT64_MAX, &number))
            RaiseRuntimeError(kErrTypeMismatch, IniBadWholeText(m_name, keyName, value, low, high));
        if (number < low || number > high)
            RaiseRuntimeError(kErrOverflow, IniBadWholeText(m_name, keyName, value, low, high));
        return number;
    }

    // Not owned: the document must outlive the reader. The load holds a shared pointer to it for
    // that reason.
    const IniDocument* m_doc;
    QString m_name;
    QByteArray m_section;
};

// Fills a slot from the section named by its serial number, so d.strSerialNo must be set before
// the call. A bad value raises an error halfway and leaves the slot partly filled; the load
// therefore runs this on scratch slots before it runs it on the table. A new key belongs in
// writeInstrument too, under the same name.
void readInstrument(const IniDocument* doc, DeviceSlot& d)
{
    const SectionReader r(doc, d.strSerialNo);
    // A section without "Address" is a free slot; a given address is a bus address.
    d.intAddress = HasKey(doc, d.strSerialNo, "Address") ? r.integer("Address", "-1", 0, kHighestBusAddress) : int16_t(-1);
    d.strIpAddress = r.address("IpAddress", QStringLiteral("0.0.0.1"));
    d.strGateway = r.address("Gateway", QStringLiteral("0.0.0.0"));
    d.strSubnet = r.address("Subnet", QStringLiteral("0.0.0.0"));
    // 0: no UDP port (a station on the serial bus, which the writer writes so).
    d.lngUdpPort = r.longValue("UdpPort", "0", 0, kHighestUdpPort);
    d.strHostIp1LimitAddr = r.address("HostIp1LimitAddr", QStringLiteral("0.0.0.0"));
    d.strHostIp2LimitAddr = r.address("HostIp2LimitAddr", QStringLiteral("0.0.0.0"));
    d.strHostIp3LimitAddr = r.address("HostIp3LimitAddr", QStringLiteral("0.0.0.0"));
    d.bytHostIp1Limit = r.byteValue("HostIp1Limit", "0");
    d.bytHostIp2Limit = r.byteValue("HostIp2Limit", "0");
    d.bytHostIp3Limit = r.byteValue("HostIp3Limit", "0");
    d.strEthernetFw = r.text("EthernetFW", QString(), kLimitEthernetFw);
    d.strMacAddress = r.text("MacAddress", QString(), kLimitMac);
    d.strCaption = r.text("Caption", QString(), kLimitCaption);
    d.strVersion = r.text("Version", QString(), kLimitVersion);
    d.strCalDate = r.text("CalDate", QString(), kLimitVersion);
    // 0 to 3 are accepted, and a missing key reads as 3, the highest value.
    d.bytDataCollectIO = r.byteValue("DataCollectIO", "3", 0, kHighestDataCollect);
    d.bytDataCollectNIO = r.byteValue("DataCollectNIO", "3", 0, kHighestDataCollect);
    d.strRemark = r.text("Remark", QString(), kLimitRemark);
    d.intActive = r.integer("Active", "1");
    d.intOnline = r.integer("Online", "0");
    d.bytLocked = r.byteValue("Locked", "1");
    d.strManualComponent = r.text("ManualComponent", QString(), kLimitManual);
    d.strManualCharge = r.text("ManualCharge", QString(), kLimitManual);
    d.lngSerialCount = r.longValue("SerialCount", "0");
    d.strSerialP1 = r.text("SerialP1", QString(), kLimitManual);
    d.strSerialP2 = r.text("SerialP2", QStringLiteral("0"), kLimitManual);
    d.bytComponent = r.byteValue("Component", "0");
    d.bytCharge = r.byteValue("Charge", "0");
    d.bytSerial = r.byteValue("Serial", "0");
    d.intTormP1 = r.integer("TormP1", "0");
    d.intTormP2 = r.integer("TormP2", "0");
    d.intTormP3 = r.integer("TormP3", "0");
    d.intTormP4 = r.integer("TormP4", "0");
    d.intTormP5 = r.integer("TormP5", "0");
    d.intTormP6 = r.integer("TormP6", "0");
    d.intTormP7 = r.integer("TormP7", "0");
    // Both lists come back with exactly 24 values, so the copies below overwrite the first 24
    // entries of each array, also when the key is missing or short.
    const std::vector<int32_t> io = r.longList(QStringLiteral("HourStatistic0"), kHours);
    const std::vector<int32_t> nio = r.longList(QStringLiteral("HourStatistic1"), kHours);
    std::copy(io.begin(), io.end(), d.lngHourIO.begin());
    std::copy(nio.begin(), nio.end(), d.lngHourNIO.begin());
    d.lngHourDate = r.longValue("HourStatisticDate", "0");
}

// The slot in use whose serial number is exactly the text, or kGroupMemberNoSlot.
int16_t slotOfSerial(const std::vector<DeviceSlot>& stations, const QString& serialNo)
{
    // The comparison is by text, not by number, so "0123" and "123" are different instruments. The
    // index found is used as a slot number of the device table, which holds because the load adds
    // its slots in the order of this vector.
    for (size_t s = 0; s < stations.size(); ++s)
        if (!stations[s].isFree() && stations[s].strSerialNo == serialNo)
            return static_cast<int16_t>(s);
    return kGroupMemberNoSlot;
}

// Reads the group section into g, its members' slots from the instruments of the list; the members
// whose instrument the list lacks, as "n: caption (serial number)".
QStringList readGroup(const IniDocument* doc, const std::vector<DeviceSlot>& stations, DeviceGroup& g)
{
    // With a null document each key takes its default, which gives a group without members; the
    // load uses this when there is no list file.
    const SectionReader r(doc, QString::fromLatin1(kGroupSection));
    const uint8_t count = r.byteValue("Counter", "0", 0, kHighestGroupMembers);
    // g can arrive as a copy of the current group, so the count goes to 0 before it is set to the
    // new value, instead of being resized from the old members.
    g.setMemberCount(0);
    g.setMemberCount(count);
    QStringList unlisted;
    if (count > 0) {
        // No limit here: a cut list would lose serial numbers or shorten one into another. Empty
        // items are kept by the split, so "1204,,1207" still gives the third member its own serial
        // number.
        const QString indexText = r.text("Index", QString(), kNoLimit);
        const QStringList index = indexText.split(QLatin1Char(','));
        // The keys count members from 1, the arrays from 0: member 1 is "Caption1" and entry 0.
        for (int n = 1; n <= count; ++n) {
            const auto i = static_cast<size_t>(n - 1);
            g.strMemberCaption[i] = r.textKey(QStringLiteral("Caption%1").arg(n), QString(), kLimitGroupText);
            g.intMemberProgram[i] = r.integerKey(QStringLiteral("Program%1").arg(n), "-1");
            // Counter=3 with "1204,1207" fails at n = 3 and ends the whole load, since there is no
            // serial number to look for. A serial number that is given but not listed is milder:
            // the member stays without a slot and is reported to the user.
            if (n > index.size())
                RaiseRuntimeError(kErrSubscript, IniText(kTextIndexTooShort, {r.name(), QStringLiteral("Index"), indexText,
                                                                               QString::number(count)}));
            const QString serialNo = index[n - 1];
            g.intMemberDevice[i] = slotOfSerial(stations, serialNo);
            if (g.intMemberDevice[i] == kGroupMemberNoSlot)
                unlisted << QStringLiteral("%1: %2 (%3)").arg(n).arg(g.strMemberCaption[i], serialNo);
        }
        // Each list gets exactly one value per member, so the three statistics stay as long as the
        // member count and can be indexed by member.
        const auto io = r.longList(QStringLiteral("GroupStatistic0"), count);
        const auto nio = r.longList(QStringLiteral("GroupStatistic1"), count);
        const auto na = r.longList(QStringLiteral("GroupStatisticNA"), count);
        g.lngMemberIoCount.assign(io.begin(), io.end());
        g.lngMemberNioCount.assign(nio.begin(), nio.end());
        g.lngMemberNaCount.assign(na.begin(), na.end());
    }
    g.lngStatisticDate = r.longValue("GroupStatisticDate", "0");
    g.lngStatisticTotalIo = r.longValue("GroupStatisticTotal0", "0");
    g.lngStatisticTotalNio = r.longValue("GroupStatisticTotal1", "0");
    g.lngStatisticTotalNa = r.longValue("GroupStatisticTotalNA", "0");
    g.bytGroupActive = r.byteValue("GroupActive", "0");
    g.bytBreakAtNio = r.byteValue("BreakAtNio", "0");
    g.bytSequence = r.byteValue("Sequence", "0");
    g.bytNewMeasurement = r.byteValue("NewMeasurement", "0");
    g.bytResult = r.byteValue("Result", "1");
    g.lngSerialCount = r.longValue("SerialCount", "0");
    g.strSerialP1 = r.text("SerialP1", QString(), kLimitGroupText);
    g.strSerialP2 = r.text("SerialP2", QString(), kLimitGroupText);
    g.bytChargeMode = r.byteValue("Charge", "0");
    g.strManualCharge = r.text("ManualCharge", QString(), kLimitGroupText);
    g.strManualComponent = r.text("ManualComponent", QString(), kLimitGroupText);
    g.bytSerialCountMode = r.byteValue("Serial", "0");
    g.strComment = r.text("Comment", QString(), kLimitGroupText);
    // Group mode needs members.
    if (g.bytMemberCount == 0)
        g.bytGroupActive = 0;
    return unlisted;
}

// Writes numbers in the form that longList reads back, for example "5,0,12". An empty list gives
// an empty text.
template <typename T>
QString joined(const T& values)
{
    QStringList items;
    for (const auto v : values)
        items << QString::number(v);
    return items.join(QLatin1Char(','));
}

// Collects the ini text of a save in memory. Values pass through IniOneLine, because a line break
// inside a remark would otherwise start a new line that reads as a key or even a section.
class TextBuilder {
public:
    // The break in front sets the section apart from the one before it, so the text as a whole
    // starts with an empty line.
    void section(const QString& name) { m_text += kLineBreak + QLatin1Char('[') + name + QLatin1Char(']') + kLineBreak; }
    void key(const QString& name, const QString& value) { m_text += name + QLatin1Char('=') + IniOneLine(value) + kLineBreak; }
    void key(const QString& name, qint64 value) { key(name, QString::number(value)); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Writes one slot under the key names that readInstrument looks up; a name changed on one side
// only would silently read as its default. The serial number is not a key but the section name, so
// it must be unique among the slots written.
void writeInstrument(TextBuilder& t, const DeviceSlot& d)
{
    t.section(d.strSerialNo);
    t.key(QStringLiteral("Caption"), d.strCaption);
    t.key(QStringLiteral("Address"), d.intAddress);
    t.key(QStringLiteral("IpAddress"), d.strIpAddress);
    t.key(QStringLiteral("Gateway"), d.strGateway);
    t.key(QStringLiteral("Subnet"), d.strSubnet);
    t.key(QStringLiteral("UdpPort"), d.lngUdpPort);
    t.key(QStringLiteral("HostIp1LimitAddr"), d.strHostIp1LimitAddr);
    t.key(QStringLiteral("HostIp2LimitAddr"), d.strHostIp2LimitAddr);
    t.key(QStringLiteral("HostIp3LimitAddr"), d.strHostIp3LimitAddr);
    t.key(QStringLiteral("HostIp1Limit"), d.bytHostIp1Limit);
    t.key(QStringLiteral("HostIp2Limit"), d.bytHostIp2Limit);
    t.key(QStringLiteral("HostIp3Limit"), d.bytHostIp3Limit);
    t.key(QStringLiteral("EthernetFW"), d.strEthernetFw);
    t.key(QStringLiteral("MacAddress"), d.strMacAddress);
    t.key(QStringLiteral("Version"), d.strVersion);
    t.key(QStringLiteral("CalDate"), d.strCalDate);
    t.key(QStringLiteral("DataCollectIO"), d.bytDataCollectIO);
    t.key(QStringLiteral("DataCollectNIO"), d.bytDataCollectNIO);
    t.key(QStringLiteral("Remark"), d.strRemark);
    t.key(QStringLiteral("Online"), d.intOnline);
    t.key(QStringLiteral("Locked"), d.bytLocked);
    t.key(QStringLiteral("ManualComponent"), d.strManualComponent);
    t.key(QStringLiteral("ManualCharge"), d.strManualCharge);
    t.key(QStringLiteral("SerialCount"), d.lngSerialCount);
    t.key(QStringLiteral("SerialP1"), d.strSerialP1);
    t.key(QStringLiteral("SerialP2"), d.strSerialP2);
    t.key(QStringLiteral("Component"), d.bytComponent);
    t.key(QStringLiteral("Charge"), d.bytCharge);
    t.key(QStringLiteral("Serial"), d.bytSerial);
    // Gathered in an array so that the loop can number the keys: entry 0 becomes "TormP1", entry 6
    // "TormP7".
    const std::array<int16_t, 7> torm{d.intTormP1, d.intTormP2, d.intTormP3, d.intTormP4,
                                      d.intTormP5, d.intTormP6, d.intTormP7};
    for (size_t i = 0; i < torm.size(); ++i)
        t.key(QStringLiteral("TormP%1").arg(i + 1), torm[i]);
    t.key(QStringLiteral("HourStatistic0"), joined(d.lngHourIO));
    t.key(QStringLiteral("HourStatistic1"), joined(d.lngHourNIO));
    t.key(QStringLiteral("HourStatisticDate"), d.lngHourDate);
}

void writeGroup(TextBuilder& t)
{
    const DeviceGroup& g = deviceGroup();
    const DeviceList& devices = deviceList();
    t.section(QString::fromLatin1(kGroupSection));
    t.key(QStringLiteral("GroupActive"), g.bytGroupActive);
    // Without members the counter, the statistics and the sequence settings are left out. The
    // loader then takes 0 for them, so these values do not survive a save of an empty group.
    if (g.bytMemberCount > 0) {
        t.key(QStringLiteral("Counter"), g.bytMemberCount);
        QStringList index;
        for (int n = 1; n <= g.bytMemberCount; ++n) {
            const auto i = static_cast<size_t>(n - 1);
            t.key(QStringLiteral("Caption%1").arg(n), g.strMemberCaption[i]);
            t.key(QStringLiteral("Program%1").arg(n), g.intMemberProgram[i]);
            // Members are saved by serial number and not by slot, because free slots are left out
            // of the file and later stations get lower slots at the next load. A member whose slot
            // lies outside the table writes an empty item, which keeps the items behind it in
            // position.
            const int16_t s = g.intMemberDevice[i];
            index << (s >= 0 && s < devices.capacity() ? devices.slot(s).strSerialNo : QString());
        }
        t.key(QStringLiteral("GroupStatistic0"), joined(g.lngMemberIoCount));
        t.key(QStringLiteral("GroupStatistic1"), joined(g.lngMemberNioCount));
        t.key(QStringLiteral("GroupStatisticNA"), joined(g.lngMemberNaCount));
        t.key(QStringLiteral("GroupStatisticDate"), g.lngStatisticDate);
        t.key(QStringLiteral("GroupStatisticTotal0"), g.lngStatisticTotalIo);
        t.key(QStringLiteral("GroupStatisticTotal1"), g.lngStatisticTotalNio);
        t.key(QStringLiteral("GroupStatisticTotalNA"), g.lngStatisticTotalNa);
        t.key(QStringLiteral("Index"), index.join(QLatin1Char(',')));
        t.key(QStringLiteral("BreakAtNio"), g.bytBreakAtNio);
        t.key(QStringLiteral("Sequence"), g.bytSequence);
        t.key(QStringLiteral("NewMeasurement"), g.bytNewMeasurement);
    }
    t.key(QStringLiteral("Result"), g.bytResult);
    t.key(QStringLiteral("SerialCount"), g.lngSerialCount);
    t.key(QStringLiteral("SerialP1"), g.strSerialP1);
    t.key(QStringLiteral("SerialP2"), g.strSerialP2);
    t.key(QStringLiteral("Charge"), g.bytChargeMode);
    t.key(QStringLiteral("ManualCharge"), g.strManualCharge);
    t.key(QStringLiteral("ManualComponent"), g.strManualComponent);
    t.key(QStringLiteral("Serial"), g.bytSerialCountMode);
    t.key(QStringLiteral("Comment"), g.strComment);
}

// The first serial number that two slots in use share, or an empty text.
QString duplicateSerialNo()
{
    // Free slots are skipped because the save does not write them, so their serial numbers cannot
    // collide.
    const DeviceList& devices = deviceList();
    QSet<QString> seen;
    for (int s = 0; s < devices.bytCount; ++s) {
        const DeviceSlot& d = devices.slot(s);
        if (d.isFree())
            continue;
        // An empty text means that there is no duplicate, so two slots that share an empty serial
        // number are reported as a pair of quotation marks.
        if (seen.contains(d.strSerialNo))
            return d.strSerialNo.isEmpty() ? QStringLiteral("\"\"") : d.strSerialNo;
        seen.insert(d.strSerialNo);
    }
    return {};
}

}  // namespace

// The two parts are joined as they are, so the settings folder must end with its separator.
QString DefaultDeviceListPath()
{
    return appPaths().strSettingsDir + appPaths().strDeviceFile;
}

// Returns 1 when the list was loaded, 0 when there is none and -1 on an error. An empty path means
// the default list, and only then does an error show a message and set the flags for the later
// save. For a given path the caller fetches the text from DeviceListLoadProblem.
int16_t fkt_FileLoadDevicesIni(const QString& path)
{
    const QString file = path.isEmpty() ? DefaultDeviceListPath() : path;
    loadProblem().clear();
    return TrapErrorsHandled(
        [&]() -> int16_t {
            AppState& state = appState();
            // The shared pointer keeps the document alive while the readers below use it through a
            // plain pointer.
            const std::shared_ptr<const IniDocument> doc = IniEngine::instance().document(file);
            DeviceList& devices = deviceList();
            if (!doc) {
                // A folder, a pipe, a device or a link loop at the list's name is refused by name as
                // damage is (it read as no list, and a plain file replaced it at the end).
                std::error_code error;
                QByteArray bytes;
                const FileOpenProblem problem = PlatformReadRegularFile(file, &bytes, &error);
                if (problem != FileOpenProblem::None && problem != FileOpenProblem::Missing)
                    RaiseRuntimeError(kErrPathFileAccess, fkt_FileOpenProblemText(problem, error));
                // No list file: the group goes back to its defaults, while the table and the list
                // view stay as they are. The current charge is carried over by hand, because
                // readGroup does not set it.
                DeviceGroup group;
                readGroup(nullptr, {}, group);
                group.strCurrentCharge = deviceGroup().strCurrentCharge;
                deviceGroup() = group;
                uiServices().mainShowStatus();
                uiServices().mainEnableControls(true);
                return int16_t(0);
            }

            // The whole file is read and checked before anything of it is taken: a list that cannot
            // be read whole leaves the table, the list view and the group as they were.
            // A list of 0 bytes holds nothing to lose: it is an empty list.
            const QByteArray text = doc->toBytes();
            const bool nothing = text.isEmpty();
            const IniShape shape = IniCheckShape(text);
            if (shape.problem != IniShape::None && !nothing)
                RaiseRuntimeError(kErrTypeMismatch, IniShapeText(shape));
            QStringList instruments;
            bool hasGroup = false;
            // Sections with a numeric name are instruments. A repeated name counts once, as two
            // slots with one serial number could not be saved again. Other sections are ignored,
            // apart from the group section, whose name may differ in case.
            for (const QString& name : shape.sections) {
                if (IsNumeric(name) && !instruments.contains(name))
                    instruments << name;
                hasGroup = hasGroup || name.compare(QLatin1String(kGroupSection), Qt::CaseInsensitive) == 0;
            }
            // A file with sections but neither an instrument nor a group is some other ini file;
            // taking it would empty the device list.
            if (instruments.isEmpty() && !hasGroup && !nothing)
                RaiseRuntimeError(kErrTypeMismatch, IniForeignText());
            const int total = static_cast<int>(instruments.size());
            // A list that is too long is shortened and still loaded. The flag set further down
            // then keeps the exit from writing the short list over the full one.
            const bool tooMany = total > kDeviceListFileMaxInstruments;
            if (tooMany)
                instruments = instruments.mid(0, kDeviceListFileMaxInstruments);
            // Trial read into scratch slots: a bad value in the last instrument raises its error
            // here, while the table is still untouched.
            std::vector<DeviceSlot> stations(static_cast<size_t>(instruments.size()));
            for (size_t s = 0; s < stations.size(); ++s) {
                stations[s].strSerialNo = instruments[static_cast<qsizetype>(s)];
                readInstrument(doc.get(), stations[s]);
            }
            // Starts from the current group so that fields the file does not hold, such as the
            // current charge, keep their values.
            DeviceGroup group = deviceGroup();
            const QStringList unlisted = readGroup(doc.get(), stations, group);

            // From here on the old list is given up. Checks that can refuse the file belong above
            // this line.
            deviceListView().clear();
            sub_DeviceListViewChanged();
            // The slots are cleared before the count goes to 0, because the loop runs over that
            // count.
            for (int s = 0; s < devices.bytCount; ++s)
                sub_DeviceClearSlot(static_cast<int16_t>(s));
            devices.bytCount = 0;
            uiServices().mainShowStatus();
            // Each name gets a slot in the same order, also an instrument without an address,
            // whose slot counts as free. The group members were resolved to positions in this
            // order: with 1204, 1207 and 1210 the last one must become slot 2, even when 1207 is
            // free.
            for (const QString& name : instruments) {
                sub_DeviceAddSlot();
                // Fetched after the slot was added, since a reference taken earlier could be left
                // dangling when the table grows.
                DeviceSlot& d = devices.slot(devices.bytCount - 1);
                d.strSerialNo = name;
                readInstrument(doc.get(), d);  // checked above: it reads the same again
            }
            // Rows are added once all slots are filled; free slots get none.
            for (int s = 0; s < devices.bytCount; ++s)
                if (!devices.slot(s).isFree())
                    sub_DeviceListAddRowForSlot(static_cast<int16_t>(s), devices.slot(s).intActive != 0);
            sub_DeviceListViewChanged();
            sub_DeviceListSetColumns();
            // The group comes last, when the slots its members refer to exist.
            deviceGroup() = group;
            // A shortened list counts as not loaded for the save at exit, although this function
            // returns 1.
            state.bDeviceListLoadFailed = tooMany;
            // The damage flag concerns the default file alone, so loading another list must not
            // reset it.
            if (file == DefaultDeviceListPath())
                state.bDeviceListDamaged = false;
            // Both messages come after the new list is in place; they inform the user and do not
            // undo the load.
            if (!unlisted.isEmpty())
                uiServices().msgBox(TextWith(kTextGroupMembersNotListed, kLineBreak + kLineBreak) + unlisted.join(kLineBreak),
                                    vbOKOnly | vbExclamation, fkt_SystemGetText(kTextDeviceListTitle));
            if (tooMany)
                uiServices().msgBox(TextWith(kTextTooManyInstruments, file, QString::number(total),
                                             QString::number(kDeviceListFileMaxInstruments), kLineBreak),
                                    vbOKOnly | vbExclamation, fkt_SystemGetText(kTextDeviceListTitle));
            uiServices().mainShowStatus();
            uiServices().mainEnableControls(true);
            return int16_t(1);
        },
        [&](const RuntimeError& e) -> int16_t {
            ErrorInfo& info = errorInfo();
            info.lngErrNumber = e.number;
            info.strErrDescription = e.description;
            uiServices().setBusyCursor(false);
            // Set on each failure, also for the two errors that show no message, so the caller can
            // still ask for the reason.
            loadProblem() = IniText(kTextListUnreadable, {QDir::toNativeSeparators(file), e.description}) +
                            QLatin1Char(' ') + fkt_SystemGetText(kTextListNotLoaded);
            if (path.isEmpty() && e.number != kErrObjectRequired && e.number != kErrDialogCancelled) {
                // The default list is written at the end: what could not be read is kept first.
                const QString copy = IniKeepDamagedCopy(file);
                // The exit now leaves the file alone. The second flag is set only when no copy
                // could be made; the next save of the default list then tries again.
                appState().bDeviceListLoadFailed = true;
                appState().bDeviceListDamaged = copy.isEmpty();
                sub_SystemMsgBox(fkt_SystemGetText(kTextLoadSettingsError) + kLineBreak + kLineBreak + loadProblem() +
                                     kLineBreak + IniDamagedCopyText(file, copy),
                                 vbOKOnly | vbCritical, fkt_SystemGetText(kTextLoadSettingsErrorTitle), 0);
            }
            return int16_t(-1);
        });
}

// Refers to the text itself, not a copy: the next load changes what the caller sees.
const QString& DeviceListLoadProblem() { return loadProblem(); }

// Returns 1 when the file was written and -1 when it was refused or failed. An empty path means
// the default list.
int16_t fkt_FileSaveDevicesIni(const QString& path)
{
    const QString file = path.isEmpty() ? DefaultDeviceListPath() : path;
    static constexpr char kProcName[] = "fkt_FileSaveDevicesIni";
    return TrapErrorsHandled(
        [&]() -> int16_t {
            uiServices().setBusyCursor(true);
            // The serial number names the section, so two equal ones would merge into a single
            // instrument at the next load. The save stops here, before the file is touched.
            const QString duplicate = duplicateSerialNo();
            if (!duplicate.isEmpty()) {
                uiServices().setBusyCursor(false);
                uiServices().msgBox(TextWith(kTextDuplicateSerialNo, duplicate), vbOKOnly | vbExclamation,
                                    fkt_SystemGetText(kTextDeviceListTitle));
                return int16_t(-1);
            }
            // This creates the settings folder, also when the given path lies elsewhere.
            const QString settingsDir = appPaths().strSettingsDir;
            if (!settingsDir.isEmpty() && !QDir(settingsDir).exists())
                fkt_FileCreatePath(settingsDir, 0);

            TextBuilder t;
            const DeviceList& devices = deviceList();
            for (int s = 0; s < devices.bytCount; ++s)
                if (!devices.slot(s).isFree())
                    writeInstrument(t, devices.slot(s));
            writeGroup(t);

            // A default list that could not be read whole and has no copy yet is never written over.
            if (file == DefaultDeviceListPath() && appState().bDeviceListDamaged) {
                // Second attempt to keep a copy. If it fails too, the error leads to the message
                // below and the unreadable file stays as it is.
                if (IniKeepDamagedCopy(file).isEmpty())
                    RaiseRuntimeError(kErrPathFileAccess, IniDamagedCopyText(file, QString()));
                // Reset before the write: the copy exists by now, so a failed write needs no
                // second one.
                appState().bDeviceListDamaged = false;
            }
            const QByteArray bytes = ToAnsi(t.text());
            if (!PlatformWriteWholeFile(file, bytes))
                RaiseFileWriteError(file);
            // Without this the next load could get the cached document with the old contents.
            IniEngine::instance().invalidate(file);
            // The default file now matches the table, so the save at exit is allowed again, even
            // after a failed or shortened load.
            if (file == DefaultDeviceListPath())
                appState().bDeviceListLoadFailed = false;
            uiServices().setBusyCursor(false);
            return int16_t(1);
        },
        [&](const RuntimeError& e) -> int16_t {
            // The error may come from any step above, so the busy cursor is reset here as well,
            // before the message appears.
            uiServices().setBusyCursor(false);
            ErrorInfo& info = errorInfo();
            info.lngErrNumber = e.number;
            info.strErrDescription = e.description;
            TrapOptions options;
            options.headTextNumber = kTextSaveSettingsError;
            options.separator = QStringLiteral(": ");
            sub_SerialShowError(FormatTrappedError(QString::fromLatin1(kProcName), e.description, options) + kLineBreak +
                                    QStringLiteral("Path: ") + file,
                                e.number, 0);
            return int16_t(-1);
        });
}

// Returns 0 when nothing was saved on purpose, else the result of the save.
int16_t fkt_FileSaveDevicesIniAtExit()
{
    // After a failed or shortened load the table does not stand for the file, so the exit neither
    // asks nor writes.
    const AppState& state = appState();
    if (state.bDeviceListLoadFailed)
        return 0;
    // An end that nobody attends (a request from outside) keeps the changes without asking.
    if (state.bDeviceListChanged && !fkt_SystemIsUnattended() &&
        uiServices().msgBox(fkt_SystemGetText(kTextSaveChangedDeviceList), vbYesNo | vbQuestion,
                            fkt_SystemGetText(kTextSaveChangedDeviceListTitle)) == vbNo)
        return 0;
    // Reached without a question when the list is not marked as changed: it is written all the
    // same, so values that changed without setting the mark are kept.
    return fkt_FileSaveDevicesIni(QString());
}

}  // namespace tormelle
