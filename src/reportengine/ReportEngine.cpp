#include "reportengine/ReportEngine.h"

#include "platform/PlatformFiles.h"
#include "toolbox/AppPaths.h"
#include "toolbox/ModalDialog.h"
#include "toolbox/ElidingLabel.h"
#include "toolbox/modCodec.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modPictureFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace tormelle {

namespace {

// The control's own words, in the program's language.
constexpr int kTextInvalidName = 9700;         ///< "Invalid name \"%%\"."
constexpr int kTextUnknownPicture = 9701;      ///< "Unknown picture for \"%%\"."
constexpr int kTextTemplateMissing = 9702;     ///< "The template %% is missing."
constexpr int kTextTemplateUnreadable = 9703;  ///< "The report template %% cannot be read."
constexpr int kTextNoPrinterInstalled = 9704;  ///< "No printer is installed."
constexpr int kTextNoPdfFile = 9705;           ///< "No PDF file is given."
constexpr int kTextCannotWrite = 9706;         ///< "The file %% cannot be written."
constexpr int kTextPrinterUnusable = 9707;     ///< "The printer %% cannot be opened."
constexpr int kTextPrinter = 9708;
constexpr int kTextPreview = 9709;
constexpr int kTextPdfFile = 9710;
constexpr int kTextDestination = 9711;
constexpr int kTextCannotDelete = 9716;        ///< "The file %% cannot be deleted."
constexpr int kTextNoProgramOpens = 9717;      ///< "No program opens %%."
constexpr int kTextUnknownOption = 9718;       ///< "Unknown option %%."
constexpr int kTextNoJob = 9719;               ///< "No print job is running."
constexpr int kTextNotOffered = 9720;          ///< "The destination %% is not offered."
constexpr int kTextUnknownKind = 9721;         ///< "Unknown kind %% for \"%%\"."
constexpr int kTextOk = 3001;                  ///< "OK"
constexpr int kTextCancel = 3002;              ///< "Abbrechen", English "Cancel"

/// What keeps the output file from being written where it is asked for; empty when nothing does.
QString OutputFileProblem(const QString& path)
{
    return path.isEmpty() ? fkt_SystemGetText(kTextNoPdfFile) : fkt_FileWriteProblem(path);
}

ReportEngine::OptionsHook& optionsHook()
{
    static ReportEngine::OptionsHook hook;
    return hook;
}

ReportEngine::PreviewHook& previewHook()
{
    static ReportEngine::PreviewHook hook;
    return hook;
}

ReportEngine::TraceHook& traceHook()
{
    static ReportEngine::TraceHook hook;
    return hook;
}

void Trace(char what, const QString& name = {}, const ReportValue& value = {})
{
    if (traceHook())
        traceHook()(what, name, value);
}

QStringList& failingNames()
{
    static QStringList names;
    return names;
}

const QString kRowStart = QStringLiteral("<!--ROW-->");
const QString kRowEnd = QStringLiteral("<!--/ROW-->");
constexpr int kPictureObjectType = QTextFormat::UserObject + 1;
constexpr int kPictureHandleProperty = QTextFormat::UserProperty + 1;
constexpr int kPictureSizeProperty = QTextFormat::UserProperty + 2;

/// A PDF sheet: A4 with its margins, at the resolution of a printer.
void SetUpPdfSheet(QPdfWriter& writer, bool landscape)
{
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
    writer.setResolution(300);
}

/// Layout unit: pixels at 96 per inch, scaled to the device when painted.
constexpr double kLayoutDpi = 96.0;
constexpr double kFootHeight = 28.0;
/// The room right of a table cell's text [layout units]: more than a blank of the largest body font.
constexpr int kCellGap = 5;
/// Half a layout unit of rounding in the layout's sums.
constexpr double kRounding = 0.5;

/// A picture by handle waiting in the laid-out text as a marker, to become a vector object.
struct PendingPicture {
    QString marker;
    int32_t handle = 0;
    QSizeF size;
};

/// Paints a picture by handle where the layout put its object character; QPicture replays its
/// drawing commands, so lines stay lines on a PDF or a printer.
class PictureObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit PictureObject(const QHash<int32_t, QPicture>& pictures) : m_pictures(pictures) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        return format.property(kPictureSizeProperty).toSizeF();
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        const auto picture = m_pictures.constFind(format.intProperty(kPictureHandleProperty));
        if (picture != m_pictures.constEnd())
            PaintReportPicture(*painter, rect, *picture);
    }

private:
    const QHash<int32_t, QPicture>& m_pictures;
};

/// Keeps or drops the conditional parts of a piece of template: "<!--IF NAME-->…<!--/IF NAME-->" stays
/// when NAME (a field of the line, else a variable) holds more than blanks; "<!--IFNEW NAME-->…
/// <!--/IF NAME-->" stays when it does and differs from the last such value of NAME on the page (a
/// group title printed once for the lines that repeat it). `lastValues` keeps those values per page.
QString ApplyConditions(QString text, const QHash<QString, ReportValue>& values, const QHash<QString, ReportValue>* fields,
                        QHash<QString, QString>& lastValues, bool lineFields = true)
{
    static const QRegularExpression condition(
        QStringLiteral("<!--(IF|IFNEW) ([A-Za-z0-9_]+)-->(.*?)<!--/IF \\2-->"), QRegularExpression::DotMatchesEverythingOption);
    auto valueOf = [&](const QString& name) {
        if (fields != nullptr && fields->contains(name) && (lineFields || !values.contains(name)))
            return fields->value(name).contents;
        return values.value(name).contents;
    };
    QHash<QString, QString> seen;
    for (QRegularExpressionMatch match = condition.match(text); match.hasMatch(); match = condition.match(text)) {
        const QString name = match.captured(2);
        const QString value = valueOf(name);
        bool keep = !value.trimmed().isEmpty();
        if (keep && match.captured(1) == QLatin1String("IFNEW")) {
            keep = lastValues.value(name) != value;
            seen.insert(name, value);
        }
        text.replace(match.capturedStart(), match.capturedLength(), keep ? match.captured(3) : QString());
    }
    for (auto it = seen.constBegin(); it != seen.constEnd(); ++it)
        lastValues.insert(it.key(), it.value());
    return text;
}

