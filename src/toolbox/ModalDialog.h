#pragma once
// A dialog shown modally for one question, made on the heap and reached through a guard: a window
// that owns it may be deleted while it shows (the program's end, a window closed by a timer or the
// PLC), which deletes the dialog with it; the guard then reads empty instead of a dialog deleted a
// second time when the handler that showed it returns. The run counts as a wait of a handler
// (fkt_SystemHandlersWaiting), so that the program's end first closes the dialog and waits for it.
// While the dialog lives, Qt's own settings files are looked at first (QtOwnSettingsShield): a file or
// colour dialog reads them as it is made and writes them as it goes.

#include "toolbox/QtOwnSettings.h"
#include "toolbox/modEventPasses.h"

#include <QDialog>
#include <QPointer>
#include <utility>

namespace tormelle {

template <class Dialog>
class ModalDialog {
public:
    template <class... Args>
    explicit ModalDialog(Args&&... args) : m_dialog(new Dialog(std::forward<Args>(args)...))
    {
    }
    ~ModalDialog()
    {
        // A file or colour dialog writes Qt's own settings as it goes.
        m_shield.lookAgain();
        delete m_dialog.data();
    }
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

    /// The dialog's modal run: its result, or QDialog::Rejected when it was ended by its owner's end.
    int exec()
    {
        if (!m_dialog)
            return QDialog::Rejected;
        const EventPassScope pass;
        return m_dialog->exec();
    }
    /// Whether the dialog still exists (false once its owner's end took it).
    explicit operator bool() const { return !m_dialog.isNull(); }
    Dialog* get() const { return m_dialog.data(); }
    Dialog* operator->() const { return m_dialog.data(); }
    Dialog& operator*() const { return *m_dialog; }

private:
    /// Made before the dialog (which reads Qt's own settings as it is made), gone after it.
    QtOwnSettingsShield m_shield;
    QPointer<Dialog> m_dialog;
};

}  // namespace tormelle
