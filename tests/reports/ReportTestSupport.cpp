/*
 * Puts the process-wide state that report tests share (paths, report engine, printout options,
 * error record, texts, locale) into a known start before each test and takes the hooks off after
 * it. The hooks set in SetUp hold the fixture and append to its lists, so what a definer does can
 * be read afterwards from definitions and reports. PrintIntoPdf has to come before the print,
 * because it answers the options dialog; KeepPdf and JobText look at the outcome after it.
 */
#include "ReportTestSupport.h"

#include "common/TestSupport.h"
#include "records/AppSettings.h"
#include "records/ProtocolHeader.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace tormelle::test {

void ReportDefinerTest::SetUp()
{
    sub_SystemInitPaths();
    resetReportEngine();
    resetPrintoutOptions();
    resetErrorInfo();
    UseLanguage(false);
    ui = &installRecordingUiServices();
    setErrorReporter([this](const QString& message, int32_t number, int16_t) { reports.append({message, number}); });
    ReportEngine::setFailingNamesForTest({});
    ReportEngine::setTraceHook([this](char what, const QString& name, const ReportValue& value) {
        if (what == 'P' || what == 'L')
            definitions.append(QString(QLatin1Char(what)));
        else
            definitions.append(QStringLiteral("%1 %2=%3").arg(QLatin1Char(what)).arg(name, value.contents));
    });
}

void ReportDefinerTest::TearDown()
{
    // The error reporter and the hooks hold this fixture, so they go before it is destroyed; a
    // later call would append to lists that no longer exist.
    setErrorReporter({});
    ReportEngine::setTraceHook({});
    ReportEngine::setFailingNamesForTest({});
    ReportEngine::setOptionsDialogHook({});
    ReportEngine::setPreviewHook({});
    UseLanguage(false);
    // UseLanguage(false) has just set the English offset, so the German offset 0 is put back after
    // it, while the locale and the decimal point stay as that call left them.
    intTextOffset() = kGermanTexts;
}

void ReportDefinerTest::UseLanguage(bool german)
{
    intTextOffset() = german ? kGermanTexts : kEnglishTexts;
    QLocale::setDefault(german ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
    appPaths().strDecimalSep = german ? QStringLiteral(",") : QStringLiteral(".");
}

void ReportDefinerTest::PrintIntoPdf(const QString& pdfName)
{
    pdfPath = QDir(tempRoot()).filePath(pdfName);
    // Removed first, so that a PDF found after the print comes from this print.
    QFile::remove(pdfPath);
    ReportEngine::setOptionsDialogHook([this](ReportPrintOptions& options) {
        options.destination = kReportDestPdf;
        options.pdfFile = pdfPath;
        return 0;
    });
}

void ReportDefinerTest::KeepPdf(const QString& pdfName) const
{
    const QString shots = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (shots.isEmpty())
        return;
    QDir().mkpath(shots);
    // QFile::copy does not overwrite, so a copy kept by an earlier run has to go first.
    QFile::remove(QDir(shots).filePath(pdfName));
    QFile::copy(pdfPath, QDir(shots).filePath(pdfName));
}

QString ReportDefinerTest::JobText() { return reportEngine().pageTexts().join(QStringLiteral("\n\f\n")); }

}  // namespace tormelle::test
