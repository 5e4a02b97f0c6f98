// The protocol search window over a results store in a file: the store's rows in runs from its thread
// while the window's events go on, equal to the walk's; a cancel, a new search and closing the window
// end the running search at once (SearchWindowCases.h).

#include "SearchWindowCases.h"

using namespace tormelle;
using namespace tormelle::test;

namespace {

class StoreSearchWindow : public SearchWindowCases<StoreTest> {};

}  // namespace

TEST_F(StoreSearchWindow, TheStoresRowsComeInRunsWhileTheWindowsEventsGoOnAndEqualTheWalk)
{
    RowsComeInRunsWhileTheEventsGoOnAndEqualTheWalk();
}

TEST_F(StoreSearchWindow, ACancelEndsTheSearchAtOnceAndANewSearchShowsOnlyItsRows)
{
    ACancelEndsTheSearchAtOnceAndANewSearchShowsOnlyItsRows();
}

TEST_F(StoreSearchWindow, ANewSearchEndsTheRunningOneAndListsOnlyItsOwnRows)
{
    ANewSearchEndsTheRunningOneAndListsOnlyItsOwnRows();
}

TEST_F(StoreSearchWindow, ClosingTheWindowDuringASearchClosesAtOnce) { ClosingTheWindowDuringASearchClosesAtOnce(); }
