/*
 * Lays out the chart fields for a mode and moves the station pictures onto them. GridOfMode gives
 * rows and columns, FieldPlaces turns them into twips inside the container, and PicturePosition
 * places a picture in its field. sub_ToolsArrangePositions applies the result to the window and
 * records the mode in the shared state. sub_ToolsCheckPositions reads from the background colours
 * whether a field is taken, so a field's colour must be set before it is called.
 */
#include "plottuner/modPositions.h"

#include "settings/modChartLayout.h"

#include "plottuner/PlotTunerState.h"
#include "plottuner/frmMain.h"
#include "toolbox/modConvert.h"

#include <QFrame>
#include <QPushButton>
#include <QRadioButton>

namespace tormelle::plottuner {

namespace {

/// Margins of the fields in their container [twips].
constexpr double kGap = 100;     ///< between fields, and at the left, right and bottom
constexpr double kTopGap = 200;  ///< above the first row
/// How far a picture stays above the middle (below mode 6) or above the bottom (from mode 6) [twips].
constexpr double kPictureLift = 50;
/// From this mode on the pictures stand at the bottom of their fields.
constexpr uint8_t kBottomPictureMode = 6;

}  // namespace

LayoutGrid GridOfMode(uint8_t mode)
{
    const ChartLayoutGrid grid = ChartLayoutGridOfMode(mode);
    return {grid.rows, grid.columns};
}

QList<TwipsPlace> FieldPlaces(uint8_t mode, double containerWidth, double containerHeight)
{
    QList<TwipsPlace> places;
    const LayoutGrid grid = GridOfMode(mode);
    // A mode without a grid ends here, which also keeps the code below from dividing by zero.
    if (grid.rows == 0)
        return places;
    const int r = grid.rows;
    const int c = grid.columns;
    // Width 6000 and two columns give (6000 - 300) / 2 = 2850; the fields start at 100 and 3050,
    // and the last ends at 5900, one gap from the edge.
    const double w = RoundHalfEven((containerWidth - kGap * (c + 1)) / c);
    const double h = RoundHalfEven((containerHeight - kTopGap - kGap * r) / r);
    for (int k = 1; k <= r * c; ++k) {
        // Fields run row by row: with three columns, field 5 gets row 1 and column 1, both counted
        // from 0.
        const int i = (k - 1) / c;
        const int j = (k - 1) % c;
        places.append({kGap + j * (w + kGap), kTopGap + i * (h + kGap), w, h});
    }
    return places;
}

QPointF PicturePosition(uint8_t mode, const TwipsPlace& label, double pictureWidth, double pictureHeight)
{
    const double left = label.Left + label.Width / 2 - pictureWidth / 2;
    // A field at 200 and 1900 high with a picture 480 high gives 885 below mode 6, the picture's
    // centre 25 above the field's, and 1570 from mode 6 on, 50 above the bottom edge.
    const double top = mode < kBottomPictureMode
                           ? label.Top + (label.Height - pictureHeight - kPictureLift) / 2
                           : label.Top + label.Height - pictureHeight - kPictureLift;
    return {left, top};
}

void sub_ToolsArrangePositions(frmMain& form, uint8_t& mode)
{
    plotTunerState().bytLayoutMode = mode;
    for (int k = 1; k <= kFieldCount; ++k) {
        form.labStation[static_cast<size_t>(k - 1)]->hide();
        form.imgStation[static_cast<size_t>(k - 1)]->hide();
    }
    const QList<TwipsPlace> places = FieldPlaces(mode, Place(form.fraSetting).Width, Place(form.fraSetting).Height);
    // A mode without a grid leaves the fields hidden and the mode buttons as they were.
    if (!places.isEmpty()) {
        for (int k = 1; k <= places.size(); ++k) {
            QLabel* label = form.labStation[static_cast<size_t>(k - 1)];
            SetPlace(label, places.at(k - 1));
            label->show();
        }
        for (int k = 1; k <= places.size(); ++k)
            form.imgStation[static_cast<size_t>(k - 1)]->show();
        form.optMode[static_cast<size_t>(mode - 1)]->setChecked(true);
    }
    // Hidden fields are included; a picture keeps its size and only its corner follows the label.
    for (int k = 1; k <= kFieldCount; ++k) {
        const TwipsPlace label = Place(form.labStation[static_cast<size_t>(k - 1)]);
        PictureBox* picture = form.imgStation[static_cast<size_t>(k - 1)];
        TwipsPlace place = Place(picture);
        const QPointF at = PicturePosition(mode, label, place.Width, place.Height);
        place.Left = at.x();
        place.Top = at.y();
        SetPlace(picture, place);
    }
    form.cmdOk->setEnabled(true);
}

void sub_ToolsCheckPositions(frmMain& form)
{
    for (int k = 1; k <= kFieldCount; ++k) {
        if (BackColor(form.labStation[static_cast<size_t>(k - 1)]) != kOleButtonFace) {
            form.cmdDelete->show();
            return;
        }
    }
    form.cmdDelete->hide();
}

}  // namespace tormelle::plottuner
