#pragma once
// The small wait window of the start of measurement mode, shown from the first exchange of the start
// until the run begins: a caption, a header, a text naming the instrument kind (the window grows to
// show it whole), an optional hourglass animation, a bar that keeps moving every 50 ms until the start
// tells how far it has come (then the share of its stations asked), the station being asked and a
// Cancel button that ends the start after the exchange under way. It has no close box.

#include "toolbox/FormDialog.h"

class QFrame;
class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tormelle {

class frmMeasInitInfo : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 5835;   ///< outer width [twips]
    static constexpr int kHeight = 2730;  ///< outer height [twips]

    explicit frmMeasInitInfo(QWidget* parent = nullptr);
    ~frmMeasInitInfo() override;

    QFrame* fraFrame;
    QLabel* aniWait;              ///< the hourglass animation (empty when the file is missing)
    QProgressBar* prgProgress;    ///< range 0 to 100: one step every 50 ms, then the share of stations asked
    QLabel* labHeader;            ///< text 1951
    QLabel* labText;              ///< text 1952 with the instrument kind
    QLabel* labStation;           ///< the station being asked (text 7724), empty before the first
    QPushButton* cmdCancel;       ///< ends the start (text 1054)
    QTimer* timTimer;             ///< 50 ms

    void timTimer_Timer();
    void cmdCancel_Click();
    /// Shows which station is asked now.
    void setStation(const QString& text);
    /// The start has come to `done` of `total` stations: the bar shows that share from now on.
    void showProgress(int done, int total);

private:
    QMovie* m_movie = nullptr;
    bool m_progressGiven = false;  ///< the start has told how far it has come
};

}  // namespace tormelle
