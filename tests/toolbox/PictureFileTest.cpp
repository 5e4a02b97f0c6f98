// The look at a picture file before it is shown or printed: every damaged variant is named with
// what is wrong; a whole picture of each kind, and a missing file, are no problem of the check.

#include "common/DamagedPictures.h"
#include "common/TestSupport.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modPictureFile.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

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
