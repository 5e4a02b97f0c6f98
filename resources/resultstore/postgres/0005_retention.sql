-- Schema 5: retention. Each line may keep the rows of its last months alone (the setting
-- [RESULTSTORE] KeepMonths); it notes the first month it keeps in store_meta ('keep_from_month',
-- yyyymm; '0' or no row: every month). The rows of a month are shared by every line, so a month goes
-- only when every line that holds rows keeps it no more (a line bound without any, such as the owner's
-- that made the store, has no say): its five tables dropped together in one
-- transaction, as the schema's owner (a line's role owns no table), never a file. Each line removes
-- its own folders and days of the months that are gone (its rows are its role's own).

-- The months before the first month every line keeps, dropped; how many were. Under the schema's lock
-- (no month's tables are made meanwhile); a table that a statement holds is waited for two seconds at
-- most, and the months are tried again at the next look.
CREATE FUNCTION store_drop_months() RETURNS INTEGER
    LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $f$
    DECLARE keep INTEGER; m INTEGER; dropped INTEGER := 0; BEGIN
    PERFORM pg_advisory_xact_lock(47200, 0);
    SELECT min(CASE WHEN s.value ~ '^[0-9]{6}$' THEN s.value::INTEGER ELSE 0 END) INTO keep
        FROM lines l LEFT JOIN store_meta s ON s.line = l.line AND s.name = 'keep_from_month'
        WHERE EXISTS (SELECT 1 FROM folders f WHERE f.line = l.line);
    IF keep IS NULL OR keep = 0 THEN RETURN 0; END IF;
    PERFORM set_config('lock_timeout', '2000', true);
    FOR m IN SELECT substring(c.relname FROM 11)::INTEGER FROM pg_inherits i JOIN pg_class c ON c.oid = i.inhrelid
            WHERE i.inhparent = 'protocols'::regclass AND c.relname ~ '^protocols_[0-9]{6}$' ORDER BY 1 LOOP
        EXIT WHEN m >= keep;
        EXECUTE format('DROP TABLE IF EXISTS %I, %I, %I, %I, %I', 'cycle_member_values_' || m,
            'cycle_members_' || m, 'cycle_values_' || m, 'cycles_' || m, 'protocols_' || m);
        dropped := dropped + 1;
    END LOOP;
    RETURN dropped; END $f$;
