#pragma once
// The plain wait window of the protocol searches and of the protocol viewer, driven only through
// sub_FormatProgressStart, fkt_FormatProgressStep and sub_FormatProgressEnd. It shares the cancel
// flag intProgressCancel with the transfer window.

#include "toolbox/FormDialog.h"

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tormelle {

class frmProgress1 : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 6825;
    static constexpr int kHeight = 1545;

    explicit frmProgress1(QWidget* owner = nullptr);

    QProgressBar* prbProgress;  ///< progress
    QLabel* labText;            ///< two lines under the bar naming the current item
    QPushButton* cmdCancel;     ///< sets the cancel flag; the caller ends the operation

public slots:
    void cmdCancel_Click();
};

/// Shows the wait window modeless over the owner form with the caption and a bar from 0 to maximum.
void sub_FormatProgressStart(QWidget* owner, const QString& caption, int32_t maximum);
/// Brings the window to the front, shows the text, raises the maximum to the value when needed, sets
/// the bar, reads the cancel flag, lets pending events run and returns -1 while not cancelled, 0 once
/// cancelled (a click handled inside this step is reported by the next one).
int16_t fkt_FormatProgressStep(const QString& text, int32_t value);
/// Whether the user has cancelled (the flag the next step reports), without a step: for loops that step
/// the window only now and then.
bool fkt_FormatProgressCancelled();
/// Ends the wait window when it is open, then brings the form to the front and lets pending events run.
void sub_FormatProgressEnd(QWidget* form);
/// Closes the progress window and brings form to the front, letting no pending events run (for a
/// caller that runs from the event loop and waits for nothing).
void sub_FormatProgressClose(QWidget* form);
/// The open wait window, or nullptr.
frmProgress1* ProgressWindow();

}  // namespace tormelle
