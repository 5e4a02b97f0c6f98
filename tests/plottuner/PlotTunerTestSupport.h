#pragma once
// What the chart-settings program's tests share: a fixture with fresh module state, the program's
// registry paths and a store filled like the main program fills it, and mouse input through the
// window system (so that the button that went down keeps the mouse, as on a real screen).

#include "plottuner/PlotTunerState.h"
#include "toolbox/modServices.h"

#include <QPoint>
#include <QString>
#include <gtest/gtest.h>

class QWidget;

namespace tormelle::plottuner::test {

inline const QString kDevices = QStringLiteral("Software\\Quarvel\\Tormelle4720\\Measmode\\Devices");
inline const QString kDisplay = QStringLiteral("Software\\Quarvel\\Tormelle4720\\Measmode\\Display");
inline const QString kSetting0 = kDisplay + QStringLiteral("\\Setting0");
inline const QString kSettings = QStringLiteral("Software\\Quarvel\\Tormelle4720\\Settings");

/// One station of "\Measmode\Devices".
struct StoredStation {
    StoredStation(QString serial, QString caption, QString group = {}, QString hardware = QStringLiteral("12,3,7"),
                  int address = 1, QString ip = {})
        : serial(std::move(serial)), caption(std::move(caption)), group(std::move(group)),
          hardware(std::move(hardware)), address(address), ip(std::move(ip))
    {
    }
    QString serial;
    QString caption;
    QString group;
    QString hardware;  ///< a null text: no value
    int address;
    QString ip;
};

/// Fresh module state, application paths, registry store and a message-box recorder per test.
class PlotTunerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    RecordingUiServices* recorder = nullptr;
};

/// Writes the station list header and the stations (numbered from 1) as the main program does.
void WriteStations(int interfaceMode, int groupMode, const QList<StoredStation>& stations);
void WriteLong(const QString& subkey, const QString& valueName, int value);
void WriteText(const QString& subkey, const QString& valueName, const QString& text);
/// A stored value as text; "<none>" when it does not exist.
QString StoredValue(const QString& subkey, const QString& valueName);
/// The registry store's file on disk.
QString StoreFilePath();

/// Mouse input through the window of the widget, at a point of the widget.
void PressAt(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);
void MoveTo(QWidget* widget, QPoint pos);
void ReleaseAt(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);

}  // namespace tormelle::plottuner::test
