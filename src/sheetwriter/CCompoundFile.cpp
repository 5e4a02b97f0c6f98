/*
 * Reads and updates a compound file, a header followed by 512-byte sectors holding tables, a
 * directory tree and streams, through a CompoundIo. open() or create() sets up the tables in
 * memory; read() and write() then choose by stream size between sectors of the stream's own and
 * small pieces inside the container stream of directory entry 0. Changes gather in pending_ and in
 * the in-memory tables, and the file is untouched until commit(). A sector that the last committed
 * state uses, as committedFat_ tells, is replaced by a fresh one instead of being overwritten, so
 * commit() can write the new sectors, sync them and switch the header over last.
 */
#include "sheetwriter/CCompoundFile.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

namespace tormelle {

namespace {

// These markers share the number space of sectors, so they must stay above every real sector
// number; open() caps the sector count at kMaxRegSect for that reason. kFreeSect and kNoStream
// have the same value but belong to different fields: the first to allocation tables, the second
// to the links between directory entries.
constexpr uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFatSect = 0xFFFFFFFDu;
constexpr uint32_t kDifSect = 0xFFFFFFFCu;
constexpr uint32_t kMaxRegSect = 0xFFFFFFFAu;
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
constexpr int kEntriesPerSector = CCompoundFile::kSectorSize / 4;  // 128 table entries
constexpr int kDifatEntriesPerSector = kEntriesPerSector - 1;       // the last one links the next
constexpr int kDirEntriesPerSector = CCompoundFile::kSectorSize / 128;
constexpr uint8_t kTypeEmpty = 0;
constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Numbers are put together byte by byte, low byte first, so the result depends neither on the byte
// order of the machine nor on the alignment of the pointer. The bytes 0x34 0x12 give 0x1234.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Directory names compare by length first, then by their upper-case characters.
int CompareNames(const QString& a, const QString& b)
{
    // The length decides before any letter does: "Zoo" (3) sorts before "Book" (4).
    // insertIntoTree() must use the same order as the tree already in the file, otherwise a reader
    // that searches the tree by name would take the wrong branch.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a.toUpper(), b.toUpper());
}

}  // namespace

QString CCompoundFile::DirEntry::name() const
{
    // The field at 64 counts bytes including the closing zero character, so "Root Entry" has 2 *
    // (10 + 1) = 22. It comes from the file and is capped at the 64 bytes that the name field has;
    // the loop also stops at the first zero character, and an odd count drops its last byte.
    const int bytes = std::min<int>(Get16(raw + 64), 64);
    QString n;
    for (int i = 0; i + 1 < bytes; i += 2) {
        const QChar c(Get16(raw + i));
        if (c.isNull())
            break;
        n.append(c);
    }
    return n;
}
uint32_t CCompoundFile::DirEntry::left() const { return Get32(raw + 68); }
uint32_t CCompoundFile::DirEntry::right() const { return Get32(raw + 72); }
uint32_t CCompoundFile::DirEntry::child() const { return Get32(raw + 76); }
uint32_t CCompoundFile::DirEntry::start() const { return Get32(raw + 116); }
// Just the low half of the size field counts. setSize() clears the upper half, and writeNormal()
// refuses a size above 0xFFFFFFFF before it gets there, so the narrowing cast in setSize() loses
// nothing for sizes that come from it.
uint64_t CCompoundFile::DirEntry::size() const { return Get32(raw + 120); }
void CCompoundFile::DirEntry::setStart(uint32_t s) { Put32(raw + 116, s); }
void CCompoundFile::DirEntry::setSize(uint64_t s)
{
    Put32(raw + 120, static_cast<uint32_t>(s));
    Put32(raw + 124, 0);
}
void CCompoundFile::DirEntry::setU32(int offset, uint32_t v) { Put32(raw + offset, v); }

int64_t CompoundMemoryIo::readAt(int64_t pos, char* data, int64_t len) const
{
    if (pos < 0 || len < 0)
        return -1;
    // A position at or past the end yields 0 bytes, not an error; -1 is kept for negative
    // arguments. Callers fill the missing rest with zeros themselves.
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(len, bytes.size() - pos));
    if (n > 0)
        std::memcpy(data, bytes.constData() + pos, size_t(n));
    return n;
}

bool CompoundMemoryIo::writeAt(int64_t pos, const char* data, int64_t len)
{
    if (pos < 0 || len < 0 || pos + len > maxSize)
        return false;
    // Writing past the end grows the buffer, and the fill character makes the gap between the old
    // end and pos read as zeros. Without it the new bytes would be uninitialised.
    if (pos + len > bytes.size())
        bytes.resize(qsizetype(pos + len), '\0');
    std::memcpy(bytes.data() + pos, data, size_t(len));
    return true;
}

bool CompoundMemoryIo::resize(int64_t size)
{
    if (size < 0 || size > maxSize)
        return false;
    bytes.resize(qsizetype(size), '\0');
    return true;
}

CCompoundFile::CCompoundFile(CompoundIo& io) : io_(io) {}

// ---- sectors -------------------------------------------------------------------------------

bool CCompoundFile::readSector(uint32_t sector, char* out)
{
    // Pending contents win over the file, so a sector changed since the last commit is seen in its
    // new state. Otherwise sector n lies at 512 + n * 512, because the header takes the first 512
    // bytes: sector 0 starts at byte 512.
    const auto p = pending_.find(sector);
    if (p != pending_.end()) {
        std::memcpy(out, p->second.constData(), kSectorSize);
        return true;
    }
    const int64_t got = io_.readAt(kSectorSize + int64_t(sector) * kSectorSize, out, kSectorSize);
    if (got < 0)
        return false;
    std::memset(out + got, 0, kSectorSize - got);  // a last sector cut short reads as zeros
    return true;
}

