/*
 * Restores a saved parameter file into one instrument by turning its keys into a long, ordered
 * sequence of serial commands. The upload entry point refuses a defective file, opens the
 * interface and builds one object per device. Its run sends the common settings, then each
 * program, then the closing commands. That object carries the last link result, the selected
 * program and the program in progress, so an early end can be reported precisely. Exceptions leave
 * the sequence: a lost link goes to a path that sends nothing more, while a cancel or failed reset
 * goes to one that restores the active program and the measurement. The sensor comparison stands
 * apart, and the upload does not call it.
 */
#include "paramxfer/modUpload.h"

#include "link/CommContext.h"
#include "link/MeasModeControl.h"
#include "link/modCurveCodec.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialError.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "devices/modDeviceTable.h"
#include "paramxfer/modBackupCommands.h"
#include "paramxfer/modBackupFile.h"
#include "paramxfer/modDeviceSettingsFile.h"
#include "paramxfer/modDownload.h"
#include "paramxfer/modProgramFileCheck.h"
#include "paramxfer/modProgramTransfer.h"
#include "paramxfer/modTransferProgress.h"
#include "platform/PlatformFiles.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/PointArray.h"
#include "settings/modChecksum.h"
#include "settings/modFileCheck.h"
#include "settings/modIniEngine.h"
#include "settings/modPassword.h"
#include "settings/modProfile.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/TransferWindow.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace tormelle {

namespace {

// Thresholds for firmware(). The first gates the envelope, the HDEY group and the choice of DOH
// over DOK, the second the KYWE and KYSU tables, the third the FRBD? query, and the fourth the
// four-field form of RBGR and BPGR.
constexpr int32_t kFirmwareEnvelope = 200304;
constexpr int32_t kFirmwareTrendTables = 200402;
constexpr int32_t kFirmwareClinchAnswer = 200501;
constexpr int32_t kFirmwareFourLimits = 200502;

/// Leaves the command sequence for the abort path: the link failed (-11, -9, -6, -5).
struct UploadAbort {
    // The handler copies this into m_status, which is what abortPath() returns.
    int16_t result;
};
/// Leaves it for the stop path: a cancel, a failed program reset.
struct UploadStop {
    // Comes from a progress step or from the program reset; stopPath() returns it unchanged,
    // whatever its own closing commands bring.
    int16_t result;
};

// Flattens a message for the PLC log: simplified() also collapses the runs of blanks that replaced
// line breaks leave, so a summary of several lines becomes one entry.
QString OneLine(const QString& text)
{
    QString line = text;
    line.replace(kLineBreak, QStringLiteral(" "));
    return line.simplified();
}

/// The program numbers joined by ", ", or the text for none.
QString ProgramList(const QList<int>& programs)
{
    if (programs.isEmpty())
        return fkt_SystemGetText(kTextNoProgram);
    QStringList numbers;
    for (int g : programs)
        numbers << QString::number(g);
    return numbers.join(QStringLiteral(", "));
}

/// The number of values of a compressed table (its expanded list's items).
int TableValueCount(const QString& compressed)
{
    // Values are separated by commas, so three commas mean four values. The empty list needs its
    // own case, or it would count as one value.
    const QString list = fkt_FormatConvComprHexBufIntoHexList(compressed);
    return list.isEmpty() ? 0 : static_cast<int>(list.count(QLatin1Char(',')) + 1);
}

/// The limits of the residual-bottom and sheet-stack thickness for the instrument's firmware: two
/// fields (lower, upper) up to 200501, four (lower, lower warning, upper warning, upper) from 200502.
QString ThicknessLimits(const QString& value, bool fourFields)
{
    const QStringList fields = value.split(QLatin1Char(','));
    // A fourth field that is present but empty counts as the two-field form: "1,2,," is widened to
    // "1,1,2,2" for a four-limit instrument, not passed on as it stands.
    const bool hasFour = fields.size() >= 4 && !fields[3].isEmpty();
    if (hasFour == fourFields)
        return value;
    // Each warning limit takes the value of its outer limit: "0.5,1.5" becomes "0.5,0.5,1.5,1.5".
    // value() gives an empty string for a missing field, so a short entry cannot index past the
    // list.
    if (fourFields)
        return fields.value(0) + QLatin1Char(',') + fields.value(0) + QLatin1Char(',') + fields.value(1)
               + QLatin1Char(',') + fields.value(1);
    // The two warning limits in the middle are dropped: "0.5,0.7,1.3,1.5" becomes "0.5,1.5".
    return fields.value(0) + QLatin1Char(',') + fields.value(3);
}

// One restore into one instrument. The object outlives the exceptions thrown by its sending
// methods, so that abortPath() and stopPath() can still read how far run() came.
class DeviceUpload {
public:
    DeviceUpload(int16_t slot, const QString& file, int16_t interactive)
        : m_slot(slot), m_file(file), m_interactive(interactive == kTrue)
    {
        const DeviceSlot& device = deviceList().slot(slot);
        m_station = device.strCaption;
        // Inverse of the blackbox bit. Without a panel, the common keys, the menu releases and the
        // MENU command are left out.
        m_panel = (device.intTormP2 & kTormP2Blackbox) == 0;
        m_profibus = (device.intTormP2 & kTormP2Profibus) != 0;
        m_transmitterFeed = (device.intTormP2 & kTormP2TransmitterFeed) != 0;
        // Decides in yChannel() between the YPIE key and the strain gauge commands.
        m_piezo = (device.intTormP1 & 1) != 0;
        // Kept as text because counters() knows three cases: "1" writes the file's counters, "0"
        // writes zeros, and another value leaves the instrument's counters alone.
        m_counters = fkt_RegistryGetSetting(QString::fromLatin1(kValueBackupUploadStatistic), QStringLiteral("0"));
        // Only "1" makes envelope() deal with the trend tables.
        m_trend = fkt_RegistryGetSetting(QString::fromLatin1(kValueBackupUploadTrend), QStringLiteral("0"));
    }

    int16_t run(int16_t deviceNo, int16_t deviceCount);
    int16_t abortPath();
    int16_t stopPath(int16_t result);
    void report(const QString& text, const QString& caption, int style);

