#pragma once
// What the station properties dialog shows and sends, without widgets: the texts it builds from a
// slot's hardware fields and error bits, the address parts of its dotted-quad boxes, the "HOST! "
// command, and the comparisons that decide whether the IP configuration or the host-IP limitation of
// the instrument changed.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace tormelle {

/// Texts of the properties dialog.
enum PropertiesText : int {
    kTextPropTitle = 4000,            ///< "Properties"
    kTextPropCancel = 4001,
    kTextPropOk = 4002,
    kTextPropTabGeneral = 4003,
    kTextPropIdentification = 4004,
    kTextPropAddress = 4005,          ///< "Address:"
    kTextPropStationName = 4006,
    kTextPropCalDate = 4007,
    kTextPropVersion = 4008,
    kTextPropStation = 4010,          ///< "Station"
    kTextPropTabMeasMode = 4011,
    kTextPropDataCollection = 4012,
    kTextPropComponent = 4013,
    kTextPropCharge = 4014,
    kTextPropSerialCounter = 4016,    ///< "%% Serial Counter"
    kTextPropPerCharge = 4017,
    kTextPropRemark = 4018,
    kTextPropManual = 4019,           ///< "Manual Definition" (label)
    kTextPropDayCounter = 4021,
    kTextPropWeek = 4022,
    kTextPropManualCharge = 4023,
    kTextPropProgramName = 4024,      ///< "Program Name from %%"
    kTextPropManualComponent = 4025,
    kTextPropDeviceOption = 4026,
    kTextPropCommOption = 4027,
    kTextPropStrainGage = 4028,
    kTextPropPiezo = 4029,
    kTextPropEthernet = 4030,
    kTextPropProfibus = 4031,
    kTextPropBlackbox = 4032,
    kTextPropSpecialVersion = 4033,
    kTextPropCode = 4034,
    kTextPropCompatibility = 4035,    ///< "… this software and the %% do not always have …"
    kTextPropCallForUpdate = 4040,    ///< "You should immediately call for an %% update."
    kTextPropPerComponent = 4041,
    kTextPropContinuous = 4042,
    kTextPropPartNo = 4043,
    kTextPropCounter = 4044,
    kTextPropLastPartNo = 4045,
    kTextPropNextNo = 4046,
    kTextPropPrefix = 4075,
    kTextPropSuffix = 4076,
    kTextPropTabStatistic = 4047,
    kTextPropShowParallel = 4048,
    kTextPropCollectQuestion = 4050,  ///< "%%" is a line break
    kTextPropCollectTitle = 4051,
    kTextPropGroupNote = 4052,
    kTextPropAtOk = 4053,
    kTextPropAtNok = 4054,
    kTextPropDisplayUnit = 4055,
    kTextPropTabCommunication = 4056,
    kTextPropSerial = 4057,
    kTextPropEthernetFrame = 4058,
    kTextPropSubnet = 4059,
    kTextPropGateway = 4060,
    kTextPropUdpPort = 4061,
    kTextPropFirmware = 4062,
    kTextPropMac = 4063,
    kTextPropMyPc = 4064,
    kTextPropHostLimitation = 4065,
    kTextPropLimitation = 4066,       ///< "IP Limitation %%"
    kTextPropResetQuestion = 4069,
    kTextPropResetTitle = 4070,
    kTextPropTransmitterFeed = 4071,
    kTextPropMonth = 4074,
    kTextPropSerialNo = 2806,         ///< "%%-SN"
    kTextPropDate = 6485,
    kTextPropPassword = 6921,         ///< "Do you want to accept the settings?"
    kTextPropNameEmpty = 7050,
    kTextPropNameTitle = 7051,
    kTextPropNotCalibrated = 7052,
    kTextPropDeviceAddress = 7053,
    kTextPropCaption = 7054,          ///< "Properties of 'Station %%' - (%%)"
    kTextPropCollect1 = 7055,         ///< the four recording choices 7055 … 7058
    kTextPropHostQuestion = 7059,     ///< three "%%" are line breaks
    kTextPropHostTitle = 7060,
    kTextPropErrorBit0 = 7366,        ///< the error bits 0 … 3: 7366 … 7369, "%%" the byte
    kTextPropDeviceError = 7370,
    kTextPropAxisY = 8635,
    kTextPropAxisX = 8637,
};

/// Help contexts of the four tabs.
inline constexpr std::array<int32_t, 4> kPropertiesHelpContext{1400, 1410, 1420, 1430};
/// Registry value ("\Settings") of the stacking box of the statistics tab, "0" or "1".
inline constexpr char kPropertiesStackingValue[] = "PropertiesStatisticTimeStacking";
/// The maker's address for software updates that the compatibility note names.
inline constexpr char kPropertiesUpdateMail[] = "software-update@quarvel.example";
/// Above this value of the third hardware field the instrument's firmware is newer than the program.
inline constexpr int16_t kPropertiesNewestKnownTormP3 = 13;
/// Window name under which the dialog is opened.
inline constexpr char kFormProperties[] = "frmProperties";

/// The four parts of a stored dotted address as the boxes show them, each with at least three digits
/// ("192.168.1.10" gives 192, 168, 001, 010); a missing part is empty.
QStringList fkt_PropertiesAddressParts(const QString& dotted);
/// The dotted form with three-digit parts of four box texts, as the device table stores it; an
/// empty box counts as 0, so that the parts keep their places.
QString fkt_PropertiesFixedAddress(const QStringList& parts);

/// The sensor and housing text: 4028 or 4029, " | ", 4032 or 4055, and " | " 4071 with the
/// transmitter feed-in.
QString fkt_PropertiesOptionText(int16_t tormP1, int16_t tormP2);
/// The interface text: 4030 or "RS485", " | RS232", and " | " 4031 with Profibus.
QString fkt_PropertiesCommunicationText(int16_t tormP2);
/// The special-version note of a slot (4033 with the codes of fields 4 to 7), or empty when the
/// station's software is no special version.
QString fkt_PropertiesSpecialVersionText(int16_t slot);
/// The compatibility note for a third hardware field above 13 (texts 4035 and 4040 with the update
/// mail address), or empty.
QString fkt_PropertiesCompatibilityText(int16_t tormP3);
/// The error note of the error bits: 7370, ": " and the text of the lowest set bit 0 to 3 with the
/// byte for its "%%"; with none of those bits the byte in decimal; empty for 0.
QString fkt_PropertiesDeviceErrorText(uint8_t errorBits);

/// "HOST! " with the three flags (0 or 1) and the three addresses (dotted, as eight hexadecimal digits).
QString fkt_PropertiesHostCommand(const std::array<int, 3>& flags, const std::array<QString, 3>& addresses);
/// Whether the address, mask, gateway (dotted, compared by value) or the UDP port (a number text,
/// compared by value) differ from the slot's.
bool fkt_PropertiesIpConfigChanged(int16_t slot, const QString& ip, const QString& mask, const QString& gateway,
                                   const QString& udpPort);
/// Whether a limit address (compared by value) or a flag differs from the slot's.
bool fkt_PropertiesHostLimitsChanged(int16_t slot, const std::array<int, 3>& flags,
                                     const std::array<QString, 3>& addresses);

}  // namespace tormelle
