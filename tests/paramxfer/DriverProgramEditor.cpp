#include "DriverProgramEditor.h"

#include "DriverSupport.h"
#include "evaluation/ProgramEditorLink.h"
#include "evaluation/modChannelTeach.h"
#include "evaluation/modChannelTeachUi.h"
#include "graph/CWNumEdit.h"

#include <QComboBox>
#include <QRadioButton>
#include <QWidget>

#include <memory>

namespace tormelle::driver {

namespace {

std::unique_ptr<QWidget> g_editor;

const char* const kNumericFields[] = {"txtSensorTestRefValX", "txtSensorTestRefValY", "txtKalxLow", "txtKalxHigh",
                                      "txtKalyLow", "txtKalyHigh", "txtYdmsRating", "txtYdmsEnd", "txtYdmsUse"};
struct ListControl {
    const char* name;
    int entries;
    int start;
};
// The editor's sensor lists and where a program from the simulator's defaults leaves them.
const ListControl kLists[] = {{"cboSensorTypeX", 2, 0}, {"cboSensorRangeX", 2, 0}, {"cboSensorTypeY", 3, 1}};

}  // namespace

QString OpenDriverProgramEditor(const QStringList& fieldSettings)
{
    g_editor = std::make_unique<QWidget>();
    QWidget* w = g_editor.get();
    w->setObjectName(QStringLiteral("frmProgram"));
    for (const ListControl& l : kLists) {
        auto* list = new QComboBox(w);
        list->setObjectName(QLatin1String(l.name));
        for (int i = 0; i < l.entries; ++i)
            list->addItem(QString::number(i));
        list->setCurrentIndex(l.start);
    }
    for (const char* name : {"optExcitationY1", "optExcitationY2"}) {
        auto* option = new QRadioButton(w);
        option->setObjectName(QLatin1String(name));
    }
    w->findChild<QRadioButton*>(QStringLiteral("optExcitationY2"))->setChecked(true);
    for (const char* name : kNumericFields) {
        auto* field = new CWNumEdit(w);
        field->setObjectName(QLatin1String(name));
    }
    for (const QString& setting : fieldSettings) {
        const qsizetype eq = setting.indexOf(QLatin1Char('='));
        const QString name = setting.left(eq);
        const QString value = setting.mid(eq + 1);
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (eq <= 0 || !ok)
            return QStringLiteral("--field takes NAME=VALUE with a number: ") + setting;
        if (auto* list = w->findChild<QComboBox*>(name)) {
            if (number < 0 || number >= list->count())
                return QStringLiteral("no such list position: ") + setting;
            list->setCurrentIndex(static_cast<int>(number));
        } else if (auto* option = w->findChild<QRadioButton*>(name)) {
            option->setChecked(number != 0.0);
        } else if (auto* field = w->findChild<CWNumEdit*>(name)) {
            field->setValue(number);
        } else {
            return QStringLiteral("the program editor has no control ") + name;
        }
    }
    for (CWNumEdit* field : w->findChildren<CWNumEdit*>()) {
        QObject::connect(field, &CWNumEdit::ValueChanged, field, [field](double, double) {
            say(QStringLiteral("field: ") + field->objectName() + QStringLiteral(" = ") + field->Text());
        });
    }
    programEditorLink().form = []() -> QWidget* { return g_editor.get(); };
    return {};
}

void CloseDriverProgramEditor()
{
    resetProgramEditorLink();
    g_editor.reset();
}

bool IsChannelTeachVerb(const QString& verb)
{
    return verb == QLatin1String("sensor-teach") || verb == QLatin1String("calibration-teach");
}

bool RunChannelTeachAction(const QStringList& action, int16_t* result, QString* problem)
{
    const QString verb = action.value(0);
    if (!IsChannelTeachVerb(verb))
        return false;
    const QString channel = action.value(1);
    const bool sensor = verb == QLatin1String("sensor-teach");
    const QString point = action.value(2);
    if ((channel != QLatin1String("X") && channel != QLatin1String("Y")) || action.size() != (sensor ? 2 : 3)
        || (!sensor && point != QLatin1String("lower") && point != QLatin1String("upper"))) {
        *problem = QStringLiteral("the teach-ins are sensor-teach X|Y and calibration-teach X|Y lower|upper");
        return true;
    }
    *result = sensor ? fkt_ProgramEditorSensorTestTeach(channel)
                     : fkt_ProgramEditorCalibrationTeach(
                           channel, point == QLatin1String("lower") ? kTeachPointLower : kTeachPointUpper);
    return true;
}

}  // namespace tormelle::driver
