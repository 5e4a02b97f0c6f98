-- The indexes of the search's criteria and of the cycles as the schema makes them: a build that reads
-- many files into a small store or a side file drops them (each index named here), adds its rows
-- without them and makes them again from these statements at its end. Each is made only where it is
-- missing.

CREATE INDEX IF NOT EXISTS protocols_by_result ON protocols (kind, result, day);
CREATE INDEX IF NOT EXISTS protocols_by_component ON protocols (kind, component, day);
CREATE INDEX IF NOT EXISTS protocols_by_batch ON protocols (kind, batch, day);
CREATE INDEX IF NOT EXISTS protocols_by_part_serial ON protocols (kind, part_serial, day);
CREATE INDEX IF NOT EXISTS protocols_by_program_name ON protocols (kind, program_name, day);
CREATE INDEX IF NOT EXISTS protocols_by_device ON protocols (kind, device, day);
CREATE INDEX IF NOT EXISTS protocols_by_caption ON protocols (kind, caption, day);
CREATE INDEX IF NOT EXISTS protocols_damaged ON protocols (kind, day) WHERE state <> 0;
CREATE INDEX IF NOT EXISTS cycles_by_time ON cycles (taken_utc);
CREATE INDEX IF NOT EXISTS cycles_by_part_serial ON cycles (part_serial);
