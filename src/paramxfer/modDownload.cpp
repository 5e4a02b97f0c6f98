/*
 * Reads the settings of one instrument over the serial link and writes them as a backup in ini
 * form. fkt_DataDownloadDevice opens the interface, starts a batch on a work file and calls run(),
 * which switches measuring off, reads the common section and then the programs, and puts the
 * instrument back as it was. Queries, commands and progress steps leave the sequence by throwing
 * TransferEnd, while other errors reach the trap's handler. Both endings rely on state that the
 * run keeps up to date as it goes: the program selected, measuring switched off, the batch open
 * and the last link status.
 */
#include "paramxfer/modDownload.h"

#include "platform/PlatformFiles.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialError.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "paramxfer/modBackupFile.h"
#include "paramxfer/modTransferProgress.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/ProgramModel.h"
#include "settings/modChecksum.h"
#include "settings/modIniEngine.h"
#include "settings/modPassword.h"
#include "settings/modProfile.h"
#include "toolbox/modFile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/TransferWindow.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modTools.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <QDate>
#include <QFile>
#include <QLocale>

#include <optional>

namespace tormelle {

namespace {

// These thresholds go to firmware(), which decides what is asked. kFirmwareEnvelope gates the
// envelope block, FCNT, FSTX and FTRE; kFirmwareClinch gates the clinch block, STSY and the menus
// MESS7 and MESS8; kFirmwareHardwareKeys gates only STWY.
constexpr int32_t kFirmwareHardwareKeys = 200208;
constexpr int32_t kFirmwareEnvelope = 200304;
constexpr int32_t kFirmwareClinch = 200502;

/// Leaves the command sequence: a result that stops the transfer (-11, -9, -6, -5) or a cancel (-10).
struct TransferEnd {
    int16_t result;
};

QString ShortDateToday() { return ShortDateText(QDate::currentDate()); }

/// Writes the complete backup under the chosen name in one step, so that name never holds a
/// partial file.
void WriteCompleteBackup(const QString& target, const QByteArray& bytes)
{
    if (!PlatformWriteWholeFile(target, bytes))
        RaiseFileWriteError(target);
    // The write above goes past the engine, so the engine is told that whatever it holds for this
    // name is out of date.
    IniEngine::instance().invalidate(target);
}

// One object serves one instrument and one call. The caller has to open the batch on m_file before
// run(), because the keys are collected there and MENU is read back from it. After a failure the
// caller picks the ending itself; there is no destructor that puts the instrument back.
class DeviceDownload {
public:
    // The work file stands beside the target under the same name plus a suffix. The hardware flags
    // are taken once from the slot and decide for the whole run which keys are asked, so an
    // instrument is not queried for a panel, Ethernet or Profibus it does not have.
    DeviceDownload(int16_t slot, const QString& target)
        : m_slot(slot), m_target(target), m_file(target + QLatin1String(kIncompleteSuffix))
    {
        const DeviceSlot& device = deviceList().slot(slot);
        m_station = device.strCaption;
        m_serialNo = device.strSerialNo;
        m_panel = (device.intTormP2 & kTormP2Blackbox) == 0;
        m_ethernet = (device.intTormP2 & kTormP2Ethernet) != 0;
        m_profibus = (device.intTormP2 & kTormP2Profibus) != 0;
        m_transmitterFeed = (device.intTormP2 & kTormP2TransmitterFeed) != 0;
        // Only the lowest bit counts: an intTormP1 of 5 gives true, 4 gives false.
        m_piezo = (device.intTormP1 & 1) != 0;
    }

    int16_t run(int16_t step, int16_t steps);

private:
    // ---- Exchanges, steps and keys ----
    bool firmware(int32_t threshold) { return fkt_ToolsIsDeviceVersionValid(threshold, m_slot) == kTrue; }

    // Sends one query and returns its answer. Only a status that fkt_DataCheckTransferResult picks
    // out ends the run; with another status the answer is returned as it is, and write() leaves it
    // out if it is empty. The status stays in m_status for the error ending.
    QString query(const QString& text)
    {
        QString answer;
        m_status = fkt_SerialSendQuery(m_slot, text, answer, kTrue);
        if (fkt_DataCheckTransferResult(m_status) == kTrue)
            throw TransferEnd{m_status};
        return answer;
    }

