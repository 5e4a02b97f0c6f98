// Dragging stations with the mouse (press, move, release through the window system): from the list
// onto fields, between fields, back onto the list, and the drops that change nothing.

#include "PlotTunerTestSupport.h"

#include "plottuner/PlotTunerPictures.h"
#include "plottuner/frmMain.h"
#include "plottuner/modCommandLine.h"
#include "plottuner/modControls.h"
#include "plottuner/modPositions.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace tormelle;
using namespace tormelle::plottuner;
using namespace tormelle::plottuner::test;

namespace {

// Opens the form on known stations and drives it with mouse events. Fields and rows are counted
// from 1 in the helpers and in the form's drag numbers, where 0 means none; the form's arrays and
// the tree's items count from 0.
class Drag : public PlotTunerTest {
protected:
    // The form has to go before the base class cleans up. Left to the member's destructor, it
    // would live until after that.
    void TearDown() override
    {
        window.reset();
        PlotTunerTest::TearDown();
    }
    /// Three unplaced stations (the second a variant), mode 4, the window shown.
    void openWithStations(const QString& commandLine = QStringLiteral("/Language=0 /RegRoot=Quarvel\\Tormelle4720"))
    {
        // Stations and mode are stored first, then the command line sets the paths, and only then
        // is the form made, so that it finds both.
        WriteStations(1, 1,
                      {{QStringLiteral("1"), QStringLiteral("Press 1"), QStringLiteral("Left")},
                       {QStringLiteral("2"), QStringLiteral("Press 2"), QString(), QStringLiteral("12,5,7")},
                       {QStringLiteral("3"), QStringLiteral("Press 3")}});
        WriteLong(kSetting0, QStringLiteral("Mode"), 4);
        sub_MainReadCommandLine(commandLine);
        window = std::make_unique<frmMain>();
        window->subMainLoadAllFormResStrings();
        window->show();
        // Positions are mapped between widgets below, which needs a form that is laid out and on
        // the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QLabel* field(int k) const { return window->labStation[static_cast<size_t>(k - 1)]; }
    // A scroll area gets its mouse events on the viewport, and visualItemRect gives its rectangles
    // in viewport coordinates too.
    QWidget* listArea() const { return window->lvwDeviceList->viewport(); }
    QPoint rowPoint(int row) const
    {
        const QRect r = window->lvwDeviceList->visualItemRect(window->lvwDeviceList->topLevelItem(row - 1));
        return QPoint(r.left() + 40, r.center().y());
    }
    /// A point of the list's viewport that lies over field k (for a release after a list press).
    QPoint overField(QWidget* from, int k) const { return from->mapFromGlobal(field(k)->mapToGlobal(field(k)->rect().center())); }
    // While a button is down, Qt sends moves and the release to the widget that was pressed. The
    // target's centre is therefore turned into coordinates of that widget, and these may lie
    // outside its own rectangle.
    QPoint overWidget(QWidget* from, QWidget* target) const
    {
        return from->mapFromGlobal(target->mapToGlobal(target->rect().center()));
    }
    // Checks nothing itself, since some tests use it for a drop that must be refused.
    void dragRowToField(int row, int k, Qt::MouseButton button = Qt::LeftButton)
    {
        PressAt(listArea(), rowPoint(row), button);
        MoveTo(listArea(), overField(listArea(), k) - QPoint(5, 5));
        MoveTo(listArea(), overField(listArea(), k));
        ReleaseAt(listArea(), overField(listArea(), k), button);
    }
    void dragFieldTo(int k, QWidget* target)
    {
        QLabel* source = field(k);
        PressAt(source, source->rect().center());
        MoveTo(source, overWidget(source, target) - QPoint(3, 3));
        ReleaseAt(source, overWidget(source, target));
    }
    // A free field shows its own number as text, the button colour and no picture.
    void expectFree(int k)
    {
        EXPECT_EQ(field(k)->text(), QString::number(k));
        EXPECT_EQ(BackColor(field(k)), kOleButtonFace);
        EXPECT_EQ(window->imgStation[static_cast<size_t>(k - 1)]->pictureIndex(), 0);
    }
    // Qt stacks override cursors, so a null cursor here proves that each one set during the drag
    // was also taken back.
    void expectNoDrag()
    {
        EXPECT_EQ(window->intDragListItem, 0);
        EXPECT_EQ(window->intDragField, 0);
        EXPECT_EQ(window->intDragFieldItem, 0);
        EXPECT_FALSE(window->customPointer());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    std::unique_ptr<frmMain> window;
};

}  // namespace

TEST_F(Drag, ListStationOntoField3TakesCaptionIconColourAndBadge)
{
    openWithStations();
    // Switched off by hand so that the check at the end proves that the drop switched it on.
    window->cmdOk->setEnabled(false);
    PressAt(listArea(), rowPoint(1));
    EXPECT_TRUE(window->customPointer());
    EXPECT_EQ(window->pointerPicture(), kIconStation);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->hotSpot(), QPoint(16, 16));
    // Row 1 is remembered at the press, before any move.
    EXPECT_EQ(window->intDragListItem, 1);
    MoveTo(listArea(), overField(listArea(), 3));
    ReleaseAt(listArea(), overField(listArea(), 3));

