// The main window's tables and places without the window: group bar, resize layout, status texts,
// device-group caption, read-me names and the device list's tooltip.

#include "shell/MainWindowLayout.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Each test on this fixture starts with the English text offset and fixed device and product
// names. The expected English wording and the device name inside the tooltips depend on these
// shared values.
class ShellLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        intTextOffset() = kTextOffsetEnglish;
        appPaths().strDeviceKind = QStringLiteral("TARVENTIS 4720");
        appPaths().strProductTitle = QStringLiteral("Tormelle 4720");
    }
};

}  // namespace

// With group 1 open, only its own button stays at 150. Its five panels start 375 lower, at 525,
// and follow every 850. The other five buttons end at 6300 and stack upwards 375 apart, so the
// second lands at 4800.
TEST(GroupBarPlaces, GroupOnePutsTheLaterButtonsAtTheBarsLowerEdge)
{
    const GroupBarPlaces p = GroupBarPlacesFor(1, kOutlookHeight);
    const std::array<double, 6> buttons = {150, 4800, 5175, 5550, 5925, 6300};
    const std::array<double, 5> panels = {525, 1375, 2225, 3075, 3925};
    EXPECT_EQ(p.buttonTop, buttons);
    EXPECT_EQ(p.panelTop, panels);
}

// With the last group open no button is left for the lower edge, so the buttons go down from 150
// in steps of 390 to 2100. The first panel again follows 375 below the open group's button: 2100 +
// 375 = 2475.
TEST(GroupBarPlaces, GroupSixStacksEveryButtonAtTheTop)
{
    const GroupBarPlaces p = GroupBarPlacesFor(6, kOutlookHeight);
    const std::array<double, 6> buttons = {150, 540, 930, 1320, 1710, 2100};
    const std::array<double, 5> panels = {2475, 3325, 4175, 5025, 5875};
    EXPECT_EQ(p.buttonTop, buttons);
    EXPECT_EQ(p.panelTop, panels);
}

// Only the buttons after the open group depend on the bar's height: 1000 more moves the last one
// from 6300 to 7300, while button 2 stays at 540 and its first panel at 915.
TEST(GroupBarPlaces, ATallerBarKeepsTheLaterButtonsAtItsLowerEdge)
{
    const GroupBarPlaces p = GroupBarPlacesFor(2, kOutlookHeight + 1000);
    EXPECT_EQ(p.buttonTop[1], 540);
    EXPECT_EQ(p.buttonTop[5], 6300 + 1000);
    EXPECT_EQ(p.panelTop[0], 540 + 375);
}

TEST(ItemPlaces, TextEndsAtThePanelsLowerEdgeAndTheIconIsCentred)
{
    // For a panel at 525 that is 850 high with 255 of text, the text starts at 1120. The icon
    // takes the 595 above it less its own 240, divides the remaining 355 by 1.5 and lands at about
    // 761.67.
    const ItemPlaces p = ItemPlacesFor(525, 850, 255);
    EXPECT_EQ(p.textTop, 525 + 850 - 255);
    EXPECT_DOUBLE_EQ(p.iconTop, (p.textTop - 525 - 240) / 1.5 + 525);
    EXPECT_DOUBLE_EQ(p.iconLeft, 1027.5);
}

TEST(GroupTable, EmptyItemsAreTheOnesTheGroupsLeaveFree)
{
    const auto& groups = GroupTable();
    EXPECT_EQ(groups[2].items[4].textNumber, 0);
    // Groups and items are counted from 0 here. A free place shows as text number 0 or icon index
    // 0.
    for (int g : {3, 4, 5}) {
        EXPECT_EQ(groups[g].items[3].textNumber, 0) << g;
        EXPECT_EQ(groups[g].items[4].iconIndex, 0) << g;
    }
    // The two protocol items share their icon and so their action.
    EXPECT_EQ(groups[3].items[1].iconIndex, 6);
    EXPECT_EQ(groups[4].items[2].iconIndex, 6);
}

// Ties two tables together: an icon index used in the group table but absent from the dispatch
// order fails here. Index 0 marks a place without an icon and is skipped.
TEST(GroupTable, EveryItemIconIsAnActionOfTheDispatch)
{
    const std::vector<int>& order = ActionIconOrder();
    for (const GroupDef& group : GroupTable()) {
        for (const GroupItem& item : group.items) {
            if (item.iconIndex != 0) {
                EXPECT_NE(std::find(order.begin(), order.end(), item.iconIndex), order.end()) << item.iconIndex;
            }
        }
    }
}

TEST(ToolbarTable, TenButtonsWithSeparatorsAfterUploadSettingsSearchAndPrint)
{
    QStringList keys;
    QList<int> separators;
    for (const ToolbarButtonDef& def : ToolbarTable()) {
        // An entry with an empty key is a separator. Buttons and separators share one run of
        // indexes, so Upload as the fourth button is followed by separator 5, and Voreinstellungen
        // at 6 by separator 7.
        if (def.key.isEmpty())
            separators << def.index;
        else
            keys << def.key;
    }
    EXPECT_EQ(keys, (QStringList{"Neu", "Öffnen", "Download", "Upload", "Voreinstellungen", "Data", "Start",
                                 "ProtocolSearch", "Parameterausdruck", "Info"}));
    EXPECT_EQ(separators, (QList<int>{5, 7, 11, 13}));
}

struct ResizeCase {
    double width;
    double height;
    bool maximized;
    ResizeDecision decision;
};

class ResizeDecisions : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeDecisions, FollowTheMinimumSizeRule)
{
    const ResizeCase& c = GetParam();
    EXPECT_EQ(ResizeDecisionFor(c.width, c.height, c.maximized), c.decision);
}

