// editor-driver: opens a program in the program editor as the user would (through the instrument
// settings dialog), runs steps on its controls and prints what the user would see, for checks from
// outside. Windows run on the offscreen platform; boxes, prompts and choices are answered from the
// command line.
//
//   editor-driver [--udp IP:PORT ... | --serial PTY [--bus-address N] ...] [--set SECTION/Key=value]...
//                 [--registry Name=value]... [--answer yes|no|cancel|ok|1|2|3]... [--dialog accept|cancel|PATH]...
//                 [--user-level N] [--password TEXT|cancel]... [--select N|cancel]...
//                 [--do STEP]...
//                 edit N | edit-new N | edit-file FILE N
//
// edit N: the first station's settings dialog opened (its basic settings read first), then its
// program button N pressed; edit-new N: the dialog for a new set, program button N; edit-file FILE N:
// FILE opened as the dialog's parameter file, program button N.
// Steps, each followed by an idle event loop: "set OBJ=V" (as the user: focus, value, focus away; a
// list takes a position, a check box or option 0/1, a numeric field or slider a number, a text box a
// text), "type OBJ=TEXT" (all selected, then a key per character), "click OBJ", "page OBJ=N" (a tab
// control's page), "flags" (prints "flags: " and intProgramChanged[1..6], intEnvelopeChanged,
// intRbdChanged, intProgramLoaded), "dump NAME" (NAME.png and NAME.ini of the editor, NAME_graph.ini
// with its graph's style, NAME_parameterize.ini of the settings dialog, into TORMELLE_SCREENSHOT_DIR
// or the current folder), "close" (the editor's close box), "mouse BUTTON[+MODS] X0,Y0 X1,Y1" (on
// the editor's graph, in axis units: a press at the first point, ten moves to the second, the
// release there), "hold BUTTON[+MODS] X,Y MS" (a press on the graph, the release MS milliseconds
// later), "activate" (the editor loses the activation to another window and gets it back), "check
// OBJ=ROW,0|1" (a list's row, from 1, unchecked or checked), "row OBJ=ROW" (a click on a list's row).
// BUTTON is left, right or middle, MODS shift, ctrl or alt joined by "+". OBJ is a control
// of the editor, or "window.control" of another open window.
// Output lines: "box: caption | text", "dialog: folder | name", "prompt: TEXT" (a password prompt),
// "help: N" (a help context shown), "flags: ...", "listed: entry" (the progress window's message
// list), "progress: open MAX" and "progress: value V" (a transfer's bar), and "result: 1" last (0 when a step found no such
// object or the editor did not open). Exit status 0 when the result is 1.

#include "DriverSupport.h"
#include "common/WindowDump.h"

#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "graph/CWSlide.h"
#include "link/CommContext.h"
#include "measmode/frmDeviceSel.h"
#include "paramxfer/frmParameterize.h"
#include "paramxfer/modBasicSettings.h"
#include "paramxfer/modDeviceSettingsFile.h"
#include "paramxfer/modParameterize.h"
#include "programeditor/frmProgram.h"
#include "programeditor/modProgram.h"
#include "records/AppSettings.h"
#include "records/ProgramModel.h"
#include "settings/frmValidation.h"
#include "settings/modIniEngine.h"
#include "settings/modRegistry.h"
#include "settings/modSettingsFile.h"
#include "shell/LayerWiring.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/HelpService.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"
#include "toolbox/TransferWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <optional>

using namespace tormelle;
using namespace tormelle::driver;
using tormelle::test::SaveWindowDump;
using tormelle::test::WindowDumpText;

namespace {

int usage(const QString& problem)
{
    std::fprintf(stderr, "editor-driver: %s\n", problem.toUtf8().constData());
    std::fprintf(stderr,
                 "usage: editor-driver [--udp IP:PORT ... | --serial PTY [--bus-address N] ...] [--set SECTION/Key=value]...\n"
                 "       [--registry Name=value]... [--answer yes|no|cancel|ok|1|2|3]... [--dialog accept|cancel|PATH]...\n"
                 "       [--user-level N] [--password TEXT|cancel]... [--select N|cancel]... [--do STEP]...\n"
                 "       edit N | edit-new N | edit-file FILE N\n");
    return 2;
}

void Idle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

/// The control OBJ: a control of the editor, or "window.control" of another open window.
QWidget* FindObject(const QString& name)
{
    QWidget* window = frmProgram::loaded();
    QString control = name;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName().compare(name.left(dot), Qt::CaseInsensitive) == 0)
                window = w;
        control = name.mid(dot + 1);
    }
    if (!window)
        return nullptr;
    if (window->objectName() == control)
        return window;
    return window->findChild<QWidget*>(control);
}

