/*
 * Binds window names to small callbacks, so that code elsewhere can open a service window by its
 * name without including its header.
 */
#include "service/ServiceForms.h"

#include "service/frmReset.h"
#include "service/frmSCPI.h"
#include "service/frmService.h"
#include "service/frmStatistic.h"
#include "service/frmUpdate.h"
#include "service/frmSpsTest.h"
#include "toolbox/modSystemUi.h"

namespace tormelle {

void sub_ServiceRegisterModalForms()
{
    sub_SystemRegisterModalForm(QStringLiteral("frmSCPI"), [](const QString&) { return fkt_ScpiShow(); });
    sub_SystemRegisterModalForm(QStringLiteral("frmSpsTest"), [](const QString&) { return fkt_SpsTestShow(); });
    sub_SystemRegisterModalForm(QStringLiteral("frmReset"), [](const QString&) { return fkt_ResetShow(); });
    // Opens the same class as frmReset, but with the other Kind.
    sub_SystemRegisterModalForm(QStringLiteral("frmStatisticReset"),
                                [](const QString&) { return fkt_StatisticResetShow(); });
    // The only callback here that uses its string argument; the others leave the parameter unnamed
    // and ignore it.
    sub_SystemRegisterModalForm(QStringLiteral("frmService"),
                                [](const QString& hideTab) { return fkt_ServiceMenuShow(hideTab); });
    sub_SystemRegisterModalForm(QStringLiteral("frmStatistic"), [](const QString&) { return fkt_StatisticDialogShow(); });
    sub_SystemRegisterModalForm(QStringLiteral("frmUpdate"), [](const QString&) { return fkt_UpdateShow(); });
}

}  // namespace tormelle
