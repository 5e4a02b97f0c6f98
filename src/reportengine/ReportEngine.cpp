#include "reportengine/ReportEngine.h"

#include "platform/PlatformFiles.h"
#include "toolbox/AppPaths.h"
#include "toolbox/ModalDialog.h"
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
    explicit PictureObject(const ReportEngine& engine) : m_engine(engine) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        return format.property(kPictureSizeProperty).toSizeF();
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        if (const QPicture* picture = m_engine.picture(format.intProperty(kPictureHandleProperty)))
            PaintReportPicture(*painter, rect, *picture);
    }

private:
    const ReportEngine& m_engine;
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
        form->addRow(fkt_SystemGetText(kTextDestination), cboDestination);
        form->addRow(fkt_SystemGetText(kTextPrinter), cboPrinter);
        form->addRow(fkt_SystemGetText(kTextPdfFile), txtPdfFile);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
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
        m_newPage = false;
    }
    m_pages.last().lines.append(m_fields);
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

/// One document of all pages of a job, each page of the job beginning on a new sheet.
std::unique_ptr<QTextDocument> BuildDocument(const QString& templateText, const QList<QHash<QString, ReportValue>>& pageVariables,
                                             const QList<QList<QHash<QString, ReportValue>>>& pageLines,
                                             const QHash<int32_t, QPicture>& pictures, const ReportEngine& engine,
                                             QObject* handlerOwner, double width, int firstPageNumber = 1)
{
    const qsizetype rowStart = templateText.indexOf(kRowStart);
    const qsizetype rowEnd = rowStart < 0 ? -1 : templateText.indexOf(kRowEnd, rowStart);
    const QString head = rowEnd < 0 ? templateText : templateText.left(rowStart);
    const QString row = rowEnd < 0 ? QString() : templateText.mid(rowStart + kRowStart.size(), rowEnd - rowStart - kRowStart.size());
    const QString tail = rowEnd < 0 ? QString() : templateText.mid(rowEnd + kRowEnd.size());
    QList<PendingPicture> pending;
    QString html;
    for (qsizetype i = 0; i < pageVariables.size(); ++i) {
        html += i == 0 ? QStringLiteral("<div>") : QStringLiteral("<div style=\"page-break-before: always\">");
        QHash<QString, ReportValue> variables = pageVariables[i];
        variables.insert(QStringLiteral("LL_PAGE"), ReportValue{QString::number(firstPageNumber + i), kReportKindText, 0});
        QHash<QString, QString> lastValues;
        const QHash<QString, ReportValue>* firstLine = pageLines[i].isEmpty() ? nullptr : &pageLines[i].first();
        html += Expand(ApplyConditions(head, variables, firstLine, lastValues, false), variables, firstLine, pictures, pending, false);
        for (const auto& line : pageLines[i])
            html += Expand(ApplyConditions(row, variables, &line, lastValues), variables, &line, pictures, pending);
        html += Expand(ApplyConditions(tail, variables, firstLine, lastValues, false), variables, firstLine, pictures, pending, false);
        html += QStringLiteral("</div>");
    }
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setPageSize(QSizeF(width, -1));
    auto* handler = new PictureObject(engine);
    handler->setParent(handlerOwner);
    document->documentLayout()->registerHandler(kPictureObjectType, handler);
    // No ligatures: a PDF keeps every letter as written, so its text reads back as printed ("Off").
    QFont font = document->defaultFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    document->setDefaultFont(font);
    // A blank's width at least between neighbouring cells of any template, so that a caption never
    // runs into its value or a value into the next caption ("Y min: 3.500 kNY max: 7.500 kN").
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

}  // namespace

bool ReportEngine::renderTo(QPagedPaintDevice& device)
{
    QList<QHash<QString, ReportValue>> variables;
    QList<QList<QHash<QString, ReportValue>>> lines;
    for (const auto& page : m_pages) {
        variables.append(page.variables);
        lines.append(page.lines);
    }
    const double scale = device.logicalDpiX() / kLayoutDpi;
    const double width = device.width() / scale;
    const double height = device.height() / scale;
    QObject owner;
    auto document = BuildDocument(m_templateText, variables, lines, m_pictures, *this, &owner, width);
    document->setPageSize(QSizeF(width, height - kFootHeight));
    const int pages = document->pageCount();
    QPainter painter(&device);
    if (!painter.isActive())
        return false;
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device.newPage();
        painter.save();
        painter.scale(scale, scale);
        const QRectF clip(0, i * (height - kFootHeight), width, height - kFootHeight);
        painter.save();
        painter.translate(0, -clip.top());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        document->documentLayout()->draw(&painter, context);
        painter.restore();
        // The sheet number at the foot of every sheet.
        // 8 points in layout units: a point size would be taken at the device's resolution and then
        // scaled once more with the page.
        QFont font = document->defaultFont();
        font.setPixelSize(static_cast<int>(std::lround(8.0 * kLayoutDpi / 72.0)));
        painter.setFont(font);
        painter.drawText(QRectF(0, height - kFootHeight, width, kFootHeight), Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("%1 / %2").arg(i + 1).arg(pages));
        painter.restore();
    }
    return painter.end();
}

QStringList ReportEngine::pageTexts() const
{
    QStringList texts;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        const Page& page = m_pages[i];
        QObject owner;
        auto document = BuildDocument(m_templateText, {page.variables}, {page.lines}, m_pictures, *this, &owner, 700,
                                      static_cast<int>(i + 1));
        texts.append(document->toPlainText());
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

QList<ReportLayoutLine> ReportEngine::layoutLines() const
{
    QList<QHash<QString, ReportValue>> variables;
    QList<QList<QHash<QString, ReportValue>>> lines;
    for (const auto& page : m_pages) {
        variables.append(page.variables);
        lines.append(page.lines);
    }
    const QSizeF sheet = sheetSize();
    const double pageHeight = sheet.height() - kFootHeight;
    QObject owner;
    auto document = BuildDocument(m_templateText, variables, lines, m_pictures, *this, &owner, sheet.width());
    document->setPageSize(QSizeF(sheet.width(), pageHeight));
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    QHash<QString, int> cells;
    QList<ReportLayoutLine> result;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* textLayout = block.layout();
        if (textLayout == nullptr || textLayout->lineCount() == 0)
            continue;
        // The lines of a layout stand relative to its place; the block's rectangle puts that place on the page.
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        int cell = -1;
        if (auto* table = qobject_cast<QTextTable*>(document->frameAt(block.position()))) {
            const QTextTableCell tableCell = table->cellAt(block.position());
            const QString key = QStringLiteral("%1/%2/%3")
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
            out.text = text.mid(line.textStart(), line.textLength()).trimmed();
            out.box = line.rect().translated(origin);
            out.ink = line.naturalTextRect().translated(origin);
            out.page = static_cast<int>(std::floor(out.box.center().y() / pageHeight)) + 1;
            out.box.translate(0, -(out.page - 1) * pageHeight);
            out.ink.translate(0, -(out.page - 1) * pageHeight);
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
#include "toolbox/ModalDialog.h"