/// Fills "{NAME}" and "{NAME:W:H}" of a piece of template from the values; unknown names print empty.
QString Expand(const QString& text, const QHash<QString, ReportValue>& values, const QHash<QString, ReportValue>* fields,
               const QHash<int32_t, QPicture>& pictures, QList<PendingPicture>& pending, bool lineFields = true)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_]+)(?::(\\d+):(\\d+))?\\}"));
    QString out;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += text.mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
        const QString name = match.captured(1);
        // A table line's own fields come first; around the table (fields of the page's first line
        // given) the variables do.
        const ReportValue* value = nullptr;
        if (fields != nullptr && fields->contains(name) && (lineFields || !values.contains(name)))
            value = &*fields->constFind(name);
        else if (values.contains(name))
            value = &*values.constFind(name);
        if (value == nullptr)
            continue;
        const bool sized = !match.captured(2).isEmpty();
        const QSizeF size(match.captured(2).toDouble(), match.captured(3).toDouble());
        if (value->kind == kReportKindPictureFile) {
            // A picture file that is missing or cannot be shown whole prints nothing in its place.
            if (value->unreadable || value->contents.isEmpty() || !QFileInfo(value->contents).isFile())
                continue;
            out += QStringLiteral("<img src=\"%1\"%2>")
                       .arg(QUrl::fromLocalFile(value->contents).toString().toHtmlEscaped(),
                            sized ? QStringLiteral(" width=\"%1\" height=\"%2\"").arg(size.width()).arg(size.height())
                                  : QString());
        } else if (value->kind == kReportKindPictureHandle) {
            const auto picture = pictures.constFind(value->handle);
            if (value->handle == 0 || picture == pictures.constEnd() || picture->isNull())
                continue;
            const QSizeF objectSize = sized ? size : QSizeF(picture->boundingRect().size());
            PendingPicture marked{QStringLiteral("@@PICTURE%1@@").arg(pending.size()), value->handle, objectSize};
            out += marked.marker;
            pending.append(marked);
        } else {
            out += value->contents.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        }
    }
    out += text.mid(last);
    return out;
}

}  // namespace

ReportEngine::ReportEngine() = default;

void ReportEngine::setLanguage(int32_t language) { m_language = language == 0 ? 0 : 1; }

void ReportEngine::setDebug(int32_t on) { m_debug = on == 1; }

void ReportEngine::discardVariables()
{
    m_variables.clear();
    m_checkedPictures.clear();
    m_pictureProblems.clear();
}

void ReportEngine::discardFields() { m_fields.clear(); }

QStringList ReportEngine::takePictureProblems()
{
    QStringList problems;
    problems.swap(m_pictureProblems);
    return problems;
}

bool ReportEngine::pictureFileUsable(const QString& path)
{
    const auto known = m_checkedPictures.constFind(path);
    if (known != m_checkedPictures.constEnd())
        return known.value();
    // Looked at once per job: a file that is there but cannot be shown whole prints nothing, as a
    // missing one does, and the user is told which and why.
    const QString problem = path.isEmpty() ? QString() : PictureFileProblem(path);
    if (!problem.isEmpty())
        m_pictureProblems.append(PictureFileMessage(path, problem) + QLatin1Char(' ') + fkt_SystemGetText(kTextPrintedWithout));
    m_checkedPictures.insert(path, problem.isEmpty());
    return problem.isEmpty();
}

int32_t ReportEngine::fail(int32_t code, const QString& text)
{
    m_lastError = text;
    if (m_debug)
        qDebug().noquote() << "report:" << code << text;
    return code;
}

int32_t ReportEngine::define(QHash<QString, ReportValue>& table, const QString& name, const ReportValue& value)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!valid.match(name).hasMatch())
        return fail(kReportErrBadName, TextWith(kTextInvalidName, name));
    if (failingNames().contains(name))
        return fail(kReportErrBadName, TextWith(kTextInvalidName, name));
    if (value.kind != kReportKindText && value.kind != kReportKindPictureFile && value.kind != kReportKindPictureHandle)
        return fail(kReportErrBadName, TextWith(kTextUnknownKind, QStringLiteral("0x%1").arg(value.kind, 0, 16), name));
    table.insert(name, value);
    Trace(&table == &m_variables ? 'V' : 'F', name, value);
    if (m_debug)
        qDebug().noquote() << "report: define" << name << "=" << value.contents << value.handle;
    return kReportOk;
}

int32_t ReportEngine::defineVariable(const QString& name, const QString& contents, int32_t kind)
{
    if (kind == kReportKindPictureHandle)
        return fail(kReportErrBadName, TextWith(kTextUnknownPicture, name));
    ReportValue value{contents, kind, 0};
    value.unreadable = kind == kReportKindPictureFile && !pictureFileUsable(contents);
    return define(m_variables, name, value);
}

int32_t ReportEngine::defineField(const QString& name, const QString& contents, int32_t kind)
{
    if (kind == kReportKindPictureHandle)
        return fail(kReportErrBadName, TextWith(kTextUnknownPicture, name));
    ReportValue value{contents, kind, 0};
    value.unreadable = kind == kReportKindPictureFile && !pictureFileUsable(contents);
    return define(m_fields, name, value);
}

int32_t ReportEngine::defineVariableHandle(const QString& name, int32_t handle, int32_t kind)
{
    if (kind != kReportKindPictureHandle || (handle != 0 && !m_pictures.contains(handle)))
        return fail(kReportErrBadName, TextWith(kTextUnknownPicture, name));
    return define(m_variables, name, ReportValue{QString(), kind, handle});
}

int32_t ReportEngine::registerPicture(const QPicture& picture)
{
    const int32_t handle = m_nextHandle++;
    m_pictures.insert(handle, picture);
    return handle;
}

void ReportEngine::releasePicture(int32_t handle) { m_pictures.remove(handle); }

void ReportEngine::keepPictures(const QHash<QString, ReportValue>& values)
{
    // A page prints the picture it was given, whatever becomes of the handle before the job ends (the
    // picture holder lets the last page's graph go as it takes the next one).
    for (const ReportValue& value : values) {
        if (value.kind != kReportKindPictureHandle || value.handle == 0)
            continue;
        const auto picture = m_pictures.constFind(value.handle);
        if (picture != m_pictures.constEnd())
            m_jobPictures.insert(value.handle, *picture);
    }
}

const QPicture* ReportEngine::picture(int32_t handle) const
{
    auto it = m_pictures.constFind(handle);
    return it == m_pictures.constEnd() ? nullptr : &it.value();
}

int32_t ReportEngine::openDesigner(QWidget*, const QString&, int32_t, const QString& templatePath)
{
    if (!QFileInfo(templatePath).isFile())
        return fail(kReportErrNoTemplate, TextWith(kTextTemplateMissing, templatePath));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(templatePath)))
        return fail(kReportErrNoTemplate, TextWith(kTextNoProgramOpens, templatePath));
    return kReportOk;
}