/// The widget that takes the focus for a control (the text box inside a numeric field).
QWidget* FocusPart(QWidget* w)
{
    if (auto* number = qobject_cast<CWNumEdit*>(w))
        return number->lineEdit();
    return w;
}

/// Moves the focus away from a control as a click elsewhere would.
void FocusAway(QWidget* w)
{
    QWidget* window = w->window();
    if (auto* other = window->findChild<QLineEdit*>(QStringLiteral("txtProgram")); other && other != w)
        other->setFocus();
    else
        window->setFocus();
    Idle();
}

bool SetValue(QWidget* w, const QString& value)
{
    FocusPart(w)->setFocus();
    Idle();
    if (auto* list = qobject_cast<QComboBox*>(w)) {
        list->setCurrentIndex(value.toInt());
        emit list->activated(list->currentIndex());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setChecked(value.toInt() != 0);
    } else if (auto* number = qobject_cast<CWNumEdit*>(w)) {
        number->setValue(value.toDouble());
    } else if (auto* slider = qobject_cast<CWSlide*>(w)) {
        slider->setValue(value.toDouble());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(value);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        tabs->setCurrentIndex(value.toInt());
    } else {
        return false;
    }
    FocusAway(w);
    return true;
}

bool TypeText(QWidget* w, const QString& text)
{
    QWidget* target = FocusPart(w);
    target->setFocus();
    Idle();
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        edit->selectAll();
    else if (auto* list = qobject_cast<QComboBox*>(target); list && list->isEditable())
        list->lineEdit()->selectAll();
    for (const QChar c : text)
        QTest::keyClick(target, c.toLatin1());
    FocusAway(w);
    return true;
}

/// The button and keys of "BUTTON[+MODS]"; false for an unknown name.
bool ParseButton(const QString& text, Qt::MouseButton& button, Qt::KeyboardModifiers& keys)
{
    const QStringList parts = text.toLower().split(QLatin1Char('+'));
    const QString& b = parts.first();
    if (b == QLatin1String("left"))
        button = Qt::LeftButton;
    else if (b == QLatin1String("right"))
        button = Qt::RightButton;
    else if (b == QLatin1String("middle"))
        button = Qt::MiddleButton;
    else
        return false;
    keys = Qt::NoModifier;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i] == QLatin1String("shift"))
            keys |= Qt::ShiftModifier;
        else if (parts[i] == QLatin1String("ctrl"))
            keys |= Qt::ControlModifier;
        else if (parts[i] == QLatin1String("alt"))
            keys |= Qt::AltModifier;
        else
            return false;
    }
    return true;
}

/// A point "X,Y" in axis units as a pixel of the graph; false when it is no pair of numbers.
bool AxisPoint(const CWGraph& graph, const QString& text, QPoint& pixel)
{
    const QStringList xy = text.split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    const double x = xy.value(0).toDouble(&okX);
    const double y = xy.value(1).toDouble(&okY);
    if (xy.size() != 2 || !okX || !okY)
        return false;
    pixel = graph.model().AxisToPixel(QPointF(x, y)).toPoint();
    return true;
}

void SendMouse(CWGraph* graph, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers keys)
{
    QMouseEvent event(type, QPointF(at), graph->mapToGlobal(QPointF(at)), button, held, keys);
    QApplication::sendEvent(graph, &event);
    QApplication::processEvents();
}

/// "mouse BUTTON[+MODS] X0,Y0 X1,Y1" and "hold BUTTON[+MODS] X,Y MS" on the editor's graph.
bool MouseStep(const QString& verb, const QStringList& args)
{
    frmProgram* e = frmProgram::loaded();
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers keys;
    QPoint from;
    QPoint to;
    if (!e || args.size() != 3 || !ParseButton(args[0], button, keys) || !AxisPoint(*e->graph, args[1], from))
        return false;
    CWGraph* graph = e->graph;
    // The points are taken before the press: a drag that moves the view does not move them.
    int holdMs = 0;
    if (verb == QLatin1String("mouse")) {
        if (!AxisPoint(*graph, args[2], to))
            return false;
    } else {
        bool ok = false;
        holdMs = args[2].toInt(&ok);
        if (!ok || holdMs < 0)
            return false;
        to = from;
    }
    SendMouse(graph, QEvent::MouseButtonPress, from, button, button, keys);
    if (verb == QLatin1String("mouse")) {
        for (int i = 1; i <= 10; ++i) {
            const QPoint at = from + (to - from) * i / 10;
            SendMouse(graph, QEvent::MouseMove, at, Qt::NoButton, button, keys);
        }
    } else {
        QTest::qWait(holdMs);
    }
    SendMouse(graph, QEvent::MouseButtonRelease, to, button, Qt::NoButton, keys);
    return true;
}

