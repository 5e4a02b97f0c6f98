#pragma once
// The headless half of the form and control helpers: the checks of the four-part IP address and
// subnet-mask boxes, the device-list icon choice and the single-instance test. The windows' half
// (modFormControls) shows the messages and moves the focus.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QLocalServer;

namespace tormelle {

/// Texts of the address checks.
inline constexpr int kTextBadNumberPacket = 7265;         ///< "The %%. number packet of the parameter '%%' is invalid!…"
inline constexpr int kTextBadNumberPacketCaption = 7266;  ///< "Invalid number packet"
inline constexpr int kTextMaskNotContiguous = 7273;       ///< the subnet mask must be contiguous
inline constexpr int kTextBadMaskCaption = 7274;          ///< "Invalid subnet mask"
inline constexpr int kTextMaskLastPartTooLarge = 7275;    ///< the last part must not exceed 240

/// The verdict of an address or mask check.
struct AddressCheck {
    bool ok = true;        ///< all four parts are valid
    int part = 0;          ///< 1 to 4: the part to mend (gets the focus); 0: the mask as a whole
    int textNumber = 0;    ///< message text, 0 when ok
    int captionNumber = 0; ///< caption text, 0 when ok
};

/// Each of the four parts must be a whole number from 0 to 255.
AddressCheck CheckIpAddressParts(const QStringList& parts);
/// Each part must be a whole number from 0 to 255; the last part must not exceed 240; the ones of
/// the mask must be contiguous from the left (255.255.3.0 and 255.0.255.0 are refused).
AddressCheck CheckSubnetMaskParts(const QStringList& parts);

/// The device-list icon of a row and the number the icon function returns.
struct DeviceIconChoice {
    uint8_t icon = 0;    ///< picture index of the row
    uint8_t result = 0;  ///< returned value (1 for a device in error state, else the icon)
};
/// Error state set: icon 3, result 1. No calibration date: 5 (7 for bit value 4 of the second
/// hardware field). "00.00.0000": 3. Any other date: 1 (6 for bit value 4).
DeviceIconChoice DeviceIconFor(const QString& calDate, int16_t secondHardwareField, uint8_t errorState);

/// The user text of a data action's result filter: 1 the good-result word, 2 the not-good word, any
/// other value both joined by " + ", each in the current language.
QString fkt_FormatResultFilterText(int filter);

/// The captions of one menu (or menu bar) with an access key each ("&File"), none the same: a
/// caption's own access key stays; else the first free letter that starts a word, else any free
/// letter or digit, letters that every keyboard has first. An "&" of a caption's text is doubled,
/// so it shows as it stands.
QStringList WithAccessKeys(const QStringList& captions);
/// The caption as it reads: the access-key mark taken out, "&&" back to "&".
QString WithoutAccessKey(const QString& caption);

/// True when another instance of the program runs. The first call takes the program's instance lock
/// in the settings folder and keeps it for the life of the process; a lock left by a crashed
/// instance is taken over.
bool fkt_FormatIsAlreadyRunning();
/// Lets go of the instance lock (tests; the end of the process does this by itself).
void ReleaseInstanceLock();

/// The user's login name as the environment gives it ("user" when none does): local socket names are
/// made from it, so that two users' instances never meet.
QString SystemUserName();
/// Opens a local socket under that name, only for this user, and keeps it in server; a name left by
/// an instance that ended without closing it is taken over. Each connection that sends the
/// activation request is answered and runs onActivate. False (server empty) when it cannot be opened.
bool sub_FormatListenOnLocalChannel(std::unique_ptr<QLocalServer>& server, const QString& name,
                                    std::function<void()> onActivate);
/// The request a later start sends to the running instance, and the running instance's answer.
QByteArray InstanceActivateRequest();

/// The local socket on which the running instance hears later starts: one per user and settings
/// folder, as the instance lock is.
QString InstanceChannelName();
/// Listens for later starts; each one that asks runs onActivate. False when the channel cannot be
/// opened (the program then runs without it).
bool sub_FormatListenForOtherStarts(std::function<void()> onActivate);
/// A later start asks the running instance to bring its window to the front: true when that
/// instance took the request, false when none answered.
bool fkt_FormatActivateRunningInstance();
/// Closes the channel (the end of the program; tests).
void sub_FormatStopInstanceChannel();

}  // namespace tormelle
