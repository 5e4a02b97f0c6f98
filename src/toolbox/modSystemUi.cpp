#include "toolbox/modSystemUi.h"

#include "records/AppSettings.h"
#include "toolbox/AppPaths.h"
#include "toolbox/frmMessage.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modWindowUse.h"
#include "toolbox/ModalDialog.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QGuiApplication>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSpacerItem>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace tormelle {

void fkt_SystemCheckDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInchX()) : 96;
    bool unusual = false;
    appPaths().dblTwipsPerPixel = TwipsPerPixelForDpi(dpi, &unusual);
    // The graphs give their mouse positions in twips of this scale and the windows divide them by the
    // mouse divisor: one value for both, so that a position comes back as the pixel it was.
    appSettings().dblMouseScreenDiv = appPaths().dblTwipsPerPixel;
    if (unusual)
        uiServices().msgBox(fkt_SystemGetText(9200) + kLineBreak + fkt_SystemGetText(9201), vbExclamation,
                            fkt_SystemGetText(9202));
}

// Which window is open is asked only by the windows themselves and start-up (the folders from the
// curve windows up, see scripts/check-layers); the folders below are handed what applies to them.
int fkt_SystemIsFormLoaded(const QString& formName) { return LoadedForm(formName) ? -1 : 0; }

