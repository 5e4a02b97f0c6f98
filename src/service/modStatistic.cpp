#include "service/modStatistic.h"

#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialError.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/RuntimeError.h"
#include "settings/modChecksum.h"
#include "settings/modFileCheck.h"
#include "settings/modIniEngine.h"
#include "settings/modIniFile.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <functional>

namespace tormelle {

namespace {


StatisticFormHooks& hooks()
{
    static StatisticFormHooks h;
    return h;
}

/// Hourglass and disabled dialog while it lives; the normal pointer and the enabled dialog after.
class BusyForm {
public:
    BusyForm()
    {
        uiServices().setBusyCursor(true);
        if (hooks().enableForm)
            hooks().enableForm(false);
    }
    ~BusyForm()
    {
        uiServices().setBusyCursor(false);
        if (hooks().enableForm)
            hooks().enableForm(true);
    }
    BusyForm(const BusyForm&) = delete;
    BusyForm& operator=(const BusyForm&) = delete;
};

void TableChanged()
{
    if (hooks().tableChanged)
        hooks().tableChanged();
}

}  // namespace

QStringList StatisticColumnCaptions(bool envelope, bool trend, bool rbd, bool bpd)
{
    const QString window = T(4813);
    const QString nok = T(4511) + QLatin1Char(' ');
    return QStringList{QString(),
                       T(4810) + QLatin1Char('-') + T(4816),
                       T(4810),
                       T(4811),
                       T(4812),
                       window + QStringLiteral(" 1"),
                       window + QStringLiteral(" 2"),
                       window + QStringLiteral(" 3"),
                       envelope ? T(4814) : QString(),
                       trend ? T(4815) : QString(),
                       rbd ? nok + T(5703) : QString(),
                       bpd ? nok + T(5704) : QString()};
}

namespace {

QString Percent(const QString& share) { return share + QStringLiteral(" %"); }

/// Clears the table and gives it its twelve captions; the last four only where `shown` says so.
void BuildColumns(StatisticTable& table, bool envelope, bool trend, bool rbd, bool bpd)
{
    table.rows.clear();
    table.headers = StatisticColumnCaptions(envelope, trend, rbd, bpd);
}

/// The two counters of a "MERG" text: reduced to numeric characters, a trailing comma dropped.
void SplitCounters(const QString& text, QString& pieces, QString& notGood)
{
    QString reduced = fkt_FormatFilterOnlyNumericValue(text);
    if (reduced.endsWith(QLatin1Char(',')))
        reduced.chop(1);
    const QStringList fields = reduced.split(QLatin1Char(','));
    pieces = StatisticCounterText(fields.value(0));
    notGood = StatisticCounterText(fields.value(1));
}

/// The three window shares of an "FSTX" text.
void SplitShares(const QString& text, QString& w1, QString& w2, QString& w3)
{
    QString unused;
    fkt_FormatSplit4ParameterToString(fkt_FormatFilterOnlyNumericValue(text + QStringLiteral(",0")), w1, w2, w3, unused);
}

/// One exchange of the reading; any status but 1 ends the reading.
struct ReadAborted {};

void Check(int16_t status)
{
    if (status != 1)
        throw ReadAborted{};
}

QString Ask(int16_t slot, const QString& query)
{
    QString answer;
    Check(fkt_SerialSendQuery(slot, query, answer));
    return answer;
}

int16_t ReadSequence(int16_t slot)
{
    StatisticTable& table = statisticTable();
    Check(fkt_SerialSendCommand(slot, QStringLiteral("UPDA! 0")));
    const QString active = Ask(slot, QStringLiteral("PRNR?"));
    const bool trend = Ask(slot, QStringLiteral("CLIN?")) == QLatin1String("1");
    const bool clinch = Ask(slot, QStringLiteral("FRBD?")) == QLatin1String("1");
    table.labSERN = deviceList().slot(slot).strSerialNo;
    table.labINFO = Ask(slot, QStringLiteral("INFO?"));
    table.labSTAN = Ask(slot, QStringLiteral("STAN?"));
    table.labDate = GeneralDateTimeText(QDateTime::currentDateTime());
    table.labFileName.clear();
    table.labChecksum.clear();
    BuildColumns(table, true, trend, clinch, clinch);
    TableChanged();
    for (int n = 0; n < kStatisticPrograms; ++n) {
        Check(fkt_SerialSendCommand(slot, QStringLiteral("PRNR! %1").arg(n)));
        LinkSleep(100);  // the instrument needs the time to switch its program
        QStringList row(kStatisticColumns);
        row[1] = Ask(slot, QStringLiteral("PNAM?"));
        row[2] = QString::number(n);
        SplitCounters(Ask(slot, QStringLiteral("MERG?")), row[3], row[4]);
        QString w1, w2, w3;
        SplitShares(Ask(slot, QStringLiteral("FSTX?")), w1, w2, w3);
        Ask(slot, QStringLiteral("HKRV?"));
        const QString envelope = fkt_FormatFilterOnlyNumericValue(Ask(slot, QStringLiteral("HSTX?")));
        row[5] = Percent(w1);
        row[6] = Percent(w2);
        row[7] = Percent(w3);
        row[8] = Percent(envelope);
        if (trend)
            row[9] = Percent(fkt_FormatFilterOnlyNumericValue(Ask(slot, QStringLiteral("TSTX?"))));
        table.rows.append(row);
        if (clinch) {
            const QString shares = Ask(slot, QStringLiteral("DSTX?"));
            table.rows.last()[10] = Percent(fkt_FormatExtractSpecParameter(shares, 1, true, QStringLiteral(",")));
            table.rows.last()[11] = Percent(fkt_FormatExtractSpecParameter(shares, 2, true, QStringLiteral(",")));
        }
        TableChanged();
    }
    Check(fkt_SerialSendCommand(slot, QStringLiteral("PRNR! ") + active));
    Check(fkt_SerialSendCommand(slot, QStringLiteral("UPDA! 1")));
    return -1;
}

QString LastFolder() { return appSettings().strLastStatisticDir; }

void RememberFolder(const QString& path) { appSettings().strLastStatisticDir = fkt_FileGetFolderPart(path); }

/// The report of a run-time failure before the file dialog.
void ReportFailure(const char* procName, const RuntimeError& e)
{
    sub_SerialShowError(FormatTrappedError(QString::fromLatin1(procName), e.description), e.number, 0);
}

/// The statistic file the user names in the dialog that `prepare` sets up (false: nothing to ask);
/// its folder becomes the last statistics folder. A run-time failure before the dialog is reported
/// under procName. Empty when there is nothing to ask, the dialog was cancelled or it failed.
QString AskFile(const char* procName, const std::function<bool(FileDialogRequest&)>& prepare)
{
    FileDialogRequest request;
    try {
        if (!prepare(request))
            return {};
        request.filter = T(7576);
    } catch (const RuntimeError& e) {
        ReportFailure(procName, e);
        return {};
    }
    const QString file = uiServices().fileDialog(request);
    if (!file.isEmpty())
        RememberFolder(file);
    return file;
}

void WriteKey(const QString& file, const QString& section, const QString& key, const QString& value)
{
    fkt_SystemWritePrivateProfileString(section, key, value, file);
}

void WriteFile(const QString& file)
{
    // The new text is built whole in memory and takes the old file's place in one step: a save
    // that fails on the way leaves the old file as it was.
    IniWriteBatch batch(file, IniWriteBatch::Replace);
    const StatisticTable& table = statisticTable();
    const QString common = QStringLiteral("COMMON");
    WriteKey(file, common, QStringLiteral("SERN"), table.labSERN);
    WriteKey(file, common, QStringLiteral("STAN"), table.labSTAN);
    WriteKey(file, common, QStringLiteral("INFO"), table.labINFO);
    WriteKey(file, common, QStringLiteral("DATE"), table.labDate);
    WriteKey(file, common, QStringLiteral("PROGRAM_VERSION"), ProgramVersionText());
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QStringList& row = table.rows.at(r);
        const QString section = QStringLiteral("PROGRAM%1").arg(r);
        const auto numeric = [&](int column) { return fkt_FormatFilterOnlyNumericValue(row.value(column)); };
        WriteKey(file, section, QStringLiteral("PNAM"), row.value(1));
        WriteKey(file, section, QStringLiteral("MERG"), row.value(3) + QLatin1Char(',') + row.value(4));
        WriteKey(file, section, QStringLiteral("FSTX"),
                 fkt_FormatFilterOnlyNumericValue(row.value(5) + QLatin1Char(',') + row.value(6) + QLatin1Char(',')
                                                  + row.value(7)));
        WriteKey(file, section, QStringLiteral("HSTX"), numeric(8));
        WriteKey(file, section, QStringLiteral("TSTX"), numeric(9));
        WriteKey(file, section, QStringLiteral("RBDX"), numeric(10));
        WriteKey(file, section, QStringLiteral("BPDX"), numeric(11));
    }
    if (fkt_ToolsSetChecksumEntry(file) != -1)
        RaiseRuntimeError(kErrInvalidCall, QStringLiteral("the checksum could not be written"));
    if (!batch.commit())
        RaiseFileWriteError(file);
}

QString ReadValue(const QString& file, const QString& section, const QString& key, const QString& defaultValue)
{
    QString value;
    fkt_SystemGetPrivateProfileString(section, key, defaultValue, value, kStatisticValueLength, file);
    return value;
}

constexpr int kTextNoStatisticPrograms = 9582;  ///< "It holds none of the sections [PROGRAM0] to [PROGRAM7] ..."
constexpr int kTextStatisticIncomplete = 9584;  ///< "The file '%%' is incomplete: it lacks %%. ..."
constexpr int kTextNoNumberInRange = 9856;      ///< "The key %% holds %%, which is no number from %% to %%."
constexpr int kTextChecksumInvalid = 9940;      ///< "The statistic file '%%' contains an invalid check sum …"
constexpr int kTextChecksumNone = 9941;         ///< "The statistic file '%%' contains no check sum …"
/// What the message of an incomplete file names at most.
constexpr int kLackingShown = 8;

/// Checks a statistic file before anything of it is used: NUL characters, none of the program
/// sections, a counter or share that is no number are faults in `check`; the programs and keys that
/// a statistic file holds and this one lacks go to `lacking` (they are shown as 0).
void CheckFile(const QString& file, FileCheck& check, QStringList& lacking)
{
    // Only a regular file is read (a pipe in its place never blocks the window), and one that holds
    // NUL characters is damaged.
    QByteArray bytes;
    if (!check.readWhole(&bytes))
        return;
    const std::shared_ptr<const IniDocument> doc = IniEngine::instance().document(file);
    bool anyProgram = false;
    for (int n = 0; n < kStatisticPrograms; ++n) {
        const QString section = QStringLiteral("PROGRAM%1").arg(n);
        if (!doc || !doc->hasSection(section.toLatin1())) {
            lacking << QLatin1Char('[') + section + QLatin1Char(']');
            continue;
        }
        anyProgram = true;
        for (const char* key : {"PNAM", "MERG", "FSTX", "HSTX", "TSTX", "RBDX", "BPDX"}) {
            QByteArray raw;
            const QString name = QLatin1String(key);
            if (!doc->value(section.toLatin1(), key, &raw)) {
                if (name == QLatin1String("PNAM") || name == QLatin1String("MERG") || name == QLatin1String("FSTX"))
                    lacking << FileKeyName(section, name);
                continue;
            }
            if (name == QLatin1String("PNAM"))
                continue;
            const QString value = FromAnsi(raw);
            const bool optional = name != QLatin1String("MERG") && name != QLatin1String("FSTX");
            if (optional && value.trimmed().isEmpty())
                continue;  // a share the instrument did not give: its column stays hidden
            // Only numbers the reading shows as they stand: the counters are whole numbers, and no
            // value holds an exponent (the reading would show "1e3" as 13).
            const bool counters = name == QLatin1String("MERG");
            for (const QString& field : value.split(QLatin1Char(','))) {
                if (counters && !FileWholeNumber(field, 0, INT64_MAX / 10)) {
                    check.fail(TextWith(kTextNoWholeNumber, FileKeyName(section, name), FileValueShown(value),
                                        QStringLiteral("0"), QString::number(INT64_MAX / 10)));
                    return;
                }
                double share = 0;
                if (!FileNumber(field, &share) || field.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
                    check.fail(TextWith(kTextNoNumber, FileKeyName(section, name), FileValueShown(value)));
                    return;
                }
                // A share is a percentage of the pieces: none lies outside 0 to 100.
                if (!counters && (share < 0 || share > 100)) {
                    check.fail(TextWith(kTextNoNumberInRange, FileKeyName(section, name), FileValueShown(value),
                                        QStringLiteral("0"), QStringLiteral("100")));
                    return;
                }
            }
        }
    }
    if (!anyProgram)
        check.fail(fkt_SystemGetText(kTextNoStatisticPrograms));
}

void ReadFile(const QString& file)
{
    StatisticTable& table = statisticTable();
    const QString common = QStringLiteral("COMMON");
    table.labSERN = ReadValue(file, common, QStringLiteral("SERN"), {});
    table.labSTAN = ReadValue(file, common, QStringLiteral("STAN"), {});
    table.labDate = ReadValue(file, common, QStringLiteral("DATE"), {});
    for (int n = 0; n < kStatisticPrograms; ++n) {
        const QString section = QStringLiteral("PROGRAM%1").arg(n);
        QStringList row(kStatisticColumns);
        row[1] = ReadValue(file, section, QStringLiteral("PNAM"), QStringLiteral("Program %1").arg(n));
        row[2] = QString::number(n);
        SplitCounters(ReadValue(file, section, QStringLiteral("MERG"), QStringLiteral("0,0")), row[3], row[4]);
        QString w1, w2, w3;
        SplitShares(ReadValue(file, section, QStringLiteral("FSTX"), QStringLiteral("0,0,0")), w1, w2, w3);
        row[5] = Percent(w1);
        row[6] = Percent(w2);
        row[7] = Percent(w3);
        const QString keys[4] = {QStringLiteral("HSTX"), QStringLiteral("TSTX"), QStringLiteral("RBDX"),
                                 QStringLiteral("BPDX")};
        QString values[4];
        for (int k = 0; k < 4; ++k) {
            values[k] = ReadValue(file, section, keys[k], {});
            if (!values[k].isEmpty())
                row[8 + k] = Percent(values[k]);
        }
        if (n == 0)
            BuildColumns(table, !values[0].isEmpty(), !values[1].isEmpty(), !values[2].isEmpty(), !values[3].isEmpty());
        table.rows.append(row);
    }
}

}  // namespace

