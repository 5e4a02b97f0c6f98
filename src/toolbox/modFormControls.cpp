#include "toolbox/modFormControls.h"

#include "platform/PlatformFiles.h"
#include "records/AppState.h"
#include "toolbox/AppPaths.h"
#include "toolbox/ElidingLabel.h"
#include "toolbox/HelpService.h"
#include "toolbox/modFormLogic.h"
#include "toolbox/modPictureFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <array>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QFocusEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QPointer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace tormelle {

int TwipsToPixels(double twips)
{
    const double tpp = appPaths().dblTwipsPerPixel > 0 ? appPaths().dblTwipsPerPixel : 15.0;
    return static_cast<int>(std::lround(twips / tpp));
}

double PixelsToTwips(double pixels)
{
    const double tpp = appPaths().dblTwipsPerPixel > 0 ? appPaths().dblTwipsPerPixel : 15.0;
    return pixels * tpp;
}

QSize DialogClientSize(double widthTwips, double heightTwips)
{
    return {TwipsToPixels(widthTwips) - kDialogFrameWidthPixels, TwipsToPixels(heightTwips) - kDialogFrameHeightPixels};
}

void SetTwipsGeometry(QWidget* control, double left, double top, double width, double height)
{
    control->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

void CenterOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}

bool IsButtonChecked(QWidget* form, const QString& name)
{
    auto* button = FormControl<QAbstractButton>(form, name);
    if (auto* box = qobject_cast<QCheckBox*>(button))
        return box->checkState() == Qt::Checked;
    return button->isChecked();
}

qintptr WindowHandle(const QWidget* window) { return reinterpret_cast<qintptr>(window); }

QWidget* fkt_SystemOwnerWindow()
{
    const qintptr handle = appState().lngOwnerHwnd;
    if (handle == 0)
        return nullptr;
    // Only windows that still exist are compared, so a stale handle never reaches a dead window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (WindowHandle(w) == handle)
            return w;
    return nullptr;
}

