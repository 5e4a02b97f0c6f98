/*
 * Checks the words of one teach command, presets a temporary DriverProgramEditor from the given
 * fields and then calls the matching teach function, returning its result. A refused argument or
 * preset returns -1 with the reason in *problem, before any teach runs.
 */
#include "DriverChannelTeach.h"

#include "DriverProgramEditor.h"
#include "DriverSupport.h"
#include "evaleditor/modChannelTeach.h"
#include "evaleditor/modChannelTeachUi.h"
#include "graph/CWNumEdit.h"

namespace tormelle::driver {

bool IsChannelTeachVerb(const QString& verb)
{
    return verb == QLatin1String("sensor-teach") || verb == QLatin1String("calibration-teach");
}

int16_t RunChannelTeach(const QStringList& action, const QStringList& fields, QString* problem)
{
    const QString channel = action.value(1);
    const bool sensor = action.value(0) == QLatin1String("sensor-teach");
    const QString point = action.value(2);
    if ((channel != QLatin1String("X") && channel != QLatin1String("Y")) || action.size() != (sensor ? 2 : 3)
        || (!sensor && point != QLatin1String("lower") && point != QLatin1String("upper"))) {
        *problem = QStringLiteral("the teach-ins are sensor-teach X|Y and calibration-teach X|Y lower|upper");
        return -1;
    }
    DriverProgramEditor editor;
    for (const QString& field : fields) {
        *problem = editor.setField(field);
        if (!problem->isEmpty())
            return -1;
    }
    // Connected only after the presets, so the teach's own writes are printed and the presets are
    // not. The lambda holds editor by reference, which works because the fields, and with them the
    // connections, go when editor does.
    for (CWNumEdit* field : editor.window()->findChildren<CWNumEdit*>()) {
        QObject::connect(field, &CWNumEdit::ValueChanged, field, [&editor, field](double, double) {
            say(QStringLiteral("field: ") + field->objectName() + QStringLiteral(" = ") + editor.fieldText(field->objectName()));
        });
    }
    if (sensor)
        return fkt_ProgramEditorSensorTestTeach(channel);
    return fkt_ProgramEditorCalibrationTeach(channel, point == QLatin1String("lower") ? kTeachPointLower : kTeachPointUpper);
}

}  // namespace tormelle::driver
