/*
 * Lets the user choose how wide a serial search should be, and ties the names of modal windows to
 * the functions that open them. Each click on an option recalculates the number of combinations
 * and the expected time. The choice travels through the shared serialSearch() state: the
 * constructor clears intSearchOk, and OK sets it together with the options. A caller therefore
 * reads the outcome from that state after the window has closed, not from the return value of the
 * show function.
 */
#include "devices/frmExtendedSerialSearch.h"

#include "devices/frmEthernetSearch.h"
#include "devices/frmProperties.h"
#include "devices/modProperties.h"
#include "devices/modDeviceTable.h"
#include "devices/modSerialSearch.h"
#include "records/AppState.h"
#include "settings/frmValidation.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/ModalDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tormelle {

namespace {

// Outer size of the window and width of its buttons in twips.
constexpr double kWidthTwips = 5640;
constexpr double kHeightTwips = 4560;
constexpr double kButtonWidthTwips = 1215;

// Flags in the shared search state are -1 for yes and 0 for no, the same convention as
// intSearchOk.
int16_t Ticked(const QCheckBox* box) { return box->isChecked() ? int16_t{-1} : int16_t{0}; }

}  // namespace

frmExtendedSerialSearch::frmExtendedSerialSearch(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmExtendedSerialSearch"), true)
{
    sub_SystemDialogOpened(this);
    // The count follows clicked, which setChecked does not emit. The presets therefore calculate
    // nothing while the boxes are being built, when later boxes do not exist yet, and the
    // constructor has to make the first calculation itself.
    const auto makeBox = [this](QCheckBox*& box, const char* name, bool preset) {
        box = new QCheckBox(this);
        box->setObjectName(QLatin1String(name));
        box->setChecked(preset);
        connect(box, &QCheckBox::clicked, this, [this] { subExtendedSerialSearchShowCombinations(); });
    };
    const auto makeLabel = [this](QLabel*& label, const char* name) {
        label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    };
    const auto makeButton = [this](QPushButton*& button, const char* name) {
        button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setMinimumWidth(TwipsToPixels(kButtonWidthTwips));
        button->setAutoDefault(false);
    };

    fraParameters = new QGroupBox(this);
    fraParameters->setObjectName(QStringLiteral("fraParameters"));
    // The presets are block check and the higher baud rates; the lower baud rates and the data
    // format start unticked.
    makeBox(chkBlockcheck, "chkBlockcheck", true);
    makeBox(chkBaudrate2, "chkBaudrate2", false);
    makeBox(chkBaudrate1, "chkBaudrate1", true);
    makeBox(chkDataformat, "chkDataformat", false);
    makeLabel(labCombinations, "labCombinations");
    makeLabel(labTime, "labTime");
    makeLabel(labNote, "labNote");
    makeButton(cmdOK, "cmdOK");
    // The other buttons have auto-default off, so Enter keeps pressing OK wherever the focus is
    // among them.
    cmdOK->setDefault(true);
    makeButton(cmdCancel, "cmdCancel");
    makeButton(cmdHelp, "cmdHelp");

    // The boxes were created as children of the window; adding them to the group's layout makes
    // the group box their parent.
    auto* frame = new QVBoxLayout(fraParameters);
    for (QCheckBox* box : {chkBlockcheck, chkBaudrate2, chkBaudrate1, chkDataformat})
        frame->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    buttons->addWidget(cmdHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraParameters);
    layout->addWidget(labCombinations);
    layout->addWidget(labTime);
    layout->addWidget(labNote);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &frmExtendedSerialSearch::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmExtendedSerialSearch::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmExtendedSerialSearch::cmdHelp_Click);

    // Load: texts by number, no choice made yet, then the count of the preset options.
    enterOwner(0);
    setWindowTitle(fkt_SystemGetText(kTextSearchDialogTitle));
    cmdOK->setText(fkt_SystemGetText(kTextSearchOk));
    cmdCancel->setText(fkt_SystemGetText(kTextSearchCancel));
    cmdHelp->setText(fkt_SystemGetText(kTextSearchHelp));
    fraParameters->setTitle(fkt_SystemGetText(kTextSearchFrame));
    chkBlockcheck->setText(fkt_SystemGetText(kTextSearchBlockcheck));
    chkBaudrate2->setText(fkt_SystemGetText(kTextSearchBaudLow));
    chkBaudrate1->setText(fkt_SystemGetText(kTextSearchBaudHigh));
    chkDataformat->setText(fkt_SystemGetText(kTextSearchDataformat));
    labNote->setText(fkt_SystemGetText(kTextSearchNote));
    labCombinations->setText(fkt_SystemGetText(kTextSearchUnknown));
    labTime->setText(fkt_SystemGetText(kTextSearchUnknown));
    // Cancel and the close box do not touch this flag, so it has to be cleared here; a -1 left
    // from an earlier search would otherwise pass for a new OK.
    serialSearch().intSearchOk = 0;
    subExtendedSerialSearchShowCombinations();
    setDesignSize(kWidthTwips, kHeightTwips);
}

