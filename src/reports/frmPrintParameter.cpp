/*
 * Builds a dialog in which the pages of a parameter file are picked for printing. The constructor
 * lays out the controls at fixed twips positions, fill() copies the shared ParameterPrintout
 * record into them, and fitToTexts() then moves the lower parts down if the file's texts need more
 * room. After that each toggle of a box runs recountChoice(), which writes the choice back to the
 * same record, so the record is current when OK starts the print-out. fill() has to run before the
 * dialog is shown, as the registered opener does.
 */
#include "reports/frmPrintParameter.h"

#include "records/AppSettings.h"
#include "records/ParameterPrintout.h"
#include "reports/frmCurveArrayPrintout.h"
#include "reports/frmExport.h"
#include "reports/modReportParameter.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/ModalDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace tormelle {

namespace {

constexpr char kFormName[] = "frmPrintParameter";
constexpr int kHelpContext = 3010;

QString Text(int number) { return fkt_SystemGetText(number); }

QLabel* Label(QWidget* parent, const QString& name, double left, double top, double width, double height)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Names and texts read from a file may hold characters such as "<"; as plain text they are
    // shown literally, where QLabel's default would try to detect rich text.
    label->setTextFormat(Qt::PlainText);
    SetTwipsGeometry(label, left, top, width, height);
    return label;
}

QPushButton* Button(QWidget* parent, const char* name, double left, double width)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    SetTwipsGeometry(button, left, 6240, width, 375);
    // Without this Qt lets a focused button take the Enter key; Enter is meant for cmdOk, the
    // default button.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

frmPrintParameter::frmPrintParameter(QWidget* parent) : FormDialog(parent, QString::fromLatin1(kFormName), true)
{
    sub_SystemDialogOpened(this);
    fraInformation = new QGroupBox(this);
    fraInformation->setObjectName(QStringLiteral("fraInformation"));
    SetTwipsGeometry(fraInformation, 120, 120, 6555, 2295);
    picTarventisActive = Label(fraInformation, QStringLiteral("picTarventisActive"), 240, 360, 480, 480);
    labFileInfo = Label(fraInformation, QStringLiteral("labFileInfo"), 840, 360, 3615, 855);
    labFileInfo->setWordWrap(true);
    labFileInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labFullFilename = Label(fraInformation, QStringLiteral("labFullFilename"), 240, 960, 6255, 255);
    labFullFilename->hide();
    labFileDate = Label(fraInformation, QStringLiteral("labFileDate"), 240, 1320, 3195, 255);
    labFileDateValue = Label(fraInformation, QStringLiteral("labFileDateValue"), 3480, 1320, 3015, 255);
    labSignatureInfo = Label(fraInformation, QStringLiteral("labSignatureInfo"), 240, 1560, 3195, 255);
    labSignatureInfoValue = Label(fraInformation, QStringLiteral("labSignatureInfoValue"), 3480, 1560, 2895, 255);
    labSignatureInfo->setWordWrap(true);
    labSignatureInfoValue->setWordWrap(true);
    labFilename = Label(fraInformation, QStringLiteral("labFilename"), 240, 1800, 6255, 375);

    fraChoice = new QGroupBox(this);
    fraChoice->setObjectName(QStringLiteral("fraChoice"));
    SetTwipsGeometry(fraChoice, 120, 2520, 6555, 3615);
    for (size_t n = 0; n < chkActive.size(); ++n) {
        chkActive[n] = new QCheckBox(fraChoice);
        chkActive[n]->setObjectName(QStringLiteral("chkActive_%1").arg(n));
        // The basic settings box stands alone above the table. The programs follow in rows 240
        // twips apart, from 1200 for program 0 to 2880 for program 7; the name and date labels
        // below use the same formula, so a change here must be made there too.
        if (n == kPrintEntryBasicSettings)
            SetTwipsGeometry(chkActive[n], 240, 480, 3555, 255);
        else
            SetTwipsGeometry(chkActive[n], 240, 1200 + 240 * static_cast<double>(n), 615, 255);
        // toggled also fires when setChecked() changes a box from code, so the flag keeps fill()
        // from starting a recount in the middle of its loop.
        connect(chkActive[n], &QCheckBox::toggled, this, [this] {
            if (!m_filling)
                recountChoice();
        });
    }
    for (int n = 0; n < 8; ++n)
        chkActive[static_cast<size_t>(n)]->setText(QString::number(n) + QLatin1Char(':'));
    labProgramNo = Label(fraChoice, QStringLiteral("labProgramNo"), 240, 840, 1815, 255);
    labProgramBez = Label(fraChoice, QStringLiteral("labProgramBez"), 2160, 840, 2415, 255);
    labCreationDate = Label(fraChoice, QStringLiteral("labCreationDate"), 4680, 840, 1815, 255);
    Line1 = new QFrame(fraChoice);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    SetTwipsGeometry(Line1, 240, 1080, 5940, 15);
    for (size_t n = 0; n < 8; ++n) {
        labProgramName[n] = Label(fraChoice, QStringLiteral("labProgramName_%1").arg(n), 2160, 1200 + 240 * static_cast<double>(n), 2415, 255);
        labProgDate[n] = Label(fraChoice, QStringLiteral("labProgDate_%1").arg(n), 4680, 1200 + 240 * static_cast<double>(n), 1815, 255);
    }
    labPages = Label(fraChoice, QStringLiteral("labPages"), 240, 3240, 3000, 255);

    cmdDesigner = Button(this, "cmdDesigner", 2580, 848);
    cmdDesigner->setText(QStringLiteral("Designer"));
    cmdOk = Button(this, "cmdOk", 3660, 1215);
    cmdOk->setDefault(true);
    cmdCancel = Button(this, "cmdCancel", 4980, 1215);
    cmdHelp = Button(this, "cmdHelp", 6300, 375);
    cmdHelp->setText(QStringLiteral("?"));
    setFixedSize(DialogClientSize(6780, 6720));

    // Load.
    setWindowTitle(Text(3950));
    fraChoice->setTitle(Text(3951));
    fraInformation->setTitle(Text(3957));
    labProgramNo->setText(Text(3952));
    labProgramBez->setText(Text(3953));
    labCreationDate->setText(Text(3958));
    cmdOk->setText(Text(3954));
    cmdCancel->setText(Text(3956));
    chkActive[kPrintEntryBasicSettings]->setText(Text(3955));
    // Read once while the dialog is built; a later change of the setting shows only in the next
    // dialog.
    cmdDesigner->setVisible(appSettings().bytDesigner != 0);

    connect(cmdOk, &QPushButton::clicked, this, &frmPrintParameter::cmdOk_Click);
    connect(cmdDesigner, &QPushButton::clicked, this, &frmPrintParameter::cmdDesigner_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmPrintParameter::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmPrintParameter::cmdHelp_Click);
}

