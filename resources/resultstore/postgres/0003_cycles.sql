-- Schema 3: every cycle as data. Per protocol file a typed row in cycles, its values in cycle_values
-- (one row a value, by a stable name), a group's members in cycle_members and their verdicts in
-- cycle_member_values, all made again from the file whenever its row in protocols is (in the same
-- transaction). Like the protocols, they are kept by
-- the month of their day (a month's tables are made together by store_make_month) and each line's rows
-- are its role's own. The views of schema 3 name them for people and tools.

-- The version of the reading of files as data that a folder's rows were made with (0: before the store
-- kept cycles as data): a folder of an older one is read again, every file of it.
ALTER TABLE folders ADD COLUMN data_version INTEGER NOT NULL DEFAULT 0;

CREATE SEQUENCE cycles_id AS BIGINT;

CREATE TABLE cycles (
    id BIGINT NOT NULL DEFAULT nextval('cycles_id'),
    folder_id BIGINT NOT NULL,
    name TEXT COLLATE "C" NOT NULL,
    day INTEGER NOT NULL,
    kind TEXT COLLATE "C" NOT NULL,
    taken_utc TIMESTAMPTZ,
    utc_offset_s INTEGER NOT NULL,
    station_serial TEXT COLLATE "C" NOT NULL,
    station_caption TEXT COLLATE "C" NOT NULL,
    group_caption TEXT COLLATE "C" NOT NULL,
    program_number INTEGER,
    program_name TEXT COLLATE "C" NOT NULL,
    component TEXT COLLATE "C" NOT NULL,
    batch TEXT COLLATE "C" NOT NULL,
    part_serial TEXT COLLATE "C" NOT NULL,
    good BOOLEAN,
    result_text TEXT COLLATE "C" NOT NULL,
    error_code BIGINT,
    store_code INTEGER,
    piece_counter BIGINT,
    UNIQUE (folder_id, name, day)) PARTITION BY RANGE (day);
ALTER SEQUENCE cycles_id OWNED BY cycles.id;
CREATE INDEX cycles_by_id ON cycles (id);
CREATE INDEX cycles_by_time ON cycles (taken_utc);
CREATE INDEX cycles_by_part_serial ON cycles (part_serial);

CREATE TABLE cycle_values (
    cycle_id BIGINT NOT NULL,
    folder_id BIGINT NOT NULL,
    day INTEGER NOT NULL,
    name TEXT COLLATE "C" NOT NULL,
    value DOUBLE PRECISION NOT NULL,
    unit TEXT COLLATE "C" NOT NULL,
    lower_limit DOUBLE PRECISION,
    upper_limit DOUBLE PRECISION,
    lower_warning DOUBLE PRECISION,
    upper_warning DOUBLE PRECISION,
    text TEXT COLLATE "C" NOT NULL,
    PRIMARY KEY (cycle_id, name, day)) PARTITION BY RANGE (day);

CREATE TABLE cycle_members (
    group_id BIGINT NOT NULL,
    folder_id BIGINT NOT NULL,
    day INTEGER NOT NULL,
    position INTEGER NOT NULL,
    number INTEGER NOT NULL,
    station_serial TEXT COLLATE "C" NOT NULL,
    station_caption TEXT COLLATE "C" NOT NULL,
    group_caption TEXT COLLATE "C" NOT NULL,
    taken_utc TIMESTAMPTZ,
    utc_offset_s INTEGER NOT NULL,
    program_number INTEGER,
    program_name TEXT COLLATE "C" NOT NULL,
    relative_path TEXT COLLATE "C" NOT NULL,
    good BOOLEAN,
    result_text TEXT COLLATE "C" NOT NULL,
    PRIMARY KEY (group_id, position, day)) PARTITION BY RANGE (day);

CREATE TABLE cycle_member_values (
    group_id BIGINT NOT NULL,
    folder_id BIGINT NOT NULL,
    day INTEGER NOT NULL,
    position INTEGER NOT NULL,
    name TEXT COLLATE "C" NOT NULL,
    value DOUBLE PRECISION NOT NULL,
    text TEXT COLLATE "C" NOT NULL,
    PRIMARY KEY (group_id, position, name, day)) PARTITION BY RANGE (day);

-- A month's tables, made together as the schema's owner; the numbers are checked, never taken as text.
CREATE OR REPLACE FUNCTION store_make_month(month INTEGER, low BIGINT, high BIGINT) RETURNS VOID
    LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $f$
    DECLARE t TEXT; BEGIN
    IF month < 100001 OR month > 999912 OR month % 100 < 1 OR month % 100 > 12
        OR low <> month::BIGINT * 100 OR high <= low OR high > low + 8900 THEN
        RAISE EXCEPTION 'no month: %', month; END IF;
    FOREACH t IN ARRAY ARRAY['protocols', 'cycles', 'cycle_values', 'cycle_members', 'cycle_member_values'] LOOP
        EXECUTE format('CREATE TABLE IF NOT EXISTS %I PARTITION OF %I FOR VALUES FROM (%s) TO (%s)',
            t || '_' || month, t, low, high);
    END LOOP; END $f$;

