// The program model's evaluation reset and the channels' unit texts.

#include "cycledata/modDataProgram.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "toolbox/modText.h"

#include <gtest/gtest.h>

using namespace tormelle;

// Each row gives index, channel, the user's own unit and the expected text. Index 0 returns the
// user's unit, even an empty one. An index outside the list, such as 6 or -1, gives an empty text,
// whereas an unknown channel gives "Error!". The channel letter is case-sensitive: "x" is not "X".
TEST(DataProgram, UnitTextsByChannelAndIndex)
{
    intTextOffset() = kTextOffsetEnglish;
    struct Case {
        int16_t index;
        const char* channel;
        const char* user;
        const char* unit;
    };
    const Case cases[] = {
        {1, "X", "u", "mm"}, {2, "X", "u", "Grd"}, {5, "X", "u", "ms"}, {1, "Y", "u", "N"},  {4, "Y", "u", "bar"},
        {5, "Y", "u", "V"},  {0, "Y", "kNm", "kNm"}, {0, "Y", "", ""},  {6, "Y", "u", ""},   {-1, "X", "u", ""},
        {1, "x", "u", "Error!"}, {0, "Z", "u", "Error!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fkt_DataGetUnitText(c.index, QString::fromLatin1(c.channel), QString::fromLatin1(c.user)),
                  QString::fromLatin1(c.unit))
            << c.index << c.channel;
}

// Fills the fields with values other than their start values first, so that a field the reset
// misses shows up. Limits, scale and program name are filled too, but are expected to survive.
TEST(DataProgram, TheResetClearsTheEvaluationPartOnly)
{
    resetProgramModel();
    resetMeasCycleData();
    resetEnvelopeEditState();
    ProgramModel& model = programModel();
    MeasCycleData& cycle = measCycleData();
    model.HKRV = model.HSTA = model.TREN = model.CLIN = model.FRBD = 1;
    model.BPFU = model.BPBE = model.RBFU = model.RBBE = 1;
    model.SCAL2 = 100.0F;
    model.PNAM = QStringLiteral("Clinch");
    for (ProgramWindowSettings& w : model.Windows) {
        w.FTYP = QStringLiteral("BLOCK");
        w.FEIN = QStringLiteral("LINKS");
        w.FAUS = QStringLiteral("RECHTS");
        w.FGRZ4 = 7.0F;
        // These flags are set with -1 and have to come back as 0.
        w.intWindowActive = -1;
    }
    cycle.intPointCount = 500;
    cycle.intReceivedCount = 500;
    cycle.intRewardCount = 5;
    cycle.intRewardShown = 5;
    cycle.strEnvelopeResult = QStringLiteral("IO");
    cycle.strDergAnswer = QStringLiteral("IO,1,2");
    cycle.strWindowStatus = {QStringLiteral("IO"), QStringLiteral("NIO"), QStringLiteral("IO")};
    cycle.intWindowHasPoints = {-1, -1, -1};
    envelopeEditState().intHkPointCount = 300;

    sub_DataResetProgramVars();

    // Adding the switches up checks them in one line: each was 1 before, so one left standing
    // makes the sum 1 or more.
    EXPECT_EQ(model.HKRV + model.HSTA + model.TREN + model.CLIN + model.FRBD, 0);
    EXPECT_EQ(model.BPFU + model.BPBE + model.RBFU + model.RBBE, 0);
    EXPECT_EQ(cycle.intPointCount + cycle.intReceivedCount + cycle.intRewardCount + cycle.intRewardShown, 0);
    EXPECT_TRUE(cycle.strEnvelopeResult.isEmpty());
    EXPECT_TRUE(cycle.strDergAnswer.isEmpty());
    EXPECT_EQ(envelopeEditState().intHkPointCount, 0);
    for (size_t w = 0; w < 3; ++w) {
        // The window loop also covers the cycle's status texts and point flags, which belong to
        // the same three windows but are kept in another record.
        EXPECT_TRUE(model.Windows[w].FTYP.isEmpty()) << "empty, not AUS";
        EXPECT_TRUE(model.Windows[w].FEIN.isEmpty());
        EXPECT_TRUE(model.Windows[w].FAUS.isEmpty());
        EXPECT_EQ(model.Windows[w].intWindowActive, 0);
        EXPECT_FLOAT_EQ(model.Windows[w].FGRZ4, 7.0F) << "limits stay";
        EXPECT_TRUE(cycle.strWindowStatus[w].isEmpty());
        EXPECT_EQ(cycle.intWindowHasPoints[w], 0);
    }
    EXPECT_FLOAT_EQ(model.SCAL2, 100.0F);
    EXPECT_EQ(model.PNAM, QStringLiteral("Clinch"));
}
