/*
 * Drives TrapErrors with callables that raise, throw or return, and checks what the caller gets
 * and what is left behind. A raised error is written to errorInfo(), handed to the installed
 * reporter and turned into the failure value, so the caller sees no exception. Error info, text
 * offset, reporter and UI services are program-wide state that carries over from one test to the
 * next in the same process, which is why the tests set them up and take the recording services
 * away again.
 */
#include "shell/LayerWiring.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <gtest/gtest.h>

using namespace tormelle;

TEST(ErrorTrap, TrappedErrorFillsErrorInfoReportsAndReturnsTheFailureValue)
{
    auto& rec = installRecordingUiServices();
    intTextOffset() = kTextOffsetEnglish;
    resetErrorInfo();
    // The return type has to be written out: a body that only raises would be deduced as void,
    // which does not match the failure value 0.
    const int result = TrapErrors("fkt_Sample", 0, []() -> int { RaiseRuntimeError(kErrOverflow); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errorInfo().lngErrNumber, 6);
    EXPECT_EQ(errorInfo().strErrDescription, QStringLiteral("Overflow"));
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_TRUE(rec.boxes[0].text.contains(
        QStringLiteral("Unknown exception in function: fkt_Sample\r\nError message: Overflow.")));
    EXPECT_TRUE(rec.boxes[0].text.endsWith(QStringLiteral("6")));
    setUiServices(nullptr);
}

TEST(ErrorTrap, ReportGoesToTheInstalledReporterAndWithoutOneOnlyFillsErrorInfo)
{
    auto& rec = installRecordingUiServices();
    intTextOffset() = kTextOffsetEnglish;
    struct Report { QString message; int32_t number; int16_t plcFlag; };
    QList<Report> reports;
    // The reporter keeps a reference to the local list, so it has to be replaced before this test
    // returns.
    setErrorReporter([&](const QString& message, int32_t number, int16_t plcFlag) {
        reports.append({message, number, plcFlag});
    });
    TrapOptions plc;
    plc.plcFlag = 1;
    EXPECT_EQ(TrapErrors("fkt_Sample", 0, []() -> int { RaiseRuntimeError(kErrTypeMismatch); }, plc), 0);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].message.contains(QStringLiteral("fkt_Sample\r\nError message: Type mismatch.")));
    EXPECT_EQ(reports[0].number, kErrTypeMismatch);
    EXPECT_EQ(reports[0].plcFlag, 1);
    EXPECT_TRUE(rec.boxes.isEmpty());

    // With an empty reporter the list stays at one entry, no box appears, and the failure value -3
    // still comes back.
    setErrorReporter({});
    resetErrorInfo();
    EXPECT_EQ(TrapErrors("fkt_Sample", -3, []() -> int { RaiseRuntimeError(kErrOverflow); }), -3);
    EXPECT_EQ(errorInfo().lngErrNumber, kErrOverflow);
    EXPECT_EQ(reports.size(), 1);
    EXPECT_TRUE(rec.boxes.isEmpty());

    // Wires the reporter again, because StandardExceptionsAreTrappedToo counts on a box for its
    // error.
    sub_MainWireLayers();
    setUiServices(nullptr);
}

TEST(ErrorTrap, SuccessPassesTheResultThrough)
{
    auto& rec = installRecordingUiServices();
    EXPECT_EQ(TrapErrors("fkt_Sample", 0, [] { return -1; }), -1);
    EXPECT_TRUE(rec.boxes.isEmpty());
    setUiServices(nullptr);
}

TEST(ErrorTrap, SettingsWriterWordingUsesItsOwnHeadText)
{
    intTextOffset() = kTextOffsetEnglish;
    // The table key is the text number plus the language offset, for English 7421 + 10000 = 17421.
    textTable().set(17421, QStringLiteral("Error while saving settings"));
    TrapOptions options;
    options.headTextNumber = 7421;
    options.separator = QStringLiteral(": ");
    EXPECT_EQ(FormatTrappedError(QStringLiteral("fkt_FileSaveSettingsIni"), QStringLiteral("Disk full"), options),
              QStringLiteral("Error while saving settings: fkt_FileSaveSettingsIni\r\nError message: Disk full."));
}

TEST(ErrorTrap, StandardExceptionsAreTrappedToo)
{
    auto& rec = installRecordingUiServices();
    EXPECT_EQ(TrapErrors("fkt_Sample", -5, []() -> int { throw std::runtime_error("boom"); }), -5);
    EXPECT_EQ(errorInfo().strErrDescription, QStringLiteral("boom"));
    EXPECT_EQ(rec.boxes.size(), 1);
    setUiServices(nullptr);
}