int32_t ReportEngine::deletePreviewFiles(const QString& templatePath, const QString& folder)
{
    // The preview file is the template's name with ".ll"; nothing of ours writes it, older runs may have.
    const QFileInfo info(templatePath);
    const QString dir = folder.isEmpty() ? info.absolutePath() : folder;
    const QString path = QDir(dir).filePath(info.completeBaseName() + QStringLiteral(".ll"));
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return fail(kReportErrOutput, TextWith(kTextCannotDelete, path));
    return kReportOk;
}

void ReportEngine::prepare()
{
    m_lastError.clear();
}

void ReportEngine::setPrinter(int32_t, const QString&, int32_t, const QString& printerName)
{
    m_options.printerName = printerName;
}

int32_t ReportEngine::printStart(int32_t, const QString& templatePath, int32_t, int32_t, QWidget* parent, const QString& title)
{
    // Only a regular file is read: a pipe in its place never blocks the print-out.
    QByteArray bytes;
    QString why;
    if (!fkt_FileReadRegular(templatePath, &bytes, &why)) {
        if (PlatformFileProblem(templatePath) == FileOpenProblem::Missing)
            return fail(kReportErrNoTemplate, TextWith(kTextTemplateUnreadable, templatePath));
        return fail(kReportErrNoTemplate, TextWith(kTextTemplateUnreadable, templatePath) + QLatin1Char(' ') + why);
    }
    // A damaged template (bytes no text holds, or nothing at all) prints nothing: it is named with
    // what is wrong.
    if (const int line = LineNotText(bytes); line > 0)
        return fail(kReportErrNoTemplate, TextWith(kTextTemplateUnreadable, templatePath) + QLatin1Char(' ')
                                              + TextWith(kTextLineNotText, QString::number(line)));
    if (bytes.trimmed().isEmpty())
        return fail(kReportErrNoTemplate, TextWith(kTextTemplateUnreadable, templatePath) + QLatin1Char(' ')
                                              + fkt_SystemGetText(kTextFileEmpty));
    m_templateText = FromAnsi(bytes);
    m_landscape = m_templateText.contains(QLatin1String("<!--LANDSCAPE-->"));
    m_templatePath = templatePath;
    m_title = title;
    m_pages.clear();
    m_jobPictures.clear();
    m_progress.clear();
    m_newPage = true;
    m_destinationChosen = false;
    m_jobRunning = true;
    m_lastError.clear();
    // The progress box of the job: the texts and percentages of setProgress, shown while it runs.
    delete m_progressBox.data();
    m_progressBox = new QProgressDialog(DialogOwner(parent));
    m_progressBox->setObjectName(QStringLiteral("frmReportProgress"));
    m_progressBox->setWindowTitle(title);
    m_progressBox->setCancelButton(nullptr);
    m_progressBox->setMinimumDuration(0);
    m_progressBox->setAutoReset(false);
    m_progressBox->setAutoClose(false);
    return kReportOk;
}

int32_t ReportEngine::setPreviewFolder(const QString& folder)
{
    m_previewFolder = folder;
    return kReportOk;
}

int32_t ReportEngine::setOptionString(int32_t option, const QString& value)
{
    if (option != kReportOptionStringDestinations)
        return fail(kReportErrBadOption, TextWith(kTextUnknownOption, QString::number(option)));
    m_allowedDestinations = value;
    return kReportOk;
}

void ReportEngine::setOption(int32_t option, int32_t value)
{
    if (option == kReportOptionDestination)
        m_options.destination = value;
}

int32_t ReportEngine::getOption(int32_t option) const
{
    return option == kReportOptionDestination ? m_options.destination : 0;
}

int32_t ReportEngine::optionsDialog(QWidget* parent, const QString& title)
{
    if (!m_jobRunning)
        return fail(kReportErrNoJob, fkt_SystemGetText(kTextNoJob));
    const QStringList allowed = m_allowedDestinations.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QList<QPair<QString, int32_t>> known{{QStringLiteral("PRN"), kReportDestPrinter},
                                               {QStringLiteral("PRV"), kReportDestPreview},
                                               {QStringLiteral("PDF"), kReportDestPdf}};
    if (m_options.pdfFile.isEmpty())
        m_options.pdfFile = QDir(appPaths().strDataRootDir).filePath(QFileInfo(m_templatePath).completeBaseName() + QStringLiteral(".pdf"));
    ReportPrintOptions chosen = m_options;
    int32_t result = kReportOk;
    if (optionsHook()) {
        result = optionsHook()(chosen);
    } else {
        // From the heap behind a guard: its owner may end while it shows (the program's end).
        ModalDialog<QDialog> shown(DialogOwner(parent));
        QDialog& dialog = *shown;
        dialog.setObjectName(QStringLiteral("frmReportOptions"));
        dialog.setWindowTitle(title);
        auto* form = new QFormLayout;
        auto* cboDestination = new QComboBox(&dialog);
        cboDestination->setObjectName(QStringLiteral("cboDestination"));
        const QStringList names{fkt_SystemGetText(kTextPrinter), fkt_SystemGetText(kTextPreview),
                                fkt_SystemGetText(kTextPdfFile)};
        for (const auto& [code, value] : known) {
            if (allowed.isEmpty() || allowed.contains(code))
                cboDestination->addItem(names.at(value - 1), value);
        }
        cboDestination->setCurrentIndex(qMax(0, cboDestination->findData(chosen.destination)));
        auto* cboPrinter = new QComboBox(&dialog);
        cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
        cboPrinter->addItems(QPrinterInfo::availablePrinterNames());
        cboPrinter->setCurrentText(chosen.printerName);
        auto* txtPdfFile = new QLineEdit(chosen.pdfFile, &dialog);
        txtPdfFile->setObjectName(QStringLiteral("txtPdfFile"));
        // Room for the whole path as far as a third of the screen goes; a longer one, or one typed
        // later, scrolls in its box as a path box does.
        const QFontMetrics metrics = txtPdfFile->fontMetrics();
        const int pathWidth = metrics.horizontalAdvance(chosen.pdfFile) + 4 * metrics.averageCharWidth();
        const int screenThird = dialog.screen() ? dialog.screen()->availableGeometry().width() / 3 : 400;
        txtPdfFile->setMinimumWidth(std::max(txtPdfFile->sizeHint().width(), std::min(pathWidth, screenThird)));
        txtPdfFile->setProperty(kElidesOnPurposeProperty, true);
        form->addRow(fkt_SystemGetText(kTextDestination), cboDestination);
        form->addRow(fkt_SystemGetText(kTextPrinter), cboPrinter);
        form->addRow(fkt_SystemGetText(kTextPdfFile), txtPdfFile);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
        // The buttons speak the program's language, as every other dialog's.
        buttons->button(QDialogButtonBox::Ok)->setText(fkt_SystemGetText(kTextOk));
        buttons->button(QDialogButtonBox::Cancel)->setText(fkt_SystemGetText(kTextCancel));
        // A PDF file that cannot be written there is refused at once: the user chooses anew.
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
            if (cboDestination->currentData().toInt() == kReportDestPdf) {
                const QString problem = OutputFileProblem(txtPdfFile->text().trimmed());
                if (!problem.isEmpty()) {
                    uiServices().msgBox(problem, vbExclamation, title);
                    txtPdfFile->setFocus();
                    return;
                }
            }
            dialog.accept();
        });
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addLayout(form);
        layout->addWidget(buttons);
        if (shown.exec() != QDialog::Accepted || !shown) {
            result = kReportErrUserAborted;
        } else {
            chosen.destination = cboDestination->currentData().toInt();
            chosen.printerName = cboPrinter->currentText();
            chosen.pdfFile = txtPdfFile->text().trimmed();
        }
    }
    if (result != kReportOk)
        return fail(result, QString());  // the code says it all; the control has no words of its own for it
    bool knownDestination = false;
    for (const auto& [code, value] : known)
        knownDestination = knownDestination || (value == chosen.destination && (allowed.isEmpty() || allowed.contains(code)));
    if (!knownDestination)
        return fail(kReportErrBadOption, TextWith(kTextNotOffered, QString::number(chosen.destination)));
    if (chosen.destination == kReportDestPrinter && QPrinterInfo::availablePrinterNames().isEmpty())
        return fail(kReportErrNoPrinter, fkt_SystemGetText(kTextNoPrinterInstalled));
    if (chosen.destination == kReportDestPdf) {
        const QString problem = OutputFileProblem(chosen.pdfFile);
        if (!problem.isEmpty())
            return fail(chosen.pdfFile.isEmpty() ? kReportErrOutput : kReportErrOutputPlace, problem);
    }
    m_options = chosen;
    m_destinationChosen = true;
    return kReportOk;
}

