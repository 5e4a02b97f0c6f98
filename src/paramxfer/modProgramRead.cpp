/*
 * Loads one measurement program into the shared program model and envelope edit state, either from
 * a section of a parameter file or by asking an instrument over the serial link, and then opens
 * the program editor on it. fkt_DataReadProgram is the entry: it resets the model, picks the
 * reader by the source and turns each way a read can end into a status. The readers write straight
 * into the shared state and return no values; they leave early by throwing, ReadEnd for the link
 * or the user and ProgramFileDamage for a bad file, while run-time errors go to the trap. Order
 * matters in both: the point count and the curve scaling must be read before the curve tables,
 * which are decoded and scaled with them.
 */
#include "paramxfer/modProgramRead.h"

#include "evaluation/modHkBandUtil.h"
#include "evaluation/modHkState.h"
#include "link/CommContext.h"
#include "link/modCurveCodec.h"
#include "link/modLinkResults.h"
#include "link/modMeasArrays.h"
#include "link/modSerialCommand.h"
#include "link/modSerialError.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "paramxfer/modBackupCommands.h"
#include "paramxfer/modBackupFile.h"
#include "paramxfer/modProgramAnswers.h"
#include "paramxfer/modDeviceSettingsFile.h"
#include "paramxfer/modDownload.h"
#include "paramxfer/modProgramFileCheck.h"
#include "paramxfer/modProgramTransfer.h"
#include "paramxfer/modTransferProgress.h"
#include "platform/PlatformFiles.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/RuntimeError.h"
#include "settings/modFileCheck.h"
#include "settings/modIniFile.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modFormatTransfer.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QFile>
#include <optional>

namespace tormelle {

namespace {

// A device that passes this threshold is asked CLIN? and the whole envelope block; for others
// CLIN, HKRV and HSTA stay at the zeros set beforehand.
constexpr int32_t kFirmwareEnvelope = 200304;
// A device that does not pass this threshold gets the program selection command twice.
constexpr int32_t kFirmwareSecondSelection = 200402;
// Gates FRBD?, DCNT? and the whole of clinchBlock(); without it those fields keep the values of
// ResetBeforeRead.
constexpr int32_t kFirmwareClinch = 200502;

// Hooks into the editor, empty until someone fills them through programEditorSeam(); OpenEditor()
// tests each one before it calls it.
ProgramEditorSeam g_editorSeam;
ParameterizeSeam g_parameterizeSeam;

/// Leaves the read: the link failed (its status) or the user cancelled (-10).
struct ReadEnd {
    // Becomes the return value of fkt_DataReadProgram; kStepCancelled also decides there how the
    // instrument is left.
    int16_t result;
};

/// Leaves the read of a program file that cannot be read: its message names the file, the key and
/// the value.
struct ProgramFileDamage {
    // Shown to the user and stored in errorInfo() by fkt_DataReadProgram, so it must be complete
    // text by the time it is thrown.
    QString message;
};

/// Every finite single.
constexpr double kAnySingle = 3.402823466e38;

/// The program defaults that every read starts from.
void ResetBeforeRead()
{
    // A start value is needed for each field a reader may skip: the limits when their key is
    // empty, the clinch values when the firmware does not pass its threshold. Without it such a
    // field would show the value of the program read before.
    sub_HkResetGlobals();
    ProgramModel& m = programModel();
    m.TRAX = m.TRAY = m.HKRV = m.TREN = m.HSTA = m.CLIN = 0;
    m.TDEY = 0.0F;
    // The same number as the file reader's default for TGEW; it stands when the instrument is not
    // asked for its envelope block.
    m.TGEW = 18;
    envelopeEditState().bytHkClinchReset = 0;
    m.FRBD = m.RBFU = m.BPFU = m.RBBE = m.BPBE = 0;
    m.RBWE = m.BPWE = m.VAAE = m.BPYS = m.VAAD = m.VAAB = m.VAAC = m.VAAA = 0.0F;
    // Equal to the file reader's default for RBDK and inside the range 2 to 9 that the table of
    // program keys allows; a zero would not be.
    m.RBDK = 4;
    m.RBGR1 = m.RBGR2 = m.RBGR3 = m.RBGR4 = 0.0F;
    m.BPGR1 = m.BPGR2 = m.BPGR3 = m.BPGR4 = 0.0F;
    MeasCycleData& cycle = measCycleData();
    // Scale factors of an earlier program must not survive, because a KRVA of five characters or
    // fewer is not parsed and the curve tables are multiplied by whatever stands here.
    cycle.sngKx = cycle.sngKy = cycle.sngMx = cycle.sngMy = 0.0F;
    // MERG, FCNT, HCNT, TCNT and DCNT are filled only by the instrument reader, MpDescription only
    // by the file reader. Clearing them keeps a read from one source from showing leftovers of the
    // other.
    m.MERG.clear();
    m.FCNT.clear();
    m.HCNT.clear();
    m.TCNT.clear();
    m.DCNT.clear();
    m.MpDescription.clear();
}

/// Computes the scaled and raw tolerance bands of the envelope tables; false when either fails.
bool CalcToleranceBands()
{
    // Needs the trend and tolerance tables and the point count in place, in scaled and raw form,
    // so it is the last step of either table load. A result below 2 from a calculation counts as
    // failure, and the raw bands are not computed once the scaled ones have failed.
    EnvelopeEditState& s = envelopeEditState();
    const int16_t n = s.intHkPointCount;
    if (fkt_HkCalcToleranceBand(n, s.sngHkTrendY, s.sngHkTolLow, s.sngHkTolHigh, s.sngHkRefMin, s.sngHkRefMax) < 2)
        return false;
    return fkt_HkCalcToleranceBandInt(n, s.intHkTrendY, s.intHkTolLow, s.intHkTolHigh, s.intHkRefMin, s.intHkRefMax) >= 2;
}

// ---- The file ----------------------------------------------------------------------------------------

class FileProgramReader {
public:
    // The section name is settled once here, so each key of this reader comes from the same
    // program; only the FRBD of the common section is read past it.
    FileProgramReader(const QString& file, int16_t program)
        : m_file(file), m_section(fkt_BackupProgramSection(program)), m_program(program)
    {
    }

