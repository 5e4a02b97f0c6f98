#include "settings/modChecksum.h"

#include "settings/modIniEngine.h"
#include "settings/modIniFile.h"
#include "settings/modProfile.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tormelle {

namespace {

/// The CRC's byte tables: entry [k][b] is what byte b followed by k zero bytes leaves in a register that
/// started at zero. Table 0 is the usual one; the others let eight bytes go in one step (the register
/// enters as if added to the first two of them, the CRC being linear).
struct CrcTables {
    uint16_t byte[8][256];
    constexpr CrcTables() : byte()
    {
        for (int i = 0; i < 256; ++i) {
            uint16_t crc = static_cast<uint16_t>(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
            byte[0][i] = crc;
        }
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i) {
                const uint16_t before = byte[k - 1][i];
                byte[k][i] = static_cast<uint16_t>((before << 8) ^ byte[0][before >> 8]);
            }
    }
};
constexpr CrcTables kCrc;

constexpr int kOldFormSectionBuffer = 10000;
const QString kSection32 = QStringLiteral("SECURITY32");
const QString kSectionOld = QStringLiteral("SECURITY");
const QString kValueKey = QStringLiteral("Value");

/// The file's bytes, read only when it is a regular file: a missing one raises error 53, anything
/// else that stands in its place error 75 with what it is.
QByteArray ReadBytes(const QString& path)
{
    QByteArray bytes;
    std::error_code error;
    const FileOpenProblem problem = PlatformReadRegularFile(path, &bytes, &error);
    if (problem == FileOpenProblem::Missing)
        RaiseRuntimeError(kErrFileNotFound, RuntimeErrorDescription(kErrFileNotFound) + QStringLiteral(": ") + path);
    if (problem != FileOpenProblem::None)
        RaiseRuntimeError(kErrPathFileAccess, RuntimeErrorDescription(kErrPathFileAccess) + QStringLiteral(": ") + path
                                                  + QLatin1Char(' ') + fkt_FileOpenProblemText(problem, error));
    return bytes;
}

// The older form covers every section but "SECURITY" as the system's section reader handed it
// over: the section's lines, each ended by NUL, a closing NUL, the rest of a buffer of 10000
// characters left blank; the NULs are then removed.
int32_t OldFormChecksum(const QString& path) { return ChecksumOldFormOfBytes(ReadBytes(path)); }

}  // namespace

int32_t ChecksumOldFormOfBytes(const QByteArray& bytes)
{
    const IniDocument doc = IniDocument::fromBytes(bytes);
    const QString names = fkt_FileGetSectionsFromBuffer(FromAnsi(bytes));
    QByteArray covered;
    for (const QString& rawName : names.split(QChar(0), Qt::SkipEmptyParts)) {
        const QString name = QString(rawName).remove(QChar(0));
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

int32_t ChecksumCrc16(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const unsigned char* const end = p + bytes.size();
    uint32_t crc = 0;
    for (; end - p >= 8; p += 8) {
        crc = static_cast<uint32_t>(kCrc.byte[7][p[0] ^ (crc >> 8)] ^ kCrc.byte[6][p[1] ^ (crc & 0xFF)]
                                    ^ kCrc.byte[5][p[2]] ^ kCrc.byte[4][p[3]] ^ kCrc.byte[3][p[4]]
                                    ^ kCrc.byte[2][p[5]] ^ kCrc.byte[1][p[6]] ^ kCrc.byte[0][p[7]]);
    }
    for (; p < end; ++p)
        crc = ((crc << 8) ^ kCrc.byte[0][(crc >> 8) ^ *p]) & 0xFFFF;
    return static_cast<int32_t>(crc);
}

int32_t fkt_ToolsCRC32(const QString& text)
{
    return TrapErrors<int32_t>("fkt_ToolsCRC32", 0, [&] { return ChecksumCrc16(ToAnsi(text)); });
}

namespace {

/// The file's text with NULs, blanks and CR LF pairs removed, and where its checksum section begins
/// in it (its size when there is none).
struct ProcessedText {
    QByteArray text;
    qsizetype cut = 0;
};

ProcessedText Processed(const QByteArray& fileBytes)
{
    // One pass over the file: NULs and blanks go, then CR LF pairs of what is left (a lone CR or LF
    // stays; a CR and an LF that only blanks kept apart form a pair too).
    const qsizetype size = fileBytes.size();
    const char* const in = fileBytes.constData();
    QByteArray out(size, Qt::Uninitialized);
    char* o = out.data();
    char* const begin = o;
    char previous = '\0';
    const auto take = [&](char c) {
        if (c == '\0' || c == ' ')
            return;
        if (c == '\n' && previous == '\r') {
            --o;  // the CR before it goes with it
            previous = '\0';
            return;
        }
        *o++ = c;
        previous = c;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // Most of a data file is runs of sixteen bytes and more without a NUL, a blank or an LF (curve
    // lists): such a block is taken whole.
    const __m128i nul = _mm_setzero_si128();
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i lf = _mm_set1_epi8('\n');
    while (size - i >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, nul), _mm_cmpeq_epi8(block, blank)),
                                             _mm_cmpeq_epi8(block, lf));
        if (_mm_movemask_epi8(special) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), block);
            o += 16;
            i += 16;
            previous = in[i - 1];
            continue;
        }
        for (const qsizetype blockEnd = i + 16; i < blockEnd; ++i)
            take(in[i]);
    }