// Stores the count on each call, so even a cancelled window changes lngSearchCombinations; only
// intSearchOk tells whether a choice was made. SearchTimeText takes no arguments, so the count is
// stored before it is called.
void frmExtendedSerialSearch::subExtendedSerialSearchShowCombinations()
{
    SerialSearch& s = serialSearch();
    s.lngSearchCombinations = SearchCombinationCount(chkBlockcheck->isChecked(), chkBaudrate2->isChecked(),
                                                     chkBaudrate1->isChecked(), chkDataformat->isChecked());
    labCombinations->setText(SearchCombinationsText(s.lngSearchCombinations));
    labTime->setText(SearchTimeText());
}

// The only place where the four options reach the shared state. After Cancel they still hold the
// values of the previous OK, which is why they count only together with intSearchOk.
void frmExtendedSerialSearch::cmdOK_Click()
{
    SerialSearch& s = serialSearch();
    s.intSearchOk = -1;
    s.intSearchBlockcheck = Ticked(chkBlockcheck);
    s.intSearchBaudLow = Ticked(chkBaudrate2);
    s.intSearchBaudHigh = Ticked(chkBaudrate1);
    s.intSearchDataformat = Ticked(chkDataformat);
    unload();
}

void frmExtendedSerialSearch::cmdCancel_Click() { unload(); }

void frmExtendedSerialSearch::userClose() { unload(); }

void frmExtendedSerialSearch::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpExtendedSerialSearch); }

// exec returns once the window has closed. The true result says that the window was shown, not
// that OK was pressed.
bool fkt_ExtendedSerialSearchShow(QWidget* parent)
{
    ModalDialog<frmExtendedSerialSearch> dialog(DialogOwner(parent));
    dialog.exec();
    return true;
}

// Has to run before one of these windows is asked for by name. Each opener receives a text, which
// only the password prompt uses.
void sub_DevicesRegisterModalForms()
{
    sub_SystemRegisterModalForm(QString::fromLatin1(kFormExtendedSerialSearch),
                                [](const QString&) { return fkt_ExtendedSerialSearchShow(); });
    sub_SystemRegisterModalForm(QString::fromLatin1(kFormEthernetSearch),
                                [](const QString&) { return fkt_EthernetSearchShow(); });
    // The configuration belongs to a row of the open search window; without one there is nothing to
    // configure.
    sub_SystemRegisterModalForm(QString::fromLatin1(kFormEthernetSettingsConfig), [](const QString&) {
        // Takes the first visible search window among the top-level widgets; the cast gives null
        // for other windows. True means that such a window was found, not that the configuration
        // opened, since a row without a MAC address opens nothing.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* search = qobject_cast<frmEthernetSearch*>(w); search && search->isVisible()) {
                search->subEthernetSearchShowEthernetSettings();
                return true;
            }
        return false;
    });
    // The station properties: without a selected station the selection message shows and nothing opens.
    sub_SystemRegisterModalForm(QString::fromLatin1(kFormProperties), [](const QString&) { return fkt_PropertiesShow(); });
    // The password guard's prompt: the guard has put the granting password into
    // strExpectedPassword, which the prompt keeps on a grant and empties otherwise.
    sub_SystemRegisterModalForm(QString::fromLatin1(kFormValidation), [](const QString& question) {
        // The text given to the opener is passed on as the question to display.
        return fkt_ValidationAsk(question, appState().strExpectedPassword, DialogOwner());
    });
}

}  // namespace tormelle
