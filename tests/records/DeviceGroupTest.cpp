/*
 * Checks the shared device group record: its state after a reset, how a new member count resizes
 * the per-member lists, and the limit of 32 members. deviceGroup() hands out the same object to
 * each test, so a test calls resetDeviceGroup() before it reads or changes anything.
 */
#include "records/DeviceGroup.h"
#include "records/RuntimeError.h"

#include <gtest/gtest.h>

using namespace tormelle;

TEST(DeviceGroupRecord, StartsWithoutMembersAndWithGroupProtocolsOn)
{
    resetDeviceGroup();
    const DeviceGroup& g = deviceGroup();
    EXPECT_EQ(g.bytGroupActive, 0);
    EXPECT_EQ(g.bytMemberCount, 0);
    EXPECT_TRUE(g.intMemberDevice.empty());
    EXPECT_EQ(g.bytResult, 1);
}

TEST(DeviceGroupRecord, MemberCountKeepsTheMembersThatStayAndClearsNewOnes)
{
    resetDeviceGroup();
    DeviceGroup& g = deviceGroup();
    g.setMemberCount(2);
    g.intMemberDevice[1] = 4;
    g.strMemberCaption[1] = QStringLiteral("b");
    g.lngMemberNaCount[1] = 3;
    g.setMemberCount(3);
    EXPECT_EQ(g.bytMemberCount, 3);
    // Member 1 keeps device 4 across the growth from 2 to 3, while the untouched member 0 and the
    // new member 2 hold -1, for which memberHasSlot() answers false.
    EXPECT_EQ(g.intMemberDevice, (std::vector<int16_t>{-1, 4, -1}));
    EXPECT_EQ(g.strMemberCaption[1], QStringLiteral("b"));
    EXPECT_EQ(g.intMemberProgram[2], kGroupProgramActive);
    EXPECT_EQ(g.lngMemberNaCount, (std::vector<int32_t>{0, 3, 0}));
    EXPECT_TRUE(g.memberHasSlot(1));
    EXPECT_FALSE(g.memberHasSlot(2));
    // Index 7 lies past the three members and gives false instead of raising.
    EXPECT_FALSE(g.memberHasSlot(7));
}

TEST(DeviceGroupRecord, MoreThan32MembersAreAnOverflow)
{
    resetDeviceGroup();
    DeviceGroup& g = deviceGroup();
    g.setMemberCount(32);
    try {
        g.setMemberCount(33);
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrOverflow);
    }
    // The refused call must leave the count and the lists as they were.
    EXPECT_EQ(g.bytMemberCount, 32);
    EXPECT_EQ(g.intMemberDevice.size(), 32u);
}
