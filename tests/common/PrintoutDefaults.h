#pragma once
// The rows of the print-out windows' tests of a description left at its default "Please enter ...":
// the default a user's registry kept in one language, shown in the program's language and printed
// empty. Each window's test stores its keys, opens the window and checks its boxes per row.

#include "toolbox/modText.h"

#include <gtest/gtest.h>

#include <QString>

namespace tormelle::test {

/// The default kept in one language and the language the program runs in: each language once on
/// each side, one row in the same language.
struct KeptDefaultRow {
    int kept;   ///< the text offset the stored default was written in
    int shown;  ///< the program's text offset
};
inline constexpr KeptDefaultRow kKeptDefaultRows[] = {{kTextOffsetGerman, kTextOffsetEnglish},
                                                      {kTextOffsetEnglish, kTextOffsetFrench},
                                                      {kTextOffsetFrench, kTextOffsetGerman},
                                                      {kTextOffsetItalian, kTextOffsetItalian}};

/// Runs check(kept, shown) for each row with the program in the row's language: kept is the default
/// as stored, shown the default in the program's language. English again afterwards.
template <class Check>
void ForEachKeptDefaultDescription(Check check)
{
    for (const KeptDefaultRow& r : kKeptDefaultRows) {
        SCOPED_TRACE(r.shown);
        const QString kept = textTable().entry(r.kept + kTextEnterDescription);
        const QString shown = textTable().entry(r.shown + kTextEnterDescription);
        ASSERT_FALSE(kept.isEmpty());
        intTextOffset() = static_cast<int16_t>(r.shown);
        check(kept, shown);
    }
    intTextOffset() = kTextOffsetEnglish;
}

}  // namespace tormelle::test
