#pragma once
// Base of the program's dialogs: fixed border, no minimise or maximise box, the close box only where
// the window has one, the custom icon, and the bookkeeping of the owner of message boxes. A dialog
// ends ("unloads") through unload(); a close by the user (close box, Esc, system menu) goes to
// userClose(), which does nothing unless the window says otherwise.

#include "toolbox/modFormControls.h"

#include <QDialog>
#include <QPointer>

namespace tormelle {

class FormDialog : public QDialog {
    Q_OBJECT
public:
    /// name becomes the object name; closeBox gives the title bar a close box.
    FormDialog(QWidget* parent, const QString& name, bool closeBox);
    ~FormDialog() override;

    /// Ends the window as the program does (not a close by the user).
    void unload();
    /// True while the window is being ended by unload().
    bool isUnloading() const { return m_unloading; }

protected:
    /// Makes this window the owner of message boxes; formId 0 leaves the active FormId alone.
    void enterOwner(uint8_t formId) { m_owner.enter(this, formId); }
    /// A close by the user; the default keeps the window open.
    virtual void userClose() {}
    /// Sets the client size from the window's outer size in twips, growing it to what the layout needs.
    void setDesignSize(double widthTwips, double heightTwips);

    void reject() override;
    void done(int result) override;
    /// A dialog opens with a control that has the keyboard.
    void showEvent(QShowEvent* event) override;
    /// A dialog disabled for a while (a read of the instruments) gives the keyboard back, when it is
    /// enabled again, to the control that had it, else to its first control.
    void changeEvent(QEvent* event) override;

private:
    DialogOwnerScope m_owner;
    bool m_unloading = false;
    QPointer<QWidget> m_lastFocus;  ///< the control of the dialog that had the keyboard last
};

}  // namespace tormelle