char* CCompoundFile::pendingSector(uint32_t sector, bool loadOld)
{
    auto p = pending_.find(sector);
    if (p == pending_.end()) {
        // loadOld is for callers that change part of a sector and need the rest of it; callers
        // that replace the whole contents pass false and spare the read. Once a sector is pending,
        // its buffer is returned as it stands, whatever loadOld says. nullptr means that the old
        // contents could not be read.
        QByteArray bytes(kSectorSize, '\0');
        if (loadOld && sector < fileSectors_ && !readSector(sector, bytes.data()))
            return nullptr;
        p = pending_.emplace(sector, bytes).first;
    }
    return p->second.data();
}

bool CCompoundFile::committedLive(uint32_t sector) const
{
    // Judges by the table as of the last commit, not by fat_: a sector freed since then is still
    // live here, because the header in the file still leads to it. After create() on a new object
    // the committed table is empty and no sector is live.
    return sector < committedFat_.size() && committedFat_[sector] != kFreeSect;
}

uint32_t CCompoundFile::fatAt(uint32_t sector) const { return sector < fat_.size() ? fat_[sector] : kFreeSect; }

void CCompoundFile::setFat(uint32_t sector, uint32_t value)
{
    // The table grows by whole table sectors: sector 130 makes it (130 / 128 + 1) * 128 = 256
    // entries. commit() relies on this when it divides the size by kEntriesPerSector to learn how
    // many table sectors are needed.
    if (sector >= fat_.size())
        fat_.resize((sector / kEntriesPerSector + 1) * kEntriesPerSector, kFreeSect);
    fat_[sector] = value;
}

uint32_t CCompoundFile::allocate(bool tableSector)
{
    // Sector 0 only for tables and the directory; nothing the file still uses, and nothing freed in
    // this round (the file as it stands may still use it).
    if (tableSector && fatAt(0) == kFreeSect && !committedLive(0)) {
        setFat(0, kEndOfChain);
        return 0;
    }
    // The search starts at 1, so sector 0 is not handed to stream data. It comes to an end because
    // fatAt() reports a number past the table as free, and setFat() then grows the table. The new
    // sector is marked as the end of a chain at once, so the next call cannot return it again; the
    // caller links it in.
    uint32_t s = std::max<uint32_t>(allocHint_, 1);
    while (fatAt(s) != kFreeSect || committedLive(s))
        ++s;
    allocHint_ = s + 1;
    setFat(s, kEndOfChain);
    return s;
}

// ---- opening ------------------------------------------------------------------------------

CCompoundFile::Status CCompoundFile::open()
{
    fileSize_ = io_.size();
    if (fileSize_ < kSectorSize)
        return fileSize_ < 0 ? kIoError : kNotCompound;
    const int64_t got = io_.readAt(0, reinterpret_cast<char*>(header_), kSectorSize);
    if (got < 0)
        return kIoError;
    if (got < kSectorSize || std::memcmp(header_, kSignature, 8) != 0)
        return kNotCompound;
    // Just the layout that the rest of the code is built on is accepted: sector shift 9 (2^9 = 512
    // bytes) and mini sector shift 6 (2^6 = 64 bytes). Any other layout is reported as not
    // compound rather than as damaged.
    if (Get16(header_ + 26) != 3 || Get16(header_ + 28) != 0xFFFE || Get16(header_ + 30) != 9
        || Get16(header_ + 32) != 6 || Get32(header_ + 56) != kMiniStreamCutoff)
        return kNotCompound;
    // A whole file is the header and whole sectors: one that ends inside a sector was cut or grown
    // by something other than a store, and no sector at its end can be trusted.
    if ((fileSize_ - kSectorSize) % kSectorSize != 0)
        return kDamaged;
    fileSectors_ = static_cast<uint32_t>(std::min<int64_t>((fileSize_ - kSectorSize) / kSectorSize, kMaxRegSect));
    return loadTables();
}

CCompoundFile::Status CCompoundFile::walkChain(uint32_t start, std::vector<uint32_t>* chain,
                                               std::vector<uint8_t>* seen) const
{
    chain->clear();
    // seen is shared by the chains walked in loadTables(), so a sector that turns up twice is
    // damage, whether one chain loops or two chains cross. That also bounds the walk. A chain that
    // runs into a free or table marker fails the range check, since those values lie above any
    // sector number. A start of kEndOfChain gives an empty chain and kOk.
    for (uint32_t s = start; s != kEndOfChain; s = fatAt(s)) {
        if (s >= fileSectors_ || s >= fat_.size() || (*seen)[s])
            return kDamaged;
        (*seen)[s] = 1;
        chain->push_back(s);
    }
    return kOk;
}

CCompoundFile::Status CCompoundFile::walkMiniChain(uint32_t start, std::vector<uint32_t>* chain,
                                                   std::vector<uint8_t>* seen) const
{
    chain->clear();
    // A mini sector must have an entry in the mini table and also lie wholly inside the container
    // stream, whose size is that of directory entry 0. The root entry and the mini table must
    // therefore be loaded before this is called.
    const uint64_t miniSectors = dir_[0].size() / kMiniSectorSize;
    for (uint32_t m = start; m != kEndOfChain; m = miniFat_[m]) {
        if (m >= miniFat_.size() || m >= miniSectors || (*seen)[m])
            return kDamaged;
        (*seen)[m] = 1;
        chain->push_back(m);
    }
    return kOk;
}

