/*
 * Asks the user for a parameter file and writes the program held in programModel() into it as one
 * section. The dialog functions settle the path and whether an existing file is supplemented or
 * replaced; fkt_FileSaveIntoParameterFile then runs the writer it is given inside an IniEngine
 * batch and renews an existing checksum last. ProgramFileWriter puts out the keys, choosing them
 * by the model, its source and the addressed station. The envelope comes from the shared envelope
 * and cycle records, so these must belong to the same program as the model when the writer runs.
 */
#include "paramxfer/modProgramFile.h"

#include "link/CommContext.h"
#include "link/modCurveCodec.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "paramxfer/modBackupCommands.h"
#include "paramxfer/modBackupFile.h"
#include "paramxfer/modDownload.h"
#include "paramxfer/modProgramTransfer.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modChecksum.h"
#include "settings/modIniEngine.h"
#include "settings/modIniFile.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modFormatTransfer.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>

namespace tormelle {

namespace {

// Versions the addressed station is tested against before the envelope block and MRED are written;
// a program from a file or a new one skips the test.
constexpr int32_t kFirmwareEnvelope = 200304;
constexpr int32_t kFirmwareMred = 200402;
const QString kChecksumSection = QStringLiteral("SECURITY32");

QString Number(float value) { return fkt_BackupNumberForm(value); }
QString Plain(float value) { return fkt_FormatSngToStr(value, false, true, false, false, false); }
QString Numbers(std::initializer_list<float> values)
{
    QStringList texts;
    for (float v : values)
        texts << Number(v);
    return texts.join(QLatin1Char(','));
}

/// Writes the keys of one program section in their order, with their conditions.
class ProgramFileWriter {
public:
    // The section name is fixed here from the current program number, while run() reads the values
    // later; the model must not change to another program in between.
    ProgramFileWriter(const QString& path) : m_path(path), m_section(fkt_BackupProgramSection(programModel().bytProgramNo)) {}

    void run();

private:
    /// A key with the firmware check: empty values and keys the addressed station does not know stay out.
    void key(const QString& name, const QString& value)
    {
        // The write call gets a local copy, so whatever it does to the text does not reach the
        // caller's constant value.
        QString copy = value;
        fkt_SystemWritePrivateProfileString(kTrue, m_section, name, copy, m_path, kTrue);
    }
    // Writes without the firmware check, for entries that describe the file rather than an
    // instrument setting. The section is a parameter because DATE also goes into the common
    // section.
    void plainKey(const QString& section, const QString& name, const QString& value)
    {
        QString copy = value;
        fkt_SystemWritePrivateProfileString(kFalse, section, name, copy, m_path, kTrue);
    }
    void envelopeBlock();
    void clinchBlock();

