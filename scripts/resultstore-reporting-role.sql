-- A read-only role for reporting tools on a results store's PostgreSQL database: it may log in and
-- read the store's views (cycle_results, cycle_value_list, cycle_member_list, cycle_member_value_list),
-- and nothing else of the store; its sessions are read-only. Run it with psql as the store's owner
-- (the role that made the store) or an administrator, once the store is at schema 4 (a program of
-- this version has opened it):
--
--   psql "host=<server> dbname=<database> user=<owner>" -v role=reporting -f scripts/resultstore-reporting-role.sql
--
-- and give the role its password in psql (never on a command line): \password reporting
-- Running it again changes nothing. The role's name is taken as a name, never as SQL.

\set ON_ERROR_STOP on
\if :{?role}
\else
  \echo 'Give the role''s name: -v role=<name>'
  \quit
\endif

SELECT format('CREATE ROLE %I LOGIN', :'role') WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'role') \gexec
SELECT format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), :'role') \gexec
SELECT format('GRANT USAGE ON SCHEMA %I TO %I', current_schema(), :'role') \gexec
GRANT SELECT ON cycle_results, cycle_value_list, cycle_member_list, cycle_member_value_list TO :"role";
ALTER ROLE :"role" SET default_transaction_read_only = on;