CCompoundFile::Status CCompoundFile::loadTables()
{
    const uint32_t fatCount = Get32(header_ + 44);
    const uint32_t difatCount = Get32(header_ + 72);
    // The counts come from the file and are checked against its real number of sectors before
    // anything is allocated by them, so a nonsense count cannot ask for a huge table.
    if (fatCount == 0 || fatCount > fileSectors_ || difatCount > fileSectors_)
        return kDamaged;
    std::vector<uint8_t> seen(fileSectors_, 0);
    auto claim = [&](uint32_t s) {
        if (s >= fileSectors_ || seen[s])
            return false;
        seen[s] = 1;
        return true;
    };

    // Where the allocation table lies: the header's 109 entries, then the master-table chain.
    fatSectors_.clear();
    for (int i = 0; i < kHeaderFatEntries && fatSectors_.size() < fatCount; ++i)
        fatSectors_.push_back(Get32(header_ + 76 + 4 * i));
    // The entries past the table's sectors are free: readers take every entry that is not as a
    // table sector, so a file with others is read differently by each of them.
    for (int i = int(fatSectors_.size()); i < kHeaderFatEntries; ++i)
        if (Get32(header_ + 76 + 4 * i) != kFreeSect)
            return kDamaged;
    // Each master sector holds 127 table positions and, in its last entry, the number of the next
    // master sector. With fatCount = 110 the header gives 109 positions, the first entry of one
    // master sector gives the last, and the other 126 entries there must be free.
    uint32_t d = Get32(header_ + 68);
    QByteArray buffer(kSectorSize, '\0');
    const auto* b = reinterpret_cast<const uint8_t*>(buffer.constData());
    for (uint32_t k = 0; fatSectors_.size() < fatCount; ++k) {
        if (k >= difatCount || !claim(d))
            return kDamaged;
        difatSectors_.push_back(d);
        if (!readSector(d, buffer.data()))
            return kIoError;
        for (int i = 0; i < kDifatEntriesPerSector; ++i) {
            if (fatSectors_.size() < fatCount)
                fatSectors_.push_back(Get32(b + 4 * i));
            else if (Get32(b + 4 * i) != kFreeSect)
                return kDamaged;
        }
        d = Get32(b + 4 * kDifatEntriesPerSector);
    }
    // The master-table chain ends where the table does, and holds as many sectors as the header says.
    if (difatSectors_.size() != difatCount || (d != kEndOfChain && d != kFreeSect && !difatSectors_.empty()))
        return kDamaged;
    fat_.assign(size_t(fatCount) * kEntriesPerSector, kFreeSect);
    for (size_t i = 0; i < fatSectors_.size(); ++i) {
        if (!claim(fatSectors_[i]))
            return kDamaged;
        if (!readSector(fatSectors_[i], buffer.data()))
            return kIoError;
        for (int j = 0; j < kEntriesPerSector; ++j)
            fat_[i * kEntriesPerSector + j] = Get32(b + 4 * j);
    }
    // The tables' own sectors count as used, whatever their entries say.
    for (uint32_t s : fatSectors_)
        setFat(s, kFatSect);
    for (uint32_t s : difatSectors_)
        setFat(s, kDifSect);
    // The copy is taken after the tables' own sectors have been marked, so these corrections do
    // not look like changes when commit() compares fat_ with it. Everything that committedLive()
    // answers rests on this copy.
    committedFat_ = fat_;
    committedFatSectors_ = fatSectors_;

    if (walkChain(Get32(header_ + 48), &dirSectors_, &seen) != kOk || dirSectors_.empty())
        return kDamaged;
    dir_.resize(dirSectors_.size() * kDirEntriesPerSector);
    for (size_t i = 0; i < dirSectors_.size(); ++i) {
        if (!readSector(dirSectors_[i], buffer.data()))
            return kIoError;
        for (int j = 0; j < kDirEntriesPerSector; ++j)
            std::memcpy(dir_[i * kDirEntriesPerSector + j].raw, b + 128 * j, 128);
    }
    if (dir_[0].type() != kTypeRoot)
        return kDamaged;

    const uint32_t miniFatStart = Get32(header_ + 60);
    if (Get32(header_ + 64) != 0 && miniFatStart != kEndOfChain) {
        if (walkChain(miniFatStart, &miniFatSectors_, &seen) != kOk)
            return kDamaged;
        miniFat_.assign(miniFatSectors_.size() * kEntriesPerSector, kFreeSect);
        for (size_t i = 0; i < miniFatSectors_.size(); ++i) {
            if (!readSector(miniFatSectors_[i], buffer.data()))
                return kIoError;
            for (int j = 0; j < kEntriesPerSector; ++j)
                miniFat_[i * kEntriesPerSector + j] = Get32(b + 4 * j);
        }
    }

    // The mini stream's container, then every stream of the tree with a chain that fits its size.
    std::vector<uint32_t> chain;
    if (dir_[0].size() > 0) {
        // A chain may be longer than the size needs but not shorter; a container of 1000 bytes
        // needs at least two sectors. Streams further down are held to the same rule in their own
        // unit.
        if (walkChain(dir_[0].start(), &chain, &seen) != kOk || chain.size() * uint64_t(kSectorSize) < dir_[0].size())
            return kDamaged;
    }
    chains_[0] = chain;
    // Mini sectors are numbered on their own, so they need a list of their own: mini sector 3 and
    // sector 3 have nothing to do with each other.
    std::vector<uint8_t> seenMini(miniFat_.size(), 0);
    std::vector<uint8_t> visited(dir_.size(), 0);
    // (entry, whether it is a child of the root storage)
    std::vector<std::pair<uint32_t, bool>> todo = {{dir_[0].child(), true}};
    // The tree is walked with a list instead of recursion, since a lopsided tree can be as deep as
    // the directory is long. Marking the root as visited makes a link back to it count as damage,
    // like any entry reached twice.
    visited[0] = 1;
    while (!todo.empty()) {
        const auto [id, inRoot] = todo.back();
        todo.pop_back();
        if (id == kNoStream)
            continue;
        if (id >= dir_.size() || visited[id])
            return kDamaged;
        visited[id] = 1;
        const DirEntry& e = dir_[id];
        // Siblings belong to the same storage and inherit inRoot, while the child of a storage
        // gets false. Streams in nested storages are thus checked and get a chain in chains_, but
        // do not enter rootStreams_, so findStream() and streamNames() do not report them.
        todo.push_back({e.left(), inRoot});
        todo.push_back({e.right(), inRoot});
        if (e.type() == kTypeStorage) {
            todo.push_back({e.child(), false});
        } else if (e.type() == kTypeStream) {
            if (e.size() > 0) {
                const bool mini = e.size() < kMiniStreamCutoff;
                const Status s = mini ? walkMiniChain(e.start(), &chain, &seenMini) : walkChain(e.start(), &chain, &seen);
                const uint64_t unit = mini ? kMiniSectorSize : kSectorSize;
                if (s != kOk || chain.size() * unit < e.size())
                    return kDamaged;
            } else {
                chain.clear();
            }
            chains_[int(id)] = chain;
            if (inRoot)
                rootStreams_.push_back(int(id));
        } else {
            return kDamaged;
        }
    }
    std::sort(rootStreams_.begin(), rootStreams_.end());
    return kOk;
}

