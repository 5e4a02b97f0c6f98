/*
 * Helpers for tests that open windows. One fills the global text table with German and English
 * captions, one walks a window's children and lists those whose text or place does not fit, and
 * one waits for a named window and then acts on it. The order matters: the texts must be in the
 * table before a window reads them, and the watcher must be started before the call that opens the
 * window, because a modal dialog does not return until it is closed.
 */
#include "WindowChecks.h"

#include "toolbox/modText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace tormelle::test {

// Each row is stored twice, the German text under its number and the English one under the number
// plus kTextOffsetEnglish. A new caption needs one row with both texts, since the loop reads both.
void LoadWindowTexts()
{
    struct Entry { int number; const char* german; const char* english; };
    // The %% marks go into the table as they stand. Both languages of a row must carry the same
    // number of them, as the message about the number packet does with three each.
    static const Entry entries[] = {
        // own message box
        {4301, "Meldung beim nächsten Mal anzeigen", "Show this Message next Time"},
        {4402, "Ja", "Yes"},
        {4403, "Nein", "No"},
        {7910, "Möchten Sie die Einstellungen wirklich verwerfen ?", "Do you really want to discard the changes?"},
        {7911, "Einstellungen verwerfen", "Discard Settings"},
        {7912, "Die Einstellungen wurden noch nicht an ein %% übertragen.", "The settings were not transferred to %% yet."},
        // progress windows
        {3980, "Bitte warten...", "Please wait..."},
        {3982, "Meldungen:", "Messages:"},
        {3983, "Abbrechen", "Cancel"},
        {7000, "Schließen", "Close"},
        {7001, "Abbrechen", "Cancel"},
        {7002, "Übertrage Parameter", "Transmit Parameter"},
        {7003, "Übertragungsfehler aufgetreten", "Transfer error occured"},
        {7323, "Schließen", "Close"},
        {8950, "Abbrechen", "Cancel"},
        {8951, "Bitte warten...", "Please wait..."},
        // memory window
        {1500, "Speicherinformation", "Memory information"},
        {1501, "Details", "Details"},
        {1502, "Prozent des belegten Speichers", "Percent of reserved memory"},
        {1503, "Gesamtarbeitsspeicher", "Total main memory"},
        {1504, "Verfügbarer Arbeitsspeicher", "Available total main memory"},
        {1505, "Größe der Auslagerungsdatei", "Swap file size"},
        {1506, "Verfügbare Größe der Auslagerungsdatei", "Available swap file size"},
        {1507, "Größe des virtuellen Speichers", "Virtual memory size"},
        {1508, "Verfügbarer virtueller Speicher", "Available virtual memory"},
        {1509, "Byte", "Bytes"},
        {1510, "Räume Speicher frei", "Free memory"},
        {1511, "Optimiert", "optimized"},
        {1512, "Arbeitsspeicher optimiert", "Physical memory optimized"},
        {1513, "Speicher freiräumen", "Free memory"},
        {1514, "Beenden", "Quit"},
        // tip window
        {9450, "Hilfreiche Tipps", "Helpful Tips"},
        {9451, "Was Sie wissen sollten...", "What you should know..."},
        {9452, "Nächster Tipp", "Next Tip"},
        {9453, "OK", "OK"},
        // channel input test
        {3700, "Messen der X/Y-Kanäle", "Measure X/Y-Channels"},
        {3701, "Messen", "Measure"},
        {3702, "Poti Eingang", "Input Poti"},
        {3703, "Normsignal X-Eingang", "Input Standard Signal X"},
        {3704, "Normsignal Y-Eingang", "Input Standard Signal Y"},
        {3705, "DMS Eingang", "Input Strain Gage"},
        {3706, "Messen", "Measure"},
        {3707, "Beenden", "Quit"},
        {3708, "Abbrechen", "Cancel"},
        {6600, "Kommunikationsfehler:", "Communication Error:"},
        // password prompts
        {4400, "Bestätigung", "Confirm"},
        {4401, "Geben Sie das gültige Programm-Passwort ein, um die Sicherheitsbeschränkung für diese Aktion aufzuheben.",
         "Enter the valid program password to remove the security restriction for this action. "},
        {6200, "Möchten Sie Ihre Anwendereinstellung wirklich ändern?", "Do you really want to change your user settings?"},
        {7200, "Das eingegebene Passwort ist falsch!", "The entered password isn't valid!"},
        {7201, "Überprüfung Passwort", "Password Verification"},
        {7264, "Bitte geben Sie das Kennwort für das Servicemenü ein!", "Please enter the password for the service menu!"},
        {3800, "Bestätigung", "Confirm"},
        {3801, "OK", "OK"},
        {3802, "Abbrechen", "Cancel"},
        {3803, "Bitte Passwort wiederholen:", "Please confirm password:"},
        {6750, "Das Passwort wurde nicht geändert %%und das vorhergehende Passwort wird wiederhergestellt!",
         "The Password has not been changed %%and the previous Password is being restored."},
        {6752, "Passwort", "Password"},
        // address checks
        {7265, "Das %%. Zahlenpaket des Parameters '%%' ist ungültig!%%Es muss ein Zahlenpaket vorhanden sein, welches den Wert 255 nicht überschreitet.",
         "The %%. number packet of the parameter '%%' is invalid!%%There must be a number packet which doesn't pass the value 255."},
        {7266, "Ungültiges Zahlenpaket", "Invalid number packet"},
        {7273, "Sie haben eine ungültige Subnetzmaske eingegeben. Die Subnetzmaske muss fortlaufend sein. Geben Sie bitte eine gültige Maske ein.",
         "You have entered an invalid subnet mask. The subnet mask must be continuously. Please enter a valid mask value."},
        {7274, "Ungültige Subnetzmaske", "Invalid subnet mask"},
        {7275, "Sie haben eine ungültige Subnetzmaske eingegeben. Das letzte Segment der Subnetzmaske darf den Wert 240 nicht überschreiten. Geben Sie bitte einen gültigen Wert ein.",
         "Your have entered an invalid subnet mask. The last segment of the subnet mask must not exceed the value 240. Please enter a valid mask value."},
    };
    for (const Entry& e : entries) {
        // The rows hold UTF-8, where "ä" takes two bytes; reading them as Latin-1 would show two
        // wrong characters for each umlaut.
        textTable().set(e.number, QString::fromUtf8(e.german));
        textTable().set(e.number + kTextOffsetEnglish, QString::fromUtf8(e.english));
    }
}