namespace {

/// Whether `above` is `window` or one of the windows it opened.
bool IsWindowOrOpenedBy(const QWidget* above, const QWidget* window)
{
    for (const QWidget* w = above; w != nullptr; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

}  // namespace

QWidget* DialogOwner(QWidget* requested)
{
    if (requested)
        return requested;
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* active = QApplication::activeWindow();
    if (active && (!modal || IsWindowOrOpenedBy(active, modal)))
        return active;
    if (modal)
        return modal;
    QWidget* owner = fkt_SystemOwnerWindow();
    return owner && owner->isVisible() ? owner : nullptr;
}

bool FocusLeavesControl(const QEvent* event)
{
    if (!event || event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void DialogOwnerScope::enter(QWidget* window, uint8_t formId)
{
    if (m_active)
        return;
    AppState& s = appState();
    m_savedOwner = s.lngOwnerHwnd;
    m_savedFormId = s.bytActiveFormId;
    m_setsFormId = formId != 0;
    if (m_setsFormId) {
        s.lngSavedOwnerHwnd = s.lngOwnerHwnd;
        s.bytSavedFormId = s.bytActiveFormId;
        s.bytActiveFormId = formId;
    }
    s.lngOwnerHwnd = WindowHandle(window);
    m_active = true;
}

void DialogOwnerScope::leave()
{
    if (!m_active)
        return;
    AppState& s = appState();
    s.lngOwnerHwnd = m_savedOwner;
    if (m_setsFormId)
        s.bytActiveFormId = m_savedFormId;
    m_active = false;
}

namespace {

/// The file `parts[i]`/… below the folder, each part without regard to case: the spelling asked for
/// first (most often it is there, and the folder is not listed), then the folder's other spellings
/// in the order of their names, each looked in until one holds the rest.
QString FindNoCase(const QString& folder, const QStringList& parts, qsizetype i)
{
    const bool last = i == parts.size() - 1;
    const auto below = [&](const QString& path) {
        const QFileInfo info(path);
        if (last)
            return info.isFile() ? path : QString();
        return info.isDir() ? FindNoCase(path, parts, i + 1) : QString();
    };
    const QString& name = parts[i];
    if (QString found = below(folder + QLatin1Char('/') + name); !found.isEmpty())
        return found;
    // The folder's names alone: the program folder may hold many files.
    QStringList others;
    std::vector<FolderEntry> entries;
    PlatformListFolder(folder, &entries);
    for (const FolderEntry& entry : entries)
        if (entry.kind == (last ? EntryKind::File : EntryKind::Folder) && entry.name != name
            && entry.name.compare(name, Qt::CaseInsensitive) == 0)
            others << entry.name;
    others.sort();
    for (const QString& other : others)
        if (QString found = below(folder + QLatin1Char('/') + other); !found.isEmpty())
            return found;
    return {};
}

}  // namespace

QString ProgramFileNoCase(const QString& relativePath)
{
    const QString& folder = appPaths().strProgramDir;
    if (folder.isEmpty())
        return {};
    // Either slash parts the path.
    const QStringList parts = QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    QString root = folder;
    while (root.size() > 1 && (root.endsWith(QLatin1Char('/')) || root.endsWith(QLatin1Char('\\'))))
        root.chop(1);
    return FindNoCase(root, parts, 0);
}

namespace {

constexpr int kTextOwnPictureInstead = 9868;  ///< "The program shows its own picture instead."

/// The damaged custom pictures named so far in this run.
QSet<QString>& customPicturesNamed()
{
    static QSet<QString> named;
    return named;
}

/// Whether a custom picture can be shown whole. One that cannot is named once a run, in a message
/// that waits on nobody: every window asks for the icon as it opens, the splash window at start.
bool CustomPictureWhole(const QString& file)
{
    const QString problem = PictureFileProblem(file);
    if (problem.isEmpty())
        return true;
    if (!customPicturesNamed().contains(file)) {
        customPicturesNamed().insert(file);
        sub_SystemNotice(PictureFileMessage(file, problem) + QLatin1Char(' ') + fkt_SystemGetText(kTextOwnPictureInstead),
                         vbExclamation, appPaths().strProductTitle, 0);
    }
    return false;
}

}  // namespace

void resetCustomPictureNotices() { customPicturesNamed().clear(); }

int16_t fkt_FileSetCustomIcon(QWidget* form)
{
    if (!form)
        return 0;
    const QString file = ProgramFileNoCase(QStringLiteral("System/CustomIcon.ico"));
    if (file.isEmpty() || !CustomPictureWhole(file))
        return 0;
    const QIcon icon(file);
    if (icon.isNull() || icon.availableSizes().isEmpty())
        return 0;
    form->setWindowIcon(icon);
    return -1;
}


int16_t fkt_FileSetCustomBitmap(QLabel* image)
{
    if (!image)
        return 0;
    const QString file = ProgramFileNoCase(QStringLiteral("System/CustomBitmap.bmp"));
    if (file.isEmpty() || !CustomPictureWhole(file))
        return 0;
    const QPixmap picture(file);
    if (picture.isNull())
        return 0;
    image->setPixmap(picture);
    return -1;
}

QList<int> FadeInSteps(int step)
{
    QList<int> steps;
    if (step <= 0)
        return steps;
    for (int alpha = 0; alpha < 255; alpha += step)
        steps.append(alpha);
    return steps;
}

void sub_FormatFadeIn(QWidget* window, int step)
{
    if (!window)
        return;
    // The passes and pauses let pending events run (timers keep running): the window may end meanwhile.
    const QPointer<QWidget> shown(window);
    for (int alpha : FadeInSteps(step)) {
        shown->setWindowOpacity(alpha / 255.0);
        ProcessPendingEvents();
        if (!shown || !WaitInEventLoopKeeps(shown, 20))
            return;
    }
}

void sub_FormatShowHelp(QWidget*) { HelpService::show(0); }

void sub_FormatShowHelpContext(QWidget*, int32_t context) { HelpService::show(context); }

int32_t fkt_FormatGetTextHeight(QWidget* form, const QString& text, int32_t widthTwips)
{
    const QFontMetrics metrics(form ? form->font() : QApplication::font());
    const int widthPixels = std::max(1, TwipsToPixels(widthTwips));
    const QRect needed = metrics.boundingRect(QRect(0, 0, widthPixels, 1 << 20), Qt::TextWordWrap, text);
    return static_cast<int32_t>(std::lround(PixelsToTwips(needed.height())));
}

int ComboDropDownWidth(QComboBox* combo)
{
    if (!combo)
        return 0;
    const QFontMetrics metrics(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    // Room for the list's frame, and for its scroll bar once it shows more than eight entries.
    return widest + 10 + (combo->count() > 8 ? 15 : 0);
}

void sub_FormatSetButtonTextFitting(QAbstractButton* button, const QString& text)
{
    if (!button)
        return;
    button->setText(text);
    button->setFont(QFont());  // the window's font again
    const int room = button->width() - button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button)
        - 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    QFont font = button->font();
    while (QFontMetrics(font).horizontalAdvance(text) > room && font.pointSizeF() - 0.5 >= kSmallestFontPoints)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    if (font != button->font())
        button->setFont(font);
}

bool sub_FormatTakeCheckedText(QLineEdit* box, const TextBoxState& state)
{
    if (!box || !state.restored)
        return false;
    box->setText(state.text);
    box->setCursorPosition(static_cast<int>(state.text.size()));
    constexpr int kTextValueInvalid = 7312;  // "The entered value is invalid!"
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), fkt_SystemGetText(kTextValueInvalid), box);
    return true;
}

QSize CaptionRoom(const QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    auto widest = [&fm](const QString& text) {
        int width = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            width = std::max(width, fm.size(Qt::TextShowMnemonic, line).width());
        return width;
    };
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull() || label->property(kElidesOnPurposeProperty).toBool())
            return {};
        if (label->wordWrap())
            return {label->width(), label->heightForWidth(label->width())};
        return label->sizeHint();
    }
    if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        // A list that shows its choice: as wide as its widest entry.
        if (combo->isEditable() || combo->count() == 0 || combo->property(kElidesOnPurposeProperty).toBool())
            return {};
        int widest = 0;
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.frame = combo->hasFrame();
        opt.currentText = combo->currentText();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        return {widest + 2 + combo->width() - field.width(), 0};
    }
    auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button || button->text().isEmpty())
        return {};
    QStyleOptionButton opt;
    opt.initFrom(button);
    const QStyle* style = button->style();
    int width = widest(button->text()) + (button->icon().isNull() ? 0 : button->iconSize().width() + 4);
    if (qobject_cast<const QCheckBox*>(button))
        width += style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, button)
            + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, button);
    else if (qobject_cast<const QRadioButton*>(button))
        width += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, button)
            + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &opt, button);
    else if (qobject_cast<const QPushButton*>(button))
        width += style->pixelMetric(QStyle::PM_ButtonMargin, &opt, button)
            + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, button);
    else
        return {};
    return {width, 0};
}

