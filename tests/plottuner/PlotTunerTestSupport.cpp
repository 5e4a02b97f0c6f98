/*
 * Gives the tests a clean program state, a store they can fill and read back, and mouse input. The
 * fixture resets the module state, paths and store before each test. The write and read helpers go
 * through the program's own registry functions under the current user's key, so a test sees values
 * as the program does. The mouse helpers send events to the native window and not to the widget,
 * so Qt decides which widget receives them.
 */
#include "PlotTunerTestSupport.h"

#include "plottuner/modInstance.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"

#include <QSettings>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace tormelle::plottuner::test {

void PlotTunerTest::SetUp()
{
    resetPlotTunerState();
    resetAppPaths();
    registryStore().reset();
    recorder = &installRecordingUiServices();
}

void PlotTunerTest::TearDown()
{
    sub_ToolsStopInstanceChannel();
    setUiServices(nullptr);
}

void WriteLong(const QString& subkey, const QString& valueName, int value)
{
    sub_RegistryWriteLong(kHkeyCurrentUser, subkey, valueName, value);
}

void WriteText(const QString& subkey, const QString& valueName, const QString& text)
{
    sub_RegistryWriteString(kHkeyCurrentUser, subkey, valueName, text);
}

// Writes over what is there and deletes nothing: a shorter second list lowers Count but leaves the
// higher numbered keys in place.
void WriteStations(int interfaceMode, int groupMode, const QList<StoredStation>& stations)
{
    WriteLong(kDevices, QStringLiteral("Count"), static_cast<int>(stations.size()));
    WriteLong(kDevices, QStringLiteral("InterfaceMode"), interfaceMode);
    WriteLong(kDevices, QStringLiteral("GroupMode"), groupMode);
    for (int i = 0; i < stations.size(); ++i) {
        const StoredStation& s = stations.at(i);
        // Keys count from 1, so list index 0 goes to the subkey "1".
        const QString key = kDevices + QLatin1Char('\\') + QString::number(i + 1);
        if (!s.serial.isEmpty())
            WriteText(key, QStringLiteral("Serial"), s.serial);
        WriteLong(key, QStringLiteral("Address"), s.address);
        WriteText(key, QStringLiteral("EthernetAddress"), s.ip);
        WriteText(key, QStringLiteral("Caption"), s.caption);
        if (!s.group.isEmpty())
            WriteText(key, QStringLiteral("GroupCaption"), s.group);
        // Tests for null, not empty: an empty but non-null text is still stored, as an empty
        // value.
        if (!s.hardware.isNull())
            WriteText(key, QStringLiteral("Hardware"), s.hardware);
    }
}

QString StoredValue(const QString& subkey, const QString& valueName)
{
    const QString none = QStringLiteral("<none>");
    return fkt_RegistryReadString(kHkeyCurrentUser, subkey, valueName, none);
}

QString StoreFilePath() { return registryStore().settings().fileName(); }

namespace {

QPoint InWindow(QWidget* widget, QPoint pos)
{
    // Goes through global coordinates, which works for a widget at any nesting depth. The window
    // must have been shown before, as windowHandle() is null until the native window exists.
    return widget->window()->windowHandle()->mapFromGlobal(widget->mapToGlobal(pos));
}

}  // namespace

void PressAt(QWidget* widget, QPoint pos, Qt::MouseButton button)
{
    QTest::mousePress(widget->window()->windowHandle(), button, {}, InWindow(widget, pos));
}

void MoveTo(QWidget* widget, QPoint pos)
{
    QTest::mouseMove(widget->window()->windowHandle(), InWindow(widget, pos));
}

void ReleaseAt(QWidget* widget, QPoint pos, Qt::MouseButton button)
{
    QTest::mouseRelease(widget->window()->windowHandle(), button, {}, InWindow(widget, pos));
}

}  // namespace tormelle::plottuner::test
