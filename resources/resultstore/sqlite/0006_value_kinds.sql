-- Schema 6: a cycle's values in fewer bytes. The name and unit of a value, the same in cycle after
-- cycle, are kept once in value_kinds; a value's row refers to its kind by number and to its cycle
-- alone (the cycle's row holds its folder and day). cycle_values stays, for people and tools, a view
-- of the same name and columns as the table it was; the program writes cycle_value_rows.

CREATE TABLE value_kinds (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,             -- the value's stable name
    unit TEXT NOT NULL,             -- as the protocol gives it; empty for verdicts and counts
    UNIQUE (name, unit));

CREATE TABLE cycle_value_rows (
    cycle_id INTEGER NOT NULL,      -- cycles.id
    kind_id INTEGER NOT NULL,       -- value_kinds.id
    value REAL NOT NULL,
    lower_limit REAL,
    upper_limit REAL,
    lower_warning REAL,
    upper_warning REAL,
    text TEXT NOT NULL,             -- a verdict's word as the file holds it ('IO', 'NIO' …); empty for figures
    PRIMARY KEY (cycle_id, kind_id)) WITHOUT ROWID;

INSERT INTO value_kinds (name, unit) SELECT DISTINCT name, unit FROM cycle_values ORDER BY name, unit;
INSERT INTO cycle_value_rows (cycle_id, kind_id, value, lower_limit, upper_limit, lower_warning, upper_warning, text)
SELECT v.cycle_id, k.id, v.value, v.lower_limit, v.upper_limit, v.lower_warning, v.upper_warning, v.text
FROM cycle_values v JOIN value_kinds k ON k.name = v.name AND k.unit = v.unit;

DROP VIEW cycle_value_list;
DROP TABLE cycle_values;

CREATE VIEW cycle_values AS
SELECT r.cycle_id AS cycle_id,
       c.folder_id AS folder_id,
       c.day AS day,
       k.name AS name,
       r.value AS value,
       k.unit AS unit,
       r.lower_limit AS lower_limit,
       r.upper_limit AS upper_limit,
       r.lower_warning AS lower_warning,
       r.upper_warning AS upper_warning,
       r.text AS text
FROM cycle_value_rows r JOIN value_kinds k ON k.id = r.kind_id JOIN cycles c ON c.id = r.cycle_id;

-- Rows deleted from the view go from the table behind it, as they went from the table it was.
CREATE TRIGGER cycle_values_delete INSTEAD OF DELETE ON cycle_values
BEGIN
    DELETE FROM cycle_value_rows WHERE cycle_id = OLD.cycle_id
        AND kind_id = (SELECT id FROM value_kinds WHERE name = OLD.name AND unit = OLD.unit);
END;

CREATE VIEW cycle_value_list AS
SELECT r.cycle_id AS cycle_id,
       r.line AS line,
       r.file AS file,
       r.taken_utc AS taken_utc,
       r.taken_local AS taken_local,
       r.station_serial AS station_serial,
       r.station_caption AS station_caption,
       r.program_number AS program_number,
       r.program_name AS program_name,
       r.component AS component,
       r.batch AS batch,
       r.part_serial AS part_serial,
       r.result AS result,
       k.name AS value_name,
       v.value AS value,
       k.unit AS unit,
       v.lower_limit AS lower_limit,
       v.upper_limit AS upper_limit,
       v.lower_warning AS lower_warning,
       v.upper_warning AS upper_warning,
       v.text AS value_text
FROM cycle_value_rows v JOIN value_kinds k ON k.id = v.kind_id JOIN cycle_results r ON r.cycle_id = v.cycle_id;