CCompoundFile::Status CCompoundFile::create()
{
    fileSize_ = io_.size();
    if (fileSize_ < 0)
        return kIoError;
    // No sector of what the file may already hold is taken over, yet fileSize_ keeps the present
    // length: commit() does not go below it and returns to it when it fails.
    fileSectors_ = 0;
    // Just the fixed fields and the empty markers are set here; commit() fills in the counts and
    // the starting sectors. The layout values must be the ones that open() checks, or the file
    // could not be opened again.
    std::memset(header_, 0, sizeof header_);
    std::memcpy(header_, kSignature, 8);
    Put16(header_ + 24, 0x003E);
    Put16(header_ + 26, 3);
    Put16(header_ + 28, 0xFFFE);
    Put16(header_ + 30, 9);
    Put16(header_ + 32, 6);
    Put32(header_ + 56, kMiniStreamCutoff);
    Put32(header_ + 60, kEndOfChain);
    Put32(header_ + 68, kEndOfChain);
    for (int i = 0; i < kHeaderFatEntries; ++i)
        Put32(header_ + 76 + 4 * i, kFreeSect);
    DirEntry root{};
    const QString name = QStringLiteral("Root Entry");
    for (int i = 0; i < name.size(); ++i)
        Put16(root.raw + 2 * i, name.at(i).unicode());
    Put16(root.raw + 64, static_cast<uint16_t>(2 * (name.size() + 1)));
    root.raw[66] = kTypeRoot;
    root.raw[67] = 1;  // black
    root.setU32(68, kNoStream);
    root.setU32(72, kNoStream);
    root.setU32(76, kNoStream);
    root.setStart(kEndOfChain);
    root.setSize(0);
    dir_ = {root};
    chains_[0] = {};
    dirDirty_ = true;
    created_ = true;
    return kOk;
}

// ---- directory ----------------------------------------------------------------------------

int CCompoundFile::findStream(const QString& name) const
{
    // Names are compared without regard to case, as in the tree order. rootStreams_ is kept sorted
    // by directory index, so streams are listed in the order of their slots, not in tree order.
    for (int id : rootStreams_) {
        if (dir_[id].name().compare(name, Qt::CaseInsensitive) == 0)
            return id;
    }
    return -1;
}

std::vector<QString> CCompoundFile::streamNames() const
{
    std::vector<QString> names;
    for (int id : rootStreams_)
        names.push_back(dir_[id].name());
    return names;
}

void CCompoundFile::insertIntoTree(int entry)
{
    const QString name = dir_[entry].name();
    uint32_t at = dir_[0].child();
    if (at == kNoStream) {
        dir_[0].setU32(76, uint32_t(entry));
        return;
    }
    // Goes down from the root's child to the first empty link on the proper side and hangs the
    // entry there; links already set are not moved. The entry must already stand in dir_ with its
    // name and with empty links of its own. The descent ends because loadTables() refuses a tree
    // that reaches an entry twice.
    for (;;) {
        const bool left = CompareNames(name, dir_[at].name()) < 0;
        const uint32_t next = left ? dir_[at].left() : dir_[at].right();
        if (next == kNoStream) {
            dir_[at].setU32(left ? 68 : 72, uint32_t(entry));
            return;
        }
        at = next;
    }
}

