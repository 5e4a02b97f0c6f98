#pragma once
// The service menu without its window: what the window shows and what the technician set
// (ServiceMenuPanel), the read and write marks, loading into the test mode, and the 100 ms tick of
// nineteen steps that polls raw values, supply voltages, measured values and the reset switch and
// writes what was changed. The window copies the user's changes into the session and shows the panel
// after each tick.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace tormelle {

/// Fixed entries of the service menu's lists; the value exchanged is the entry's index.
QStringList ServiceMenuXRanges();         ///< "5 V", "10 V"
QStringList ServiceMenuYRangesDms();      ///< "2,5 mV" … "5 V"
QStringList ServiceMenuYRangesPiezo();    ///< "1 nC" … "400 nC"
QStringList ServiceMenuSupplies();        ///< "2,5 V", "5 V"
QStringList ServiceMenuYTestSources();    ///< "DMS-Simulator", "Externe Quelle"
QStringList ServiceMenuOnOff();           ///< "Aus", "Ein"
QStringList ServiceMenuLogos();           ///< "OEM (kein Logo)" and the two logos

/// What the window shows and what the technician set.
struct ServiceMenuPanel {
    bool piezo = false;        ///< Y channel with a charge amplifier: the nC lists, "PIEY"
    int xRange = -1;           ///< cboVerstaerkertestXBereichsEndwert
    int kalXRange = -1;        ///< cboKalTestXKanalMessbereich (display only)
    int yRange = -1;           ///< the visible Y range list (DMS or piezo)
    int kalYRange = -1;        ///< the visible current-range list of the Kal-Test tab (display only)
    QString xRawAd;            ///< labVerstaerkertestXMesswertWertAD
    QString xRawValue;         ///< labVerstaerkertestXMesswertWert
    QString yRawAd;            ///< labVerstaerkertestYMesswertWertAD
    QString yRawValue;         ///< labVerstaerkertestYMesswertWert
    QString supplyX;           ///< labKalTestSpeisungXWert
    QString supplyY;           ///< labKalTestSpeisungYWert
    QString nodeVoltage;       ///< labKalTestSpannungKnotenpunktWert
    QString adcZero;           ///< labKalTestAdcNullpunktWert
    int supply = -1;           ///< cboKalTestSpeisung
    int yTest = -1;            ///< cboKalTestYTest
    QString xChannel;          ///< labKalTestXKanalWert ("MESX?")
    QString yChannel;          ///< labKalTestYKanalWert ("MESY?")
    int toleranceX = 0;        ///< txtToleranzbandBreiteWertX
    int toleranceY = 0;        ///< txtToleranzbandBreiteWertY
    bool alarmLed = false;     ///< chkALED (never read from the instrument)
    bool resetSwitch = false;  ///< cmdRESE green ("RESE?" answered "1"), else grey
    int logo = -1;             ///< cboLogo
    int clinch = -1;           ///< cboGeraetetypClinch
    int rbd = -1;              ///< cboGeraetetypRbd
    bool defaultInitDone = false;  ///< labDefa shown
    bool calibrationDone = false;  ///< labLgrk shown
    bool tabsEnabled = false;  ///< SSTab1 enabled (by the first complete tick)
    bool deviceError = false;  ///< labDeviceError shown
};

class ServiceMenuSession {
public:
    enum class TickEnd { Again, Close };
    /// "TEST! 0" failed this often: Quit and the close box close the window at once.
    static constexpr int kExitAttempts = 4;

    ServiceMenuSession(int16_t slot, bool piezo);

    ServiceMenuPanel panel;
    /// Called with true before "LGRK!" and with false after it (window disabled, hourglass).
    std::function<void(bool)> onBusy;

    /// Sets the read marks and asks for the test mode ("TEST! 1", else "TEST?" answering "1").
    /// True when the instrument is in test mode and the tick is to run.
    bool load();
    /// One tick; Close when the window is to close (the timer is not started again).
    TickEnd tick();

    // The technician's changes: marks that the next tick carries out.
    void chooseXRange(int index);
    void chooseYRange(int index);
    void chooseSupply(int index);
    void chooseYTest(int index);
    void changeTolerance(int x, int y);
    void chooseLogo(int index);
    void chooseClinch(int index);
    void chooseRbd(int index);
    void setAlarmLed(bool on);
    void requestCalibration() { m_calibration = true; }
    void requestDefaultInit() { m_defaultInit = true; }
    /// Quit or the close box. True when the window may close at once: not in test mode, or
    /// "TEST! 0" has failed kExitAttempts times; otherwise the next tick ends the test mode.
    bool requestQuit();

    bool testMode() const { return m_testMode; }
    bool quitRequested() const { return m_quit; }
    int exitFailures() const { return m_exitFailures; }

    /// The marks (for tests and the window's dump).
    struct Marks {
        bool readX = false, writeX = false, readY = false, writeY = false, readYTest = false,
             writeYTest = false, readSupply = false, writeSupply = false, readTolerance = false,
             writeTolerance = false, readDeviceType = false, writeDeviceType = false, writeAlarmLed = false;
    };
    const Marks& marks() const { return m_marks; }
    bool calibrationRequested() const { return m_calibration; }
    bool defaultInitRequested() const { return m_defaultInit; }

private:
    bool query(const QString& text, QString& answer);
    bool command(const QString& text);
    TickEnd fail();

    int16_t m_slot;
    Marks m_marks;
    bool m_calibration = false;
    bool m_defaultInit = false;
    bool m_quit = false;
    bool m_testMode = false;
    int m_exitFailures = 0;
};

}  // namespace tormelle