namespace {

/// Whether the control may take that place: inside its parent, clear of its siblings that are not
/// hidden (a sibling it already overlaps is left out).
bool PlaceIsFree(const QWidget* w, const QRect& place)
{
    const QWidget* parent = w->parentWidget();
    if (!parent || !parent->rect().contains(place))
        return false;
    for (const QObject* o : parent->children()) {
        auto* sibling = qobject_cast<const QWidget*>(o);
        if (!sibling || sibling == w || sibling->isHidden() || sibling->isWindow())
            continue;
        if (sibling->geometry().intersects(place) && !sibling->geometry().intersects(w->geometry()))
            return false;
    }
    return true;
}

}  // namespace

namespace {

/// The least width a box keeps when the caption beside it takes room from it: its text (a list: its
/// widest entry), else its own least width.
int BoxLeastWidth(const QWidget* box)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(box))
        return edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * 2 + 2 * 2 + 1;
    const QSize entries = CaptionRoom(box);
    return std::max(entries.width(), box->minimumSizeHint().width());
}

/// A label whose caption reaches into the column of boxes right of it moves that column right by
/// what it lacks: each box of the column keeps its right edge and gives up that much of its width,
/// where every box keeps the room it needs. The label then takes the room.
void ShiftBoxColumn(QLabel* label, int need)
{
    QWidget* parent = label->parentWidget();
    // A hidden caption shows nothing; only boxes that show a value make a column (a frame holds
    // controls of its own and is none).
    if (!parent || label->isHidden() || label->wordWrap() || (label->alignment() & Qt::AlignRight))
        return;
    const auto isBox = [label](const QWidget* w) {
        return w && w != label && !w->isWindow() && !w->isHidden() && !qobject_cast<const QLabel*>(w)
            && !qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QGroupBox*>(w);
    };
    // A blank of the caption's font between a caption and its box, so that the two do not read as one.
    const int kGap = label->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const QRect l = label->geometry();
    QWidget* beside = nullptr;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!isBox(w))
            continue;
        const QRect g = w->geometry();
        const bool sameRow = g.top() < l.bottom() && g.bottom() > l.top();
        if (sameRow && g.left() > l.left() && g.left() < l.left() + need + kGap && (!beside || g.left() < beside->x()))
            beside = w;
    }
    if (!beside)
        return;
    const int shift = l.left() + need + kGap - beside->x();
    if (shift <= 0)
        return;
    QList<QWidget*> column;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (isBox(w) && w->x() == beside->x())
            column.append(w);
    }
    for (QWidget* w : column)
        if (w->width() - shift < BoxLeastWidth(w))
            return;
    for (QWidget* w : column)
        w->setGeometry(w->geometry().adjusted(shift, 0, 0, 0));
    label->resize(std::max(label->width(), need), label->height());
}

}  // namespace

