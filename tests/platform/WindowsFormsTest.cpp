// What the Windows branches of the platform layer compute from names and texts alone: the exact name
// of a library for Windows' loader, the COM number of a port name, and a path call's text of any
// length. Checked on every system, so that the Windows half is tested where it is built.

#include "platform/ComPortNames.h"
#include "platform/PlatformFiles.h"
#include "platform/PlatformLibrary.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>

using namespace tormelle;

TEST(WindowsLibraryName, AFileNameWithoutExtensionGetsATrailingDot)
{
    struct Case { const char* full; const char* exact; };
    const Case cases[] = {
        {"C:\\Plug-In\\SheetWriter.dll", "C:\\Plug-In\\SheetWriter.dll"},
        {"C:\\Plug-In\\SheetWriter", "C:\\Plug-In\\SheetWriter."},
        {"C:\\Plug.In\\SheetWriter", "C:\\Plug.In\\SheetWriter."},  // a dot in a folder is no extension
        {"C:/Plug.In/Writer.v2", "C:/Plug.In/Writer.v2"},
        {"C:\\Plug-In\\Writer.", "C:\\Plug-In\\Writer."},
        {"\\\\server\\share\\export", "\\\\server\\share\\export."},
        {"Writer", "Writer."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExactWindowsLibraryName(c.full), std::string(c.exact)) << c.full;
}

TEST(WindowsComPortName, GivesTheNumberOfComNamesOnly)
{
    struct Case { const char* name; int number; };
    const Case cases[] = {
        {"COM1", 1}, {"COM12", 12}, {"com3", 3}, {"COM255", 255},
        {"COM", 0}, {"COM0", 0}, {"CNCA0", 0}, {"LPT1", 0}, {"COM3 ", 0}, {"XCOM4", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComPortNumberOfWindowsName(QString::fromLatin1(c.name)), c.number) << c.name;
}

TEST(WindowsComPortName, OnlyWindowsNamesGiveTheNumber)
{
#ifdef Q_OS_WIN
    EXPECT_EQ(PlatformComPortNumberOfName(QStringLiteral("COM7")), std::optional<int>(7));
#else
    EXPECT_FALSE(PlatformComPortNumberOfName(QStringLiteral("COM7")).has_value());
    EXPECT_FALSE(PlatformComPortNumberOfName(QStringLiteral("ttyS0")).has_value());
#endif
}

namespace {

/// A path call as Windows makes it, over a fixed answer: the length written, or the size needed
/// with the closing zero; counts its calls.
struct SizedCall {
    std::wstring answer;
    bool fails = false;
    int calls = 0;
    unsigned long operator()(wchar_t* buffer, unsigned long size)
    {
        ++calls;
        if (fails)
            return 0;
        if (answer.size() + 1 > size)
            return static_cast<unsigned long>(answer.size() + 1);
        std::copy(answer.begin(), answer.end(), buffer);
        buffer[answer.size()] = L'\0';
        return static_cast<unsigned long>(answer.size());
    }
};

}  // namespace

TEST(SizedCall, ShortAndLongTextsComeWholeAFailureEmpty)
{
    SizedCall shortPath{L"C:\\PROGRA~1\\QUARVEL\\TORMEL~1\\Data\\2024\\x.qpo"};
    EXPECT_EQ(TextOfSizedCall(std::ref(shortPath)), QStringLiteral("C:\\PROGRA~1\\QUARVEL\\TORMEL~1\\Data\\2024\\x.qpo"));
    EXPECT_EQ(shortPath.calls, 1);

    // Longer than the first buffer (and than 512 characters): asked again with the size needed.
    std::wstring longName = L"\\\\?\\C:\\";
    for (int i = 0; i < 80; ++i)
        longName += L"FOLDER~" + std::to_wstring(i % 10) + L"\\";
    longName += L"x.qpo";
    ASSERT_GT(longName.size(), 512u);
    SizedCall longPath{longName};
    EXPECT_EQ(TextOfSizedCall(std::ref(longPath)), QString::fromStdWString(longName));
    EXPECT_EQ(longPath.calls, 2);

    SizedCall missing{L"", true};
    EXPECT_TRUE(TextOfSizedCall(std::ref(missing)).isEmpty());

    // A text that keeps growing between the calls ends in an empty answer, not in a loop.
    int calls = 0;
    EXPECT_TRUE(TextOfSizedCall([&calls](wchar_t*, unsigned long size) {
        ++calls;
        return size + 10;
    }).isEmpty());
    EXPECT_LE(calls, 4);
}