-- The months there are rows of get the new tables too.
DO $d$ DECLARE m INTEGER; BEGIN
    FOR m IN SELECT substring(c.relname FROM 11)::INTEGER FROM pg_inherits i JOIN pg_class c ON c.oid = i.inhrelid
            WHERE i.inhparent = 'protocols'::regclass AND c.relname ~ '^protocols_[0-9]{6}$' LOOP
        PERFORM store_make_month(m, m::BIGINT * 100,
            (CASE WHEN m % 100 = 12 THEN (m / 100 + 1) * 100 + 1 ELSE m + 1 END)::BIGINT * 100);
    END LOOP; END $d$;

ALTER TABLE cycles ENABLE ROW LEVEL SECURITY;
ALTER TABLE cycles FORCE ROW LEVEL SECURITY;
CREATE POLICY cycles_read ON cycles FOR SELECT USING (true);
CREATE POLICY cycles_add ON cycles FOR INSERT WITH CHECK (store_folder_is_mine(folder_id));
CREATE POLICY cycles_change ON cycles FOR UPDATE USING (store_folder_is_mine(folder_id)) WITH CHECK (store_folder_is_mine(folder_id));
CREATE POLICY cycles_delete ON cycles FOR DELETE USING (store_folder_is_mine(folder_id));

ALTER TABLE cycle_values ENABLE ROW LEVEL SECURITY;
ALTER TABLE cycle_values FORCE ROW LEVEL SECURITY;
CREATE POLICY cycle_values_read ON cycle_values FOR SELECT USING (true);
CREATE POLICY cycle_values_add ON cycle_values FOR INSERT WITH CHECK (store_folder_is_mine(folder_id));
CREATE POLICY cycle_values_change ON cycle_values FOR UPDATE USING (store_folder_is_mine(folder_id)) WITH CHECK (store_folder_is_mine(folder_id));
CREATE POLICY cycle_values_delete ON cycle_values FOR DELETE USING (store_folder_is_mine(folder_id));

ALTER TABLE cycle_members ENABLE ROW LEVEL SECURITY;
ALTER TABLE cycle_members FORCE ROW LEVEL SECURITY;
CREATE POLICY cycle_members_read ON cycle_members FOR SELECT USING (true);
CREATE POLICY cycle_members_add ON cycle_members FOR INSERT WITH CHECK (store_folder_is_mine(folder_id));
CREATE POLICY cycle_members_change ON cycle_members FOR UPDATE USING (store_folder_is_mine(folder_id)) WITH CHECK (store_folder_is_mine(folder_id));
CREATE POLICY cycle_members_delete ON cycle_members FOR DELETE USING (store_folder_is_mine(folder_id));

ALTER TABLE cycle_member_values ENABLE ROW LEVEL SECURITY;
ALTER TABLE cycle_member_values FORCE ROW LEVEL SECURITY;
CREATE POLICY cycle_member_values_read ON cycle_member_values FOR SELECT USING (true);
CREATE POLICY cycle_member_values_add ON cycle_member_values FOR INSERT WITH CHECK (store_folder_is_mine(folder_id));
CREATE POLICY cycle_member_values_change ON cycle_member_values FOR UPDATE USING (store_folder_is_mine(folder_id)) WITH CHECK (store_folder_is_mine(folder_id));
CREATE POLICY cycle_member_values_delete ON cycle_member_values FOR DELETE USING (store_folder_is_mine(folder_id));

-- The roles that may read or write the protocols (each line's role, a reporting role) get the same
-- rights on the new tables, and those that add rows the use of their ids' sequence.
DO $g$ DECLARE r RECORD; BEGIN
    FOR r IN SELECT a.grantee, a.privilege_type FROM pg_class c, aclexplode(c.relacl) a
            WHERE c.oid = 'protocols'::regclass AND a.grantee <> c.relowner LOOP
        EXECUTE format('GRANT %s ON cycles, cycle_values, cycle_members, cycle_member_values TO %s', r.privilege_type,
            CASE WHEN r.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(r.grantee)) END);
        IF r.privilege_type = 'INSERT' THEN
            EXECUTE format('GRANT USAGE ON SEQUENCE cycles_id TO %s',
                CASE WHEN r.grantee = 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(r.grantee)) END);
        END IF;
    END LOOP; END $g$;