    QString m_path;
    QString m_section;
};

void ProgramFileWriter::run()
{
    const ProgramModel& m = programModel();
    const int16_t source = m.intSource;
    const int16_t addressed = commContext().intCurrentDevice;
    // Such a program has no station to ask, so option bits and firmware are left out of the
    // decisions below.
    const bool fromFileOrNew = source == kSourceFile || source == kSourceNewProgram;
    const QString today = ShortDateText(QDate::currentDate());

    // The old section goes first; otherwise keys that a condition now leaves out would survive
    // from an earlier save.
    fkt_FileDeleteSectionEntry(m_section, m_path, kTrue);
    plainKey(QString::fromLatin1(kSectionCommon), QStringLiteral("DATE"), today);
    // Both stay true unless an addressed station narrows them, so without a station the menu and
    // feed keys are written.
    bool menus = true;
    bool transmitterFeed = true;
    if (fromFileOrNew) {
        plainKey(m_section, QStringLiteral("SOURCE"), QString::number(source));
    } else if (addressed >= 0) {
        // A program from a station is marked -3 whatever its slot number, so the file does not
        // depend on the order of the device list.
        plainKey(m_section, QStringLiteral("SOURCE"), QStringLiteral("-3"));
        const int16_t bits = deviceList().slot(addressed).intTormP2;
        // The two bits work in opposite directions: a set blackbox bit takes the menu keys away,
        // while the feed bit must be set for TRAX and TRAY to be written.
        menus = (bits & kTormP2Blackbox) == 0;
        transmitterFeed = (bits & kTormP2TransmitterFeed) != 0;
    }
    plainKey(m_section, QStringLiteral("DATE"), today);
    key(QStringLiteral("PNAM"), m.PNAM);
    plainKey(m_section, QStringLiteral("MpDescription"), m.MpDescription);
    key(QStringLiteral("BDEX"), m.BDEX);
    key(QStringLiteral("BDEY"), m.BDEY);
    key(QStringLiteral("EINX"), QString::number(m.EINX));
    key(QStringLiteral("EINY"), QString::number(m.EINY));
    key(QStringLiteral("MENU"), m.MENU);
    if (menus) {
        // Entries 7 and 8 are written only when FRBD and CLIN are both 1. The numbers in the key
        // names are the array indices, so element 0 is never written.
        const int last = m.FRBD == 1 && m.CLIN == 1 ? 8 : 6;
        for (int k = 1; k <= last; ++k)
            key(QStringLiteral("MFRE_MESS") + QString::number(k), QString::number(m.MFRE_MESS[static_cast<size_t>(k)]));
    }
    if (fromFileOrNew || fkt_ToolsIsDeviceVersionValid(kFirmwareMred, -1) == kTrue)
        key(QStringLiteral("MRED"), QString::number(m.MRED));
    key(QStringLiteral("AUSC"), QString::number(m.AUSC));
    key(QStringLiteral("SCAL"), Numbers({m.SCAL1, m.SCAL2, m.SCAL3, m.SCAL4}));
    key(QStringLiteral("MFKT"), m.MFKT);
    // A blank grid becomes an empty value, which key() leaves out; otherwise the text would be
    // written as a number nobody entered.
    key(QStringLiteral("RAST"), m.RAST.trimmed().isEmpty() ? QString() : Number(fkt_ProgramRastValue(m.RAST)));
    key(QStringLiteral("BZUG"), m.BZUG);
    key(QStringLiteral("TRGP"), Number(m.TRGP));
    key(QStringLiteral("UKPT"), m.UKPT);
    key(QStringLiteral("STAR"), m.STAR);
    key(QStringLiteral("STMD"), m.STMD);
    const QString thresholds = Numbers({m.STSP1, m.STSP2});
    // With INTERNY the pair belongs to STSY, and STSP gets it too only when the section has none,
    // so a value already there is not overwritten. In other modes only STSP is written.
    if (m.STMD == QLatin1String("INTERNY")) {
        key(QStringLiteral("STSY"), thresholds);
        QString present;
        fkt_SystemGetPrivateProfileString(m_section, QStringLiteral("STSP"), QString(), present, 200, m_path);
        if (present.isEmpty())
            key(QStringLiteral("STSP"), thresholds);
    } else {
        key(QStringLiteral("STSP"), thresholds);
    }
    key(QStringLiteral("XNOR_STATE"), QString::number(m.XNOR_STATE));
    key(QStringLiteral("XNOR_VOLT"), QString::number(m.XNOR_VOLT));
    // YPIE and the YDMS group exclude each other: a YPIE above 0 is written alone, and at 0 or
    // below the five YDMS keys take its place.
    if (m.YPIE > 0) {
        key(QStringLiteral("YPIE"), QString::number(m.YPIE));
    } else {
        key(QStringLiteral("YDMS_STATE"), QString::number(m.YDMS_STATE));
        key(QStringLiteral("YDMS_EXCITATION"), m.YDMS_EXCITATION);
        key(QStringLiteral("YDMS_RATING"), Number(m.YDMS_RATING));
        key(QStringLiteral("YDMS_END"), Number(m.YDMS_END));
        key(QStringLiteral("YDMS_USE"), Number(m.YDMS_USE));
    }
    key(QStringLiteral("INVX"), QString::number(m.INVX));
    key(QStringLiteral("INVY"), QString::number(m.INVY));
    if (transmitterFeed) {
        key(QStringLiteral("TRAX"), QString::number(m.TRAX));
        key(QStringLiteral("TRAY"), QString::number(m.TRAY));
    }
    key(QStringLiteral("FILX"), m.FILX);
    key(QStringLiteral("FILY"), m.FILY);
    key(QStringLiteral("SKAX"), Numbers({m.SKAX1, m.SKAX2}));
    key(QStringLiteral("SKAY"), Numbers({m.SKAY1, m.SKAY2}));
    key(QStringLiteral("KALX"), Numbers({m.KALX1, m.KALX2}));
    key(QStringLiteral("KALY"), Numbers({m.KALY1, m.KALY2}));
    key(QStringLiteral("STWX"), Number(m.STWX));
    key(QStringLiteral("STWY"), Number(m.STWY));
    key(QStringLiteral("STTX"), Number(m.STTX));
    key(QStringLiteral("STTY"), Number(m.STTY));
    if (m.HSTA == 1 && (fromFileOrNew || fkt_ToolsIsDeviceVersionValid(kFirmwareEnvelope, -1) == kTrue))
        envelopeBlock();
    // FRBD alone is not enough; intRbdBpdTaken must also be kTrue, or the section would hold
    // clinch values that were not taken over.
    if (m.FRBD == 1 && m.intRbdBpdTaken == kTrue)
        clinchBlock();
    key(QStringLiteral("SCHA"), m.SCHA1 + QLatin1Char(',') + Number(m.SCHA2) + QLatin1Char(',') + m.SCHA3);
    key(QStringLiteral("SCHB"), m.SCHB1 + QLatin1Char(',') + Number(m.SCHB2) + QLatin1Char(',') + m.SCHB3);
    for (int w = 1; w <= kMeasWindowCount; ++w) {
        const ProgramWindowSettings& win = m.Windows[static_cast<size_t>(w - 1)];
        const QString n = QString::number(w);
        // The type is written for every window and decides the rest: AUS ends there, ONLINE has
        // limits but neither FEIN nor FAUS, BLOCK has FEIN only, and other types have both.
        key(QStringLiteral("FTYP") + n, win.FTYP);
        if (win.FTYP == QLatin1String("AUS"))
            continue;
        if (win.FTYP != QLatin1String("ONLINE")) {
            key(QStringLiteral("FEIN") + n, win.FEIN);
            if (win.FTYP != QLatin1String("BLOCK"))
                key(QStringLiteral("FAUS") + n, win.FAUS);
        }
        key(QStringLiteral("FGRZ") + n, Numbers({win.FGRZ1, win.FGRZ2, win.FGRZ3, win.FGRZ4}));
        // Once the limits were edited, the stored trend limits no longer fit and the upper two
        // replace them: FGRZ3 10 and FGRZ4 12 give an FTRE of 10 and 12. ParseProgramWindowTrend
        // falls back on the same pair.
        const bool edited = win.intWindowLimitsEdited == kTrue;
        key(QStringLiteral("FTRE") + n, Numbers({edited ? win.FGRZ3 : win.FTRE1, edited ? win.FGRZ4 : win.FTRE2}));
    }
}

// Writes the reference curve, its tolerance band and the trend data. The curves come from the
// envelope state, units and factors from the cycle data, and switches such as TREN from the model.
void ProgramFileWriter::envelopeBlock()
{
    const ProgramModel& m = programModel();
    const EnvelopeEditState& env = envelopeEditState();
    const MeasCycleData& cycle = measCycleData();
    // This one count goes into RANZ, into the last field of KRVA and into each array conversion;
    // they must agree, as the hex lists carry no separate length key.
    const int16_t n = env.intHkPointCount;
    key(QStringLiteral("RANZ"), QString::number(n));
    key(QStringLiteral("KRVA"), cycle.strUnitX + QLatin1Char(',') + cycle.strUnitY + QLatin1Char(',') + Plain(cycle.sngMx)
                                    + QLatin1Char(',') + Plain(cycle.sngMy) + QLatin1Char(',') + Plain(cycle.sngKx)
                                    + QLatin1Char(',') + Plain(cycle.sngKy) + QLatin1Char(',') + QString::number(n));
    // Packs the first n points of an array into hex text; if the conversion does not return kTrue,
    // the key is left out rather than written half done.
    auto list = [&](const char* name, const PointArray<int16_t>& raw) {
        QString text;
        if (fkt_FormatConvIntArrayIntoComprHexBuf(raw, 0, text, n) == kTrue)
            key(QString::fromLatin1(name), text);
    };
    list("KXWE", env.intHkRefX);
    list("KYMI", env.intHkTolLow);
    list("KYMA", env.intHkTolHigh);
    list("KYTR", env.intHkTrendY);
    // Both trend tables must reach at least index 2 before they are used; smaller ones count as
    // not filled.
    const bool tables = env.intHkRefY.ubound() >= 2 && env.lngHkYSum.ubound() >= 2;
    const bool renewed = editorChanges().intTrendTrackingReset != 0;
    // The mean curve and its sums are written only when the tables are filled, no trend reset is
    // pending and the sums are marked valid. KYSU needs its own conversion because the sums are
    // long integers.
    if (tables && !renewed && env.intHkSumsValid == kTrue) {
        list("KYWE", env.intHkRefY);
        QString sums;
        if (fkt_FormatConvLngArrayIntoComprHexBuf(env.lngHkYSum, sums, n) == kTrue)
            key(QStringLiteral("KYSU"), sums);
    } else if (m.TREN != 0 && env.lngHkYSum.ubound() >= 2 && !renewed && env.intHkSumsValid != kTrue) {
        // This only informs the user that the trend is missing from the file; the block goes on
        // and writes the remaining envelope keys. With a reset pending or TREN at 0 no message
        // appears.
        uiServices().msgBox(TextWith(kTextTrendNotSaved, appPaths().strDeviceKind), vbOKOnly | vbExclamation,
                            fkt_SystemGetText(kTextInformation));
    }
    key(QStringLiteral("HKRV"), QString::number(m.HKRV));
    key(QStringLiteral("HSTA"), QString::number(m.HSTA));
    key(QStringLiteral("HDEY"), Number(env.sngHkDeltaY));
    key(QStringLiteral("HXGR"), Numbers({env.sngHkXMin, env.sngHkXMax, env.sngHkRefXFirst, env.sngHkRefXLast}));
    key(QStringLiteral("TREN"), QString::number(m.TREN));
    key(QStringLiteral("TDEY"), Number(m.TDEY));
    key(QStringLiteral("TGEW"), QString::number(m.TGEW));
}

void ProgramFileWriter::clinchBlock()
{
    const ProgramModel& m = programModel();
    // Used for the five VAA values only: the number is put into file form first and then into the
    // transfer form. The other values of this block need just the first step.
    auto transfer = [](float value) { return fkt_FormatConvTransferValue(Number(value)); };
    key(QStringLiteral("RBFU"), QString::number(m.RBFU));
    key(QStringLiteral("BPFU"), QString::number(m.BPFU));
    key(QStringLiteral("RBBE"), QString::number(m.RBBE));
    key(QStringLiteral("BPBE"), QString::number(m.BPBE));
    key(QStringLiteral("RBWE"), Number(m.RBWE));
    key(QStringLiteral("BPWE"), Number(m.BPWE));
    key(QStringLiteral("VAAE"), transfer(m.VAAE));
    key(QStringLiteral("BPYS"), Number(m.BPYS));
    key(QStringLiteral("VAAD"), transfer(m.VAAD));
    key(QStringLiteral("VAAB"), transfer(m.VAAB));
    key(QStringLiteral("VAAC"), transfer(m.VAAC));
    key(QStringLiteral("VAAA"), transfer(m.VAAA));
    key(QStringLiteral("RBDK"), QString::number(m.RBDK));
    key(QStringLiteral("RBGR"), Numbers({m.RBGR1, m.RBGR2, m.RBGR3, m.RBGR4}));
    key(QStringLiteral("BPGR"), Numbers({m.BPGR1, m.BPGR2, m.BPGR3, m.BPGR4}));
}

}  // namespace

// Runs writer on the file as one unit and returns 1 only when the writer, the checksum and the
// final write have all succeeded, otherwise 0. procName is the name errors are reported under.
int16_t fkt_FileSaveIntoParameterFile(const QString& path, bool replace, const char* procName,
                                      const std::function<void()>& writer)
{
    IniEngine& engine = IniEngine::instance();
    // What the engine still holds for this path is dropped first, so that the sections and the
    // checksum looked at next are those of the file as it is now.
    engine.invalidate(path);
    const auto before = engine.document(path);
    // Must be found out before the batch changes anything. A replaced file gets no checksum back,
    // and neither does one that had none.
    const bool hadChecksum = !replace && before && before->hasSection(kChecksumSection.toLatin1());
    engine.beginBatch(path);
    const int16_t result = TrapErrors<int16_t>(procName, int16_t(0), [&]() -> int16_t {
        // The names come from the document fetched before the batch. A file that does not exist
        // yet has nothing to clear, hence the test of the pointer.
        if (replace && before) {
            for (const QByteArray& name : before->sectionNames())
                engine.removeSection(path, QString::fromLatin1(name));
        }
        // The checksum covers the text before it: it goes and comes back last, over the new text.
        if (hadChecksum)
            engine.removeSection(path, kChecksumSection);
        writer();
        // A checksum that cannot be set is raised as an error, so the trap turns the whole save
        // into 0 instead of leaving a new text without its checksum.
        if (hadChecksum && fkt_ToolsSetChecksumEntry(path) != kTrue)
            RaiseRuntimeError(kErrPathFileAccess, RuntimeErrorDescription(kErrPathFileAccess) + QStringLiteral(": ") + path);
        return int16_t(1);
    });
    // The text goes to the disk when the batch ends: a failed write is reported with the folder and
    // the reason, and the old file stays.
    if (!engine.endBatch(path, result != 1)) {
        // Only a result of 1 means that the work went well and the write itself failed, which is
        // reported here. After an earlier error the trap has already dealt with it, and a second
        // report would name the wrong cause.
        if (result == 1)
            TrapErrorsVoid(procName, [&] { RaiseFileWriteError(path); });
        return 0;
    }
    return result;
}

// The source is looked at before the address, so a new program gets the plain name even while a
// station is addressed. For a station with serial number 1234 the name is the parameter text
// followed by " 1234.txt".
QString fkt_FileProposedParameterName(int16_t source)
{
    const QString plainName = fkt_SystemGetText(kTextParameterName) + QStringLiteral(".txt");
    const int16_t addressed = commContext().intCurrentDevice;
    if (source == kSourceNewProgram)
        return plainName;
    if (source == kSourceFile)
        return appSettings().strParamFile;
    if (addressed >= 0)
        return fkt_SystemGetText(kTextParameterName) + QLatin1Char(' ') + deviceList().slot(addressed).strSerialNo
               + QStringLiteral(".txt");
    return plainName;
}

namespace {
int AskSupplementOrReplace();
}  // namespace

// An empty result means the user gave up, either in the file dialog or at the question after it.
// replace is set only once a file was picked, so callers should give it a starting value.
QString fkt_FileChooseSaveParameterFile(const QString& title, bool* replace)
{
    FileDialogRequest request;
    request.save = true;
    request.folder = fkt_FileParameterDialogFolder();
    request.defaultSuffix = QStringLiteral("txt");
    // The dialog's own overwrite question is switched off because the one below offers three
    // choices, and the user would otherwise be asked twice.
    request.confirmOverwrite = false;
    request.fileName = fkt_FileProposedParameterName(programModel().intSource);
    request.filter = TextWith(kTextParameterFilter, appPaths().strDeviceKind);
    request.title = title;
    const QString file = uiServices().fileDialog(request);
    if (file.isEmpty())
        return {};
    // The folder is remembered as soon as a file is picked, even if the question that follows is
    // cancelled.
    appSettings().strLastParamDir = QFileInfo(file).absolutePath();
    *replace = false;
    if (fkt_FileExists(file) != kTrue)
        return file;
    const int button = AskSupplementOrReplace();
    if (button == 1)
        return {};
    *replace = button == 3;
    return file;
}

namespace {

/// The question whether an existing file is supplemented or replaced: 1 cancel, 2 supplement, 3 replace.
int AskSupplementOrReplace()
{
    MessageRequest ask;
    QString note = fkt_SystemGetText(kTextSupplementNote);
    note.replace(QStringLiteral("%%"), kLineBreak);
    ask.message = fkt_SystemGetText(kTextFileExists) + kLineBreak + kLineBreak + fkt_SystemGetText(kTextSupplementOrReplace)
                  + kLineBreak + kLineBreak + note;
    ask.title = fkt_SystemGetText(kTextFileExistsTitle);
    ask.button1 = fkt_SystemGetText(kTextButtonCancel);
    ask.button2 = fkt_SystemGetText(kTextButtonSupplement);
    ask.button3 = fkt_SystemGetText(kTextButtonReplace);
    ask.style = vbQuestion;
    // The focus starts on supplement, so confirming at once does not wipe the other sections of
    // the file.
    ask.focusButton = 2;
    const int button = uiServices().messageShow(ask);
    // Whatever is neither 2 nor 3 counts as cancel, so an unexpected result of the box never leads
    // to a write.
    return button == 2 || button == 3 ? button : 1;
}

}  // namespace

// Saves to a path already settled, without any question. It always supplements: the other
// programs' sections stay and only this program's section is rebuilt.
int16_t fkt_FileSaveProgramFromDialog(QString& path)
{
    return fkt_FileSaveIntoParameterFile(path, false, "fkt_FileSaveProgramFromDialog",
                                         [&] { ProgramFileWriter(path).run(); });
}

int16_t fkt_FileDialogSaveProgram()
{
    return TrapErrors<int16_t>("fkt_FileDialogSaveProgram", int16_t(0), [&]() -> int16_t {
        const ProgramModel& m = programModel();
        const QString n = QString::number(m.bytProgramNo);
        bool replace = false;
        // The number is turned into text before the dialog opens, so the title and the later
        // messages name the same program.
        const QString file = fkt_FileChooseSaveParameterFile(TextWith(kTextSaveProgramTitle, n), &replace);
        if (file.isEmpty())
            return int16_t(0);
        // The success message below must wait for this result; a failure has been handled inside
        // the call, so 0 is returned without another message.
        if (fkt_FileSaveIntoParameterFile(file, replace, "fkt_FileSaveProgramFromDialog",
                                          [&] { ProgramFileWriter(file).run(); }) != 1)
            return int16_t(0);
        uiServices().msgBox(TextWith(kTextProgramSaved, n), vbOKOnly | vbInformation, TextWith(kTextProgramSavedTitle, n));
        return int16_t(1);
    });
}

}  // namespace tormelle
