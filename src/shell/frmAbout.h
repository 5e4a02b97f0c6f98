#pragma once
// The about window: product title, description, the maker's contact details with a web and a mail
// link, the logo animation (or the custom picture), version and date, the system-information button
// and, for a selected station with new enough firmware, the way into the service menu. Every key
// pressed while it is open is collected and handed to the service menu's opener.

#include "toolbox/FormDialog.h"

#include <QList>
#include <QPointer>
#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace tormelle {

/// The maker's contact texts shown by the about window.
inline constexpr char kMakerCompany[] = "Quarvel GmbH";
inline constexpr char kMakerStreet[] = "Werkstra\u00DFe 14";
inline constexpr char kMakerTown[] = "D-72555 Tormelle";
inline constexpr char kMakerPhone[] = "+49 (0)7123 9540-0";
inline constexpr char kMakerFax[] = "+49 (0)7123 9540-99";
inline constexpr char kMakerWeb[] = "www.quarvel.example";
inline constexpr char kMakerMail[] = "info@quarvel.example";

/// Reads a value of the machine's registry (below HKEY_LOCAL_MACHINE) with read access only:
/// -1 and the value's text when it was read, 0 and an empty text otherwise.
int16_t GetKeyValue(const QString& keyPath, const QString& valueName, QString& value);

class frmAbout : public FormDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);
    ~frmAbout() override;

    QLabel* lblTitle;
    QGroupBox* fraContact;
    QLabel* labCompany;
    QLabel* labAddress;
    QLabel* labCity;
    QLabel* labPhone;
    QLabel* labPhoneText;
    QLabel* labFax;
    QLabel* labFaxText;
    QLabel* labInternet;
    QLabel* labInternetText;
    QLabel* labMail;
    QLabel* labMailText;
    QLabel* picLogo;
    QList<QLabel*> imgLogo;  ///< imgLogo_0 … imgLogo_13 inside picLogo
    QLabel* imgImage;
    QTimer* timLogo;
    QGroupBox* fraVersion;
    QLabel* labDate;
    QLabel* lblVersion;
    QLabel* lblDescription;
    QPushButton* cmdServicemenu;
    QPushButton* cmdSysInfo;
    QPushButton* cmdOK;

    /// The keys typed while the window is open, one character per key code.
    const QString& collectedKeys() const { return m_keys; }
    int logoIndex() const { return m_logoIndex; }

    /// Starts the system's information program, or shows the program's own system-information window
    /// (frmSysInfo) where the system has none.
    void StartSysInfo();
    /// Starts a program (tests replace it): true when it started.
    std::function<bool(const QString& program)> startProgram;

public slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void cmdServicemenu_Click();
    void labInternetText_Click();
    void labMailText_Click();
    void timLogo_Timer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void userClose() override;

private:
    void Form_KeyDown(int keyCode);

    QString m_keys;
    int m_logoIndex = 0;
    const QEvent* m_lastKeyEvent = nullptr;   ///< the key event counted last
    QPointer<QWidget> m_lastKeyReceiver;     ///< where it was counted
};

/// The key code a key press stands for in the collected text: letters as upper-case codes, digits,
/// Shift 16, Ctrl 17, Alt 18, Enter 13, Esc 27, blank 32, backspace 8, tab 9, the arrows; 0 for others.
int AboutKeyCode(const class QKeyEvent* event);

/// Shows the about window modally.
void sub_MainShowAbout(QWidget* parent = nullptr);

}  // namespace tormelle