/// Answers the password prompts and device choices that open while the driver runs.
class PromptAnswerer : public QObject {
public:
    QStringList passwords;
    QStringList selections;

    PromptAnswerer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || m_answered.contains(w))
                continue;
            if (auto* prompt = qobject_cast<frmValidation*>(w)) {
                m_answered.append(w);
                say(QStringLiteral("prompt: ") + OneLine(prompt->labText->text()));
                const QString answer = passwords.isEmpty() ? QStringLiteral("cancel") : passwords.takeFirst();
                if (answer == QLatin1String("cancel")) {
                    prompt->cmdCancel->click();
                } else {
                    prompt->txtPassword->setText(answer);
                    prompt->cmdOK->click();
                }
            } else if (auto* choice = qobject_cast<frmDeviceSel*>(w)) {
                m_answered.append(w);
                const QString answer = selections.isEmpty() ? QStringLiteral("cancel") : selections.takeFirst();
                if (answer == QLatin1String("cancel")) {
                    choice->CancelButton->click();
                } else {
                    choice->cboDeviceList->setCurrentIndex(answer.toInt());
                    choice->OKButton->click();
                }
            }
        }
    }

    QTimer m_timer;
    QList<QWidget*> m_answered;
};

/// The editor loses the activation to another window and gets it back.
bool Reactivate()
{
    frmProgram* e = frmProgram::loaded();
    if (!e)
        return false;
    QWidget other;
    other.setObjectName(QStringLiteral("otherWindow"));
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    if (!QTest::qWaitForWindowActive(&other, 2000))
        return false;
    e->activateWindow();
    const bool back = QTest::qWaitForWindowActive(e, 2000);
    Idle();
    return back;
}

