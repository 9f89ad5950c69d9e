-- Tables of the knowledge base as the database interface exposes them.
-- A request of the database interface runs as the role web_user with the caller's id in request.user_id; the
-- server's own routes run as server_user, which may do what web_user may and also write the server's records.

create role web_user nologin;
create role server_user nologin;
grant web_user to server_user;

create function auth_uid() returns uuid language sql stable as $$
  select nullif(current_setting('request.user_id', true), '')::uuid
$$;

create table users (
  id uuid primary key default gen_random_uuid(),
  email text not null unique,
  name text not null default '',
  role text not null default 'member' check (role in ('occasional', 'member', 'admin', 'integrator', 'superadmin')),
  active boolean not null default true,
  created_at timestamptz not null default now(),
  last_sign_in_at timestamptz,
  notifications_seen_at timestamptz,
  welcomed_at timestamptz,
  news_seen_at timestamptz
);

create function is_admin() returns boolean language sql stable security definer as $$
  select exists (select 1 from users where id = auth_uid() and role in ('admin', 'integrator', 'superadmin'))
$$;

/** Stops a function an administrator alone may call. */
create function require_admin() returns void language plpgsql stable as $$
begin
  if not is_admin() then
    raise exception 'Réservé aux administrateurs.' using errcode = '42501';
  end if;
end
$$;

create table workspaces (
  code text primary key,
  label text not null,
  private_to uuid references users on delete cascade,
  confidentiality text not null default 'internal',
  archived boolean not null default false
);

create table user_workspaces (
  user_id uuid not null references users on delete cascade,
  workspace text not null references workspaces on update cascade on delete cascade,
  read_only boolean not null default false,
  primary key (user_id, workspace)
);

create table node_types (
  type text primary key,
  label text not null,
  label_plural text not null,
  icon text not null default 'file-text',
  behaviors jsonb not null default '{}',
  properties_schema jsonb not null default '{}',
  content_schema jsonb not null default '{}',
  deprecated_properties jsonb not null default '{}'
);

create table edge_kinds (
  kind text primary key,
  label text not null
);

create table nodes (
  id uuid primary key default gen_random_uuid(),
  type text not null references node_types on update cascade,
  workspace text not null default 'common' references workspaces on update cascade,
  key text not null unique,
  title text not null default '',
  status text,
  kind text,
  origin text not null default 'human' check (origin in ('human', 'automation')),
  planned_at text,
  cron text,
  last_run_at timestamptz,
  failure_count integer not null default 0,
  run_as uuid references users on delete set null,
  summary text,
  properties jsonb not null default '{}',
  content text,
  content_json jsonb not null default '{}',
  content_html text,
  interactive_config jsonb,
  version integer not null default 1,
  created_at timestamptz not null default clock_timestamp(),
  updated_at timestamptz not null default clock_timestamp(),
  archived boolean not null default false,
  -- a title a person chose: the assistant no longer renames the conversation
  title_frozen boolean not null default false
);
create index nodes_workspace_idx on nodes (workspace);
create index nodes_updated_idx on nodes (updated_at desc);

create table runs (
  id uuid primary key default gen_random_uuid(),
  session_id text,
  started_at timestamptz not null default clock_timestamp(),
  finished_at timestamptz,
  actor text,
  status text,
  via text,
  capability text,
  outcome jsonb not null default '{}',
  metadata jsonb not null default '{}',
  source_node_id uuid references nodes on delete set null,
  origin_node_id uuid references nodes on delete set null
);

create table edges (
  id uuid primary key default gen_random_uuid(),
  source uuid not null references nodes on delete cascade,
  target uuid not null references nodes on delete cascade,
  kind text not null default 'related_to' references edge_kinds on update cascade,
  properties jsonb not null default '{}',
  archived boolean not null default false,
  created_at timestamptz not null default clock_timestamp()
);
create unique index edges_live_idx on edges (source, target, kind) where not archived;
create index edges_target_idx on edges (target);

create table node_revisions (
  id uuid primary key default gen_random_uuid(),
  at timestamptz not null default clock_timestamp(),
  node_id uuid not null references nodes on delete cascade,
  version integer not null,
  operation text not null,
  actor_kind text not null default 'human',
  actor text,
  previous jsonb,
  changes jsonb,
  run_id uuid references runs on delete set null,
  run_via text
);
create index node_revisions_node_idx on node_revisions (node_id, at desc);

