#pragma once
// The memory information window: the system's memory figures, refreshed ten times a second until the
// user closes it, and the memory optimisation behind its (hidden) button.

#include "toolbox/FormDialog.h"

#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tormelle {

class frmMemory : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 6495;
    static constexpr int kHeight = 3975;

    explicit frmMemory(QWidget* parent = nullptr);

    QGroupBox* fraMemoryInformation;
    QLabel* labMemoryLoad;
    QLineEdit* txtMemoryLoad;
    QLabel* labTotalPhys;
    QLineEdit* txtTotalPhys;
    QLabel* labAvailPhys;
    QLineEdit* txtAvailPhys;
    QLabel* labTotalPageFile;
    QLineEdit* txtTotalPageFile;
    QLabel* labAvailPageFile;
    QLineEdit* txtAvailPageFile;
    QLabel* labTotalVirtual;
    QLineEdit* txtTotalVirtual;
    QLabel* labAvailVirtual;
    QLineEdit* txtAvailVirtual;
    QPushButton* cmdOk;          ///< default button; closes the window
    QPushButton* cmdOptimize;    ///< starts the memory optimisation (hidden by design)
    QProgressBar* pgbProgress;   ///< progress of the optimisation, 0 to 20 (hidden by design)
    QTimer* timActInterval;      ///< refreshes the figures every 100 ms

public slots:
    void cmdOk_Click();
    void cmdOptimize_Click();
    void timActInterval_Timer();
};

/// Writes the seven memory figures into the text boxes of the form (by their names) and lets pending
/// events run.
void sub_MemoryShowStatus(QWidget* form);
/// The memory optimisation; with showProgress -1 the open memory window shows its progress.
void sub_MemoryOptimize(int16_t onlyWhenLow, const QString& tag, int16_t showProgress);

}  // namespace tormelle
