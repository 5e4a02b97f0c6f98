/*
 * Asks a question in a modal window whose size and places are worked out from the texts it is
 * given. fkt_MessageShow reads the stored choice, has LayOut arrange a new window, runs it and
 * then reads the answer from the window object. The layout is calculated in twips and turned into
 * pixels where widgets are placed. The three button slots share ButtonClick, which closes the
 * window and then stores the button's number and the check box's state in it.
 */
#include "toolbox/frmMessage.h"

#include "toolbox/StoredValues.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modMessage.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modText.h"
#include "toolbox/modWindowUse.h"
#include "toolbox/ModalDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

#include <cmath>

namespace tormelle {

namespace {

// All these measures are twips. The icon ends at 240 + 495 = 735, so a text that starts at 1000
// stays 265 clear of it.
constexpr double kIconLeft = 240, kIconTop = 120, kIconSize = 495;
constexpr double kLabelTop = 240;
constexpr double kCheckTop = 1320, kCheckWidth = 4215, kCheckHeight = 255;
constexpr double kLeftWithIcon = 1000, kLeftWithoutIcon = 280;
constexpr double kButtonExtra = 850;   ///< a button is its widest text plus this
constexpr double kButtonGap = 300;
constexpr double kRightMargin = 420;

QLabel* IconPicture(QWidget* parent, const char* name, QStyle::StandardPixmap pixmap)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(name));
    const int size = TwipsToPixels(kIconSize);
    picture->setPixmap(parent->style()->standardIcon(pixmap, nullptr, parent).pixmap(size, size));
    SetTwipsGeometry(picture, kIconLeft, kIconTop, kIconSize, kIconSize);
    picture->hide();
    return picture;
}