void ReportEngine::printPageObjects()
{
    m_newPage = true;
    Trace('P');
}

int32_t ReportEngine::printTableLine()
{
    if (!m_jobRunning)
        return fail(kReportErrNoJob, fkt_SystemGetText(kTextNoJob));
    if (m_newPage || m_pages.isEmpty()) {
        m_pages.append(Page{m_variables, {}});
        keepPictures(m_variables);
        m_newPage = false;
    }
    m_pages.last().lines.append(m_fields);
    keepPictures(m_fields);
    Trace('L');
    return kReportOk;
}

int32_t ReportEngine::setProgress(const QString& text, int32_t percentage)
{
    m_progress.append({text, percentage});
    if (m_progressBox) {
        m_progressBox->setLabelText(text);
        m_progressBox->setValue(qBound(0, percentage, 100));
    }
    return kReportOk;
}

int32_t ReportEngine::printEnd(int32_t)
{
    if (!m_jobRunning)
        return kReportErrNoJob;
    m_jobRunning = false;
    delete m_progressBox.data();
    // A job that printed no table line still prints its one page: the head, its number and what
    // stands outside the rows, with the variables it defined.
    if (m_pages.isEmpty()) {
        m_pages.append(Page{m_variables, {}});
        keepPictures(m_variables);
    }
    if (!m_destinationChosen)
        return kReportOk;  // a job ended before its destination was chosen prints nothing
    switch (m_options.destination) {
    case kReportDestPdf:
        return writePdf(m_options.pdfFile);
    case kReportDestPrinter:
        return writePrinter();
    default:
        return kReportOk;  // the preview renders when it is shown
    }
}