QWidget* LoadedForm(const QString& formName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().compare(formName, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

namespace {

QMap<QString, ModalFormOpener>& modalFormOpeners()
{
    static QMap<QString, ModalFormOpener> openers;
    return openers;
}

QString PlainLineBreaks(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

void sub_SystemRegisterModalForm(const QString& formName, ModalFormOpener opener)
{
    modalFormOpeners().insert(formName.toLower(), std::move(opener));
}

bool fkt_SystemIsModalFormRegistered(const QString& formName)
{
    const auto it = modalFormOpeners().constFind(formName.toLower());
    return it != modalFormOpeners().constEnd() && *it;
}

bool WidgetUiServices::showModalForm(const QString& formName, const QString& argument)
{
    const auto it = modalFormOpeners().constFind(formName.toLower());
    return it != modalFormOpeners().constEnd() && *it && (*it)(argument);
}

namespace {

/// The text of a box that would be higher than its screen, in a scroll area as high as the screen has
/// room for: the box stays whole on the screen, buttons included, and every line of its text can be read.
class ScrollingBoxText : public QScrollArea {
public:
    ScrollingBoxText(QLabel* label, int highest) : m_label(label), m_highest(highest)
    {
        setObjectName(QStringLiteral("scrBoxText"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setWidget(label);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int text = m_label->hasHeightForWidth() ? m_label->heightForWidth(std::max(1, width - bar()))
                                                      : m_label->sizeHint().height();
        return std::min(m_highest, text);
    }
    QSize minimumSizeHint() const override
    {
        return QSize(m_label->minimumSizeHint().width() + bar(), std::min(m_highest, m_label->minimumSizeHint().height()));
    }
    QSize sizeHint() const override
    {
        const QSize text = m_label->sizeHint();
        return QSize(text.width() + bar(), std::min(m_highest, text.height()));
    }

private:
    int bar() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }
    QLabel* m_label;
    int m_highest;
};

/// Puts the box's text into a scroll area where the text, broken into lines as the box breaks it, would
/// make the box higher than the free area of its screen.
void FitBoxTextToScreen(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!grid || !label)
        return;
    const QSize room = ScreenRoom(&box);
    // The box breaks its text at half the screen's width at least; buttons, margins and the title's room
    // take about the height of eight lines.
    const QFontMetrics metrics(label->font());
    const int lineWidth = std::max(200, std::min(room.width() - 100, std::max(500, room.width() / 2)));
    const int textHeight = metrics.boundingRect(QRect(0, 0, lineWidth, INT_MAX / 2), Qt::TextWordWrap, label->text()).height();
    const int highest = room.height() - 8 * metrics.lineSpacing() - 40;
    if (textHeight <= highest || highest <= 0)
        return;
    const int index = grid->indexOf(label);
    if (index < 0)
        return;
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    grid->removeWidget(label);
    grid->addWidget(new ScrollingBoxText(label, highest), row, column, rows, columns);
}

QMessageBox::Icon BoxIcon(int style)
{
    switch (style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}  // namespace

namespace {

QPointer<QMessageBox>& ShownNotice()
{
    static QPointer<QMessageBox> shown;
    return shown;
}

/// Gives the notice the program's main window as its owner, so that it stands above it: a notice given
/// before that window was shown (at start) otherwise stays behind it. A window that comes and goes is no
/// owner: the notice would go with it.
void OwnNotice(QMessageBox* notice)
{
    if (!notice || notice->parentWidget())
        return;
    QWidget* owner = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible() && !w->parentWidget())
            owner = w;
    if (!owner)
        return;
    const bool visible = notice->isVisible();
    const QPoint place = notice->pos();
    notice->setParent(owner, notice->windowFlags());
    if (visible) {
        notice->move(place);
        notice->show();
        notice->raise();
    }
}

/// Watches for the owner of the program's boxes coming up while a notice without an owner is shown.
class NoticeOwnerWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            QMessageBox* notice = ShownNotice();
            if (notice && watched != notice && !notice->parentWidget() && notice->isVisible())
                QTimer::singleShot(0, notice, [notice] { OwnNotice(notice); });
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void WidgetUiServices::notice(const QString& text, int style, const QString& caption, long)
{
    // What opens no window (the PLC's commands) leaves its notices to the messages.
    if (fkt_SystemOpensNoWindow())
        return;
    QPointer<QMessageBox>& shown = ShownNotice();
    // One closed a moment ago is on its way out (deleted on close): a new one takes its place.
    if (shown && !shown->isVisible()) {
        shown->deleteLater();
        shown = nullptr;
    }
    if (!shown) {
        shown = new QMessageBox;
        shown->setObjectName(QStringLiteral("msgNotice"));
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setWindowModality(Qt::NonModal);
        shown->setStandardButtons(QMessageBox::Ok);
        static QPointer<NoticeOwnerWatch> watch;
        if (!watch && qApp) {
            watch = new NoticeOwnerWatch(qApp);
            qApp->installEventFilter(watch);
        }
    }
    shown->setWindowTitle(caption);
    shown->setText(PlainLineBreaks(text));
    shown->setIcon(BoxIcon(style));
    OwnNotice(shown);
    shown->show();
    shown->raise();
}

int WidgetUiServices::msgBox(const QString& text, int style, const QString& caption)
{
    if (fkt_SystemIsUnattended()) {
        sub_SystemNotice(text, style, caption, 0);
        return DeclinedAnswer(style);
    }
    ModalDialog<QMessageBox> shown(DialogOwner());
    QMessageBox& box = *shown;
    box.setWindowTitle(caption);
    box.setText(PlainLineBreaks(text));
    // A box narrower than its title would cut the title: the title's width (with room for the
    // icon and buttons of the title bar) is the box's least width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(caption);
        grid->addItem(new QSpacerItem(titleWidth + kTitleBarRoom, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (BoxIcon(style) != QMessageBox::NoIcon)
        box.setIcon(BoxIcon(style));
    struct Button { QMessageBox::StandardButton standard; int result; };
    QList<Button> buttons;
    switch (style & 7) {
    case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
    case vbAbortRetryIgnore:
        buttons = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
        break;
    case vbYesNoCancel:
        buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
        break;
    case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
    case vbRetryCancel: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
    default: buttons = {{QMessageBox::Ok, vbOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const Button& b : buttons)
        all |= b.standard;
    box.setStandardButtons(all);
    const int defaultIndex = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    if (defaultIndex < buttons.size())
        box.setDefaultButton(buttons[defaultIndex].standard);
    FitBoxTextToScreen(box);
    const auto pressed = static_cast<QMessageBox::StandardButton>(shown.exec());
    for (const Button& b : buttons)
        if (b.standard == pressed)
            return b.result;
    // Closed without a button (Esc, its close box, the program's end): the answer that changes nothing.
    return DeclinedAnswer(style);
}

namespace {

/// One dialog filter from a text and its ";"-separated patterns.
QString NameFilter(QString text, const QString& patterns)
{
    QStringList list;
    for (QString p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        p = p.trimmed();
        if (p == QLatin1String("*.*"))
            p = QStringLiteral("*");
        if (!p.isEmpty() && !list.contains(p))
            list << p;
    }
    text = text.trimmed();
    // The text's own bracketed pattern list is replaced by the one the dialog reads.
    if (text.endsWith(QLatin1Char(')'))) {
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            text = text.left(open).trimmed();
    }
    if (list.isEmpty())
        return text;
    return text.isEmpty() ? list.join(QLatin1Char(' ')) : text + QStringLiteral(" (") + list.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace

QStringList FileDialogNameFilters(const QString& filter)
{
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() == 1) {
        const QString text = filter.trimmed();
        const qsizetype open = text.lastIndexOf(QLatin1Char('('));
        if (text.endsWith(QLatin1Char(')')) && open >= 0)
            filters << NameFilter(text, text.mid(open + 1, text.size() - open - 2));
        else if (!text.isEmpty())
            filters << text;
        return filters;
    }
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts.at(i).trimmed().isEmpty() && parts.at(i + 1).trimmed().isEmpty())
            continue;
        filters << NameFilter(parts.at(i), parts.at(i + 1));
    }
    return filters;
}

void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request)
{
    dialog.setWindowTitle(request.title);
    dialog.setDirectory(request.folder);
    const QStringList filters = FileDialogNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
}

QString ShowFileDialog(QWidget* owner, const FileDialogRequest& request)
{
    ModalDialog<QFileDialog> dialog(owner);
    PrepareFileDialog(*dialog, request);
    if (dialog.exec() != QDialog::Accepted || !dialog || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().first();
}

QString WidgetUiServices::fileDialog(const FileDialogRequest& request)
{
    return ShowFileDialog(DialogOwner(), request);
}

int WidgetUiServices::messageShow(const MessageRequest& request)
{
    if (fkt_SystemIsUnattended()) {
        sub_SystemNotice(request.message, request.style, request.title, 0);
        return request.focusButton >= 1 && request.focusButton <= 3 ? request.focusButton : 2;
    }
    return fkt_MessageShow(request);
}

bool WidgetUiServices::isFormLoaded(const QString& formName) { return fkt_SystemIsFormLoaded(formName) != 0; }
void WidgetUiServices::addMeasMessage(int, long, const QString&) {}
void WidgetUiServices::setStatusText(const QString&) {}

void WidgetUiServices::setBusyCursor(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        RestoreDefaultPointer();
}

}  // namespace tormelle
