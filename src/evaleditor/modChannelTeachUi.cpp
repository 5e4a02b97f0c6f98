/*
 * Collects what the program editor shows, looked up by control name, and hands it to the teach
 * functions as plain values. The sensor controls are read once, before the teach starts, while
 * writing is left to a callback that looks its field up only when a taught value arrives. A
 * control that is not found gives a default or is skipped instead of stopping the teach.
 */
#include "evaleditor/modChannelTeachUi.h"

#include "evaleditor/ProgramEditorLink.h"
#include "evaleditor/modChannelTeach.h"
#include "graph/CWNumEdit.h"
#include "toolbox/modFormatNumber.h"

#include <QComboBox>
#include <QRadioButton>

namespace tormelle {

namespace {

/// The editor's numeric field of that name as a teach writes it: the user-notation text by its value.
TeachField EditorField(const QString& name)
{
    // The name is captured by value because the callback is used after EditorField has returned.
    return [name](const QString& userText) {
        if (CWNumEdit* field = ProgramEditorControl<CWNumEdit>(name.toLatin1().constData()))
            field->setValue(LocaleTextToDouble(userText));
    };
}

// A missing list gives -1, which is not the type position 1 the teach tests for, so channel X then
// gets "XPOT!".
int ListPosition(const char* name)
{
    const QComboBox* list = ProgramEditorControl<QComboBox>(name);
    return list ? list->currentIndex() : -1;
}

QString FieldText(const char* name)
{
    // A missing field reads as 0, so the "YDMS!" command still has a number in that place.
    const CWNumEdit* field = ProgramEditorControl<CWNumEdit>(name);
    return SngToLocaleStr(field ? static_cast<float>(field->Value()) : 0.0F);
}

}  // namespace

int16_t fkt_ProgramEditorSensorTestTeach(const QString& channel)
{
    return fkt_MeasureSensorTestTeach(channel, EditorField(QStringLiteral("txtSensorTestRefVal") + channel));
}

int16_t fkt_ProgramEditorCalibrationTeach(const QString& channel, uint8_t point)
{
    ChannelSensorControls sensor;
    sensor.cboSensorTypeX = ListPosition("cboSensorTypeX");
    sensor.cboSensorRangeX = ListPosition("cboSensorRangeX");
    sensor.cboSensorTypeY = ListPosition("cboSensorTypeY");
    const QRadioButton* excitation = ProgramEditorControl<QRadioButton>("optExcitationY1");
    sensor.optExcitationY1 = excitation && excitation->isChecked();
    sensor.txtYdmsRating = FieldText("txtYdmsRating");
    sensor.txtYdmsEnd = FieldText("txtYdmsEnd");
    sensor.txtYdmsUse = FieldText("txtYdmsUse");
    const QString stem = QStringLiteral("txtKal") + channel.toLower();
    return fkt_MeasureMKL_x_y(channel, point, EditorField(stem + QStringLiteral("Low")),
                              EditorField(stem + QStringLiteral("High")), sensor);
}

}  // namespace tormelle