    int16_t m_slot;
    QString m_file;
    bool m_interactive;
    QString m_station;
    bool m_panel = true;
    bool m_profibus = false;
    bool m_transmitterFeed = false;
    bool m_piezo = false;
    QString m_counters;
    QString m_trend;
    QString m_clinch;                  ///< the "FRBD?" answer
    int16_t m_status = kLinkDone;      ///< the result stored last
    int m_active = 0;                  ///< ACTIVE_PRGN of the file
    // Until this is set, m_active is just its initial 0, and stopPath() must not select that
    // program.
    bool m_activeKnown = false;
    int m_selected = -1;               ///< the program the run selected last, -1 none
    bool m_displayOff = false;         ///< "UPDA! 0" went out
    bool m_trendNoticeShown = false;
    // While this holds a value, the PLC's instrument commands wait. Each way out of the sequence
    // resets it before closing the progress display, and destroying the object releases it as
    // well.
    std::optional<SpsLinkHold> m_hold;
    QList<int> m_programsInFile;       ///< the programs the file holds (with PNAM)
    QList<int> m_written;              ///< the programs written completely
    int m_inProgress = -1;             ///< the program being written (reset or keys sent), -1 none

    /// What a run that stopped half way leaves: the station, then which programs of the file were
    /// written completely, which in part and which not.
    QString stoppedSummary() const;

private:
    bool firmware(int32_t threshold) { return fkt_ToolsIsDeviceVersionValid(threshold, m_slot) == kTrue; }

    // An absent key gives the default, normally an empty string, which callers take as "send
    // nothing".
    QString read(const QString& section, const QString& key, const QString& defaultValue = {})
    {
        QString value;
        fkt_SystemGetPrivateProfileString(section, key, defaultValue, value, 200, m_file);
        return value;
    }

    /// Sends a set command with the firmware gate and the table blocks; a link failure leaves for
    /// the abort path. A value holding a control character could end or forge a frame: it is not
    /// sent but listed like a command the instrument refused.
    void send(const QString& text)
    {
        // Nothing is thrown here, so the run goes on with the next command. The text is stored in
        // its visible form because the raw one holds control characters.
        if (fkt_TransferHasControlCharacter(text)) {
            CommContext& ctx = commContext();
            ctx.intCommandRejected = kTrue;
            ctx.strRejectedCommand = fkt_TransferVisibleText(text);
            m_status = kLinkFailed;
            return;
        }
        m_status = fkt_SerialSendCommand(m_slot, text, kTrue, kTrue);
        // Only a link failure throws. A refusal by the instrument stays in m_status and the
        // sequence goes on, so a caller that depends on the command, such as select(), has to look
        // at m_status itself.
        if (fkt_DataCheckTransferResult(m_status) == kTrue)
            throw UploadAbort{m_status};
    }

    /// Selects a program. It counts as selected from the moment it is asked for: an answer that never
    /// comes may leave the instrument on it; only a refusal leaves the one before.
    void select(int program)
    {
        const int before = m_selected;
        // Must be set before send(), which may throw; abortPath() then names this program as the
        // one the instrument may have been left on.
        m_selected = program;
        send(QStringLiteral("PRNR! ") + QString::number(program));
        if (m_status != kLinkDone)
            m_selected = before;
    }

    // Advances the progress and turns every result other than "go on" into an UploadStop, so a
    // cancel takes effect between two commands and not inside one. Callers pass -1 for work that
    // belongs to no program.
    void step(int16_t program)
    {
        const int16_t result = fkt_ProgramIncrProgressBar(program);
        if (result != kStepGoOn)
            throw UploadStop{result};
    }

    /// A key sent as its mnemonic, "! " and the value when present; a step in every case.
    void key(const QString& section, const QString& name, int16_t program, const QString& prefix = {})
    {
        // Only the first four characters of the key name are the mnemonic, so numbered and
        // suffixed keys can share a command. MFRE_MESS2 with the prefix "MESS2," and the value 1
        // goes out as "MFRE! MESS2,1".
        const QString value = read(section, name);
        if (!value.isEmpty())
            send(name.left(4) + QStringLiteral("! ") + prefix + value);
        step(program);
    }

    void label(std::initializer_list<int> numbers, int16_t program)
    {
        // The text stays in the shared progress state until it is replaced, so one label covers
        // all the commands that follow it.
        transferProgressState().varTransferItem = fkt_ProgressProgramItem(numbers, program);
    }