    // Same rule as query(): a status that does not stop the transfer, such as a refusal, comes
    // back without a throw. A caller that needs to know must look at m_status, as select() does.
    void command(const QString& text)
    {
        m_status = fkt_SerialSendCommand(m_slot, text, kTrue, kTrue);
        if (fkt_DataCheckTransferResult(m_status) == kTrue)
            throw TransferEnd{m_status};
    }

    /// Selects a program. It counts as selected from the moment it is asked for: an answer that never
    /// comes may leave the instrument on it; only a refusal leaves the one before.
    void select(int program)
    {
        // Example: with program 2 selected, select(3) notes 3 before sending. If the link breaks,
        // command() throws and 3 stays noted; if the instrument refuses, the 2 is put back.
        const int before = m_selected;
        m_selected = program;
        command(QStringLiteral("PRNR! ") + QString::number(program));
        if (m_status != kLinkDone)
            m_selected = before;
    }

    // Moves the progress bar on and is the place where a cancel takes effect. It runs between
    // exchanges, so a cancel does not interrupt a query halfway.
    void step(int16_t program)
    {
        m_lastStep = fkt_ProgramIncrProgressBar(program);
        if (m_lastStep != kStepGoOn)
            throw TransferEnd{kStepCancelled};
    }

    /// A key with the firmware check: empty values and keys the firmware does not know stay out.
    void write(const QString& section, const QString& key, const QString& value)
    {
        QString copy = value;
        fkt_SystemWritePrivateProfileString(kTrue, section, key, copy, m_file, kTrue);
    }

    // Writes with the firmware check off. It serves entries the run supplies itself, such as
    // SOURCE, DATE and SERN, rather than answers to a query of the same name.
    void writePlain(const QString& section, const QString& key, const QString& value)
    {
        QString copy = value;
        fkt_SystemWritePrivateProfileString(kFalse, section, key, copy, m_file, kTrue);
    }

    // One exchange, one key, one step: "STAN" is asked as "STAN?" and the answer is stored
    // unchanged under STAN. The key is written before the step, so a cancel comes after it is
    // stored.
    void answerKey(const QString& section, const QString& key, int16_t program)
    {
        write(section, key, query(key + QLatin1Char('?')));
        step(program);
    }

    // Like answerKey(), but the answer passes through fkt_BackupNumericForm first. Use it for keys
    // whose number has to stand in the backup's own form.
    void numericKey(const QString& section, const QString& key, int16_t program)
    {
        write(section, key, fkt_BackupNumericForm(query(key + QLatin1Char('?'))));
        step(program);
    }


    // ---- Parts of the run ----
    void commonSection();
    void program(int16_t n);
    void programChannels(const QString& section, int16_t n);
    void envelopeBlock(const QString& section, int16_t n);
    void envelopeTables(const QString& section, int16_t n, int16_t count);
    void clinchBlock(const QString& section, int16_t n);
    void evaluationWindow(const QString& section, int16_t n, int w);
    void finishFile();

public:
    // ---- Endings ----
    void restoreInstrument();
    void listWhatWasLeft();
    void endFile();