create table edge_revisions (
  id uuid primary key default gen_random_uuid(),
  at timestamptz not null default clock_timestamp(),
  source uuid not null references nodes on delete cascade,
  target uuid not null references nodes on delete cascade,
  kind text not null,
  operation text not null default 'created',
  properties jsonb not null default '{}',
  actor_kind text not null default 'human',
  actor text,
  run_id uuid references runs on delete set null,
  run_via text
);

create table node_people (
  node_id uuid not null references nodes on delete cascade,
  user_id uuid not null references users on delete cascade,
  created_by uuid references users on delete set null,
  created_at timestamptz not null default clock_timestamp(),
  primary key (node_id, user_id)
);

create table node_people_revisions (
  id uuid primary key default gen_random_uuid(),
  at timestamptz not null default clock_timestamp(),
  node_id uuid not null references nodes on delete cascade,
  user_id uuid not null references users on delete cascade,
  operation text not null,
  actor_kind text not null default 'human',
  actor text,
  run_id uuid references runs on delete set null,
  run_via text
);

create table node_favorites (
  user_id uuid not null default auth_uid() references users on delete cascade,
  node_id uuid not null references nodes on delete cascade,
  content_only boolean not null default false,
  created_at timestamptz not null default clock_timestamp(),
  primary key (user_id, node_id)
);

create table settings (
  id bigint generated always as identity primary key,
  key text not null,
  value jsonb,
  workspace text references workspaces on update cascade on delete cascade,
  user_id uuid references users on delete cascade,
  constraint settings_scope_key unique nulls not distinct (key, workspace, user_id)
);

create table ui_templates (
  key text not null,
  origin text not null,
  tree jsonb not null default '{}',
  primary key (key, origin)
);

create table type_preferred_workspaces (
  type text primary key references node_types on update cascade on delete cascade,
  workspace text not null references workspaces on update cascade on delete cascade
);

create table provider_modules (
  key text primary key,
  label text not null default '',
  added boolean not null default false
);

create table events (
  id bigint generated always as identity primary key,
  at timestamptz not null default clock_timestamp(),
  type text not null,
  actor text,
  subject text,
  workspace text,
  payload jsonb not null default '{}'
);

create table mailboxes (
  id uuid primary key default gen_random_uuid(),
  provider text not null,
  address text not null,
  shared boolean not null default false,
  owner uuid references users on delete cascade,
  subject_weights jsonb not null default '{}',
  last_sync_at timestamptz,
  last_error text,
  last_error_at timestamptz
);

create table assistant_reviews (
  user_id uuid not null references users on delete cascade,
  month text not null,
  useful integer,
  accurate integer,
  trust integer,
  progress integer,
  wish text,
  updated_at timestamptz not null default now(),
  primary key (user_id, month)
);

create table publications (
  path text primary key,
  node uuid not null references nodes on delete cascade,
  folder text not null default '',
  published_at timestamptz not null default now(),
  ends_at timestamptz,
  removing boolean not null default false
);

create table credit_usage (
  id bigint generated always as identity primary key,
  user_id uuid not null references users on delete cascade,
  day date not null,
  tool text not null,
  credits numeric not null,
  co2_grams numeric not null
);

-- Files attached to conversations: temporary uploads until confirmed, then kept 30 days unless kept as documents.
create table chat_files (
  id text primary key check (id ~ '^tmp_[0-9a-f]{16}$'),
  owner uuid not null default auth_uid() references users on delete cascade,
  conversation uuid references nodes on delete cascade,
  filename text not null,
  mime_type text not null,
  size bigint not null check (size > 0),
  checksum text not null check (checksum ~ '^[0-9a-f]{64}$'),
  storage_key text not null unique,
  created_at timestamptz not null default clock_timestamp(),
  expires_at timestamptz,
  kept_node uuid references nodes on delete set null
);

-- Revisions and timestamps are the server's, whoever writes.
create function nodes_stamp() returns trigger language plpgsql as $$
begin
  if tg_op = 'UPDATE' then
    new.updated_at := clock_timestamp();
    new.version := old.version + 1;
  end if;
  return new;
end $$;
create trigger nodes_stamp before update on nodes for each row execute function nodes_stamp();