    void run();

private:
    // A missing key yields the default. The size limits the text, so the long values ask for more
    // than 200: the description 257, the curve tables 20000.
    QString read(const QString& key, const QString& defaultValue, int32_t size = 200) const
    {
        QString value;
        fkt_SystemGetPrivateProfileString(m_section, key, defaultValue, value, size, m_file);
        return value;
    }
    /// A number key: damage (naming the file, the key and the value) when it is no number or lies
    /// outside min to max; a whole-number key then takes the run time's rounding.
    QString checked(const QString& key, const QString& defaultValue, double min, double max) const
    {
        // The default goes through the same test as a value from the file, so a default given by a
        // caller must lie within the range it passes.
        const QString value = read(key, defaultValue);
        double n = 0;
        // A number with an exponent (in any of its forms) goes on as this program writes the number
        // the check read, which the conversions behind read whole.
        if (FileNumber(value, &n) && n >= min && n <= max)
            return value.contains(QLatin1Char('e'), Qt::CaseInsensitive) ? DblToStr(n) : value;
        // Only reached by a refused value; the check is used to word the message. The maximum
        // tells the kinds apart: numberKey() passes kAnySingle and gets the wording for numbers,
        // the whole-number keys get the wording with their range. For a byte key holding 256 that
        // range is 0 to 255.
        FileCheck check(m_file);
        if (max >= kAnySingle)
            check.number(m_section, key, value);
        else
            check.wholeNumber(m_section, key, value, int64_t(min), int64_t(max));
        // Thrown after the model may already be partly filled, which is why fkt_DataReadProgram
        // keeps copies to put back.
        throw ProgramFileDamage{check.message()};
    }
    uint8_t byteKey(const QString& key, const QString& defaultValue) const
    {
        // The range keeps CByte from overflowing. A fraction would pass this test and be rounded,
        // but CheckProgramSection has already refused fractions in the keys its table lists as
        // whole.
        return CByte(checked(key, defaultValue, 0, UINT8_MAX));
    }
    int16_t intKey(const QString& key, const QString& defaultValue, int min, int max) const
    {
        // The caller's range must stay within 16 bits, as the result of CInt does.
        return CInt(checked(key, defaultValue, min, max));
    }
    float numberKey(const QString& key, const QString& defaultValue) const
    {
        // The limits are those of a finite single, so a number such as 1e39 is reported as damage
        // with its key instead of being narrowed to a float.
        return ProgramNumber(checked(key, defaultValue, -kAnySingle, kAnySingle));
    }

    void curveTables();
    void window(int w);