int32_t ReportEngine::writePdf(const QString& path)
{
    QSaveFile file(path);
    // The file named and what keeps it from being written, in the program's words; the system's own
    // reason speaks the system's language and goes to the debug output only.
    const auto failure = [&](const QString& systemReason) {
        if (m_debug && !systemReason.isEmpty())
            qDebug().noquote() << "report:" << path << systemReason;
        // A folder that passes the checks and still takes no file: its disk is full or read-only, or
        // the system refuses; the folder and that reason in the program's words.
        QString problem = fkt_FileWriteProblem(path);
        if (problem.isEmpty())
            problem = fkt_FileWriteReason(QFileInfo(path).absolutePath());
        return TextWith(kTextCannotWrite, path) + QLatin1Char(' ') + problem;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(kReportErrOutput, failure(file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setTitle(m_title);
        writer.setCreator(appPaths().strProductTitle);
        SetUpPdfSheet(writer, m_landscape);
        if (!renderTo(writer))
            return fail(kReportErrOutput, failure(QString()));
    }
    QString reason;
    if (!PlatformCommitSaveFile(file, &reason))
        return fail(kReportErrOutput, failure(reason));
    return kReportOk;
}

int32_t ReportEngine::writePrinter()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!m_options.printerName.isEmpty())
        printer.setPrinterName(m_options.printerName);
    if (!printer.isValid())
        return fail(kReportErrPrinter, TextWith(kTextPrinterUnusable, printer.printerName()));
    printer.setDocName(m_title);
    printer.setPageOrientation(m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (!renderTo(printer))
        return fail(kReportErrPrinter, TextWith(kTextPrinterUnusable, printer.printerName()));
    return kReportOk;
}

int32_t ReportEngine::showPreview(const QString&, const QString&, QWidget* parent)
{
    if (previewHook())
        return previewHook()(*this);
    ModalDialog<QPrintPreviewDialog> dialog(DialogOwner(parent));
    dialog->setWindowTitle(m_title);
    dialog->printer()->setPageOrientation(m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                     [this](QPrinter* printer) { renderTo(*printer); });
    dialog.exec();
    return kReportOk;
}

namespace {

const QString kHeadStart = QStringLiteral("<!--HEAD-->");
const QString kHeadEnd = QStringLiteral("<!--/HEAD-->");
constexpr int kTextPageOf = 4832;  ///< "Page %% of %%"
/// The sheet numbers while the sheets are counted: wider than any real one, so that nothing laid out
/// with them grows when the real ones take their place.
const QString kNumberWhileCounting = QStringLiteral("9999");

/// A template in its parts: the page head that begins every sheet ("<!--HEAD-->…<!--/HEAD-->"), what
/// stands before the table row, the row, and what stands after it.
struct TemplateParts {
    QString sheetHead;
    QString head;
    QString row;
    QString tail;
};

TemplateParts SplitTemplate(QString text)
{
    TemplateParts parts;
    const qsizetype headStart = text.indexOf(kHeadStart);
    const qsizetype headEnd = headStart < 0 ? -1 : text.indexOf(kHeadEnd, headStart);
    const qsizetype firstRow = text.indexOf(kRowStart);
    if (headEnd >= 0 && (firstRow < 0 || headEnd < firstRow)) {
        parts.sheetHead = text.mid(headStart + kHeadStart.size(), headEnd - headStart - kHeadStart.size());
        text.remove(headStart, headEnd + kHeadEnd.size() - headStart);
    }
    const qsizetype rowStart = text.indexOf(kRowStart);
    const qsizetype rowEnd = rowStart < 0 ? -1 : text.indexOf(kRowEnd, rowStart);
    if (rowEnd < 0) {
        parts.head = text;
        return parts;
    }
    parts.head = text.left(rowStart);
    parts.row = text.mid(rowStart + kRowStart.size(), rowEnd - rowStart - kRowStart.size());
    parts.tail = text.mid(rowEnd + kRowEnd.size());
    return parts;
}

bool IsVoidElement(QStringView name)
{
    static const QStringList names{QStringLiteral("br"),   QStringLiteral("hr"),   QStringLiteral("img"),
                                   QStringLiteral("col"),  QStringLiteral("meta"), QStringLiteral("input"),
                                   QStringLiteral("link"), QStringLiteral("area"), QStringLiteral("base"),
                                   QStringLiteral("wbr"),  QStringLiteral("source"), QStringLiteral("param")};
    return names.contains(name.toString(), Qt::CaseInsensitive);
}

/// The top-level elements of a piece of HTML that begins `depth` elements deep: where each ends, and
/// where the outermost element that is still open at the end began.
struct HtmlScan {
    QList<qsizetype> ends;     ///< offsets just after each element (or run of text) that closes at the top
    qsizetype openStart = -1;  ///< where the outermost element still open at the end began; -1 none
    int depth = 0;             ///< how many elements are open at the end
};

HtmlScan ScanHtml(const QString& html, int depth)
{
    HtmlScan scan;
    bool topText = false;
    qsizetype i = 0;
    while (i < html.size()) {
        if (html.at(i) != QLatin1Char('<')) {
            if (depth == 0 && !html.at(i).isSpace())
                topText = true;
            ++i;
            continue;
        }
        if (QStringView(html).mid(i).startsWith(QLatin1String("<!--"))) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? html.size() : end + 3;
            continue;
        }
        const qsizetype end = html.indexOf(QLatin1Char('>'), i);
        if (end < 0)
            break;
        if (topText && depth == 0) {
            scan.ends.append(i);
            topText = false;
        }
        QStringView tag = QStringView(html).mid(i + 1, end - i - 1).trimmed();
        const bool closing = tag.startsWith(QLatin1Char('/'));
        const bool selfClosing = tag.endsWith(QLatin1Char('/'));
        if (closing)
            tag = tag.mid(1);
        qsizetype nameLength = 0;
        while (nameLength < tag.size() && tag.at(nameLength).isLetterOrNumber())
            ++nameLength;
        const QStringView name = tag.left(nameLength);
        if (closing) {
            if (depth > 0 && --depth == 0)
                scan.ends.append(end + 1);
        } else if (!IsVoidElement(name) && !selfClosing) {
            if (depth++ == 0)
                scan.openStart = i;
        } else if (depth == 0) {
            scan.ends.append(end + 1);
        }
        i = end + 1;
    }
    if (depth == 0) {
        if (topText)
            scan.ends.append(html.size());
        scan.openStart = -1;
    }
    scan.depth = depth;
    return scan;
}

/// The pieces of html between the ends, those that hold more than blanks.
QStringList PiecesBetween(const QString& html, qsizetype from, const QList<qsizetype>& ends, qsizetype to)
{
    QStringList pieces;
    qsizetype at = from;
    for (const qsizetype end : ends) {
        if (end <= from || end > to)
            continue;
        const QString piece = html.mid(at, end - at);
        if (!piece.trimmed().isEmpty())
            pieces.append(piece);
        at = end;
    }
    if (at < to && !html.mid(at, to - at).trimmed().isEmpty()) {
        if (pieces.isEmpty())
            pieces.append(html.mid(at, to - at));
        else
            pieces.last() += html.mid(at, to - at);
    }
    return pieces;
}

using Values = QHash<QString, ReportValue>;

/// Whether a piece of html shows nothing: no text, no picture, no rule.
bool ShowsNothing(const QString& html)
{
    static const QRegularExpression visibleTag(QStringLiteral("<(img|hr)\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tagOrComment(QStringLiteral("<!--.*?-->|<[^>]*>"), QRegularExpression::DotMatchesEverythingOption);
    if (html.contains(visibleTag) || html.contains(QLatin1String("@@PICTURE")))
        return false;
    QString text = html;
    text.remove(tagOrComment);
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    return text.trimmed().isEmpty();
}

/// One page of a job expanded for one sheet number: the blocks its sheets are made of, in their order:
/// the top-level elements before the table lines, the lines (each line's block), the elements after
/// them. Around the table row a name is a variable, else a field of the page's first line; in the row
/// a field of the line, else a variable.
class PageBlocks {
public:
    PageBlocks(const TemplateParts& parts, Values variables, const QList<Values>& lines, const QHash<int32_t, QPicture>& pictures,
               const QString& sheet, const QString& sheets)
        : m_parts(parts), m_lines(lines), m_pictures(pictures)
    {
        variables.insert(QStringLiteral("LL_PAGE"), ReportValue{sheet, kReportKindText, 0});
        variables.insert(QStringLiteral("LL_PAGES"), ReportValue{sheets, kReportKindText, 0});
        variables.insert(QStringLiteral("LL_PAGE_OF"), ReportValue{TextWith(kTextPageOf, sheet, sheets), kReportKindText, 0});
        m_variables = std::move(variables);
        const Values* firstLine = lines.isEmpty() ? nullptr : &lines.first();
        QHash<QString, QString> lastValues;
        m_sheetHead = Expand(ApplyConditions(parts.sheetHead, m_variables, firstLine, lastValues, false), m_variables,
                             firstLine, pictures, m_headPending, false);
        // The body's pictures are numbered on from the head's, so that a page's text in one piece
        // keeps both.
        m_pending = m_headPending;
        const QString head = Expand(ApplyConditions(parts.head, m_variables, firstLine, lastValues, false), m_variables,
                                    firstLine, pictures, m_pending, false);
        m_headValues = lastValues;
        const HtmlScan headScan = ScanHtml(head, 0);
        const qsizetype beforeEnd = headScan.openStart >= 0 ? headScan.openStart : head.size();
        m_before = PiecesBetween(head, 0, headScan.ends, beforeEnd);
        m_linesOpen = head.mid(beforeEnd);
        if (parts.row.isEmpty() && parts.tail.isEmpty())
            m_lines.clear();
        const QString tail = Expand(ApplyConditions(parts.tail, m_variables, firstLine, lastValues, false), m_variables,
                                    firstLine, pictures, m_pending, false);
        // The tail begins inside the element that holds the lines, as deep as the head left off.
        const HtmlScan tailScan = ScanHtml(tail, headScan.depth);
        const qsizetype closeEnd = headScan.depth > 0 && !tailScan.ends.isEmpty() ? tailScan.ends.first() : 0;
        m_linesClose = tail.left(closeEnd);
        m_after = PiecesBetween(tail, closeEnd, tailScan.ends, tail.size());
    }

    qsizetype count() const { return m_before.size() + m_lines.size() + m_after.size(); }
    /// Whether block k shows nothing (an empty paragraph: a footnote without text): it goes with the
    /// blocks before it and never begins a sheet of its own.
    bool blank(qsizetype k) const
    {
        const qsizetype linesFrom = m_before.size();
        const qsizetype linesTo = linesFrom + m_lines.size();
        if (k >= linesFrom && k < linesTo)
            return false;
        return ShowsNothing(k < linesFrom ? m_before[k] : m_after[k - linesTo]);
    }
    qsizetype firstLine() const { return m_before.size(); }
    qsizetype lineCount() const { return m_lines.size(); }
    const QString& sheetHead() const { return m_sheetHead; }
    const QList<PendingPicture>& sheetHeadPictures() const { return m_headPending; }

    /// The html of the blocks [from, to) as one sheet shows them; IFNEW parts of the lines compare with
    /// the lines before them on the same sheet.
    QString html(qsizetype from, qsizetype to, QList<PendingPicture>& pending) const
    {
        pending = m_pending;
        QString out;
        const qsizetype linesFrom = m_before.size();
        const qsizetype linesTo = linesFrom + m_lines.size();
        for (qsizetype k = from; k < std::min(to, linesFrom); ++k)
            out += m_before[k];
        if (from < linesTo && to > linesFrom) {
            out += m_linesOpen;
            QHash<QString, QString> lastValues = m_headValues;
            for (qsizetype k = std::max(from, linesFrom); k < std::min(to, linesTo); ++k) {
                const Values& line = m_lines[k - linesFrom];
                out += Expand(ApplyConditions(m_parts.row, m_variables, &line, lastValues), m_variables, &line, m_pictures, pending);
            }
            out += m_linesClose;
        }
        for (qsizetype k = std::max(from, linesTo); k < to; ++k)
            out += m_after[k - linesTo];
        return out;
    }

private:
    const TemplateParts& m_parts;
    QList<Values> m_lines;
    const QHash<int32_t, QPicture>& m_pictures;
    Values m_variables;
    QString m_sheetHead;
    QList<PendingPicture> m_headPending;
    QList<PendingPicture> m_pending;
    QHash<QString, QString> m_headValues;
    QStringList m_before;
    QString m_linesOpen;
    QString m_linesClose;
    QStringList m_after;
};

/// A document of a sheet's html: pictures by handle as vector objects, no ligatures (a PDF keeps every
/// letter as written, so its text reads back as printed: "Off"), a blank's width at least between
/// neighbouring cells of any template, so that a caption never runs into its value or a value into the
/// next caption ("Y min: 3.500 kNY max: 7.500 kN").
std::shared_ptr<QTextDocument> MakeDocument(const QString& html, const QList<PendingPicture>& pending,
                                            const QHash<int32_t, QPicture>& pictures, QObject* handlerOwner, double width)
{
    auto document = std::make_shared<QTextDocument>();
    document->setDocumentMargin(0);
    document->setPageSize(QSizeF(width, -1));
    auto* handler = new PictureObject(pictures);
    handler->setParent(handlerOwner);
    document->documentLayout()->registerHandler(kPictureObjectType, handler);
    QFont font = document->defaultFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    document->setDefaultFont(font);
    document->setDefaultStyleSheet(QStringLiteral("td, th { padding-right: %1px; }").arg(kCellGap));
    document->setHtml(html);
    for (const auto& picture : pending) {
        QTextCursor cursor = document->find(picture.marker);
        if (cursor.isNull())
            continue;
        QTextCharFormat format;
        format.setObjectType(kPictureObjectType);
        format.setProperty(kPictureHandleProperty, picture.handle);
        format.setProperty(kPictureSizeProperty, picture.size);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }
    return document;
}

double DocumentHeight(QTextDocument& document) { return document.documentLayout()->documentSize().height(); }

/// One sheet as laid out: the page head at its top, below it a part of a body document.
struct Sheet {
    std::shared_ptr<QTextDocument> head;  ///< the page head; null for a template without one
    std::shared_ptr<QTextDocument> body;
    double headHeight = 0.0;
    double bodyTop = 0.0;     ///< the part of the body on this sheet begins here
    double bodyHeight = 0.0;  ///< and is this high
    int jobPage = 0;          ///< the page of the job (from 0)
};

/// The blocks [from, to) of a page, or one block that is taller than a sheet on its own and runs on over
/// `pieces` sheets at the layout's own breaks.
struct SheetRange {
    qsizetype from = 0;
    qsizetype to = 0;
    int pieces = 0;  ///< 0: the blocks fit on one sheet
};

/// Lays out the pages of a job on sheets of the given room (width, and height above the sheet number).
/// Each page of the job begins a sheet; a page that does not fit on one runs on to further sheets,
/// broken between its blocks (a top-level element, one table line's block, never within one), and
/// each sheet begins with the page head and carries its own number of the job's sheets. The element
/// just before the table lines stays with the first line (a title above its table).
std::vector<Sheet> LaySheets(const QString& templateText, const QList<Values>& pageVariables, const QList<QList<Values>>& pageLines,
                             const QHash<int32_t, QPicture>& pictures, QObject* owner, const QSizeF& room)
{
    const TemplateParts parts = SplitTemplate(templateText);
    const double width = room.width();
    // First the sheets are counted, with numbers wider than any real one.
    QList<QList<SheetRange>> ranges;
    int total = 0;
    for (qsizetype p = 0; p < pageVariables.size(); ++p) {
        const PageBlocks page(parts, pageVariables[p], pageLines[p], pictures, kNumberWhileCounting, kNumberWhileCounting);
        double headHeight = 0.0;
        if (!page.sheetHead().trimmed().isEmpty())
            headHeight = DocumentHeight(*MakeDocument(page.sheetHead(), page.sheetHeadPictures(), pictures, owner, width));
        const double available = std::max(1.0, room.height() - headHeight);
        QList<PendingPicture> pending;
        const auto height = [&](qsizetype from, qsizetype to) {
            return DocumentHeight(*MakeDocument(page.html(from, to, pending), pending, pictures, owner, width));
        };
        const auto fits = [&](qsizetype from, qsizetype to) { return height(from, to) <= available + kRounding; };
        QList<SheetRange> pageRanges;
        const qsizetype count = page.count();
        qsizetype from = 0;
        if (count == 0)
            pageRanges.append(SheetRange{0, 0, 0});
        while (from < count) {
            if (!fits(from, from + 1)) {
                auto document = MakeDocument(page.html(from, from + 1, pending), pending, pictures, owner, width);
                document->setPageSize(QSizeF(width, available));
                pageRanges.append(SheetRange{from, from + 1, std::max(1, document->pageCount())});
                ++from;
                continue;
            }
            qsizetype fit = 1;
            if (fits(from, count)) {
                fit = count - from;
            } else {
                qsizetype over = count - from;
                while (over - fit > 1) {
                    const qsizetype middle = (fit + over) / 2;
                    (fits(from, from + middle) ? fit : over) = middle;
                }
                if (from + fit == page.firstLine() && page.lineCount() > 0 && fit > 1)
                    --fit;
            }
            // Blocks that show nothing go with the sheet before them (cut at its foot if need be).
            while (from + fit < count && page.blank(from + fit))
                ++fit;
            pageRanges.append(SheetRange{from, from + fit, 0});
            from += fit;
        }
        for (const SheetRange& range : pageRanges)
            total += std::max(1, range.pieces);
        ranges.append(pageRanges);
    }
    // Then each sheet is laid out with its number.
    std::vector<Sheet> sheets;
    const QString sheetCount = QString::number(total);
    for (qsizetype p = 0; p < pageVariables.size(); ++p) {
        for (const SheetRange& range : ranges[p]) {
            for (int piece = 0; piece < std::max(1, range.pieces); ++piece) {
                const PageBlocks page(parts, pageVariables[p], pageLines[p], pictures, QString::number(sheets.size() + 1), sheetCount);
                Sheet sheet;
                sheet.jobPage = static_cast<int>(p);
                if (!page.sheetHead().trimmed().isEmpty()) {
                    sheet.head = MakeDocument(page.sheetHead(), page.sheetHeadPictures(), pictures, owner, width);
                    sheet.headHeight = DocumentHeight(*sheet.head);
                }
                QList<PendingPicture> pending;
                sheet.body = MakeDocument(page.html(range.from, range.to, pending), pending, pictures, owner, width);
                sheet.bodyHeight = std::max(1.0, room.height() - sheet.headHeight);
                if (range.pieces > 0) {
                    sheet.body->setPageSize(QSizeF(width, sheet.bodyHeight));
                    sheet.bodyTop = piece * sheet.bodyHeight;
                }
                sheets.push_back(std::move(sheet));
            }
        }
    }
    return sheets;
}

/// Paints a laid-out sheet in layout units: its head, its part of the body, and its number at the foot.
void PaintSheet(QPainter& painter, const Sheet& sheet, const QSizeF& room, int number, int total)
{
    QAbstractTextDocumentLayout::PaintContext context;
    if (sheet.head) {
        painter.save();
        context.clip = QRectF(0, 0, room.width(), sheet.headHeight);
        painter.setClipRect(context.clip);
        sheet.head->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.save();
    painter.translate(0, sheet.headHeight - sheet.bodyTop);
    context.clip = QRectF(0, sheet.bodyTop, room.width(), sheet.bodyHeight);
    painter.setClipRect(context.clip);
    sheet.body->documentLayout()->draw(&painter, context);
    painter.restore();
    // The sheet number at the foot of every sheet. 8 points in layout units: a point size would be
    // taken at the device's resolution and then scaled once more with the page.
    QFont font = sheet.body->defaultFont();
    font.setPixelSize(static_cast<int>(std::lround(8.0 * kLayoutDpi / 72.0)));
    painter.setFont(font);
    painter.drawText(QRectF(0, room.height(), room.width(), kFootHeight), Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("%1 / %2").arg(number).arg(total));
}

/// The laid-out lines of a document on a sheet: those whose middle lies in [top, top + height) of the
/// document, moved down by `shift`.
void CollectLines(QTextDocument& document, int sheet, double top, double height, double shift, bool head, const QString& cellKey,
                  QHash<QString, int>& cells, QList<ReportLayoutLine>& result)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* textLayout = block.layout();
        if (textLayout == nullptr || textLayout->lineCount() == 0)
            continue;
        // The lines of a layout stand relative to its place; the block's rectangle puts that place on the page.
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        int cell = -1;
        if (auto* table = qobject_cast<QTextTable*>(document.frameAt(block.position()))) {
            const QTextTableCell tableCell = table->cellAt(block.position());
            const QString key = QStringLiteral("%1/%2/%3/%4")
                                    .arg(cellKey)
                                    .arg(reinterpret_cast<quintptr>(table))
                                    .arg(tableCell.row())
                                    .arg(tableCell.column());
            cell = static_cast<int>(cells.size());
            cell = *cells.insert(key, cells.value(key, cell));
        }
        const QString text = block.text();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            if (line.naturalTextWidth() <= 0.0)
                continue;
            ReportLayoutLine out;
            // As a reader reads it: the blanks of a cell that keeps its text on one line are plain blanks.
            out.text = text.mid(line.textStart(), line.textLength()).replace(QChar::Nbsp, QLatin1Char(' ')).trimmed();
            out.box = line.rect().translated(origin);
            out.ink = line.naturalTextRect().translated(origin);
            const double middle = out.box.center().y();
            if (middle < top || middle >= top + height)
                continue;
            out.page = sheet;
            out.head = head;
            out.box.translate(0, shift);
            out.ink.translate(0, shift);
            out.cell = cell;
            // A line ends at a break where the next one begins after the blanks it leaves at its end.
            int end = line.textStart() + line.textLength();
            while (end < text.size() && text.at(end).isSpace())
                ++end;
            if (i + 1 < textLayout->lineCount() && end > 0 && end < text.size()) {
                breaks.setPosition(end);
                out.brokenInWord = !breaks.isAtBoundary();
            }
            QFont font = block.charFormat().font();
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.position() + fragment.length() > block.position() + line.textStart()) {
                    font = fragment.charFormat().font();
                    break;
                }
            }
            out.space = QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
            result.append(out);
        }
    }
}

}  // namespace

