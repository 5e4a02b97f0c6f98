#pragma once
// The small wait window shown while measurement mode prepares the instruments: a caption, a header,
// a text naming the instrument kind (the window grows to show it whole), an optional hourglass
// animation and a bar that keeps moving every 50 ms until the start tells how far it has come (the
// share of its stations set up). Nothing in it can be clicked and it has no close box.

#include "toolbox/FormDialog.h"

class QFrame;
class QLabel;
class QMovie;
class QProgressBar;
class QTimer;

namespace tormelle {

class frmMeasInitInfo : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 5835;   ///< outer width [twips]
    static constexpr int kHeight = 1830;  ///< outer height [twips]

    explicit frmMeasInitInfo(QWidget* parent = nullptr);
    ~frmMeasInitInfo() override;

    QFrame* fraFrame;
    QLabel* aniWait;              ///< the hourglass animation (empty when the file is missing)
    QProgressBar* prgProgress;    ///< range 0 to 100: one step every 50 ms, then the share of stations set up
    QLabel* labHeader;            ///< text 1951
    QLabel* labText;              ///< text 1952 with the instrument kind
    QTimer* timTimer;             ///< 50 ms

    void timTimer_Timer();
    /// The start has set up `done` of `total` stations: the bar shows that share from now on.
    void showProgress(int done, int total);

private:
    QMovie* m_movie = nullptr;
    bool m_progressGiven = false;  ///< the start has told how far it has come
};

}  // namespace tormelle
