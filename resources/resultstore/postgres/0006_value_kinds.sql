-- Schema 6: a file store keeps the names and units of its values once (value_kinds) and makes
-- cycle_values a view; a server's tables stay as they are (its rows go in partitions by month, the
-- bytes of a line's own file are not its concern). What the server gains is the words that tell people
-- and tools which relations are theirs to read.

COMMENT ON TABLE cycles IS 'The program''s own: one row a protocol file''s cycle. Read the view cycle_results.';
COMMENT ON TABLE cycle_values IS 'The program''s own: one row a value of a cycle. Read the view cycle_value_list.';
COMMENT ON TABLE cycle_members IS 'The program''s own: one row a member of a group protocol. Read the view cycle_member_list.';
COMMENT ON TABLE cycle_member_values IS 'The program''s own: one row a verdict of a group''s member. Read the view cycle_member_value_list.';
