#pragma once
// The result area of a window that shows one cycle: the six result tabs SSTab1 (general, windows,
// point table, envelope and trend, clinch thickness, extras), the cursor fields, the overall result,
// the row of single evaluations, the three-panel status bar and the result pictures. The
// measurement-data viewer and the protocol viewer both carry it, so the panel routines find the same
// controls under the same names in either; each window places the returned pieces in its own layout.

#include <QAbstractTableModel>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <vector>

class QGroupBox;
class QStatusBar;
class QTabWidget;
class QWidget;

namespace tormelle {

/// A list of pictures that controls refer to by number, counted from 1 (0 is no picture).
class ImageList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void add(const QPixmap& picture) { m_images.append(picture); }
    int count() const { return static_cast<int>(m_images.size()); }
    /// Picture number i, an empty picture for 0 or a number outside the list.
    QPixmap image(int i) const { return i >= 1 && i <= count() ? m_images[i - 1] : QPixmap(); }

private:
    QList<QPixmap> m_images;
};

/// The value pairs of the point table lvwMeasValues: column 0 stays empty (the list keeps it hidden),
/// column 1 the point number, column 2 X and column 3 Y, each with its unit. Texts are made only for
/// the rows on screen, so a curve of 32767 points lists at once.
class MeasValuesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    /// The points to list (both lists equally long); timeCurve gives X four decimals instead of four
    /// significant figures.
    void setPoints(std::vector<float> x, std::vector<float> y, QString unitX, QString unitY, bool timeCurve);
    void clear();
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    /// The four column titles.
    void setTitles(const QStringList& titles);

private:
    QStringList m_titles{QString(), QStringLiteral("#"), QStringLiteral("X"), QStringLiteral("Y")};
    std::vector<float> m_x;
    std::vector<float> m_y;
    QString m_unitX;
    QString m_unitY;
    bool m_timeCurve = false;
};

/// The pieces a window places: the tabs, the cursor frame fraCursors, the overall result fraResult,
/// the single evaluations fraBewertungen and the status bar sbStatusBar.
struct CycleResultArea {
    QTabWidget* tabs = nullptr;
    QGroupBox* cursors = nullptr;
    QGroupBox* result = nullptr;
    QGroupBox* evaluations = nullptr;
    QStatusBar* statusBar = nullptr;
};

/// Builds the result area as children of the window (fraResult and fraBewertungen hidden, as the
/// viewers start).
CycleResultArea BuildCycleResultArea(QWidget* window);

/// The texts both viewers give the result area: the frames and captions of the tabs, the two curve
/// boxes and the labels of the single evaluations.
void SetCycleResultAreaTexts(QWidget* window);

}  // namespace tormelle
