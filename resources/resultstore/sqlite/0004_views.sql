-- Schema 4: the cycles as data with readable names, for people and reporting tools (the README's
-- section on the results store documents them). One row a cycle, one row a value, one row a group's
-- member, one row a member's verdict; the times in UTC and in the local time the cycle was taken in
-- (both 'YYYY-MM-DD HH:MM:SS.SSS').

CREATE VIEW cycle_results AS
SELECT c.id AS cycle_id,
       f.line AS line,
       f.path || '/' || c.name AS file,
       c.kind AS kind,
       c.taken_utc AS taken_utc,
       strftime('%Y-%m-%d %H:%M:%f', c.taken_utc, c.utc_offset_s || ' seconds') AS taken_local,
       c.utc_offset_s AS utc_offset_s,
       c.station_serial AS station_serial,
       c.station_caption AS station_caption,
       c.group_caption AS group_caption,
       c.program_number AS program_number,
       c.program_name AS program_name,
       c.component AS component,
       c.batch AS batch,
       c.part_serial AS part_serial,
       CASE c.good WHEN 1 THEN 'OK' WHEN 0 THEN 'NOK' END AS result,
       c.result_text AS result_text,
       c.error_code AS error_code,
       c.store_code AS store_code,
       c.piece_counter AS piece_counter
FROM cycles c JOIN folders f ON f.id = c.folder_id;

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
       v.name AS value_name,
       v.value AS value,
       v.unit AS unit,
       v.lower_limit AS lower_limit,
       v.upper_limit AS upper_limit,
       v.lower_warning AS lower_warning,
       v.upper_warning AS upper_warning,
       v.text AS value_text
FROM cycle_values v JOIN cycle_results r ON r.cycle_id = v.cycle_id;

CREATE VIEW cycle_member_list AS
SELECT r.cycle_id AS group_id,
       r.line AS line,
       r.file AS file,
       r.taken_utc AS taken_utc,
       r.taken_local AS taken_local,
       r.result AS group_result,
       m.position AS position,
       m.number AS number,
       m.station_serial AS station_serial,
       m.station_caption AS station_caption,
       m.group_caption AS group_caption,
       m.taken_utc AS member_taken_utc,
       strftime('%Y-%m-%d %H:%M:%f', m.taken_utc, m.utc_offset_s || ' seconds') AS member_taken_local,
       m.utc_offset_s AS member_utc_offset_s,
       m.program_number AS program_number,
       m.program_name AS program_name,
       CASE WHEN m.relative_path = '' THEN NULL ELSE m.relative_path END AS member_file,
       CASE m.good WHEN 1 THEN 'OK' WHEN 0 THEN 'NOK' END AS result,
       m.result_text AS result_text
FROM cycle_members m JOIN cycle_results r ON r.cycle_id = m.group_id;

CREATE VIEW cycle_member_value_list AS
SELECT l.group_id AS group_id,
       l.line AS line,
       l.file AS file,
       l.taken_utc AS taken_utc,
       l.taken_local AS taken_local,
       l.group_result AS group_result,
       l.position AS position,
       l.number AS number,
       l.station_serial AS station_serial,
       l.station_caption AS station_caption,
       l.group_caption AS group_caption,
       l.member_file AS member_file,
       l.result AS result,
       v.name AS value_name,
       v.value AS value,
       v.text AS value_text
FROM cycle_member_values v JOIN cycle_member_list l ON l.group_id = v.group_id AND l.position = v.position;
