/*
 * Puts the program and cycle records back to the state before a program is loaded, and names the
 * units of the two channels. The full reset includes the switch reset, which can also be called
 * alone and then leaves windows and cycle counts untouched.
 */
#include "cycledata/modDataProgram.h"

#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "toolbox/modText.h"

namespace tormelle {

void sub_DataResetEvaluationSwitches()
{
    ProgramModel& model = programModel();
    model.HKRV = 0;
    model.HSTA = 0;
    model.TREN = 0;
    model.CLIN = 0;
    model.FRBD = 0;
    model.BPFU = 0;
    model.BPBE = 0;
    model.RBFU = 0;
    model.RBBE = 0;
    envelopeEditState().intHkPointCount = 0;
}

void sub_DataResetProgramVars()
{
    MeasCycleData& cycle = measCycleData();
    // Just the counts go to 0; this function does not clear the stored values behind them.
    cycle.intPointCount = 0;
    cycle.intReceivedCount = 0;
    cycle.intRewardCount = 0;
    cycle.intRewardShown = 0;
    sub_DataResetEvaluationSwitches();
    ProgramModel& model = programModel();
    cycle.strEnvelopeResult.clear();
    cycle.strDergAnswer.clear();
    // One index serves the program's windows and the cycle's arrays, so these need at least as
    // many entries. The limits FGRZ1 to FGRZ4 stay.
    for (size_t w = 0; w < model.Windows.size(); ++w) {
        ProgramWindowSettings& window = model.Windows[w];
        window.FTYP.clear();
        window.FEIN.clear();
        window.FAUS.clear();
        window.intWindowActive = 0;
        cycle.strWindowStatus[w].clear();
        cycle.intWindowHasPoints[w] = 0;
    }
}

QString fkt_DataGetUnitText(int16_t index, const QString& channel, const QString& userText)
{
    static const char* const unitsX[] = {"mm", "Grd", "V", "s", "ms"};
    static const char* const unitsY[] = {"N", "kN", "Nm", "bar", "V"};
    const bool isX = channel == QLatin1String("X");
    // An unknown channel gives the error text whatever the index, even for index 0.
    if (!isX && channel != QLatin1String("Y"))
        return fkt_SystemGetText(kTextError) + QLatin1Char('!');
    if (index == 0)
        return userText;
    if (index < 1 || index > 5)
        return {};
    // Indexes 1 to 5 map to places 0 to 4: index 2 is "Grd" for X and "kN" for Y.
    return QString::fromLatin1((isX ? unitsX : unitsY)[index - 1]);
}

}  // namespace tormelle