int CCompoundFile::createStream(const QString& name)
{
    // 31 characters and the closing zero take 2 * 32 = 64 bytes, all that the name field has. An
    // empty name, a longer one or one already used by a stream of the root gives -1, with nothing
    // changed.
    if (name.isEmpty() || name.size() > 31 || findStream(name) >= 0)
        return -1;
    DirEntry e{};
    for (int i = 0; i < name.size(); ++i)
        Put16(e.raw + 2 * i, name.at(i).unicode());
    Put16(e.raw + 64, static_cast<uint16_t>(2 * (name.size() + 1)));
    e.raw[66] = kTypeStream;
    e.raw[67] = 1;
    e.setU32(68, kNoStream);
    e.setU32(72, kNoStream);
    e.setU32(76, kNoStream);
    e.setStart(kEndOfChain);
    e.setSize(0);
    int id = -1;
    // An empty slot is used before the directory grows. The search starts at 1 because slot 0 is
    // the root, and the whole entry is replaced, so nothing of the slot's former contents remains.
    for (size_t i = 1; i < dir_.size(); ++i) {
        if (dir_[i].type() == kTypeEmpty) {
            id = int(i);
            break;
        }
    }
    if (id < 0) {
        dir_.push_back(e);
        id = int(dir_.size()) - 1;
    } else {
        dir_[id] = e;
    }
    insertIntoTree(id);
    // read() and write() refuse an entry without a chain in chains_, so even an empty stream needs
    // one.
    chains_[id] = {};
    rootStreams_.push_back(id);
    std::sort(rootStreams_.begin(), rootStreams_.end());
    dirDirty_ = true;
    return id;
}

// ---- streams ------------------------------------------------------------------------------

uint64_t CCompoundFile::streamSize(int entry) const { return dir_[entry].size(); }

// The current size alone decides where a stream's data lies, and so whether its chain holds mini
// sector or sector numbers. Entry 0 is the container of the mini stream and lies in normal sectors
// however small it is; without this exception readMini() would call itself through read() without
// end.
bool CCompoundFile::isMini(int entry) const { return entry != 0 && dir_[entry].size() < kMiniStreamCutoff; }

bool CCompoundFile::isMiniStream(int entry) const { return isMini(entry); }

bool CCompoundFile::read(int entry, uint64_t pos, char* data, int64_t len)
{
    // A range that reaches past the end of the stream is refused as a whole; there are no partial
    // reads.
    if (entry < 0 || size_t(entry) >= dir_.size() || !chains_.count(entry) || len < 0
        || pos + uint64_t(len) > dir_[entry].size())
        return false;
    return isMini(entry) ? readMini(entry, pos, data, len) : readNormal(entry, pos, data, len);
}

bool CCompoundFile::readNormal(int entry, uint64_t pos, char* data, int64_t len)
{
    const std::vector<uint32_t>& chain = chains_[entry];
    while (len > 0) {
        size_t index = pos / kSectorSize;
        const int offset = int(pos % kSectorSize);
        if (index >= chain.size())
            return false;
        const uint32_t first = chain[index];
        if (pending_.count(first)) {
            const int n = int(std::min<int64_t>(len, kSectorSize - offset));
            std::memcpy(data, pending_[first].constData() + offset, n);
            data += n;
            pos += n;
            len -= n;
            continue;
        }
        // A run of consecutive sectors in the file is read in one go.
        size_t last = index;
        // The run stops at a pending sector, whose contents in the file are out of date, and as
        // soon as it covers the request. With offset 100 and len 1000, one sector gives 412 bytes
        // and two give 924, so a third is added, and min(1000, 1436) = 1000 bytes are read.
        while (last + 1 < chain.size() && chain[last + 1] == chain[last] + 1 && !pending_.count(chain[last + 1])
               && int64_t(last + 1 - index) * kSectorSize - offset < len)
            ++last;
        const int64_t n = std::min<int64_t>(len, int64_t(last - index + 1) * kSectorSize - offset);
        const int64_t got = io_.readAt(kSectorSize + int64_t(first) * kSectorSize + offset, data, n);
        if (got < 0)
            return false;
        std::memset(data + got, 0, size_t(n - got));
        data += n;
        pos += uint64_t(n);
        len -= n;
    }
    return true;
}

bool CCompoundFile::writeNormal(int entry, uint64_t pos, const char* data, int64_t len)
{
    std::vector<uint32_t>& chain = chains_[entry];
    DirEntry& e = dir_[entry];
    const uint64_t newSize = std::max<uint64_t>(e.size(), pos + uint64_t(len));
    if (newSize > 0xFFFFFFFFull)
        return false;
    // Rounded up to whole sectors: 513 bytes need 2. The chain is brought to its full length
    // first, so the copying loop below can index it without a check.
    const size_t need = size_t((newSize + kSectorSize - 1) / kSectorSize);
    while (chain.size() < need) {
        const uint32_t s = allocate(false);
        // The new sector gets a pending buffer even if the data does not reach it, as when pos
        // lies beyond the old end; otherwise commit() would have nothing to write for it.
        pendingSector(s, false);
        if (chain.empty())
            e.setStart(s);
        else
            setFat(chain.back(), s);
        chain.push_back(s);
        dirDirty_ = true;
    }
    while (len > 0) {
        const size_t index = pos / kSectorSize;
        const int offset = int(pos % kSectorSize);
        uint32_t s = chain[index];
        char* target = nullptr;
        if (committedLive(s)) {
            // The file as it stands still uses this sector: the new contents go elsewhere.
            const uint32_t fresh = allocate(false);
            target = pendingSector(fresh, false);
            // The old contents are copied whole, since the write may cover just a part of the
            // sector.
            if (!readSector(s, target))
                return false;
            // The link to the rest of the chain is taken over before the old sector is freed, or
            // the tail would be lost. In the chain 5, 6, 7 a write to 6 that gets sector 20 makes
            // 20 point to 7, frees 6 and makes 5 point to 20.
            setFat(fresh, fatAt(s));
            setFat(s, kFreeSect);
            if (index == 0) {
                e.setStart(fresh);
                dirDirty_ = true;
            } else {
                setFat(chain[index - 1], fresh);
            }
            chain[index] = fresh;
        } else {
            target = pendingSector(s, true);
            if (!target)
                return false;
        }
        const int n = int(std::min<int64_t>(len, kSectorSize - offset));
        std::memcpy(target + offset, data, n);
        data += n;
        pos += n;
        len -= n;
    }
    if (newSize != e.size()) {
        e.setSize(newSize);
        dirDirty_ = true;
    }
    return true;
}