    void commonKeys();
    void program(int16_t g);
    void yChannel(const QString& section, int16_t g);
    void calibration(const QString& section, int16_t g);
    void envelope(const QString& section, int16_t g);
    bool envelopeTable(const QString& section, const QString& name, float fileFactor, float ownFactor, bool rescale,
                       int16_t count, bool doubles, bool emptyAllowed, int16_t g);
    /// Whether every table the envelope would send holds at least `count` values; a shorter one is
    /// listed with its count and makes the envelope invalid before anything of it is sent.
    bool tablesHold(const QString& section, int16_t count, bool trendTables, int16_t g);
    void counters(const QString& section, int16_t g);
    void clinch(const QString& section, int16_t g);
    void windows(const QString& section, int16_t g);
    int16_t closing(int16_t deviceNo, int16_t deviceCount);
};

// Sends a message where somebody can see it: a box in an interactive run, otherwise one line in
// the PLC log. Caption and style have no effect on the log entry.
void DeviceUpload::report(const QString& text, const QString& caption, int style)
{
    if (!m_interactive) {
        sub_SpsLog(QStringLiteral("Restore into station %1: %2").arg(m_station, OneLine(text)));
        return;
    }
    // The PLC is not kept waiting while the box waits for the user.
    const SpsLinkHoldPause pause;
    uiServices().msgBox(text, style, caption);
}

QString DeviceUpload::stoppedSummary() const
{
    // Sorts the file's programs into three groups. With 0, 1, 2 and 5 in the file, 0 and 1 in
    // m_written and m_inProgress at 2, the summary gives 0 and 1 as written, 2 as written in part
    // and 5 as not written.
    QList<int> notWritten;
    for (int g : m_programsInFile)
        if (!m_written.contains(g) && g != m_inProgress)
            notWritten << g;
    QString text = TextWith(kTextRestoreStopped, m_station) + kLineBreak
                   + TextWith(kTextProgramsWritten, ProgramList(m_written));
    if (m_inProgress >= 0)
        text += kLineBreak + TextWith(kTextProgramWrittenInPart, QString::number(m_inProgress));
    return text + kLineBreak + TextWith(kTextProgramsNotWritten, ProgramList(notWritten));
}

void DeviceUpload::commonKeys()
{
    // An instrument without a panel gets none of these keys, and the progress steps belonging to
    // them are left out too.
    if (!m_panel)
        return;
    const QString common = QString::fromLatin1(kSectionCommon);
    for (const char* name : {"MPAS", "UPAS"}) {
        const QString key = QString::fromLatin1(name);
        // Deciphered with the settings' key; without one (or without the key in the file) nothing goes.
        const QString password = fkt_GetParameterPassword(common, key, QString(), m_file);
        if (!password.isEmpty())
            send(key + QStringLiteral("! ") + password);
        step(-1);
    }
    key(common, QStringLiteral("PASP"), -1);
    for (const char* group : {"GRUND", "MESSP", "STARE", "KANAL", "MESSV", "BEWER", "SCHAL", "EINRI"}) {
        // The file carries the group in the key name, the command carries it as its first field:
        // ZUGR_KANAL with the value 2 goes out as "ZUGR! KANAL,2".
        const QString value = read(common, QStringLiteral("ZUGR_") + QLatin1String(group));
        if (!value.isEmpty())
            send(QStringLiteral("ZUGR! ") + QLatin1String(group) + QLatin1Char(',') + value);
        step(-1);
    }
    for (const char* name : {"LCDK", "SPRA", "INGR", "NIOA"})
        key(common, QString::fromLatin1(name), -1);
}

// Restores one program. run() calls this for every program number; one without a PNAM in the file
// is selected but neither reset nor written.
void DeviceUpload::program(int16_t g)
{
    const QString section = fkt_BackupProgramSection(g);
    label({kTextSettings}, g);
    // The selection has to come first, since the set commands below carry no program number and
    // apply to the selected program.
    select(g);
    step(g);
    const QString name = read(section, QStringLiteral("PNAM"));
    if (name.isEmpty())
        return;
    // From the reset on the program is written in part until its last key went.
    m_inProgress = g;
    const int16_t reset = fkt_DataResetProgramBeforeUpload(m_slot, g);
    m_status = reset;
    // A link failure leaves for the abort path, where nothing more is sent. Another failed result
    // leaves for the stop path, which still puts the active program back. m_inProgress is already
    // set, so both summaries list this program as written in part.
    if (fkt_DataCheckTransferResult(reset) == kTrue)
        throw UploadAbort{reset};
    if (reset != kLinkDone)
        throw UploadStop{reset};
    send(QStringLiteral("PNAM! ") + name);
    step(g);
    if (m_panel) {
        // Menu 1 is released first so that the instrument always keeps one menu; its own value follows.
        send(QStringLiteral("MFRE! MESS1,1"));
        step(g);
        // The FRBD? answer "1" extends the menus from 2 to 6 up to 2 to 8.
        const int last = m_clinch == QLatin1String("1") ? 8 : 6;
        for (int k = 2; k <= last; ++k)
            key(section, QStringLiteral("MFRE_MESS") + QString::number(k), g,
                QStringLiteral("MESS") + QString::number(k) + QLatin1Char(','));
        // Menu 1 goes last: should the file withdraw it, the releases of the other menus have
        // already been sent by the loop above.
        key(section, QStringLiteral("MFRE_MESS1"), g, QStringLiteral("MESS1,"));
    }
    key(section, QStringLiteral("MRED"), g);
    // The windows go off before the limits change.
    for (int n = 1; n <= 3; ++n) {
        // A window without a type in the file is left as it is, because windows() would have no
        // type to send for it later.
        if (!read(section, QStringLiteral("FTYP") + QString::number(n)).isEmpty())
            send(QStringLiteral("FTYP! ") + QString::number(n) + QStringLiteral(",AUS"));
    }
    for (const char* name : {"BDEX", "BDEY", "EINX", "EINY", "INVX", "INVY"})
        key(section, QString::fromLatin1(name), g);
    if (m_transmitterFeed) {
        key(section, QStringLiteral("TRAX"), g);
        key(section, QStringLiteral("TRAY"), g);
    }
    key(section, QStringLiteral("FILX"), g);
    key(section, QStringLiteral("FILY"), g);
    yChannel(section, g);
    calibration(section, g);
    for (const char* name : {"MFKT", "RAST"})
        key(section, QString::fromLatin1(name), g);
    if (firmware(kFirmwareEnvelope))
        envelope(section, g);
    counters(section, g);
    // This group has to follow envelope(), which may send "HKRV! 1" by itself; the file's own HKRV
    // must be the later of the two.
    if (firmware(kFirmwareEnvelope)) {
        for (const char* name : {"HDEY", "TDEY", "TREN", "HKRV"})
            key(section, QString::fromLatin1(name), g);
    }
    for (const char* name : {"STMD", "STSP", "STSY", "BZUG", "TRGP", "UKPT", "AUSC"})
        key(section, QString::fromLatin1(name), g);
    const QString ausc = read(section, QStringLiteral("AUSC"));
    // SCAL goes out only for an AUSC value that begins with 0. The value is passed through a
    // numeric filter first, which is why key() is not used here.
    if (ausc.startsWith(QLatin1Char('0'))) {
        const QString scal = read(section, QStringLiteral("SCAL"));
        if (!scal.isEmpty())
            send(QStringLiteral("SCAL! ") + fkt_FormatFilterOnlyNumericValue(scal));
        step(g);
    }
    if (m_clinch == QLatin1String("1"))
        clinch(section, g);
    label({kTextWindowSettings}, g);
    // Counterpart of the AUS commands near the start: the windows get their real types back once
    // the settings above have been sent.
    windows(section, g);
    key(section, QStringLiteral("STWX"), g);
    key(section, QStringLiteral("STTX"), g);
    for (const char* name : {"SCHA", "SCHB"}) {
        // These values are reformatted before sending, so they cannot go through key(), which
        // sends what the file holds.
        const QString value = read(section, QString::fromLatin1(name));
        if (!value.isEmpty())
            send(QString::fromLatin1(name) + QStringLiteral("! ") + fkt_FormatBereinigeSchaltpunktParam(value));
        step(g);
    }
    // Reached only when no exception left the program. A single refused command does not keep the
    // program off this list.
    m_written << g;
    m_inProgress = -1;
}

// Sets up the Y sensor. A piezo instrument gets YPIE and nothing else from here; any other gets
// the scaling keys and then the command chosen by YDMS_STATE.
void DeviceUpload::yChannel(const QString& section, int16_t g)
{
    if (m_piezo) {
        key(section, QStringLiteral("YPIE"), g);
        return;
    }
    for (const char* name : {"STWY", "STTY", "STAR"})
        key(section, QString::fromLatin1(name), g);
    // "0" sends YNOR!, "1" sends the full YDMS! command. With another value or no key neither goes
    // out, but the progress step is still made.
    const QString state = read(section, QStringLiteral("YDMS_STATE"));
    if (state == QLatin1String("0")) {
        send(QStringLiteral("YNOR!"));
    } else if (state == QLatin1String("1")) {
        // Four keys are joined into one command: excitation 5, rating 2, end 10 and use 8 give
        // "YDMS! 5V,2,10,8". A missing key leaves its field empty but keeps the commas, so the
        // other fields stay in place.
        send(QStringLiteral("YDMS! ") + read(section, QStringLiteral("YDMS_EXCITATION")) + QStringLiteral("V,")
             + read(section, QStringLiteral("YDMS_RATING")) + QLatin1Char(',') + read(section, QStringLiteral("YDMS_END"))
             + QLatin1Char(',') + read(section, QStringLiteral("YDMS_USE")));
    }
    step(g);
}

void DeviceUpload::calibration(const QString& section, int16_t g)
{
    // Selects the apply command: DOHX! and DOHY! from this firmware on, DOKX! and DOKY! before it.
    const bool apply = firmware(kFirmwareEnvelope);
    for (const char axis : {'X', 'Y'}) {
        // The calibration values take effect by the apply command, only when one of them went out.
        bool sent = false;
        // For the X axis this gives KALX and then SKAX, followed by one apply command for both.
        // The apply command comes after the pair, so that both values are there when it arrives.
        for (const QString& name : {QStringLiteral("KAL") + QLatin1Char(axis), QStringLiteral("SKA") + QLatin1Char(axis)}) {
            const QString value = read(section, name);
            if (!value.isEmpty()) {
                send(name + QStringLiteral("! ") + value);
                sent = true;
            }
            step(g);
        }
        if (sent) {
            send((apply ? QStringLiteral("DOH") : QStringLiteral("DOK")) + QLatin1Char(axis) + QLatin1Char('!'));
            step(g);
        }
    }
    // "0" sends XPOT!. "1" needs a voltage as well: 10 goes out as "XNOR! 10V", and without one
    // nothing is sent.
    const QString state = read(section, QStringLiteral("XNOR_STATE"));
    if (state == QLatin1String("0")) {
        send(QStringLiteral("XPOT!"));
    } else if (state == QLatin1String("1")) {
        const QString volt = read(section, QStringLiteral("XNOR_VOLT"));
        if (!volt.isEmpty())
            send(QStringLiteral("XNOR! ") + volt + QLatin1Char('V'));
    }
    step(g);
}

// Sends one curve table of the envelope. False means that the envelope cannot be used and the
// caller has to disable it; a table missing from the file gives true and sends nothing. The
// factors matter only when rescaling: the values are decoded with the file's factor and encoded
// again with the instrument's own.
bool DeviceUpload::envelopeTable(const QString& section, const QString& name, float fileFactor, float ownFactor,
                                 bool rescale, int16_t count, bool doubles, bool emptyAllowed, int16_t g)
{
    QString table = read(section, name);
    if (table.isEmpty())
        return true;
    if (rescale) {
        QString encoded;
        if (doubles) {
            PointArray<double> values;
            fkt_FormatConvComprHexBufIntoKMDblArray(table, count, fileFactor, 0.0F, values);
            // A failed encoding leaves the table empty. The list check below then gives false,
            // since the one table converted as doubles, KYSU, is sent with emptyAllowed off.
            if (fkt_FormatConvKDblArrayIntoComprHexBuf(values, encoded, ownFactor, count, 0.0F) != kTrue)
                encoded.clear();
        } else {
            PointArray<float> values;
            // Both conversions have to report at least 2. The requested count cannot be the cause
            // of a lower result, because envelope() gets here only with a point count of 2 or
            // more.
            if (fkt_FormatConvComprHexBufIntoKSngArray(table, count, fileFactor, 0.0F, values, false) < 2)
                return false;
            if (fkt_FormatConvKSngArrayIntoComprHexBuf(values, encoded, ownFactor, count, 0.0F) < 2)
                return false;
        }
        table = encoded;
    }
    // The file holds the table compressed, the command carries it as a comma-separated list. The
    // expansion comes after the rescaling, so the count check sees exactly what would be sent.
    const QString list = fkt_FormatConvComprHexBufIntoHexList(table);
    if (list.isEmpty() && !emptyAllowed)
        return false;
    // Rescaling keeps the count; a list of fewer values than the point count never goes out.
    const int values = list.isEmpty() ? 0 : static_cast<int>(list.count(QLatin1Char(',')) + 1);
    if (!list.isEmpty() && values < count) {
        transferWindow().listMessage(TextWith(kTextTableShort, QString::number(g), name, QString::number(values),
                                              QString::number(count))
                                     + kLineBreak);
        return false;
    }
    send(name + QStringLiteral("! ") + list);
    step(g);
    return true;
}

bool DeviceUpload::tablesHold(const QString& section, int16_t count, bool trendTables, int16_t g)
{
    // Looks through all the tables before the first command of the envelope. envelopeTable()
    // checks each one again, but by then the point count and earlier tables have already gone out.
    QStringList names{QStringLiteral("KXWE"), QStringLiteral("KYTR"), QStringLiteral("KYMI"), QStringLiteral("KYMA")};
    // The trend tables count only when this run would send them, so a short trend table cannot
    // block the envelope of an instrument that does not get it.
    if (trendTables)
        names << QStringLiteral("KYWE") << QStringLiteral("KYSU");
    for (const QString& name : names) {
        const QString table = read(section, name);
        // A missing table is not a short one; envelopeTable() sends nothing for it and carries on.
        if (table.isEmpty())
            continue;
        const int values = TableValueCount(table);
        // An empty trend value list is sent as such; any other list must hold every point.
        if (values == 0 && name == QLatin1String("KYWE"))
            continue;
        if (values < count) {
            transferWindow().listMessage(TextWith(kTextTableShort, QString::number(g), name,
                                                  QString::number(values), QString::number(count))
                                         + kLineBreak);
            return false;
        }
    }
    return true;
}

// Restores the envelope of the selected program: the point count, the tables converted to the
// instrument's scaling, RACC!, the trend tables where they apply, and then the HKRV and HXGR
// commands. A table that proves unusable has the envelope disabled and ends the method before
// HKRV.
void DeviceUpload::envelope(const QString& section, int16_t g)
{
    key(section, QStringLiteral("TGEW"), g);
    const QString hsta = read(section, QStringLiteral("HSTA"));
    step(g);
    const QString ranz = read(section, QStringLiteral("RANZ"), QStringLiteral("1"));
    bool valid = true;
    // The tables need HSTA at "1" and a whole point count of at least 2. The default "1" for a
    // missing RANZ fails this on purpose of the comparison, so the block is skipped. IsNumeric
    // stands first so that CDbl sees only numeric text.
    if (hsta == QLatin1String("1") && IsNumeric(ranz) && CDbl(ranz) >= 2 && CDbl(ranz) == static_cast<int>(CDbl(ranz))) {
        const int16_t count = CInt(ranz);
        // Tables that end before their point count (a file cut or edited) go nowhere, nor does the count.
        const bool trendTables = m_trend == QLatin1String("1") && firmware(kFirmwareTrendTables);
        if (!tablesHold(section, count, trendTables, g)) {
            int16_t program = g;
            fkt_DataDisableInvalidEnvelope(m_slot, program, false);
            return;
        }
        // The count precedes the tables and is sent only after tablesHold() has passed.
        send(QStringLiteral("RANZ! ") + ranz);
        step(g);
        QString answer;
        m_status = fkt_SerialSendQuery(m_slot, QStringLiteral("KRVA?"), answer, kTrue);
        if (fkt_DataCheckTransferResult(m_status) == kTrue)
            throw UploadAbort{m_status};
        step(g);
        MeasCycleData& cycle = measCycleData();
        // The scaling lands in the shared measurement record, which the second call overwrites.
        // The instrument's factors must therefore be copied out before the file's KRVA is read in;
        // afterwards the record is left with the file's scaling.
        sub_DataSetCurveScaling(answer);
        const float own[4] = {cycle.sngMx, cycle.sngMy, cycle.sngKx, cycle.sngKy};
        sub_DataSetCurveScaling(read(section, QStringLiteral("KRVA"), QStringLiteral("a,b,0,0,0,0,0")));
        const float stored[4] = {cycle.sngMx, cycle.sngMy, cycle.sngKx, cycle.sngKy};
        bool rescale = false;
        // The comparison is exact: a difference in one of the four values is enough to convert the
        // tables. If all are equal, they go out as stored, with no loss from a conversion.
        for (int i = 0; i < 4; ++i)
            rescale = rescale || own[i] != stored[i];
        // Only the two K factors take part in the conversion: the X factor for KXWE, the Y factor
        // for the other tables.
        const float fileX = stored[2], fileY = stored[3], ownX = own[2], ownY = own[3];

        label({kTextReferenceCurve}, g);
        // The && chain stops at the first unusable table, so no further table follows it.
        valid = envelopeTable(section, QStringLiteral("KXWE"), fileX, ownX, rescale, count, false, false, g)
                && envelopeTable(section, QStringLiteral("KYTR"), fileY, ownY, rescale, count, false, false, g);
        if (valid) {
            label({kTextEnvelope}, g);
            valid = envelopeTable(section, QStringLiteral("KYMI"), fileY, ownY, rescale, count, false, false, g)
                    && envelopeTable(section, QStringLiteral("KYMA"), fileY, ownY, rescale, count, false, false, g);
        }
        if (valid) {
            // Sent only once the four curve tables have passed; the trend tables come after it.
            send(QStringLiteral("RACC!"));
            step(g);
        }
        if (valid && m_trend == QLatin1String("1")) {
            const QString tren = read(section, QStringLiteral("TREN"), QStringLiteral("0"));
            if (firmware(kFirmwareTrendTables)) {
                label({kTextTrendCurve}, g);
                valid = envelopeTable(section, QStringLiteral("KYWE"), fileY, ownY, rescale, count, false, true, g)
                        && envelopeTable(section, QStringLiteral("KYSU"), fileY, ownY, rescale, count, true, false, g);
            } else if (tren == QLatin1String("1") && !m_trendNoticeShown) {
                // The flag belongs to the run, not to the program, so several programs with an
                // active trend give one notice per instrument.
                m_trendNoticeShown = true;
                report(TextWith(kTextTrendNotRestored, appPaths().strDeviceKind), fkt_SystemGetText(kTextInformation),
                       vbOKOnly | vbExclamation);
            }
        }
        // Catches a table that failed after others had already been sent. The early return keeps
        // "HKRV! 1" from going out for an envelope that was just disabled.
        if (!valid) {
            int16_t program = g;
            fkt_DataDisableInvalidEnvelope(m_slot, program, false);
            return;
        }
    }
    transferProgressState().varTransferItem = fkt_ProgressProgramItem({kTextSettings, kTextEnvelope}, g);
    // Also reached when the table block was skipped, for example with HSTA at "0".
    send(QStringLiteral("HKRV! 1"));
    const QString hxgr = read(section, QStringLiteral("HXGR"));
    if (!hxgr.isEmpty()) {
        QString lower, upper, third, fourth;
        fkt_FormatSplit4ParameterToString(hxgr, lower, upper, third, fourth);
        // Only the first two of up to four fields are sent: "1,2,3,4" goes out as "HXGR! 1,2".
        send(QStringLiteral("HXGR! ") + lower + QLatin1Char(',') + upper);
    }
    step(g);
}

void DeviceUpload::counters(const QString& section, int16_t g)
{
    // The default setting "0" resets the counters on the instrument. Taking them from the file has
    // to be switched on, and a setting other than these two sends nothing.
    if (m_counters == QLatin1String("1")) {
        for (const char* name : {"MERG", "FCNT", "HCNT", "TCNT", "DCNT"})
            key(section, QString::fromLatin1(name), g);
    } else if (m_counters == QLatin1String("0")) {
        for (const char* command : {"MERG! 0,0", "FCNT! 0,0,0", "HCNT! 0", "TCNT! 0", "DCNT! 0,0"}) {
            send(QString::fromLatin1(command));
            step(g);
        }
    }
}

// Called only when the instrument answered "1" to FRBD?.
void DeviceUpload::clinch(const QString& section, int16_t g)
{
    for (const char* name : {"RBFU", "BPFU", "RBBE", "BPBE"})
        key(section, QString::fromLatin1(name), g);
    // RBWE and BPWE get a fixed leading field: a file value of 3.2 goes out as "RBWE! 0,3.2".
    key(section, QStringLiteral("RBWE"), g, QStringLiteral("0,"));
    key(section, QStringLiteral("BPWE"), g, QStringLiteral("0,"));
    for (const char* name : {"VAAE", "BPYS", "VAAD", "VAAB", "VAAC", "VAAA", "RBDK"})
        key(section, QString::fromLatin1(name), g);
    const bool four = firmware(kFirmwareFourLimits);
    for (const char* name : {"RBGR", "BPGR"}) {
        const QString value = read(section, QString::fromLatin1(name));
        // The file may come from an instrument with the other limit format, so the value is
        // brought to the number of fields that this firmware takes.
        if (!value.isEmpty())
            send(QString::fromLatin1(name) + QStringLiteral("! ") + ThicknessLimits(value, four));
        step(g);
    }
}

void DeviceUpload::windows(const QString& section, int16_t g)
{
    for (int n = 1; n <= 3; ++n) {
        const QString number = QString::number(n);
        const QString type = read(section, QStringLiteral("FTYP") + number);
        // The window number is a suffix in the file but the first field in the command: FGRZ2 with
        // the value "1,5" goes out as "FGRZ! 2,1,5".
        key(section, QStringLiteral("FTYP") + number, g, number + QLatin1Char(','));
        // A window that is off has its type sent and nothing more. A missing type is not "AUS", so
        // the four other keys are still tried.
        if (type == QLatin1String("AUS"))
            continue;
        for (const char* name : {"FGRZ", "FTRE", "FEIN", "FAUS"})
            key(section, QString::fromLatin1(name) + number, g, number + QLatin1Char(','));
    }
    step(g);
}

// Ends a complete run: active program, menu, Profibus keys, and last the command that undoes
// "MEFR! 0" from the start. A link failure or a stop in here still leaves through the exceptions,
// so the matching path takes over.
int16_t DeviceUpload::closing(int16_t deviceNo, int16_t deviceCount)
{
    select(m_active);
    fkt_ProgramIncrProgressBar(-1);
    if (m_panel) {
        const QString menu = read(QString::fromLatin1(kSectionCommon), QStringLiteral("MENU"));
        if (!menu.isEmpty())
            send(QStringLiteral("MENU! ") + menu);
        step(-1);
    }
    if (m_profibus) {
        const QString profibus = QString::fromLatin1(kSectionProfibus);
        for (const char* name : {"PBAD", "PBUE", "PBIN"})
            key(profibus, QString::fromLatin1(name), -1);
    }
    send(QStringLiteral("MEFR! 1"));
    // The return value reflects "MEFR! 1" alone; the refusal of an earlier command does not show
    // in it.
    const int16_t result = m_status;
    fkt_ProgramIncrProgressBar(-1);
    // Released before the completion box below, so that the PLC does not wait for the user to
    // close it.
    m_hold.reset();
    if (!m_interactive) {
        sub_DataCloseProgress();
        return result;
    }
    // In an interactive run over several devices, the progress display stays open for the next
    // one: device 1 of 3 returns here, and device 3 goes on to close it. An unattended run closes
    // it for each device.
    if (deviceNo < deviceCount)
        return result;
    sub_DataCloseProgress();
    // The completion box appears only when the transfer window is not loaded.
    if (!transferWindow().isLoaded()) {
        LinkPumpEvents();
        const QString upload = fkt_SystemGetText(kTextUpload);
        uiServices().msgBox(upload + QLatin1Char(' ') + fkt_SystemGetText(kTextCompletedSuccessfully),
                            vbOKOnly | vbInformation, upload);
    }
    fkt_ProgramIncrProgressBar(-1);
    sub_DataCloseProgress();
    return result;
}

// Runs the whole sequence for one device. The preparing commands go first, the programs follow the
// common settings, and closing() supplies the result. Exceptions pass through to
// fkt_DataUploadDevice().
int16_t DeviceUpload::run(int16_t deviceNo, int16_t deviceCount)
{
    sub_DataContinueProgress(deviceNo, deviceCount, kUploadStepsPerDevice);
    // Set before the command goes out, because send() may throw although the instrument has
    // already received it; abortPath() reports the state left behind only when this is set.
    m_displayOff = true;
    send(QStringLiteral("UPDA! 0"));
    if (const int16_t r = fkt_ProgramIncrProgressBar(-1); r != kStepGoOn)
        return r;
    send(QStringLiteral("MEFR! 0"));
    step(-1);
    const QString common = QString::fromLatin1(kSectionCommon);
    const QString active = read(common, QStringLiteral("ACTIVE_PRGN"));
    if (!active.isEmpty())
        m_active = CByte(active);
    // From here on stopPath() may select m_active; a file without ACTIVE_PRGN leaves it at program
    // 0.
    m_activeKnown = true;
    fkt_ProgramIncrProgressBar(-1);
    transferProgressState().varTransferItem = fkt_SystemGetText(kTextGeneralSettings);
    // Older firmware is not asked. m_clinch then stays empty, which leaves out clinch() and the
    // menus 7 and 8.
    if (firmware(kFirmwareClinchAnswer)) {
        QString answer;
        fkt_SerialSendQuery(m_slot, QStringLiteral("FRBD?"), answer, kTrue);
        m_clinch = answer;
    }
    // Collected before the first setting is written, so that a run stopped later can also name the
    // programs it never reached.
    for (int g = 0; g < kBackupPrograms; ++g)
        if (!read(fkt_BackupProgramSection(g), QStringLiteral("PNAM")).isEmpty())
            m_programsInFile << g;
    commonKeys();
    for (int16_t g = 0; g < kBackupPrograms; ++g)
        program(g);
    return closing(deviceNo, deviceCount);
}

int16_t DeviceUpload::abortPath()
{
    // Nothing more goes to an instrument the link cannot reach; the list says how it was left.
    if (m_displayOff) {
        // Names the program selected last if there was one; a link lost during the common settings
        // has none to name.
        const QString text = m_selected >= 0
                                 ? TextWith(kTextRestoreLeftWithProgram, m_station, QString::number(m_selected))
                                 : TextWith(kTextRestoreLeftOff, m_station);
        transferWindow().listMessage(text + kLineBreak);
        transferWindow().listMessage(stoppedSummary() + kLineBreak);
        // The list gets the summary in both modes; an unattended run also writes it to the PLC
        // log.
        if (!m_interactive)
            sub_SpsLog(QStringLiteral("Restore into station %1: %2").arg(m_station, OneLine(stoppedSummary())));
    }
    fkt_ProgramIncrProgressBar(-1);
    m_hold.reset();
    sub_DataCloseProgress();
    return m_status;
}

int16_t DeviceUpload::stopPath(int16_t result)
{
    // The active program, the menu and the measurement go back; only a link failure ends this.
    auto sendBack = [&](const QString& text) {
        // Calls the serial function directly because send() would throw UploadAbort on a link
        // failure, and neither place that calls stopPath() catches it. This also bypasses the
        // control character check of send(), so the menu value is checked separately below.
        m_status = fkt_SerialSendCommand(m_slot, text, kTrue, kTrue);
        // A refused command still counts as linked, so the commands after it are tried.
        return fkt_DataCheckTransferResult(m_status) != kTrue;
    };
    bool linked = true;
    if (m_activeKnown)
        linked = sendBack(QStringLiteral("PRNR! ") + QString::number(m_active));
    const QString menu = read(QString::fromLatin1(kSectionCommon), QStringLiteral("MENU"));
    if (linked && !menu.isEmpty() && !fkt_TransferHasControlCharacter(menu))
        linked = sendBack(QStringLiteral("MENU! ") + menu);
    if (linked)
        sendBack(QStringLiteral("MEFR! 1"));
    m_hold.reset();
    sub_DataCloseProgress();
    // Which programs went in and which did not: a box for the user, the PLC log for the PLC.
    report(stoppedSummary(), fkt_SystemGetText(kTextAbortTitle), vbOKOnly | vbExclamation);
    // Hands back the reason for the stop and not m_status, which the commands above have
    // overwritten.
    return result;
}

/// Whether a parameter file holds a program or a basic setting that the restore sends.
bool HoldsSomethingToRestore(const IniDocument* doc)
{
    if (!doc)
        return false;
    for (int g = 0; g < kBackupPrograms; ++g) {
        QByteArray name;
        // An empty name does not count, just as program() writes nothing for a program without
        // one.
        if (doc->value(fkt_BackupProgramSection(g).toLatin1(), "PNAM", &name) && !name.isEmpty())
            return true;
    }
    // These lists have to match the keys sent by commonKeys() and closing(). A key that is sent
    // but missing here would let a file holding nothing else be turned away as empty. The presence
    // of the key is enough; its value is not looked at.
    for (const char* key : {"MPAS", "UPAS", "PASP", "ZUGR_GRUND", "ZUGR_MESSP", "ZUGR_STARE", "ZUGR_KANAL",
                            "ZUGR_MESSV", "ZUGR_BEWER", "ZUGR_SCHAL", "ZUGR_EINRI", "LCDK", "SPRA", "INGR", "NIOA", "MENU"})
        if (doc->value(kSectionCommon, key, nullptr))
            return true;
    for (const char* key : {"PBAD", "PBUE", "PBIN"})
        if (doc->value(kSectionProfibus, key, nullptr))
            return true;
    return false;
}

}  // namespace

