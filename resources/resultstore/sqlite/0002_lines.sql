-- Schema 2: the binding of each line's name to its data folder (kept on a server; a line's own file
-- binds none, but has the table as every store has).

CREATE TABLE lines (line TEXT PRIMARY KEY, installation TEXT NOT NULL, folder TEXT NOT NULL, computer TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT '');
