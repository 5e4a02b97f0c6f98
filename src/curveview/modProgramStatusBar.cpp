/*
 * Builds the three panel texts of an editing window's status bar from the save state and the
 * source, then hands them to fkt_MeasureSetStatusBarText in one call. Panel 1 is read back from
 * its label at the start, so a state without a text of its own can write the old text again.
 */
#include "curveview/modProgramStatusBar.h"

#include "curveview/modCycleDataPanels.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/ProgramModel.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modText.h"

#include <QLabel>
#include <QStatusBar>

namespace tormelle {

namespace {

// Numbers of the texts fetched with fkt_SystemGetText. None is 0, which serves below as the mark
// for leaving panel 1 as it is.
constexpr int kTextOnline = 6902;
constexpr int kTextOffline = 6903;
constexpr int kTextFile = 6905;
constexpr int kTextStation = 6906;
constexpr int kTextUnchanged = 6908;
constexpr int kTextChanged = 6909;
constexpr int kTextDeviceParameter = 6912;
constexpr int kTextNew = 6914;
constexpr int kTextSaved = 6915;
constexpr int kTextTransmitted = 6918;
constexpr int kTextSerialNo = 2806;
const QString kGap = QStringLiteral("   ");

}  // namespace

void fkt_ProgramStatusBarProgramChanged(QWidget* window, uint8_t state, int16_t slot, int16_t source)
{
    TrapErrorsVoid("fkt_ProgramStatusBarProgramChanged", [&] {
        auto* bar = FormControl<QStatusBar>(window, QStringLiteral("sbStatusBar"));
        // The label may not exist yet; panel 1 then starts out empty.
        auto* first = bar->findChild<QLabel*>(QStringLiteral("sbStatusBar_1"));
        QString panel1 = first ? first->text() : QString();
        QString panel2;
        QString panel3;
        int text = 0;
        if (source == kSourceFile) {
            panel2 = fkt_SystemGetText(kTextFile) + QStringLiteral(": ") + fkt_FileCompactPath(appSettings().strParamFile, 60) + kGap;
            panel3 = fkt_SystemGetText(kTextOffline) + kGap;
            // Indexed by ProgramSaveState, so the order must follow that enum. A state above 3
            // gives 0 and keeps panel 1.
            static const int texts[] = {kTextSaved, kTextChanged, kTextUnchanged, kTextTransmitted};
            text = state <= 3 ? texts[state] : 0;
        } else if (source == kSourceNewProgram) {
            panel2 = fkt_SystemGetText(kTextNew) + QLatin1Char(' ') + fkt_SystemGetText(kTextDeviceParameter) + kGap;
            panel3 = fkt_SystemGetText(kTextOffline) + kGap;
            // States 1 and 2 both give the changed text for a new set. The table ends there, so
            // the bound is 2 and the transmitted state keeps panel 1.
            static const int texts[] = {kTextSaved, kTextChanged, kTextChanged};
            text = state <= 2 ? texts[state] : 0;
        } else {
            // Any source other than a file or a new set is taken as a station, and a negative slot
            // must be caught before it reaches the device list.
            if (slot < 0) {
                // No station: the texts stay as they are.
                if (first)
                    return;
                // Without a first panel there are no texts to keep; the call with empty texts lets
                // the panels be added.
                fkt_MeasureSetStatusBarText(window, QString(), QString(), QString());
                return;
            }
            const DeviceSlot& device = deviceList().slot(slot);
            panel2 = fkt_SystemGetText(kTextStation) + QLatin1Char(' ') + device.strCaption + QStringLiteral(" * ")
                     + TextWith(kTextSerialNo, appPaths().strDeviceKind) + QLatin1Char(' ') + device.strSerialNo
                     + QStringLiteral(" * ") + device.strVersion + QLatin1Char(' ');
            panel3 = fkt_SystemGetText(kTextOnline) + kGap;
            static const int texts[] = {kTextSaved, kTextChanged, kTextUnchanged, kTextTransmitted};
            text = state <= 3 ? texts[state] : 0;
        }
        // The blanks are added just to a fresh text. A kept panel 1 goes back as it was read, so
        // it does not grow with each call.
        if (text != 0)
            panel1 = fkt_SystemGetText(text) + kGap;
        fkt_MeasureSetStatusBarText(window, panel1, panel2, panel3);
    });
}

}  // namespace tormelle