bool CCompoundFile::readMini(int entry, uint64_t pos, char* data, int64_t len)
{
    const std::vector<uint32_t>& chain = chains_[entry];
    while (len > 0) {
        const size_t index = pos / kMiniSectorSize;
        const int offset = int(pos % kMiniSectorSize);
        if (index >= chain.size())
            return false;
        const int n = int(std::min<int64_t>(len, kMiniSectorSize - offset));
        // Mini sector 10 with offset 5 lies at byte 10 * 64 + 5 = 645 of the container. Going
        // through read() for entry 0 also picks up container sectors that are still pending.
        if (!read(0, uint64_t(chain[index]) * kMiniSectorSize + offset, data, n))
            return false;
        data += n;
        pos += n;
        len -= n;
    }
    return true;
}

bool CCompoundFile::writeMini(int entry, uint64_t pos, const char* data, int64_t len)
{
    std::vector<uint32_t>& chain = chains_[entry];
    DirEntry& e = dir_[entry];
    const uint64_t newSize = std::max<uint64_t>(e.size(), pos + uint64_t(len));
    const size_t need = size_t((newSize + kMiniSectorSize - 1) / kMiniSectorSize);
    while (chain.size() < need) {
        // The first free mini sector is taken without asking what the last commit used:
        // writeNormal() moves the container's live sectors before changing them, so the old bytes
        // stay in the file. If none is free, the table grows by one sector's worth of 128 entries.
        uint32_t m = 0;
        while (m < miniFat_.size() && miniFat_[m] != kFreeSect)
            ++m;
        if (m == miniFat_.size())
            miniFat_.resize(miniFat_.size() + kEntriesPerSector, kFreeSect);
        miniFat_[m] = kEndOfChain;
        // The container must reach the new mini sector.
        const uint64_t reach = (uint64_t(m) + 1) * kMiniSectorSize;
        if (dir_[0].size() < reach) {
            const QByteArray zeros(int(reach - dir_[0].size()), '\0');
            if (!writeNormal(0, dir_[0].size(), zeros.constData(), zeros.size()))
                return false;
        }
        if (chain.empty()) {
            e.setStart(m);
        } else {
            miniFat_[chain.back()] = m;
        }
        chain.push_back(m);
        miniFatDirty_ = true;
        dirDirty_ = true;
    }
    while (len > 0) {
        const size_t index = pos / kMiniSectorSize;
        const int offset = int(pos % kMiniSectorSize);
        const int n = int(std::min<int64_t>(len, kMiniSectorSize - offset));
        if (!writeNormal(0, uint64_t(chain[index]) * kMiniSectorSize + offset, data, n))
            return false;
        data += n;
        pos += n;
        len -= n;
    }
    if (newSize != e.size()) {
        e.setSize(newSize);
        dirDirty_ = true;
    }
    return true;
}

void CCompoundFile::freeMiniChain(int entry)
{
    // Must run before the size is reset, while the chain still holds mini sector numbers. The
    // container does not shrink; the freed pieces are there for the next writeMini().
    for (uint32_t m : chains_[entry])
        miniFat_[m] = kFreeSect;
    chains_[entry].clear();
    dir_[entry].setStart(kEndOfChain);
    dir_[entry].setSize(0);
    miniFatDirty_ = true;
    dirDirty_ = true;
}

bool CCompoundFile::write(int entry, uint64_t pos, const char* data, int64_t len)
{
    if (entry < 0 || size_t(entry) >= dir_.size() || !chains_.count(entry) || len < 0)
        return false;
    if (len == 0)
        return true;
    // A stream that has reached the cutoff stays on this path, as its size does not go down in a
    // write. An empty stream counts as mini and goes on to the test of its new size.
    if (!isMini(entry))
        return writeNormal(entry, pos, data, len);
    const uint64_t newSize = std::max<uint64_t>(dir_[entry].size(), pos + uint64_t(len));
    if (newSize < kMiniStreamCutoff)
        return writeMini(entry, pos, data, len);
    // The stream outgrows the mini stream: it moves to sectors of its own.
    QByteArray old(int(dir_[entry].size()), '\0');
    // The order matters: the old bytes are read while the mini chain still exists, and the chain
    // is freed before normal sectors are added, because writeNormal() appends to the same chains_
    // entry. writeNormal() is called directly, since the size is 0 at that point and write() would
    // choose the mini path again.
    if (!readMini(entry, 0, old.data(), old.size()))
        return false;
    freeMiniChain(entry);
    if (!old.isEmpty() && !writeNormal(entry, 0, old.constData(), old.size()))
        return false;
    return writeNormal(entry, pos, data, len);
}

// ---- commit -------------------------------------------------------------------------------