void sub_FormatFitCaptions(QWidget* window)
{
    if (!window)
        return;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QSize need = CaptionRoom(w);
        const QRect now = w->geometry();
        if (need.width() > now.width()) {
            const int more = need.width() - now.width();
            const bool rightAligned = qobject_cast<QLabel*>(w) && (static_cast<QLabel*>(w)->alignment() & Qt::AlignRight);
            const QRect right = now.adjusted(0, 0, more, 0);
            const QRect left = now.adjusted(-more, 0, 0, 0);
            const QRect both = now.adjusted(-more / 2, 0, more - more / 2, 0);
            // A right-aligned caption grows to the left first, any other to the right first. A named
            // array: the places must live as long as the loop that tries them.
            const std::array<QRect, 3> places = rightAligned ? std::array<QRect, 3>{left, right, both}
                                                             : std::array<QRect, 3>{right, left, both};
            for (const QRect& place : places) {
                if (PlaceIsFree(w, place)) {
                    w->setGeometry(place);
                    break;
                }
            }
        }
        // A caption that reaches into the box beside it (too narrow, or sized to its text by its
        // window) moves the column of boxes.
        if (auto* label = qobject_cast<QLabel*>(w); label && need.width() > 0)
            ShiftBoxColumn(label, need.width());
        if (need.height() > w->height()) {
            const QRect lower = w->geometry().adjusted(0, 0, 0, need.height() - w->height());
            if (PlaceIsFree(w, lower))
                w->setGeometry(lower);
        }
    }
}

void sub_FormatSetComboWidth(QComboBox* combo, int widthPixels)
{
    if (!combo)
        return;
    const int width = widthPixels >= 0 ? widthPixels : ComboDropDownWidth(combo);
    combo->view()->setMinimumWidth(std::max(width, combo->width()));
}

void sub_FormatEnableMainToolbar(QWidget* mainWindow, bool enabled)
{
    QToolBar* toolBar = FormControl<QToolBar>(mainWindow, QStringLiteral("tbToolBar"));
    for (QAction* action : toolBar->actions())
        if (!action->isSeparator())
            action->setEnabled(enabled);
    for (const char* name : {"mnuFile", "mnuEdit", "mnuSpecial", "mnuHelp", "mnuMeasure"})
        FormControl<QMenu>(mainWindow, QLatin1String(name))->menuAction()->setEnabled(enabled);
}

QIcon DeviceListIcon(int number)
{
    // 1 ready (green), 3 error or not calibrated (red), 5 no device data (grey); 6 and 7 are the same
    // states of an instrument without operating-menu settings, drawn without the panel.
    QColor colour;
    bool panel = true;
    switch (number) {
    case 1: colour = QColor(0x2e, 0x9d, 0x3a); break;
    case 3: colour = QColor(0xcc, 0x22, 0x22); break;
    case 5: colour = QColor(0x90, 0x90, 0x90); break;
    case 6: colour = QColor(0x2e, 0x9d, 0x3a); panel = false; break;
    case 7: colour = QColor(0x90, 0x90, 0x90); panel = false; break;
    default: return {};
    }
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(QColor(0xe8, 0xe8, 0xe8));
    p.drawRect(1, 3, 13, 10);
    if (panel) {
        p.setBrush(QColor(0x40, 0x60, 0x90));
        p.drawRect(3, 5, 6, 4);
    }
    p.setBrush(colour);
    p.drawEllipse(10, 8, 5, 5);
    p.end();
    return QIcon(picture);
}

uint8_t fkt_FormatGetDeviceIcon(QTreeWidget* list, int row, const QString& calDate, int16_t secondHardwareField,
                                uint8_t errorState)
{
    const DeviceIconChoice choice = DeviceIconFor(calDate, secondHardwareField, errorState);
    if (!list || row < 1 || row > list->topLevelItemCount())
        RaiseRuntimeError(kErrInvalidCall);
    QTreeWidgetItem* item = list->topLevelItem(row - 1);
    item->setIcon(0, DeviceListIcon(choice.icon));
    item->setData(0, kListIconRole, choice.icon);
    return choice.result;
}

