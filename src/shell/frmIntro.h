#pragma once
// The splash window: product title, logo animation (or the custom picture), version and date, and a
// progress bar that runs through its 16 steps every 200 ms; on the 17th tick the window unloads
// itself. Start-up waits, letting events run, while a window named "frmIntro" is loaded.

#include <QList>
#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;

namespace tormelle {

/// The fixed release date shown by the splash and about windows.
inline constexpr char kReleaseDate[] = "08.04.2015";
/// Steps of the splash window's progress bar.
inline constexpr int kIntroSteps = 16;

class frmIntro : public QWidget {
    Q_OBJECT
public:
    /// Loads the window (hidden); its timers run from here on.
    explicit frmIntro(QWidget* parent = nullptr);

    /// The version text: text 6300, a blank, major.minor.revision and a blank.
    static QString VersionText();
    /// The date text: text 6301, a blank and the release date.
    static QString DateText();

    int stepCount() const { return m_step; }
    int logoIndex() const { return m_logoIndex; }

    QFrame* fraFrame = nullptr;
    QLabel* labProduct = nullptr;
    QFrame* linLine1 = nullptr;
    QFrame* linLine2 = nullptr;
    QLabel* picLogo = nullptr;
    QList<QLabel*> imgLogo;          ///< imgLogo_0 … imgLogo_13 inside picLogo
    QLabel* imgImage = nullptr;
    QLabel* labStartup = nullptr;
    QProgressBar* pbStartup = nullptr;
    QLabel* labDate = nullptr;
    QLabel* labVersion = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* timLogo = nullptr;

public slots:
    void Timer1_Timer();
    void timLogo_Timer();

private:
    /// Unloads the window: hidden at once, deleted when the event loop comes round.
    void unload();

    int m_step = 0;
    int m_logoIndex = 0;
};

}  // namespace tormelle
