#pragma once
// Common set-up of the window tests of the shell: fresh records, English texts, a recording user
// interface, empty hooks, and a loaded main window (offscreen) whose file dialogs and program starts
// are recorded instead of shown.

#include "shell/frmMain.h"
#include "toolbox/modServices.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace tormelle::test {

/// A recorder that also drives the main window as the program's window services do.
class ShellRecordingUi : public RecordingUiServices {
public:
    void deviceListChanged() override;
    void mainShowStatus() override;
    void mainEnableControls(bool enable) override;
    void mainShowInfoText(bool show, const QString& text) override;
};

class ShellWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Creates and loads the main window (hidden unless the test shows it).
    frmMain& window();
    /// Adds a station to the device table and its row to the list.
    int AddStation(int16_t address, const QString& serialNo, const QString& caption,
                   const QString& ip = QStringLiteral("0.0.0.1"));
    /// Everything that shows the user something or starts something, recorded so far.
    int EffectCount() const;

    RecordingUiServices* ui = nullptr;
    std::unique_ptr<frmMain> form;
    QList<frmMain::FileDialogRequest> fileDialogs;  ///< file dialogs asked for
    QStringList fileDialogAnswers;                  ///< answers for the next dialogs (empty: Cancel)
    QStringList startedPrograms;                    ///< "program arg…" of every program started
    bool startSucceeds = true;                      ///< what a program start reports
    QStringList hookCalls;                          ///< feature hooks the test installed and that ran
};

/// Every command of the menus, the context menu and the toolbar, by object name.
const QStringList& MainWindowCommandNames();

/// The English text of a number.
QString Text(int number);

}  // namespace tormelle::test
