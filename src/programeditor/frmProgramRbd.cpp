// The RBD/BPD page's "Change ..." command: opens the clinch thickness editor on the curve in hand.

#include "programeditor/frmProgram.h"

#include "evaleditor/frmRbd.h"
#include "programeditor/modProgram.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QPushButton>
#include <QTabWidget>

namespace tormelle {

namespace {

constexpr int kCurvePage = 0;
constexpr int kInformationIcon = 64;
/// Answer of the question's third button ("No").
constexpr int kThirdButton = 3;

/// A note or question of the command, under caption 2252, with the second button focused.
int Ask(const QString& text, int button2, int button3 = 0)
{
    MessageRequest request;
    request.message = text;
    request.title = fkt_SystemGetText(2252);
    request.button2 = fkt_SystemGetText(button2);
    request.button3 = button3 != 0 ? fkt_SystemGetText(button3) : QString();
    request.style = kInformationIcon;
    request.focusButton = 2;
    return uiServices().messageShow(request);
}

}  // namespace

void frmProgram::cmdRbdChange_Click()
{
    const CurveList& list = curveList();
    if (list.intCurveCount == 0) {
        // Points the user to the curve page; the buttons keep the colour until that page is left.
        SSTab2->setCurrentIndex(kCurvePage);
        highlightCurveButtons();
        Ask(FormatInsertParam(fkt_SystemGetText(2251), kLineBreak), 2233);
        return;
    }
    if (list.intCurveCount > 1 && Ask(fkt_SystemGetText(2254), 2255, 2232) == kThirdButton)
        return;
    if (measCycleData().intRewardCount <= 2) {
        Ask(fkt_SystemGetText(2253), 2233);
        return;
    }
    // The editor keeps the program editor's Save, Transmit and Cancel buttons off while it is open.
    fkt_ProgramEnableButtons(0);
    TrapErrorsVoid("fkt_RbdOpenEditor", [] { fkt_RbdOpenEditor(0); });
}

}  // namespace tormelle