bool ReportEngine::renderTo(QPagedPaintDevice& device)
{
    const double scale = device.logicalDpiX() / kLayoutDpi;
    const QSizeF room(device.width() / scale, device.height() / scale - kFootHeight);
    QObject owner;
    const std::vector<Sheet> sheets = LaySheets(m_templateText, pageVariables(), pageLines(), m_jobPictures, &owner, room);
    QPainter painter(&device);
    if (!painter.isActive())
        return false;
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (i > 0)
            device.newPage();
        painter.save();
        painter.scale(scale, scale);
        PaintSheet(painter, sheets[i], room, static_cast<int>(i + 1), static_cast<int>(sheets.size()));
        painter.restore();
    }
    return painter.end();
}

QList<QHash<QString, ReportValue>> ReportEngine::pageVariables() const
{
    QList<QHash<QString, ReportValue>> variables;
    for (const auto& page : m_pages)
        variables.append(page.variables);
    return variables;
}

QList<QList<QHash<QString, ReportValue>>> ReportEngine::pageLines() const
{
    QList<QList<QHash<QString, ReportValue>>> lines;
    for (const auto& page : m_pages)
        lines.append(page.lines);
    return lines;
}

QStringList ReportEngine::pageTexts() const
{
    const TemplateParts parts = SplitTemplate(m_templateText);
    const QString pages = QString::number(m_pages.size());
    QStringList texts;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        const Page& page = m_pages[i];
        const PageBlocks blocks(parts, page.variables, page.lines, m_jobPictures, QString::number(i + 1), pages);
        QList<PendingPicture> pending;
        const QString body = blocks.html(0, blocks.count(), pending);
        QObject owner;
        texts.append(MakeDocument(blocks.sheetHead() + body, pending, m_jobPictures, &owner, 700)->toPlainText());
    }
    return texts;
}

