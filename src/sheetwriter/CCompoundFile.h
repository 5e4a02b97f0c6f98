#pragma once
// The compound-file store that holds a workbook: version 3 of the published compound-file format
// (512-byte sectors, 64-byte mini sectors below 4096 bytes, allocation table, master table beyond
// 109 table sectors, directory). It creates a file with a root entry and streams, opens a file,
// finds a stream by name, and reads, overwrites and grows a stream in place.
//
// Changes are kept aside until commit(): every sector that the file as it stands still uses is left
// alone; changed contents go to sectors that were free or lie beyond the end, and the header, which
// says where the tables are, is written last. A write that fails or is interrupted therefore leaves
// the file as it was before commit(). Sector 0 never holds stream data (only tables or the
// directory), so that the file's first sector never looks like the start of a bare workbook.
//
// Damaged files (a size that is not the header and whole sectors, table places past the table that
// are not free, chains that loop or cross, sectors beyond the end, sizes that do not fit their
// chains) are refused at open(); nothing ever reads past the end of the file or loops. A store keeps
// its files whole in this sense, so a file refused here is not one it wrote.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace tormelle {

/// Where the store's bytes live: a file held by the plug-in, or memory in tests and the fuzz target.
class CompoundIo {
public:
    virtual ~CompoundIo() = default;
    virtual int64_t size() const = 0;
    /// Reads up to len bytes at pos; the number read, -1 on an error.
    virtual int64_t readAt(int64_t pos, char* data, int64_t len) const = 0;
    virtual bool writeAt(int64_t pos, const char* data, int64_t len) = 0;
    virtual bool resize(int64_t size) = 0;
    virtual bool sync() = 0;
};

/// A store in memory (tests, the fuzz target and the benchmark build and check files with it).
class CompoundMemoryIo : public CompoundIo {
public:
    QByteArray bytes;
    int64_t maxSize = int64_t(1) << 31;  ///< writes and resizes beyond fail
    int64_t size() const override { return bytes.size(); }
    int64_t readAt(int64_t pos, char* data, int64_t len) const override;
    bool writeAt(int64_t pos, const char* data, int64_t len) override;
    bool resize(int64_t size) override;
    bool sync() override { return true; }
};

class CCompoundFile {
public:
    enum Status {
        kOk,
        kNotCompound,  ///< no compound-file header of the kind this store writes
        kDamaged,      ///< the tables contradict each other or the file's size
        kIoError,      ///< the file could not be read or written
    };

    static constexpr int kSectorSize = 512;
    static constexpr int kMiniSectorSize = 64;
    static constexpr uint32_t kMiniStreamCutoff = 4096;
    static constexpr int kHeaderFatEntries = 109;

    explicit CCompoundFile(CompoundIo& io);

    /// Reads the header, the tables and the directory of an existing file.
    Status open();
    /// Starts an empty store (root entry only) in an empty file; commit() writes it.
    Status create();

    /// The directory entry of a stream that the root storage holds, found by name without regard to
    /// case; -1 when there is none.
    int findStream(const QString& name) const;
    /// Adds an empty stream to the root storage; its entry, or -1.
    int createStream(const QString& name);
    /// Names of all streams of the root storage, in directory order.
    std::vector<QString> streamNames() const;

    uint64_t streamSize(int entry) const;
    /// Reads len bytes at pos of the stream; false when they are not all inside it or unreadable.
    bool read(int entry, uint64_t pos, char* data, int64_t len);
    /// Writes len bytes at pos of the stream, growing it when they reach past its end.
    bool write(int entry, uint64_t pos, const char* data, int64_t len);

    /// Writes every change to the file: the new sectors, synced to the disk, then the header. On
    /// false the file holds what it held before the changes.
    bool commit();

    /// Number of sectors the allocation table occupies, and master-table sectors (tests).
    size_t fatSectorCount() const { return fatSectors_.size(); }
    size_t difatSectorCount() const { return difatSectors_.size(); }
    /// Whether a stream lives in the mini stream (tests).
    bool isMiniStream(int entry) const;
    /// Whether the sector at the file's offset 512 belongs to a stream (never: tests).
    bool firstSectorHoldsStreamData() const;

private:
    struct DirEntry {
        uint8_t raw[128];
        QString name() const;
        uint8_t type() const { return raw[66]; }
        uint32_t left() const;
        uint32_t right() const;
        uint32_t child() const;
        uint32_t start() const;
        uint64_t size() const;  ///< low 32 bits only, as version 3 keeps them
        void setStart(uint32_t s);
        void setSize(uint64_t s);
        void setU32(int offset, uint32_t v);
    };

    // Sectors: reading through the changes kept aside.
    bool readSector(uint32_t sector, char* out);
    char* pendingSector(uint32_t sector, bool loadOld);
    bool committedLive(uint32_t sector) const;
    uint32_t allocate(bool tableSector);
    uint32_t fatAt(uint32_t sector) const;
    void setFat(uint32_t sector, uint32_t value);

    // Chains of the normal and the mini allocation.
    Status walkChain(uint32_t start, std::vector<uint32_t>* chain, std::vector<uint8_t>* seen) const;
    Status walkMiniChain(uint32_t start, std::vector<uint32_t>* chain, std::vector<uint8_t>* seen) const;
    bool isMini(int entry) const;

    // Stream contents.
    bool readNormal(int entry, uint64_t pos, char* data, int64_t len);
    bool writeNormal(int entry, uint64_t pos, const char* data, int64_t len);
    bool readMini(int entry, uint64_t pos, char* data, int64_t len);
    bool writeMini(int entry, uint64_t pos, const char* data, int64_t len);
    void freeMiniChain(int entry);

    Status loadTables();
    void insertIntoTree(int entry);
    void writeTableChain(std::vector<uint32_t>* chain, const QByteArray& bytes);

    CompoundIo& io_;
    int64_t fileSize_ = 0;
    uint32_t fileSectors_ = 0;                   ///< sectors that begin inside the file
    uint8_t header_[512] = {};
    std::vector<uint32_t> fat_;                  ///< the allocation table as changed
    std::vector<uint32_t> committedFat_;         ///< the table the file's header leads to
    std::vector<uint32_t> fatSectors_;           ///< where each table sector lies
    std::vector<uint32_t> committedFatSectors_;
    std::vector<uint32_t> difatSectors_;
    std::vector<uint32_t> dirSectors_;
    std::vector<uint32_t> miniFatSectors_;
    std::vector<uint32_t> miniFat_;
    std::vector<DirEntry> dir_;
    std::vector<int> rootStreams_;                 ///< stream entries the root storage holds
    std::map<int, std::vector<uint32_t>> chains_;  ///< normal or mini chain per stream entry
    std::map<uint32_t, QByteArray> pending_;       ///< sector -> new contents, written at commit()
    uint32_t allocHint_ = 0;
    bool dirDirty_ = false;
    bool miniFatDirty_ = false;
    bool created_ = false;
};

}  // namespace tormelle
