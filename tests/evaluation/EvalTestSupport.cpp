/*
 * Puts the shared records into a known state before a test and gathers reported errors in a list,
 * which tests drain and compare with expected texts.
 */
#include "EvalTestSupport.h"

#include "evaluation/CurveMeasState.h"
#include "evaluation/modRbd.h"
#include "records/MeasCycleData.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "records/AppSettings.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

namespace tormelle::test {

// Must stay repeatable, since a test may call it again to start each case of a loop afresh.
void EvaluationTest::SetUp()
{
    resetAppSettings();
    resetEnvelopeEditState();
    resetProgramModel();
    resetMeasCycleData();
    resetMeasStationState();
    resetMeasStationSettings();
    resetEditorChanges();
    resetErrorInfo();
    resetRbdEditState();
    intTextOffset() = kTextOffsetEnglish;
    ui = &installRecordingUiServices();
    reports.clear();
    setErrorReporter([this](const QString& message, int32_t, int16_t) { reports.append(message); });
}

void EvaluationTest::TearDown()
{
    // The installed lambda captures this fixture, so it must not outlive it.
    setErrorReporter({});
    setUiServices(nullptr);
}

QStringList EvaluationTest::takeReports()
{
    // Swapping with an empty list leaves only later reports for the next call.
    QStringList texts;
    texts.swap(reports);
    return texts;
}

QString EvaluationTest::reportOf(const char* procedure, const char* description)
{
    // The closing full stop is added here, so "Overflow" is passed without one and ends as
    // "Overflow.".
    return QStringLiteral("Unknown exception in function: ") + QLatin1String(procedure)
        + QStringLiteral("\r\nError message: ") + QLatin1String(description) + QLatin1Char('.');
}

}  // namespace tormelle::test