StatisticTable& statisticTable()
{
    static StatisticTable table;
    return table;
}

void resetStatisticTable() { statisticTable() = StatisticTable{}; }

void SetStatisticFormHooks(StatisticFormHooks h) { hooks() = std::move(h); }

QString StatisticCounterText(const QString& field)
{
    bool whole = false;
    const qlonglong value = field.toLongLong(&whole);
    if (whole)
        return QString::number(value);
    bool invalid = false;
    return SngToLocaleStr(AnswerFieldToSingle(field, &invalid));
}

QString StatisticDefaultFileName(const QString& serialNumber)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral("__")
        + T(7575) + QLatin1Char(' ') + serialNumber + QStringLiteral(".stk");
}

int16_t fkt_StatisticReadDevices()
{
    if (fkt_SerialInitInterface(2, -1) != 1)
        return 0;
    int16_t slot = fkt_DataGetSelectedDeviceIndex(true);
    if (slot < 0)
        return 0;
    commContext().intCurrentDevice = slot;
    if (fkt_ToolsIsDeviceVersionValid(kStatisticMinFirmware, slot) != -1) {
        QString text = T(4865);
        uiServices().msgBox(fkt_FormatInsertParam(text, appPaths().strDeviceKind), vbExclamation, T(4866));
        return 0;
    }
    BusyForm busy;
    try {
        return ReadSequence(slot);
    } catch (const ReadAborted&) {
        return 0;
    } catch (const RuntimeError&) {
        return 0;  // ends the reading like a failed exchange, without a message
    } catch (const std::exception&) {
        return 0;
    }
}

