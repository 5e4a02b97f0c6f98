/*
 * Builds the texts, address parts and "HOST! " command of the station properties dialog and
 * decides whether its network entries differ from the device table. The text functions test bits
 * of the hardware fields or the error byte and join catalogue texts. The two comparisons read the
 * slot afresh on each call and change nothing, so they must run before new values are stored
 * there. Addresses are compared as numbers, which keeps different zero padding from counting as a
 * change.
 */
#include "devices/modProperties.h"

#include "devices/modEthernetSearch.h"
#include "devices/modSpecialVersion.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatAddress.h"
#include "toolbox/modText.h"

namespace tormelle {

namespace {

constexpr int16_t kSensorPiezoBit = 1;
/// The special-software function that marks the whole software as a special version.
constexpr int16_t kWholeSoftwareFunction = 0;
// Bits 0 to 3 use the consecutive texts 7366 to 7369. A fifth bit would reach 7370, the heading of
// the note itself.
constexpr int kErrorBitsWithText = 4;

const QString kSeparator = QStringLiteral(" | ");

// The order must match StoredFlags, because the comparison pairs both arrays by index.
std::array<QString, 3> StoredLimits(const DeviceSlot& d)
{
    return {d.strHostIp1LimitAddr, d.strHostIp2LimitAddr, d.strHostIp3LimitAddr};
}

std::array<int, 3> StoredFlags(const DeviceSlot& d)
{
    return {d.bytHostIp1Limit, d.bytHostIp2Limit, d.bytHostIp3Limit};
}

}  // namespace

QStringList fkt_PropertiesAddressParts(const QString& dotted)
{
    QStringList parts = fkt_FormatIpAddressFixedWidth(dotted).split(QLatin1Char('.'));
    // Padding here and the cut below guarantee exactly four entries, so a caller can index 0 to 3
    // even for an empty address.
    while (parts.size() < 4)
        parts.append(QString());
    return parts.mid(0, 4);
}

QString fkt_PropertiesFixedAddress(const QStringList& parts)
{
    QStringList filled;
    for (const QString& part : parts)
        filled.append(part.trimmed().isEmpty() ? QStringLiteral("0") : part);
    return fkt_EthernetSearchFixedAddress(filled);
}

QString fkt_PropertiesOptionText(int16_t tormP1, int16_t tormP2)
{
    QString text = fkt_SystemGetText((tormP1 & kSensorPiezoBit) ? kTextPropPiezo : kTextPropStrainGage);
    text += kSeparator + fkt_SystemGetText((tormP2 & kTormP2Blackbox) ? kTextPropBlackbox : kTextPropDisplayUnit);
    if (tormP2 & kTormP2TransmitterFeed)
        text += kSeparator + fkt_SystemGetText(kTextPropTransmitterFeed);
    return text;
}

QString fkt_PropertiesCommunicationText(int16_t tormP2)
{
    QString text = (tormP2 & kTormP2Ethernet) ? fkt_SystemGetText(kTextPropEthernet) : QStringLiteral("RS485");
    // RS232 is listed for every station; only the first interface and Profibus depend on bits.
    text += kSeparator + QStringLiteral("RS232");
    if (tormP2 & kTormP2Profibus)
        text += kSeparator + fkt_SystemGetText(kTextPropProfibus);
    return text;
}

QString fkt_PropertiesSpecialVersionText(int16_t slot)
{
    // Only the result -1 for function 0 marks a special version; every other result gives an empty
    // text.
    if (fkt_ToolsCheckValidity(slot, kWholeSoftwareFunction) != -1)
        return {};
    const DeviceSlot& d = deviceList().slot(slot);
    const QStringList codes = {QString::number(d.intTormP4), QString::number(d.intTormP5),
                               QString::number(d.intTormP6), QString::number(d.intTormP7)};
    return fkt_SystemGetText(kTextPropSpecialVersion) + QStringLiteral(" (") + fkt_SystemGetText(kTextPropCode)
        + QStringLiteral(": ") + codes.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString fkt_PropertiesCompatibilityText(int16_t tormP3)
{
    // The limit itself is still known: 13 gives no note, 14 does.
    if (tormP3 <= kPropertiesNewestKnownTormP3)
        return {};
    return TextWith(kTextPropCompatibility, appPaths().strDeviceKind) + QStringLiteral(" (")
        + fkt_SystemGetText(kTextPropCode) + QStringLiteral(": ") + QString::number(tormP3) + QLatin1Char(')')
        + kLineBreak + TextWith(kTextPropCallForUpdate, appPaths().strProductTitle) + QStringLiteral(" (e-Mail: ")
        + QLatin1String(kPropertiesUpdateMail) + QLatin1Char(')');
}

QString fkt_PropertiesDeviceErrorText(uint8_t errorBits)
{
    if (errorBits == 0)
        return {};
    const QString head = fkt_SystemGetText(kTextPropDeviceError) + QStringLiteral(": ");
    // The lowest set bit wins, but the text receives the whole byte. With 6, bit 0 is clear and
    // bit 1 selects text 7367 with "6"; 16 has no text and falls through to the plain number.
    for (int bit = 0; bit < kErrorBitsWithText; ++bit)
        if (errorBits & (1 << bit))
            return head + TextWith(kTextPropErrorBit0 + bit, QString::number(errorBits));
    // Bits the program has no text for: the byte itself tells the service what the instrument reported.
    return head + QString::number(errorBits);
}

QString fkt_PropertiesHostCommand(const std::array<int, 3>& flags, const std::array<QString, 3>& addresses)
{
    QStringList fields;
    // Each flag is followed directly by its own address, giving flag 1, address 1, flag 2 and so
    // on. Any nonzero flag is sent as 1.
    for (size_t i = 0; i < flags.size(); ++i)
        fields << QString::number(flags[i] != 0 ? 1 : 0) << fkt_FormatIpAddressToHex(addresses[i]);
    return QStringLiteral("HOST! ") + fields.join(QLatin1Char(','));
}

bool fkt_PropertiesIpConfigChanged(int16_t slot, const QString& ip, const QString& mask, const QString& gateway,
                                   const QString& udpPort)
{
    const DeviceSlot& d = deviceList().slot(slot);
    bool ok = false;
    const qint64 port = udpPort.trimmed().toLongLong(&ok);
    // A port text that is no number counts as a change, so callers must check the port separately.
    // Leading zeros do not matter: "02000" equals a stored 2000.
    return fkt_FormatIpAddressToNumber(ip) != fkt_FormatIpAddressToNumber(d.strIpAddress)
        || fkt_FormatIpAddressToNumber(mask) != fkt_FormatIpAddressToNumber(d.strSubnet)
        || fkt_FormatIpAddressToNumber(gateway) != fkt_FormatIpAddressToNumber(d.strGateway) || !ok
        || port != d.lngUdpPort;
}

bool fkt_PropertiesHostLimitsChanged(int16_t slot, const std::array<int, 3>& flags,
                                     const std::array<QString, 3>& addresses)
{
    const DeviceSlot& d = deviceList().slot(slot);
    const std::array<QString, 3> stored = StoredLimits(d);
    const std::array<int, 3> storedFlags = StoredFlags(d);
    // An address counts even when its flag is off, since "HOST! " carries all three addresses
    // regardless.
    for (size_t i = 0; i < flags.size(); ++i)
        if (fkt_FormatIpAddressToNumber(addresses[i]) != fkt_FormatIpAddressToNumber(stored[i])
            || (flags[i] != 0 ? 1 : 0) != storedFlags[i])
            return true;
    return false;
}

}  // namespace tormelle
