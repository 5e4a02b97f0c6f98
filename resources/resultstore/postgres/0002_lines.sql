-- Schema 2: each line's name bound to its data folder, each line's rows its role's own (row-level
-- security, forced so that the tables' owner is held to it too; every line reads every row), and the
-- month tables made by a function that runs as the schema's owner, so that no line's role needs to
-- own or create tables.

CREATE TABLE lines (line TEXT COLLATE "C" PRIMARY KEY, installation TEXT COLLATE "C" NOT NULL, folder TEXT NOT NULL,
    computer TEXT NOT NULL, role NAME NOT NULL DEFAULT current_user);

-- Whether the current role writes a line's rows: the line is bound to it. Read as the caller (every
-- role reads every binding).
CREATE FUNCTION store_line_is_mine(l TEXT) RETURNS BOOLEAN LANGUAGE sql STABLE SET search_path FROM CURRENT AS
    'SELECT EXISTS (SELECT 1 FROM lines WHERE line = l AND role = current_user)';
CREATE FUNCTION store_folder_is_mine(f BIGINT) RETURNS BOOLEAN LANGUAGE sql STABLE SET search_path FROM CURRENT AS
    'SELECT EXISTS (SELECT 1 FROM folders d JOIN lines l ON l.line = d.line WHERE d.id = f AND l.role = current_user)';

-- A month's table, made as the schema's owner; the numbers are checked, never taken as text.
CREATE FUNCTION store_make_month(month INTEGER, low BIGINT, high BIGINT) RETURNS VOID
    LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $f$ BEGIN
    IF month < 100001 OR month > 999912 OR month % 100 < 1 OR month % 100 > 12
        OR low <> month::BIGINT * 100 OR high <= low OR high > low + 8900 THEN
        RAISE EXCEPTION 'no month: %', month; END IF;
    EXECUTE format('CREATE TABLE IF NOT EXISTS %I PARTITION OF protocols FOR VALUES FROM (%s) TO (%s)',
        'protocols_' || month, low, high); END $f$;

ALTER TABLE lines ENABLE ROW LEVEL SECURITY;
ALTER TABLE lines FORCE ROW LEVEL SECURITY;
CREATE POLICY lines_read ON lines FOR SELECT USING (true);
CREATE POLICY lines_add ON lines FOR INSERT WITH CHECK (role = current_user);
CREATE POLICY lines_change ON lines FOR UPDATE USING (role = current_user) WITH CHECK (role = current_user);
CREATE POLICY lines_delete ON lines FOR DELETE USING (role = current_user);

ALTER TABLE folders ENABLE ROW LEVEL SECURITY;
ALTER TABLE folders FORCE ROW LEVEL SECURITY;
CREATE POLICY folders_read ON folders FOR SELECT USING (true);
CREATE POLICY folders_add ON folders FOR INSERT WITH CHECK (store_line_is_mine(line));
CREATE POLICY folders_change ON folders FOR UPDATE USING (store_line_is_mine(line)) WITH CHECK (store_line_is_mine(line));
CREATE POLICY folders_delete ON folders FOR DELETE USING (store_line_is_mine(line));

ALTER TABLE days ENABLE ROW LEVEL SECURITY;
ALTER TABLE days FORCE ROW LEVEL SECURITY;
CREATE POLICY days_read ON days FOR SELECT USING (true);
CREATE POLICY days_add ON days FOR INSERT WITH CHECK (store_line_is_mine(line));
CREATE POLICY days_change ON days FOR UPDATE USING (store_line_is_mine(line)) WITH CHECK (store_line_is_mine(line));
CREATE POLICY days_delete ON days FOR DELETE USING (store_line_is_mine(line));

ALTER TABLE store_meta ENABLE ROW LEVEL SECURITY;
ALTER TABLE store_meta FORCE ROW LEVEL SECURITY;
CREATE POLICY store_meta_read ON store_meta FOR SELECT USING (true);
CREATE POLICY store_meta_add ON store_meta FOR INSERT WITH CHECK (store_line_is_mine(line));
CREATE POLICY store_meta_change ON store_meta FOR UPDATE USING (store_line_is_mine(line)) WITH CHECK (store_line_is_mine(line));
CREATE POLICY store_meta_delete ON store_meta FOR DELETE USING (store_line_is_mine(line));

ALTER TABLE protocols ENABLE ROW LEVEL SECURITY;
ALTER TABLE protocols FORCE ROW LEVEL SECURITY;
CREATE POLICY protocols_read ON protocols FOR SELECT USING (true);
CREATE POLICY protocols_add ON protocols FOR INSERT WITH CHECK (store_folder_is_mine(folder_id));
CREATE POLICY protocols_change ON protocols FOR UPDATE USING (store_folder_is_mine(folder_id)) WITH CHECK (store_folder_is_mine(folder_id));
CREATE POLICY protocols_delete ON protocols FOR DELETE USING (store_folder_is_mine(folder_id));
