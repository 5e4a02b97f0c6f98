#pragma once
// The schema of the results store as numbered SQL files in the program's resources, one folder per
// engine (":/resultstore/sqlite", ":/resultstore/postgres"): "0001_<what>.sql", "0002_<what>.sql", …,
// each the statements that take the schema from the version before it to its own number. The
// migrator (ResultStoreDb) runs those above the store's version in order, in one transaction under
// the schema's lock, and sets the version with them: a migration that fails leaves the store at its
// old version. A file is never changed once a program has made stores with it; a change of the schema
// is a new file.

#include <QString>
#include <QStringList>
#include <vector>

namespace tormelle {

/// One step of the schema.
struct StoreMigration {
    int version = 0;         ///< the version it brings the store to (the file's number)
    QString name;            ///< the file's name
    QStringList statements;  ///< in order
};

/// The statements of an SQL text, in order: split at each ";" that stands outside a quoted text, a
/// quoted name, a dollar-quoted body and a comment; comments dropped, empty statements left out.
QStringList SplitSqlStatements(const QString& text);

/// The migrations in a folder (of the resources or the disk), by their numbers; files not named
/// "<4 digits>_<name>.sql" are not migrations. Empty when the numbers do not run 1, 2, 3, … without a
/// gap or a file cannot be read.
std::vector<StoreMigration> StoreMigrationsIn(const QString& folder);

/// The statements of one SQL file (empty when it cannot be read).
QStringList SqlFileStatements(const QString& path);

}  // namespace tormelle
