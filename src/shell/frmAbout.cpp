/*
 * Builds and runs a fixed-size modal window with product, contact and version texts, a picture or
 * a small animation, and buttons that lead to other windows. The constructor does the whole set-up
 * in order: controls, connections, texts, picture, device check and, last, a layout pass that
 * measures the finished texts. An event filter on the application object gathers key presses into
 * m_keys and also turns mouse releases on the two link labels into clicks. The service-menu button
 * passes the collected text on, and the system-information button tries two registry entries
 * before it falls back to a window of the program.
 */
#include "shell/frmAbout.h"

#include "devices/modDeviceTable.h"
#include "devices/modFormatService.h"
#include "link/CommContext.h"
#include "link/modSerialCommand.h"
#include "platform/PlatformShell.h"
#include "shell/ShellIcons.h"
#include "shell/frmIntro.h"
#include "shell/frmSysInfo.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatCheck.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/ModalDialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace tormelle {

namespace {

// Design width in twips, as are all positions below; at 15 twips per pixel 6270 is 418 pixels. The
// constructor treats this size as a lower bound and enlarges it when the controls need more.
constexpr double kWidthTwips = 6270;
constexpr double kHeightTwips = 7350;
// With the fourteen frames named in the header, one round of the animation takes 1.4 seconds.
constexpr int kLogoIntervalMs = 100;

// Coordinates are twips relative to the parent, so a label inside a group box counts from the
// box's corner. The plain-text format shows characters such as "<" or "&" from the text table as
// they are.
QLabel* MakeLabel(QWidget* parent, const char* name, double left, double top, double width, double height)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    SetTwipsGeometry(label, left, top, width, height);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, double left, double top, double width, double height)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    // Without this a focused button in a dialog becomes the one that Enter presses; Enter is meant
    // to stay with cmdOK, the default button.
    button->setAutoDefault(false);
    SetTwipsGeometry(button, left, top, width, height);
    return button;
}

/// A link label: blue, underlined, with the hand pointer.
void MakeLink(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    // This changes only the look: the label stays plain text and emits no link signal, so
    // eventFilter has to notice the clicks.
    label->setCursor(Qt::PointingHandCursor);
}

}  // namespace

int AboutKeyCode(const QKeyEvent* event)
{
    const int key = event->key();
    // Qt's letter keys have the values 65 to 90, the upper-case character codes, so they pass
    // unchanged whether Shift is held or not.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;
    switch (key) {
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Up: return 38;
    case Qt::Key_Down: return 40;
    default: return VirtualKeyCode(event);
    }
}

int16_t GetKeyValue(const QString& keyPath, const QString& valueName, QString& value)
{
    // Success is -1 and failure 0, so callers compare with -1 instead of testing for true.
    return PlatformReadMachineRegistryValue(keyPath, valueName, &value) ? -1 : 0;
}

