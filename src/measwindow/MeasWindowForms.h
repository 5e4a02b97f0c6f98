#pragma once
// The windows of the measurement area that other areas open by name.

namespace tormelle {

/// Registers frmMeasdata with sub_SystemRegisterModalForm (start-up calls it).
void sub_MeasWindowRegisterModalForms();

}  // namespace tormelle
