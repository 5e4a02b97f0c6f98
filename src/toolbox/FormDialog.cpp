#include "toolbox/FormDialog.h"

#include <QLayout>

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
}

FormDialog::~FormDialog() { m_owner.leave(); }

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
    setFixedSize(size);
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