// Both the label and the width measurement take their text from here, so they see the same line
// breaks. The copy is needed because replace changes the string it is called on.
QString ShownText(const QString& text) { return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

frmMessage::frmMessage(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmMessage"), false)
{
    sub_SystemDialogOpened(this);
    setWindowTitle(QStringLiteral("Name des Dialogfeldes"));
    pboIconQuestion = IconPicture(this, "pboIconQuestion", QStyle::SP_MessageBoxQuestion);
    pboIconExclamation = IconPicture(this, "pboIconExclamation", QStyle::SP_MessageBoxWarning);
    pboIconInformation = IconPicture(this, "pboIconInformation", QStyle::SP_MessageBoxInformation);
    labText = new QLabel(this);
    labText->setObjectName(QStringLiteral("labText"));
    // Plain text keeps a message that contains angle brackets from being read as markup.
    labText->setTextFormat(Qt::PlainText);
    labText->move(TwipsToPixels(kLabelTop), TwipsToPixels(kLabelTop));
    // The places and widths given to the buttons here last only until LayOut sets them from the
    // request.
    auto button = [this](const char* name, double left, double width) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(true);
        SetTwipsGeometry(b, left, 720, width, kButtonHeight);
        return b;
    };
    Button1 = button("Button1", 240, 1215);
    Button2 = button("Button2", 1680, 1215);
    Button3 = button("Button3", 3120, 1455);
    chkDoNotShow = new QCheckBox(this);
    chkDoNotShow->setObjectName(QStringLiteral("chkDoNotShow"));
    SetTwipsGeometry(chkDoNotShow, 240, kCheckTop, kCheckWidth, kCheckHeight);
    chkDoNotShow->hide();
    setFixedSize(DialogClientSize(kDesignWidth, kDesignHeight));

    connect(Button1, &QPushButton::clicked, this, &frmMessage::Button1_Click);
    connect(Button2, &QPushButton::clicked, this, &frmMessage::Button2_Click);
    connect(Button3, &QPushButton::clicked, this, &frmMessage::Button3_Click);

    // Load: the check box's caption, and this window owns message boxes while it is open.
    chkDoNotShow->setText(fkt_SystemGetText(4301));
    enterOwner(kFormIdMessage);
}

// Measures the widest line in the label's font, which is also used for the button texts. An empty
// text gives 0, so a button without text still counts with the extra width alone.
double frmMessage::TextWidthTwips(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    const QFontMetrics metrics(labText->font());
    int widest = 0;
    for (const QString& line : ShownText(text).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return PixelsToTwips(widest);
}

void frmMessage::LayOut(const MessageRequest& request, bool showNextTimeOption)
{
    // Icon and left margin.
    double left = kLeftWithoutIcon;
    pboIconQuestion->hide();
    pboIconExclamation->hide();
    pboIconInformation->hide();
    // Any other style shows no icon and keeps the smaller left margin.
    switch (request.style) {
    case vbQuestion: pboIconQuestion->show(); left = kLeftWithIcon; break;
    case vbInformation: pboIconInformation->show(); left = kLeftWithIcon; break;
    case vbExclamation: pboIconExclamation->show(); left = kLeftWithIcon; break;
    default: break;
    }

    // Every button is as wide as the widest button text plus 850.
    double width = std::round(TextWidthTwips(request.button1) + kButtonExtra);
    // Texts of 600, 900 and 0 twips ask for 1450, 1750 and 850, so all three buttons become 1750
    // wide.
    for (const QString& text : {request.button2, request.button3})
        width = std::max(width, std::round(TextWidthTwips(text) + kButtonExtra));

    Button1->setText(request.button1);
    Button2->setText(request.button2);
    Button3->setText(request.button3);
    Button1->setVisible(!request.button1.isEmpty());
    // The middle button is shown whatever its text is, so a box with a single button carries that
    // text in button2; the outer two disappear when theirs are empty.
    Button2->setVisible(true);
    Button3->setVisible(!request.button3.isEmpty());

    chkDoNotShow->setVisible(showNextTimeOption);
    chkDoNotShow->setChecked(showNextTimeOption);

    // The message decides the label's size; the window is as wide as the message or the three
    // buttons (also when the third is hidden), whichever is wider.
    labText->setText(ShownText(request.message));
    // The label has to take its natural size first, because the comparison with the screen and the
    // window size below are based on it.
    labText->adjustSize();
    labText->move(TwipsToPixels(left), TwipsToPixels(kLabelTop));
    // A message that would make the window larger than its screen scrolls in the room the screen has.
    const QSize room = ScreenRoom(this);
    // These are the parts that windowHeight adds up below, without the text: 240 + 200 + 375 + 650
    // = 1465 twips, or 1915 with the check box. A change to one sum has to be made in the other as
    // well.
    const int highest = room.height() - TwipsToPixels(kLabelTop + 200 + kButtonHeight + (showNextTimeOption ? 1100 : 650));
    const int widest = room.width() - TwipsToPixels(left + kRightMargin);
    // Stands for the widget that takes up the message's room, either the label or the scroll area
    // around it.
    QWidget* text = labText;
    if (labText->height() > highest || labText->width() > widest) {
        // Created only when first needed. setWidget makes the label a child of the scroll area,
        // which places it from then on.
        if (!scrText) {
            scrText = new QScrollArea(this);
            scrText->setObjectName(QStringLiteral("scrText"));
            scrText->setFrameShape(QFrame::NoFrame);
            scrText->setFocusPolicy(Qt::NoFocus);
            scrText->setWidget(labText);
        }
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrText);
        // The extra bar width in both directions keeps a scroll bar from covering text and so
        // forcing a second bar. At least 1 pixel remains even when the screen has less room than
        // the other parts take.
        scrText->setGeometry(TwipsToPixels(left), TwipsToPixels(kLabelTop), std::max(1, std::min(labText->width() + bar, widest)),
                             std::max(1, std::min(labText->height() + bar, highest)));
        scrText->show();
        text = scrText;
    }
    const double labelWidth = PixelsToTwips(text->width());
    const double labelHeight = PixelsToTwips(text->height());
    // With left 280 and buttons of 1750, the button row needs 280 + 5250 + 600 + 420 = 6550, so a
    // label of 3000, which needs 3700, does not decide the width.
    double windowWidth = std::max(left + labelWidth + kRightMargin, left + 3 * width + 2 * kButtonGap + kRightMargin);
    // A caption that needs more than the design width widens the check box, and with it the
    // window.
    const double checkWidth = std::max(kCheckWidth, PixelsToTwips(chkDoNotShow->sizeHint().width()));
    if (showNextTimeOption)
        windowWidth = std::max(windowWidth, left + checkWidth + kRightMargin);

    const double top = std::round(kLabelTop + labelHeight + 200);
    // The buttons are placed in whole pixels from one left edge, width and gap, so they stay equal.
    const int x = TwipsToPixels(left), w = TwipsToPixels(width), gap = TwipsToPixels(kButtonGap);
    const int y = TwipsToPixels(top), h = TwipsToPixels(kButtonHeight);
    Button1->setGeometry(x, y, w, h);
    Button2->setGeometry(x + w + gap, y, w, h);
    Button3->setGeometry(x + 2 * (w + gap), y, w, h);
    // The check box starts 600 below the top of the buttons, which is 225 below their lower edge.
    // Of the 1100 added to the window height, 620 then remain beneath it.
    SetTwipsGeometry(chkDoNotShow, left, top + 600, checkWidth, kCheckHeight);
    const double windowHeight = top + kButtonHeight + (showNextTimeOption ? 1100 : 650);
    // Rounding to whole pixels can move the right edge of the third button beyond the calculated
    // width, so the width is checked again from the pixels used.
    windowWidth = std::max(windowWidth, PixelsToTwips(x + 3 * w + 2 * gap) + kRightMargin);

    setWindowTitle(request.title);
    setFixedSize(DialogClientSize(windowWidth, windowHeight));
    m_focusButton = request.focusButton;
}

void frmMessage::showEvent(QShowEvent* event)
{
    FormDialog::showEvent(event);
    raise();
    activateWindow();
    // The choice waits for the show event because isVisible is false for the buttons of a window
    // that is not shown. A hidden button or a number outside 1 to 3 leaves the focus to Qt.
    QPushButton* focus = m_focusButton == 1 ? Button1 : m_focusButton == 2 ? Button2 : m_focusButton == 3 ? Button3 : nullptr;
    if (focus && focus->isVisible()) {
        focus->setDefault(true);
        focus->setFocus();
    }
}

void frmMessage::sub_MessageSetResult(uint8_t result, uint8_t checkState)
{
    m_result = result;
    m_checkState = checkState;
}

void frmMessage::ButtonClick(uint8_t number)
{
    // The check box is read before the window closes, but the result is stored after it. The
    // window object therefore has to outlive its closing, and fkt_MessageShow reads it only after
    // exec.
    const uint8_t state = chkDoNotShow->isChecked() ? 1 : 0;
    unload();
    sub_MessageSetResult(number, state);
}

void frmMessage::Button1_Click() { ButtonClick(1); }
void frmMessage::Button2_Click() { ButtonClick(2); }
void frmMessage::Button3_Click() { ButtonClick(3); }

int16_t fkt_MessageShow(const MessageRequest& request)
{
    bool option = false;
    if (!request.valueName.isEmpty()) {
        // A stored choice that is no number counts as the default: the question is asked, with the option.
        bool isNumber = false;
        const int stored = StoredSetting(request.valueName, QStringLiteral("1")).trimmed().toInt(&isNumber);
        // A stored "1" or "abc" offers the check box, while "0" or "2" does not. Without a value
        // name nothing is read or written and the box stays hidden.
        option = !isNumber || stored == 1;
    }
    ModalDialog<frmMessage> window(DialogOwner());
    window->LayOut(request, option);
    window.exec();
    // Ended with its owner (the program's end): no button was pressed.
    if (!window)
        return 0;
    // After a stored "0" the check box was hidden and unchecked, so a pressed button writes "0"
    // again and the choice stays off.
    if (!request.valueName.isEmpty())
        SaveStoredSetting(request.valueName, window->checkState() ? QStringLiteral("1") : QStringLiteral("0"));
    return window->result();
}

int16_t fkt_MessageShow(const QString& message, const QString& title, const QString& text1, const QString& text2,
                        const QString& text3, int16_t style, int16_t focusButton, const QString& valueName)
{
    MessageRequest request;
    request.message = message;
    request.title = title;
    request.button1 = text1;
    request.button2 = text2;
    request.button3 = text3;
    request.style = style;
    request.focusButton = focusButton;
    request.valueName = valueName;
    return fkt_MessageShow(request);
}

}  // namespace tormelle