// The order matters: the controls exist before their texts are set, the texts are set before the
// layout pass measures them, and the window is centred only after its final size is fixed.
frmAbout::frmAbout(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmAbout"), true)
{
    sub_SystemDialogOpened(this);
    // The zero size is a placeholder; adjustSize gives the label its real size once the product
    // title and the bold font are set.
    lblTitle = MakeLabel(this, "lblTitle", 120, 180, 0, 0);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(9.75);
    lblTitle->setFont(titleFont);

    fraContact = new QGroupBox(this);
    fraContact->setObjectName(QStringLiteral("fraContact"));
    SetTwipsGeometry(fraContact, 120, 540, 4635, 2175);
    labCompany = MakeLabel(fraContact, "labCompany", 240, 300, 4100, 255);
    labAddress = MakeLabel(fraContact, "labAddress", 240, 540, 4100, 255);
    labCity = MakeLabel(fraContact, "labCity", 240, 780, 4100, 255);
    labPhone = MakeLabel(fraContact, "labPhone", 240, 1080, 1000, 255);
    labPhoneText = MakeLabel(fraContact, "labPhoneText", 1260, 1080, 3255, 255);
    labFax = MakeLabel(fraContact, "labFax", 240, 1320, 1000, 255);
    labFaxText = MakeLabel(fraContact, "labFaxText", 1260, 1320, 3255, 255);
    labInternet = MakeLabel(fraContact, "labInternet", 240, 1560, 1000, 255);
    labInternetText = MakeLabel(fraContact, "labInternetText", 1260, 1560, 3255, 255);
    labMail = MakeLabel(fraContact, "labMail", 240, 1800, 1000, 255);
    labMailText = MakeLabel(fraContact, "labMailText", 1260, 1800, 3255, 255);
    MakeLink(labInternetText);
    MakeLink(labMailText);

    picLogo = MakeLabel(this, "picLogo", 4860, 630, 1215, 1035);
    picLogo->hide();
    imgLogo = CreateLogoFrameLabels(picLogo);
    imgImage = MakeLabel(this, "imgImage", 4920, 600, 1050, 1095);
    imgImage->setScaledContents(true);
    // The custom picture and the logo frame lie over the same area, so both start hidden and the
    // load step below shows one of them.
    imgImage->hide();
    timLogo = new QTimer(this);
    timLogo->setObjectName(QStringLiteral("timLogo"));
    timLogo->setInterval(kLogoIntervalMs);
    connect(timLogo, &QTimer::timeout, this, &frmAbout::timLogo_Timer);

    fraVersion = new QGroupBox(this);
    fraVersion->setObjectName(QStringLiteral("fraVersion"));
    SetTwipsGeometry(fraVersion, 120, 2820, 6015, 1275);
    labDate = MakeLabel(fraVersion, "labDate", 240, 300, 5535, 255);
    lblVersion = MakeLabel(fraVersion, "lblVersion", 240, 660, 5535, 255);

    lblDescription = MakeLabel(this, "lblDescription", 120, 6240, 6015, 645);
    lblDescription->setWordWrap(true);

    cmdServicemenu = MakeButton(this, "cmdServicemenu", 120, 6900, 1605, 375);
    // Stays hidden unless the firmware check further down succeeds.
    cmdServicemenu->hide();
    cmdSysInfo = MakeButton(this, "cmdSysInfo", 3540, 6900, 1245, 375);
    cmdOK = MakeButton(this, "cmdOK", 4920, 6900, 1260, 375);
    cmdOK->setDefault(true);

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    connect(cmdServicemenu, &QPushButton::clicked, this, &frmAbout::cmdServicemenu_Click);
    // StartSysInfo calls this function without testing for an empty one, so a replacement has to
    // be callable too.
    startProgram = [](const QString& program) { return PlatformStartProgram(program, {}); };
    // Key preview: every key of the window reaches the collector first.
    qApp->installEventFilter(this);

    // Load: 1. captions and contact texts.
    const QString& product = appPaths().strProductTitle;
    fraContact->setTitle(fkt_SystemGetText(6305));
    fraVersion->setTitle(fkt_SystemGetText(6306));
    cmdServicemenu->setText(fkt_SystemGetText(6357));
    cmdSysInfo->setText(QStringLiteral("&Systeminfo..."));
    cmdOK->setText(QStringLiteral("OK"));
    setWindowTitle(fkt_SystemGetText(6011) + QLatin1Char(' ') + product);
    lblDescription->setText(product + QLatin1Char(' ') + TextWith(6008, appPaths().strDeviceKind));
    lblTitle->setText(product);
    // Must follow setText, since the size is taken from the text.
    lblTitle->adjustSize();
    labCompany->setText(QString::fromUtf8(kMakerCompany));
    labAddress->setText(QString::fromUtf8(kMakerStreet));
    labCity->setText(QString::fromUtf8(kMakerTown));
    labPhone->setText(fkt_SystemGetText(6004));
    labPhoneText->setText(QString::fromUtf8(kMakerPhone));
    labFax->setText(fkt_SystemGetText(6005));
    labFaxText->setText(QString::fromUtf8(kMakerFax));
    labInternet->setText(fkt_SystemGetText(6007));
    labInternetText->setText(QString::fromUtf8(kMakerWeb));
    labMail->setText(fkt_SystemGetText(6006));
    labMailText->setText(QString::fromUtf8(kMakerMail));
    labDate->setText(frmIntro::DateText());
    lblVersion->setText(frmIntro::VersionText());

    // 2. The custom picture, or the logo animation.
    if (fkt_FileSetCustomBitmap(imgImage) != 0) {
        imgImage->show();
    } else {
        // The inset of the frames inside picLogo depends on the screen scale: at 15 twips per
        // pixel 120 twips are 8 pixels.
        const double offset = appPaths().dblTwipsPerPixel == 15 ? 120 : 210;
        // All frames lie on the same spot and start hidden, so showing one at a time makes the
        // animation. Frames hidden here stay hidden when picLogo itself is shown.
        for (QLabel* image : imgLogo) {
            image->move(TwipsToPixels(offset), TwipsToPixels(offset));
            image->hide();
        }
        m_logoIndex = 0;
        timLogo->start();
        picLogo->show();
    }
    // 3. to 6.
    m_keys.clear();
    fkt_FileSetCustomIcon(this);
    // Runs after the custom icon was tried: an icon already in effect is kept, and the program's
    // icon fills in only when there is none.
    setWindowIcon(windowIcon().isNull() ? ProgramIcon() : windowIcon());
    CommContext& comm = commContext();
    // This also updates the shared communication context, not just this window. A negative index
    // means that no device is selected, and the firmware check is then skipped.
    comm.intCurrentDevice = fkt_DataGetSelectedDeviceIndex(false);
    int16_t slot = comm.intCurrentDevice;
    if (slot >= 0 && fkt_ToolsIsDeviceVersionValid(kServiceFirmware, slot) == -1)
        cmdServicemenu->show();

    // Every text gets the room it needs: the description grows downwards (the buttons move down
    // with it), a button to the left, the contact values to the right of the longest contact caption
    // ("Téléphone :"), and the window holds all its controls.
    const std::initializer_list<QLabel*> captions = {labPhone, labFax, labInternet, labMail};
    const std::initializer_list<QLabel*> values = {labPhoneText, labFaxText, labInternetText, labMailText};
    // The common caption width starts at the design width and only grows, to the widest caption
    // plus a gap of 60 twips, which is 4 pixels at 15 twips per pixel.
    int captionWidth = labPhone->width();
    for (QLabel* caption : captions)
        captionWidth = std::max(captionWidth, caption->sizeHint().width() + TwipsToPixels(60));
    // The values move right by the same amount by which they shrink, so their right edge stays
    // inside the group box. With captions of 67 pixels and a need of 80, the shift is 13: each
    // value starts 13 pixels later and is 13 narrower.
    if (const int shift = captionWidth - labPhone->width(); shift > 0) {
        for (QLabel* caption : captions)
            caption->resize(captionWidth, caption->height());
        for (QLabel* value : values)
            value->setGeometry(value->x() + shift, value->y(), value->width() - shift, value->height());
    }
    // The height for a given width is meaningful because the label wraps its words. A text that
    // fits gives a growth of 0, so the label never shrinks below its design height.
    const int need = lblDescription->heightForWidth(lblDescription->width());
    const int grow = std::max(0, need - lblDescription->height());
    lblDescription->resize(lblDescription->width(), lblDescription->height() + grow);
    for (QPushButton* button : {cmdServicemenu, cmdSysInfo, cmdOK}) {
        // The size hint alone may be too small for the caption, so the bare text width plus 24
        // pixels is the other candidate.
        const int room = std::max(button->sizeHint().width(), button->fontMetrics().horizontalAdvance(button->text()) + 24);
        const int wider = std::max(0, room - button->width());
        // The service button keeps its left edge and grows to the right; the other two move left
        // by the added width, so their right edge stays. A button that becomes 20 pixels wider
        // starts 20 pixels earlier.
        button->setGeometry(button->x() - (button == cmdServicemenu ? 0 : wider), button->y() + grow,
                            button->width() + wider, button->height());
    }
    QSize size = DialogClientSize(kWidthTwips, kHeightTwips);
    QRect used;
    // Hidden direct children count as well, so the room for the service button is reserved even
    // when it is not shown.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        used |= child->geometry();
    const int margin = TwipsToPixels(120);
    // QRect::right() and bottom() name the last pixel inside the rectangle, hence the added 1
    // before the margin.
    size = size.expandedTo(QSize(used.right() + 1 + margin, used.bottom() + 1 + margin));
    setFixedSize(size);
    CenterOnScreen(this);
}

// The filter sees the events of the whole application, so it is taken off before the members it
// uses are destroyed.
frmAbout::~frmAbout() { qApp->removeEventFilter(this); }

void frmAbout::cmdOK_Click() { unload(); }

void frmAbout::userClose() { unload(); }

void frmAbout::timLogo_Timer()
{
    // An empty list would make the remainder below divide by zero.
    if (imgLogo.isEmpty())
        return;
    imgLogo[m_logoIndex]->hide();
    // Wraps after the last frame: with 14 frames, (13 + 1) % 14 is 0.
    m_logoIndex = (m_logoIndex + 1) % static_cast<int>(imgLogo.size());
    imgLogo[m_logoIndex]->show();
}

void frmAbout::Form_KeyDown(int keyCode)
{
    // Keys without a code arrive as 0 and add nothing, so each counted key puts its own character
    // at the end of m_keys.
    if (keyCode > 0)
        m_keys += fkt_FormatCharFromCode(keyCode);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // Key presses also pass through the native window object, which is no widget; the cast
        // then gives null and the key is not counted there.
        auto* widget = qobject_cast<QWidget*>(watched);
        // A key that a control leaves travels up through its parents at once: it counts at its
        // first receiver.
        const bool travelling = m_lastKeyEvent == event && m_lastKeyReceiver && widget
            && widget->isAncestorOf(m_lastKeyReceiver);
        // The window comparison keeps out keys typed into other windows of the program, which this
        // application-wide filter sees too.
        if (widget && widget->window() == this && !travelling) {
            // The event's address alone would not identify a key, because a later event may lie at
            // the same address; the receiver kept beside it shows whether this is the same key on
            // its way to a parent.
            m_lastKeyEvent = event;
            m_lastKeyReceiver = widget;
            Form_KeyDown(AboutKeyCode(static_cast<QKeyEvent*>(event)));
        }
        // The key goes on to the base class whether it was counted or not, so collecting it does
        // not take it from the control.
        return FormDialog::eventFilter(watched, event);
    }
    // Any other event ends a key's travel: the next key press is a new key.
    m_lastKeyEvent = nullptr;
    // Labels have no clicked signal, so a mouse release on one of the two link labels stands for
    // the click. The mouse button plays no part.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == labInternetText)
            labInternetText_Click();
        else if (watched == labMailText)
            labMailText_Click();
    }
    return FormDialog::eventFilter(watched, event);
}