namespace controls {

QLabel* MakeLabel(QWidget* parent, const char* name, bool wrap)
{
    auto* label = Make<QLabel>(parent, name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name)
{
    auto* button = Make<QPushButton>(parent, name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace controls

namespace {

/// A white background for an editable box, the button-face colour of the read-only boxes otherwise.
void SetEntryBoxBackground(QLineEdit* box, bool editable)
{
    QPalette palette = box->palette();
    const QColor back = editable ? QColor(Qt::white) : QApplication::palette().color(QPalette::Button);
    palette.setColor(QPalette::Active, QPalette::Base, back);
    palette.setColor(QPalette::Inactive, QPalette::Base, back);
    palette.setColor(QPalette::Disabled, QPalette::Base, back);
    box->setPalette(palette);
}

}  // namespace

void sub_FormatSetEntryBoxEditable(QLineEdit* box, bool editable)
{
    box->setEnabled(editable);
    SetEntryBoxBackground(box, editable);
}

void sub_FormatSetEntryBoxLocked(QLineEdit* box, bool locked)
{
    box->setReadOnly(locked);
    SetEntryBoxBackground(box, !locked);
}

void sub_FormatSetManualChargeBox(QWidget* form)
{
    QComboBox* charge = FormControl<QComboBox>(form, QStringLiteral("cboCharge"));
    QLineEdit* manual = FormControl<QLineEdit>(form, QStringLiteral("txtManualCharge"));
    sub_FormatSetEntryBoxEditable(manual, charge->currentIndex() == 2);
}

namespace {

/// Shows the warning of a failed address check; the focus goes to the bad part first.
int16_t ReportAddressCheck(QWidget* form, const AddressCheck& check, const QString& boxPrefix, const QString& labelName)
{
    if (check.ok)
        return -1;
    QString text;
    if (check.part > 0) {
        QLineEdit* box = FormControl<QLineEdit>(form, boxPrefix + QString::number(check.part));
        box->setFocus();
        const QString parameter = FormControl<QLabel>(form, labelName)->text();
        text = TextWith(check.textNumber, QString::number(check.part), parameter, kLineBreak);
    } else {
        text = fkt_SystemGetText(check.textNumber);
    }
    uiServices().msgBox(text, vbExclamation, fkt_SystemGetText(check.captionNumber));
    return 0;
}

QStringList FourParts(QWidget* form, const QString& boxPrefix)
{
    QStringList parts;
    for (int k = 1; k <= 4; ++k)
        parts.append(FormControl<QLineEdit>(form, boxPrefix + QString::number(k))->text());
    return parts;
}

}  // namespace

int16_t fkt_FormatCheckAddressFields(QWidget* form, const QString& boxPrefix, const QString& labelName)
{
    return ReportAddressCheck(form, CheckIpAddressParts(FourParts(form, boxPrefix)), boxPrefix, labelName);
}

int16_t fkt_FormatCheckIpAddressFields(QWidget* form)
{
    return fkt_FormatCheckAddressFields(form, QStringLiteral("txtTcpIpAddress"), QStringLiteral("labTcpAdress"));
}

int16_t fkt_FormatCheckIpAndSubnetFields(QWidget* form)
{
    const QString prefix = QStringLiteral("txtSubnet");
    return ReportAddressCheck(form, CheckSubnetMaskParts(FourParts(form, prefix)), prefix, QStringLiteral("labSubnet"));
}

int VirtualKeyCode(const QKeyEvent* event)
{
    if (!event)
        return 0;
    const int key = event->key();
    if (key == Qt::Key_Left)
        return 37;
    if (key == Qt::Key_Up)
        return 38;
    if (key == Qt::Key_Right)
        return 39;
    if (key == Qt::Key_Down)
        return 40;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (event->modifiers() & Qt::KeypadModifier) ? 96 + (key - Qt::Key_0) : key;
    return 0;
}

void sub_FormatSelectAll(int keyCode, int caretAtKeyDown, QLineEdit* thisBox, QLineEdit* prev, QLineEdit* next)
{
    if (!thisBox)
        return;
    if (keyCode >= 96 && keyCode <= 105)
        keyCode -= 48;
    const int caret = thisBox->cursorPosition();
    const int length = static_cast<int>(thisBox->text().size());
    if (keyCode == 37 && prev && caret == 0 && caretAtKeyDown == 0) {
        prev->setFocus();
        prev->setCursorPosition(static_cast<int>(prev->text().size()));
    } else if (keyCode == 39 && next && caret == length && caretAtKeyDown >= length) {
        next->setFocus();
        next->setCursorPosition(0);
    } else if (keyCode >= 48 && keyCode <= 57 && next && caret == length && length >= 3) {
        next->setFocus();
        next->setSelection(0, static_cast<int>(next->text().size()));
    }
}

}  // namespace tormelle