namespace {

// A widget's geometry is given in its parent's coordinates and the parent's rect starts at 0,0, so
// the two compare directly. In a parent 100 pixels wide, a child at x = 60 fits with a width of 40
// but not with 41. Only the direct parent counts, and a widget without one fits.
bool FitsInParent(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    return !parent || parent->rect().contains(w->geometry());
}

/// The room a button's text needs: the text and the style's frame and margins around it.
QSize ButtonTextNeed(const QAbstractButton* b)
{
    // The button's own font is used, as it may differ from the application's.
    const QFontMetrics fm(b->font());
    // A caption of several lines needs the room of its widest line.
    int widest = 0;
    for (const QString& line : b->text().split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // The height is that of one line, even for a caption of several. CutOffTexts uses only the
    // width from here and takes the height from the font.
    QSize text(widest, fm.height());
    // A check box draws its text beside the indicator, so the indicator and the gap after it are
    // added instead of a button's margin and frame.
    if (qobject_cast<const QCheckBox*>(b)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        text.rwidth() += b->style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, b)
            + b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, b);
    } else {
        // The text, the style's margin beside it and the frame, as the style measures a button.
        const int frame = 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        text += QSize(b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) + frame, 0);
    }
    return text;
}

}  // namespace

// Returns one entry per finding, made of the widget's name and the reason in brackets; an empty
// list means that nothing was found. A widget can appear twice, once for its text and once for its
// place. Compare the result with an empty list, so that a failing test prints the names.
QStringList CutOffTexts(QWidget* window)
{
    QStringList bad;
    // The search goes through all levels, so widgets inside group boxes are included.
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* w : children) {
        // Asks whether the child would show if the window did, so the check also works on a window
        // not yet shown. Children hidden themselves or by a parent in between are skipped.
        if (!w->isVisibleTo(window))
            continue;
        // Widgets without an object name are listed under their class name, so that a finding can
        // still be traced.
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty())
                continue;
            // A wrapping label is judged by the height its text needs at the present width: three
            // lines do not fit where only two have room. A label on one line needs its full hinted
            // width and the height of one line.
            const bool fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                                 : label->width() >= label->sizeHint().width()
                                                     && label->height() >= label->fontMetrics().height();
            if (!fits)
                bad.append(name + QStringLiteral(" (text)"));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A button without a text (the step buttons of a numeric field) has none to cut off.
            if (button->text().isEmpty())
                continue;
            const QSize need = ButtonTextNeed(button);
            // The width is compared with the text plus its surroundings, the height only with one
            // line of the font.
            if (button->width() < need.width() || button->height() < button->fontMetrics().height())
                bad.append(name + QStringLiteral(" (text %1x%2 needs %3)").arg(button->width()).arg(button->height()).arg(need.width()));
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            // Ten pixels are added to the title's width for the space the box takes beside it.
            if (group->width() < group->fontMetrics().horizontalAdvance(group->title()) + 10)
                bad.append(name + QStringLiteral(" (title)"));
        } else {
            // Other kinds of widget skip the place check below as well. What is wrong with them
            // can only come from the layout audit at the end.
            continue;
        }
        if (!FitsInParent(w))
            bad.append(name + QStringLiteral(" (outside)"));
    }
    // And what the layout audit finds: values, overlaps, controls under a status bar.
    bad += AuditLayout(window, window->objectName());
    return bad;
}

// Returns at once; the action runs later, from whichever event loop is active, which can be the
// loop of the dialog it is meant for. Call it before the dialog's exec, as nothing after that call
// runs until the dialog closes.
void WhenWindowOpens(const QString& name, std::function<void(QWidget*)> action, int timeoutMs)
{
    // The application owns the watcher: its deletion, asked for from inside the dialog's own event
    // loop, may find no later loop in the test, and the application's end then takes it.
    auto* timer = new QTimer(QCoreApplication::instance());
    QElapsedTimer elapsed;
    // The clock must run before the connect below, because the lambda takes a copy of it, start
    // time included.
    elapsed.start();
    timer->setInterval(5);
    // Everything is captured by value, since this function has returned long before the first tick
    // and its parameters are gone by then.
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The list of top-level widgets also holds hidden ones, so the name alone is not
            // enough: a dialog that is built but not yet shown must wait for a later tick.
            if (w->objectName() == name && w->isVisible()) {
                // The timer stops before the action runs. The action may start an event loop of
                // its own, and a running timer would then find the same window and call the action
                // again.
                timer->stop();
                // Deletion is deferred because this code runs inside the timer's own signal.
                timer->deleteLater();
                action(w);
                return;
            }
        }
        // After the time limit the watcher ends without a message and the action is not called. A
        // test has to check for itself that its action ran.
        if (elapsed.elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

}  // namespace tormelle::test
