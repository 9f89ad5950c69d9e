-- Documents' activity: what the server writes by itself when followers change or a task is done, and a task
-- whose history holds revisions by the assistant, through MCP and by an account that no longer exists.

-- Following and unfollowing leave a follower revision, whoever or whatever removed the follower.
create function node_people_revision() returns trigger language plpgsql security definer as $$
declare
  target uuid := case when tg_op = 'INSERT' then new.node_id else old.node_id end;
  follower uuid := case when tg_op = 'INSERT' then new.user_id else old.user_id end;
begin
  if current_setting('request.user_id', true) is null or current_setting('request.user_id', true) = '' then
    return null; -- seeding writes its own history
  end if;
  -- A document erased for good takes its followers with it: no history to keep.
  if not exists (select 1 from nodes where id = target) then
    return null;
  end if;
  insert into node_people_revisions (node_id, user_id, operation, actor_kind, actor)
  values (target, follower, case when tg_op = 'INSERT' then 'added' else 'delete' end, 'human', auth_uid()::text);
  return null;
end $$;
create trigger node_people_revision after insert or delete on node_people for each row execute function node_people_revision();

-- A task that enters a done status is dated that day on the company's clock (Paris), in the same revision.
create function nodes_task_done_on() returns trigger language plpgsql as $$
declare
  statuses jsonb;
begin
  if new.type <> 'task' or new.status is not distinct from old.status then
    return new;
  end if;
  select properties_schema -> 'statuses' into statuses from node_types where type = new.type;
  if statuses -> new.status ->> 'phase' = 'done' and coalesce(statuses -> old.status ->> 'phase', '') <> 'done' then
    new.properties := coalesce(new.properties, '{}') || jsonb_build_object('done_on', to_char((now() at time zone 'Europe/Paris')::date, 'YYYY-MM-DD'));
  end if;
  return new;
end $$;
create trigger nodes_task_done_on before update of status on nodes for each row execute function nodes_task_done_on();

-- Preparing the samples: written by the assistant, changed through MCP, by an account since deleted, then by Julien.
insert into nodes (id, type, workspace, key, title, status, kind, origin, planned_at, properties, content, created_at, updated_at, version) values
  ('10000000-0000-4000-8000-000000000140', 'task', 'atelier', 'preparer-echantillons', 'Préparer les échantillons de laiton', 'doing', 'admin', 'human',
   to_char(current_date + 5, 'YYYY-MM-DD'), '{"owner": "00000000-0000-4000-8000-000000000002", "estimate": 3}',
   E'Trois finitions à montrer.\n\nLaiton brossé.\n\nLaiton poli.\n\nLaiton patiné.', now() - interval '9 days', now() - interval '1 day', 5);

insert into node_revisions (node_id, version, operation, actor_kind, actor, previous, changes, at, run_id, run_via) values
  ('10000000-0000-4000-8000-000000000140', 1, 'created', 'agent', '00000000-0000-4000-8000-000000000001', null,
   '{"title": "Préparer les échantillons de laiton", "type": "task", "workspace": "atelier"}', now() - interval '9 days', null, 'chat'),
  ('10000000-0000-4000-8000-000000000140', 2, 'updated', 'agent', '00000000-0000-4000-8000-000000000002',
   '{"content": "Trois finitions à montrer."}', '{"content": "Trois finitions à montrer.\n\nLaiton brossé.\n\nLaiton poli."}',
   now() - interval '7 days', null, 'mcp'),
  ('10000000-0000-4000-8000-000000000140', 3, 'updated', 'human', '00000000-0000-4000-8000-0000000000ff',
   '{"kind": null}', '{"kind": "admin"}', now() - interval '5 days', null, null),
  ('10000000-0000-4000-8000-000000000140', 4, 'updated', 'human', '00000000-0000-4000-8000-000000000002',
   '{"status": "todo", "properties": {"owner": "00000000-0000-4000-8000-000000000001"}}',
   '{"status": "doing", "properties": {"owner": "00000000-0000-4000-8000-000000000002"}}', now() - interval '3 days', null, null),
  ('10000000-0000-4000-8000-000000000140', 5, 'updated', 'human', '00000000-0000-4000-8000-000000000002',
   '{"content": "Trois finitions à montrer.\n\nLaiton brossé.\n\nLaiton poli."}',
   '{"content": "Trois finitions à montrer.\n\nLaiton brossé.\n\nLaiton poli.\n\nLaiton patiné."}', now() - interval '1 day', null, null);

insert into node_people (node_id, user_id, created_by, created_at) values
  ('10000000-0000-4000-8000-000000000140', '00000000-0000-4000-8000-000000000002', '00000000-0000-4000-8000-000000000001', now() - interval '8 days'),
  ('10000000-0000-4000-8000-000000000140', '00000000-0000-4000-8000-000000000003', '00000000-0000-4000-8000-000000000002', now() - interval '2 days');
insert into node_people_revisions (node_id, user_id, operation, actor_kind, actor, at) values
  ('10000000-0000-4000-8000-000000000140', '00000000-0000-4000-8000-000000000002', 'added', 'agent', '00000000-0000-4000-8000-000000000001', now() - interval '8 days'),
  ('10000000-0000-4000-8000-000000000140', '00000000-0000-4000-8000-000000000003', 'added', 'human', '00000000-0000-4000-8000-000000000002', now() - interval '2 days');
