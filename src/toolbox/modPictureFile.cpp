#include "toolbox/modPictureFile.h"

#include "platform/PlatformFiles.h"
#include "toolbox/modCodec.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace tormelle {

namespace {

uint32_t Le32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Le16(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

/// The bytes a bitmap's headers say it takes (its pixel rows end where its header says they begin
/// plus their size); 0 when the headers say too little to tell (the decoder judges those).
qint64 BitmapNeededBytes(const QByteArray& b)
{
    constexpr qsizetype kFileHeader = 14;
    if (b.size() < kFileHeader + 4)
        return kFileHeader + 4;
    const qint64 offset = Le32(b, 10);
    const qint64 infoSize = Le32(b, kFileHeader);
    if (b.size() < kFileHeader + qMin<qint64>(infoSize, 40))
        return kFileHeader + qMin<qint64>(infoSize, 40);
    qint64 width = 0;
    qint64 height = 0;
    qint64 bits = 0;
    uint32_t compression = 0;
    qint64 imageSize = 0;
    if (infoSize == 12) {
        width = Le16(b, 18);
        height = Le16(b, 20);
        bits = Le16(b, 24);
    } else if (infoSize >= 40) {
        width = static_cast<int32_t>(Le32(b, 18));
        height = std::llabs(static_cast<qint64>(static_cast<int32_t>(Le32(b, 22))));
        bits = Le16(b, 28);
        compression = Le32(b, 30);
        imageSize = Le32(b, 34);
    } else {
        return 0;
    }
    constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
    if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
        if (width <= 0 || bits <= 0)
            return 0;
        const qint64 stride = (width * bits + 31) / 32 * 4;
        if (height > (std::numeric_limits<qint64>::max() - offset) / stride)
            return std::numeric_limits<qint64>::max();
        return offset + stride * height;
    }
    if (compression == kRle8 || compression == kRle4)
        return offset + imageSize;
    return 0;
}

/// A picture cut short that its decoder would still show in part: a bitmap without all the rows its
/// header declares, a JPEG whose end marker does not follow its last scan, a PNG without its end.
bool CutShort(const QByteArray& b, const QByteArray& format)
{
    if (format == "bmp")
        return BitmapNeededBytes(b) > b.size();
    if (format == "jpeg" || format == "jpg") {
        const qsizetype scan = b.lastIndexOf("\xFF\xDA");
        return scan < 0 || b.lastIndexOf("\xFF\xD9") < scan;
    }
    if (format == "png")
        return !b.contains("IEND");
    return false;
}

/// A bitmap of the plainest kind (the kind the program writes its own logo in: a 40-byte info header,
/// one plane, 24 or 32 bits per pixel, uncompressed) with every row its header declares: the bitmap
/// reader takes such a file whole without fail, as its rows are only copied; its header tells all
/// there is to check, and the rows need not be decoded for it. False for any other file, which the
/// reader is asked about.
bool PlainBitmapWhole(const QByteArray& b)
{
    constexpr qsizetype kHeaders = 14 + 40;
    if (b.size() < kHeaders || !b.startsWith("BM") || Le32(b, 14) != 40 || Le16(b, 26) != 1 || Le32(b, 30) != 0)
        return false;
    const qint64 offset = Le32(b, 10);
    const qint64 width = static_cast<int32_t>(Le32(b, 18));
    const qint64 height = std::llabs(static_cast<qint64>(static_cast<int32_t>(Le32(b, 22))));
    const int bits = Le16(b, 28);
    if ((bits != 24 && bits != 32) || offset < kHeaders || width <= 0 || height <= 0 || width > 32767
        || height > 32767 || width * height > 16384LL * 16384)
        return false;
    // The picture the reader would make must be one it may make (4 bytes a pixel).
    const qint64 limit = static_cast<qint64>(QImageReader::allocationLimit()) * 1024 * 1024;
    if (limit > 0 && width * height * 4 > limit)
        return false;
    return !CutShort(b, "bmp");
}

}  // namespace

QString PictureFileProblem(const QString& path)
{
    // Only a regular file is read: a pipe in its place never blocks the start that looks at the logo.
    QByteArray bytes;
    std::error_code error;
    const FileOpenProblem problem = PlatformReadRegularFile(path, &bytes, &error);
    if (problem == FileOpenProblem::Missing)
        return {};
    if (problem != FileOpenProblem::None)
        return fkt_FileOpenProblemText(problem, error);
    if (bytes.isEmpty())
        return fkt_SystemGetText(kTextFileEmpty);
    // The program's own logo, looked at every start, is such a bitmap.
    if (PlainBitmapWhole(bytes))
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Any other whole bitmap is read by the bitmap reader alone: a reader that may guess the kind asks
    // every image format plug-in first, and so loads them all. Any other file, and a bitmap that
    // reader does not take whole, is looked at below.
    if (bytes.startsWith("BM") && !CutShort(bytes, "bmp")) {
        QImageReader bitmap(&buffer, "bmp");
        bitmap.setAutoDetectImageFormat(false);
        if (!bitmap.read().isNull())
            return {};
        buffer.seek(0);
    }
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        return fkt_SystemGetText(kTextPictureNoKind);
    if (CutShort(bytes, format))
        return fkt_SystemGetText(kTextPictureCutShort);
    if (reader.read().isNull()) {
        return reader.error() == QImageReader::UnsupportedFormatError ? fkt_SystemGetText(kTextPictureNoKind)
                                                                       : fkt_SystemGetText(kTextPictureDamaged);
    }
    return {};
}

QString PictureFileMessage(const QString& path, const QString& problem)
{
    return TextWith(kTextPictureUnreadable, QDir::toNativeSeparators(path), problem);
}

}  // namespace tormelle
