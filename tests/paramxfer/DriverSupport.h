#pragma once
// What the drivers that run the program's windows against instruments from the command line share:
// the output lines, the boxes and dialogs answered from the command line, and the stations given
// with --udp or --serial identified as the searches identify them.

#include "toolbox/frmProgress.h"
#include "toolbox/modServices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace tormelle::driver {

/// The settings and data folders of a run: temporary ones unless the environment names them.
struct DriverFolders {
    std::optional<QTemporaryDir> settings;
    std::optional<QTemporaryDir> data;
};
/// Before the application object: the offscreen platform unless another is named, the folders, and
/// the registry store inside the settings folder, so that a run touches no user's values.
void PrepareDriverFolders(DriverFolders& folders);
/// Wires the layers, reads the settings file with the --set keys (SECTION/Key=value) written into it as
/// start-up reads it, applies its language and stores the --registry values (Name=value); the
/// problem, or empty.
QString ApplyDriverSettings(const QStringList& sets, const QStringList& registry);

/// Prints one output line.
void say(const QString& line);
/// A text on one line (line breaks become blanks).
QString OneLine(const QString& text);
/// True for a program number 0 to 7.
bool IsProgramNumber(const QString& text);

/// Boxes and dialogs answered from the command line, each shown as one line ("box: caption | text",
/// "dialog: folder | name").
class DriverUiServices : public HeadlessUiServices {
public:
    QStringList answers;
    QStringList dialogs;

    int msgBox(const QString& text, int style, const QString& caption) override;
    int messageShow(const MessageRequest& request) override;
    QString fileDialog(const FileDialogRequest& request) override;
};

/// What every driver takes from its command line: the stations (--udp IP:PORT, or --serial PTY
/// [--bus-address N]) and the settings (--set SECTION/Key=value, --registry Name=value).
struct DriverCommonOptions {
    QStringList udp;
    QString pty;
    QList<int> busAddresses;
    QStringList sets;
    QStringList registry;
};
/// Takes one of those options, or --answer / --dialog into the answers of ui, at args[i] (moving i
/// past its values); false when args[i] is none of them. A bad value leaves its problem.
bool TakeCommonOption(const QStringList& args, qsizetype& i, DriverCommonOptions& options, DriverUiServices& ui,
                      QString* problem);

/// The real progress window, with the transfers' settings of the bar and the listed messages
/// printed ("progress: open MAX", "progress: value V", "listed: entry"), and a press of its Cancel
/// button at the N-th step when asked.
class DriverTransferWindow : public FormTransferWindow {
public:
    int cancelAfter = 0;
    int steps = 0;

    void open(int maximum) override;
    void setValue(int value) override;
    void listMessage(const QString& entry) override;
    void advance() override;
};

bool IdentifyUdpStations(const QStringList& addresses, QString* problem);
bool IdentifySerialStations(const QString& pty, const QList<int>& addresses, QString* problem);
/// The stations of --udp IP:PORT entries (loopback, one port) or of the serial bus on pty with its
/// bus addresses, identified into the device table; the problem, or empty when all answered.
QString IdentifyDriverStations(const QStringList& udp, const QString& pty, const QList<int>& busAddresses);

}  // namespace tormelle::driver