void frmPrintParameter::fill()
{
    const ParameterPrintout& p = parameterPrintout();
    // Guards the record while the boxes are set. A recount after box 0 was checked would store 0
    // for the boxes 1 to 8, which are still unchecked, and the loop would then read those zeros in
    // place of the stored choice.
    m_filling = true;
    labFilename->setText(p.labFilename);
    labFullFilename->setText(p.labFullFilename);
    labSignatureInfo->setText(p.labSignatureInfo);
    labSignatureInfoValue->setText(p.labSignatureInfoValue);
    labFileDate->setText(p.labFileDate);
    labFileDateValue->setText(p.labFileDateValue);
    labFileInfo->setText(p.labFileInfo);
    for (size_t n = 0; n < chkActive.size(); ++n) {
        // Only -1 counts as present. A page the file lacks is unchecked and disabled even if the
        // record still has it selected, so it cannot be chosen.
        const bool present = p.intFileProgramPresent[n] == -1;
        chkActive[n]->setChecked(present && p.intPrintoutSelection[n] == -1);
        chkActive[n]->setEnabled(present);
        if (n < 8) {
            labProgramName[n]->setText(present ? p.strFileProgramName[n] : QString());
            labProgDate[n]->setText(present ? p.strFileProgramDate[n] : QString());
        }
    }
    m_filling = false;
    // Needed even when no box changed, since the page count, its label and the OK button are set
    // nowhere else. It also clears the stored selection of pages that are not present.
    recountChoice();
    fitToTexts();
}