    QString m_file;
    QString m_section;
    int16_t m_program;
};

// Works in two halves: the file and the section are checked first, and only then is the model
// written. An error in the first half leaves the model untouched; one in the second half leaves it
// partly filled and relies on the caller to restore it.
void FileProgramReader::run()
{
    // A file that is not there is an error, not a program of defaults.
    if (PlatformFileProblem(m_file) == FileOpenProblem::Missing)
        RaiseRuntimeError(kErrFileNotFound, RuntimeErrorDescription(kErrFileNotFound) + QStringLiteral(": ") + m_file);
    // The whole file is checked before anything of it is used: only a regular file is read (a pipe or
    // a folder in its place is named as damage is), its bytes, its shape (a file cut in the middle of a
    // line), and every key of the program's section by the table of program keys.
    {
        // The checks share the bytes read here, so the comparison with the opened file and the
        // shape test judge the same content.
        FileCheck check(m_file);
        QByteArray bytes;
        if (!check.readWhole(&bytes))
            throw ProgramFileDamage{check.message()};
        // The file is checked as it was when it was opened: a backup changed since is refused.
        if (const QString changed = ParameterFileChangedSinceOpened(m_file, bytes); !changed.isEmpty())
            throw ProgramFileDamage{changed};
        // A file cut short that the user took (a backup cut in a later program) leaves the programs
        // before the cut whole.
        const IniShape shape = IniCheckShape(bytes);
        // Example: in a file cut inside PROGRAM7, program 3 can still be read, while reading
        // program 7 itself is refused. Section names are compared without regard to case.
        const bool cutElsewhere =
            shape.problem == IniShape::CutShort && shape.section.compare(m_section, Qt::CaseInsensitive) != 0;
        if (shape.problem != IniShape::None && !cutElsewhere) {
            check.fail(IniShapeText(shape));
            throw ProgramFileDamage{check.message()};
        }
    }
    {
        // The last argument is left at its default, so a section that holds SOURCE but lacks FTYP3
        // is refused here as cut short.
        FileCheck check(m_file);
        if (!CheckProgramSection(m_file, m_section, check))
            throw ProgramFileDamage{check.message()};
    }
    ProgramModel& m = programModel();
    EnvelopeEditState& env = envelopeEditState();
    // A program without a name gets text 7306 followed by its number.
    m.PNAM = read(QStringLiteral("PNAM"), fkt_SystemGetText(7306) + QString::number(m_program));
    // Whatever the read returns, the model never takes more than 256 characters of description.
    m.MpDescription = read(QStringLiteral("MpDescription"), QString(), 257).left(256);
    m.BDEX = read(QStringLiteral("BDEX"), QStringLiteral("xxxx"));
    m.BDEY = read(QStringLiteral("BDEY"), QStringLiteral("yyyy"));
    m.EINX = byteKey(QStringLiteral("EINX"), QStringLiteral("1"));
    m.EINY = byteKey(QStringLiteral("EINY"), QStringLiteral("1"));
    // Counts from 1 to match the key names, MFRE_MESS1 to MFRE_MESS8; element 0 of the array is
    // not written.
    for (int k = 1; k <= 8; ++k)
        m.MFRE_MESS[static_cast<size_t>(k)] = byteKey(QStringLiteral("MFRE_MESS") + QString::number(k), QStringLiteral("1"));
    m.MRED = byteKey(QStringLiteral("MRED"), QStringLiteral("1"));
    m.AUSC = byteKey(QStringLiteral("AUSC"), QStringLiteral("1"));
    fkt_FormatSplit4ParameterToSingle(read(QStringLiteral("SCAL"), QStringLiteral("0,100,0,100")), m.SCAL1, m.SCAL2,
                                      m.SCAL3, m.SCAL4);
    m.MFKT = read(QStringLiteral("MFKT"), QStringLiteral("Y=F(X)"));
    // Kept as text in the form of the locale, not as a number like TRGP below; its range was
    // checked with the section and depends on MFKT.
    m.RAST = ProgramLocaleNumberText(read(QStringLiteral("RAST"), QStringLiteral("0.015")));
    m.BZUG = read(QStringLiteral("BZUG"), QStringLiteral("ABS"));
    m.TRGP = numberKey(QStringLiteral("TRGP"), QStringLiteral("10"));
    m.UKPT = read(QStringLiteral("UKPT"), QStringLiteral("XMAX"));
    m.STMD = read(QStringLiteral("STMD"), QStringLiteral("EXTERN"));
    // STMD must be read before this line, because it chooses the key: INTERNY takes STSY, any
    // other word takes STSP. Both end up in STSP1 and STSP2, so a user of these fields has to look
    // at STMD as well.
    ProgramPair(read(m.STMD == QLatin1String("INTERNY") ? QStringLiteral("STSY") : QStringLiteral("STSP"), QStringLiteral("1,10")),
         m.STSP1, m.STSP2);
    m.XNOR_STATE = byteKey(QStringLiteral("XNOR_STATE"), QStringLiteral("0"));
    m.XNOR_VOLT = byteKey(QStringLiteral("XNOR_VOLT"), QStringLiteral("5"));
    ProgramPair(read(QStringLiteral("SKAX"), QStringLiteral("0,10")), m.SKAX1, m.SKAX2);
    ProgramPair(read(QStringLiteral("SKAY"), QStringLiteral("0,100")), m.SKAY1, m.SKAY2);
    ProgramPair(read(QStringLiteral("KALX"), QStringLiteral("0.035,2.547")), m.KALX1, m.KALX2);
    m.STWX = numberKey(QStringLiteral("STWX"), QStringLiteral("0.0"));
    m.STTX = numberKey(QStringLiteral("STTX"), QStringLiteral("1.0"));
    ProgramPair(read(QStringLiteral("KALY"), QStringLiteral("0.048,0.919")), m.KALY1, m.KALY2);
    // The presence of YPIE decides the kind of sensor: with it the program is a piezo program,
    // without it the strain gauge keys are read.
    const QString ypie = read(QStringLiteral("YPIE"), QString());
    // The sensor kind of a program from a file is the program's own: no device slot is touched.
    if (!ypie.isEmpty()) {
        m.STAR = QStringLiteral("X");
        // The file holds the instrument's answer with its unit, so "20nC" becomes 20. The other
        // sensor keys are not read in this branch.
        m.YPIE = CInt(fkt_FormatFilterOnlyNumericValue(ypie));
        m.bytFileSensorKind = 1;
    } else {
        // Zeroed together with the sensor kind, so a range from a piezo program loaded earlier
        // does not remain.
        m.YPIE = 0;
        m.bytFileSensorKind = 0;
        m.STWY = numberKey(QStringLiteral("STWY"), QStringLiteral("0.0"));
        m.STTY = numberKey(QStringLiteral("STTY"), QStringLiteral("1.0"));
        m.STAR = read(QStringLiteral("STAR"), QStringLiteral("X"));
        m.YDMS_STATE = byteKey(QStringLiteral("YDMS_STATE"), QStringLiteral("1"));
        m.YDMS_EXCITATION = read(QStringLiteral("YDMS_EXCITATION"), QStringLiteral("5"));
        m.YDMS_RATING = numberKey(QStringLiteral("YDMS_RATING"), QStringLiteral("1.5"));
        m.YDMS_END = numberKey(QStringLiteral("YDMS_END"), QStringLiteral("100"));
        m.YDMS_USE = numberKey(QStringLiteral("YDMS_USE"), QStringLiteral("100"));
    }
    m.INVX = byteKey(QStringLiteral("INVX"), QStringLiteral("0"));
    m.INVY = byteKey(QStringLiteral("INVY"), QStringLiteral("0"));
    m.TRAX = byteKey(QStringLiteral("TRAX"), QStringLiteral("0"));
    m.TRAY = byteKey(QStringLiteral("TRAY"), QStringLiteral("0"));
    m.FILX = read(QStringLiteral("FILX"), QStringLiteral("50Hz"));
    m.FILY = read(QStringLiteral("FILY"), QStringLiteral("50Hz"));
    m.HKRV = byteKey(QStringLiteral("HKRV"), QStringLiteral("0"));
    m.CLIN = byteKey(QStringLiteral("CLIN"), QStringLiteral("0"));
    env.sngHkDeltaY = numberKey(QStringLiteral("HDEY"), QStringLiteral("0"));
    // The envelope's X limits and its reference range live in the envelope edit state, not in the
    // program model, so both must be kept in step when a read is undone.
    fkt_FormatSplit4ParameterToSingle(read(QStringLiteral("HXGR"), QStringLiteral("0")), env.sngHkXMin, env.sngHkXMax,
                                      env.sngHkRefXFirst, env.sngHkRefXLast);
    m.TREN = byteKey(QStringLiteral("TREN"), QStringLiteral("0"));
    m.TDEY = numberKey(QStringLiteral("TDEY"), QStringLiteral("0.0"));
    m.TGEW = intKey(QStringLiteral("TGEW"), QStringLiteral("18"), INT16_MIN, INT16_MAX);
    m.HSTA = byteKey(QStringLiteral("HSTA"), QStringLiteral("0"));
    // Bounded by the curve capacity because this count drives the decoding of every curve table
    // below.
    env.intHkPointCount = intKey(QStringLiteral("RANZ"), QStringLiteral("0"), 0, kCurvePointCapacity);
    // Has to come before curveTables(), which multiplies by the scale factors. The default is 13
    // characters long and therefore passes the length test: a missing key is parsed as zeros,
    // while a value of up to five characters is skipped, as it is in the section check.
    const QString krva = read(QStringLiteral("KRVA"), QStringLiteral("a,b,0,0,0,0,0"));
    if (krva.size() > 5)
        sub_DataSetCurveScalingWithUnits(krva);
    // Only HSTA 1 means that the section carries curve tables; otherwise the curve arrays are not
    // touched here.
    if (m.HSTA == 1)
        curveTables();
    m.FRBD = byteKey(QStringLiteral("FRBD"), QStringLiteral("0"));
    // The common section can only switch FRBD on: a "1" there overrides a 0 in the program, but a
    // "0" there leaves a 1 of the program as it is.
    QString commonFrbd;
    fkt_SystemGetPrivateProfileString(QString::fromLatin1(kSectionCommon), QStringLiteral("FRBD"), QStringLiteral("0"),
                                      commonFrbd, 200, m_file);
    if (commonFrbd == QLatin1String("1"))
        m.FRBD = 1;
    m.RBFU = byteKey(QStringLiteral("RBFU"), QStringLiteral("0"));
    m.BPFU = byteKey(QStringLiteral("BPFU"), QStringLiteral("0"));
    m.RBBE = byteKey(QStringLiteral("RBBE"), QStringLiteral("0"));
    m.BPBE = byteKey(QStringLiteral("BPBE"), QStringLiteral("0"));
    m.RBWE = numberKey(QStringLiteral("RBWE"), QStringLiteral("0.0"));
    m.BPWE = numberKey(QStringLiteral("BPWE"), QStringLiteral("0.0"));
    // The VAAx keys are stored in the instrument's transfer form with complemented digits, so they
    // must be converted before they are read as numbers. They do not pass through checked(); the
    // section check has already tried the same conversion.
    m.VAAE = ProgramNumber(fkt_FormatConvTransferValue(read(QStringLiteral("VAAE"), QStringLiteral("0.0"))));
    m.BPYS = numberKey(QStringLiteral("BPYS"), QStringLiteral("0.0"));
    m.VAAD = ProgramNumber(fkt_FormatConvTransferValue(read(QStringLiteral("VAAD"), QStringLiteral("0.0"))));
    m.VAAB = ProgramNumber(fkt_FormatConvTransferValue(read(QStringLiteral("VAAB"), QStringLiteral("0.0"))));
    m.VAAC = ProgramNumber(fkt_FormatConvTransferValue(read(QStringLiteral("VAAC"), QStringLiteral("0.0"))));
    m.VAAA = ProgramNumber(fkt_FormatConvTransferValue(read(QStringLiteral("VAAA"), QStringLiteral("0.0"))));
    m.RBDK = byteKey(QStringLiteral("RBDK"), QStringLiteral("4"));
    // Two values are the outer limits; the warning limits then take the same values.
    auto limits = [&](const QString& key, float& a, float& b, float& c, float& d) {
        // An empty or missing key leaves the zeros of ResetBeforeRead in all four limits.
        const QString value = read(key, QString());
        if (value.isEmpty())
            return;
        // A fourth field marks the full form. "1,2,3,4" is split in order; "1,2" has no fourth
        // field and gives a = 1, b = 1, c = 2, d = 2.
        if (!fkt_FormatExtractSpecParameter(value, 4, true, QStringLiteral(",")).isEmpty()) {
            ProgramFourLimits(value, a, b, c, d);
            return;
        }
        a = ProgramNumber(fkt_FormatExtractSpecParameter(value, 1, true, QStringLiteral(",")));
        d = ProgramNumber(fkt_FormatExtractSpecParameter(value, 2, true, QStringLiteral(",")));
        b = a;
        c = d;
    };
    limits(QStringLiteral("RBGR"), m.RBGR1, m.RBGR2, m.RBGR3, m.RBGR4);
    limits(QStringLiteral("BPGR"), m.BPGR1, m.BPGR2, m.BPGR3, m.BPGR4);
    fkt_DataSplitSwitchPointParam(read(QStringLiteral("SCHA"), QStringLiteral("Y,1.000,ABS")), m.SCHA1, m.SCHA2, m.SCHA3);
    fkt_DataSplitSwitchPointParam(read(QStringLiteral("SCHB"), QStringLiteral("Y,1.000,ABS")), m.SCHB1, m.SCHB2, m.SCHB3);
    for (int w = 1; w <= kMeasWindowCount; ++w)
        window(w);
}

// Runs only after RANZ and KRVA, since each table is decoded to that many points and multiplied by
// those factors. The trend curve is loaded first because it may have to stand in for the reference
// curve.
void FileProgramReader::curveTables()
{
    EnvelopeEditState& s = envelopeEditState();
    const MeasCycleData& cycle = measCycleData();
    const int16_t n = s.intHkPointCount;
    // Decodes a compressed hex text into raw 16-bit points and then derives the scaled curve from
    // them. The factor must suit the axis: sngKx for KXWE, sngKy for the others.
    auto table = [&](const char* key, PointArray<int16_t>& raw, PointArray<float>& scaled, float factor) {
        fkt_FormatConvComprHexBufIntoIntArray(read(QString::fromLatin1(key), QString(), 20000), n, 0, raw);
        fkt_DataConvIntArrayToSngArray(raw, scaled, factor, true);
    };
    table("KYTR", s.intHkTrendY, s.sngHkTrendY, cycle.sngKy);
    table("KXWE", s.intHkRefX, s.sngHkRefX, cycle.sngKx);
    table("KYMI", s.intHkTolLow, s.sngHkTolLow, cycle.sngKy);
    table("KYMA", s.intHkTolHigh, s.sngHkTolHigh, cycle.sngKy);
    const QString kywe = read(QStringLiteral("KYWE"), QString(), 20000);
    // Fewer than three characters count as no reference curve. The trend curve is copied in its
    // place, so KYTR must already be decoded at this point.
    if (kywe.size() < 3) {
        int16_t count = n;
        sub_FormatCopyIntArray(s.intHkTrendY, s.intHkRefY, count);
    } else {
        fkt_FormatConvComprHexBufIntoIntArray(kywe, n, 0, s.intHkRefY);
    }
    // Scaled after the branch, so a copied trend curve and a decoded reference curve take the same
    // path.
    fkt_DataConvIntArrayToSngArray(s.intHkRefY, s.sngHkRefY, cycle.sngKy, true);
    const QString kysu = read(QStringLiteral("KYSU"), QString(), 20000);
    // Without sums the flag goes to 0 and both arrays are set to size 1 instead of the point
    // count. Code that uses the sums has to look at the flag first.
    if (kysu.size() < 3) {
        s.intHkSumsValid = 0;
        s.lngHkYSum.redim(1);
        s.dblHkYSum.redim(1);
    } else {
        fkt_FormatConvComprHexBufIntoLngArray(kysu, n, 0.0F, s.lngHkYSum);
        fkt_DataConvLngArrayToKDblArray(s.lngHkYSum, s.dblHkYSum, cycle.sngKy);
        // Raised only after the raw sums and the scaled sums have both been filled.
        s.intHkSumsValid = kTrue;
    }
    // Last, because the bands are computed from the trend and tolerance curves loaded above.
    CalcToleranceBands();
}

void FileProgramReader::window(int w)
{
    // Windows count from 1 in the keys and from 0 in the array: window 1 is FTYP1 and Windows[0].
    ProgramWindowSettings& win = programModel().Windows[static_cast<size_t>(w - 1)];
    const QString number = QString::number(w);
    win.FTYP = read(QStringLiteral("FTYP") + number, QStringLiteral("AUS"));
    // A window that is off keeps the inactive flag fkt_DataReadProgram gave it. Its other fields
    // are not read, so they mean nothing while the flag is 0.
    if (win.FTYP == QLatin1String("AUS"))
        return;
    win.intWindowActive = kTrue;
    win.FEIN = read(QStringLiteral("FEIN") + number, QStringLiteral("LINKS"));
    win.FAUS = read(QStringLiteral("FAUS") + number, QStringLiteral("RECHTS"));
    fkt_FormatSplit4ParameterToSingle(read(QStringLiteral("FGRZ") + number, QString()), win.FGRZ1, win.FGRZ2, win.FGRZ3,
                                      win.FGRZ4);
    const QString trend = read(QStringLiteral("FTRE") + number, QString());
    // A text under six characters counts as no trend limits, and the third and fourth window
    // limits take their place; FGRZ must therefore be split first. "1,2" has three characters and
    // falls back, "0.5,0.7" has seven and is used. The section check skips the same short texts.
    if (trend.size() < 6) {
        win.FTRE1 = win.FGRZ3;
        win.FTRE2 = win.FGRZ4;
    } else {
        fkt_FormatSplit2ParameterToSingle(trend, win.FTRE1, win.FTRE2);
    }
    // Loading is no edit by the user, so the mark is cleared once the limits are in place.
    win.intWindowLimitsEdited = 0;
}

// ---- The instrument ----------------------------------------------------------------------------------

class InstrumentProgramReader {
public:
    InstrumentProgramReader(int16_t slot, int16_t program) : m_slot(slot), m_program(program)
    {
        // The lowest bit of intTormP1 marks a piezo device: 3 gives true, 2 gives false. It is
        // taken once, so the kind of sensor cannot change in the middle of a read.
        m_piezo = (deviceList().slot(slot).intTormP1 & 1) != 0;
    }