// Gives the text of the first defect found, or an empty string when the file may be restored. The
// order of the tests decides which message the user sees, from the most specific cause to the
// broken checksum.
QString fkt_DataBackupFileDefect(const QString& file)
{
    return TrapErrors<QString>("fkt_DataBackupFileDefect", QString(), [&]() -> QString {
        const QString name = QDir::toNativeSeparators(file);
        // What stands at the name instead of a regular file (a folder, a pipe) is named with what it
        // is, before anything looks into it.
        if (FileCheck readable(file); !readable.readable())
            return readable.message();
        const uint8_t verdict = fkt_ToolsControlChecksumOK(file);
        // A backup always ends with its checksum section: one without it was cut short.
        const std::shared_ptr<const IniDocument> doc = IniEngine::instance().document(file);
        QByteArray source;
        // The SOURCE value tells a backup from other parameter files. A backup without its
        // checksum ends here, while another file without one goes on to the completeness tests
        // below.
        if (verdict == kChecksumMissing && doc && doc->value(kSectionCommon, "SOURCE", &source) && source == kBackupSource)
            return TextWith(kTextRestoreCutShort, name) + QLatin1Char(' ') + fkt_SystemGetText(kTextNothingRestored);
        // A value that cannot be read is named before the checksum that it breaks.
        if (const QString damage = ParameterFileDamage(file); !damage.isEmpty())
            return damage;
        if (verdict == kChecksumChanged || verdict == kChecksumNotNumber)
            return TextWith(kTextBackupChanged, name) + QLatin1Char(' ') + fkt_SystemGetText(kTextNothingRestored);
        // A file whose checksum is present and raised no objection needs no further test; what
        // follows is for files without one.
        if (verdict != kChecksumMissing)
            return QString();
        // A file without checksum is taken only whole: its last line whole, its programs whole, and
        // something in it to restore (a backup cut before its first key holds nothing to tell it by).
        // A value with a control character is no cut: it is listed and not sent.
        FileCheck check(file);
        QByteArray bytes;
        if (PlatformReadRegularFile(file, &bytes) == FileOpenProblem::None) {
            const IniShape shape = IniCheckShape(bytes);
            if (shape.problem == IniShape::CutShort) {
                check.fail(IniShapeText(shape));
                return check.message();
            }
        }
        // The check object collects the message, so the first incomplete program is the one
        // reported.
        for (int g = 0; g < kBackupPrograms; ++g)
            if (!CheckProgramSection(file, fkt_BackupProgramSection(g), check))
                return check.message();
        if (!HoldsSomethingToRestore(doc.get())) {
            check.fail(fkt_SystemGetText(kTextNoSettingsNorPrograms));
            return check.message();
        }
        return QString();
    });
}