void frmPrintParameter::fitToTexts()
{
    const auto twips = [](int pixels) { return PixelsToTwips(pixels); };
    const auto place = [](QWidget* c, double left, double top, double width, double height) {
        SetTwipsGeometry(c, left, top, width, height);
    };
    // As designed: the information text 855 twips high from 360; the window 6720 twips high.
    const double info = std::max(855.0, twips(labFileInfo->heightForWidth(labFileInfo->width())));
    place(labFileInfo, 840, 360, 3615, info);
    // How far everything below the information text moves, never negative because info is at least
    // 855. A text 1095 twips high gives 240: the file name goes from 1800 to 2040, the choice
    // frame from 2520 to 2760 and the buttons from 6240 to 6480.
    const double down = info - 855;
    // The values stand right of the longest caption (the captions keep at least their designed width).
    constexpr double kGap = 75;  // more than a blank between a caption and its value
    // A caption needing 3300 twips gives 240 + 3300 + 75 = 3615. The value column then starts
    // there instead of at 3480, and as its right edge stays at 6495, the date is left 2880 twips.
    const double valueLeft = std::max({3480.0, 240 + twips(CaptionRoom(labFileDate).width()) + kGap,
                                       240 + twips(CaptionRoom(labSignatureInfo).width()) + kGap});
    place(labFileDate, 240, 1320 + down, valueLeft - 240 - kGap, 255);
    place(labFileDateValue, valueLeft, 1320 + down, 6495 - valueLeft, 255);
    place(labSignatureInfo, 240, 1560 + down, valueLeft - 240 - kGap, 255);
    place(labSignatureInfoValue, valueLeft, 1560 + down, 6375 - valueLeft, 255);
    place(labFilename, 240, 1800 + down, 6255, 375);
    place(fraInformation, 120, 120, 6555, 2295 + down);
    place(fraChoice, 120, 2520 + down, 6555, 3615);
    // Only the top changes; left and width are converted back from the current pixels, so widths
    // set earlier are kept.
    for (QPushButton* b : {cmdDesigner, cmdOk, cmdCancel, cmdHelp})
        place(b, twips(b->x()), 6240 + down, twips(b->width()), 375);
    // The buttons' row with the margin under it that the window's other edges have.
    const QSize client = DialogClientSize(6780, 6720);
    setFixedSize(client.width(), std::max(client.height(), TwipsToPixels(6240 + down + 375 + 120)));
    sub_FormatFitCaptions(this);
}

// Takes the boxes as the truth and rewrites all nine selection entries, -1 for chosen and 0 for
// not. With the programs 0 and 3 and the basic settings checked, the page count is 3. The count is
// rebuilt from zero each time, so it cannot drift from the boxes.
void frmPrintParameter::recountChoice()
{
    ParameterPrintout& p = parameterPrintout();
    int count = 0;
    for (size_t n = 0; n < chkActive.size(); ++n) {
        const bool chosen = chkActive[n]->isChecked();
        p.intPrintoutSelection[n] = chosen ? -1 : 0;
        count += chosen ? 1 : 0;
    }
    p.intPageCount = count;
    labPages->setText(Text(6804) + QStringLiteral(": ") + QString::number(count));
    // An empty choice disables OK, so the button cannot start a print-out without pages.
    cmdOk->setEnabled(count != 0);
}

void frmPrintParameter::cmdOk_Click() { fkt_ReportPrintoutParameterExt(this); }

void frmPrintParameter::cmdDesigner_Click() { sub_ReportParameterDesigner(this); }

// Only closes the dialog. The choice is not put back here, because each toggle has already stored
// it in the record.
void frmPrintParameter::cmdCancel_Click() { unload(); }

void frmPrintParameter::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpContext); }

void frmPrintParameter::userClose() { unload(); }

void sub_ReportsRegisterModalForms()
{
    sub_ExportRegisterModalForm();
    sub_SystemRegisterModalForm(QStringLiteral("frmCurveArrayPrintout"), [](const QString&) { return fkt_CurveArrayPrintoutShow(); });
    // Each call builds a new dialog and fills it from what ParameterPrintout holds at that moment,
    // so the caller must have filled the record first. exec() returns once the dialog is closed,
    // and the result is true whichever button was used.
    sub_SystemRegisterModalForm(QString::fromLatin1(kFormName), [](const QString&) {
        ModalDialog<frmPrintParameter> window(DialogOwner());
        window->fill();
        window.exec();
        return true;
    });
}

}  // namespace tormelle
