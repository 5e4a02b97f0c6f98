#include "measwindow/MeasWindowForms.h"

#include "measwindow/frmMeasdata.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modSystemUi.h"

namespace tormelle {

void sub_MeasWindowRegisterModalForms()
{
    sub_SystemRegisterModalForm(QStringLiteral("frmMeasdata"), [](const QString&) {
        frmMeasdata::ShowModal(fkt_SystemOwnerWindow());
        return true;
    });
}

}  // namespace tormelle
