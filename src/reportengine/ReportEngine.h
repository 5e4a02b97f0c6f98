#pragma once
// The report control: every print-out declares its variables and table fields here by name and
// prints a template through it to the printer, the preview or a PDF file.
//
// A template is an HTML fragment of our own (resources/System/Report/*.lst): "{NAME}" stands for a
// variable or field, "{NAME:W:H}" for a picture W x H pixels wide and high. The table row between
// "<!--ROW-->" and "<!--/ROW-->" repeats for each table line with that line's fields; a part between
// "<!--IF NAME-->" (or "<!--IFNEW NAME-->") and "<!--/IF NAME-->" prints only when NAME holds more
// than blanks (and, for IFNEW, not the value it held last on the sheet); the part between
// "<!--HEAD-->" and "<!--/HEAD-->" is the page head that begins every sheet; "{LL_PAGE}" is the
// number of the sheet in the job, "{LL_PAGES}" the number of its sheets and "{LL_PAGE_OF}" both in
// the program's words ("Page 2 of 3"); "<!--LANDSCAPE-->" lays the sheets across (a list of many
// columns). Around the table row a name is a variable, else a field of the page's first line; in the
// row a field of the line, else a variable. A job is a sequence of pages: printPageObjects starts a
// new one; a page shows the variables as they were at its first table line (and the pictures by
// handle as they were then), begins a sheet of its own and runs on to further sheets where it needs
// them; each sheet carries its number at the foot. A picture by handle goes into the layout as a
// vector object, so curves stay vector in a PDF.

#include <QHash>
#include <QImage>
#include <QList>
#include <QPicture>
#include <QPointer>
#include <QProgressDialog>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QTextDocument;
class QWidget;

namespace tormelle {

/// Kinds of a definition.
inline constexpr int32_t kReportKindText = 0x10000000;
inline constexpr int32_t kReportKindPictureFile = 0x20000000;
inline constexpr int32_t kReportKindPictureHandle = 0x20000006;
/// Project kind list, print mode export, box type, option numbers.
inline constexpr int32_t kReportProjectList = 2;
inline constexpr int32_t kReportPrintExport = 2048;
inline constexpr int32_t kReportBoxStandard = 0;
inline constexpr int32_t kReportOptionDestination = 13;
inline constexpr int32_t kReportOptionStringDestinations = 18;

/// Destination codes.
inline constexpr int32_t kReportDestPrinter = 1;
inline constexpr int32_t kReportDestPreview = 2;
inline constexpr int32_t kReportDestPdf = 3;

/// Results: 0 is success; a definition succeeds with any value from 0 up.
inline constexpr int32_t kReportOk = 0;
inline constexpr int32_t kReportErrUserAborted = -99;  ///< the user cancelled
inline constexpr int32_t kReportErrNoPrinter = -11;    ///< no printer installed
inline constexpr int32_t kReportErrPrinter = -15;      ///< the printer cannot be opened
inline constexpr int32_t kReportErrNoTemplate = -20;   ///< the template is missing or unreadable
inline constexpr int32_t kReportErrOutput = -21;       ///< the output file cannot be written
inline constexpr int32_t kReportErrNoJob = -22;        ///< the operation needs a running job
inline constexpr int32_t kReportErrBadName = -23;      ///< an empty or unusable name, an unknown handle or kind
inline constexpr int32_t kReportErrBadOption = -24;    ///< an option or destination the control does not know
/// The output file chosen cannot be written where it is asked for (its folder is missing or cannot be
/// written to, the name is a folder); the text says which, and nothing was tried.
inline constexpr int32_t kReportErrOutputPlace = -25;

/// What the print options dialog chooses.
struct ReportPrintOptions {
    int32_t destination = kReportDestPrinter;
    QString printerName;  ///< empty: the default printer
    QString pdfFile;      ///< file of the PDF destination
};

/// One variable or field.
struct ReportValue {
    QString contents;
    int32_t kind = kReportKindText;
    int32_t handle = 0;  ///< picture by handle
    bool unreadable = false;  ///< a picture file that is there but cannot be shown whole: printed as nothing
};

/// One line of a laid-out page as the layout placed it: the room its box gives it and the room its
/// text and pictures take (the audit of a print-out compares them; layout units of 96 per inch).
struct ReportLayoutLine {
    int page = 1;        ///< the sheet, from 1
    QString text;        ///< the line's text; a picture shows as U+FFFC
    QRectF box;          ///< the room: its table cell's or the page's width, the line's height, on its sheet
    QRectF ink;          ///< where its text and pictures are drawn, on its sheet
    double space = 0.0;  ///< the width of a blank in the line's font
    bool brokenInWord = false;  ///< the line ends within a word that goes on in the next line
    int cell = -1;       ///< the table cell (numbered through the job) it stands in, -1 outside tables
    bool head = false;   ///< it stands in the page head that begins every sheet
};

class ReportEngine {
public:
    ReportEngine();

