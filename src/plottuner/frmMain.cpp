/*
 * Builds and runs a window in which stations are dragged from a list onto numbered fields. The
 * constructor creates the controls, then loads stations and layout. Afterwards eventFilter turns
 * raw mouse events of the list and the fields into a drag start and a drop. Placement has no model
 * of its own: a row's icon number tells which field its station stands on, a field's colour tells
 * whether it is taken, and the field's picture index keeps the station icon. These three have to
 * change together. Edits live in the controls until cmdOk_Click saves them.
 */
#include "plottuner/frmMain.h"

#include "plottuner/PlotTunerPictures.h"
#include "plottuner/PlotTunerState.h"
#include "plottuner/modControls.h"
#include "plottuner/modInstance.h"
#include "plottuner/modLayoutStore.h"
#include "plottuner/modPositions.h"
#include "plottuner/modResText.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

namespace tormelle::plottuner {

namespace {

/// The window's client area [twips].
constexpr double kClientWidth = 10515;
constexpr double kClientHeight = 7245;
/// The flashing timer's interval [ms].
constexpr int kFormStateIntervalMs = 1000;
/// Point size of the window's font.
constexpr int kFontPoints = 8;
/// Room kept free right of a caption that grows to its text [twips].
constexpr double kLabelMargin = 60;
/// Smallest point size a caption is shrunk to so that it fits its place.
constexpr double kSmallestFontPoints = 6;
/// Help context of the window.
constexpr int32_t kHelpContext = 5020;
/// Size a field's picture gets at the set-up [twips].
constexpr double kFieldPictureTwips = 480;

/// Mode options and pictures: name suffix and places [twips] in fraPresentation, mode 1 to 6.
struct ModeControl {
    const char* suffix;
    double optionTop;
    // Each pictureTop lies 60 twips above its optionTop, which centres the 495 twips high picture
    // on the 375 twips high option: 660 + 247.5 equals 720 + 187.5.
    double pictureTop;
};
// Entry i describes mode i + 1, and createControls uses the same index for optMode and imgMode.
// Entry 3, "2_2", thus becomes opt2_2 and img2_2 and reports mode 4, so the order must not change.
constexpr std::array<ModeControl, 6> kModeControls = {{
    {"1_2", 720, 660},
    {"2_1", 1320, 1260},
    {"3_1", 2280, 2220},
    {"2_2", 3240, 3180},
    {"3_2", 4200, 4140},
    {"4_2", 5160, 5100},
}};

/// What a label shows of its caption: "&&" as one "&", the way the buttons and frames show it.
QString LabelText(const QString& text)
{
    // A QLabel without a buddy draws ampersands literally, so a doubled one would show as two:
    // "Drag && Drop" has to reach the label as "Drag & Drop".
    QString shown = text;
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return shown;
}

/// A label that takes the size of its text, at most maxWidth twips wide: a text that needs more is
/// drawn in a smaller font (down to kSmallestFontPoints), as the window's places were made for a
/// narrower font than the system may give.
void AutoSizeLabel(QLabel* label, double maxWidth)
{
    // Starts from the parent's font, not the label's own, which an earlier call may have shrunk. A
    // shorter text set later thereby gets the full size again.
    QFont font = label->parentWidget() ? label->parentWidget()->font() : label->font();
    label->setFont(font);
    // Shrinks in steps of half a point. From the window's 8 points that makes at most four steps
    // (7.5, 7, 6.5, 6); a text still too wide at 6 points stays wider than maxWidth.
    while (PixelsToTwips(label->sizeHint().width()) > maxWidth && font.pointSizeF() > kSmallestFontPoints) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
    }
    label->adjustSize();
    // Only width and height are taken from the fitted label; left and top keep their stored
    // values, so the label grows to the right and downwards.
    TwipsPlace place = Place(label);
    place.Width = PixelsToTwips(label->width());
    place.Height = PixelsToTwips(label->height());
    SetPlace(label, place);
}

/// A label keeps its designed size unless its text needs more room, up to maxWidth twips.
void FitLabel(QLabel* label, double maxWidth)
{
    if (PixelsToTwips(label->sizeHint().width()) > Place(label).Width)
        AutoSizeLabel(label, maxWidth);
}

/// A check box whose caption breaks into lines within its width, as the window's check box needs.
class WrappingCheckBox : public QCheckBox {
public:
    WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
    {
        setProperty(kWrapsCaptionProperty, true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The caption is kept aside and removed from the option, so that the style draws the box
        // alone. Left in, it would be drawn a second time, on one line, under the wrapped text.
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_CheckBox, option);
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        QRect area = rect();
        // The text area begins one pixel after the style's gap. With an indicator whose right edge
        // is 12 and a spacing of 6, the text starts at x = 19.
        area.setLeft(indicator.right() + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this) + 1);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
    }
    // Makes the whole control clickable. The style's own click area follows its layout of the
    // caption, not the wrapped text painted here.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

/// A check box's caption gets a smaller font (down to kSmallestFontPoints) while one of its words
/// is wider than the room beside the box.
void FitCheckBox(QCheckBox* check)
{
    QStyleOptionButton option;
    option.initFrom(check);
    // The room beside the box is the control's width less the indicator, the gap and one pixel,
    // matching where paintEvent starts the text.
    const int room = check->width() - check->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, check) -
                     check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, check) - 1;
    QFont font = check->parentWidget() ? check->parentWidget()->font() : check->font();
    // Words are measured one by one, because the caption may break at its spaces; only a single
    // word wider than the room cannot be helped by wrapping.
    auto widest = [&check](const QFont& f) {
        int width = 0;
        for (const QString& word : check->text().split(QLatin1Char(' ')))
            width = std::max(width, QFontMetrics(f).horizontalAdvance(word));
        return width;
    };
    while (widest(font) > room && font.pointSizeF() > kSmallestFontPoints)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    check->setFont(font);
}

