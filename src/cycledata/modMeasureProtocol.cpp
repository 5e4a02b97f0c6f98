#include "cycledata/modMeasureProtocol.h"

#include "platform/PlatformFiles.h"
#include "link/modCurveCodec.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "cycledata/modMeasDataBits.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "settings/modChecksum.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modFormatTransfer.h"
#include "toolbox/modTools.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <list>
#include <map>
#include <optional>
#include <vector>

namespace tormelle {

namespace {

constexpr int kListPieceLength = 500;
constexpr int kListMaxPieces = 1200;
const QString kCrLf = QStringLiteral("\r\n");

/// F4: four significant figures with a point.
QString F4(float value) { return fkt_FormatSngToStr(value, true, true, false, false, false); }
/// FP: the single's plain text with a point.
QString FP(float value) { return fkt_FormatSngToStr(value, false, true, false, false, false); }
QString Int(int64_t value) { return QString::number(value); }

/// The bytes of one protocol file, section by section: every text goes in as its Windows-1252 bytes
/// (as the whole text converted at once would), the encoded lists as they are.
class ProtocolText {
public:
    /// Room for a protocol with two full curves from the start: the text grows in place.
    ProtocolText() { m_text.reserve(48 * 1024); }
    void section(QStringView name)
    {
        if (!m_text.isEmpty())
            m_text += "\r\n";
        m_text += '[';
        AppendAsAnsi(name, &m_text);
        m_text += "]\r\n";
    }
    void key(QStringView name, QStringView value)
    {
        AppendAsAnsi(name, &m_text);
        m_text += '=';
        AppendAsAnsi(value, &m_text);
        m_text += "\r\n";
    }
    void key(const char* name, QStringView value) { key(QLatin1StringView(name), value); }
    void key(QLatin1StringView name, QStringView value)
    {
        if (QtPrivate::isAscii(name))
            m_text += QByteArrayView(name.data(), name.size());
        else
            AppendAsAnsi(QString(name), &m_text);
        m_text += '=';
        AppendAsAnsi(value, &m_text);
        m_text += "\r\n";
    }
    /// A list already encoded as one text (plain ASCII): pieces of 500 characters under stem1,
    /// stem2 …, at most 1200 pieces; an empty text writes nothing. The stem's bytes are made once and
    /// the room for all pieces is taken at once.
    void listKeys(QStringView stem, const QByteArray& encoded)
    {
        const int pieces = std::min<int>((encoded.size() + kListPieceLength - 1) / kListPieceLength, kListMaxPieces);
        if (pieces <= 0)
            return;
        const qsizetype size = encoded.size();
        QByteArray stemBytes;
        AppendAsAnsi(stem, &stemBytes);
        constexpr qsizetype kPieceFrame = 4 + 1 + 2;  // the piece's number, "=", CR LF
        m_text.reserve(m_text.size() + std::min<qsizetype>(size, qsizetype{kListPieceLength} * kListMaxPieces)
                       + pieces * (stemBytes.size() + kPieceFrame));
        char number[12];
        for (int n = 0; n < pieces; ++n) {
            m_text += stemBytes;
            const std::to_chars_result end = std::to_chars(number, number + sizeof number, n + 1);
            m_text += QByteArrayView(number, end.ptr - number);
            m_text += '=';
            const qsizetype from = static_cast<qsizetype>(n) * kListPieceLength;
            m_text += QByteArrayView(encoded.constData() + from, std::min<qsizetype>(kListPieceLength, size - from));
            m_text += "\r\n";
        }
    }
    const QByteArray& text() const { return m_text; }

private:
    QByteArray m_text;
};

QByteArray RawList(const PointArray<int16_t>& values, int16_t count)
{
    QByteArray out;
    if (count > 0)
        fkt_FormatConvIntArrayIntoComprHexBuf(values, 0, out, count);
    return out;
}

QByteArray TableList(const PointArray<float>& values, float factor, int16_t count)
{
    QByteArray out;
    if (count > 0 && factor != 0.0F)
        fkt_FormatConvKSngArrayIntoComprHexBuf(values, out, factor, count, 0.0F);
    return out;
}

bool Has(int32_t bits, int32_t mask) { return fkt_MeasCheckFlags(bits, mask) == kTrue; }

QString Sep() { return QString(QDir::separator()); }

/// The year and day folders of a day below base: base/YYYY/MMDD.
QString DayFolder(const QString& base, const QDate& day)
{
    return base + Sep() + QStringLiteral("%1").arg(day.year(), 4, 10, QLatin1Char('0')) + Sep()
           + QStringLiteral("%1%2").arg(day.month(), 2, 10, QLatin1Char('0')).arg(day.day(), 2, 10, QLatin1Char('0'));
}

/// The same for today.
QString DayFolder(const QString& base) { return DayFolder(base, QDate::currentDate()); }

/// The folders of cycle protocols found or made in this run: the path of the next file into one of
/// them does not look at its folder again. A folder taken away meanwhile is made again when the file
/// cannot be created in it (WriteWithChecksum), as the look would have made it before.
struct KnownFolders {
    QSet<QString> folders;
    QString uncheckedPath;    ///< the last path handed out without a look at its folder
    QString uncheckedFolder;  ///< that path's folder
};

KnownFolders& knownFolders()
{
    static KnownFolders known;
    return known;
}

/// More folders than a line has stations and days of a run: the set starts anew.
constexpr qsizetype kKnownFoldersMost = 256;

/// Makes the folder (and those above it) unless it is known; true when it was known (not looked at).
bool MakeFolderUnlessKnown(const QString& folder)
{
    KnownFolders& known = knownFolders();
    if (known.folders.contains(folder))
        return true;
    if (fkt_FileCreatePath(folder, 0) == -1) {
        if (known.folders.size() >= kKnownFoldersMost)
            known.folders.clear();
        known.folders.insert(folder);
    }
    return false;
}

/// A protocol file its folder did not take, kept to be written under its path later.
struct KeptFile {
    QString path;
    QString folder;
    QByteArray body;                   ///< the text before the checksum section, of its own size
    std::function<void()> afterWrite;  ///< what waits for the file once it is written
};

/// The kept files in the order they were kept, their paths (taken meanwhile), their bytes and
/// their bounds.
struct KeptFiles {
    std::list<KeptFile> files;
    QSet<QString> paths;
    qsizetype bytes = 0;
    qsizetype mostFiles = kKeptProtocolFilesMost;
    qsizetype mostBytes = kKeptProtocolBytesMost;
};

KeptFiles& keptFiles()
{
    static KeptFiles kept;
    return kept;
}

/// Whether a file stands at the path or a kept file will go there.
/// Whatever stands at a name takes it (a link loop, which no file lies behind, too), and so does a
/// protocol kept for a folder that takes no file yet.
bool NameTaken(const QString& path)
{
    return keptFiles().paths.contains(path) || PlatformFileProblem(path) != FileOpenProblem::Missing;
}

/// The last "#n" given per folder and name: the next file of that name goes on from there.
std::map<QString, int>& NameNumbers()
{
    static std::map<QString, int> numbers;
    return numbers;
}

/// stem + insert(n) + tail, free on disk and among the kept files: the plain name first, then "#n"
/// from the last number given for this folder and name on. Once a name has a number the plain name is
/// not asked about again (one file lookup per path, not two): the run goes on numbering even when
/// files of the name were taken away meanwhile, so that no name comes twice. The numbers of at most
/// kProtocolNameNumbersMost names are kept (a long run meets names in many folders and days): beyond
/// them all are forgotten, and a name looks from "#1" on for its next free number again.
QString FreeName(const QString& folder, const QString& stem, const QString& tail)
{
    const QString plain = folder + Sep() + stem + tail;
    std::map<QString, int>& numbers = NameNumbers();
    auto known = numbers.find(plain);
    if (known == numbers.end()) {
        if (!NameTaken(plain))
            return plain;
        if (numbers.size() >= kProtocolNameNumbersMost)
            numbers.clear();
        known = numbers.emplace(plain, 0).first;
    }
    int& last = known->second;
    for (int n = last + 1;; ++n) {
        const QString candidate = folder + Sep() + stem + QLatin1Char('#') + QString::number(n) + tail;
        if (!NameTaken(candidate)) {
            last = n;
            return candidate;
        }
    }
}

void RaiseOutsideBase(const QString& path)
{
    RaiseRuntimeError(kErrPathFileAccess, RuntimeErrorDescription(kErrPathFileAccess) + QStringLiteral(": ") + path);
}

/// Opens the save file of path. A path handed out without a look at its known folder whose file
/// cannot be created because the folder went meanwhile: the folder is made (as the look would have
/// made it) and the file opened again.
bool OpenSaveFile(std::optional<QSaveFile>& file, const QString& path)
{
    KnownFolders& known = knownFolders();
    const bool unchecked = !known.uncheckedPath.isEmpty() && path == known.uncheckedPath;
    const QString folder = unchecked ? known.uncheckedFolder : QString();
    known.uncheckedPath.clear();
    known.uncheckedFolder.clear();
    file.emplace(path);
    if (file->open(QIODevice::WriteOnly) || !unchecked || fkt_FileFolderExists(folder))
        return file->isOpen();
    known.folders.remove(folder);
    MakeFolderUnlessKnown(folder);
    file.emplace(path);
    return file->open(QIODevice::WriteOnly);
}

ProtocolWrittenHook& protocolWrittenHook()
{
    static ProtocolWrittenHook hook;
    return hook;
}

/// Writes text and its checksum section to path through a temporary file; the failing step's code.
/// The hook hears of the file once it is in place.
int16_t WriteWithChecksum(const QString& path, const QByteArray& body)
{
    int16_t step = kProtocolCreateFailed;
    const ProtocolWrittenHook& hook = protocolWrittenHook();
    ProtocolFileWritten written;
    QString folder;
    if (hook) {
        folder = QFileInfo(path).path();
        PlatformEntryStamp(folder, &written.folderBefore);
    }
    return TrapErrorsHandled(
        [&]() -> int16_t {
            std::optional<QSaveFile> saveFile;
            const bool opened = OpenSaveFile(saveFile, path);
            QSaveFile& file = *saveFile;
            if (!opened)
                RaiseRuntimeError(kErrPathFileAccess, file.errorString());
            step = kProtocolWriteFailed;
            if (file.write(body) != body.size())
                RaiseRuntimeError(kErrPathFileAccess, file.errorString());
            step = kProtocolStripFailed;
            const int32_t checksum = ChecksumCrc16(ChecksumCoveredBytes(body));
            step = kProtocolChecksumFailed;
            const QByteArray tail = ToAnsi(kCrLf + QStringLiteral("[SECURITY32]") + kCrLf + QStringLiteral("Value=")
                                           + QString::number(checksum));
            if (file.write(tail) != tail.size())
                RaiseRuntimeError(kErrPathFileAccess, file.errorString());
            step = kProtocolCloseFailed;
            QString reason;
            if (!PlatformCommitSaveFile(file, &reason))
                RaiseRuntimeError(kErrPathFileAccess, reason);
            if (hook) {
                PlatformEntryStamp(folder, &written.folderAfter);
                PlatformEntryStamp(path, &written.file);
                written.path = path;
                written.text = body;
                written.tail = tail;
                hook(std::move(written));
            }
            return kProtocolWritten;
        },
        [&](const RuntimeError& e) -> int16_t {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            return step;
        });
}

/// Writes a kept file, its folder made first when it is not there (any more).
int16_t WriteKeptFile(const KeptFile& file)
{
    if (fkt_FileFolderExists(file.folder) != -1) {
        knownFolders().folders.remove(file.folder);
        MakeFolderUnlessKnown(file.folder);
    }
    return WriteWithChecksum(file.path, file.body);
}

/// One round over the kept files (WriteKeptProtocolFiles); `refused` gets the failing step of each
/// folder that refused one. What waits for the files written runs once the round is over.
qsizetype WriteKeptRound(QHash<QString, int16_t>& refused)
{
    KeptFiles& kept = keptFiles();
    qsizetype written = 0;
    std::vector<std::function<void()>> waiting;
    for (auto it = kept.files.begin(); it != kept.files.end();) {
        if (refused.contains(it->folder)) {
            ++it;
            continue;
        }
        const int16_t result = WriteKeptFile(*it);
        if (result != kProtocolWritten) {
            refused.insert(it->folder, result);
            ++it;
            continue;
        }
        kept.bytes -= it->body.size();
        kept.paths.remove(it->path);
        if (it->afterWrite)
            waiting.push_back(std::move(it->afterWrite));
        it = kept.files.erase(it);
        ++written;
    }
    for (const std::function<void()>& then : waiting)
        then();
    return written;
}

/// Writes the kept files that their folders take, then this one; what its folder does not take
/// (or a folder that refused a kept file just now) is kept within the bounds.
ProtocolWriteOutcome WriteOrKeep(const QString& path, const QByteArray& body, std::function<void()> afterLateWrite)
{
    ProtocolWriteOutcome outcome;
    QHash<QString, int16_t> refused;
    WriteKeptRound(refused);
    const QString folder = QFileInfo(path).path();
    const auto earlier = refused.constFind(folder);
    outcome.result = earlier != refused.constEnd() ? *earlier : WriteWithChecksum(path, body);
    if (outcome.result == kProtocolWritten)
        return outcome;
    KeptFiles& kept = keptFiles();
    if (kept.files.size() >= static_cast<size_t>(std::max<qsizetype>(kept.mostFiles, 0))
        || kept.bytes + body.size() > kept.mostBytes) {
        outcome.overBound = true;
        return outcome;
    }
    // The text was made with room to grow: kept, it takes only its own size.
    QByteArray own = body;
    own.squeeze();
    kept.bytes += own.size();
    kept.paths.insert(path);
    kept.files.push_back(KeptFile{path, folder, std::move(own), std::move(afterLateWrite)});
    outcome.kept = true;
    return outcome;
}

// ---- cycle protocol ---------------------------------------------------------------------------

/// The store code and the gates of one cycle protocol.
struct Gates {
    int32_t storeCode = 0;
    bool K = false, W = false, E = false, T = false, C = false, R = false;
};

Gates ComputeGates(const DeviceSlot& device, int16_t station, bool saving)
{
    const ProgramModel& p = programModel();
    const MeasCycleData& cycle = measCycleData();
    Gates g;
    int32_t code = 0;
    if (saving) {
        code = 0xF0000;
        if (p.HSTA == 1 && p.HKRV == 1) {
            code |= 0x100000 | 0x200000 | 0x400000;
            if (p.TREN != 0)
                code |= 0x800000;
        }
        if (p.CLIN == 1 && p.FRBD == 1)
            code |= 0x1000000 | 0x2000000;
    } else if (fkt_MeasCheckDataFlags(station, kDataGeneral) == kTrue) {
        code = measStationState().arrDataBits(station);
    }
    if (!Has(code, kDataCurve))
        code &= ~(kDataTrendValid | kDataEnvelopeCurves);
    if (!Has(code, kDataWindowSettings | kDataWindowResults))
        code &= ~(kDataWindowSettings | kDataWindowResults);
    if (!Has(code, kDataEnvelopeSettings | kDataEnvelopeResults))
        code &= ~(kDataEnvelopeSettings | kDataEnvelopeResults | kDataEnvelopeCurves | kDataTrendValid);
    g.storeCode = code;

    // The data-collection choice for the result's class; a result of neither class matches none.
    int choice = -1;
    if (cycle.strResult.startsWith(QLatin1String("IO")))
        choice = device.bytDataCollectIO;
    else if (cycle.strResult.startsWith(QLatin1String("NI")))
        choice = device.bytDataCollectNIO;
    const bool evaluated = choice == 2 || choice == 3;
    g.K = saving || (Has(code, kDataCurve) && (choice == 1 || choice == 3));
    g.W = saving || (Has(code, kDataWindowSettings | kDataWindowResults) && evaluated);
    g.E = saving ? (p.HKRV == 1 && p.HSTA == 1) : (Has(code, kDataEnvelopeSettings | kDataEnvelopeResults) && evaluated);
    g.T = saving || (Has(code, kDataEnvelopeCurves) && choice == 3);
    g.C = p.CLIN == 1 && p.FRBD == 1 && (saving || evaluated);
    g.R = saving
          || (Has(code, kDataClinchSettings | kDataClinchResults) && evaluated && p.FRBD == 1
              && (p.RBFU == 1 || p.BPFU == 1));
    return g;
}

/// What every part of a cycle protocol is written from.
struct CycleSources {
    bool saving;
    int16_t station;
    const DeviceSlot& device;
    const MeasStationState& st;
    const MeasCycleData& cycle;
    const ProgramModel& p;
    const EnvelopeEditState& env;
    Gates g;
};

void WriteBasicSection(ProtocolText& t, const CycleSources& s, const QString& timeText, int32_t errorCode)
{
    const bool saving = s.saving;
    const int16_t station = s.station;
    const DeviceSlot& device = s.device;
    const MeasStationState& st = s.st;
    const MeasCycleData& cycle = s.cycle;
    t.section(QStringLiteral("BASIC"));
    t.key("Time", timeText);
    t.key("PROGRAM_VERSION", ProgramVersionText());
    t.key("Creator", appSettings().strUsername);
    t.key("ErrorCode", Int(errorCode));
    t.key("StoreCode", Int(s.g.storeCode));
    const DeviceGroup& group = deviceGroup();
    if (!saving && group.bytGroupActive == 1) {
        t.key("Group", QStringLiteral("A/1"));
        const bool member = station < static_cast<int>(group.strMemberCaption.size());
        t.key("GroupCaption", member ? group.strMemberCaption[station] : QString());
        t.key("GroupId", Int(station + 1) + QLatin1Char('/') + Int(group.bytMemberCount));
    }
    if (!saving) {
        t.key("Component", st.arrComponent(station));
        t.key("Batch", st.arrCharge(station));
        t.key("Index", st.arrPartSerial(station));
        if (st.arrEizaCounter(station) >= 0)
            t.key("Eiza", Int(st.arrEizaCounter(station)));
    } else {
        t.key("Index", cycle.strPieceCounter);
    }
    if (!device.strRemark.isEmpty())
        t.key("Remark", device.strRemark);
    t.key("Device", device.strSerialNo);
    t.key("Caption", device.strCaption);
    t.key("ProgramNo", Int(saving ? device.intProgramNo : st.arrProgramNo(station)));
    t.key("ProgramName", saving ? device.strProgramName : st.arrProgramName(station));
    t.key("Mfkt", saving ? device.strMeasFunction : st.arrFunctionText(station));
    t.key("Result", cycle.strResult);
    t.key("ResultNIO", cycle.strNioCounter);
    if (cycle.strOverX == QLatin1String("1"))
        t.key("OverX", QStringLiteral("1"));
    if (cycle.strOverY == QLatin1String("1"))
        t.key("OverY", QStringLiteral("1"));
    t.key("UnitX", cycle.strUnitX);
    t.key("UnitY", cycle.strUnitY);
    t.key("Mx", FP(cycle.sngMx));
    t.key("My", FP(cycle.sngMy));
    t.key("Kx", FP(cycle.sngKx));
    t.key("Ky", FP(cycle.sngKy));
}

/// The characteristic values and the curve itself.
void WriteCurveSections(ProtocolText& t, const CycleSources& s)
{
    const MeasCycleData& cycle = s.cycle;
    t.section(QStringLiteral("CURVE"));
    if (cycle.intPointCount > 3) {
        for (int i = 0; i < 12; ++i)
            t.key(QStringLiteral("AKRV") + QString::number(i), F4(cycle.sngAkrv[i]));
    }
    if (cycle.bytMeasOver != 0)
        t.key("MeasOver", QStringLiteral("1"));

    t.section(QStringLiteral("CCHART"));
    t.key("Count", Int(cycle.intPointCount));
    t.key("RCount", Int(cycle.intReceivedCount));
    if (s.g.K) {
        t.listKeys(QStringLiteral("KURX"), RawList(cycle.intRawX, cycle.intReceivedCount));
        t.listKeys(QStringLiteral("KURY"), RawList(cycle.intRawY, cycle.intReceivedCount));
    }
}

void WriteWindowSections(ProtocolText& t, const CycleSources& s)
{
    const MeasCycleData& cycle = s.cycle;
    for (int w = 0; w < kMeasWindowCount; ++w) {
        const ProgramWindowSettings& win = s.p.Windows[w];
        t.section(QStringLiteral("WINDOW") + QString::number(w));
        t.key("FTYP", win.FTYP);
        if (win.FTYP == QLatin1String("NV") || win.FTYP == QLatin1String("AUS"))
            continue;
        t.key("FGRZ1", F4(win.FGRZ1));
        t.key("FGRZ2", F4(win.FGRZ2));
        t.key("FGRZ3", F4(win.FGRZ3));
        t.key("FGRZ4", F4(win.FGRZ4));
        t.key("FTRE1", F4(win.FTRE1));
        t.key("FTRE2", F4(win.FTRE2));
        t.key("FEIN", win.FEIN);
        t.key("FAUS", win.FAUS);
        t.key("FEINX", F4(cycle.sngEntryX[w]));
        t.key("FEINY", F4(cycle.sngEntryY[w]));
        t.key("FAUSX", F4(cycle.sngExitX[w]));
        t.key("FAUSY", F4(cycle.sngExitY[w]));
        if (!cycle.strWindowStatus[w].isEmpty())
            t.key("FSTX", cycle.strWindowStatus[w]);
        t.key("RESULT", cycle.strWindowResult[w]);
        if (cycle.intWindowHasPoints[w] == -1) {
            t.key("MINX", F4(cycle.sngWindowMinX[w]));
            t.key("MAXX", F4(cycle.sngWindowMaxX[w]));
            t.key("MINY", F4(cycle.sngWindowMinY[w]));
            t.key("MAXY", F4(cycle.sngWindowMaxY[w]));
        }
    }
}

void WriteTrendSection(ProtocolText& t, const CycleSources& s)
{
    const MeasCycleData& cycle = s.cycle;
    const ProgramModel& p = s.p;
    t.section(QStringLiteral("TREND"));
    t.key("Mode", Int(p.TREN));
    if (s.saving || Has(s.g.storeCode, kDataTrendValid)) {
        t.key("DeltaY", F4(p.TDEY));
        t.key("Weight", Int(p.TGEW));
    }
    t.key("Statistic", Int(cycle.intTrendStatus));
    if (cycle.bytTrendFlag1 != 0)
        t.key("ResEnvelope", Int(cycle.bytTrendFlag1));
    if (cycle.bytTrendFlag2 != 0)
        t.key("ResOnline", Int(cycle.bytTrendFlag2));
    if (cycle.bytTrendFlag3 != 0)
        t.key("ResBlock", Int(cycle.bytTrendFlag3));
    if (cycle.bytTrendFlag1 != 0 && p.CLIN == 1) {
        t.key("NioX", F4(cycle.sngTrendNio1));
        t.key("NioY", F4(cycle.sngTrendNio2));
    }
}

/// The envelope's reference, trend and tolerance tables, one section each.
void WriteEnvelopeTables(ProtocolText& t, const CycleSources& s)
{
    const MeasCycleData& cycle = s.cycle;
    const EnvelopeEditState& env = s.env;
    const int16_t n = env.intHkPointCount;
    const std::pair<const char*, const PointArray<float>*> tables[] = {
        {"KXWE", &env.sngHkRefX},  {"KYWE", &env.sngHkRefY},  {"KYTR", &env.sngHkTrendY},
        {"KYMI", &env.sngHkTolLow}, {"KYMA", &env.sngHkTolHigh}};
    for (const auto& [name, table] : tables) {
        const QString stem = QString::fromLatin1(name);
        t.section(stem);
        t.listKeys(stem, TableList(*table, stem == QLatin1String("KXWE") ? cycle.sngKx : cycle.sngKy, n));
    }
}

void WriteEnvelopeSections(ProtocolText& t, const CycleSources& s)
{
    const MeasCycleData& cycle = s.cycle;
    const ProgramModel& p = s.p;
    const EnvelopeEditState& env = s.env;
    t.section(QStringLiteral("ENVELOPE"));
    t.key("Mode", Int(p.HKRV));
    t.key("Status", Int(p.HSTA));
    t.key("Clinch", Int(p.CLIN));
    if (s.g.T) {
        t.key("Ranz", Int(env.intHkPointCount));
        t.key("Xmin", F4(env.sngHkXMin));
        t.key("Xmax", F4(env.sngHkXMax));
        t.key("DeltaY", F4(env.sngHkDeltaY));
    }
    t.key("Result", cycle.strEnvelopeResult);
    t.key("Statistic", Int(cycle.bytEnvelopeStatus));
    if (cycle.strEnvelopeResult == QLatin1String("NIO")) {
        t.key("NioX", F4(cycle.sngEnvelopeNio1));
        t.key("NioY", F4(cycle.sngEnvelopeNio2));
    }
    if (p.TREN != 0)
        WriteTrendSection(t, s);
    if (s.g.T)
        WriteEnvelopeTables(t, s);
}

void WriteRbdSection(ProtocolText& t, const CycleSources& s)
{
    const MeasCycleData& cycle = s.cycle;
    const ProgramModel& p = s.p;
    t.section(QStringLiteral("RBD"));
    t.key("Frbd", Int(p.FRBD));
    t.key("Rbfu", Int(p.RBFU));
    t.key("Bpfu", Int(p.BPFU));
    const auto limits = [](float a, float b, float c, float d) {
        return F4(a) + QLatin1Char(',') + F4(b) + QLatin1Char(',') + F4(c) + QLatin1Char(',') + F4(d);
    };
    if (p.RBFU == 1) {
        t.key("Rbbe", Int(p.RBBE));
        t.key("Rbwe", F4(p.RBWE));
        t.key("Vaae", fkt_FormatConvTransferValue(F4(p.VAAE)));
        t.key("Vaad", fkt_FormatConvTransferValue(F4(p.VAAD)));
        t.key("Vaac", fkt_FormatConvTransferValue(F4(p.VAAC)));
        t.key("Rbgr", limits(p.RBGR1, p.RBGR2, p.RBGR3, p.RBGR4));
    }
    if (p.BPFU == 1) {
        t.key("Bpbe", Int(p.BPBE));
        t.key("Bpwe", F4(p.BPWE));
        t.key("Bpys", F4(p.BPYS));
        t.key("Vaab", fkt_FormatConvTransferValue(F4(p.VAAB)));
        t.key("Vaaa", fkt_FormatConvTransferValue(F4(p.VAAA)));
        t.key("Bpgr", limits(p.BPGR1, p.BPGR2, p.BPGR3, p.BPGR4));
    }
    t.key("Dcnt", Int(cycle.lngDcnt1) + QLatin1Char(',') + Int(cycle.lngDcnt2));
    t.key("Dstx", Int(cycle.intDstx1) + QLatin1Char(',') + Int(cycle.intDstx2));
    t.key("Derg", cycle.strDergAnswer);
    if (appSettings().bytReadRbdRewardCurveMeasure == 1 && cycle.intRewardCount > 3) {
        t.key("RueCount", Int(cycle.intRewardCount));
        t.listKeys(QStringLiteral("RUEX"), RawList(cycle.intRewardRawX, cycle.intRewardCount));
        t.listKeys(QStringLiteral("RUEY"), RawList(cycle.intRewardRawY, cycle.intRewardCount));
    }
}

QByteArray BuildCycleText(int16_t slot, int16_t station, const QString& timeText, int16_t style, int32_t errorCode)
{
    const bool saving = style != kProtocolStyleMeasMode;
    const DeviceSlot& device = deviceList().slot(slot);
    const MeasStationState& st = measStationState();
    if (!saving && (station < 0 || station > st.arrDevice.ubound()))
        RaiseRuntimeError(kErrSubscript);
    const CycleSources s{saving,           station,          device, st, measCycleData(), programModel(),
                         envelopeEditState(), ComputeGates(device, station, saving)};
    ProtocolText t;
    WriteBasicSection(t, s, timeText, errorCode);
    WriteCurveSections(t, s);
    if (s.g.W)
        WriteWindowSections(t, s);
    if (s.g.E) {
        WriteEnvelopeSections(t, s);
    } else if (s.g.C) {
        t.section(QStringLiteral("ENVELOPE"));
        t.key("Clinch", Int(s.p.CLIN));
    }
    if (s.g.R)
        WriteRbdSection(t, s);
    return t.text();
}

// ---- group protocol ---------------------------------------------------------------------------

QString Fields(const QStringList& fields) { return fields.join(QLatin1Char(',')); }

QByteArray BuildGroupText(const QString& result, const QString& groupSerial, float cycleSeconds)
{
    const DeviceGroup& group = deviceGroup();
    const MeasStationState& st = measStationState();
    const MeasStationSettings& cache = measStationSettings();
    ProtocolText t;
    t.section(QStringLiteral("BASIC"));
    t.key("Time", GeneralDateTimeText(QDateTime::currentDateTime()));
    t.key("Version", ProgramVersionText());
    t.key("Creator", appSettings().strUsername);
    t.key("Index", groupSerial);
    t.key("Component", group.strManualComponent);
    t.key("Batch", group.strCurrentCharge);
    t.key("Result", result);
    t.key("Circle", FP(cycleSeconds));

    const int last = st.arrDevice.isAllocated() ? st.arrDevice.ubound() : -1;
    int delivered = 0;
    for (int s = 0; s <= last; ++s) {
        if (st.arrDoneInGroup(s) == -1)
            ++delivered;
    }
    t.section(QStringLiteral("GROUPA"));
    t.key("Devices", Int(group.bytMemberCount) + QLatin1Char(',') + Int(static_cast<uint8_t>(delivered)));
    t.key("Quantity", Int(delivered));
    if (!group.strComment.isEmpty())
        t.key("Remark", group.strComment);
    t.key("Result", result);

    const QString nv = QStringLiteral("NV");
    for (int s = 0; s <= last; ++s) {
        if (st.arrDoneInGroup(s) != -1)
            continue;
        const int16_t station = static_cast<int16_t>(s);
        int16_t slot = st.arrDevice(s);
        const DeviceSlot& device = deviceList().slot(slot);
        t.section(QStringLiteral("A") + QString::number(s + 1));
        t.key("Time", st.arrCycleTime(s));
        t.key("Device", device.strSerialNo);
        t.key("Caption", device.strCaption);
        t.key("GroupCaption", s < static_cast<int>(group.strMemberCaption.size()) ? group.strMemberCaption[s] : QString());
        t.key("ProgramNo", Int(st.arrProgramNo(s)));
        t.key("ProgramName", st.arrProgramName(s));
        if (!st.arrProtocolFile(s).isEmpty())
            t.key("Path", st.arrProtocolFile(s));

        const auto flag = [station](int32_t mask) { return fkt_MeasCheckDataFlags(station, mask) == kTrue; };
        QStringList settings;
        if (flag(kDataEnvelopeSettings)) {
            settings << Int(cache.HSTA(s)) << Int(cache.TREN(s)) << Int(cache.CLIN(s));
        } else {
            const QString none = fkt_ToolsIsDeviceVersionValid(kFirmwareEnvelopeDefaults, slot) == kTrue
                                     ? QStringLiteral("0")
                                     : nv;
            settings << none << none << none;
        }
        for (int w = 0; w < kMeasWindowCount; ++w)
            settings << (flag(kDataWindowSettings) ? cache.Windows(s)[w].FTYP : nv);
        if (flag(kDataClinchSettings))
            settings << Int(cache.RBFU(s)) << Int(cache.RBBE(s)) << Int(cache.BPFU(s)) << Int(cache.BPBE(s));
        else
            settings << nv << nv << nv << nv;
        t.key("Settings", Fields(settings));

        QStringList results{st.arrResult(s)};
        if (flag(kDataEnvelopeResults))
            results << cache.strEnvelopeResult(s) << Int(st.arrTrendLimit(s) & 0x7);
        else
            results << nv << nv;
        for (int w = 0; w < kMeasWindowCount; ++w)
            results << (flag(kDataWindowResults) ? cache.Windows(s)[w].strWindowResult : nv);
        if (flag(kDataClinchResults)) {
            const QStringList derg = st.arrClinchResult(s).split(QLatin1Char(','));
            results << derg.value(0) << derg.value(2);
        } else {
            results << nv << nv;
        }
        t.key("Result", Fields(results));
    }
    return t.text();
}

/// The base folder, checked: a failure of the path builders raises.
QString CheckedBase()
{
    const QString base = MeasureProtocolBaseFolder();
    if (base.isEmpty())
        RaiseRuntimeError(kErrPathFileAccess, RuntimeErrorDescription(kErrPathFileAccess));
    return base;
}

}  // namespace

QString MeasureProtocolBaseFolder()
{
    // Asked for every cycle: the folder found for a data folder setting and program folder is kept
    // while both stay (the root it looks at does not go while the system runs).
    struct Found {
        QString dataDir;
        QString programDir;
        QString base;
    };
    static Found found;
    const QString& dataDir = appSettings().strDataDir;
    const QString& programDir = appPaths().strProgramDir;
    if (!found.base.isEmpty() && found.dataDir == dataDir && found.programDir == programDir)
        return found.base;
    QString base = QDir::toNativeSeparators(fkt_FileGetAbsPath(dataDir));
    while (base.size() > 1 && (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\'))))
        base.chop(1);
    const QString root = QDir(QDir::fromNativeSeparators(base)).rootPath();
    if (base.isEmpty() || !QFileInfo(root).isDir())
        return QDir::toNativeSeparators(programDir + QStringLiteral("/Data"));
    found = Found{dataDir, programDir, base};
    return base;
}

QString MeasureProtocolAbsolutePath(const QString& relativePath)
{
    QString rel = relativePath;
    rel.replace(QLatin1Char('\\'), QDir::separator()).replace(QLatin1Char('/'), QDir::separator());
    return MeasureProtocolBaseFolder() + rel;
}

namespace {

/// The station's folder for the day's cycle protocols below the base folder.
QString ProtocolFolderBelow(const QString& base, int16_t station, const QDate& day)
{
    QString folder = DayFolder(base, day);
    const QString component = FileSafeNamePart(measStationState().arrComponent(station));
    if (!component.isEmpty())
        folder += Sep() + component;
    return folder;
}

}  // namespace

QString MeasureProtocolFolder(int16_t station)
{
    return ProtocolFolderBelow(MeasureProtocolBaseFolder(), station, QDate::currentDate());
}

QString MeasureGroupProtocolFolder() { return DayFolder(MeasureProtocolBaseFolder()) + Sep() + QStringLiteral("_Group_"); }

QString fkt_MeasureGetPathForSavingMeasData(int16_t slot, int16_t station, const QString& extension,
                                            QString& relativePath)
{
    return fkt_MeasureGetPathForSavingMeasData(slot, station, extension, relativePath, QDate::currentDate());
}

QString fkt_MeasureGetPathForSavingMeasData(int16_t slot, int16_t station, const QString& extension,
                                            QString& relativePath, const QDate& day)
{
    return TrapErrors<QString>("fkt_MeasureGetPathForSavingMeasData", QString(), [&]() -> QString {
        const DeviceSlot& device = deviceList().slot(slot);
        const MeasStationState& st = measStationState();
        const QString base = CheckedBase();
        // The base once: finding it looks at the drive of the data folder.
        const QString folder = ProtocolFolderBelow(base, station, day);
        const bool unchecked = MakeFolderUnlessKnown(folder);
        const QString stem = FileSafeNamePart(st.arrCharge(station)) + QLatin1Char('~')
                             + FileSafeNamePart(st.arrPartSerial(station));
        const QString tail = QLatin1Char('@') + FileSafeNamePart(device.strSerialNo) + QLatin1Char('.') + extension;
        const QString full = FreeName(folder, stem, tail);
        if (!FilePathIsBelow(full, base))
            RaiseOutsideBase(full);
        relativePath = full.mid(base.size());
        KnownFolders& known = knownFolders();
        known.uncheckedPath = unchecked ? full : QString();
        known.uncheckedFolder = unchecked ? folder : QString();
        return full;
    });
}

namespace {

/// The text of a file built by `build`, and whether it and its path are there to be written: the
/// failing step (ErrorInfo holds the error), or kProtocolWritten.
int16_t BuildForPath(const QString& path, const std::function<QByteArray()>& build, QByteArray& text)
{
    const int16_t built = TrapErrorsHandled(
        [&]() -> int16_t {
            text = build();
            return kProtocolWritten;
        },
        [&](const RuntimeError& e) -> int16_t {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            return kProtocolBuildFailed;
        });
    if (built != kProtocolWritten)
        return built;
    if (path.isEmpty()) {
        errorInfo().strErrDescription = RuntimeErrorDescription(kErrPathFileAccess);
        errorInfo().lngErrNumber = kErrPathFileAccess;
        return kProtocolCreateFailed;
    }
    return kProtocolWritten;
}

}  // namespace

int16_t fkt_MeasureWriteMeasDataFile(int16_t slot, int16_t station, const QString& path, const QString& timeText,
                                     int16_t style, int32_t errorCode)
{
    QByteArray text;
    const int16_t built = BuildForPath(
        path, [&] { return BuildCycleText(slot, station, timeText, style, errorCode); }, text);
    return built != kProtocolWritten ? built : WriteWithChecksum(path, text);
}

ProtocolWriteOutcome fkt_MeasureWriteOrKeepMeasDataFile(int16_t slot, int16_t station, const QString& path,
                                                        const QString& timeText, int32_t errorCode,
                                                        std::function<void()> afterLateWrite)
{
    QByteArray text;
    const int16_t built = BuildForPath(
        path, [&] { return BuildCycleText(slot, station, timeText, kProtocolStyleMeasMode, errorCode); }, text);
    if (built != kProtocolWritten)
        return ProtocolWriteOutcome{built};
    return WriteOrKeep(path, text, std::move(afterLateWrite));
}

QString fkt_MeasureGetPathForSavingGroupData(const QString& groupSerial, const QString& groupBatch)
{
    return TrapErrors<QString>("fkt_MeasureGetPathForSavingGroupData", QString(), [&]() -> QString {
        const QString base = CheckedBase();
        const QString folder = MeasureGroupProtocolFolder();
        fkt_FileCreatePath(folder, 0);
        const QString full = FreeName(folder, FileSafeNamePart(groupBatch) + QLatin1Char('~') + FileSafeNamePart(groupSerial),
                                      QStringLiteral(".qpg"));
        if (!FilePathIsBelow(full, base))
            RaiseOutsideBase(full);
        return full;
    });
}

int16_t fkt_MeasureWriteGroupFile(const QString& path, const QString& result, const QString& groupSerial,
                                  float cycleSeconds)
{
    QByteArray text;
    const bool built = TrapErrorsHandled(
        [&]() -> bool {
            text = BuildGroupText(result, groupSerial, cycleSeconds);
            return true;
        },
        [&](const RuntimeError& e) -> bool {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            return false;
        });
    if (!built || path.isEmpty())
        return kGroupFileFailed;
    return WriteWithChecksum(path, text) == kProtocolWritten ? kGroupFileWritten : kGroupFileFailed;
}

ProtocolWriteOutcome fkt_MeasureWriteOrKeepGroupFile(const QString& path, const QString& result,
                                                     const QString& groupSerial, float cycleSeconds)
{
    QByteArray text;
    const int16_t built = BuildForPath(path, [&] { return BuildGroupText(result, groupSerial, cycleSeconds); }, text);
    if (built != kProtocolWritten)
        return ProtocolWriteOutcome{built};
    return WriteOrKeep(path, text, {});
}

qsizetype WriteKeptProtocolFiles()
{
    if (keptFiles().files.empty())
        return 0;
    QHash<QString, int16_t> refused;
    return WriteKeptRound(refused);
}

qsizetype KeptProtocolFileCount() { return static_cast<qsizetype>(keptFiles().files.size()); }

qsizetype KeptProtocolBytes() { return keptFiles().bytes; }

QStringList KeptProtocolFilePaths()
{
    QStringList paths;
    for (const KeptFile& file : keptFiles().files)
        paths.append(file.path);
    return paths;
}

void SetKeptProtocolBounds(qsizetype files, qsizetype bytes)
{
    keptFiles().mostFiles = files;
    keptFiles().mostBytes = bytes;
}

void DropKeptProtocolFiles() { keptFiles() = KeptFiles(); }

void setProtocolWrittenHook(ProtocolWrittenHook hook) { protocolWrittenHook() = std::move(hook); }

size_t ProtocolNameNumbersKept() { return NameNumbers().size(); }

void ResetProtocolNameNumbers()
{
    NameNumbers().clear();
    knownFolders() = KnownFolders();
}

}  // namespace tormelle