    void run();

    // Outlives the throw: when a run-time error is trapped, fkt_DataReadProgram looks here to see
    // whether a step had failed before it.
    int16_t m_status = kLinkDone;   ///< the status of the last step
    // Taken in run() and given back by fkt_DataReadProgram after success, after ReadEnd and after
    // a trapped error. It is optional so that it can be released while the reader still exists.
    std::optional<SpsLinkHold> m_hold;

private:
    bool firmware(int32_t threshold) { return fkt_ToolsIsDeviceVersionValid(threshold, m_slot) == kTrue; }

    // Must follow each exchange on the link. By throwing it ends the read from any depth, so the
    // blocks above it need no status handling of their own.
    void check()
    {
        if (fkt_DataCheckTransferResult(m_status) == kTrue)
            throw ReadEnd{m_status};
    }

    // Does not move the progress bar; the caller does that, because one step may cover several
    // commands.
    void command(const QString& text)
    {
        m_status = fkt_SerialSendCommand(m_slot, text, kTrue, kTrue);
        check();
    }

    /// A query with its abort check (no progress step).
    QString ask(const QString& text)
    {
        QString answer;
        m_status = fkt_SerialSendQuery(m_slot, text, answer, kTrue);
        check();
        return answer;
    }

    // Any status but "go on" is turned into a cancel, whatever its value.
    void step()
    {
        m_status = fkt_ProgramIncrProgressBar(m_program);
        if (m_status != kStepGoOn)
            throw ReadEnd{kStepCancelled};
    }