void CCompoundFile::writeTableChain(std::vector<uint32_t>* chain, const QByteArray& bytes)
{
    // bytes must be a whole number of sectors, as a remainder would be dropped; commit() pads the
    // directory, and the mini table grows in whole sectors. Sectors that are not live are used
    // again, the others are replaced.
    const size_t need = size_t(bytes.size() / kSectorSize);
    std::vector<uint32_t> fresh;
    for (size_t i = 0; i < need; ++i) {
        if (i < chain->size() && !committedLive((*chain)[i])) {
            fresh.push_back((*chain)[i]);
        } else {
            fresh.push_back(allocate(true));
        }
    }
    // Old sectors that were replaced, or that the shorter chain no longer needs, are freed after
    // the fresh ones have been allocated. The links are then set anew for the whole chain.
    for (size_t i = 0; i < chain->size(); ++i) {
        if (std::find(fresh.begin(), fresh.end(), (*chain)[i]) == fresh.end())
            setFat((*chain)[i], kFreeSect);
    }
    for (size_t i = 0; i < fresh.size(); ++i) {
        setFat(fresh[i], i + 1 < fresh.size() ? fresh[i + 1] : kEndOfChain);
        std::memcpy(pendingSector(fresh[i], false), bytes.constData() + i * kSectorSize, kSectorSize);
    }
    *chain = fresh;
}

bool CCompoundFile::firstSectorHoldsStreamData() const
{
    for (const auto& [entry, chain] : chains_) {
        // Chains of mini streams are left out because they hold mini sector numbers, where 0 is an
        // ordinary value. The container, entry 0, is not mini and is counted.
        if (!isMini(entry) && std::count(chain.begin(), chain.end(), 0u))
            return true;
    }
    return false;
}

