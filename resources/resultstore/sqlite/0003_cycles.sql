-- Schema 3: every cycle as data. Per protocol file a typed row in cycles, its values in cycle_values
-- (one row a value, by a stable name), a group's members in cycle_members and their verdicts in
-- cycle_member_values, all made again from the file whenever its row in protocols is (in the same
-- transaction). The views of schema 3 name them for
-- people and tools (see the README's section on the results store).

-- The version of the reading of files as data that a folder's rows were made with (0: before the store
-- kept cycles as data): a folder of an older one is read again, every file of it.
ALTER TABLE folders ADD COLUMN data_version INTEGER NOT NULL DEFAULT 0;

CREATE TABLE cycles (
    id INTEGER PRIMARY KEY,
    folder_id INTEGER NOT NULL,     -- the row's folder (folders.id): its line and the path below the data folder
    name TEXT NOT NULL,             -- the file's name in its folder
    day INTEGER NOT NULL,           -- yyyymmdd of the day folder
    kind TEXT NOT NULL,             -- 'cycle' or 'group'
    taken_utc TEXT,                 -- the cycle's time in UTC, 'YYYY-MM-DD HH:MM:SS.SSS' (NULL: the file's time does not read)
    utc_offset_s INTEGER NOT NULL,  -- the offset of the local time it was taken in from UTC [s]
    station_serial TEXT NOT NULL,
    station_caption TEXT NOT NULL,
    group_caption TEXT NOT NULL,    -- the station's caption in its device group (cycle files of a group; else empty)
    program_number INTEGER,
    program_name TEXT NOT NULL,
    component TEXT NOT NULL,
    batch TEXT NOT NULL,
    part_serial TEXT NOT NULL,
    good INTEGER,                   -- 1 good, 0 not good, NULL neither
    result_text TEXT NOT NULL,      -- the result in the instrument's words
    error_code INTEGER,
    store_code INTEGER,
    piece_counter INTEGER,
    UNIQUE (folder_id, name));
CREATE INDEX cycles_by_time ON cycles (taken_utc);
CREATE INDEX cycles_by_part_serial ON cycles (part_serial);

CREATE TABLE cycle_values (
    cycle_id INTEGER NOT NULL,      -- cycles.id
    folder_id INTEGER NOT NULL,
    day INTEGER NOT NULL,
    name TEXT NOT NULL,             -- the value's stable name
    value REAL NOT NULL,
    unit TEXT NOT NULL,             -- as the protocol gives it; empty for verdicts and counts
    lower_limit REAL,               -- the program's limits for it, where it has them
    upper_limit REAL,
    lower_warning REAL,             -- the program's warning limits for it, where it has them
    upper_warning REAL,
    text TEXT NOT NULL,             -- a verdict's word as the file holds it ('IO', 'NIO' …); empty for figures
    PRIMARY KEY (cycle_id, name)) WITHOUT ROWID;

CREATE TABLE cycle_members (
    group_id INTEGER NOT NULL,      -- cycles.id of the group protocol
    folder_id INTEGER NOT NULL,
    day INTEGER NOT NULL,
    position INTEGER NOT NULL,      -- 1, 2, … in the group's order
    number INTEGER NOT NULL,        -- the member's station number in the group
    station_serial TEXT NOT NULL,
    station_caption TEXT NOT NULL,
    group_caption TEXT NOT NULL,    -- the member's caption in the device group
    taken_utc TEXT,                 -- the member's cycle time in UTC, as cycles.taken_utc
    utc_offset_s INTEGER NOT NULL,
    program_number INTEGER,
    program_name TEXT NOT NULL,
    relative_path TEXT NOT NULL,    -- the member's cycle protocol below the data folder ('/'); empty when none
    good INTEGER,
    result_text TEXT NOT NULL,
    PRIMARY KEY (group_id, position)) WITHOUT ROWID;

CREATE TABLE cycle_member_values (
    group_id INTEGER NOT NULL,      -- cycles.id of the group protocol
    folder_id INTEGER NOT NULL,
    day INTEGER NOT NULL,
    position INTEGER NOT NULL,      -- the member's (cycle_members.position)
    name TEXT NOT NULL,             -- the verdict's stable name, as for a cycle's values
    value REAL NOT NULL,            -- 1 good, 0 not good
    text TEXT NOT NULL,             -- the verdict's word as the group file holds it
    PRIMARY KEY (group_id, position, name)) WITHOUT ROWID;
