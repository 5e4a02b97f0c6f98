#pragma once
// The service windows reached by name through uiServices().showModalForm: the command line
// (frmSCPI), the PLC input/output test (frmSpsTest), the default initialisation (frmReset), the
// statistic reset (frmStatisticReset) and the service menu (frmService, argument "3" hides its
// device-type tab).

namespace tormelle {

/// Registers the service windows with sub_SystemRegisterModalForm (start-up calls it).
void sub_ServiceRegisterModalForms();

}  // namespace tormelle
