// The layout modes: grid geometry of every mode in the fixed container, the pictures' places, the
// arrangement on the window (shown fields, option, cmdOk) and the discard button's check.

#include "PlotTunerTestSupport.h"

#include "plottuner/frmMain.h"
#include "plottuner/modControls.h"
#include "plottuner/modPositions.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tormelle;
using namespace tormelle::plottuner;
using namespace tormelle::plottuner::test;

namespace {

// Container size in twips. The expected places follow from it with a margin of 200 at the top and
// 100 at the other edges and between fields. Two columns are (7935 - 300) / 2 = 3817.5, rounded to
// 3818, and four rows are (3795 - 600) / 4 = 798.75, rounded to 799.
constexpr double kW = 7935;
constexpr double kH = 3795;

// Places and pictures run in field order, row by row from the left, so index k belongs to field k
// + 1 in both lists.
struct GeometryCase {
    uint8_t mode;
    QList<TwipsPlace> places;
    QList<QPointF> pictures;  ///< 480 × 480 pictures of the shown fields
};

std::vector<GeometryCase> GeometryCases()
{
    // Pictures are centred across the field: in mode 1, 100 + (3818 - 480) / 2 = 1769. Up to mode
    // 5 they are also centred down the field after taking off 50, so 200 + (3495 - 480 - 50) / 2 =
    // 1682.5. In mode 6 they stand 50 above the lower edge: 200 + 799 - 480 - 50 = 469. Modes 0
    // and 7 have no fields, hence the empty lists.
    return {
        {0, {}, {}},
        {1, {{100, 200, 3818, 3495}, {4018, 200, 3818, 3495}}, {{1769, 1682.5}, {5687, 1682.5}}},
        {2, {{100, 200, 7735, 1698}, {100, 1998, 7735, 1698}}, {{3727.5, 784}, {3727.5, 2582}}},
        {3, {{100, 200, 7735, 1098}, {100, 1398, 7735, 1098}, {100, 2596, 7735, 1098}},
         {{3727.5, 484}, {3727.5, 1682}, {3727.5, 2880}}},
        {4, {{100, 200, 3818, 1698}, {4018, 200, 3818, 1698}, {100, 1998, 3818, 1698}, {4018, 1998, 3818, 1698}},
         {{1769, 784}, {5687, 784}, {1769, 2582}, {5687, 2582}}},
        {5,
         {{100, 200, 3818, 1098}, {4018, 200, 3818, 1098}, {100, 1398, 3818, 1098}, {4018, 1398, 3818, 1098},
          {100, 2596, 3818, 1098}, {4018, 2596, 3818, 1098}},
         {{1769, 484}, {5687, 484}, {1769, 1682}, {5687, 1682}, {1769, 2880}, {5687, 2880}}},
        {6,
         {{100, 200, 3818, 799}, {4018, 200, 3818, 799}, {100, 1099, 3818, 799}, {4018, 1099, 3818, 799},
          {100, 1998, 3818, 799}, {4018, 1998, 3818, 799}, {100, 2897, 3818, 799}, {4018, 2897, 3818, 799}},
         {{1769, 469}, {5687, 469}, {1769, 1368}, {5687, 1368}, {1769, 2267}, {5687, 2267}, {1769, 3166}, {5687, 3166}}},
        {7, {}, {}},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GeometryCase. The cast matters because a uint8_t would be streamed as a character.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << "mode " << int(c.mode); }

class Geometry : public PlotTunerTest, public ::testing::WithParamInterface<GeometryCase> {};

/// A shown window over an empty store (mode 1, nothing placed).
class Arrangement : public PlotTunerTest {
protected:
    void SetUp() override
    {
        // The base comes first: the window must be built on the reset state and the emptied store.
        PlotTunerTest::SetUp();
        window = std::make_unique<frmMain>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window goes before the base class takes the UI services away.
        window.reset();
        PlotTunerTest::TearDown();
    }
    QList<int> shownFields() const
    {
        QList<int> shown;
        // Asks isHidden(), which reports the field's own hidden flag, whereas isVisible() would
        // also depend on its parents. Field k sits at index k - 1.
        for (int k = 1; k <= kFieldCount; ++k)
            if (!window->labStation[static_cast<size_t>(k - 1)]->isHidden())
                shown.append(k);
        return shown;
    }
    // Makes a field look occupied through colour and text alone, with no station in the store or
    // the list behind it.
    void placeStation(int k)
    {
        SetBackColor(window->labStation[static_cast<size_t>(k - 1)], kOleLightGreen);
        window->labStation[static_cast<size_t>(k - 1)]->setText(QStringLiteral("Station Press"));
    }
    std::unique_ptr<frmMain> window;
};

}  // namespace

TEST_P(Geometry, FieldsAndPicturesStandWhereTheModePutsThem)
{
    const GeometryCase& c = GetParam();
    const QList<TwipsPlace> places = FieldPlaces(c.mode, kW, kH);
    // Must be an ASSERT: with differing sizes the loop below would index past the end of the
    // shorter list.
    ASSERT_EQ(places.size(), c.places.size());
    for (int k = 0; k < places.size(); ++k) {
        EXPECT_EQ(places.at(k), c.places.at(k)) << "field " << k + 1;
        EXPECT_EQ(PicturePosition(c.mode, places.at(k), 480, 480), c.pictures.at(k)) << "picture " << k + 1;
    }
    // Ties the grid to the places: mode 5 must give a product of 6, and modes 0 and 7 must give 0.
    const LayoutGrid grid = GridOfMode(c.mode);
    EXPECT_EQ(grid.rows * grid.columns, c.places.size());
}

// Names the cases Mode0 to Mode7. GoogleTest accepts only unique names of letters, digits and
// underscores here.
INSTANTIATE_TEST_SUITE_P(Modes0To7, Geometry, ::testing::ValuesIn(GeometryCases()),
                         [](const ::testing::TestParamInfo<GeometryCase>& info) {
                             return "Mode" + std::to_string(info.param.mode);
                         });

TEST(PicturePlace, SmallerPictureIsCentredByItsOwnSizeAndModesFrom6StandAtTheBottom)
{
    const TwipsPlace mode1Field1{100, 200, 3818, 3495};
    // 100 + (3818 - 240) / 2 = 1889, against 1769 for a picture 480 wide.
    EXPECT_EQ(PicturePosition(1, mode1Field1, 240, 240).x(), 1889);
    // Mode 0 takes the rule below 6, every value from 7 on the rule of mode 6.
    EXPECT_EQ(PicturePosition(0, mode1Field1, 480, 480).y(), 200 + (3495 - 480 - 50) / 2.0);
    // This gives 3165, far from the 1682.5 of the centred rule, so a mix-up of the two rules would
    // show.
    EXPECT_EQ(PicturePosition(7, mode1Field1, 480, 480).y(), 200 + 3495 - 480 - 50);
    EXPECT_EQ(PicturePosition(255, mode1Field1, 480, 480).y(), 200 + 3495 - 480 - 50);
}

TEST_F(Arrangement, Mode6ShowsAllEightFieldsAndSelectsItsOption)
{
    // optMode counts from 0, so index 5 is the option of mode 6.
    QTest::mouseClick(window->optMode[5], Qt::LeftButton);
    EXPECT_EQ(plotTunerState().bytLayoutMode, 6);
    EXPECT_EQ(shownFields(), QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    // Field 8 is the right cell of the fourth row: left 100 + 3818 + 100 = 4018, top 200 + 3 *
    // (799 + 100) = 2897.
    EXPECT_EQ(Place(window->labStation[7]), (TwipsPlace{4018, 2897, 3818, 799}));
    EXPECT_TRUE(window->findChild<QRadioButton*>(QStringLiteral("opt4_2"))->isChecked());
    for (PictureBox* picture : window->imgStation)
        EXPECT_FALSE(picture->isHidden());
}

TEST_F(Arrangement, ClickingAPictureSelectsItsOptionAndRepeatingChangesNothing)
{
    auto* picture = window->findChild<PictureBox*>(QStringLiteral("img2_2"));
    ASSERT_NE(picture, nullptr);
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_TRUE(window->findChild<QRadioButton*>(QStringLiteral("opt2_2"))->isChecked());
    EXPECT_EQ(shownFields(), QList<int>({1, 2, 3, 4}));
    // Field 4 is the last one shown in this mode. Its place depends on both column and row, so a
    // shift in either direction on the repeated click would be noticed.
    const TwipsPlace field4 = Place(window->labStation[3]);
    const TwipsPlace picture4 = Place(window->imgStation[3]);
    QTest::mouseClick(window->findChild<QRadioButton*>(QStringLiteral("opt2_2")), Qt::LeftButton);
    EXPECT_EQ(Place(window->labStation[3]), field4);
    EXPECT_EQ(Place(window->imgStation[3]), picture4);
    EXPECT_EQ(shownFields(), QList<int>({1, 2, 3, 4}));
}

TEST_F(Arrangement, ModesOutside1To6ShowNoFieldKeepTheOptionAndStillEnableOk)
{
    uint8_t mode = 4;
    // Starts from mode 4 so that the fields have known places and opt2_2 is checked; the loop then
    // shows that neither is touched.
    sub_ToolsArrangePositions(*window, mode);
    for (uint8_t other : {uint8_t(0), uint8_t(7), uint8_t(255)}) {
        // Disabled anew in each round, otherwise the enabled state left by the round before would
        // satisfy the check below.
        window->cmdOk->setEnabled(false);
        uint8_t value = other;
        sub_ToolsArrangePositions(*window, value);
        EXPECT_EQ(plotTunerState().bytLayoutMode, other);
        EXPECT_TRUE(shownFields().isEmpty());
        EXPECT_TRUE(window->findChild<QRadioButton*>(QStringLiteral("opt2_2"))->isChecked());
        EXPECT_TRUE(window->cmdOk->isEnabled());
        // The hidden fields keep mode 4's places; the pictures are placed by the mode's rule.
        const TwipsPlace field1 = Place(window->labStation[0]);
        const TwipsPlace picture1 = Place(window->imgStation[0]);
        // With mode 4's field 1 (top 200, height 1698), mode 0 gives 200 + (1698 - 530) / 2 = 784,
        // while 7 and 255 give 200 + 1698 - 530 = 1368.
        const double top = other == 0 ? field1.Top + (field1.Height - 480 - 50) / 2 : field1.Top + field1.Height - 480 - 50;
        EXPECT_EQ(picture1.Top, top) << int(other);
    }
}

TEST_F(Arrangement, StationOnAFieldTheModeHidesStaysAndKeepsTheDiscardButton)
{
    QTest::mouseClick(window->optMode[5], Qt::LeftButton);
    // Field 7 exists in mode 6 only, so the switch to mode 1 below is sure to hide it.
    placeStation(7);
    sub_ToolsCheckPositions(*window);
    EXPECT_FALSE(window->cmdDelete->isHidden());

    QTest::mouseClick(window->optMode[0], Qt::LeftButton);
    EXPECT_EQ(shownFields(), QList<int>({1, 2}));
    // The check is called again after the switch, so the button's state comes from a fresh look at
    // the fields and is not left over from mode 6.
    sub_ToolsCheckPositions(*window);
    EXPECT_FALSE(window->cmdDelete->isHidden());
    EXPECT_EQ(window->labStation[6]->text(), QStringLiteral("Station Press"));
    EXPECT_EQ(BackColor(window->labStation[6]), kOleLightGreen);

    // Back in mode 6 the field reappears with its station: changing modes hides fields without
    // clearing them.
    QTest::mouseClick(window->optMode[5], Qt::LeftButton);
    EXPECT_FALSE(window->labStation[6]->isHidden());
    EXPECT_EQ(window->labStation[6]->text(), QStringLiteral("Station Press"));
}

TEST_F(Arrangement, CheckHidesTheDiscardButtonOnlyWhenEveryFieldIsFree)
{
    sub_ToolsCheckPositions(*window);
    EXPECT_TRUE(window->cmdDelete->isHidden());
    // Any colour but the button face counts, on a hidden field too.
    SetBackColor(window->labStation[7], 0x000000FFu);
    // Guards the premise: if field 8 were shown at the start, the next check would prove nothing
    // about hidden fields.
    ASSERT_TRUE(window->labStation[7]->isHidden());
    sub_ToolsCheckPositions(*window);
    EXPECT_FALSE(window->cmdDelete->isHidden());
    // Only the colour is put back, and that is enough to make the field count as free again.
    SetBackColor(window->labStation[7], kOleButtonFace);
    sub_ToolsCheckPositions(*window);
    EXPECT_TRUE(window->cmdDelete->isHidden());
}

TEST_F(Arrangement, PictureOf240TwipsIsCentredInItsField)
{
    // At 15 twips per pixel, 16 pixels are the 240 twips expected below.
    QPixmap small(16, 16);
    small.fill(Qt::red);
    window->imgStation[0]->setPicture(small, -1);
    // The click must follow setPicture: arranging works out the picture's place from the size it
    // has at that moment.
    QTest::mouseClick(window->optMode[0], Qt::LeftButton);
    EXPECT_EQ(Place(window->imgStation[0]).Left, 1889);
    EXPECT_EQ(Place(window->imgStation[0]).Width, 240);
}
