#pragma once
// "Process Capability": one value of the results store charted over the cycles of the chosen line(s),
// station(s) and program, over a date range or the last N cycles: the values (individuals, or the
// means of subgroups of 2 … 10) with centre line, control limits and tolerance limits, not-good
// cycles and the rules' marks; the moving range, range or standard deviation beneath; a histogram
// with its normal curve; and the figures (n, mean, σ within and overall, Cp, Cpk, Pp, Ppk, minimum,
// maximum, not-good count and share), a figure that cannot be computed shown as "–" with its reason.
// The arithmetic is ProcessCapability's; the store is read on a thread of the window's own
// (ResultStoreSeriesReader), so neither the window nor measurement mode waits on it. Live, the window
// asks the store every second for the cycles stored since its last read. A click on a point opens its
// cycle's protocol (a subgroup's cycles) in the protocol viewer. Print, PDF and CSV of what it charts.
// Not modal: measurement mode runs on beside it.

#include "evaluation/ProcessCapability.h"
#include "resultstore/ResultStoreSeries.h"
#include "toolbox/FormDialog.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace tormelle {

class CWGraph;

class frmProcessCapability : public FormDialog {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 15000;   ///< outer size at design [twips]
    static constexpr int kDesignHeight = 10500;
    static constexpr int kLiveMs = 1000;         ///< the live look for new cycles
    static constexpr int kLiveBatchMs = 500;     ///< the longest a file waits for its batch while live
    static constexpr int kMostLastCycles = 1000000;
    /// The figures' rows of grdFigures.
    enum FigureRow : int {
        kRowCount, kRowMean, kRowSigmaWithin, kRowSigmaOverall, kRowCp, kRowCpk, kRowPp, kRowPpk,
        kRowMinimum, kRowMaximum, kRowNotGood, kRowNotGoodShare, kFigureRows
    };

    explicit frmProcessCapability(QWidget* parent = nullptr);
    ~frmProcessCapability() override;

    /// Shows the one window (made when there is none) and brings it to the front.
    static frmProcessCapability* Show(QWidget* parent);
    /// The window while it is open.
    static frmProcessCapability* instance();
    /// Opened for cycles a search listed: their stations chosen and the date range set to theirs.
    void chooseCycles(const QStringList& stationSerials, const QDate& from, const QDate& to);

    /// The name of a value of the store in the user's language (the stable name where none is known).
    static QString ValueNameText(const QString& name);

    // ---- controls ----
    QLabel* labLines;
    QListWidget* lstLines;        ///< shown where the store holds many lines
    QLabel* labStations;
    QListWidget* lstStations;     ///< none checked: every station
    QLabel* labProgram;
    QComboBox* cboProgram;        ///< item 0: every program
    QLabel* labValue;
    QComboBox* cboValue;          ///< the value's stable name as item data
    QRadioButton* optRange;
    QLabel* labFrom;
    QDateEdit* dtpFrom;
    QLabel* labTo;
    QDateEdit* dtpTo;
    QRadioButton* optLast;
    QSpinBox* txtLast;
    QLabel* labSubgroup;
    QSpinBox* txtSubgroup;        ///< 1 … 10
    QCheckBox* chkTypedLimits;    ///< the tolerance limits typed here (else the program's)
    QLabel* labLower;
    QLineEdit* txtLower;
    QLabel* labUpper;
    QLineEdit* txtUpper;
    QCheckBox* chkLive;
    QPushButton* cmdShow;
    QPushButton* cmdPrint;
    QPushButton* cmdPdf;
    QPushButton* cmdCsv;
    QPushButton* cmdClose;
    QGroupBox* fraValues;
    CWGraph* graValues;
    QGroupBox* fraSpread;
    CWGraph* graSpread;
    QGroupBox* fraHistogram;
    CWGraph* graHistogram;
    QTableWidget* grdFigures;
    QLabel* labLegend;            ///< what the marks of the value chart mean
    QLabel* labStatus;
    QTimer* timLive;

    // ---- what it shows ----
    /// The rows charted, in the order of their times.
    const ValueSeries& rows() const { return m_rows; }
    const CapabilityResult& result() const { return m_result; }
    /// The tolerance limits charted (typed, or the program's where the rows hold them).
    std::optional<double> lowerSpec() const { return m_lowerTolerance; }
    std::optional<double> upperSpec() const { return m_upperTolerance; }
    /// Whether a read of the store is under way (tests wait for its end).
    bool reading() const;
    /// The files (below their data folders) of the cycles of chart point `point` (from 0).
    QStringList pointFiles(int point) const;
    /// Opens the cycles of chart point `point` (from 0) in the protocol viewer.
    void openPoint(int point);
    /// The rows of the CSV file: a header and the charted values.
    QList<QStringList> csvRows() const;
    /// Prints the charts (vector pictures) and the figures (a table) through the report engine, its
    /// options dialog proposing the destination (printer, preview or PDF file); the job's result.
    int32_t printTo(int32_t destination);

public slots:
    void cmdShow_Click();
    void cmdPrint_Click();
    void cmdPdf_Click();
    void cmdCsv_Click();
    void cmdClose_Click();
    void chkLive_Click();
    void chkTypedLimits_Click();
    void timLive_Timer();
    void graValues_MouseDown(int16_t button, int16_t shift, float x, float y);

protected:
    void userClose() override { cmdClose_Click(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadTexts();
    /// Asks the store for what there is to choose from in the date range.
    void readChoices();
    void takeChoices(const SeriesChoices& choices);
    ValueSeriesQuery query() const;
    /// Charts and figures anew from m_rows.
    void recompute();
    void drawValues();
    void drawSpread();
    void drawHistogram();
    void showFigures();
    void setStatus(const QString& text);
    /// The figures' table made as wide as its texts.
    void fitFigures();
    /// Whether the store's writer in this program writes its batches sooner (while live).
    void hurryWriter(bool hurry);
    /// The rows of chart point `point`: first and one after the last.
    std::pair<int, int> pointRows(int point) const;

    std::unique_ptr<ResultStoreSeriesReader> m_reader;
    ValueSeries m_rows;
    CapabilityResult m_result;
    ValueSeriesQuery m_shown;        ///< the query of the rows shown
    qint64 m_lastCycleId = 0;        ///< the highest cycle id read
    int m_readSerial = 0;            ///< counts the reads: an answer of an older one is dropped
    int m_readsRunning = 0;
    bool m_choicesAsked = false;
    std::optional<double> m_lowerTolerance;
    std::optional<double> m_upperTolerance;
    QStringList m_wantedStations;    ///< stations to check once the choices come
    bool m_hurriesWriter = false;
};

}  // namespace tormelle
