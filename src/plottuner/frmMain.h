#pragma once
// The chart-settings window: the six layout modes with their grid pictures and the scaling check
// box on the left; the station list, the hint and the eight position fields on the right; Accept,
// Cancel and Help below. Stations are dragged with the mouse from the list onto free fields, from
// field to field and back onto the list. Controls are members named like their object names;
// places are in twips and colours OLE values (modControls.h).

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QFrame;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace tormelle::plottuner {

/// A picture control: a label that shows one picture, either at the picture's own size (the control
/// takes the picture's size) or stretched to the control's size, and reports a click.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent, bool stretch);
    /// Shows a picture; index is its number in ImageList1 (0 for none, -1 for a picture from
    /// elsewhere). Without stretching the control takes the picture's size.
    void setPicture(const QPixmap& picture, int index);
    /// The number in ImageList1 of the picture shown (0 none, -1 a picture from elsewhere).
    int pictureIndex() const { return m_index; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_stretch = false;
    bool m_pressed = false;
    int m_index = 0;
};

/// A group of controls that stands for an image list: pictures by number from 1.
class ImageList : public QObject {
    Q_OBJECT
public:
    ImageList(QObject* parent, const QString& name, QList<QPixmap> pictures);
    /// The picture with that number; an empty picture outside the list.
    QPixmap picture(int index) const;
    int count() const { return static_cast<int>(m_pictures.size()) - 1; }

private:
    QList<QPixmap> m_pictures;  ///< index 0 is unused
};

class frmMain : public QWidget {
    Q_OBJECT
public:
    /// Creates and loads the window: looks for another instance, then runs the set-up
    /// (subMainInitForm) with the language and registry paths of the module state.
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    /// Sets every text of the window in the current language.
    void subMainLoadAllFormResStrings();
    /// The window's set-up: station list, empty field pictures, the stored layout, no drag.
    void subMainInitForm();

    // ---- Drag and drop of stations ----
    /// Starts a drag from field k when it holds a station.
    void subMainStartDrag(uint8_t k);
    /// Ends a drag; k is the field that reported the release, globalPos the pointer on the screen.
    void subMainDropStation(uint8_t k, const QPoint& globalPos);
    /// True when field j is free, shown and the screen point (twips) lies on it, edges included.
    bool fktMainPositionAtCursor(uint8_t j, double cx, double cy) const;
    /// Moves the station of field k to field j.
    void subMainAssignStation(uint8_t k, uint8_t j);

    // ---- The pointer of a drag ----
    /// Whether the pointer is the custom pointer of a drag, and the station icon it shows.
    bool customPointer() const { return m_customPointer; }
    int pointerPicture() const { return m_pointerPicture; }
    /// Shows the custom pointer made from a station icon (hot spot in its centre).
    void setCustomPointer(int iconIndex);
    /// The default pointer again.
    void setDefaultPointer();

    // ---- Rows and fields as the station list and the drag see them ----
    int rowCount() const;
    /// The icon (number in ImageList1) that row r (from 1) shows; 0 outside the list.
    int rowIcon(int row) const;
    void setRowIcon(int row, int icon);
    /// The caption a field gets for row r: column 5, and "  |  " with column 6 when that is not empty.
    QString rowFieldCaption(int row) const;
    /// Whether field k's label has the colour of a field that holds a station.
    bool fieldTaken(int k) const;
    /// Lets pending window messages run (no user input) and draws the list anew.
    void refreshList();

    /// Window attention requests of the flashing timer so far; activation requests of other
    /// instances so far.
    int attentionRequests() const { return m_attentionRequests; }
    int activationRequests() const { return m_activationRequests; }
    /// Brings the window to the front and activates it (another instance asked for it).
    void activateFromOtherInstance();

    // ---- Drag state ----
    int16_t intDragListItem = 0;            ///< row of the list station being dragged; 0 none
    int16_t intDragField = 0;               ///< field a drag started from (1 to 8); 0 none
    int16_t intDragFieldItem = 0;           ///< row of the station standing on that field; 0 none
    QString strDragCaption;                 ///< field caption of the list station being dragged
    QTreeWidgetItem* itmHitItem = nullptr;  ///< the row under the pointer at the last press in the list
    QPoint ptCursor;                        ///< pointer position on the screen (pixels) at a drop from a field

    // ---- Controls ----
    QGroupBox* fraPresentation = nullptr;
    QCheckBox* chkShowScaling = nullptr;
    std::array<QRadioButton*, 6> optMode{};  ///< opt1_2, opt2_1, opt3_1, opt2_2, opt3_2, opt4_2 (mode 1 to 6)
    std::array<PictureBox*, 6> imgMode{};    ///< img1_2 … img4_2 beside them
    QLabel* labChannel2 = nullptr;
    QLabel* labChannel3 = nullptr;
    QLabel* labChannel4 = nullptr;
    QLabel* labChannel6 = nullptr;
    QLabel* labChannel8 = nullptr;
    QGroupBox* fraFrame = nullptr;
    QTreeWidget* lvwDeviceList = nullptr;
    QPushButton* cmdDelete = nullptr;
    PictureBox* imgPfeil = nullptr;
    QLabel* labNote = nullptr;
    QFrame* fraSetting = nullptr;
    std::array<QLabel*, 8> labStation{};       ///< labStation1 … labStation8
    std::array<PictureBox*, 8> imgStation{};   ///< imgStation1 … imgStation8
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdQuit = nullptr;
    QPushButton* cmdHelp = nullptr;
    QTimer* timFormState = nullptr;
    ImageList* ImageList1 = nullptr;
    ImageList* imlProgramIcon16 = nullptr;

public slots:
    void cmdOk_Click();
    void cmdQuit_Click();
    void cmdHelp_Click();
    void cmdDelete_Click();
    void chkShowScaling_Click();
    /// A mode option or its picture was clicked.
    void optMode_Click(uint8_t mode);
    void timFormState_Timer();
    void lvwDeviceList_MouseDown(Qt::MouseButtons buttons, const QPoint& pos);
    void lvwDeviceList_MouseUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    /// How wide the hint may grow before the discard button [twips].
    double NoteWidth() const;
    /// The field (1 to 8) whose label lies under the screen point, 0 for none.
    int fieldAt(const QPoint& globalPos) const;
    bool listContains(const QPoint& globalPos) const;
    void listReleased(const QPoint& globalPos);

    bool m_customPointer = false;
    int m_pointerPicture = 0;
    bool m_listDragPress = false;  ///< the button went down in the list and started a drag
    int m_attentionRequests = 0;
    int m_activationRequests = 0;
};

}  // namespace tormelle::plottuner
