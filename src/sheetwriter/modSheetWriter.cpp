/*
 * Exports one protocol file as one row of a workbook on disk. The settings are read first, since
 * they set the language for the texts and may supply the folder; then the protocol is loaded and
 * checked, and numbered workbook names are tried in turn. Each attempt either extends an existing
 * store or builds a new one in an empty file. Its outcome decides whether the loop ends with
 * success, ends with an error or moves on to the next name.
 */
#include "sheetwriter/modSheetWriter.h"

#include "platform/PlatformFiles.h"
#include "platform/PlatformLockedFile.h"
#include "sheetwriter/CCompoundFile.h"
#include "sheetwriter/modSheetProtocol.h"
#include "sheetwriter/modSheetRecords.h"
#include "sheetwriter/modSheetTexts.h"
#include "toolbox/modCodec.h"
#include "toolbox/modFileNames.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <ctime>
#include <memory>

namespace tormelle {

namespace {

// Settings texts are cut to one less than this, 512 characters.
constexpr int kStoreBuffer = 513;

// The store's bytes through the held workbook file.
class LockedFileIo : public CompoundIo {
public:
    // Keeps only a reference, so the file must outlive this object. TryWorkbook declares file, io
    // and store in that order, and they are destroyed in reverse.
    explicit LockedFileIo(PlatformLockedFile& file) : file_(file) {}
    int64_t size() const override { return file_.size(); }
    int64_t readAt(int64_t pos, char* data, int64_t len) const override { return file_.readAt(pos, data, len); }
    bool writeAt(int64_t pos, const char* data, int64_t len) override { return file_.writeAt(pos, data, len); }
    bool resize(int64_t size) override { return file_.resize(size); }
    bool sync() override { return file_.sync(); }

private:
    PlatformLockedFile& file_;
};

// A bare workbook begins with a BOF record (09 08, or 09 02 of older versions).
bool LooksLikeBof(const char* bytes, int64_t got)
{
    // The length test comes first: after a short or failed read the caller's buffer may hold
    // uninitialised bytes.
    return got >= 2 && uint8_t(bytes[0]) == 0x09 && (uint8_t(bytes[1]) == 0x02 || uint8_t(bytes[1]) == 0x08);
}

QByteArray TodayText()
{
    // Today's local date from Qt (which knows each system's local time), in the text table's format.
    const QDate today = QDate::currentDate();
    // The tm fields count differently from QDate: years from 1900, months and days of the year
    // from 0, and Sunday as 0 where Qt has 7. A Sunday in March gives tm_mon 2 and tm_wday 7 % 7 =
    // 0.
    std::tm local{};
    local.tm_year = today.year() - 1900;
    local.tm_mon = today.month() - 1;
    local.tm_mday = today.day();
    local.tm_wday = today.dayOfWeek() % 7;
    local.tm_yday = today.dayOfYear() - 1;
    local.tm_isdst = -1;
    char text[128];
    // strftime returns 0 when the text does not fit, and the buffer is then unspecified; building
    // the array from the returned length gives an empty date in that case.
    const size_t n = std::strftime(text, sizeof text, SheetGetText(1037).constData(), &local);
    return QByteArray(text, qsizetype(n));
}

// kNext means this name cannot take the row and another may; kFailed ends the whole export.
enum class Attempt { kWritten, kNext, kFailed };

Attempt TryWorkbook(const QString& path, const SheetProtocol& protocol)
{
    PlatformLockedFile file;
    const PlatformLockedFile::OpenResult opened = file.open(path);
    if (opened == PlatformLockedFile::kFailed)
        return Attempt::kNext;
    LockedFileIo io(file);
    const int64_t size = file.size();
    if (size < 0)
        return Attempt::kNext;
    if (size > 0) {
        char head[4];
        // The second read reuses head, which works because || finishes the first test before
        // starting the second. A BOF at byte 512, directly behind a 512-byte header, rules the
        // file out just like one at byte 0.
        if (LooksLikeBof(head, file.readAt(0, head, 4)) || LooksLikeBof(head, file.readAt(512, head, 4)))
            return Attempt::kNext;
        CCompoundFile store(io);
        const CCompoundFile::Status status = store.open();
        // Only an I/O error stops the export. Any other status but kOk means the content is not a
        // usable store, so the file stays as it is and the next name gets its turn.
        if (status == CCompoundFile::kIoError)
            return Attempt::kFailed;
        if (status != CCompoundFile::kOk)
            return Attempt::kNext;
        switch (SheetAppendRow(store, protocol)) {
        case SheetAppendResult::kWritten:
            return Attempt::kWritten;
        case SheetAppendResult::kSkipped:
            return Attempt::kNext;
        case SheetAppendResult::kFailed:
            return Attempt::kFailed;
        }
        return Attempt::kFailed;
    }
    // Reached for a file just created and also for one that already existed with no bytes in it.
    CCompoundFile store(io);
    const QByteArray book = SheetNewBookStream(protocol, TodayText());
    int entry = -1;
    // If create fails, entry stays -1 and the condition below skips both write and commit.
    if (store.create() == CCompoundFile::kOk)
        entry = store.createStream(QStringLiteral("Book"));
    if (entry >= 0 && store.write(entry, 0, book.constData(), book.size()) && store.commit())
        return Attempt::kWritten;
    // Only a file this call created is removed; an empty one that was there before stays. It is
    // closed first because Windows can refuse to delete a file that is still open.
    if (opened == PlatformLockedFile::kCreated) {
        file.close();
        QFile::remove(path);  // leave no empty file behind
    }
    return Attempt::kFailed;
}

QString StoreText(const QVariant& v)
{
    // QSettings reads an unquoted comma in an INI value as a list separator, so a folder named
    // "a,b" arrives as two strings. Joining them restores the name, where toString would give an
    // empty text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

}  // namespace

void SheetReadStore(QString* dataFolder)
{
    // The program's store: the registry on Windows, its settings file in the user's configuration
    // folder elsewhere (the same organisation and application names as the program's). Only a regular
    // file is read: what else stands at its name (a pipe would hold the sheet for good) holds no value,
    // as the program itself reads it.
    const QString file = PlatformSettingsFile(QStringLiteral("Quarvel"), QStringLiteral("Tormelle4720"));
    // The folder is cleared, but the language keeps its value from before the call, as it also
    // does when the store has no language entry.
    if (!file.isEmpty() && PlatformFileProblem(file) != FileOpenProblem::None) {
        dataFolder->clear();
        return;
    }
    const std::unique_ptr<QSettings> held =
        file.isEmpty() ? std::make_unique<QSettings>(QStringLiteral("Quarvel"), QStringLiteral("Tormelle4720"))
                       : std::make_unique<QSettings>(file, QSettings::IniFormat);
    const QSettings& store = *held;
    const QVariant language = store.value(QStringLiteral("International/Language"));
    if (language.isValid()) {
        const QString text = StoreText(language).left(kStoreBuffer - 1);
        // One digit is taken as the language number, so "2" selects French; any other single
        // character selects German (0). Empty or longer text falls back to English.
        if (text.size() == 1) {
            const QChar c = text.at(0);
            sheetLanguage() = c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
        } else {
            sheetLanguage() = kSheetEnglish;
        }
    }
    const QVariant folder = store.value(QStringLiteral("Directories/Datafiles"));
    *dataFolder = folder.isValid() ? StoreText(folder).left(kStoreBuffer - 1) : QString();
}

QString SheetWorkbookFolder(const QString& outputFolder, const QString& dataFolder)
{
    if (outputFolder.size() >= 2)
        return outputFolder;
    return dataFolder + QDir::separator() + QStringLiteral("Statistic");
}

QString SheetWorkbookPath(const QString& folder, const QByteArray& programName, const QByteArray& device,
                          const QByteArray& programNo, int n)
{
    // Each part is made safe on its own, before the separators are added. With name "Door", device
    // "77" and program "5", attempt 0 gives "Door@77-5.xls" and attempt 2 "Door#2@77-5.xls".
    QString name = FileSafeNamePart(FromAnsi(programName));
    if (n > 0)
        name += QLatin1Char('#') + QString::number(n);
    name += QLatin1Char('@') + FileSafeNamePart(FromAnsi(device)) + QLatin1Char('-')
            + FileSafeNamePart(FromAnsi(programNo)) + QStringLiteral(".xls");
    return folder + QDir::separator() + name;
}

int32_t SheetExport(const QByteArray& dataFile, const QByteArray& outputFolder)
{
    QString dataFolder;
    SheetReadStore(&dataFolder);
    SheetProtocol protocol;
    if (!protocol.load(QFile::decodeName(dataFile)))
        return kSheetStoreFailed;
    // A file without program number is no cycle protocol (empty, foreign, cut before it): no row.
    if (protocol.value("BASIC", "ProgramNo", 3).trimmed().isEmpty())
        return kSheetStoreFailed;
    // The length is tested twice, here in bytes and in SheetWorkbookFolder in characters. A single
    // accented letter in UTF-8 passes here with two bytes, but fails there and leads to the data
    // folder.
    const QString folder = SheetWorkbookFolder(outputFolder.size() >= 2 ? QFile::decodeName(outputFolder) : QString(),
                                               dataFolder);
    const QByteArray programNo = protocol.value("BASIC", "ProgramNo", 3);
    const QByteArray programName = protocol.value("BASIC", "ProgramName", 13);
    const QByteArray device = protocol.value("BASIC", "Device", 11);
    // Attempts 0 to 1000 make 1001 names. The search starts at 0 on every export, so the row goes
    // into the first workbook that can take it, and full ones are tried again each time.
    for (int n = 0; n <= kSheetMaxAttempt; ++n) {
        switch (TryWorkbook(SheetWorkbookPath(folder, programName, device, programNo, n), protocol)) {
        case Attempt::kWritten:
            return kSheetWritten;
        case Attempt::kFailed:
            return kSheetStoreFailed;
        case Attempt::kNext:
            break;
        }
    }
    return kSheetNoName;
}

}  // namespace tormelle