#endif
    for (; i < size; ++i)
        take(in[i]);
    // The text ends before its checksum section: the first "[" that begins one (looked for by "[",
    // which the long lists of a data file do not hold).
    const std::string_view covered(begin, static_cast<size_t>(o - begin));
    const size_t cut = covered.find("[SECURITY32]");
    out.truncate(o - begin);
    return {out, cut == std::string_view::npos ? out.size() : static_cast<qsizetype>(cut)};
}

/// Whether the file's bytes from its checksum section's header on hold that header and its one key
/// with nothing after the value but blanks and line ends: no section, key or text stands behind the
/// checksum, where it would not be covered. A header that only the covered text's form finds (blanks
/// or line breaks inside it) is no header of a file the program wrote.
bool NothingAfterChecksum(const QByteArray& fileBytes, bool coveredHasHeader)
{
    constexpr std::string_view kHeader("[SECURITY32]");
    constexpr std::string_view kKey("value");
    const std::string_view all(fileBytes.constData(), static_cast<size_t>(fileBytes.size()));
    const size_t at = all.find(kHeader);
    if (at == std::string_view::npos)
        return !coveredHasHeader;  // no checksum section: nothing stands after one
    std::string_view tail = all.substr(at + kHeader.size());
    const auto skip = [&tail](std::string_view set) {
        const size_t n = tail.find_first_not_of(set);
        tail.remove_prefix(n == std::string_view::npos ? tail.size() : n);
    };
    constexpr std::string_view kBlanks(" \t");
    constexpr std::string_view kBlanksAndLineEnds(" \t\r\n");
    skip(kBlanksAndLineEnds);
    if (tail.size() < kKey.size())
        return false;
    for (size_t i = 0; i < kKey.size(); ++i)
        if ((tail[i] >= 'A' && tail[i] <= 'Z' ? tail[i] + ('a' - 'A') : tail[i]) != kKey[i])
            return false;
    tail.remove_prefix(kKey.size());
    skip(kBlanks);
    if (!tail.starts_with('='))
        return false;
    const size_t lineEnd = tail.find_first_of("\r\n");
    tail.remove_prefix(lineEnd == std::string_view::npos ? tail.size() : lineEnd);
    skip(kBlanksAndLineEnds);
    return tail.empty();
}

}  // namespace

QByteArray ChecksumCoveredBytes(const QByteArray& fileBytes)
{
    ProcessedText p = Processed(fileBytes);
    p.text.truncate(p.cut);
    return p.text;
}

bool ChecksumEndsTheFile(const QByteArray& fileBytes)
{
    const ProcessedText p = Processed(fileBytes);
    return NothingAfterChecksum(fileBytes, p.cut < p.text.size());
}

namespace {

// The calculation without a trap: a file that cannot be read raises error 53 (75 for what is no
// regular file). endsFile (when given) tells whether nothing but the checksum's line stands after its
// section's header (always true for the older form, which covers every section).
int32_t CalculateFileChecksum(const QString& path, int16_t& form, int16_t detectOldForm, bool* endsFile = nullptr)
{
    const QByteArray bytes = ReadBytes(path);
    if (endsFile)
        *endsFile = true;
    form = -1;
    if (detectOldForm == -1) {
        QString stored;
        fkt_SystemGetPrivateProfileString(kSectionOld, kValueKey, QString(), stored, 50, path);
        if (!stored.isEmpty()) {
            form = 0;
            if (bytes.size() > kChecksumOldFormMostBytes)
                return -1;
            return OldFormChecksum(path);
        }
    }
    const ProcessedText p = Processed(bytes);
    if (endsFile)
        *endsFile = NothingAfterChecksum(bytes, p.cut < p.text.size());
    return ChecksumCrc16(QByteArray::fromRawData(p.text.constData(), p.cut));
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
        auto covered = [&](bool* endsFile) {
            const auto pending = IniEngine::instance().batchDocument(path);
            if (!pending)
                return CalculateFileChecksum(path, form, 0, endsFile);
            const QByteArray bytes = pending->toBytes();
            *endsFile = ChecksumEndsTheFile(bytes);
            return ChecksumCrc16(ChecksumCoveredBytes(bytes));
        };
        bool endsFile = true;
        int32_t checksum = covered(&endsFile);
        if (checksum >= 0 && !endsFile && IniEngine::instance().removeSection(path, kSection32)) {
            // Text stands behind an earlier checksum section: the section moves to the end, so that
            // the new value covers that text too (a checksum followed by text never verifies).
            checksum = covered(&endsFile);
        }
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
        bool endsFile = true;
        const int32_t checksum = TrapErrors<int32_t>("fkt_ToolsCalculateFileChecksum", 0, [&] {
            return CalculateFileChecksum(path, form, -1, &endsFile);
        });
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
        // Whatever stands after the checksum is not covered by it: such a file is not the one the
        // checksum was made for.
        if (IsNumeric(stored)) {
            verdict = CLng(stored) == checksum && endsFile ? kChecksumValid : kChecksumChanged;
            return;
        }
        // The writers end the checksum's line without a line end: text added to the file joins the
        // value ("Value=12345[A]"). A number with text behind it is such a file, changed.
        qsizetype digits = 0;
        while (digits < stored.size() && stored.at(digits).isDigit() && stored.at(digits).unicode() < 128)
            ++digits;
        if (digits > 0 && digits < stored.size())
            verdict = kChecksumChanged;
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
