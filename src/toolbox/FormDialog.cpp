#include "toolbox/FormDialog.h"

#include "toolbox/modWindowUse.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QShowEvent>

namespace tormelle {

FormDialog::FormDialog(QWidget* parent, const QString& name, bool closeBox)
    : QDialog(parent)
{
    setObjectName(name);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (closeBox)
        flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    fkt_FileSetCustomIcon(this);
    // The control that has the keyboard, kept for the moment the dialog is enabled again after a while.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isAncestorOf(now))
            m_lastFocus = now;
    });
}

FormDialog::~FormDialog() { m_owner.leave(); }

void FormDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    sub_FormatFocusFirstControl(this);
}

void FormDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
        return;
    if (!isEnabled() || !isVisible())
        return;
    if (m_lastFocus && m_lastFocus->isVisibleTo(this) && m_lastFocus->isEnabled())
        m_lastFocus->setFocus(Qt::OtherFocusReason);
    sub_FormatFocusFirstControl(this);
}

void FormDialog::unload()
{
    // Ended directly rather than through close(), so that an unload from inside a close by the user
    // (the close box of a prompt) ends the window as well.
    m_unloading = true;
    done(QDialog::Rejected);
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

void FormDialog::setDesignSize(double widthTwips, double heightTwips)
{
    QSize size = DialogClientSize(widthTwips, heightTwips);
    if (layout())
        size = size.expandedTo(layout()->minimumSize());
    // Never beyond the screen the dialog opens on, whatever its texts and values ask for.
    setFixedSize(FittingClientSize(this, size));
}

void FormDialog::reject()
{
    if (m_unloading)
        QDialog::reject();
    else
        userClose();
}

void FormDialog::done(int result)
{
    m_owner.leave();
    QDialog::done(result);
}

}  // namespace tormelle