create function nodes_revision() returns trigger language plpgsql security definer as $$
declare
  changed jsonb;
  before jsonb;
begin
  if current_setting('request.user_id', true) is null or current_setting('request.user_id', true) = '' then
    return null; -- seeding writes its own history
  end if;
  if tg_op = 'INSERT' then
    insert into node_revisions (node_id, version, operation, actor_kind, actor, changes)
    values (new.id, new.version, 'created', 'human', auth_uid()::text,
            jsonb_build_object('title', new.title, 'type', new.type, 'workspace', new.workspace));
  else
    select coalesce(jsonb_object_agg(n.key, n.value), '{}'), coalesce(jsonb_object_agg(n.key, o.value), '{}')
      into changed, before
      from jsonb_each(to_jsonb(new) - 'updated_at' - 'version') n
      join jsonb_each(to_jsonb(old)) o using (key)
     where n.value is distinct from o.value;
    insert into node_revisions (node_id, version, operation, actor_kind, actor, previous, changes)
    values (new.id, new.version, case when new.archived and not old.archived then 'archived' else 'updated' end,
            'human', auth_uid()::text, before, changed);
  end if;
  return null;
end $$;
create trigger nodes_revision after insert or update on nodes for each row execute function nodes_revision();

-- Every account gets its private workspace (seeding writes its own).
create function users_private_workspace() returns trigger language plpgsql security definer as $$
declare
  code text := 'perso-' || left(new.id::text, 8);
begin
  if current_setting('request.user_id', true) is null or current_setting('request.user_id', true) = '' then
    return null;
  end if;
  insert into workspaces (code, label, private_to, confidentiality) values (code, coalesce(nullif(new.name, ''), new.email), new.id, 'private');
  insert into user_workspaces (user_id, workspace) values (new.id, code);
  return null;
end $$;
create trigger users_private_workspace after insert on users for each row execute function users_private_workspace();

-- A node moved to another workspace loses the followers who cannot read it there.
create function nodes_followers_keep_access() returns trigger language plpgsql security definer as $$
begin
  delete from node_people np
   where np.node_id = new.id
     and not exists (select 1 from user_workspaces uw where uw.user_id = np.user_id and uw.workspace = new.workspace)
     and not exists (select 1 from workspaces w where w.code = new.workspace and w.private_to = np.user_id);
  return null;
end $$;
create trigger nodes_followers_keep_access after update of workspace on nodes for each row
  when (new.workspace is distinct from old.workspace) execute function nodes_followers_keep_access();

-- Row-level access: private workspaces, one's own favorites, settings, reviews and mailboxes.
alter table nodes enable row level security;
create policy nodes_visible on nodes using (
  not exists (select 1 from workspaces w where w.code = nodes.workspace and w.private_to is not null and w.private_to <> auth_uid())
);
alter table node_favorites enable row level security;
create policy favorites_own on node_favorites using (user_id = auth_uid()) with check (user_id = auth_uid());
alter table settings enable row level security;
create policy settings_read on settings for select using (user_id is null or user_id = auth_uid());
create policy settings_write_own on settings for all using (user_id = auth_uid() or (user_id is null and is_admin()))
  with check (user_id = auth_uid() or (user_id is null and is_admin()));
alter table assistant_reviews enable row level security;
create policy reviews_own on assistant_reviews using (user_id = auth_uid()) with check (user_id = auth_uid());
alter table mailboxes enable row level security;
create policy mailboxes_reachable on mailboxes using (shared or owner = auth_uid());
alter table chat_files enable row level security;
-- One's own uploads, and the files of the conversations one can read.
create policy chat_files_reachable on chat_files using (
  owner = auth_uid() or exists (select 1 from nodes n where n.id = chat_files.conversation)
) with check (owner = auth_uid() or exists (select 1 from nodes n where n.id = chat_files.conversation));
alter table users enable row level security;
create policy users_read on users for select using (true);
create policy users_admin_write on users for insert with check (is_admin());
create policy users_update on users for update using (id = auth_uid() or is_admin());

grant usage on schema public to web_user;
-- Narrowed table by table in access.sql, once every area has added its tables.
grant select, insert, update, delete on all tables in schema public to web_user;
grant execute on all functions in schema public to web_user;