// The cases sit on the edges of the rule. A width of 2999 or a height of 499 is left alone, the
// latter even when maximized. Otherwise a window one unit short of 11055 by 7800 is set to the
// minimum, unless it is maximized: 9000 by 6000 is then laid out as it is.
INSTANTIATE_TEST_SUITE_P(Cases, ResizeDecisions,
                         ::testing::Values(ResizeCase{2999, 7800, false, ResizeDecision::LeaveAlone},
                                           ResizeCase{11055, 499, true, ResizeDecision::LeaveAlone},
                                           ResizeCase{11054, 7800, false, ResizeDecision::SetToMinimum},
                                           ResizeCase{11055, 7799, false, ResizeDecision::SetToMinimum},
                                           ResizeCase{9000, 6000, true, ResizeDecision::LayOut},
                                           ResizeCase{11055, 7800, false, ResizeDecision::LayOut},
                                           ResizeCase{15000, 9000, false, ResizeDecision::LayOut}));

TEST(ResizeLayout, ButtonsBelowTheListMoveWithTheWindowAsOneRow)
{
    // Collecting the places by control name makes the checks independent of their order. A name
    // the layout does not return reads as a default-made rectangle, so its check fails on the
    // numbers.
    std::map<std::string, TwipsRect> places;
    for (const ResizePlace& p : ResizeLayoutFor(300, 150))
        places[p.control] = p.place;
    EXPECT_EQ(places["cmdSearchDevices"].left, 9120);
    EXPECT_EQ(places["cmdSearchDevices"].top, 5775);
    EXPECT_EQ(places["cmdDownload"].top, 5775);
    EXPECT_EQ(places["cmdParameterize"].left, 5040);
    // cmdProperties counts from the list frame, whose top is 480.
    EXPECT_EQ(places["cmdProperties"].top + 480, 5775);
    EXPECT_EQ(places["lvwDeviceList"].width, 8235);
    EXPECT_EQ(places["rtfText"].height - places["lvwDeviceList"].height, 345);
    EXPECT_EQ(places["frmOutlook"].height, 6885);
}

// When the second argument is true, a first argument of 0 gives text 7272, and otherwise the third
// argument decides between the reserved count and "not locked". When it is false, the fourth
// argument chooses between text 7271 and text 7693 with the fifth argument filled in.
TEST_F(ShellLayout, StatusTextsFollowTheInterfaceAndTheReservations)
{
    EXPECT_EQ(MainStatusText(0, true, 0, false, 0), fkt_SystemGetText(7272));
    EXPECT_EQ(MainStatusText(3, true, 2, false, 0), QStringLiteral("Status: 2 Device(s) reserved!"));
    EXPECT_EQ(MainStatusText(3, true, 0, false, 0), QStringLiteral("Status: Device(s) not locked."));
    EXPECT_EQ(MainStatusText(2, false, 0, false, 0), fkt_SystemGetText(7271));
    EXPECT_EQ(MainStatusText(2, false, 0, true, 30), TextWith(7693, QStringLiteral("30")));
    EXPECT_EQ(MainDeviceCountText(0), QStringLiteral("0 ") + fkt_SystemGetText(7663));
}

// The member count in brackets appears only when there are members: 0 leaves it out, 4 adds "(4
// devices)".
TEST_F(ShellLayout, DeviceGroupCaptionShowsStateAndMembers)
{
    EXPECT_EQ(DeviceGroupButtonCaption(true, 0), QStringLiteral("Device Group for Measurement Mode: On"));
    EXPECT_EQ(DeviceGroupButtonCaption(false, 4), QStringLiteral("Device Group for Measurement Mode: Off (4 devices)"));
}

TEST(ReadMeFile, FollowsTheLanguage)
{
    EXPECT_EQ(ReadMeFileName(0), QStringLiteral("LiesMich.txt"));
    EXPECT_EQ(ReadMeFileName(1), QStringLiteral("ReadMe.txt"));
    EXPECT_EQ(ReadMeFileName(2), QStringLiteral("Lisezmoi.txt"));
    EXPECT_EQ(ReadMeFileName(3), QStringLiteral("Leggimi.txt"));
    // Languages run from 0 to 3; a number beyond them gives an empty name rather than a fallback
    // file.
    EXPECT_TRUE(ReadMeFileName(4).isEmpty());
}

// Each of the first three calls breaks one condition alone: the first argument true, the second at
// 6 instead of 5, or no rows. The last two show that 5 and 0 both still give the tip.
TEST_F(ShellLayout, DeviceListTipOnlyOnASlowSerialLineWithRows)
{
    EXPECT_TRUE(DeviceListToolTip(true, 5, 3).isEmpty());
    EXPECT_TRUE(DeviceListToolTip(false, 6, 3).isEmpty());
    EXPECT_TRUE(DeviceListToolTip(false, 5, 0).isEmpty());
    EXPECT_EQ(DeviceListToolTip(false, 5, 1), TextWith(1095, QStringLiteral("TARVENTIS 4720")));
    EXPECT_EQ(DeviceListToolTip(false, 0, 1), TextWith(1095, QStringLiteral("TARVENTIS 4720")));
}

// The search button's tip is two texts joined by a line break, the first with the device kind
// filled in. An unknown control name gives an empty tip.
TEST_F(ShellLayout, SearchButtonTipNamesTheExtendedSearch)
{
    EXPECT_EQ(ButtonTipText(QStringLiteral("cmdSearchDevices")),
              TextWith(6354, QStringLiteral("TARVENTIS 4720")) + kLineBreak + fkt_SystemGetText(6355));
    EXPECT_EQ(ButtonTipText(QStringLiteral("cmdDownload")), fkt_SystemGetText(6350));
    EXPECT_TRUE(ButtonTipText(QStringLiteral("cmdOther")).isEmpty());
}