void frmAbout::labInternetText_Click() { sub_ToolsOpenUrl(this, labInternetText->text()); }

void frmAbout::labMailText_Click() { sub_ToolsOpenMail(this, labMailText->text()); }

void frmAbout::cmdServicemenu_Click() { sub_FormatOpenServiceMenu(m_keys); }

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

void frmAbout::StartSysInfo()
{
    // A RuntimeError on the way counts as "not started", so the user still gets the program's own
    // window.
    const bool started = TrapErrorsHandled(
        [&] {
            QString path;
            // When this first entry is read, its result is final: a failed start does not lead to
            // the second entry but to the fallback window.
            if (GetKeyValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), QStringLiteral("PATH"), path) == -1)
                return startProgram(path);
            if (GetKeyValue(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"), QStringLiteral("MSINFO"), path) == -1) {
                // The second entry holds a folder, so the program's name is appended; its
                // existence is tested before the start because the folder may be outdated.
                const QString program = path + QStringLiteral("\\MSINFO32.EXE");
                if (QFileInfo::exists(program))
                    return startProgram(program);
            }
            return false;
        },
        [](const RuntimeError&) { return false; });
    // Without the system's own program the window of ours tells what the system can.
    if (!started)
        sub_ShowSysInfo(this);
}

void sub_MainShowAbout(QWidget* parent)
{
    ModalDialog<frmAbout> window(DialogOwner(parent));
    window.exec();
}

}  // namespace tormelle