int16_t fkt_StatisticSaveStatistic()
{
    const QString file = AskFile("fkt_StatisticSaveStatistic", [](FileDialogRequest& request) {
        const StatisticTable& table = statisticTable();
        if (table.rows.size() < kStatisticPrograms || table.headers.size() < 7) {
            uiServices().msgBox(T(4820), vbExclamation, T(4821));
            return false;
        }
        fkt_FileCreatePath(LastFolder(), 0);
        request.save = true;
        request.title = T(7404);
        request.folder = LastFolder();
        request.fileName = StatisticDefaultFileName(deviceList().slot(commContext().intCurrentDevice).strSerialNo);
        request.defaultSuffix = QStringLiteral("stk");
        request.confirmOverwrite = true;
        return true;
    });
    if (file.isEmpty())
        return 0;
    {
        BusyForm busy;
        const bool written = TrapErrors("fkt_StatisticSaveStatistic", false, [&] {
            WriteFile(file);
            return true;
        }, SilentTrap());
        if (!written)
            return 0;
    }
    uiServices().msgBox(T(4822), vbInformation, T(4823));
    return -1;
}

int16_t fkt_StatisticLoadStatistic()
{
    const QString file = AskFile("fkt_StatisticLoadStatistic", [](FileDialogRequest& request) {
        QString folder = LastFolder();
        if (fkt_FileFolderExists(folder) == 0 && fkt_FileCreatePath(folder, 0) == 0 && fkt_FileFolderExists(folder) == 0)
            folder = QStringLiteral("Statistic/");
        request.title = T(7418);
        request.folder = folder;
        return true;
    });
    if (file.isEmpty())
        return 0;
    BusyForm busy;
    return TrapErrors("fkt_StatisticLoadStatistic", int16_t{0}, [&]() -> int16_t {
        // A file that is no statistic file or holds a value that is no number is refused by name
        // before anything of it is shown; the table keeps what it showed.
        FileCheck check(file);
        QStringList lacking;
        CheckFile(file, check, lacking);
        if (!check.ok()) {
            uiServices().msgBox(check.message(), vbExclamation, T(kTextStatisticLoad));
            return int16_t{0};
        }
        StatisticTable& table = statisticTable();
        table.labFileName = file;
        // Only a matching checksum counts as intact; a stored value that is no number or a checksum
        // that cannot be computed is shown as a changed file.
        switch (fkt_ToolsControlChecksumOK(file)) {
        case kChecksumValid:
            table.labChecksum = T(4841);
            break;
        case kChecksumMissing:
            uiServices().msgBox(TextWith(kTextChecksumNone, QDir::toNativeSeparators(file)), vbExclamation, T(4825));
            table.labChecksum = T(4839);
            break;
        default:
            uiServices().msgBox(TextWith(kTextChecksumInvalid, QDir::toNativeSeparators(file)), vbExclamation, T(4825));
            table.labChecksum = T(4840);
            break;
        }
        ReadFile(file);
        TableChanged();
        if (!lacking.isEmpty()) {
            QStringList shown = lacking.mid(0, kLackingShown);
            if (lacking.size() > kLackingShown)
                shown << QStringLiteral("...");
            uiServices().msgBox(TextWith(kTextStatisticIncomplete, QDir::toNativeSeparators(file),
                                         shown.join(QStringLiteral(", "))),
                                vbExclamation, T(kTextStatisticLoad));
        }
        return -1;
    }, SilentTrap());
}

void sub_StatisticShow() { uiServices().showModalForm(QStringLiteral("frmStatistic"), {}); }

}  // namespace tormelle
