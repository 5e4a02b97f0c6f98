-- The results store's first schema on SQLite: the version, what the store keeps about its line, the
-- leaf folders and days it holds, and one row per protocol file with the values the search lists.
-- A migration is never changed once a program has made stores with it: a change is a new file.

CREATE TABLE store_version (version INTEGER NOT NULL);

CREATE TABLE store_meta (line TEXT NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (line, name));

CREATE TABLE folders (id INTEGER PRIMARY KEY, line TEXT NOT NULL, path TEXT NOT NULL, day INTEGER NOT NULL,
    modified INTEGER NOT NULL, changed INTEGER NOT NULL, stamp_state INTEGER NOT NULL, files INTEGER NOT NULL,
    unreadable INTEGER NOT NULL, UNIQUE (line, path));
CREATE INDEX folders_by_day ON folders (line, day);

CREATE TABLE days (line TEXT NOT NULL, day INTEGER NOT NULL, build_run INTEGER NOT NULL, PRIMARY KEY (line, day));

CREATE TABLE protocols (id INTEGER PRIMARY KEY, folder_id INTEGER NOT NULL, name TEXT NOT NULL,
    kind INTEGER NOT NULL, day INTEGER NOT NULL, state INTEGER NOT NULL, size INTEGER NOT NULL,
    modified INTEGER NOT NULL, changed INTEGER NOT NULL, result TEXT NOT NULL,
    component TEXT NOT NULL COLLATE NOCASE, batch TEXT NOT NULL COLLATE NOCASE,
    part_serial TEXT NOT NULL COLLATE NOCASE, program_name TEXT NOT NULL COLLATE NOCASE,
    device TEXT NOT NULL COLLATE NOCASE, caption TEXT NOT NULL COLLATE NOCASE, listed TEXT NOT NULL,
    UNIQUE (folder_id, name));

CREATE INDEX IF NOT EXISTS protocols_by_result ON protocols (kind, result, day);
CREATE INDEX IF NOT EXISTS protocols_by_component ON protocols (kind, component, day);
CREATE INDEX IF NOT EXISTS protocols_by_batch ON protocols (kind, batch, day);
CREATE INDEX IF NOT EXISTS protocols_by_part_serial ON protocols (kind, part_serial, day);
CREATE INDEX IF NOT EXISTS protocols_by_program_name ON protocols (kind, program_name, day);
CREATE INDEX IF NOT EXISTS protocols_by_device ON protocols (kind, device, day);
CREATE INDEX IF NOT EXISTS protocols_by_caption ON protocols (kind, caption, day);
CREATE INDEX IF NOT EXISTS protocols_damaged ON protocols (kind, day) WHERE state <> 0;
