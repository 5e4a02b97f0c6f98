#pragma once
// Fixture of the evaluation tests: every shared record the evaluations touch starts afresh, texts are
// English, and what the error reporter receives is recorded as it was handed over.

#include "records/PointArray.h"
#include "toolbox/modServices.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <initializer_list>

namespace tormelle::test {

class EvaluationTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// The texts the error reporter received since the last call (and forgets them).
    QStringList takeReports();
    /// The reporter's text for a run-time error trapped by the procedure.
    static QString reportOf(const char* procedure, const char* description);

    RecordingUiServices* ui = nullptr;
    QStringList reports;  ///< what the error reporter received, in order
};

/// A table [1..n] of the values.
template <typename T>
PointArray<T> Table(std::initializer_list<T> values)
{
    return PointArray<T>(values);
}

}  // namespace tormelle::test