QString DumpFolder()
{
    const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

/// One step; false when it found no such object.
bool RunStep(const QString& step)
{
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString rest = step.section(QLatin1Char(' '), 1);
    const QString object = rest.section(QLatin1Char('='), 0, 0);
    const QString value = rest.section(QLatin1Char('='), 1);
    if (verb == QLatin1String("flags")) {
        const EditorChanges& c = editorChanges();
        QStringList values;
        for (int i = 1; i <= 6; ++i)
            values << QString::number(c.intProgramChanged[i]);
        values << QString::number(c.intEnvelopeChanged) << QString::number(c.intRbdChanged)
               << QString::number(c.intProgramLoaded);
        say(QStringLiteral("flags: ") + values.join(QLatin1Char(' ')));
        return true;
    }
    if (verb == QLatin1String("close")) {
        frmProgram* e = frmProgram::loaded();
        if (!e)
            return false;
        e->close();
        return true;
    }
    if (verb == QLatin1String("dump")) {
        frmProgram* e = frmProgram::loaded();
        if (!e || rest.isEmpty())
            return false;
        const QString folder = DumpFolder();
        SaveWindowDump(e, folder, rest);
        e->graph->ExportStyle(folder + QLatin1Char('/') + rest + QStringLiteral("_graph.ini"));
        if (frmParameterize* p = frmParameterize::instance()) {
            QFile file(folder + QLatin1Char('/') + rest + QStringLiteral("_parameterize.ini"));
            if (file.open(QIODevice::WriteOnly))
                file.write(WindowDumpText(p));
        }
        return true;
    }
    if (verb == QLatin1String("mouse") || verb == QLatin1String("hold"))
        return MouseStep(verb, rest.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (verb == QLatin1String("activate"))
        return Reactivate();
    QWidget* w = FindObject(object);
    if (!w)
        return false;
    if (verb == QLatin1String("set"))
        return SetValue(w, value);
    if (verb == QLatin1String("type"))
        return TypeText(w, value);
    if (verb == QLatin1String("click")) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button)
            return false;
        button->click();
        return true;
    }
    if (verb == QLatin1String("check") || verb == QLatin1String("row")) {
        auto* list = qobject_cast<QTreeWidget*>(w);
        const QStringList parts = value.split(QLatin1Char(','));
        bool ok = false;
        const int row = parts.value(0).toInt(&ok);
        if (!list || !ok || row < 1 || row > list->topLevelItemCount())
            return false;
        QTreeWidgetItem* item = list->topLevelItem(row - 1);
        if (verb == QLatin1String("check")) {
            if (parts.size() != 2)
                return false;
            item->setCheckState(0, parts[1].toInt() != 0 ? Qt::Checked : Qt::Unchecked);
            return true;
        }
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
        return true;
    }
    if (verb == QLatin1String("page")) {
        auto* tabs = qobject_cast<QTabWidget*>(w);
        if (!tabs)
            return false;
        tabs->setCurrentIndex(value.toInt());
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    DriverFolders folders;
    PrepareDriverFolders(folders);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    DriverCommonOptions common;
    QStringList steps;
    auto ui = std::make_unique<DriverUiServices>();
    PromptAnswerer prompts;
    int userLevel = -1;
    QStringList action;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        QString problem;
        if (TakeCommonOption(args, i, common, *ui, &problem)) {
            if (!problem.isEmpty())
                return usage(problem);
        } else if (a == QLatin1String("--user-level")) {
            bool ok = false;
            userLevel = value().toInt(&ok);
            if (!ok || userLevel < 0 || userLevel > 255)
                return usage(QStringLiteral("--user-level takes a number 0 to 255"));
        } else if (a == QLatin1String("--password")) {
            prompts.passwords << value();
        } else if (a == QLatin1String("--select")) {
            prompts.selections << value();
        } else if (a == QLatin1String("--do")) {
            steps << value();
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("unknown option ") + a);
        } else {
            action << a;
        }
    }
    const QString verb = action.value(0);
    const bool edit = verb == QLatin1String("edit") && action.size() == 2;
    const bool editNew = verb == QLatin1String("edit-new") && action.size() == 2;
    const bool editFile = verb == QLatin1String("edit-file") && action.size() == 3;
    if (!edit && !editNew && !editFile)
        return usage(QStringLiteral("the action is edit N, edit-new N or edit-file FILE N"));
    const QString program = action.last();
    if (!IsProgramNumber(program))
        return usage(QStringLiteral("a program is 0 to 7"));
    if (edit == (common.udp.isEmpty() && common.pty.isEmpty()))
        return usage(edit ? QStringLiteral("edit needs a station (--udp or --serial)")
                          : QStringLiteral("edit-new and edit-file run without stations"));

    sub_ProgramRegisterEditor();
    if (const QString problem = ApplyDriverSettings(common.sets, common.registry); !problem.isEmpty())
        return usage(problem);
    if (userLevel >= 0)
        appSettings().bytUserlevel = static_cast<uint8_t>(userLevel);
    setUiServices(std::move(ui));
    setTransferWindow(std::make_unique<DriverTransferWindow>());
    HelpService::setContextObserver([](int32_t context) { say(QStringLiteral("help: ") + QString::number(context)); });

    if (edit) {
        const QString problem = IdentifyDriverStations(common.udp, common.pty, common.busAddresses);
        if (!problem.isEmpty())
            return usage(problem);
        commContext().intCurrentDevice = 0;
        if (fkt_DataReadBasicSettings(0) != 1) {
            say(QStringLiteral("result: 0"));
            return 1;
        }
        sub_ParameterizeInit(0);
    } else if (editNew) {
        sub_ParameterizeInit(kSourceNewProgram);
    } else {
        const QString file = QFileInfo(action[1]).absoluteFilePath();
        const int16_t read = fkt_FileReadParameterFileForDialog(file);
        say(QStringLiteral("read: ") + QString::number(read));
        if (read != 1) {
            say(QStringLiteral("result: 0"));
            return 1;
        }
        sub_ParameterizeInit(kSourceFile);
    }
    Idle();
    frmParameterize* dialog = frmParameterize::instance();
    bool ok = dialog != nullptr;
    if (ok) {
        dialog->cmdProgram[static_cast<size_t>(program.toInt())]->click();
        Idle();
        ok = frmProgram::loaded() != nullptr;
    }
    for (const QString& step : steps) {
        if (!ok)
            break;
        ok = RunStep(step);
        Idle();
    }
    say(QStringLiteral("result: ") + QString::number(ok ? 1 : 0));
    HelpService::setContextObserver({});
    if (frmProgram* e = frmProgram::loaded()) {
        commContext().intCurrentDevice = -1;
        delete e;
    }
    if (frmParameterize* p = frmParameterize::instance()) {
        p->unload();
        delete p;
    }
    setTransferWindow(nullptr);
    setUiServices(nullptr);
    return ok ? 0 : 1;
}
