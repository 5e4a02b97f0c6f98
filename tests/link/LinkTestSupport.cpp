/*
 * Shared ground for the link tests: it fills the text table, turns readable control marks into
 * bytes, clears the global link state and opens a bus on a mock serial port. The settings, device
 * list and communication context are reached through global accessors, so a test would otherwise
 * inherit them from the one before. SetUp resets this state and then installs the texts, the mock
 * ports and the recording user interface. A test calls OpenBus next, and only then does
 * Instrument() have a port to return.
 */
#include "LinkTestSupport.h"

#include "link/EthernetLine.h"
#include "link/modSerialPort.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

namespace tormelle::test {

void SetLinkTexts()
{
    // The accessor returns a reference. The offset must match the one used for storing below, or
    // lookups would go to other entries.
    intTextOffset() = kTextOffsetEnglish;
    // The %% marks go into the table exactly as written, since no formatting takes place here.
    const std::pair<int, const char*> texts[] = {
        {7720, "Station '%%' (serial number %%) did not answer \"%%\"."},
        {9050, "Function"},
        {9058, "Command"},
        {9060, "A timeout has occurred while sending data between the PC and %%!"},
        {9061, "Note: A timeout occurs when the device has not confirmed an %%interface requirement."},
        {9063, "For example, this might occur if a measurement was activated for the device %%or the preset interface connection was broken for another reason. "},
        {9065, "No measurement data available in %%!"},
        {9066, "No Measurement Data"},
        {9067, "An unknown command was sent to %%!"},
        {9068, "Note: The device has received a command that it does not recognize %%or the command contains invalid transmission parameters."},
        {9070, "A timeout occured while reading parameter from %% with serial no. '%%'!"},
        {9071, "Note: A timeout occurs if the device has recognized and confirmed an %%interface requirement, but has not completely returned the required %%parameters."},
        {9074, "Timeout occured while reading blockcheck!"},
        {9075, "Error while calculating blockcheck!"},
        {9076, "Response"},
        {9077, "PC-Blockcheck"},
        {9078, "Device Blockcheck"},
        {9079, "Error code"},
        {9080, "Note: A timeout occurs when the device has not confirmed an interface %%requirement."},
        {9082, "No device corresponding to these settings was found in the interface!"},
        {9083, "This action was canceled."},
        {9084, "Device Error"},
        {9088, "Interface Error"},
        {9089, "Blockcheck sum was invalid."},
        {9090, "Please check the interface settings of the program and the devices %%and retry this operation."},
        {9092, "The selected Interface (COM %%) cannot not be used!"},
        {9093, "Currently the serial interface is set to a value higher than COM16, this is not possible for technical reasons!"},
        {9094, "It has an invalid port number or ist not installed / configurated!"},
        {9095, "Please change this setting."},
        {9096, "Please select a valid port and retry this operation."},
        {9097, "It was used by an other device already."},
        {9098, "Please select an unused port and retry this operation."},
        {9099, "The hardware isn't available (locked from an other device)."},
        {9100, "The selected Interface (COM %%) could not be opened!"},
        {9101, "It is already open."},
        {9102, "Description"},
        {9103, "Unknown exception in function:"},
        {9104, "Error message"},
        {9147, "Error occurred while message polling (Serial)"},
        {9148, "Timeout occurred during question command (Serial)"},
        {9149, "Block Check question command timeout (Serial)"},
        {9150, "Block Check Error in question command (Serial)"},
        {9168, "Timeout during only-send command (Serial)"},
        {9169, "No measured values ??available on request (MALL, AKRV) at only-send command (Serial)"},
        {9170, "NAK during only-send command occurred (Serial)"},
    };
    // Each text is stored at the language offset plus its number, so 9050 lands at
    // kTextOffsetEnglish + 9050.
    for (const auto& [number, text] : texts)
        textTable().set(kTextOffsetEnglish + number, QString::fromUtf8(text));
    textTable().set(kTextOffsetEnglish + 9152, QStringLiteral("No error"));
}

// Replaces each occurrence of the six marks by its single control byte: "<STX>MSTA?<ETX>" shrinks
// from 15 characters to 7 bytes. Other marks stay as text, and no check byte is added.
QByteArray Ctl(const QString& readable)
{
    static const std::pair<const char*, char> names[] = {
        {"<STX>", STX}, {"<ETX>", ETX}, {"<EOT>", EOT}, {"<ENQ>", ENQ}, {"<ACK>", ACK}, {"<NAK>", NAK},
    };
    QByteArray out = readable.toLatin1();
    for (const auto& [name, code] : names)
        out.replace(name, QByteArray(1, code));
    return out;
}

void ResetLinkState()
{
    resetCommContext();
    resetAppSettings();
    resetAppState();
    resetDeviceList();
    resetCommunicationTrace();
    resetErrorInfo();
    // Drops a link or port system that an earlier test may have installed.
    setEthernetLink(nullptr);
    setSerialPortSystem(nullptr);
    sub_SystemInitPaths();
}

void LinkTest::SetUp()
{
    // Must come first: the reset clears the serial port system and would remove mock ports
    // installed before it.
    ResetLinkState();
    SetLinkTexts();
    ports = &installMockSerialPorts();
    ui = &installRecordingUiServices();
}

void LinkTest::TearDown()
{
    resetCommunicationTrace();
    // The context holds the port object, so it is reset while the port system is still installed.
    resetCommContext();
    setSerialPortSystem(nullptr);
    setUiServices(nullptr);
}

// Sets up one device in slot 0 and opens port 0 for it. It relies on the mock ports from SetUp.
void LinkTest::OpenBus(int address, bool separate, int32_t timeoutMs)
{
    DeviceList& devices = deviceList();
    devices.bytCount = 1;
    DeviceSlot& d = devices.slot(0);
    d.intAddress = static_cast<int16_t>(address);
    d.strSerialNo = QStringLiteral("123456");
    d.strCaption = QStringLiteral("Press 5");
    d.strVersion = QStringLiteral("201001");
    // The separate flag is passed on through this field alone: 9 when set, 10 when not.
    d.intTormP3 = separate ? 9 : 10;
    appSettings().intPort = 0;
    // A failed opening leaves the function here, before the timeouts are set.
    ASSERT_EQ(fkt_SerialInitInterface(0, -1), 1);
    // Both waits get the same limit, so a test controls them with one argument.
    commContext().lngAnswerTimeout = timeoutMs;
    commContext().lngSelectTimeout = timeoutMs;
}

MockSerialPort& LinkTest::Instrument()
{
    // The cast is unchecked, so the context must hold a MockSerialPort: call this only after
    // OpenBus has succeeded. The reference refers to the object owned by the context and must not
    // be used once that is reset.
    return *static_cast<MockSerialPort*>(commContext().objInstrumentPort.get());
}

}  // namespace tormelle::test
