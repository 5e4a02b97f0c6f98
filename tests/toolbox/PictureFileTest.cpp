// The look at a picture file before it is shown or printed: every damaged variant is named with
// what is wrong; a whole picture of each kind, and a missing file, are no problem of the check.

#include "common/DamagedPictures.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modFile.h"
#include "toolbox/modPictureFile.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tormelle;

TEST(PictureFile, EveryDamagedVariantIsNamedWithWhatIsWrong)
{
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        for (const auto& c : test::DamagedPictureCases()) {
            const QString path = test::writeTempFile(QStringLiteral("pictures/damaged.bmp"), c.bytes);
            const QString problem = PictureFileProblem(path);
            EXPECT_EQ(problem, c.problem) << c.what << " " << offset;
            EXPECT_FALSE(problem.isEmpty()) << c.what;
            EXPECT_EQ(PictureFileMessage(path, problem),
                      TextWith(kTextPictureUnreadable, QDir::toNativeSeparators(path), c.problem)) << c.what;
        }
    }
    intTextOffset() = kTextOffsetEnglish;
    EXPECT_EQ(PictureFileMessage(QStringLiteral("/s/Custom.bmp"), fkt_SystemGetText(kTextFileEmpty)),
              QStringLiteral("The picture file '/s/Custom.bmp' cannot be read: The file is empty."));
}

TEST(PictureFile, AWholePictureOfEachKindAndAMissingFileAreNoProblem)
{
    for (const char* format : {"BMP", "PNG", "JPEG"}) {
        // A picture of another kind under a bitmap's name is whole all the same.
        const QString path = test::writeTempFile(QStringLiteral("pictures/whole.bmp"), test::PictureBytes(format));
        EXPECT_EQ(PictureFileProblem(path), QString()) << format;
        const QString odd = test::writeTempFile(QStringLiteral("pictures/odd.bmp"), test::PictureBytes(format, 7, 3));
        EXPECT_EQ(PictureFileProblem(odd), QString()) << format << " odd row width";
    }
    EXPECT_EQ(PictureFileProblem(test::tempRoot() + QStringLiteral("/pictures/none.bmp")), QString());
}

namespace {

/// Whether an image format plug-in is mapped into this process (false where that cannot be seen).
bool ImageFormatPluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

/// A whole bitmap of 5 x 3 pixels (24 bits a pixel unless told), made byte by byte (making it with
/// Qt's writer would load the plug-ins already).
QByteArray SmallBitmap(int bitsPerPixel = 24, int height = 3)
{
    constexpr int kWidth = 5, kOffset = 54;
    const int rows = std::abs(height);
    const int kStride = (kWidth * bitsPerPixel + 31) / 32 * 4;
    QByteArray b(kOffset + kStride * rows, '\0');
    const auto put = [&b](int at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<uint32_t>(b.size()), 4);
    put(10, kOffset, 4);
    put(14, 40, 4);  // the info header's size
    put(18, kWidth, 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);  // planes
    put(28, static_cast<uint32_t>(bitsPerPixel), 2);
    put(34, static_cast<uint32_t>(kStride * rows), 4);
    for (int i = kOffset; i < b.size(); ++i)
        b[i] = static_cast<char>(i * 37);
    return b;
}

}  // namespace

// The start looks at the program's own logo every time: a whole bitmap is read by the bitmap reader
// alone, without loading every image format plug-in to find out its kind. Looked at in a process of
// its own, in which no picture was read before.
TEST(PictureFile, AWholeBitmapIsCheckedWithoutLoadingTheImagePlugins)
{
    if (!QFile::exists(QStringLiteral("/proc/self/maps")))
        GTEST_SKIP() << "the mapped libraries cannot be seen here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QString path = test::writeTempFile(QStringLiteral("pictures/logo.bmp"), SmallBitmap());
            const bool before = ImageFormatPluginLoaded();
            const bool whole = PictureFileProblem(path).isEmpty();
            std::_Exit(before ? 3 : (!whole ? 2 : (ImageFormatPluginLoaded() ? 1 : 0)));
        },
        testing::ExitedWithCode(0), "");
}

// The check takes a bitmap of the plainest kind whole from its header alone; every other bitmap is
// judged as the bitmap reader judges it. Both agree with the reader on every variant.
TEST(PictureFile, ABitmapIsWholeWhereTheBitmapReaderReadsItWhole)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const auto with = [](QByteArray b, int at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return b;
    };
    const Case cases[] = {
        {"24 bits", SmallBitmap()},
        {"32 bits", SmallBitmap(32)},
        {"rows from the top", SmallBitmap(24, -3)},
        {"8 bits without a palette", SmallBitmap(8)},
        {"two planes", with(SmallBitmap(), 26, 2, 2)},
        {"no width", with(SmallBitmap(), 18, 0, 4)},
        {"rows begin inside the header", with(SmallBitmap(), 10, 20, 4)},
        {"an unknown compression", with(SmallBitmap(), 30, 9, 4)},
        {"a wider header than it holds", with(SmallBitmap(), 14, 108, 4)},
    };
    for (const Case& c : cases) {
        const QString path = test::writeTempFile(QStringLiteral("pictures/variant.bmp"), c.bytes);
        QImageReader reader(path, "bmp");
        reader.setAutoDetectImageFormat(false);
        const bool readerWhole = !reader.read().isNull() && !c.bytes.isEmpty();
        const QString problem = PictureFileProblem(path);
        if (readerWhole)
            EXPECT_EQ(problem, QString()) << c.what;
        else
            EXPECT_NE(problem, QString()) << c.what;
    }
}

TEST(PictureFile, EveryPictureTheProgramShipsIsWhole)
{
    sub_SystemInitPaths();
    QDirIterator it(appPaths().strProgramDir + QStringLiteral("/System"), {QStringLiteral("*.bmp"), QStringLiteral("*.ico")},
                    QDir::Files, QDirIterator::Subdirectories);
    int pictures = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_EQ(PictureFileProblem(path), QString()) << path.toStdString();
        ++pictures;
    }
    EXPECT_GE(pictures, 13);
}

// A folder, a pipe, a device or a link loop at a picture's name (the print-out logo, Default.bmp at
// start, the custom icon): named with what stands there, never waited on.
TEST(PictureFile, WhatIsNoRegularFileIsNamedWithWhatStandsThere)
{
    intTextOffset() = kTextOffsetEnglish;
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        const QString path = test::tempRoot() + QStringLiteral("/things/Default.bmp");
        const test::NotAFile thing(path, c.kind);
        ASSERT_TRUE(thing.made());
        EXPECT_EQ(PictureFileProblem(path), fkt_FileOpenProblemText(c.problem));
        EXPECT_FALSE(thing.readerWaited());
    }
}
