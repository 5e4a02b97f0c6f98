#pragma once
// The service menu: a maintenance window for the current device in its test mode. Every 100 ms it
// polls raw values, supply voltages, measured values and the reset switch and writes what the
// technician changed (amplifier ranges, supply, Y test source, tolerance band widths, device type,
// alarm LED); it also starts the default initialisation and the loading of the basic calibration.
// Its texts are German and fixed. The work is ServiceMenuSession's.

#include "service/modServiceMenu.h"
#include "service/PollingForm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace tormelle {

class CWNumEdit;

class frmService : public PollingForm {
    Q_OBJECT
public:
    static constexpr int kWidth = 8400;
    static constexpr int kHeight = 5800;
    /// The tab the opener may hide ("3").
    static constexpr int kDeviceTypeTab = 3;

    /// hideTab: the index of a tab to hide ("3"), empty to show every tab.
    explicit frmService(const QString& hideTab = QString(), QWidget* parent = nullptr);
    ~frmService() override;

    QTabWidget* SSTab1;
    QPushButton* cmdOk;
    QPushButton* cmdHelp;
    QLabel* labDeviceError;
    // Tab 0 "Verstärkertest"
    QGroupBox* fraVerstaerkertestX;
    QComboBox* cboVerstaerkertestXBereichsEndwert;
    QLabel* labVerstaerkertestXMesswertWertAD;
    QLabel* labVerstaerkertestXMesswertWert;
    QGroupBox* fraVerstaerkertestY;
    QComboBox* cboVerstaerkertestYBereichsEndwertDMS;
    QComboBox* cboVerstaerkertestYBereichsEndwertPiezo;
    QLabel* labVerstaerkertestYMesswertWertAD;
    QLabel* labVerstaerkertestYMesswertWert;
    // Tab 1 "Kal-Test"
    QGroupBox* fraKalTestAllgemein;
    QComboBox* cboKalTestSpeisung;
    QLabel* labKalTestSpeisungXWert;
    QLabel* labKalTestSpeisungYWert;
    QLabel* labKalTestSpannungKnotenpunktWert;
    QLabel* labKalTestAdcNullpunktWert;
    QComboBox* cboKalTestYTest;
    QGroupBox* fraKalTestAutorange;
    QLabel* labKalTestXKanalWert;
    QComboBox* cboKalTestXKanalMessbereich;
    QLabel* labKalTestYKanalWert;
    QComboBox* cboKalTestYKanalMessbereichDms;
    QComboBox* cboKalTestYKanalMessbereichPiezo;
    // Tab 2 "Sonstiges"
    QGroupBox* fraToleranzband;
    CWNumEdit* txtToleranzbandBreiteWertX;
    CWNumEdit* txtToleranzbandBreiteWertY;
    QGroupBox* fraBlackBox;
    QCheckBox* chkALED;
    QPushButton* cmdRESE;
    QPushButton* cmdInit;
    QLabel* labDefa;
    QPushButton* cmdGrundkalibrierungLaden;
    QLabel* labLgrk;
    // Tab 3 "Gerätetyp"
    QGroupBox* fraGeraetetyp;
    QComboBox* cboGeraetetypClinch;
    QComboBox* cboGeraetetypRbd;
    QComboBox* cboLogo;

    ServiceMenuSession& session() { return *m_session; }

public slots:
    void Timer1_Timer();
    void cmdOk_Click();
    void cmdInit_Click();
    void cmdGrundkalibrierungLaden_Click();

protected:
    void userClose() override;

private:
    void showPanel();
    QComboBox* yRangeList() const;
    QComboBox* kalYRangeList() const;

    std::unique_ptr<ServiceMenuSession> m_session;
    bool m_showing = false;  ///< the panel is being shown: control signals are not the user's
};

/// Shows the service menu modally for the current device; argument "3" hides the device-type tab.
bool fkt_ServiceMenuShow(const QString& hideTab, QWidget* parent = nullptr);

}  // namespace tormelle