    EXPECT_EQ(field(3)->text(), QStringLiteral("Station Press 1  |  Left"));
    EXPECT_EQ(BackColor(field(3)), kOleLightGreen);
    EXPECT_EQ(window->imgStation[2]->pictureIndex(), kIconStation);
    // The badge shows the field: kIconFirstBadge plus field number minus 1, so field 3 gives + 2.
    EXPECT_EQ(window->rowIcon(1), kIconFirstBadge + 2);
    EXPECT_FALSE(window->cmdDelete->isHidden());
    EXPECT_TRUE(window->cmdOk->isEnabled());
    expectNoDrag();
}

TEST_F(Drag, VariantStationCarriesItsOwnIcon)
{
    openWithStations();
    dragRowToField(2, 4);
    EXPECT_EQ(window->imgStation[3]->pictureIndex(), kIconVariant);
    // This station has no second name, so the caption ends after the first, without the " | "
    // part.
    EXPECT_EQ(field(4)->text(), QStringLiteral("Station Press 2"));
    EXPECT_EQ(window->rowIcon(2), kIconFirstBadge + 3);
}

TEST_F(Drag, RightButtonStartsNoDrag)
{
    openWithStations();
    // The press is already ignored, so the release over a free field has nothing to drop.
    PressAt(listArea(), rowPoint(1), Qt::RightButton);
    EXPECT_FALSE(window->customPointer());
    EXPECT_EQ(window->intDragListItem, 0);
    ReleaseAt(listArea(), overField(listArea(), 1), Qt::RightButton);
    expectFree(1);
    EXPECT_EQ(window->rowIcon(1), kIconStation);
}

TEST_F(Drag, ListStationOntoATakenFieldChangesNothing)
{
    openWithStations();
    dragRowToField(1, 2);
    // Field 2 already holds station 1. The drop is refused, row 3 keeps its plain icon, and the
    // drag still ends.
    dragRowToField(3, 2);
    EXPECT_EQ(field(2)->text(), QStringLiteral("Station Press 1  |  Left"));
    EXPECT_EQ(window->rowIcon(3), kIconStation);
    expectNoDrag();
}

TEST_F(Drag, PlacedRowCannotBeDraggedFromTheList)
{
    openWithStations();
    dragRowToField(1, 2);
    // A row with a badge is already placed, so a press on it picks nothing up. Otherwise one
    // station could stand in two fields.
    PressAt(listArea(), rowPoint(1));
    EXPECT_FALSE(window->customPointer());
    ReleaseAt(listArea(), overField(listArea(), 4));
    expectFree(4);
    EXPECT_EQ(window->rowIcon(1), kIconFirstBadge + 1);
}

TEST_F(Drag, FieldStationOntoAFreeFieldMovesWithItsBadge)
{
    openWithStations();
    dragRowToField(1, 2);
    window->cmdOk->setEnabled(false);
    PressAt(field(2), field(2)->rect().center());
    EXPECT_TRUE(window->customPointer());
    EXPECT_EQ(window->intDragField, 2);
    // A drag from a field remembers the list row besides the field, because the row's badge has to
    // change with the move.
    EXPECT_EQ(window->intDragFieldItem, 1);
    MoveTo(field(2), overWidget(field(2), field(4)));
    ReleaseAt(field(2), overWidget(field(2), field(4)));

    EXPECT_EQ(field(4)->text(), QStringLiteral("Station Press 1  |  Left"));
    EXPECT_EQ(BackColor(field(4)), kOleLightGreen);
    EXPECT_EQ(window->imgStation[3]->pictureIndex(), kIconStation);
    expectFree(2);
    // The badge follows from field 2 (+ 1) to field 4 (+ 3).
    EXPECT_EQ(window->rowIcon(1), kIconFirstBadge + 3);
    EXPECT_TRUE(window->cmdOk->isEnabled());
    expectNoDrag();
}

TEST_F(Drag, FieldStationOntoATakenFieldOrOntoItselfChangesNothing)
{
    openWithStations();
    dragRowToField(1, 2);
    dragRowToField(3, 4);
    dragFieldTo(2, field(4));
    EXPECT_EQ(field(2)->text(), QStringLiteral("Station Press 1  |  Left"));
    EXPECT_EQ(field(4)->text(), QStringLiteral("Station Press 3"));
    EXPECT_EQ(window->rowIcon(1), kIconFirstBadge + 1);
    EXPECT_EQ(window->rowIcon(3), kIconFirstBadge + 3);
    // A field dropped onto itself counts as taken by its own station, so it must be neither
    // emptied nor given a new badge.
    dragFieldTo(2, field(2));
    EXPECT_EQ(field(2)->text(), QStringLiteral("Station Press 1  |  Left"));
    EXPECT_EQ(window->rowIcon(1), kIconFirstBadge + 1);
    expectNoDrag();
}

TEST_F(Drag, FieldStationOntoAHiddenFieldChangesNothing)
{
    openWithStations();
    dragRowToField(1, 1);
    // Another mode with fewer fields hides field 3, which the drop below aims past.
    QTest::mouseClick(window->findChild<QRadioButton*>(QStringLiteral("opt1_2")), Qt::LeftButton);
    ASSERT_TRUE(field(3)->isHidden());
    // Where field 3 stood in mode 4 there is only the container now.
    PressAt(field(1), field(1)->rect().center());
    // A point just above the lower edge of the frame, in coordinates of field 1, because that
    // widget gets the release.
    const QPoint below = field(1)->mapFromGlobal(window->fraSetting->mapToGlobal(QPoint(20, window->fraSetting->height() - 6)));
    ReleaseAt(field(1), below);
    EXPECT_EQ(field(1)->text(), QStringLiteral("Station Press 1  |  Left"));
    expectNoDrag();
}

TEST_F(Drag, FieldStationBackOntoTheListFreesTheField)
{
    openWithStations();
    dragRowToField(2, 2);
    ASSERT_FALSE(window->cmdDelete->isHidden());
    // Dropping on the list takes the station out of the field: the row gets its own icon back,
    // here the variant's. It was the only placed station, so the delete button disappears again.
    dragFieldTo(2, window->lvwDeviceList);
    EXPECT_EQ(window->rowIcon(2), kIconVariant);
    expectFree(2);
    EXPECT_TRUE(window->cmdDelete->isHidden());
    expectNoDrag();
}

TEST_F(Drag, CustomerEditionDragsAndPlacesIconEleven)
{
    openWithStations(QStringLiteral("/Language=0 /RegRoot=Ostvale\\Tormelle4720"));
    // Row 2 is the variant, yet it shows the customer icon: in this edition that one replaces both
    // station icons.
    EXPECT_EQ(window->rowIcon(2), kIconCustomer);
    PressAt(listArea(), rowPoint(1));
    EXPECT_EQ(window->pointerPicture(), kIconCustomer);
    ReleaseAt(listArea(), overField(listArea(), 1));
    EXPECT_EQ(window->imgStation[0]->pictureIndex(), kIconCustomer);
    dragFieldTo(1, window->lvwDeviceList);
    EXPECT_EQ(window->rowIcon(1), kIconCustomer);
}

TEST_F(Drag, ListDragReleasedOverTheModeFrameWaitsForAFieldClick)
{
    openWithStations();
    PressAt(listArea(), rowPoint(3));
    MoveTo(listArea(), overWidget(listArea(), window->fraPresentation));
    // A list drag let go over neither a field nor the list stays pending with its pointer and row
    // number, and no field is filled yet.
    ReleaseAt(listArea(), overWidget(listArea(), window->fraPresentation));
    EXPECT_TRUE(window->customPointer());
    EXPECT_EQ(window->intDragListItem, 3);
    expectFree(3);

    // The click on a free field now completes the drag. Without a pending drag the same click does
    // nothing, as the last test shows.
    PressAt(field(3), field(3)->rect().center());
    ReleaseAt(field(3), field(3)->rect().center());
    EXPECT_EQ(field(3)->text(), QStringLiteral("Station Press 3"));
    EXPECT_EQ(window->rowIcon(3), kIconFirstBadge + 2);
    expectNoDrag();
}

TEST_F(Drag, ReleaseOverTheListCancelsAListDrag)
{
    openWithStations();
    PressAt(listArea(), rowPoint(1));
    // The pointer moves to another row, which must neither drop the station there nor change the
    // order of the list.
    MoveTo(listArea(), rowPoint(3));
    ReleaseAt(listArea(), rowPoint(3));
    expectNoDrag();
    EXPECT_EQ(window->rowIcon(1), kIconStation);
    // The list kept its selection while the station was dragged.
    EXPECT_EQ(window->lvwDeviceList->currentItem(), window->lvwDeviceList->topLevelItem(0));
}

TEST_F(Drag, PressOnAFreeFieldStartsNothing)
{
    openWithStations();
    // A free field has no station to pick up, so the press must leave the drag numbers at 0 and
    // the pointer unchanged.
    PressAt(field(1), field(1)->rect().center());
    EXPECT_FALSE(window->customPointer());
    EXPECT_EQ(window->intDragField, 0);
    ReleaseAt(field(1), field(1)->rect().center());
    expectFree(1);
    expectNoDrag();
}
