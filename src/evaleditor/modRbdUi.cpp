/*
 * Reads two groups of four limit fields from a window by name and reports the first ordering rule
 * they break. Each control's content is turned into a float, whatever kind of control it is. The
 * rule table then supplies both the field to focus and the text numbers for the message.
 */
#include "evaleditor/modRbdUi.h"

#include "evaluation/modRbd.h"
#include "graph/CWNumEdit.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QVariant>
#include <QWidget>

namespace tormelle {

namespace {

/// The value a limit field holds: its numeric value when it has one (a numeric field, a spin box),
/// else its text read as a number in the user's notation.
float fieldValue(QWidget* window, const char* name)
{
    QWidget* field = FormControl<QWidget>(window, QLatin1String(name));
    if (const auto* number = qobject_cast<const CWNumEdit*>(field))
        return CSng(number->Value());
    // Controls without a numeric value property, such as plain text fields, fall through to their
    // text.
    const QVariant value = field->property("value");
    if (value.isValid() && value.canConvert<double>())
        return CSng(value.toDouble());
    return CSingle(field->property("text").toString());
}

RbdLimitValues limitValues(QWidget* window, const char* minField, const char* warnMinField,
                           const char* warnMaxField, const char* maxField)
{
    return {fieldValue(window, minField), fieldValue(window, warnMinField), fieldValue(window, warnMaxField),
            fieldValue(window, maxField)};
}

}  // namespace

int16_t fkt_RbdCheckLimits(QWidget* window)
{
    const RbdLimitValues rbd = limitValues(window, "txtRbdGrenzeMin", "txtRbdGrenzeWarnMin",
                                           "txtRbdGrenzeWarnMax", "txtRbdGrenzeMax");
    const RbdLimitValues bpd = limitValues(window, "txtBpdGrenzeMin", "txtBpdGrenzeWarnMin",
                                           "txtBpdGrenzeWarnMax", "txtBpdGrenzeMax");
    // Rules count from 1 and 0 means none is broken, so rule 3 is element 2 of kRbdLimitRules.
    const int rule = RbdFirstBrokenLimitRule(bpd, rbd);
    if (rule == 0)
        return -1;

    const RbdLimitRule& broken = kRbdLimitRules[static_cast<size_t>(rule - 1)];
    QWidget* field = FormControl<QWidget>(window, QLatin1String(broken.focusField));
    // A disabled field only loses the focus step; the message and the result 0 follow either way.
    if (field->isEnabled())
        field->setFocus();
    const QString kind = fkt_SystemGetText(broken.kindText);
    const QString message = TextWith(8121, kind, fkt_SystemGetText(broken.firstNameText), kind,
                                     fkt_SystemGetText(broken.secondNameText));
    uiServices().msgBox(message, vbOKOnly | vbCritical, fkt_SystemGetText(8061));
    return 0;
}

}  // namespace tormelle