    // The members from here on are public because fkt_DataDownloadDevice opens the batch, takes
    // the link hold and reads the last status itself.
    int16_t m_slot;
    QString m_target;
    QString m_file;
    QString m_station;
    QString m_serialNo;
    bool m_panel = true;
    bool m_ethernet = false;
    bool m_profibus = false;
    bool m_transmitterFeed = false;
    bool m_piezo = false;
    QString m_frbd;                    ///< the COMMON FRBD answer
    int16_t m_status = kLinkDone;      ///< the link status stored last
    int16_t m_lastStep = kStepGoOn;    ///< the result of the last progress step
    int m_active = -1;                 ///< the program active before the run, -1 while unknown
    int m_selected = -1;               ///< the program the run selected last, -1 none
    bool m_enableOff = false;          ///< "MEFR! 0" went out and "MEFR! 1" has not
    bool m_trendNoticeShown = false;   ///< the notice on the older tables was shown in this call
    // True between beginBatch and the one endBatch that belongs to it. finishFile() clears it as
    // well, so endFile() in a later error ending does not end the batch a second time.
    bool m_batchOpen = false;
    // Optional so that the hold can be released before the object goes, ahead of closing the
    // progress display or showing the final message.
    std::optional<SpsLinkHold> m_hold;
};

// Fills COMMON and, where the hardware has them, ETHERNET and PROFIBUS. It must run before the
// programs: it sets m_frbd, which program() needs for the menu count, and m_active, without which
// the instrument cannot be put back on its program.
void DeviceDownload::commonSection()
{
    const QString common = QString::fromLatin1(kSectionCommon);
    writePlain(common, QStringLiteral("SOURCE"), QString::fromLatin1(kBackupSource));
    writePlain(common, QStringLiteral("SERN"), m_serialNo);
    writePlain(common, QStringLiteral("DATE"), ShortDateToday());
    writePlain(common, QStringLiteral("PROGRAM_VERSION"), ProgramVersionText());
    transferProgressState().varTransferItem = fkt_SystemGetText(kTextGeneralSettings);

    answerKey(common, QStringLiteral("CLIN"), -1);
    m_frbd = query(QStringLiteral("FRBD?"));
    write(common, QStringLiteral("FRBD"), m_frbd);
    step(-1);
    answerKey(common, QStringLiteral("STAN"), -1);
    const QString active = query(QStringLiteral("PRNR?"));
    write(common, QStringLiteral("ACTIVE_PRGN"), active);
    // From here on restoreInstrument() has a program to go back to. A cancel before this point
    // leaves m_active at -1, and then no program is selected, which is right because none was
    // changed yet.
    m_active = CByte(active);
    step(-1);
    answerKey(common, QStringLiteral("INFO"), -1);
    answerKey(common, QStringLiteral("TORM"), -1);

    if (m_ethernet) {
        const QString ethernet = QString::fromLatin1(kSectionEthernet);
        for (const char* key : {"HOST", "IPEX", "IPVE", "COMM", "MACA"})
            answerKey(ethernet, QString::fromLatin1(key), -1);
    }
    if (m_panel) {
        for (const char* key : {"MPAS", "UPAS"}) {
            const QString name = QString::fromLatin1(key);
            // The passwords take their own writer instead of write(), so that they stand in the
            // file in the enciphered form that fkt_GetParameterPassword reads back.
            fkt_SetParameterPassword(kTrue, common, name, query(name + QLatin1Char('?')), m_file, kTrue);
            step(-1);
        }
        answerKey(common, QStringLiteral("PASP"), -1);
        for (const char* group : {"GRUND", "MESSP", "STARE", "KANAL", "MESSV", "BEWER", "SCHAL", "EINRI"}) {
            // The group is an argument in the query but part of the key in the file: "ZUGR? GRUND"
            // is stored as ZUGR_GRUND, the form in which the settings reader looks it up.
            write(common, QStringLiteral("ZUGR_") + QLatin1String(group), query(QStringLiteral("ZUGR? ") + QLatin1String(group)));
            step(-1);
        }
        for (const char* key : {"LCDK", "MENU", "SPRA", "INGR", "NIOA"})
            answerKey(common, QString::fromLatin1(key), -1);
    }
    if (m_profibus) {
        const QString profibus = QString::fromLatin1(kSectionProfibus);
        for (const char* key : {"PBAD", "PBIN", "PBUE"})
            answerKey(profibus, QString::fromLatin1(key), -1);
    }
}

// Reads one program into its own section. The queries carry no program number and are answered for
// the selected program, so select() has to come first and nothing in between may select another.
void DeviceDownload::program(int16_t n)
{
    TransferProgressState& progress = transferProgressState();
    progress.varTransferItem = fkt_ProgressProgramItem({kTextSettings}, n);
    select(n);
    step(n);
    const QString name = query(QStringLiteral("PNAM?"));
    // A skipped program leaves before the first key, so its section is not created. A reader of
    // the backup then finds no PNAM and takes the program as not present.
    if (fkt_BackupProgramSkipped(name, n, appSettings().bytNoname))
        return;
    const QString section = fkt_BackupProgramSection(n);
    write(section, QStringLiteral("PNAM"), name);
    step(n);
    writePlain(section, QStringLiteral("SOURCE"), QString::fromLatin1(kBackupSource));
    writePlain(section, QStringLiteral("DATE"), ShortDateToday());
    write(section, QStringLiteral("MERG"), fkt_BackupMergForm(query(QStringLiteral("MERG?"))));
    step(n);
    for (const char* key : {"BDEX", "BDEY", "EINX", "EINY"})
        answerKey(section, QString::fromLatin1(key), n);
    if (m_panel) {
        // Eight menus need both the FRBD answer "1" and the newer firmware; with either one
        // lacking, only MESS1 to MESS6 are asked.
        const int menus = m_frbd == QLatin1String("1") && firmware(kFirmwareClinch) ? 8 : 6;
        for (int k = 1; k <= menus; ++k) {
            const QString menu = QStringLiteral("MESS") + QString::number(k);
            write(section, QStringLiteral("MFRE_") + menu, query(QStringLiteral("MFRE? ") + menu));
            step(n);
        }
    }
    answerKey(section, QStringLiteral("MRED"), n);
    answerKey(section, QStringLiteral("AUSC"), n);
    // The model is shared by the whole application, and each program that is read overwrites these
    // fields. After a run they hold the values of the last program that was not skipped.
    ProgramModel& model = programModel();
    float scal[4];
    write(section, QStringLiteral("SCAL"), fkt_BackupFourNumbers(query(QStringLiteral("SCAL?")), scal));
    model.SCAL1 = scal[0];
    model.SCAL2 = scal[1];
    model.SCAL3 = scal[2];
    model.SCAL4 = scal[3];
    step(n);
    answerKey(section, QStringLiteral("MFKT"), n);
    numericKey(section, QStringLiteral("RAST"), n);
    write(section, QStringLiteral("BZUG"), fkt_BackupBzugForm(query(QStringLiteral("BZUG?"))));
    step(n);
    numericKey(section, QStringLiteral("TRGP"), n);
    answerKey(section, QStringLiteral("UKPT"), n);
    for (const char* key : {"SKAX", "SKAY", "KALX"})
        numericKey(section, QString::fromLatin1(key), n);
    // An empty answer is not passed to the number conversion and gives no key. The progress step
    // below is made either way, since the exchange took place.
    const QString stwx = query(QStringLiteral("STWX?"));
    if (!stwx.isEmpty())
        write(section, QStringLiteral("STWX"), fkt_BackupNumericForm(stwx));
    step(n);
    numericKey(section, QStringLiteral("STTX"), n);
    numericKey(section, QStringLiteral("KALY"), n);
    programChannels(section, n);
    if (firmware(kFirmwareEnvelope))
        envelopeBlock(section, n);
    progress.varTransferItem = fkt_ProgressProgramItem({kTextWindowSettings}, n);
    if (firmware(kFirmwareEnvelope)) {
        answerKey(section, QStringLiteral("FCNT"), n);
        numericKey(section, QStringLiteral("FSTX"), n);
    }
    clinchBlock(section, n);
    for (int w = 1; w <= 3; ++w)
        evaluationWindow(section, n, w);
}

// The force channel comes in two forms. Without the piezo flag STTY, STAR and the YDMS fields are
// read, and STWY if the firmware allows; with it YPIE stands in place of all of these. The keys
// after that apply to both.
void DeviceDownload::programChannels(const QString& section, int16_t n)
{
    ProgramModel& model = programModel();
    if (!m_piezo) {
        if (firmware(kFirmwareHardwareKeys))
            numericKey(section, QStringLiteral("STWY"), n);
        numericKey(section, QStringLiteral("STTY"), n);
        answerKey(section, QStringLiteral("STAR"), n);
        const QString ydms = query(QStringLiteral("YDMS?"));
        // One YDMS answer holds five fields, which become five keys: field 1 is YDMS_STATE and
        // field 5 is YDMS_USE. It is a single exchange, so there is a single step after the last
        // key.
        write(section, QStringLiteral("YDMS_STATE"), fkt_BackupByteField(ydms, 1, &model.YDMS_STATE));
        model.YDMS_EXCITATION = fkt_BackupNumericField(ydms, 2);
        write(section, QStringLiteral("YDMS_EXCITATION"), model.YDMS_EXCITATION);
        write(section, QStringLiteral("YDMS_RATING"), fkt_BackupNumberField(ydms, 3, &model.YDMS_RATING));
        write(section, QStringLiteral("YDMS_END"), fkt_BackupNumberField(ydms, 4, &model.YDMS_END));
        write(section, QStringLiteral("YDMS_USE"), fkt_BackupNumberField(ydms, 5, &model.YDMS_USE));
        step(n);
    } else {
        answerKey(section, QStringLiteral("YPIE"), n);
    }
    answerKey(section, QStringLiteral("STMD"), n);
    numericKey(section, QStringLiteral("STSP"), n);
    if (firmware(kFirmwareClinch))
        numericKey(section, QStringLiteral("STSY"), n);
    const QString xnor = query(QStringLiteral("XNOR?"));
    write(section, QStringLiteral("XNOR_STATE"), fkt_BackupByteField(xnor, 1, &model.XNOR_STATE));
    write(section, QStringLiteral("XNOR_VOLT"), fkt_BackupByteField(xnor, 2, &model.XNOR_VOLT));
    step(n);
    answerKey(section, QStringLiteral("INVX"), n);
    answerKey(section, QStringLiteral("INVY"), n);
    if (m_transmitterFeed) {
        answerKey(section, QStringLiteral("TRAX"), n);
        answerKey(section, QStringLiteral("TRAY"), n);
    }
    answerKey(section, QStringLiteral("FILX"), n);
    answerKey(section, QStringLiteral("FILY"), n);
    for (const char* key : {"SCHA", "SCHB"}) {
        const QString name = QString::fromLatin1(key);
        write(section, name, fkt_BackupSwitchPointForm(query(name + QLatin1Char('?'))));
        step(n);
    }
    answerKey(section, QStringLiteral("KRVA"), n);
}

// Two answers steer this block. HSTA "0" has the counters stored as 0 without asking, and only
// HSTA "1" together with a RANZ of at least 2 leads on to the tables.
void DeviceDownload::envelopeBlock(const QString& section, int16_t n)
{
    transferProgressState().varTransferItem = fkt_ProgressProgramItem({kTextSettings, kTextEnvelope}, n);
    for (const char* key : {"HEBE", "HARE", "AEHK", "AEHF", "AEFK", "AEFH", "RSTA", "HKRV"})
        answerKey(section, QString::fromLatin1(key), n);
    const QString hsta = query(QStringLiteral("HSTA?"));
    write(section, QStringLiteral("HSTA"), hsta);
    step(n);
    answerKey(section, QStringLiteral("HEIN"), n);
    numericKey(section, QStringLiteral("HDEY"), n);
    numericKey(section, QStringLiteral("HXGR"), n);
    // Without envelope tables the instrument's counters are not asked: they are stored as 0.
    const bool noEnvelope = hsta == QLatin1String("0");
    // A counter stored as 0 costs neither an exchange nor a progress step; the other two branches
    // make both.
    auto counter = [&](const char* key, bool numeric) {
        const QString name = QString::fromLatin1(key);
        if (noEnvelope) {
            write(section, name, QStringLiteral("0"));
        } else if (numeric) {
            numericKey(section, name, n);
        } else {
            answerKey(section, name, n);
        }
    };
    counter("HCNT", false);
    counter("HSTX", true);
    answerKey(section, QStringLiteral("TREN"), n);
    numericKey(section, QStringLiteral("TDEY"), n);
    answerKey(section, QStringLiteral("TGEW"), n);
    counter("TCNT", false);
    counter("TSTX", true);
    answerKey(section, QStringLiteral("CLIN"), n);
    const QString ranz = query(QStringLiteral("RANZ?"));
    write(section, QStringLiteral("RANZ"), ranz);
    step(n);
    // IsNumeric guards the conversion, so an empty or garbled RANZ skips the tables instead of
    // raising an error. Example: HSTA "1" with RANZ "50" reads tables of 50 points, while RANZ "1"
    // reads none.
    if (hsta == QLatin1String("1") && IsNumeric(ranz)) {
        const int16_t count = CInt(ranz);
        if (count >= 2)
            envelopeTables(section, n, count);
    }
}

// Stores the curves under the K names whichever firmware answers, so a reader of the backup meets
// one form only. Newer firmware sends that form itself and its answers are stored as they come;
// older firmware is asked for the R tables, which are converted using count.
void DeviceDownload::envelopeTables(const QString& section, int16_t n, int16_t count)
{
    TransferProgressState& progress = transferProgressState();
    progress.varTransferItem = fkt_ProgressProgramItem({kTextReferenceCurve}, n);
    if (firmware(kFirmwareCompressedTables)) {
        auto table = [&](const char* key) {
            const QString name = QString::fromLatin1(key);
            write(section, name, query(name + QLatin1Char('?')));
            step(n);
        };
        table("KXWE");
        table("KYTR");
        progress.varTransferItem = fkt_ProgressProgramItem({kTextEnvelope}, n);
        table("KYMI");
        table("KYMA");
        progress.varTransferItem = fkt_ProgressProgramItem({kTextTrendCurve}, n);
        table("KYWE");
        table("KYSU");
        return;
    }
    // The older firmware answers plain lists of absolute values; the file holds the compressed form.
    auto oldTable = [&](const char* queryKey, const char* fileKey) {
        const QString list = query(QString::fromLatin1(queryKey) + QLatin1Char('?'));
        write(section, QString::fromLatin1(fileKey), fkt_BackupConvertOldTable(list, count));
        step(n);
    };
    oldTable("RXWE", "KXWE");
    oldTable("RYTR", "KYTR");
    progress.varTransferItem = fkt_ProgressProgramItem({kTextEnvelope}, n);
    oldTable("RYMI", "KYMI");
    oldTable("RYMA", "KYMA");
    progress.varTransferItem = fkt_ProgressProgramItem({kTextTrendCurve}, n);
    // KYWE and KYSU are not written on this path, and the notice tells the user so. The flag
    // belongs to the object, so several programs with tables bring up one box per instrument.
    if (!m_trendNoticeShown) {
        m_trendNoticeShown = true;
        // The PLC is not kept waiting while the notice waits for the user.
        const SpsLinkHoldPause pause;
        uiServices().msgBox(TextWith(kTextTrendNotSaved, appPaths().strDeviceKind), vbOKOnly | vbExclamation,
                            fkt_SystemGetText(kTextInformation));
    }
}

// Reads nothing at all from firmware below the threshold, so program() can call it without a check
// of its own.
void DeviceDownload::clinchBlock(const QString& section, int16_t n)
{
    if (!firmware(kFirmwareClinch))
        return;
    for (const char* key : {"RBFU", "BPFU", "RBBE", "BPBE"})
        answerKey(section, QString::fromLatin1(key), n);
    for (const char* key : {"RBWE", "BPWE"}) {
        const QString name = QString::fromLatin1(key);
        const QString answer = query(name + QLatin1Char('?'));
        // The step stands before the write here, unlike in numericKey(): a cancel at this point
        // leaves the key just answered out of the work file.
        step(n);
        write(section, name, fkt_BackupNumericForm(answer));
    }
    for (const char* key : {"VAAE", "BPYS", "VAAD", "VAAB", "VAAC", "VAAA"})
        numericKey(section, QString::fromLatin1(key), n);
    answerKey(section, QStringLiteral("RBDK"), n);
    numericKey(section, QStringLiteral("RBGR"), n);
    numericKey(section, QStringLiteral("BPGR"), n);
    answerKey(section, QStringLiteral("DCNT"), n);
    numericKey(section, QStringLiteral("DSTX"), n);
    answerKey(section, QStringLiteral("DERG"), n);
}

// The window type decides what else is asked. "AUS" and "NV" end after FTYP; "ONLINE" goes
// straight to the limits and the trend; "BLOCK" asks FEIN but not FAUS; other types ask both. w
// counts from 1 to 3, while the array starts at 0.
void DeviceDownload::evaluationWindow(const QString& section, int16_t n, int w)
{
    ProgramWindowSettings& window = programModel().Windows[static_cast<size_t>(w - 1)];
    const QString number = QString::number(w);
    const QString type = query(QStringLiteral("FTYP? ") + number);
    window.FTYP = type;
    window.intWindowActive = type != QLatin1String("AUS") ? kTrue : kFalse;
    write(section, QStringLiteral("FTYP") + number, type);
    const bool off = type == QLatin1String("NV") || type == QLatin1String("AUS");
    if (!off && type != QLatin1String("ONLINE")) {
        window.FEIN = query(QStringLiteral("FEIN? ") + number);
        write(section, QStringLiteral("FEIN") + number, window.FEIN);
        if (type != QLatin1String("BLOCK")) {
            window.FAUS = query(QStringLiteral("FAUS? ") + number);
            write(section, QStringLiteral("FAUS") + number, window.FAUS);
        }
    }
    if (!off) {
        float limits[4];
        write(section, QStringLiteral("FGRZ") + number, fkt_BackupFourNumbers(query(QStringLiteral("FGRZ? ") + number), limits));
        window.FGRZ1 = limits[0];
        window.FGRZ2 = limits[1];
        window.FGRZ3 = limits[2];
        window.FGRZ4 = limits[3];
        const QString trend = query(QStringLiteral("FTRE? ") + number);
        // A trend answer of five characters or fewer is not stored, and the window's FTRE1 and
        // FTRE2 then keep the values they had.
        if (trend.size() > 5 && firmware(kFirmwareEnvelope)) {
            float values[2];
            write(section, QStringLiteral("FTRE") + number, fkt_BackupTwoNumbers(trend, values));
            window.FTRE1 = values[0];
            window.FTRE2 = values[1];
        }
    }
    step(n);
}

// Goes back in the order program, menu, measuring. A refused command does not throw, so the later
// ones are still sent; a link failure skips the rest. MENU is read from the work file, so this has
// to run before endFile(). If the run ended before MENU was stored, no menu command goes out.
void DeviceDownload::restoreInstrument()
{
    // What the run changed goes back; only a failure of the link itself stops it.
    try {
        if (m_active >= 0) {
            select(m_active);
            QString menu;
            fkt_SystemGetPrivateProfileString(QString::fromLatin1(kSectionCommon), QStringLiteral("MENU"), QString(),
                                              menu, 200, m_file);
            if (!menu.isEmpty())
                command(QStringLiteral("MENU! ") + menu);
        }
        if (m_enableOff) {
            command(QStringLiteral("MEFR! 1"));
            m_enableOff = false;
        }
    } catch (const TransferEnd&) {
    }
}

// Sends nothing and only reports from the run's own notes. With a program selected the text names
// it; with m_selected still at -1 it speaks of the measurement instead.
void DeviceDownload::listWhatWasLeft()
{
    const QString text = m_selected >= 0
                             ? TextWith(kTextLeftWithProgram, m_station, QString::number(m_selected))
                             : TextWith(kTextLeftMeasurementOff, m_station);
    transferWindow().listMessage(text + kLineBreak);
}

// Ends the batch of a run that did not finish. It may be called at any point, since without an
// open batch it does nothing.
void DeviceDownload::endFile()
{
    if (!m_batchOpen)
        return;
    m_batchOpen = false;
    IniEngine::instance().endBatch(m_file);
}

void DeviceDownload::finishFile()
{
    // The text read stays in memory until it is complete: it gets its checksum there and goes to
    // the chosen name in one write. Should that write fail, the error ending keeps it as the work
    // file.
    IniEngine& engine = IniEngine::instance();
    // The checksum entry has to be the last change to the text: a key written after it would make
    // the checksum wrong.
    if (fkt_ToolsSetChecksumEntry(m_file) != kTrue)
        RaiseRuntimeError(kErrPathFileAccess, RuntimeErrorDescription(kErrPathFileAccess) + QStringLiteral(": ") + m_file);
    // The target is written while the batch is still open. If this raises an error, m_batchOpen is
    // still true and endFile() can keep the text that was read.
    WriteCompleteBackup(m_target, engine.batchDocument(m_file)->toBytes());
    m_batchOpen = false;
    // The second argument sets this ending apart from endFile(): the text already stands under the
    // chosen name, so the work file is no longer needed.
    engine.endBatch(m_file, true);
}

// Runs the sequence for instrument number `step` of `steps`. It returns only when the backup has
// been written; every other way out is a TransferEnd or an error.
int16_t DeviceDownload::run(int16_t step, int16_t steps)
{
    CommContext& ctx = commContext();
    ctx.intReportTimeouts = kTrue;
    ctx.intMultiAnswerOk = kTrue;
    ctx.intCurrentDevice = m_slot;
    sub_DataContinueProgress(step, steps, kDownloadStepsPerDevice);

    command(QStringLiteral("MEFR! 0"));
    // Set only once the command has come back. If "MEFR! 0" breaks off with a link failure, the
    // flag stays false.
    m_enableOff = true;
    this->step(-1);
    commonSection();
    for (int16_t n = 0; n < kBackupPrograms; ++n)
        program(n);

    this->step(-1);
    select(m_active);
    // The result is ignored on purpose of the sequence: everything has been read by now, so a
    // cancel no longer stops the way back to the old state.
    fkt_ProgramIncrProgressBar(-1);
    QString menu;
    fkt_SystemGetPrivateProfileString(QString::fromLatin1(kSectionCommon), QStringLiteral("MENU"), QString(), menu, 200,
                                      m_file);
    // Sent without command(), so a failure here does not end the run at once. The "MEFR! 1" that
    // follows goes out in any case and throws itself if the link is gone. An instrument without a
    // panel has no MENU key, and nothing is sent.
    if (!menu.isEmpty())
        m_status = fkt_SerialSendCommand(m_slot, QStringLiteral("MENU! ") + menu, kTrue, kTrue);
    command(QStringLiteral("MEFR! 1"));
    m_enableOff = false;
    m_lastStep = fkt_ProgramIncrProgressBar(-1);
    LinkPumpEvents();

    finishFile();
    // Only the last instrument closes the progress display; earlier ones leave it open for the
    // next. The hold is released first, so that the PLC does not wait until the user answers the
    // box.
    if (step == steps) {
        m_hold.reset();
        sub_DataCloseProgress();
        if (!transferWindow().isLoaded()) {
            const QString download = fkt_SystemGetText(kTextDownload);
            uiServices().msgBox(download + QLatin1Char(' ') + fkt_SystemGetText(kTextCompletedSuccessfully),
                                vbOKOnly | vbInformation, download);
        }
    }
    // A cancel at the very last step does not undo the finished backup; it is only passed on to
    // the caller as the result.
    return m_lastStep;
}

}  // namespace

int16_t fkt_DataDownloadDevice(int16_t slot, const QString& file, int16_t step, int16_t steps)
{
    // When the interface cannot be opened, the call ends before a work file or an instrument has
    // been touched, so there is nothing to put back.
    const int16_t init = fkt_SerialInitInterface(kTimingTransfer, kTrue);
    if (init != kLinkDone)
        return init;
    // Declared outside the trap so that the error handler can still reach the run's state. It
    // stays empty if the constructor itself raised the error.
    std::optional<DeviceDownload> run;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            run.emplace(slot, file);
            DeviceDownload& d = *run;
            // A stale work file of an earlier run is this program's own: it is started anew.
            QFile::remove(d.m_file);
            // The removal above happens outside the engine. It is told before the batch begins, so
            // that no keys of the earlier run are carried into the new file.
            IniEngine::instance().invalidate(d.m_file);
            IniEngine::instance().beginBatch(d.m_file);
            d.m_batchOpen = true;
            // The PLC's instrument commands wait while the run talks to the instrument.
            d.m_hold.emplace();
            try {
                return d.run(step, steps);
            } catch (const TransferEnd& end) {
                // A cancel comes from a progress step and not from the link, so the instrument can
                // still be spoken to and is put back.
                if (end.result == kStepCancelled) {
                    d.restoreInstrument();
                } else {
                    // Nothing more goes to an instrument the link cannot reach; the list says how it
                    // was left, so the window stays as the report.
                    d.listWhatWasLeft();
                }
                d.endFile();
                d.m_hold.reset();
                sub_DataCloseProgress();
                return end.result;
            }
        },
        [&](const RuntimeError& e) -> int16_t {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            if (!run)
                return kLinkFailed;
            DeviceDownload& d = *run;
            // The report lets the PLC through while it waits for the user.
            sub_SerialShowError(e.description, e.number, 0);
            // The error may come from the file as well as from the link, so putting the instrument
            // back is tried in either case; a dead link ends the attempt quietly inside
            // restoreInstrument().
            d.restoreInstrument();
            d.endFile();
            d.m_hold.reset();
            sub_DataCloseProgress();
            // A backup that failed is never reported as a success.
            return d.m_status == kLinkDone ? kLinkFailed : d.m_status;
        });
}

}  // namespace tormelle