QStringList ReportEngine::sheetTexts() const
{
    QStringList texts;
    for (const ReportLayoutLine& line : layoutLines()) {
        while (texts.size() < line.page)
            texts.append(QString());
        QString& text = texts[line.page - 1];
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += line.text;
    }
    return texts;
}

QSizeF ReportEngine::pdfSheetSize(bool landscape)
{
    QBuffer buffer;
    QPdfWriter writer(&buffer);
    SetUpPdfSheet(writer, landscape);
    const double scale = writer.logicalDpiX() / kLayoutDpi;
    return {writer.width() / scale, writer.height() / scale};
}

QList<QImage> ReportEngine::sheetPictures(double dotsPerInch) const
{
    const QSizeF sheet = sheetSize();
    const QSizeF room(sheet.width(), sheet.height() - kFootHeight);
    QObject owner;
    const std::vector<Sheet> sheets = LaySheets(m_templateText, pageVariables(), pageLines(), m_jobPictures, &owner, room);
    const double scale = dotsPerInch / kLayoutDpi;
    QList<QImage> pictures;
    for (size_t i = 0; i < sheets.size(); ++i) {
        QImage image(qCeil(sheet.width() * scale), qCeil(sheet.height() * scale), QImage::Format_RGB32);
        image.setDotsPerMeterX(static_cast<int>(std::lround(dotsPerInch / 0.0254)));
        image.setDotsPerMeterY(static_cast<int>(std::lround(dotsPerInch / 0.0254)));
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(scale * kLayoutDpi / image.logicalDpiX(), scale * kLayoutDpi / image.logicalDpiY());
        PaintSheet(painter, sheets[i], room, static_cast<int>(i + 1), static_cast<int>(sheets.size()));
        painter.end();
        pictures.append(image);
    }
    return pictures;
}

