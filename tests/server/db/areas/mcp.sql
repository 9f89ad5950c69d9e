-- Outside AIs over MCP: each person's keys and automatic connections, the consent requests outside clients
-- send people to, and what each person opens to them (computed from the company's and the person's settings).

-- A key keeps only its hash: the key itself is shown once, when it is created.
create table mcp_tokens (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth_uid() references users on delete cascade,
  name text not null check (btrim(name) <> '' and length(name) <= 100),
  token_hash text not null,
  created_at timestamptz not null default now(),
  expires_at timestamptz not null default now() + interval '60 days'
);
alter table mcp_tokens enable row level security;
create policy mcp_tokens_own on mcp_tokens using (user_id = auth_uid()) with check (user_id = auth_uid());
grant select, insert, update, delete on mcp_tokens to web_user;

-- An outside client a person allowed by consent.
create table mcp_clients (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null default auth_uid() references users on delete cascade,
  client_name text not null,
  name text check (name is null or (btrim(name) <> '' and length(name) <= 100)),
  redirect_uri text not null,
  scopes text[] not null default '{}',
  granted_at timestamptz not null default now(),
  last_used_at timestamptz
);
alter table mcp_clients enable row level security;
create policy mcp_clients_own on mcp_clients using (user_id = auth_uid()) with check (user_id = auth_uid());
grant select, insert, update, delete on mcp_clients to web_user;

-- A request arrives before anyone signs in, so any signed-in person may read it; answering binds it to them.
create table mcp_consent_requests (
  id text primary key,
  client_name text not null,
  redirect_uri text not null,
  scopes text[] not null,
  login_hint text,
  expires_at timestamptz not null default now() + interval '10 minutes',
  answered_by uuid references users on delete cascade,
  decision text check (decision in ('approve', 'deny'))
);
alter table mcp_consent_requests enable row level security;
create policy mcp_consent_read on mcp_consent_requests for select using (auth_uid() is not null);
create policy mcp_consent_answer on mcp_consent_requests for update
  using (answered_by is null and expires_at > now()) with check (answered_by = auth_uid());
grant select, update on mcp_consent_requests to web_user;

-- What each scope lets a client do, in the words the consent page shows.
create table mcp_scopes (
  key text primary key,
  label text not null,
  blurb text not null,
  position int not null
);
grant select on mcp_scopes to web_user;
insert into mcp_scopes (key, label, blurb, position) values
  ('library:read', 'Lire vos documents', 'projets, notes, personnes, tâches et fichiers que vous pouvez ouvrir', 1),
  ('library:write', 'Modifier vos documents', 'créer et changer des documents là où vous pouvez écrire', 2),
  ('library:admin', 'Administrer la bibliothèque', 'types de documents, espaces et réglages de la bibliothèque', 3);

-- The modules a person may open to outside AIs: the instance's own, then their tools'.
create table mcp_exposable_modules (
  key text primary key,
  always_open boolean not null default false,
  position int not null
);
grant select on mcp_exposable_modules to web_user;
insert into mcp_exposable_modules (key, always_open, position) values
  ('library', true, 1), ('files', true, 2), ('notifications', false, 3), ('automations', false, 4),
  ('linear', false, 10), ('granola', false, 11), ('pennylane_billing', false, 12), ('gmail', false, 13), ('google_calendar', false, 14);

-- A setting holding a list of keys: its text elements, nothing when missing or not a list.
create function mcp_setting_keys(p_key text, p_user uuid) returns text[] language sql stable as $$
  select coalesce((
    select array_agg(element #>> '{}')
      from settings s, jsonb_array_elements(case when jsonb_typeof(s.value) = 'array' then s.value else '[]' end) element
     where s.key = p_key and s.workspace is null and s.user_id is not distinct from p_user and jsonb_typeof(element) = 'string'
  ), '{}')
$$;

-- The caller's exposure: whether MCP is open, and the state of each module they may open.
create function mcp_exposure() returns jsonb language sql stable as $$
  with closed as (select mcp_setting_keys('mcp.modules.off', null) as keys),
       opened as (select mcp_setting_keys('mcp.modules.on', auth_uid()) as keys)
  select jsonb_build_object(
    'enabled', mcp_door_open(),
    'personal', coalesce(jsonb_object_agg(m.key,
      case
        when not mcp_door_open() then jsonb_build_object('locked', 'Le MCP est fermé pour l’entreprise.')
        when m.key = any (closed.keys) then jsonb_build_object('locked', 'Fermé par votre entreprise')
        when m.always_open then jsonb_build_object('always', true)
        else jsonb_build_object('on', m.key = any (opened.keys))
      end order by m.position), '{}'))
  from mcp_exposable_modules m, closed, opened
$$;

insert into mcp_tokens (id, user_id, name, token_hash, created_at, expires_at) values
  ('3c000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001', 'Claude Code',
   encode(sha256('kelvo_mcp_seeded_claude_code'::bytea), 'hex'), '2026-11-20T09:30:00Z', '2027-01-19T09:30:00Z'),
  ('3c000000-0000-4000-8000-000000000002', '00000000-0000-4000-8000-000000000002', 'Cursor de Julien',
   encode(sha256('kelvo_mcp_seeded_cursor'::bytea), 'hex'), '2026-12-01T10:00:00Z', '2027-01-30T10:00:00Z');

insert into mcp_clients (id, user_id, client_name, name, redirect_uri, scopes, granted_at, last_used_at) values
  ('3d000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001', 'ChatGPT', null,
   'https://chatgpt.example/connector/oauth/callback', '{library:read,library:write}', '2026-12-02T08:15:00Z', '2026-12-16T17:42:00Z');

insert into mcp_consent_requests (id, client_name, redirect_uri, scopes, login_hint, expires_at) values
  ('demande-claude', 'Claude', 'https://claude.example/api/mcp/auth_callback', '{library:read,library:write}', null, now() + interval '1 day'),
  ('demande-claude-bis', 'Claude', 'https://claude.example/api/mcp/auth_callback', '{library:read,library:write}', null, now() + interval '1 day'),
  ('demande-admin', 'Cursor', 'http://127.0.0.1:6274/oauth/callback', '{library:read,library:write,library:admin}', null, now() + interval '1 day'),
  ('demande-expiree', 'Claude', 'https://claude.example/api/mcp/auth_callback', '{library:read}', null, now() - interval '1 hour'),
  ('demande-javascript', 'Outil douteux', 'javascript:alert(document.cookie)', '{library:read}', null, now() + interval '1 day'),
  ('demande-julien', 'Claude', 'https://claude.example/api/mcp/auth_callback', '{library:read}', 'julien.bernard@atelier-lumiere.fr', now() + interval '1 day');
