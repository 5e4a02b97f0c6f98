#pragma once
// Locale set-up for the number-text tests: the decimal separator of AppPaths and the default QLocale
// together, as start-up sets them from the system locale.

#include "toolbox/AppPaths.h"

#include <QLocale>
#include <QString>
#include <gtest/gtest.h>

namespace tormelle::test {

inline void UseLocale(const QLocale& locale)
{
    QLocale::setDefault(locale);
    appPaths().strDecimalSep = DecimalSeparatorFor(locale);
}

inline QLocale GermanLocale() { return QLocale(QLocale::German, QLocale::Germany); }
inline QLocale EnglishLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

/// A text written with "," as decimal mark, in the current locale's form.
inline QString L(const char* commaText)
{
    return QString::fromUtf8(commaText).replace(QLatin1Char(','), appPaths().strDecimalSep);
}

/// Runs a test body under a comma and a point locale.
class BothLocales : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { UseLocale(GetParam() ? GermanLocale() : EnglishLocale()); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

inline std::string LocaleName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "CommaLocale" : "PointLocale";
}

}  // namespace tormelle::test
