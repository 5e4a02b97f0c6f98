#include "settings/modChecksum.h"

#include "settings/modIniEngine.h"
#include "settings/modIniFile.h"
#include "settings/modProfile.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <array>

namespace tormelle {

namespace {

constexpr std::array<uint16_t, 256> MakeCrcTable()
{
    std::array<uint16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
        t[i] = crc;
    }
    return t;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

constexpr qint64 kOldFormMaxFileBytes = 32000;
constexpr int kOldFormSectionBuffer = 10000;
const QString kSection32 = QStringLiteral("SECURITY32");
const QString kSectionOld = QStringLiteral("SECURITY");
const QString kValueKey = QStringLiteral("Value");

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        RaiseRuntimeError(kErrFileNotFound, RuntimeErrorDescription(kErrFileNotFound) + QStringLiteral(": ") + path);
    return file.readAll();
}

// The older form covers every section but "SECURITY" as the system's section reader handed it
// over: the section's lines, each ended by NUL, a closing NUL, the rest of a buffer of 10000
// characters left blank; the NULs are then removed.
int32_t OldFormChecksum(const QString& path)
{
    const QByteArray bytes = ReadBytes(path);
    const IniDocument doc = IniDocument::fromBytes(bytes);
    const QString names = fkt_FileGetSectionsFromBuffer(FromAnsi(bytes));
    QByteArray covered;
    for (const QString& rawName : names.split(QChar(0), Qt::SkipEmptyParts)) {
        const QString name = QString(rawName).remove(QChar(0));
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        if (name == kSectionOld)
            continue;
        QByteArray buffer;
        for (const QByteArray& entry : doc.sectionEntries(ToAnsi(name)))
            buffer += entry + '\0';
        buffer += '\0';
        if (buffer.size() > kOldFormSectionBuffer)
            buffer.truncate(kOldFormSectionBuffer);
        buffer.append(kOldFormSectionBuffer - buffer.size(), ' ');
        buffer.removeIf([](char c) { return c == '\0'; });
        covered += buffer;
    }
    return ChecksumCrc16(covered);
}

}  // namespace

int32_t ChecksumCrc16(const QByteArray& bytes)
{
    uint16_t crc = 0;
    for (char c : bytes)
        crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ static_cast<unsigned char>(c)) & 0xFF]);
    return crc;
}

int32_t fkt_ToolsCRC32(const QString& text)
{
    return TrapErrors<int32_t>("fkt_ToolsCRC32", 0, [&] { return ChecksumCrc16(ToAnsi(text)); });
}

QByteArray ChecksumCoveredBytes(const QByteArray& fileBytes)
{
    // One pass over the file: NULs and blanks go, then CR LF pairs of what is left (a lone CR or LF
    // stays; a CR and an LF that only blanks kept apart form a pair too).
    QByteArray out(fileBytes.size(), Qt::Uninitialized);
    char* o = out.data();
    char* const begin = o;
    char previous = '\0';
    for (const char c : fileBytes) {
        if (c == '\0' || c == ' ')
            continue;
        if (c == '\n' && previous == '\r') {
            --o;  // the CR before it goes with it
            previous = '\0';
            continue;
        }
        *o++ = c;
        previous = c;
    }
    out.truncate(o - begin);
    const qsizetype cut = out.indexOf("[SECURITY32]");
    if (cut >= 0)
        out.truncate(cut);
    return out;
}

namespace {

// The calculation without a trap: a file that cannot be read raises error 53.
int32_t CalculateFileChecksum(const QString& path, int16_t& form, int16_t detectOldForm)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        RaiseRuntimeError(kErrFileNotFound, RuntimeErrorDescription(kErrFileNotFound) + QStringLiteral(": ") + path);
    const qint64 length = info.size();
    form = -1;
    if (detectOldForm == -1) {
        QString stored;
        fkt_SystemGetPrivateProfileString(kSectionOld, kValueKey, QString(), stored, 50, path);
        if (!stored.isEmpty()) {
            form = 0;
            if (length > kOldFormMaxFileBytes)
                return -1;
            return OldFormChecksum(path);
        }
    }
    return ChecksumCrc16(ChecksumCoveredBytes(ReadBytes(path)));
}

}  // namespace

int32_t fkt_ToolsCalculateFileChecksum(const QString& path, int16_t& form, int16_t detectOldForm)
{
    return TrapErrors<int32_t>("fkt_ToolsCalculateFileChecksum", 0,
                               [&] { return CalculateFileChecksum(path, form, detectOldForm); });
}

int16_t fkt_ToolsSetChecksumEntry(const QString& path)
{
    return TrapErrors<int16_t>("fkt_ToolsSetChecksumEntry", 0, [&]() -> int16_t {
        // A file that cannot be read gets no checksum: its error is reported here and nothing is
        // written (a made-up value would pass as valid later).
        // Inside a write batch on the file the entry goes into the batch's text: it covers that text.
        int16_t form = -1;
        const auto pending = IniEngine::instance().batchDocument(path);
        const int32_t checksum =
            pending ? ChecksumCrc16(ChecksumCoveredBytes(pending->toBytes())) : CalculateFileChecksum(path, form, 0);
        if (checksum < 0)
            return 0;
        QString value = QString::number(checksum);
        const int32_t result = fkt_SystemWritePrivateProfileString(0, kSection32, kValueKey, value, path, -1);
        return result > 0 ? int16_t(-1) : int16_t(0);
    });
}

uint8_t fkt_ToolsControlChecksumOK(const QString& path)
{
    uint8_t verdict = kChecksumNotNumber;
    TrapErrorsVoid("fkt_ToolsControlChecksumOK", [&] {
        int16_t form = -1;
        const int32_t checksum = fkt_ToolsCalculateFileChecksum(path, form, -1);
        if (checksum == -1) {
            verdict = kChecksumNotComputable;
            return;
        }
        QString stored;
        fkt_SystemGetPrivateProfileString(form == -1 ? kSection32 : kSectionOld, kValueKey, QString(), stored, 20, path);
        if (stored.isEmpty()) {
            verdict = kChecksumMissing;
            return;
        }
        if (IsNumeric(stored))
            verdict = CLng(stored) == checksum ? kChecksumValid : kChecksumChanged;
    });
    return verdict;
}

QString ChecksumVerdictText(uint8_t verdict)
{
    switch (verdict) {
    case kChecksumValid: return fkt_SystemGetText(3525);
    case kChecksumChanged: return fkt_SystemGetText(3524);
    case kChecksumMissing: return fkt_SystemGetText(3523);
    case kChecksumNotComputable: return QStringLiteral("???");
    default: return {};
    }
}

}  // namespace tormelle
