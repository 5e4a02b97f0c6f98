/*
 * Drives one shared wait window through free functions, so callers need not hold a pointer to it.
 * Start creates the window or reuses the open one, each step updates it and polls the cancel flag
 * in appState(), and the end unloads it. The Cancel button and the callers meet only in that flag:
 * the click writes -1, and the next step returns 0.
 */
#include "toolbox/frmProgress1.h"

#include "records/AppState.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tormelle {

namespace {

QPointer<frmProgress1>& OpenWindow()
{
    // The QPointer turns null by itself when Qt deletes the window, so the functions below can
    // test it without risking a dangling pointer.
    static QPointer<frmProgress1> window;
    return window;
}

}  // namespace

frmProgress1::frmProgress1(QWidget* owner)
    : FormDialog(owner, QStringLiteral("frmProgress1"), false)
{
    sub_SystemDialogOpened(this);
    setAttribute(Qt::WA_DeleteOnClose);

    prbProgress = new QProgressBar(this);
    prbProgress->setObjectName(QStringLiteral("prbProgress"));
    prbProgress->setTextVisible(false);
    labText = new QLabel(this);
    labText->setObjectName(QStringLiteral("labText"));
    labText->setTextFormat(Qt::PlainText);
    labText->setWordWrap(true);
    labText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for two lines from the start, so an item text that wraps needs no extra height.
    labText->setMinimumHeight(2 * labText->fontMetrics().lineSpacing());
    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setDefault(true);
    cmdCancel->setMinimumWidth(TwipsToPixels(1215));

    auto* line = new QHBoxLayout;
    line->addWidget(labText, 1);
    line->addWidget(cmdCancel, 0, Qt::AlignTop);
    auto* main = new QVBoxLayout(this);
    main->addWidget(prbProgress);
    main->addLayout(line);

    connect(cmdCancel, &QPushButton::clicked, this, &frmProgress1::cmdCancel_Click);

    setWindowTitle(fkt_SystemGetText(8951));
    cmdCancel->setText(fkt_SystemGetText(8950));
    enterOwner(0);
    // A cancel left over from an earlier operation would otherwise make the first step return 0.
    appState().intProgressCancel = 0;
    setDesignSize(kWidth, kHeight);
}

// The window stays open here; the running loop learns of the click from its next step and ends the
// work itself.
void frmProgress1::cmdCancel_Click() { appState().intProgressCancel = -1; }

frmProgress1* ProgressWindow() { return OpenWindow().data(); }

void sub_FormatProgressStart(QWidget* owner, const QString& caption, int32_t maximum)
{
    QPointer<frmProgress1>& window = OpenWindow();
    // The owner counts only when a window is created; an open one keeps its owner and just takes
    // the new caption and range.
    if (!window)
        window = new frmProgress1(owner);
    window->setWindowTitle(caption);
    window->prbProgress->setMinimum(0);
    window->prbProgress->setMaximum(maximum);
    window->show();
}

int16_t fkt_FormatProgressStep(const QString& text, int32_t value)
{
    frmProgress1* window = OpenWindow().data();
    if (!window) {
        // Without the window the step still reports the cancel flag, so a caller never loops unasked.
        const int16_t cancelled = appState().intProgressCancel;
        ProcessPendingEvents();
        return cancelled == -1 ? 0 : -1;
    }
    window->raise();
    window->labText->setText(text);
    // QProgressBar ignores a value outside its range, so the range grows first: value 12 with
    // maximum 10 sets both to 12.
    if (value > window->prbProgress->maximum())
        window->prbProgress->setMaximum(value);
    window->prbProgress->setValue(value);
    // The flag is copied before events run, and the window is not touched afterwards, since an
    // event may close it.
    const int16_t cancelled = appState().intProgressCancel;
    ProcessPendingEvents();
    return cancelled == -1 ? 0 : -1;
}

bool fkt_FormatProgressCancelled() { return appState().intProgressCancel == -1; }

void sub_FormatProgressClose(QWidget* form)
{
    if (frmProgress1* window = OpenWindow().data()) {
        window->unload();
        // Cleared at once, so that a following start makes a new window even if the old one still
        // awaits deletion.
        OpenWindow().clear();
    }
    if (form)
        form->raise();
}

void sub_FormatProgressEnd(QWidget* form)
{
    sub_FormatProgressClose(form);
    ProcessPendingEvents();
}

}  // namespace tormelle
