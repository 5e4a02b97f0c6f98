#pragma once
// Damaged copies of a picture, each with the sentence that says what is wrong with it: empty, text,
// garbage, a bitmap cut in its rows or in its header, a bitmap whose header claims more rows than it
// holds, a PNG and a JPEG cut short, a picture whose data is scrambled. For the tests of every path
// that shows or prints a picture file (the picture check, the report control's logo, the protocol
// bitmap of the general settings).

#include "common/TestSupport.h"
#include "toolbox/modCodec.h"
#include "toolbox/modPictureFile.h"
#include "toolbox/modText.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>

#include <vector>

namespace tormelle::test {

/// A small picture in a format ("BMP", "PNG", "JPEG"): lines on white, so a JPEG has real scan data.
inline QByteArray PictureBytes(const char* format, int width = 120, int height = 80)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        for (int y = 0; y < height; y += 5)
            painter.drawLine(0, y, width, height - y);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct DamagedPictureCase {
    const char* what;
    QByteArray bytes;
    QString problem;  ///< the sentence that says what is wrong (in the language set when made)
};

/// The damaged variants, their sentences in the language the text offset says.
inline std::vector<DamagedPictureCase> DamagedPictureCases()
{
    const QByteArray bmp = PictureBytes("BMP");
    const QByteArray png = PictureBytes("PNG");
    const QByteArray jpeg = PictureBytes("JPEG");
    const QString cut = fkt_SystemGetText(kTextPictureCutShort);
    QByteArray taller = bmp;  // a header that claims twice the rows the file holds
    taller[22] = static_cast<char>(160);
    QByteArray scrambledPng = png;
    for (qsizetype i = 40; i < scrambledPng.size() - 20; ++i)
        scrambledPng[i] = static_cast<char>(i * 7);
    return {
        {"empty", QByteArray(), fkt_SystemGetText(kTextFileEmpty)},
        {"text", QByteArray("[COMMON]\r\nno picture\r\n"), fkt_SystemGetText(kTextPictureNoKind)},
        {"garbage", QByteArray(300, '\x5A'), fkt_SystemGetText(kTextPictureNoKind)},
        {"NUL bytes", QByteArray(300, '\0'), fkt_SystemGetText(kTextPictureNoKind)},
        {"bitmap cut in its rows", bmp.left(bmp.size() / 2), cut},
        {"bitmap cut by one byte", bmp.left(bmp.size() - 1), cut},
        {"bitmap cut in its header", bmp.left(30), cut},
        {"bitmap header taller than its rows", taller, cut},
        {"PNG cut short", png.left(png.size() - 12), cut},
        {"PNG with scrambled data", scrambledPng, fkt_SystemGetText(kTextPictureDamaged)},
        {"JPEG cut in its scan", jpeg.left(jpeg.size() * 2 / 3), cut},
        {"JPEG without its end marker", jpeg.left(jpeg.size() - 2), cut},
    };
}

}  // namespace tormelle::test