    // Start-up.
    /// 0 German, 1 any other. The control's own texts follow the program's text table.
    void setLanguage(int32_t language);
    void setDebug(int32_t on);           ///< 1: every definition and result to the debug output
    int32_t language() const { return m_language; }

    // Definitions.
    void discardVariables();
    void discardFields();
    int32_t defineVariable(const QString& name, const QString& contents, int32_t kind);
    int32_t defineField(const QString& name, const QString& contents, int32_t kind);
    int32_t defineVariableHandle(const QString& name, int32_t handle, int32_t kind);
    const QHash<QString, ReportValue>& variables() const { return m_variables; }
    const QHash<QString, ReportValue>& fields() const { return m_fields; }

    /// Pictures by handle: the holder registers a picture and passes the handle on; 0 is no picture.
    int32_t registerPicture(const QPicture& picture);
    void releasePicture(int32_t handle);
    const QPicture* picture(int32_t handle) const;

    // The job.
    /// Opens the template in the desktop's editor (the template itself, never a copy).
    int32_t openDesigner(QWidget* parent, const QString& title, int32_t projectKind, const QString& templatePath);
    /// Deletes the preview file of the template in the folder ("" the template's own).
    int32_t deletePreviewFiles(const QString& templatePath, const QString& folder);
    void prepare();
    void setPrinter(int32_t projectKind, const QString& templatePath, int32_t printerIndex, const QString& printerName);
    int32_t printStart(int32_t projectKind, const QString& templatePath, int32_t printMode, int32_t boxType,
                       QWidget* parent, const QString& title);
    int32_t setPreviewFolder(const QString& folder);
    int32_t setOptionString(int32_t option, const QString& value);
    void setOption(int32_t option, int32_t value);
    int32_t optionsDialog(QWidget* parent, const QString& title);
    int32_t getOption(int32_t option) const;
    void printPageObjects();
    int32_t printTableLine();
    int32_t setProgress(const QString& text, int32_t percentage);
    int32_t printEnd(int32_t flags);
    int32_t showPreview(const QString& templatePath, const QString& previewFolder, QWidget* parent);

    /// The picture files of this job's definitions that are there but cannot be shown whole (cut
    /// short, empty, no picture, damaged): each is printed as nothing in its place, as a missing
    /// one is, and named here once per job with what is wrong, in the user's words. Taking them
    /// empties the list; the job tells the user.
    QStringList takePictureProblems();

    /// The text of the last failure (empty after success); clear words for the user.
    QString lastErrorText() const { return m_lastError; }
    /// The progress texts and percentages of the running or last job.
    const QList<QPair<QString, int32_t>>& progress() const { return m_progress; }
    bool jobRunning() const { return m_jobRunning; }
    /// The progress box while a job runs, else null.
    QProgressDialog* progressBox() const { return m_progressBox.data(); }