// Restores one file into one device, the deviceNo-th of deviceCount. Returns kUploadRefused for a
// defective file and 0 when the interface does not open or the password is not given; otherwise
// the result comes from the run or from the path that ended it.
int16_t fkt_DataUploadDevice(int16_t slot, const QString& file, int16_t interactive, int16_t deviceNo,
                             int16_t deviceCount)
{
    // A changed or cut backup never goes in, whoever asks; nothing is sent.
    if (const QString defect = fkt_DataBackupFileDefect(file); !defect.isEmpty()) {
        if (interactive == kTrue)
            uiServices().msgBox(defect, vbOKOnly | vbCritical, fkt_SystemGetText(kTextStartUploadTitle));
        else
            sub_SpsLog(QStringLiteral("Restore into station %1 refused: %2")
                           .arg(deviceList().slot(slot).strCaption, OneLine(defect)));
        return kUploadRefused;
    }
    const int16_t init = fkt_SerialInitInterface(kTimingTransfer, interactive == kTrue ? kTrue : kFalse);
    if (init != kLinkDone)
        return 0;
    CommContext& ctx = commContext();
    // The shared link context is set for this device before the run sends its first command.
    // Timeouts are reported only in an interactive run.
    ctx.intCurrentDevice = slot;
    ctx.intMultiAnswerOk = kTrue;
    ctx.intReportTimeouts = interactive == kTrue ? kTrue : kFalse;
    // The password is asked for once per interactive batch, at the first device; the following
    // ones run without asking again.
    if (interactive == kTrue && deviceNo == 1
        && fkt_DataCheckUserPassword(fkt_SystemGetText(kTextReplaceSettings)) != 1)
        return 0;
    // Declared outside both functions below so that the error handler can see how far the run
    // came. It stays empty if the constructor itself fails.
    std::optional<DeviceUpload> run;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            run.emplace(slot, file, interactive);
            DeviceUpload& u = *run;
            // The PLC's instrument commands wait while the run talks to the instrument.
            u.m_hold.emplace();
            // Handles the two planned exits. A RuntimeError is not caught here and goes on to the
            // handler below.
            try {
                return u.run(deviceNo, deviceCount);
            } catch (const UploadAbort& abort) {
                u.m_status = abort.result;
                return u.abortPath();
            } catch (const UploadStop& stop) {
                return u.stopPath(stop.result);
            }
        },
        [&](const RuntimeError& e) -> int16_t {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            // Without an object nothing has been sent, so there is nothing to put back on the
            // instrument.
            if (!run)
                return kLinkFailed;
            DeviceUpload& u = *run;
            if (interactive == kTrue) {
                // The report lets the PLC through while it waits for the user.
                sub_SerialShowError(e.description, e.number, 0);
            } else {
                sub_SpsLog(QStringLiteral("Restore into station %1: %2 (%3)").arg(u.m_station, e.description).arg(e.number));
            }
            // Saved first, because stopPath() overwrites m_status with the results of its own
            // commands.
            const int16_t last = u.m_status;
            u.stopPath(last);
            // A restore that failed is never reported as a success.
            return last == kLinkDone ? kLinkFailed : last;
        });
}