// The parent owns the label and deletes it with itself, so the pointer kept in a member is never
// deleted by hand. The same holds for MakeButton.
QLabel* MakeLabel(QWidget* parent, const QString& name, const TwipsPlace& place, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    SetPlace(label, place);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const TwipsPlace& place, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    SetPlace(button, place);
    return button;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PictureBox and ImageList

PictureBox::PictureBox(QWidget* parent, bool stretch) : QLabel(parent), m_stretch(stretch)
{
    setScaledContents(stretch);
}

void PictureBox::setPicture(const QPixmap& picture, int index)
{
    // A null picture forces the index to 0 whatever the caller passed, so pictureIndex() cannot
    // report a station on a field that shows nothing.
    m_index = picture.isNull() ? 0 : index;
    setPixmap(picture);
    // An empty picture leaves the control at its last size. A caller that wants the designed size
    // back has to set it, as subMainInitForm does.
    if (!m_stretch && !picture.isNull()) {
        TwipsPlace place = Place(this);
        place.Width = PixelsToTwips(picture.width());
        place.Height = PixelsToTwips(picture.height());
        SetPlace(this, place);
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    // Remembers whether the press was made with the left button; the release needs this to tell a
    // click from a button let go here by chance.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press and a left release, both on the control. Dragging off the picture
    // before letting go cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

ImageList::ImageList(QObject* parent, const QString& name, QList<QPixmap> pictures)
    : QObject(parent), m_pictures(std::move(pictures))
{
    setObjectName(name);
    // Puts an empty picture at index 0 unless the list already begins with one, so numbers count
    // from 1 either way. Two program icons become three entries with the valid numbers 1 and 2; an
    // empty list gets just the filler and count() gives 0.
    if (m_pictures.isEmpty() || !m_pictures.first().isNull())
        m_pictures.prepend(QPixmap());
}

QPixmap ImageList::picture(int index) const
{
    return index >= 1 && index < m_pictures.size() ? m_pictures.at(index) : QPixmap();
}

// ---------------------------------------------------------------------------------------------
// The window

frmMain::frmMain(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    // CustomizeWindowHint drops the default title bar hints, so the title and the close button
    // have to be asked for by name.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
    setWindowTitle(QStringLiteral("Mehrkanaldarstellung konfigurieren"));
    // The controls' places are made for a font of 8 points.
    QFont font = this->font();
    font.setPointSize(kFontPoints);
    setFont(font);
    // Must follow setFont: the controls inherit the window's font, and createControls already
    // measures captions with it. It must also precede the window icon, which may come from
    // imlProgramIcon16.
    createControls();

    const PlotTunerState& s = plotTunerState();
    setWindowIcon(QIcon(s.bytWindowIcon == kWindowIconBuiltIn ? BuiltInWindowIcon()
                                                              : imlProgramIcon16->picture(s.bytWindowIcon)));
    CenterOnScreen(this);

    // Created: is another instance showing its window in this language? Loaded: the set-up.
    plotTunerState().lngOtherInstance = fkt_ToolsFindOtherInstance();
    subMainInitForm();
    timFormState->start();
}

// The override pointer belongs to the whole application, not to this window. Without this call, a
// window destroyed in the middle of a drag would leave the drag pointer behind.
frmMain::~frmMain() { setDefaultPointer(); }

void frmMain::createControls()
{
    ImageList1 = new ImageList(this, QStringLiteral("ImageList1"), StationIcons());

    // Layout modes
    fraPresentation = new QGroupBox(QStringLiteral("Darstellungsart"), this);
    fraPresentation->setObjectName(QStringLiteral("fraPresentation"));
    SetPlace(fraPresentation, {120, 120, 1935, 6555});
    chkShowScaling = new WrappingCheckBox(QStringLiteral("Achsenskalierung anzeigen"), fraPresentation);
    chkShowScaling->setObjectName(QStringLiteral("chkShowScaling"));
    SetPlace(chkShowScaling, {240, 5880, 1575, 555});
    FitCheckBox(chkShowScaling);
    connect(chkShowScaling, &QCheckBox::clicked, this, &frmMain::chkShowScaling_Click);
    for (size_t i = 0; i < kModeControls.size(); ++i) {
        const ModeControl& m = kModeControls[i];
        // The lambdas below take the mode by value, since they run long after this loop has ended.
        // Option and picture lead to the same handler.
        const auto mode = static_cast<uint8_t>(i + 1);
        auto* option = new QRadioButton(fraPresentation);
        option->setObjectName(QStringLiteral("opt") + QLatin1String(m.suffix));
        SetPlace(option, {240, m.optionTop, 255, 375});
        connect(option, &QRadioButton::clicked, this, [this, mode] { optMode_Click(mode); });
        optMode[i] = option;
        const LayoutGrid grid = GridOfMode(mode);
        auto* picture = new PictureBox(fraPresentation, true);
        picture->setObjectName(QStringLiteral("img") + QLatin1String(m.suffix));
        SetPlace(picture, {540, m.pictureTop, 975, 495});
        picture->setPicture(GridPicture(grid.rows, grid.columns), -1);
        connect(picture, &PictureBox::clicked, this, [this, mode] { optMode_Click(mode); });
        imgMode[i] = picture;
    }
    // setChecked raises toggled but not clicked, so this preset does not run optMode_Click and
    // arranges nothing.
    optMode[0]->setChecked(true);
    labChannel2 = MakeLabel(fraPresentation, QStringLiteral("labChannel2"), {300, 360, 585, 195}, QStringLiteral("2-Kanal:"));
    labChannel3 = MakeLabel(fraPresentation, QStringLiteral("labChannel3"), {240, 1920, 585, 195}, QStringLiteral("3-Kanal:"));
    labChannel4 = MakeLabel(fraPresentation, QStringLiteral("labChannel4"), {240, 2880, 585, 195}, QStringLiteral("4-Kanal:"));
    labChannel6 = MakeLabel(fraPresentation, QStringLiteral("labChannel6"), {240, 3840, 585, 195}, QStringLiteral("6-Kanal:"));
    labChannel8 = MakeLabel(fraPresentation, QStringLiteral("labChannel8"), {240, 4800, 585, 195}, QStringLiteral("8-Kanal:"));

    // Station mapping
    fraFrame = new QGroupBox(QStringLiteral("Zuordnung der Stationen"), this);
    fraFrame->setObjectName(QStringLiteral("fraFrame"));
    SetPlace(fraFrame, {2160, 120, 8235, 6555});
    imlProgramIcon16 = new ImageList(fraFrame, QStringLiteral("imlProgramIcon16"), {ProgramIcon16(1), ProgramIcon16(2)});

    lvwDeviceList = new QTreeWidget(fraFrame);
    lvwDeviceList->setObjectName(QStringLiteral("lvwDeviceList"));
    SetPlace(lvwDeviceList, {180, 300, 7935, 1875});
    // The column constants count from 1 while Qt counts from 0, hence the "- 1" wherever a kCol
    // constant meets the tree widget.
    lvwDeviceList->setColumnCount(kStationColumns);
    lvwDeviceList->setHeaderLabels({QString(), QStringLiteral("Adresse"), QStringLiteral("IP-Adresse"), QStringLiteral("SN"),
                                    QStringLiteral("Stationsname"), QStringLiteral("Name in der Gruppe"),
                                    QStringLiteral("TormParameter")});
    lvwDeviceList->setRootIsDecorated(false);
    lvwDeviceList->setIconSize(QSize(kStationIconPixels, kStationIconPixels));
    lvwDeviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwDeviceList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwDeviceList->header()->setStretchLastSection(false);
    lvwDeviceList->header()->setMinimumSectionSize(0);
    // An item view receives its mouse events on the viewport, so a filter on the tree widget
    // itself would not see the presses on rows.
    lvwDeviceList->viewport()->installEventFilter(this);

    cmdDelete = MakeButton(fraFrame, QStringLiteral("cmdDelete"), {7620, 2220, 495, 315}, QString());
    cmdDelete->setIcon(QIcon(DiscardPicture()));
    cmdDelete->setToolTip(QStringLiteral("Sämtliche Stations-Zuordnungen verwerfen!"));
    connect(cmdDelete, &QPushButton::clicked, this, &frmMain::cmdDelete_Click);
    imgPfeil = new PictureBox(fraFrame, false);
    imgPfeil->setObjectName(QStringLiteral("imgPfeil"));
    SetPlace(imgPfeil, {180, 2280, 900, 300});
    imgPfeil->setPicture(HintArrowPicture(), -1);
    // The arrow's picture keeps its right end clear: the hint's text begins over it.
    imgPfeil->setProperty(kLiesOverProperty, QStringList{QStringLiteral("labNote")});
    labNote = MakeLabel(fraFrame, QStringLiteral("labNote"), {900, 2280, 6150, 195}, QString());
    SetForeColor(labNote, kOleBlue);
    labNote->setText(LabelText(QStringLiteral(
        "Verschieben der Station(en) per Drag && Drop aus der Geräteliste auf die Positionsfelder!")));
    // NoteWidth reads the places of cmdDelete and labNote, so both must have been created and
    // placed by now.
    AutoSizeLabel(labNote, NoteWidth());

    fraSetting = new QFrame(fraFrame);
    fraSetting->setObjectName(QStringLiteral("fraSetting"));
    fraSetting->setFrameShape(QFrame::Box);
    SetPlace(fraSetting, {180, 2580, 7935, 3795});
    SetBackColor(fraSetting, kOleGrey);
    // The fields stand where mode 6 puts them until the stored layout is arranged.
    const QList<TwipsPlace> places = FieldPlaces(6, 7935, 3795);
    for (int k = 1; k <= kFieldCount; ++k) {
        QLabel* label = MakeLabel(fraSetting, QStringLiteral("labStation%1").arg(k), places.at(k - 1), QString::number(k));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Raised);
        SetBackColor(label, kOleButtonFace);
        SetForeColor(label, kOleWindowText);
        label->installEventFilter(this);
        labStation[static_cast<size_t>(k - 1)] = label;
    }
    // The pictures get a loop of their own after the labels because Qt stacks later siblings above
    // earlier ones. In a single loop, a later label could cover an earlier field's picture.
    for (int k = 1; k <= kFieldCount; ++k) {
        auto* picture = new PictureBox(fraSetting, false);
        picture->setObjectName(QStringLiteral("imgStation%1").arg(k));
        // Presses and releases on a picture belong to its field.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        SetPlace(picture, {0, 0, kFieldPictureTwips, kFieldPictureTwips});
        // The station's picture is drawn in its field, below the field's caption.
        picture->setProperty(kLiesOverProperty, QStringList{QStringLiteral("labStation%1").arg(k)});
        picture->hide();
        imgStation[static_cast<size_t>(k - 1)] = picture;
    }

    // Buttons and timer
    cmdOk = MakeButton(this, QStringLiteral("cmdOk"), {7380, 6780, 1215, 375}, QStringLiteral("Übernehmen"));
    cmdOk->setEnabled(false);
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &frmMain::cmdOk_Click);
    cmdQuit = MakeButton(this, QStringLiteral("cmdQuit"), {8640, 6780, 1335, 375}, QStringLiteral("Abbrechen"));
    connect(cmdQuit, &QPushButton::clicked, this, &frmMain::cmdQuit_Click);
    cmdHelp = MakeButton(this, QStringLiteral("cmdHelp"), {10020, 6780, 375, 375}, QString());
    cmdHelp->setIcon(QIcon(HelpPicture()));
    cmdHelp->setIconSize(HelpPicture().size());
    connect(cmdHelp, &QPushButton::clicked, this, &frmMain::cmdHelp_Click);
    timFormState = new QTimer(this);
    timFormState->setObjectName(QStringLiteral("timFormState"));
    timFormState->setInterval(kFormStateIntervalMs);
    connect(timFormState, &QTimer::timeout, this, &frmMain::timFormState_Timer);
}

// With the places from createControls this is 7620 - 900 - 60 = 6660 twips.
double frmMain::NoteWidth() const { return Place(cmdDelete).Left - Place(labNote).Left - kLabelMargin; }

void frmMain::subMainLoadAllFormResStrings()
{
    auto text = [](int32_t id) { return fkt_ToolsResText(id); };
    setWindowTitle(text(kResCaption));
    fraPresentation->setTitle(text(kResPresentation));
    fraFrame->setTitle(text(kResFrame));
    chkShowScaling->setText(text(kResShowScaling));
    FitCheckBox(chkShowScaling);
    labNote->setText(LabelText(text(kResNote)));
    AutoSizeLabel(labNote, NoteWidth());
    // The order here must match the resource numbers, which run on from kResChannel2: labChannel4,
    // at index 2, gets kResChannel2 + 2.
    const std::array<QLabel*, 5> channels = {labChannel2, labChannel3, labChannel4, labChannel6, labChannel8};
    for (size_t i = 0; i < channels.size(); ++i) {
        // For labChannel2 the limit is 1935 - 300 - 60 = 1575 twips; the other four start at 240
        // and may take 1635.
        channels[i]->setText(text(kResChannel2 + static_cast<int32_t>(i)));
        // Nothing stands right of the group labels inside the frame.
        FitLabel(channels[i], Place(fraPresentation).Width - Place(channels[i]).Left - kLabelMargin);
    }
    // Column texts have consecutive resource numbers from kResColumnAddress on. Columns outside
    // this range keep the heading they got in createControls.
    for (int column = kColAddress; column <= kColGroup; ++column)
        lvwDeviceList->headerItem()->setText(column - 1, text(kResColumnAddress + column - kColAddress));
    cmdOk->setText(text(kResOk));
    cmdQuit->setText(text(kResQuit));
    cmdDelete->setToolTip(text(kResDeleteTip));
}

void frmMain::subMainInitForm()
{
    sub_RegistryForgetUnusableValues();
    fkt_RegistryLoadStations(*this, lvwDeviceList);
    // Emptying stands before the layout load, as it would wipe whatever that load puts on the
    // fields. The size is reset as well, because an emptied picture control keeps the size of its
    // last picture.
    for (PictureBox* picture : imgStation) {
        picture->setPicture(QPixmap(), 0);
        TwipsPlace place = Place(picture);
        place.Width = kFieldPictureTwips;
        place.Height = kFieldPictureTwips;
        SetPlace(picture, place);
    }
    fkt_RegistryLoadLayout(*this);
    intDragListItem = 0;
    intDragField = 0;
    intDragFieldItem = 0;
    // Values of the store that could not be used are told once a start, when both loads are done.
    sub_RegistryTellUnusableValues();
}

// ---- Rows and fields ----

int frmMain::rowCount() const { return lvwDeviceList->topLevelItemCount(); }

int frmMain::rowIcon(int row) const
{
    // Rows count from 1, so that 0 can mean "no row" in the drag state; row 1 is top-level item 0.
    const QTreeWidgetItem* item = row >= 1 && row <= rowCount() ? lvwDeviceList->topLevelItem(row - 1) : nullptr;
    return item ? item->data(kColIcon - 1, kListIconRole).toInt() : 0;
}

void frmMain::setRowIcon(int row, int icon)
{
    QTreeWidgetItem* item = row >= 1 && row <= rowCount() ? lvwDeviceList->topLevelItem(row - 1) : nullptr;
    if (!item)
        return;
    // The number is stored beside the icon because a QIcon cannot be asked which picture it came
    // from. rowIcon reads this number alone, so the two lines belong together.
    item->setData(kColIcon - 1, kListIconRole, icon);
    item->setIcon(kColIcon - 1, QIcon(ImageList1->picture(icon)));
}

QString frmMain::rowFieldCaption(int row) const
{
    const QTreeWidgetItem* item = row >= 1 && row <= rowCount() ? lvwDeviceList->topLevelItem(row - 1) : nullptr;
    if (!item)
        return QString();
    const QString group = item->text(kColGroup - 1);
    const QString station = item->text(kColStation - 1);
    // Station "A" in group "B" gives "A  |  B"; without a group it is just "A".
    return group.isEmpty() ? station : station + QStringLiteral("  |  ") + group;
}

// The background colour is the only record that a field is taken, so recolouring a field also
// changes where stations can be dropped. k must be 1 to 8; it is not checked here.
bool frmMain::fieldTaken(int k) const { return BackColor(labStation[static_cast<size_t>(k - 1)]) == kOleLightGreen; }

void frmMain::refreshList()
{
    // update() only queues a repaint; the call after it lets that repaint run at once. User input
    // is held back, because callers are in the middle of a drop and a new press would meet
    // half-changed fields.
    lvwDeviceList->viewport()->update();
    ProcessPendingEvents(QEventLoop::ExcludeUserInputEvents);
}

// ---- Pointer ----

void frmMain::setCustomPointer(int iconIndex)
{
    // Half the width and height put the hot spot in the centre: a 32 by 32 picture points with
    // pixel 16, 16.
    const QPixmap picture = ImageList1->picture(iconIndex);
    const QCursor pointer(picture, picture.width() / 2, picture.height() / 2);
    // Qt keeps override pointers on a stack. A drag owns one entry: a second call changes it
    // instead of pushing another, so the single restore in setDefaultPointer is enough.
    if (m_customPointer)
        QApplication::changeOverrideCursor(pointer);
    else
        QApplication::setOverrideCursor(pointer);
    m_customPointer = true;
    m_pointerPicture = iconIndex;
}

void frmMain::setDefaultPointer()
{
    // The flag makes repeated calls harmless: without a drag pointer nothing is taken off the
    // stack. Since m_pointerPicture is cleared too, a drop has to read it first.
    if (m_customPointer)
        QApplication::restoreOverrideCursor();
    m_customPointer = false;
    m_pointerPicture = 0;
}

// ---- Drag and drop ----

void frmMain::lvwDeviceList_MouseDown(Qt::MouseButtons buttons, const QPoint& pos)
{
    if (rowCount() == 0)
        return;
    // pos is in viewport coordinates, as itemAt expects. A press below the last row gives null and
    // ends the handler without a drag.
    itmHitItem = lvwDeviceList->itemAt(pos);
    if (!itmHitItem)
        return;
    const int row = lvwDeviceList->indexOfTopLevelItem(itmHitItem) + 1;
    const int icon = rowIcon(row);
    // The comparison asks for the left button alone; with another button held as well no drag
    // starts. The icon tested is the row's current one, which a drop replaces with the field's
    // badge.
    if (buttons == Qt::LeftButton && (icon <= kIconVariant || icon == kIconCustomer)) {
        // The customer setting outranks the row's own icon, and any icon other than kIconVariant
        // becomes kIconStation. This choice is more than a pointer: the drop makes it the field's
        // picture, and returning the station writes it back to the row.
        const int picture = plotTunerState().blnCustomer ? kIconCustomer
                                                         : (icon == kIconVariant ? kIconVariant : kIconStation);
        intDragListItem = static_cast<int16_t>(row);
        // The caption is taken now, so the drop only needs the row number and this text.
        strDragCaption = rowFieldCaption(row);
        setCustomPointer(picture);
        m_listDragPress = true;
    }
    sub_ToolsCheckPositions(*this);
}

// Called when a drag is released over the list. Rows and fields need no undoing, since a drag
// changes only its own state and the pointer before the drop.
void frmMain::lvwDeviceList_MouseUp()
{
    intDragListItem = 0;
    intDragField = 0;
    intDragFieldItem = 0;
    setDefaultPointer();
}

void frmMain::subMainStartDrag(uint8_t k)
{
    PictureBox* picture = imgStation[static_cast<size_t>(k - 1)];
    const int icon = picture->pictureIndex();
    // An empty field has picture index 0 and fails this test, so pressing it starts nothing.
    if (icon != kIconStation && icon != kIconVariant && icon != kIconCustomer) {
        intDragField = 0;
        return;
    }
    setCustomPointer(icon);
    intDragField = k;
    // Finds the row standing on this field by its badge: for field 3 it is kIconFirstBadge + 2. If
    // no row carries it, intDragFieldItem stays 0 and the drop will move nothing.
    for (int row = 1; row <= rowCount(); ++row) {
        if (rowIcon(row) == kIconFirstBadge + k - 1) {
            intDragFieldItem = static_cast<int16_t>(row);
            break;
        }
    }
    sub_ToolsCheckPositions(*this);
}

// The meaning of k depends on the drag. From the list, listReleased passes the target field. From
// a field, Qt sends the release to the label that took the press, so k is the source and the
// target is worked out from globalPos.
void frmMain::subMainDropStation(uint8_t k, const QPoint& globalPos)
{
    QLabel* field = labStation[static_cast<size_t>(k - 1)];
    PictureBox* picture = imgStation[static_cast<size_t>(k - 1)];
    // Only a free field accepts a station from the list. Over a taken one the second branch does
    // not apply either, as no field drag is open, and the drag just ends.
    if (intDragListItem >= 1 && m_customPointer && !fieldTaken(k)) {
        picture->setPicture(ImageList1->picture(m_pointerPicture), m_pointerPicture);
        // The badge replaces the station icon in the row: field 1 gives kIconFirstBadge, field 8
        // gives kIconFirstBadge + 7. The icon itself lives on as the field's picture index.
        setRowIcon(intDragListItem, kIconFirstBadge + k - 1);
        refreshList();
        field->setText(strDragCaption);
        SetBackColor(field, kOleLightGreen);
        cmdOk->setEnabled(true);
    } else if (intDragField > 0 && m_customPointer && intDragFieldItem > 0) {
        ptCursor = globalPos;
        // Screen pixels are converted to twips with one factor for pointer and controls, so both
        // sides compare in the same unit. At 15 twips per pixel, x = 200 becomes 3000.
        const double tpp = appPaths().dblTwipsPerPixel;
        const double cx = ptCursor.x() * tpp;
        const double cy = ptCursor.y() * tpp;
        const QPoint listAt = lvwDeviceList->mapToGlobal(QPoint(0, 0));
        const double left = listAt.x() * tpp;
        const double top = listAt.y() * tpp;
        const double right = left + lvwDeviceList->width() * tpp;
        const double bottom = top + lvwDeviceList->height() * tpp;
        // Both edges count as inside: a list 100 pixels wide that starts at x = 10 accepts 10 to
        // 110.
        if (left <= cx && cx <= right && top <= cy && cy <= bottom) {
            // Read before the field's picture is emptied below, since that resets the index to 0
            // and the row could not get its station icon back in place of the badge.
            const int source = imgStation[static_cast<size_t>(intDragField - 1)]->pictureIndex();
            if (source == kIconVariant || source == kIconStation || source == kIconCustomer)
                setRowIcon(intDragFieldItem, source);
            field->setText(QString::number(k));
            SetBackColor(field, kOleButtonFace);
            picture->setPicture(QPixmap(), 0);
            cmdOk->setEnabled(true);
        } else {
            // The first free field under the pointer wins, so on an edge shared by two fields the
            // lower number gets the station. If none is hit, the station stays where it was.
            for (uint8_t j = 1; j <= kFieldCount; ++j) {
                if (j != k && fktMainPositionAtCursor(j, cx, cy)) {
                    subMainAssignStation(k, j);
                    break;
                }
            }
        }
    }
    // Runs after every outcome, a drop without effect included, so no later release can act on an
    // old drag.
    intDragListItem = 0;
    intDragField = 0;
    intDragFieldItem = 0;
    setDefaultPointer();
    sub_ToolsCheckPositions(*this);
}

bool frmMain::fktMainPositionAtCursor(uint8_t j, double cx, double cy) const
{
    if (fieldTaken(j))
        return false;
    const QLabel* field = labStation[static_cast<size_t>(j - 1)];
    const double tpp = appPaths().dblTwipsPerPixel;
    const QPoint at = field->mapToGlobal(QPoint(0, 0));
    const double left = at.x() * tpp;
    const double top = at.y() * tpp;
    // isHidden looks at the field's own hidden state, whereas isVisible in fieldAt also needs its
    // parents to be shown.
    return !field->isHidden() && left <= cx && cx <= left + field->width() * tpp && top <= cy &&
           cy <= top + field->height() * tpp;
}

void frmMain::subMainAssignStation(uint8_t k, uint8_t j)
{
    QLabel* from = labStation[static_cast<size_t>(k - 1)];
    QLabel* to = labStation[static_cast<size_t>(j - 1)];
    PictureBox* fromPicture = imgStation[static_cast<size_t>(k - 1)];
    PictureBox* toPicture = imgStation[static_cast<size_t>(j - 1)];
    // The target is filled completely before the source is emptied, because picture, index and
    // text are read from the source. Field j must be free, as its contents are overwritten;
    // fktMainPositionAtCursor ensures this for the drop.
    toPicture->setPicture(fromPicture->pixmap(), fromPicture->pictureIndex());
    to->setText(from->text());
    SetBackColor(to, kOleLightGreen);
    from->setText(QString::number(k));
    SetBackColor(from, kOleButtonFace);
    fromPicture->setPicture(QPixmap(), 0);
    for (int row = 1; row <= rowCount(); ++row) {
        // Moving from field 2 to field 5 changes the row's badge from kIconFirstBadge + 1 to
        // kIconFirstBadge + 4. Without this the row could no longer be found when field 5 is
        // dragged.
        if (rowIcon(row) == kIconFirstBadge + k - 1) {
            setRowIcon(row, kIconFirstBadge + j - 1);
            refreshList();
            break;
        }
    }
    cmdOk->setEnabled(true);
}

int frmMain::fieldAt(const QPoint& globalPos) const
{
    for (int k = 1; k <= kFieldCount; ++k) {
        const QLabel* field = labStation[static_cast<size_t>(k - 1)];
        // Works in pixels inside the label, so unlike the twips test above the point just past the
        // right or bottom edge is outside. A field that is not visible is never hit.
        if (field->isVisible() && field->rect().contains(field->mapFromGlobal(globalPos)))
            return k;
    }
    return 0;
}

bool frmMain::listContains(const QPoint& globalPos) const
{
    return lvwDeviceList->isVisible() && lvwDeviceList->rect().contains(lvwDeviceList->mapFromGlobal(globalPos));
}

void frmMain::listReleased(const QPoint& globalPos)
{
    // The list lets go of the mouse once the pointer moves: the release belongs to whatever lies
    // under the pointer, a field or the list itself; elsewhere nobody sees it.
    if (const int k = fieldAt(globalPos))
        subMainDropStation(static_cast<uint8_t>(k), globalPos);
    else if (listContains(globalPos))
        lvwDeviceList_MouseUp();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (watched == lvwDeviceList->viewport()) {
        switch (type) {
        case QEvent::MouseButtonPress:
            // Cleared before each press, so that only a press which really starts a drag, setting
            // it again in lvwDeviceList_MouseDown, makes the moves below disappear.
            m_listDragPress = false;
            lvwDeviceList_MouseDown(mouse->buttons(), mouse->position().toPoint());
            return false;
        case QEvent::MouseMove:
            // While a station is dragged the list keeps its selection.
            return m_listDragPress && mouse->buttons() != Qt::NoButton;
        case QEvent::MouseButtonRelease:
            m_listDragPress = false;
            listReleased(mouse->globalPosition().toPoint());
            // Returning false passes the event on to the list, which still does its own handling
            // of presses and releases.
            return false;
        default:
            return false;
        }
    }
    for (int k = 1; k <= kFieldCount; ++k) {
        if (watched != labStation[static_cast<size_t>(k - 1)])
            continue;
        // Qt sends a double click in place of the second press. Treating it as a press lets a
        // quick second grab at a field start a drag too.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            subMainStartDrag(static_cast<uint8_t>(k));
        else if (type == QEvent::MouseButtonRelease)
            subMainDropStation(static_cast<uint8_t>(k), mouse->globalPosition().toPoint());
        // The labels' mouse events end here, moves included, so they do not travel on to the
        // parent frame.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Buttons, check box, modes, timer ----

void frmMain::cmdOk_Click()
{
    fkt_RegistrySaveLayout(*this);
    close();
}

void frmMain::cmdQuit_Click() { close(); }

// cmdOk_Click and cmdQuit_Click come through here as well, by way of close(), so the pointer and
// the timer are dealt with in one place.
void frmMain::closeEvent(QCloseEvent* event)
{
    // The close box saves nothing and asks nothing, as Cancel.
    setDefaultPointer();
    timFormState->stop();
    event->accept();
}

void frmMain::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpContext); }

void frmMain::cmdDelete_Click()
{
    const int answer = uiServices().msgBox(ResText(kResDiscardText), vbYesNo | vbQuestion, ResText(kResDiscardTitle));
    // Any answer but Yes leaves list and fields untouched.
    if (answer != vbYes)
        return;
    // clear() deletes the row items, so the pointer to the last hit row must be dropped first or
    // it would dangle.
    itmHitItem = nullptr;
    lvwDeviceList->clear();
    // The rows are built anew instead of having each badge turned back into a station icon. The
    // fields are then reset to number, grey and no picture, to agree with the list.
    fkt_RegistryLoadStations(*this, lvwDeviceList);
    for (int k = 1; k <= kFieldCount; ++k) {
        imgStation[static_cast<size_t>(k - 1)]->setPicture(QPixmap(), 0);
        QLabel* field = labStation[static_cast<size_t>(k - 1)];
        field->setText(QString::number(k));
        SetBackColor(field, kOleButtonFace);
    }
    cmdDelete->hide();
    // The emptied assignment is saved only through cmdOk_Click, so that button has to be usable
    // now.
    cmdOk->setEnabled(true);
}

void frmMain::chkShowScaling_Click() { cmdOk->setEnabled(true); }

void frmMain::optMode_Click(uint8_t mode)
{
    uint8_t chosen = mode;
    sub_ToolsArrangePositions(*this, chosen);
}

void frmMain::timFormState_Timer()
{
    // Where the window is not in front it asks for the user's attention each tick (the task bar
    // or title bar blinks); in front it needs none.
    if (QApplication::activeWindow() != this) {
        // The alert lasts exactly one timer interval, so repeated ticks join into steady blinking,
        // which ends at most about a second after the window comes to the front.
        QApplication::alert(this, kFormStateIntervalMs);
        ++m_attentionRequests;
    }
}

void frmMain::activateFromOtherInstance()
{
    ++m_activationRequests;
    // A minimized window has to be restored first, because raise() only changes the stacking
    // order. activateWindow() then asks for the keyboard focus.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

}  // namespace tormelle::plottuner