    /// A query with its abort check and progress step.
    QString query(const QString& text)
    {
        const QString answer = ask(text);
        step();
        return answer;
    }

    void item(std::initializer_list<int> texts) { transferProgressState().varTransferItem = fkt_ProgressProgramItem(texts, m_program); }

    void envelopeBlock();
    bool curveQueries();
    void clinchBlock();
    void window(int w);

    int16_t m_slot;
    int16_t m_program;
    bool m_piezo = false;
};

// Sends the queries in a fixed order in which some answers decide later questions: FRBD and CLIN,
// STMD, HSTA and the window types.
void InstrumentProgramReader::run()
{
    ProgramModel& m = programModel();
    sub_DataOpenProgress(kProgramTransferSteps);
    m_hold.emplace();

    // Paired with the "MEFR! 1" at the end, which lets the instrument measure again. After a
    // cancel or a trapped error SelectActiveProgramAgain() sends that command instead.
    command(QStringLiteral("MEFR! 0"));
    // Called directly and not through step(), so a cancel reported here does not yet end the read;
    // the step after the program selection is the first that can.
    fkt_ProgramIncrProgressBar(m_program);
    item({kTextSettings});
    const QString select = QStringLiteral("PRNR! ") + QString::number(m_program);
    command(select);
    if (!firmware(kFirmwareSecondSelection))
        command(select);
    step();

    // Each answer goes to its parser; one that cannot be taken apart ends the read through its trap.
    m.PNAM = query(QStringLiteral("PNAM?"));
    m.BDEX = query(QStringLiteral("BDEX?"));
    m.BDEY = query(QStringLiteral("BDEY?"));
    RaiseAnswerFault(ParseProgramByte(query(QStringLiteral("EINX?")), m.EINX));
    RaiseAnswerFault(ParseProgramByte(query(QStringLiteral("EINY?")), m.EINY));
    for (int k = 1; k <= 5; ++k)
        RaiseAnswerFault(ParseProgramByte(query(QStringLiteral("MFRE? MESS") + QString::number(k)), m.MFRE_MESS[static_cast<size_t>(k)]));
    RaiseAnswerFault(ParseProgramByteOrZero(query(QStringLiteral("MFRE? MESS6")), m.MFRE_MESS[6]));
    m.CLIN = 0;
    if (firmware(kFirmwareEnvelope))
        RaiseAnswerFault(ParseProgramByte(query(QStringLiteral("CLIN?")), m.CLIN));
    m.FRBD = 0;
    if (firmware(kFirmwareClinch)) {
        RaiseAnswerFault(ParseProgramByte(query(QStringLiteral("FRBD?")), m.FRBD));
        m.DCNT = query(QStringLiteral("DCNT?"));
    }
    // Both are zeroed first because they are asked for only when FRBD and CLIN are both 1, which
    // is why those two are queried earlier.
    m.MFRE_MESS[7] = m.MFRE_MESS[8] = 0;
    if (m.FRBD == 1 && m.CLIN == 1) {
        RaiseAnswerFault(ParseProgramByteOrZero(query(QStringLiteral("MFRE? MESS7")), m.MFRE_MESS[7]));
        RaiseAnswerFault(ParseProgramByteOrZero(query(QStringLiteral("MFRE? MESS8")), m.MFRE_MESS[8]));
    }
    RaiseAnswerFault(ParseProgramByteOrZero(query(QStringLiteral("MRED?")), m.MRED));
    RaiseAnswerFault(ParseProgramCounters(query(QStringLiteral("MERG?")), m.MERG));
    RaiseAnswerFault(ParseProgramByte(query(QStringLiteral("AUSC?")), m.AUSC));
    RaiseAnswerFault(ParseProgramScale(query(QStringLiteral("SCAL?")), m));
    m.MFKT = query(QStringLiteral("MFKT?"));
    RaiseAnswerFault(ParseProgramGrid(query(QStringLiteral("RAST?")), m.RAST));
    m.BZUG = query(QStringLiteral("BZUG?"));
    RaiseAnswerFault(ParseProgramValue(query(QStringLiteral("TRGP?")), m.TRGP));
    m.UKPT = query(QStringLiteral("UKPT?"));
    m.STMD = query(QStringLiteral("STMD?"));
    // As in the file, STMD chooses between two questions whose answers share STSP1 and STSP2.
    RaiseAnswerFault(ParseProgramPair(query(m.STMD == QLatin1String("INTERNY") ? QStringLiteral("STSY?") : QStringLiteral("STSP?")),
                          m.STSP1, m.STSP2));
    RaiseAnswerFault(ParseProgramPair(query(QStringLiteral("SKAX?")), m.SKAX1, m.SKAX2));
    RaiseAnswerFault(ParseProgramPair(query(QStringLiteral("SKAY?")), m.SKAY1, m.SKAY2));
    RaiseAnswerFault(ParseProgramPair(query(QStringLiteral("KALX?")), m.KALX1, m.KALX2));
    RaiseAnswerFault(ParseProgramValue(query(QStringLiteral("STWX?")), m.STWX));
    RaiseAnswerFault(ParseProgramValue(query(QStringLiteral("STTX?")), m.STTX));
    RaiseAnswerFault(ParseProgramPair(query(QStringLiteral("KALY?")), m.KALY1, m.KALY2));
    // Here the device slot decides the sensor kind, not the program as in a file; a piezo device
    // is not asked for the strain gauge values.
    if (!m_piezo) {
        RaiseAnswerFault(ParseProgramValue(query(QStringLiteral("STWY?")), m.STWY));
        RaiseAnswerFault(ParseProgramValue(query(QStringLiteral("STTY?")), m.STTY));
        m.STAR = query(QStringLiteral("STAR?"));
        RaiseAnswerFault(ParseProgramStrainGauge(query(QStringLiteral("YDMS?")), m));
    } else {
        m.STAR = QStringLiteral("X");
        RaiseAnswerFault(ParseProgramFilteredWhole(query(QStringLiteral("YPIE?")), m.YPIE));
    }
    RaiseAnswerFault(ParseProgramZeroing(query(QStringLiteral("XNOR?")), m));
    RaiseAnswerFault(ParseProgramFilteredByte(query(QStringLiteral("INVX?")), m.INVX));
    RaiseAnswerFault(ParseProgramFilteredByte(query(QStringLiteral("INVY?")), m.INVY));
    RaiseAnswerFault(ParseProgramFilteredByte(query(QStringLiteral("TRAX?")), m.TRAX));
    RaiseAnswerFault(ParseProgramFilteredByte(query(QStringLiteral("TRAY?")), m.TRAY));
    m.FILX = query(QStringLiteral("FILX?"));
    m.FILY = query(QStringLiteral("FILY?"));
    // Zeroed here because envelopeBlock() may be skipped; HSTA 0 then says that there are no curve
    // tables.
    m.HKRV = m.HSTA = 0;
    // Must precede envelopeBlock(), whose curves are multiplied by the factors of this scaling.
    sub_DataSetCurveScalingWithUnits(query(QStringLiteral("KRVA?")));
    if (firmware(kFirmwareEnvelope))
        envelopeBlock();
    clinchBlock();
    fkt_DataSplitSwitchPointParam(query(QStringLiteral("SCHA?")), m.SCHA1, m.SCHA2, m.SCHA3);
    fkt_DataSplitSwitchPointParam(query(QStringLiteral("SCHB?")), m.SCHB1, m.SCHB2, m.SCHB3);
    item({kTextWindowSettings});
    m.FCNT = query(QStringLiteral("FCNT?"));
    for (int w = 1; w <= kMeasWindowCount; ++w)
        window(w);

    command(QStringLiteral("MEFR! 1"));
    // The result is not looked at: the program is complete, so a cancel at this point no longer
    // discards it.
    fkt_ProgramIncrProgressBar(m_program);
}

void InstrumentProgramReader::envelopeBlock()
{
    // Link failures and cancels inside this block still throw; only curves that cannot be
    // converted are handled here.
    ProgramModel& m = programModel();
    EnvelopeEditState& env = envelopeEditState();
    item({kTextSettings, kTextEnvelope});
    m.HCNT = query(QStringLiteral("HCNT?"));
    RaiseAnswerFault(ParseProgramByte(query(QStringLiteral("HKRV?")), m.HKRV));
    RaiseAnswerFault(ParseProgramValue(query(QStringLiteral("HDEY?")), env.sngHkDeltaY));
    RaiseAnswerFault(ParseProgramEnvelopeRange(query(QStringLiteral("HXGR?")), env));
    RaiseAnswerFault(ParseProgramByte(query(QStringLiteral("TREN?")), m.TREN));
    m.TCNT = query(QStringLiteral("TCNT?"));
    RaiseAnswerFault(ParseProgramValue(query(QStringLiteral("TDEY?")), m.TDEY));
    RaiseAnswerFault(ParseProgramWhole(query(QStringLiteral("TGEW?")), m.TGEW));
    RaiseAnswerFault(ParseProgramByte(query(QStringLiteral("HSTA?")), m.HSTA));
    // The point count has to be known before curveQueries(), which decodes each table to this
    // length.
    RaiseAnswerFault(ParseProgramWhole(query(QStringLiteral("RANZ?")), env.intHkPointCount));
    if (m.HSTA != 1)
        return;
    // Curve data that cannot be converted does not end the read: the envelope is disabled and the
    // remaining settings are still queried.
    if (!curveQueries()) {
        int16_t program = m_program;
        // The box waits for the user: the PLC is let through meanwhile.
        fkt_DataDisableInvalidEnvelope(m_slot, program, true);
    }
}

// Returns false at the first table that fails to convert, and the queries after it are not sent. A
// conversion result below 2 counts as failure.
bool InstrumentProgramReader::curveQueries()
{
    EnvelopeEditState& s = envelopeEditState();
    const MeasCycleData& cycle = measCycleData();
    const int16_t n = s.intHkPointCount;
    item({kTextReferenceCurve});
    // Both the firmware and the user's setting must allow compression. The choice holds for the
    // whole read: the K queries bring compressed tables, the R queries plain hex lists.
    const bool compressed = firmware(kFirmwareCompressedTables) && appSettings().bytComprimizeCurve == 1;
    // Asks for one table in the chosen form, fills the raw points and then scales them, so raw and
    // scaled curves describe the same data.
    auto table = [&](const char* compressedQuery, const char* plainQuery, PointArray<int16_t>& raw,
                     PointArray<float>& scaled, float factor) {
        if (compressed) {
            if (fkt_FormatConvComprHexBufIntoIntArray(query(QString::fromLatin1(compressedQuery)), n, 0, raw) < 2)
                return false;
        } else if (fkt_FormatConvHexListIntoIntArray(raw, query(QString::fromLatin1(plainQuery)), 0.0F, n) < 2) {
            return false;
        }
        return fkt_DataConvIntArrayToSngArray(raw, scaled, factor, true) >= 2;
    };
    if (!table("KXWE?", "RXWE?", s.intHkRefX, s.sngHkRefX, cycle.sngKx)
        || !table("KYWE?", "RYWE?", s.intHkRefY, s.sngHkRefY, cycle.sngKy))
        return false;
    item({kTextTrendCurve});
    if (!table("KYTR?", "RYTR?", s.intHkTrendY, s.sngHkTrendY, cycle.sngKy))
        return false;
    item({kTextEnvelope});
    if (!table("KYMI?", "RYMI?", s.intHkTolLow, s.sngHkTolLow, cycle.sngKy)
        || !table("KYMA?", "RYMA?", s.intHkTolHigh, s.sngHkTolHigh, cycle.sngKy))
        return false;
    // The sums are only asked for in compressed form. With plain tables they are marked not valid,
    // as for a file without KYSU.
    if (compressed) {
        if (fkt_FormatConvComprHexBufIntoLngArray(query(QStringLiteral("KYSU?")), n, 0.0F, s.lngHkYSum) < 2)
            return false;
        if (fkt_DataConvLngArrayToKDblArray(s.lngHkYSum, s.dblHkYSum, cycle.sngKy) < 2)
            return false;
        s.intHkSumsValid = kTrue;
    } else {
        s.lngHkYSum.redim(1);
        s.dblHkYSum.redim(1);
        s.intHkSumsValid = 0;
    }
    // Nothing is asked from here on; the text tells the user that the bands are being calculated.
    transferProgressState().varTransferItem =
        fkt_SystemGetText(kTextTrendCurve) + QLatin1Char(' ') + fkt_SystemGetText(kTextCalculating);
    return CalcToleranceBands();
}

void InstrumentProgramReader::clinchBlock()
{
    // Without this firmware the zeros of ResetBeforeRead stay, and RBDK stays 4.
    if (!firmware(kFirmwareClinch))
        return;
    ProgramModel& m = programModel();
    // Each pair ties a question to the model field its answer goes to; the questions are sent in
    // the order listed.
    for (auto [request, target] : {std::pair{"RBFU?", &m.RBFU}, std::pair{"BPFU?", &m.BPFU},
                                   std::pair{"RBBE?", &m.RBBE}, std::pair{"BPBE?", &m.BPBE}})
        RaiseAnswerFault(ParseProgramByte(query(QString::fromLatin1(request)), *target));
    RaiseAnswerFault(ParseProgramValue(query(QStringLiteral("RBWE?")), m.RBWE));
    RaiseAnswerFault(ParseProgramValue(query(QStringLiteral("BPWE?")), m.BPWE));
    RaiseAnswerFault(ParseProgramTransferValue(query(QStringLiteral("VAAE?")), m.VAAE));
    RaiseAnswerFault(ParseProgramValue(query(QStringLiteral("BPYS?")), m.BPYS));
    for (auto [request, target] : {std::pair{"VAAD?", &m.VAAD}, std::pair{"VAAB?", &m.VAAB},
                                   std::pair{"VAAC?", &m.VAAC}, std::pair{"VAAA?", &m.VAAA}})
        RaiseAnswerFault(ParseProgramTransferValue(query(QString::fromLatin1(request)), *target));
    RaiseAnswerFault(ParseProgramClinchClasses(query(QStringLiteral("RBDK?")), m.RBDK));
    RaiseAnswerFault(ParseProgramLimits(query(QStringLiteral("RBGR?")), m.RBGR1, m.RBGR2, m.RBGR3, m.RBGR4));
    RaiseAnswerFault(ParseProgramLimits(query(QStringLiteral("BPGR?")), m.BPGR1, m.BPGR2, m.BPGR3, m.BPGR4));
}

void InstrumentProgramReader::window(int w)
{
    // Uses ask() for the single questions and one step() at the end, so a window moves the
    // progress bar once however many questions it needs: one for AUS, three for ONLINE, four for
    // BLOCK, five for other types.
    ProgramWindowSettings& win = programModel().Windows[static_cast<size_t>(w - 1)];
    const QString number = QString::number(w);
    win.FTYP = ask(QStringLiteral("FTYP? ") + number);
    // The step is still needed here, or a window that is off would not count in the progress.
    if (win.FTYP == QLatin1String("AUS")) {
        step();
        return;
    }
    win.intWindowActive = kTrue;
    // ONLINE is asked for neither FEIN nor FAUS, BLOCK only for FEIN. Fields that are not asked
    // for keep their former content, so FTYP tells which of them count.
    if (win.FTYP != QLatin1String("ONLINE")) {
        win.FEIN = ask(QStringLiteral("FEIN? ") + number);
        if (win.FTYP != QLatin1String("BLOCK"))
            win.FAUS = ask(QStringLiteral("FAUS? ") + number);
    }
    RaiseAnswerFault(ParseProgramWindowLimits(ask(QStringLiteral("FGRZ? ") + number), win));
    RaiseAnswerFault(ParseProgramWindowTrend(ask(QStringLiteral("FTRE? ") + number), win));
    win.intWindowLimitsEdited = 0;
    step();
}

/// Selects the program of the settings dialog's active-program label again and lets the instrument
/// measure; the results do not matter.
void SelectActiveProgramAgain()
{
    // Works on the current device and the dialog's label, not on the slot and program that were
    // being read.
    CommContext& ctx = commContext();
    const int16_t device = ctx.intCurrentDevice;
    fkt_SerialSendCommand(device, QStringLiteral("PRNR! ") + parameterizeSeam().labActiveProgramNo, kTrue, kTrue);
    fkt_SerialSendCommand(device, QStringLiteral("MEFR! 1"), kTrue, kTrue);
    // Takes back the flag fkt_DataReadProgram sets before the instrument read.
    ctx.intMultiAnswerOk = 0;
}

/// Opens the program editor on the model, or says that it is not there yet.
int16_t OpenEditor(int16_t& source)
{
    ProgramEditorSeam& seam = programEditorSeam();
    // Without an editor the user gets a message, but the result is still kLinkDone: the read
    // succeeded and the model is filled.
    if (!seam.formLoad) {
        uiServices().msgBox(TextWith(kTextFunctionNotAvailable, fkt_SystemGetText(kTextProgramSettings)),
                            vbOKOnly | vbInformation, appPaths().strProductTitle);
        return kLinkDone;
    }
    seam.formLoad(source);
    EditorChanges& changes = editorChanges();
    // Held at 0 while the name is put into the editor and raised afterwards, so code that looks at
    // the flag sees this as part of loading.
    changes.intProgramLoaded = 0;
    if (seam.showProgramName)
        seam.showProgramName(programModel().PNAM);
    changes.intProgramLoaded = kTrue;
    if (seam.setDialogControlFormat)
        seam.setDialogControlFormat();
    return kLinkDone;
}

}  // namespace

ProgramEditorSeam& programEditorSeam() { return g_editorSeam; }
ParameterizeSeam& parameterizeSeam() { return g_parameterizeSeam; }

void resetProgramTransferSeams()
{
    // Drops the hooks; until they are set again OpenEditor() shows its message and
    // sub_ParameterizeReadProgramNames() does nothing.
    g_editorSeam = ProgramEditorSeam{};
    g_parameterizeSeam = ParameterizeSeam{};
}

void sub_ParameterizeReadProgramNames()
{
    if (g_parameterizeSeam.readProgramNames)
        g_parameterizeSeam.readProgramNames();
}

// The source is kSourceFile, kSourceNewProgram or else the slot of an instrument. Returns the
// editor's kLinkDone on success, 0 when the sensor stage is not supported, otherwise the status of
// the failure.
int16_t fkt_DataReadProgram(int16_t& source, int16_t program)
{
    // Declared outside the trapped code so that the error handler can reach the link hold and the
    // last status. It stays empty for a file, a new program or an error before the link is up.
    std::optional<InstrumentProgramReader> reader;
    const bool instrument = source != kSourceFile && source != kSourceNewProgram;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            ResetBeforeRead();
            if (instrument && source >= 0 && !fkt_DataSensorStageSupported(source))
                return int16_t(0);
            ProgramModel& m = programModel();
            m.bytProgramNo = static_cast<uint8_t>(program);
            // The readers only ever raise this flag, for windows that are not AUS, so it must be
            // cleared for all windows first.
            for (ProgramWindowSettings& win : m.Windows)
                win.intWindowActive = 0;
            if (source == kSourceFile) {
                // Copied after the reset, so a damaged file brings back the reset state with the
                // new program number, not the program that was loaded before.
                const ProgramModel before = programModel();
                const EnvelopeEditState envelopeBefore = envelopeEditState();
                try {
                    FileProgramReader(appSettings().strParamFile, program).run();
                } catch (const ProgramFileDamage& damage) {
                    // Nothing of the program is kept or opens; the user learns which file and what is wrong.
                    programModel() = before;
                    envelopeEditState() = envelopeBefore;
                    errorInfo().strErrDescription = damage.message;
                    errorInfo().lngErrNumber = kErrTypeMismatch;
                    sub_SystemMsgBox(damage.message, vbOKOnly | vbExclamation, fkt_SystemGetText(kTextOpenTitle), 0);
                    return int16_t(kLinkFailed);
                }
            } else if (instrument) {
                // A failure here returns before the reader exists, so there is no hold to release
                // and no progress display to close.
                const int16_t init = fkt_SerialInitInterface(kTimingTransfer, kTrue);
                if (init != kLinkDone)
                    return init;
                commContext().intMultiAnswerOk = kTrue;
                reader.emplace(source, program);
                try {
                    reader->run();
                } catch (const ReadEnd& end) {
                    // Released first, before the commands that select the active program again.
                    reader->m_hold.reset();
                    // After a cancel the link still works, so the active program is selected again
                    // and measuring resumes. After a link failure no further command is sent.
                    if (end.result == kStepCancelled) {
                        SelectActiveProgramAgain();
                    } else {
                        sub_DataCloseProgress();
                    }
                    return end.result;
                }
                reader->m_hold.reset();
                sub_DataCloseProgress();
            }
            // A new program skips both branches and opens the editor on the reset model.
            return OpenEditor(source);
        },
        [&](const RuntimeError& e) -> int16_t {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            sub_SerialShowError(e.description, e.number, 0);
            // No reader means that no instrument read had begun, so there is nothing to release or
            // to select again.
            if (!reader)
                return int16_t(kLinkFailed);
            reader->m_hold.reset();
            sub_DataCloseProgress();
            SelectActiveProgramAgain();
            // An error can be raised although the last step reported kLinkDone; kLinkFailed is
            // returned then, so the caller does not take it for success.
            return reader->m_status == kLinkDone ? kLinkFailed : reader->m_status;
        });
}

}  // namespace tormelle
