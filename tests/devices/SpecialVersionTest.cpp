// The special-version test of a station reads the hardware fields of its slot in the device table.

#include "devices/modSpecialVersion.h"
#include "records/DeviceSlot.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Works on the global device list and error record, so both are reset before each test to keep one
// test's fields and errors out of the next.
class SpecialVersion : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetDeviceList();
        resetErrorInfo();
        // The recorder belongs to the service layer; the pointer may be used only until TearDown
        // takes the services away.
        ui = &installRecordingUiServices();
    }
    void TearDown() override { setUiServices(nullptr); }

    static void SetFields(int slot, int16_t p4, int16_t p5, int16_t p6)
    {
        DeviceSlot& s = deviceList().slot(slot);
        s.intTormP4 = p4;
        s.intTormP5 = p5;
        s.intTormP6 = p6;
    }

    RecordingUiServices* ui = nullptr;
};

}  // namespace

TEST_F(SpecialVersion, TheSlotsOwnBitOrItsWholeSoftwareBitMarksTheFunction)
{
    // Each field holds eight functions: 0 to 7 in P4, 8 to 15 in P5 and 16 to 23 in P6. Function
    // 21 is thus bit 5 of P6, value 32, while 16 there is function 20. Value 2 in P4 marks every
    // function, even 99, whereas value 1 stands for function 0 alone.
    const struct { int16_t p4, p5, p6; int16_t function; int16_t expected; } cases[] = {
        {16, 0, 0, 4, -1},  {0, 0, 0, 4, 0},    {2, 0, 0, 3, -1},  {2, 0, 0, 99, -1},
        {0, 4, 0, 10, -1},  {0, 0, 32, 21, -1}, {0, 0, 16, 21, 0}, {1, 0, 0, 3, 0},
    };
    for (const auto& c : cases) {
        SetFields(5, c.p4, c.p5, c.p6);
        EXPECT_EQ(fkt_ToolsCheckValidity(5, c.function), c.expected)
            << "P4 " << c.p4 << " P5 " << c.p5 << " P6 " << c.p6 << " function " << c.function;
    }
    // Slot 6 gets the bit that marks every function, so reading the wrong slot would give -1 here.
    SetFields(6, 2, 0, 0);
    SetFields(5, 0, 0, 0);
    EXPECT_EQ(fkt_ToolsCheckValidity(5, 0), 0) << "another slot's fields do not count";
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(SpecialVersion, ASlotOutsideTheTableIsReportedAndGivesFalse)
{
    for (int16_t slot : {int16_t(-1), int16_t(32)}) {
        // Emptied in each round so that the single box counted below belongs to this slot.
        ui->boxes.clear();
        EXPECT_EQ(fkt_ToolsCheckValidity(slot, 0), 0) << slot;
        EXPECT_EQ(errorInfo().lngErrNumber, kErrSubscript) << slot;
        ASSERT_EQ(ui->boxes.size(), 1) << slot;
        EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("fkt_ToolsCheckValidity"))) << slot;
    }
}