// Finds the programs whose Y sensor settings belong to the other kind of instrument. An empty
// programs field in the result means no conflict, and the two kind texts are then left unset.
SensorConflict fkt_DataUploadSensorConflict(int16_t slot, const QString& file)
{
    QStringList piezo;
    QStringList strainGauge;
    for (int n = 0; n < kBackupPrograms; ++n) {
        const QString section = fkt_BackupProgramSection(n);
        QString value;
        // A result above 0 means that the key holds a value. YPIE is tested first, so a program
        // with both keys counts as piezo only.
        if (fkt_SystemGetPrivateProfileString(section, QStringLiteral("YPIE"), QString(), value, 200, file) > 0)
            piezo << QString::number(n);
        else if (fkt_SystemGetPrivateProfileString(section, QStringLiteral("YDMS_STATE"), QString(), value, 200, file) > 0)
            strainGauge << QString::number(n);
    }
    SensorConflict conflict;
    const bool piezoInstrument = (deviceList().slot(slot).intTormP1 & 1) != 0;
    // Picks the list that does not suit the instrument: for a piezo instrument and YDMS_STATE in
    // programs 3 and 7, the conflict names "3, 7".
    const QStringList& other = piezoInstrument ? strainGauge : piezo;
    if (other.isEmpty())
        return conflict;
    conflict.programs = other.join(QStringLiteral(", "));
    conflict.fileKind = fkt_SystemGetText(piezoInstrument ? kTextStrainGauge : kTextPiezo);
    conflict.instrumentKind = fkt_SystemGetText(piezoInstrument ? kTextPiezo : kTextStrainGauge);
    return conflict;
}

int16_t fkt_DataUploadCheckSensoric(int16_t slot, const QString& file)
{
    // Returns 1 to go on and -1 to stop. The trap uses -1 as its fallback, so an error during the
    // check counts as a "no".
    return TrapErrors<int16_t>("fkt_DataUploadCheckSensoric", -1, [&]() -> int16_t {
        const SensorConflict conflict = fkt_DataUploadSensorConflict(slot, file);
        if (conflict.programs.isEmpty())
            return 1;
        const DeviceSlot& device = deviceList().slot(slot);
        const QString text = TextWith(kTextSensorConflict, conflict.programs, conflict.fileKind,
                                      fkt_SystemGetText(kTextSensoric))
                             + kLineBreak
                             + TextWith(kTextSensorOfStation, device.strCaption, device.strSerialNo, conflict.instrumentKind)
                             + kLineBreak + TextWith(kTextSensorInvalid, device.strCaption) + kLineBreak + kLineBreak
                             + fkt_SystemGetText(kTextContinueAnyway);
        const int answer = uiServices().msgBox(text, vbYesNo | vbQuestion, fkt_SystemGetText(kTextSensorConflictTitle));
        return answer == vbYes ? 1 : -1;
    });
}

}  // namespace tormelle
