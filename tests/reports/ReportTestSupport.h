#pragma once
// What the tests of the report definers share: a clean report control and records, the error reports
// collected, the definitions of one definer call recorded in their order, and PDFs kept in
// TORMELLE_SCREENSHOT_DIR when it is set.

#include "reportengine/ReportEngine.h"
#include "toolbox/modServices.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tormelle::test {

inline constexpr int16_t kEnglishTexts = 10000;
inline constexpr int16_t kGermanTexts = 0;

struct ErrorReport {
    QString message;
    int32_t number = 0;
};

class ReportDefinerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// English texts and "." (or German texts and "," with the German locale).
    static void UseLanguage(bool german);

    /// Every definition on the report control in order, as "V NAME=contents" for a variable, "F
    /// NAME=contents" for a field, "P" for page objects, "L" for a printed table line.
    QStringList definitions;
    QList<ErrorReport> reports;
    RecordingUiServices* ui = nullptr;

    /// Answers the options dialog with the PDF destination into pdfPath (below the temporary root).
    void PrintIntoPdf(const QString& pdfName);
    /// Copies pdfPath into TORMELLE_SCREENSHOT_DIR when that is set.
    void KeepPdf(const QString& pdfName) const;
    QString pdfPath;
    /// The plain text of the last job's pages.
    static QString JobText();
};

}  // namespace tormelle::test
