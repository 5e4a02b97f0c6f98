/*
 * Lets other areas open the measurement-data viewer by name, modal over the dialog owner; the
 * handler ignores its text argument.
 */
#include "measwindow/MeasWindowForms.h"

#include "measwindow/frmMeasdata.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modSystemUi.h"

namespace tormelle {

void sub_MeasWindowRegisterModalForms()
{
    sub_SystemRegisterModalForm(QStringLiteral("frmMeasdata"), [](const QString&) {
        frmMeasdata::ShowModal(DialogOwner());
        return true;
    });
}

}  // namespace tormelle
