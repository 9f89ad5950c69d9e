-- What the web role, which answers the database interface, may write: what the client writes itself, under each
-- table's row rules. The tables of administrators refuse everyone else; the server's records refuse the web role,
-- and the server's routes, which run as server_user, keep writing them. Applied after every area.

-- Administrators' tables: anyone else is refused in require_admin's words, even when no row matches.
create function administrators_write() returns trigger language plpgsql as $$
begin
  -- the service itself and the seed have no caller
  if auth_uid() is not null then
    perform require_admin();
  end if;
  return null;
end $$;
revoke execute on function administrators_write() from public;

do $$
declare
  name text;
begin
  foreach name in array array['workspaces', 'node_types', 'edge_kinds', 'ui_templates', 'type_preferred_workspaces',
                              'provider_modules', 'company_tools', 'mcp_catalogue', 'mcp_installations',
                              'mcp_installation_tools', 'synology_nas', 'dab_tests', 'partner_keys'] loop
    execute format('create trigger %I before insert or update or delete on %I for each statement execute function administrators_write()',
                   name || '_administrators_write', name);
  end loop;
end $$;

-- Moves writes from the web role to the server's routes.
create function pg_temp.server_writes(tables text[], privileges text[]) returns void language plpgsql as $$
declare
  name text;
  privilege text;
begin
  foreach name in array tables loop
    foreach privilege in array privileges loop
      if has_table_privilege('web_user', name, privilege) then
        execute format('grant %s on %I to server_user', privilege, name);
        execute format('revoke %s on %I from web_user', privilege, name);
      end if;
    end loop;
  end loop;
end $$;

-- The server's records; people's keys, connected accounts and boxes; what people set through the server's routes.
select pg_temp.server_writes(array['events', 'runs', 'node_revisions', 'edge_revisions', 'node_people_revisions',
                                   'credit_usage', 'publications', 'chat_files', 'dataset_files', 'mails', 'mailbox_readers',
                                   'mail_automations', 'personal_module_choices', 'personal_keys', 'drive_accounts',
                                   'connection_receipts', 'imap_mailboxes', 'mcp_tokens', 'mcp_clients',
                                   'mcp_consent_requests', 'mcp_scopes', 'mcp_exposable_modules'],
                             array['insert', 'update', 'delete']);

-- Documents are archived and links unlinked, never deleted through the web role: definitive deletion is the server's.
select pg_temp.server_writes(array['nodes', 'edges'], array['delete']);
-- Followers are added and removed, never changed.
select pg_temp.server_writes(array['node_people'], array['update']);

-- A person renames themselves; an administrator also changes others' names, e-mails and roles (accounts.sql).
select pg_temp.server_writes(array['users'], array['update', 'delete']);
grant update (name, email, role) on users to web_user;

-- A reader of a box sets its subject weights; boxes come and go with the server.
select pg_temp.server_writes(array['mailboxes'], array['insert', 'update', 'delete']);
grant update (subject_weights) on mailboxes to web_user;

drop function pg_temp.server_writes(text[], text[]);

-- The server counts what a deletion takes away, past the row rules, for an administrator it checked.
revoke execute on function erasure_counts(uuid) from public, web_user;
grant execute on function erasure_counts(uuid) to server_user;
-- Pieces of the server's own functions: the refusals of its rules, and whether a company tool is set up.
revoke execute on function refuse(text, text), tool_needs_setup(company_tools) from public, web_user;