QList<ReportLayoutLine> ReportEngine::layoutLines() const
{
    const QSizeF sheet = sheetSize();
    const QSizeF room(sheet.width(), sheet.height() - kFootHeight);
    QObject owner;
    const std::vector<Sheet> sheets = LaySheets(m_templateText, pageVariables(), pageLines(), m_jobPictures, &owner, room);
    QHash<QString, int> cells;
    QList<ReportLayoutLine> result;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const Sheet& s = sheets[i];
        const int number = static_cast<int>(i + 1);
        if (s.head)
            CollectLines(*s.head, number, 0, s.headHeight, 0, true, QStringLiteral("%1h").arg(number), cells, result);
        CollectLines(*s.body, number, s.bodyTop, s.bodyHeight, s.headHeight - s.bodyTop, false, QString::number(number), cells, result);
    }
    return result;
}

void ReportEngine::setOptionsDialogHook(OptionsHook hook) { optionsHook() = std::move(hook); }

void ReportEngine::setPreviewHook(PreviewHook hook) { previewHook() = std::move(hook); }

void ReportEngine::setFailingNamesForTest(const QStringList& names) { failingNames() = names; }

void PaintReportPicture(QPainter& painter, const QRectF& rect, const QPicture& picture)
{
    if (picture.isNull())
        return;
    const QRect bounds = picture.boundingRect();
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return;
    painter.save();
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / bounds.width(), rect.height() / bounds.height());
    // A picture replays scaled by the device's resolution over its own; rect is already in the
    // device's scale, so that second scaling is taken back out.
    if (const QPaintDevice* device = painter.device(); device != nullptr && device->logicalDpiX() > 0
                                                        && device->logicalDpiY() > 0) {
        painter.scale(static_cast<double>(picture.logicalDpiX()) / device->logicalDpiX(),
                      static_cast<double>(picture.logicalDpiY()) / device->logicalDpiY());
    }
    painter.translate(-bounds.topLeft());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

void ReportEngine::setTraceHook(TraceHook hook) { traceHook() = std::move(hook); }

ReportEngine& reportEngine()
{
    static ReportEngine engine;
    return engine;
}

void resetReportEngine()
{
    delete reportEngine().progressBox();
    reportEngine() = ReportEngine{};
}

}  // namespace tormelle

#include "ReportEngine.moc"