bool CCompoundFile::commit()
{
    // The directory and the mini table go to sectors of their own when they changed.
    if (dirDirty_ || created_) {
        QByteArray bytes;
        // The directory is filled up to whole sectors of 4 entries, so 5 entries become 8. The
        // padding entries have empty links and can be taken by createStream() later. Directory and
        // mini table come before the allocation table because placing them allocates and frees
        // sectors.
        const size_t entries = (dir_.size() + kDirEntriesPerSector - 1) / kDirEntriesPerSector * kDirEntriesPerSector;
        while (dir_.size() < entries) {
            DirEntry empty{};
            empty.setU32(68, kNoStream);
            empty.setU32(72, kNoStream);
            empty.setU32(76, kNoStream);
            dir_.push_back(empty);
        }
        for (const DirEntry& e : dir_)
            bytes.append(reinterpret_cast<const char*>(e.raw), 128);
        writeTableChain(&dirSectors_, bytes);
    }
    if (miniFatDirty_) {
        QByteArray bytes(int(miniFat_.size() * 4), '\0');
        for (size_t i = 0; i < miniFat_.size(); ++i)
            Put32(reinterpret_cast<uint8_t*>(bytes.data()) + 4 * i, miniFat_[i]);
        writeTableChain(&miniFatSectors_, bytes);
    }

    // The allocation table: changed table sectors move to fresh sectors, which changes the table
    // again, until nothing moves; the master table follows.
    auto sliceChanged = [&](size_t i) {
        // Table sector i describes sectors i * 128 to i * 128 + 127. Entries past the committed
        // table count as free, so a part of the table that is new and still empty is no change.
        for (size_t j = i * kEntriesPerSector; j < (i + 1) * kEntriesPerSector; ++j) {
            const uint32_t old = j < committedFat_.size() ? committedFat_[j] : kFreeSect;
            if (fatAt(uint32_t(j)) != old)
                return true;
        }
        return false;
    };
    bool difatDirty = false;
    // The loop settles because a table sector that has moved is no longer live and does not move
    // again, and each added one makes room for 128 further entries. Allocating can itself lengthen
    // fat_, which is why the need for table sectors is looked at afresh in each round.
    for (bool again = true; again;) {
        again = false;
        while (fatSectors_.size() < fat_.size() / kEntriesPerSector) {
            const uint32_t s = allocate(true);
            setFat(s, kFatSect);
            fatSectors_.push_back(s);
            if (fatSectors_.size() > size_t(kHeaderFatEntries))
                difatDirty = true;
            again = true;
        }
        // The header holds 109 positions and each master sector 127, rounded up: 110 table sectors
        // need (1 + 126) / 127 = 1 master sector, 236 still need 1, and 237 need (128 + 126) / 127
        // = 2.
        const size_t needDifat = fatSectors_.size() > size_t(kHeaderFatEntries)
                                     ? (fatSectors_.size() - kHeaderFatEntries + kDifatEntriesPerSector - 1)
                                           / kDifatEntriesPerSector
                                     : 0;
        while (difatSectors_.size() < needDifat) {
            const uint32_t s = allocate(true);
            setFat(s, kDifSect);
            difatSectors_.push_back(s);
            difatDirty = true;
            again = true;
        }
        for (size_t i = 0; i < fatSectors_.size(); ++i) {
            const uint32_t old = fatSectors_[i];
            if (committedLive(old) && sliceChanged(i)) {
                const uint32_t s = allocate(true);
                setFat(s, kFatSect);
                setFat(old, kFreeSect);
                fatSectors_[i] = s;
                if (i >= size_t(kHeaderFatEntries))
                    difatDirty = true;
                again = true;
            }
        }
        if (difatDirty) {
            // Once one position outside the header has changed, every live master sector moves,
            // since each also holds the number of the next one. A change among the first 109
            // positions does not touch them, as those stand in the header.
            for (uint32_t& d : difatSectors_) {
                if (committedLive(d)) {
                    const uint32_t s = allocate(true);
                    setFat(s, kDifSect);
                    setFat(d, kFreeSect);
                    d = s;
                    again = true;
                }
            }
        }
    }
    for (size_t i = 0; i < fatSectors_.size(); ++i) {
        // A table sector that is still live here had no change in its part of the table, so the
        // file already holds the right contents.
        if (committedLive(fatSectors_[i]))
            continue;
        auto* p = reinterpret_cast<uint8_t*>(pendingSector(fatSectors_[i], false));
        for (int j = 0; j < kEntriesPerSector; ++j)
            Put32(p + 4 * j, fatAt(uint32_t(i * kEntriesPerSector + j)));
    }
    for (size_t k = 0; k < difatSectors_.size(); ++k) {
        if (committedLive(difatSectors_[k]))
            continue;
        auto* p = reinterpret_cast<uint8_t*>(pendingSector(difatSectors_[k], false));
        for (int j = 0; j < kDifatEntriesPerSector; ++j) {
            // Entry 0 of the second master sector (k = 1) is position 109 + 127 = 236 of the
            // table's sector list, counted from 0.
            const size_t i = kHeaderFatEntries + k * kDifatEntriesPerSector + j;
            Put32(p + 4 * j, i < fatSectors_.size() ? fatSectors_[i] : kFreeSect);
        }
        Put32(p + 4 * kDifatEntriesPerSector, k + 1 < difatSectors_.size() ? difatSectors_[k + 1] : kEndOfChain);
    }

    uint8_t header[kSectorSize];
    // The new header is built in a copy: header_ must go on matching the file until the new one is
    // written, as it is what gets put back if that write fails.
    std::memcpy(header, header_, kSectorSize);
    Put32(header + 40, 0);
    Put32(header + 44, uint32_t(fatSectors_.size()));
    Put32(header + 48, dirSectors_.empty() ? kEndOfChain : dirSectors_.front());
    Put32(header + 60, miniFatSectors_.empty() ? kEndOfChain : miniFatSectors_.front());
    Put32(header + 64, uint32_t(miniFatSectors_.size()));
    Put32(header + 68, difatSectors_.empty() ? kEndOfChain : difatSectors_.front());
    Put32(header + 72, uint32_t(difatSectors_.size()));
    for (int i = 0; i < kHeaderFatEntries; ++i)
        Put32(header + 76 + 4 * i, size_t(i) < fatSectors_.size() ? fatSectors_[i] : kFreeSect);

    // Sectors that ended up free need not be written.
    std::vector<std::pair<uint32_t, const QByteArray*>> writes;
    for (const auto& [s, bytes] : pending_) {
        if (fatAt(s) != kFreeSect)
            writes.push_back({s, &bytes});
    }
    // The length does not go below the present one. For a new file whose last written sector is 4
    // it is 512 + 5 * 512 = 3072. This takes writes to be in ascending sector order, so pending_
    // must be iterated that way; the joining of runs below needs it too. The rounding keeps the
    // end on a sector boundary, which open() insists on.
    int64_t newSize = std::max<int64_t>(fileSize_, kSectorSize);
    if (!writes.empty())
        newSize = std::max<int64_t>(newSize, kSectorSize + (int64_t(writes.back().first) + 1) * kSectorSize);
    newSize = kSectorSize + (newSize - kSectorSize + kSectorSize - 1) / kSectorSize * kSectorSize;

    // The file takes its new length before anything is written, so that running out of room (or
    // a size limit) stops the commit while the file is still whole.
    const int64_t oldSize = fileSize_;
    auto undo = [&] {
        if (newSize != oldSize)
            io_.resize(oldSize);
        return false;
    };
    if (newSize != oldSize && !io_.resize(newSize))
        return undo();
    for (size_t i = 0; i < writes.size();) {
        size_t j = i;
        QByteArray run = *writes[i].second;
        // Neighbouring sectors are joined into one write. The limit is tested before each sector
        // is added, so a run holds at most 1 MiB.
        while (j + 1 < writes.size() && writes[j + 1].first == writes[j].first + 1 && run.size() < (1 << 20)) {
            ++j;
            run.append(*writes[j].second);
        }
        if (!io_.writeAt(kSectorSize + int64_t(writes[i].first) * kSectorSize, run.constData(), run.size()))
            return undo();
        i = j + 1;
    }
    // The new sectors are on the disk before the header that leads to them: whatever ends the
    // process or the machine, the header leads to the old tables or to the new ones, both whole.
    // (The header itself reaches the disk with the system's next write-back.)
    if (!io_.sync())
        return undo();
    if (!io_.writeAt(0, reinterpret_cast<const char*>(header), kSectorSize)) {
        io_.writeAt(0, reinterpret_cast<const char*>(header_), kSectorSize);
        return undo();
    }

    // Reached after the header has been written: what was new becomes the committed state. Sectors
    // freed in this round stop being live with committedFat_, and resetting allocHint_ lets
    // allocate() find them. After a failure none of this runs, so the pending sectors and the
    // dirty flags stay as they were.
    std::memcpy(header_, header, kSectorSize);
    committedFat_ = fat_;
    committedFatSectors_ = fatSectors_;
    pending_.clear();
    fileSize_ = newSize;
    fileSectors_ = uint32_t((newSize - kSectorSize) / kSectorSize);
    allocHint_ = 0;
    dirDirty_ = false;
    miniFatDirty_ = false;
    created_ = false;
    return true;
}

}  // namespace tormelle