    /// Lays out the pages of the last job on the device's sheets (printer, PDF or preview) and paints
    /// them. Each page of the job begins a sheet; a page that does not fit on one runs on to further
    /// sheets, broken between its blocks (a top-level element of the template, the block of one table
    /// line), and each sheet begins with the template's page head ("<!--HEAD-->…<!--/HEAD-->") with
    /// its own sheet number ({LL_PAGE}, {LL_PAGES}, {LL_PAGE_OF}).
    bool renderTo(QPagedPaintDevice& device);
    /// The plain text of each page of the last job, each as if it stood on one sheet, numbered by the
    /// pages of the job (for checks of what the definers gave and the debug output).
    QStringList pageTexts() const;
    /// The text of each sheet of the last job as it is laid out on the sheets of a PDF, a line of text
    /// per laid-out line.
    QStringList sheetTexts() const;
    /// Each sheet of the last job as a PDF shows it, painted at the resolution given (what a reader of
    /// the print-out sees; checks of the print-outs look at it).
    QList<QImage> sheetPictures(double dotsPerInch = 96.0) const;
    /// Every line of the last job as it is laid out on the sheets of a PDF (the printer's differ only
    /// in their margins), with its room and its text's width: what a check of the print-out measures.
    QList<ReportLayoutLine> layoutLines() const;
    /// The width and height of a PDF sheet's printed area, in layout units (96 per inch): upright, or
    /// across for a template that asks for it with "<!--LANDSCAPE-->" (a list of many columns).
    static QSizeF pdfSheetSize(bool landscape = false);
    /// The sheet of the last job's template.
    QSizeF sheetSize() const { return pdfSheetSize(m_landscape); }

    // Test hooks: they stand in for the dialogs and the desktop, so tests run without windows.
    using OptionsHook = std::function<int32_t(ReportPrintOptions& options)>;
    static void setOptionsDialogHook(OptionsHook hook);
    using PreviewHook = std::function<int32_t(ReportEngine& engine)>;
    static void setPreviewHook(PreviewHook hook);
    /// Definitions of these names answer with a failure (tests of the definers' stop rules).
    static void setFailingNamesForTest(const QStringList& names);
    /// Sees every accepted definition ('V' variable, 'F' field), every "print page objects" ('P')
    /// and every printed table line ('L'), in order (tests compare a definer's definitions).
    using TraceHook = std::function<void(char what, const QString& name, const ReportValue& value)>;
    static void setTraceHook(TraceHook hook);

private:
    struct Page {
        QHash<QString, ReportValue> variables;
        QList<QHash<QString, ReportValue>> lines;
    };
    int32_t fail(int32_t code, const QString& text);
    /// Keeps for the job the pictures by handle that a page's values name.
    void keepPictures(const QHash<QString, ReportValue>& values);
    QList<QHash<QString, ReportValue>> pageVariables() const;
    QList<QList<QHash<QString, ReportValue>>> pageLines() const;
    int32_t define(QHash<QString, ReportValue>& table, const QString& name, const ReportValue& value);
    /// Whether a picture file may be printed: true for a whole picture and for a file that is not
    /// there (it prints nothing); a damaged one is kept among the picture problems, once a job.
    bool pictureFileUsable(const QString& path);
    int32_t writePdf(const QString& path);
    int32_t writePrinter();

    int32_t m_language = 1;
    bool m_debug = false;
    QHash<QString, ReportValue> m_variables;
    QHash<QString, ReportValue> m_fields;
    QHash<int32_t, QPicture> m_pictures;
    int32_t m_nextHandle = 1;

    bool m_jobRunning = false;
    QString m_templatePath;
    QString m_templateText;
    bool m_landscape = false;  ///< the template's sheets lie across
    QString m_title;
    QString m_previewFolder;
    QString m_allowedDestinations;
    ReportPrintOptions m_options;
    QList<Page> m_pages;
    QHash<int32_t, QPicture> m_jobPictures;  ///< the pictures by handle that the job's pages print
    bool m_newPage = true;
    bool m_destinationChosen = false;  ///< the options dialog of this job was confirmed
    QList<QPair<QString, int32_t>> m_progress;
    QString m_lastError;
    QHash<QString, bool> m_checkedPictures;  ///< picture files looked at in this job: usable or not
    QStringList m_pictureProblems;           ///< the damaged ones not yet told
    QPointer<QProgressDialog> m_progressBox;  ///< the progress box of the running job (its parent may delete it)
};

/// The one report control of the program.
ReportEngine& reportEngine();
void resetReportEngine();

/// Paints a picture by handle into rect, its bounding rectangle stretched to fill it, at the same
/// size on a device of any resolution (a printer, a PDF, the screen).
void PaintReportPicture(QPainter& painter, const QRectF& rect, const QPicture& picture);

}  // namespace tormelle
