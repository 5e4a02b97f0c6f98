#include "resultstore/ResultStoreFileGuard.h"

#include "platform/PlatformFiles.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <mutex>

#if defined(TORMELLE_STORE_FILE_GUARD)
#include <sqlite3.h>
#endif

namespace tormelle {

namespace {

constexpr int kTextSideFileUnusable = 9822;  ///< "the file '%%' beside it cannot be used: %%"

thread_local QString t_refusal;

#if defined(TORMELLE_STORE_FILE_GUARD)

sqlite3_vfs* g_base = nullptr;  ///< the system's files as the database reaches them
sqlite3_vfs g_guard {};         ///< the same with the look before each open

/// The first of the names that cannot be used, with what stands there.
bool Refused(const QStringList& names)
{
    for (const QString& name : names) {
        const FileOpenProblem problem = PlatformMadeFileProblem(name);
        if (problem == FileOpenProblem::None)
            continue;
        t_refusal = TextWith(kTextSideFileUnusable, QDir::toNativeSeparators(name), fkt_FileOpenProblemText(problem));
        return true;
    }
    return false;
}

int GuardedOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    if (name) {
        const QString path = QFile::decodeName(name);
        QStringList names;
        if (flags & SQLITE_OPEN_MAIN_DB) {
            // The database's own file is the store's to look at; the files beside it are looked at
            // as it opens, as the first read may open the journal and the log's index is opened
            // outside this seam.
            names << path + QStringLiteral("-journal") << path + QStringLiteral("-wal") << path + QStringLiteral("-shm");
        } else {
            names << path;
            if ((flags & SQLITE_OPEN_WAL) && path.endsWith(QStringLiteral("-wal")))
                names << path.chopped(4) + QStringLiteral("-shm");
        }
        if (Refused(names))
            return SQLITE_CANTOPEN;
    }
    return g_base->xOpen(g_base, name, file, flags, outFlags);
}

#endif

}  // namespace

void InstallStoreFileGuard()
{
#if defined(TORMELLE_STORE_FILE_GUARD)
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        if (!base)
            return;
        g_base = base;
        g_guard = *base;
        g_guard.pNext = nullptr;
        g_guard.zName = "tormelle-store-guard";
        g_guard.xOpen = GuardedOpen;
        if (sqlite3_vfs_register(&g_guard, 1) != SQLITE_OK)
            g_base = nullptr;
    });
#endif
}

QString TakeStoreFileRefusal()
{
    QString refusal;
    refusal.swap(t_refusal);
    return refusal;
}

bool StoreFileGuardInPlace()
{
#if defined(TORMELLE_STORE_FILE_GUARD)
    return g_base != nullptr && sqlite3_vfs_find(nullptr) == &g_guard;
#else
    return false;
#endif
}

}  // namespace tormelle
