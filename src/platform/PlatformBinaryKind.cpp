/*
 * Tells programs from libraries by the first bytes of a file. The magic at the start picks the ELF
 * or the PE reader; the PE answer comes from those bytes alone, while ELF may need a second read
 * for the program header table. Whatever cannot be read in full ends as kOther.
 */
#include "platform/PlatformBinaryKind.h"

#include <QFile>
#include <cstdint>

namespace tormelle {

namespace {

constexpr qint64 kHeadBytes = 4096;
constexpr uint16_t kElfTypeExec = 2;
constexpr uint16_t kElfTypeDyn = 3;
constexpr uint32_t kElfProgramInterpreter = 3;
constexpr uint16_t kPeDllFlag = 0x2000;

// Clears *ok on a read outside b but never sets it, so a caller starts it at true and can check
// several reads at once.
uint64_t ReadUnsigned(const QByteArray& b, qint64 at, int size, bool bigEndian, bool* ok)
{
    if (at < 0 || at + size > b.size()) {
        *ok = false;
        return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
        // Takes the most significant byte first: the little-endian bytes 03 00 are read from the
        // back and give 3.
        const auto byte = static_cast<uint8_t>(b[at + (bigEndian ? i : size - 1 - i)]);
        v = (v << 8) | byte;
    }
    return v;
}

PlatformBinaryKind ElfKind(QFile& file, const QByteArray& head)
{
    const bool wide = head.size() > 4 && head[4] == 2;
    const bool bigEndian = head.size() > 5 && head[5] == 2;
    bool ok = true;
    const auto type = static_cast<uint16_t>(ReadUnsigned(head, 16, 2, bigEndian, &ok));
    if (!ok)
        return PlatformBinaryKind::kOther;
    if (type == kElfTypeExec)
        return PlatformBinaryKind::kProgram;
    if (type != kElfTypeDyn)
        return PlatformBinaryKind::kOther;
    // The 64-bit form has wider address fields, which moves the later ones: the table's offset
    // stands at 32 instead of 28.
    const uint64_t tableAt = ReadUnsigned(head, wide ? 32 : 28, wide ? 8 : 4, bigEndian, &ok);
    const uint64_t entrySize = ReadUnsigned(head, wide ? 54 : 42, 2, bigEndian, &ok);
    const uint64_t entries = ReadUnsigned(head, wide ? 56 : 44, 2, bigEndian, &ok);
    // An entry needs at least 4 bytes, as its type is read from there below.
    if (!ok || entrySize < 4 || tableAt > static_cast<uint64_t>(file.size()))
        return PlatformBinaryKind::kOther;
    if (!file.seek(static_cast<qint64>(tableAt)))
        return PlatformBinaryKind::kOther;
    // Both factors come from 16-bit fields, so the product stays below 2^32: 13 entries of 56
    // bytes make 728.
    const QByteArray table = file.read(static_cast<qint64>(entrySize * entries));
    if (static_cast<uint64_t>(table.size()) != entrySize * entries)
        return PlatformBinaryKind::kOther;  // cut short
    for (uint64_t e = 0; e < entries; ++e) {
        if (ReadUnsigned(table, static_cast<qint64>(e * entrySize), 4, bigEndian, &ok) == kElfProgramInterpreter)
            return PlatformBinaryKind::kProgram;
    }
    return PlatformBinaryKind::kLibrary;
}

PlatformBinaryKind PeKind(const QByteArray& head)
{
    bool ok = true;
    const auto at = static_cast<qint64>(ReadUnsigned(head, 0x3C, 4, false, &ok));
    // The 24 bytes are the signature (4) and the COFF header (20), whose last two bytes hold the
    // flags. A header that lies beyond the bytes read gives kOther.
    if (!ok || at + 24 > head.size() || head.mid(at, 4) != QByteArray("PE\0\0", 4))
        return PlatformBinaryKind::kOther;
    const auto characteristics = static_cast<uint16_t>(ReadUnsigned(head, at + 4 + 18, 2, false, &ok));
    if (!ok)
        return PlatformBinaryKind::kOther;
    return (characteristics & kPeDllFlag) != 0 ? PlatformBinaryKind::kLibrary : PlatformBinaryKind::kProgram;
}

}  // namespace

PlatformBinaryKind PlatformBinaryKindOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return PlatformBinaryKind::kOther;
    const QByteArray head = file.read(kHeadBytes);
    if (head.startsWith("\x7F" "ELF"))
        return ElfKind(file, head);
    if (head.startsWith("MZ"))
        return PeKind(head);
    return PlatformBinaryKind::kOther;
}

}  // namespace tormelle
