#pragma once
// Helpers of the window tests: the texts of the windows in German and English, and the check that
// every text of a window is shown whole.

#include "common/LayoutAudit.h"
#include "common/TestSupport.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace tormelle::test {

/// Puts the German and English texts of the toolbox and password windows into the text table, so the
/// layout checks measure the real wording whatever state the table file is in.
void LoadWindowTexts();
/// The object names of the visible labels, buttons, check boxes and group boxes of a window whose text
/// does not fit into the control, or whose control sticks out of its parent. Empty when all fit.
QStringList CutOffTexts(QWidget* window);
/// Runs the action on the top-level window of that object name as soon as it is shown (for modal
/// dialogs, whose exec() blocks the test). Gives up after timeoutMs.
void WhenWindowOpens(const QString& name, std::function<void(QWidget*)> action, int timeoutMs = 5000);

}  // namespace tormelle::test
