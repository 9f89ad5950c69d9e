-- Integrations: the company's tools with their modules, OAuth applications and keys, tool servers (MCP
-- installations) and their catalogue, personal keys with their one-time code, and connection receipts.
-- Secrets are kept in tables the web role cannot read; the answers the screens read are built here.

create table company_tools (
  key text primary key,
  provider text unique,
  label text not null,
  icon text not null,
  -- `app`: an OAuth application; `key`: a key; `door`: the MCP door; `none`: nothing to set up.
  family text not null default 'none',
  registration text,
  registered boolean not null default false,
  personal boolean not null default false,
  mcp_exposable boolean,
  intro text not null default '',
  position int not null,
  client_id text,
  tenant text,
  secret_expires_at date,
  sso_domains text[] not null default '{}',
  fields jsonb,
  new_tools text[] not null default '{}'
);
alter table company_tools enable row level security;
create policy company_tools_admin on company_tools using (is_admin()) with check (is_admin());
grant select, insert, update, delete on company_tools to web_user;

-- Secrets: written and checked by the functions below, never read back.
create table company_tool_secrets (
  tool text primary key references company_tools on delete cascade,
  client_secret text not null
);
revoke all on company_tool_secrets from web_user;

create table company_tool_keys (
  tool text primary key references company_tools on delete cascade,
  workspace text not null references workspaces on update cascade on delete cascade,
  secret_values jsonb not null,
  plain_values jsonb not null default '{}'
);
revoke all on company_tool_keys from web_user;

alter table provider_modules add column if not exists tool text references company_tools on delete cascade;
alter table provider_modules add column if not exists blurb text;
alter table provider_modules add column if not exists is_core boolean not null default false;
alter table provider_modules add column if not exists position int not null default 0;

-- Only administrators add tools to the company or take them back to the store.
create or replace function module_added_set(p_keys text[], p_added boolean) returns void language plpgsql as $$
begin
  if not is_admin() then
    raise exception 'Seul un administrateur peut ajouter ou retirer un outil.' using errcode = '42501';
  end if;
  update provider_modules set added = p_added where key = any (p_keys);
end $$;

create function mcp_closed_modules() returns text[] language sql stable security definer as $$
  select coalesce(array(select jsonb_array_elements_text(value) from settings
                         where key = 'mcp.modules.off' and workspace is null and user_id is null
                           and jsonb_typeof(value) = 'array'), '{}')
$$;

create function mcp_door_open() returns boolean language sql stable security definer as $$
  select coalesce((select added from provider_modules where key = 'mcp'), false)
$$;

-- The MCP state of a module: locked while the door is closed or the module is off in Kelvo.
create function mcp_module_state(p_key text, p_added boolean) returns jsonb language sql stable as $$
  select case
    when not mcp_door_open() then jsonb_build_object('on', false, 'locked', 'Le MCP est fermé pour l’entreprise.')
    when not p_added then jsonb_build_object('on', false, 'locked', 'Éteint dans Kelvo')
    else jsonb_build_object('on', not (p_key = any (mcp_closed_modules())))
  end
$$;

create function tool_needs_setup(t company_tools) returns boolean language sql stable security definer as $$
  select case t.family
    when 'app' then case when t.registration = 'dynamic' then not t.registered else t.client_id is null end
    when 'key' then not t.personal and not exists (select 1 from company_tool_keys k where k.tool = t.key)
    else false
  end
$$;

create function short_french_date(d date) returns text language sql immutable as $$
  select to_char(d, 'DD/MM/YYYY')
$$;

-- The company tools answer: tools with at least one module on (and the MCP door), the store, and the MCP states.
create function company_tools_answer(p_base text) returns jsonb language plpgsql stable security definer as $$
declare
  answer jsonb;
begin
  perform require_admin();
  with modules as (
    select m.tool, jsonb_agg(jsonb_build_object('key', m.key, 'label', m.label, 'blurb', m.blurb, 'on', m.added, 'core', m.is_core)
                             order by m.position, m.key) as list,
           count(*) filter (where m.added) as on_count, count(*) as total
      from provider_modules m where m.tool is not null group by m.tool
  ), keyed as (
    select k.tool, k.workspace, w.label as workspace_label, k.plain_values from company_tool_keys k join workspaces w on w.code = k.workspace
  ), shaped as (
    select t.*, m.list, m.on_count, m.total, tool_needs_setup(t) as needs_setup, kd.workspace, kd.workspace_label, kd.plain_values
      from company_tools t join modules m on m.tool = t.key left join keyed kd on kd.tool = t.key
  ), presented as (
    select s.*, jsonb_build_object(
      'usable', not s.needs_setup and s.on_count > 0,
      'on', s.on_count,
      'total', s.total,
      'status', case when s.needs_setup then jsonb_build_object('phase', 'todo', 'label', 'À brancher')
                     when s.on_count = 0 then jsonb_build_object('phase', 'rejected', 'label', 'Éteint')
                     else jsonb_build_object('phase', 'done', 'label', 'Allumé') end,
      'who', case when s.family = 'door' then 'door'
                  when s.family = 'app' or (s.family = 'key' and not s.personal) then 'admin'
                  else 'ready' end,
      'setup', case when s.needs_setup then jsonb_build_object('label', 'À brancher', 'detail', 'Un administrateur branche ' || s.label || ' pour l’entreprise.')
                    when s.family = 'app' and s.registration = 'dynamic' then jsonb_build_object('label', 'Branché automatiquement')
                    when s.family = 'app' then jsonb_build_object('label', 'App branchée', 'detail', 'ID client', 'copy', s.client_id)
                    when s.family = 'key' and s.personal then jsonb_build_object('label', 'Chacun branche sa clé')
                    when s.family = 'key' then jsonb_build_object('label', 'Clé branchée', 'detail', 'Espace ' || s.workspace_label)
                    else jsonb_build_object('label', 'Prêt') end,
      'access', case when s.needs_setup or s.on_count = 0 or s.family = 'door' then null
                     when s.personal then jsonb_build_object('space', 'person', 'label', 'Chacun son compte')
                     when s.workspace is not null and s.workspace <> 'common' then jsonb_build_object('space', 'shared', 'label', s.workspace_label)
                     else jsonb_build_object('space', 'common', 'label', 'Tout le monde') end,
      'connection', null,
      'intro', s.intro,
      'needsSetup', s.needs_setup
    ) as presentation
      from shaped s
  )
  select jsonb_build_object(
    'tools', coalesce((select jsonb_agg(jsonb_strip_nulls(jsonb_build_object(
        'provider', p.provider, 'label', p.label, 'icon', p.icon, 'family', p.family, 'registration', p.registration,
        'personal', p.personal, 'mcp_exposable', p.mcp_exposable,
        'new_tools', (select coalesce(jsonb_agg(jsonb_build_object('name', n)), '[]') from unnest(p.new_tools) n),
        'redirect_uri', case when p.family = 'app' then p_base || '/api/auth/connections/' || coalesce(p.provider, p.key) || '/callback' end,
        'app', case when p.client_id is not null then jsonb_build_object('client_id', p.client_id, 'tenant', p.tenant) end,
        'sso', case when p.provider = 'sso_microsoft' then jsonb_build_object('tenant', p.tenant, 'domains', to_jsonb(p.sso_domains)) end,
        'expiration', case when p.secret_expires_at is not null then jsonb_build_object(
          'date', to_char(p.secret_expires_at, 'YYYY-MM-DD'),
          'late', p.secret_expires_at < current_date,
          'text', case when p.secret_expires_at < current_date then 'depuis ' || (current_date - p.secret_expires_at) || ' jours'
                       else 'dans ' || (p.secret_expires_at - current_date) || ' jours' end) end,
        'accounts', case when p.workspace is not null then jsonb_build_array(jsonb_build_object(
          'workspace', p.workspace, 'workspace_label', p.workspace_label, 'values', p.plain_values)) else '[]'::jsonb end,
        'fields', p.fields
      )) || jsonb_build_object('provider', p.provider, 'modules', p.list, 'presentation', p.presentation) order by p.position)
      from presented p where p.on_count > 0 or p.family = 'door'), '[]'),
    'store', coalesce((select jsonb_agg(jsonb_build_object('key', p.key, 'label', p.label, 'icon', p.icon,
        'modules', (select jsonb_agg(jsonb_build_object('key', m.key)) from provider_modules m where m.tool = p.key)) order by p.position)
      from presented p where p.on_count = 0 and p.family <> 'door'), '[]'),
    'mcp_states', coalesce((select jsonb_object_agg(m.key, mcp_module_state(m.key, m.added)) from provider_modules m
      join company_tools t on t.key = m.tool where coalesce(t.mcp_exposable, t.personal)), '{}'::jsonb)
      || (select jsonb_object_agg(k, mcp_module_state(k, true)) from unnest(array['library', 'files', 'notifications', 'automations']) k),
    'off', coalesce((select jsonb_agg(m.key) from provider_modules m where not m.added), '[]')
  ) into answer;
  return answer;
end $$;

-- An OAuth application of a tool; the secret goes to its own table.
create function tool_app_set(p_tool text, p_client_id text, p_client_secret text, p_expires date, p_tenant text, p_domains text[])
returns void language plpgsql security definer as $$
begin
  perform require_admin();
  update company_tools set client_id = p_client_id, tenant = p_tenant, secret_expires_at = p_expires,
         sso_domains = coalesce(p_domains, sso_domains)
   where key = p_tool and family = 'app';
  if not found then
    raise exception 'Outil inconnu : %', p_tool using errcode = 'P0002';
  end if;
  insert into company_tool_secrets (tool, client_secret) values (p_tool, p_client_secret)
    on conflict (tool) do update set client_secret = excluded.client_secret;
end $$;

-- A company key: secret fields kept apart, the others readable by administrators.
create function tool_key_set(p_tool text, p_values jsonb, p_workspace text) returns void language plpgsql security definer as $$
declare
  declared jsonb;
  secrets jsonb := '{}';
  plain jsonb := '{}';
  field jsonb;
begin
  perform require_admin();
  select coalesce(fields, '[{"name": "key", "label": "Clé", "secret": true}]') into declared from company_tools where key = p_tool and family = 'key';
  if declared is null then
    raise exception 'Outil inconnu : %', p_tool using errcode = 'P0002';
  end if;
  if not exists (select 1 from workspaces where code = p_workspace and private_to is null and not archived) then
    raise exception 'Espace de travail inconnu : %', p_workspace using errcode = '23503';
  end if;
  for field in select * from jsonb_array_elements(declared) loop
    if p_values ? (field->>'name') then
      if coalesce((field->>'secret')::boolean, false) then secrets := secrets || jsonb_build_object(field->>'name', p_values->(field->>'name'));
      else plain := plain || jsonb_build_object(field->>'name', p_values->(field->>'name')); end if;
    elsif coalesce((field->>'required')::boolean, true) then
      raise exception 'Le champ « % » est requis.', field->>'label' using errcode = '23502';
    end if;
  end loop;
  insert into company_tool_keys (tool, workspace, secret_values, plain_values) values (p_tool, p_workspace, secrets, plain)
    on conflict (tool) do update set workspace = excluded.workspace, secret_values = excluded.secret_values, plain_values = excluded.plain_values;
end $$;

create function tool_key_delete(p_tool text) returns void language plpgsql security definer as $$
begin
  perform require_admin();
  delete from company_tool_keys where tool = p_tool;
end $$;

create function tool_register(p_tool text) returns void language plpgsql security definer as $$
begin
  perform require_admin();
  update company_tools set registered = true where key = p_tool and registration = 'dynamic';
  if not found then
    raise exception 'Cet outil ne se branche pas automatiquement : %', p_tool using errcode = 'P0002';
  end if;
end $$;

-- ---- Tool servers

create table mcp_installations (
  key text primary key,
  label text not null,
  blurb text,
  url text not null,
  auth_mode text not null,
  connection_mode text not null,
  workspace text references workspaces on update cascade on delete set null,
  scopes jsonb not null default '[]',
  logo_url text,
  icon_url text,
  enabled boolean not null default true,
  connected boolean not null default false,
  registered boolean not null default false,
  provenance text not null default 'admin',
  notice jsonb,
  created_at timestamptz not null default now()
);
create table mcp_installation_secrets (
  installation text primary key references mcp_installations on delete cascade,
  credential jsonb not null
);
revoke all on mcp_installation_secrets from web_user;
create table mcp_installation_tools (
  installation text not null references mcp_installations on update cascade on delete cascade,
  name text not null,
  label text,
  approved boolean not null default false,
  exposed boolean not null default false,
  position int not null default 0,
  primary key (installation, name)
);
create table mcp_catalogue (
  key text primary key,
  type text not null check (type in ('module', 'mcp')),
  label text not null,
  blurb text,
  category text,
  icon_url text,
  url text,
  auth_mode text,
  scopes jsonb,
  logo_url text
);
alter table mcp_installations enable row level security;
create policy mcp_installations_admin on mcp_installations using (is_admin()) with check (is_admin());
alter table mcp_installation_tools enable row level security;
create policy mcp_installation_tools_admin on mcp_installation_tools using (is_admin()) with check (is_admin());
grant select, insert, update, delete on mcp_installations, mcp_installation_tools, mcp_catalogue to web_user;

create function mcp_installation_json(i mcp_installations) returns jsonb language sql stable as $$
  select jsonb_build_object(
    'key', i.key, 'label', i.label, 'blurb', i.blurb, 'url', i.url, 'auth_mode', i.auth_mode,
    'connection_mode', i.connection_mode, 'workspace', i.workspace, 'scopes', i.scopes,
    'logo_url', i.logo_url, 'icon_url', i.icon_url, 'enabled', i.enabled, 'provenance', i.provenance, 'notice', i.notice,
    'state', case when not i.enabled then jsonb_build_object('phase', 'rejected', 'label', 'Éteint')
                  when i.connection_mode = 'workspace' and not i.connected then jsonb_build_object('phase', 'todo', 'label', 'À brancher')
                  else jsonb_build_object('phase', 'done', 'label', 'Allumé') end,
    'access', case when not i.enabled then null
                   when i.connection_mode = 'personal' then jsonb_build_object('space', 'person', 'label', 'Chacun son compte')
                   else (select jsonb_build_object('space', 'shared', 'label', w.label) from workspaces w where w.code = i.workspace) end,
    'actions', jsonb_build_object(
      'connect', i.connection_mode = 'workspace' and i.auth_mode = 'oauth2' and not i.connected,
      'discover', true,
      'register', i.auth_mode = 'oauth2' and not i.registered,
      'replace_registration', i.auth_mode = 'oauth2' and i.registered,
      'credential', i.auth_mode <> 'none',
      'personal_key', i.auth_mode = 'api_key' and i.connection_mode = 'personal',
      'disconnect', i.connection_mode = 'workspace' and i.connected),
    'tools', coalesce((select jsonb_agg(jsonb_strip_nulls(jsonb_build_object('name', t.name, 'label', t.label, 'approved', t.approved,
        'external_state', case when not mcp_door_open() then jsonb_build_object('on', false, 'locked', 'Le MCP est fermé pour l’entreprise.')
                               when not t.approved then jsonb_build_object('on', false, 'locked', 'Fermé dans Kelvo')
                               else jsonb_build_object('on', t.exposed) end)) order by t.position, t.name)
      from mcp_installation_tools t where t.installation = i.key), '[]')
  )
$$;

create function mcp_administration(p_base text) returns jsonb language plpgsql stable security definer as $$
begin
  perform require_admin();
  return jsonb_build_object(
    'installations', coalesce((select jsonb_agg(mcp_installation_json(i) order by i.created_at, i.key) from mcp_installations i), '[]'),
    'options', jsonb_build_object(
      'auth_modes', '[{"value": "oauth2", "label": "OAuth"}, {"value": "api_key", "label": "Clé d’API"}, {"value": "none", "label": "Sans authentification"}]'::jsonb,
      'connection_modes', '[{"value": "personal", "label": "Compte de chacun"}, {"value": "workspace", "label": "Compte partagé"}]'::jsonb,
      'workspaces', coalesce((select jsonb_agg(jsonb_build_object('id', w.code, 'name', w.label) order by w.label)
                                from workspaces w where w.private_to is null and not w.archived), '[]'),
      'client_url', p_base
    )
  );
end $$;

-- ---- Personal keys and connection outcomes

-- What a provider asks before a key is stored: a one-time code, against the revision of the stored key.
create table key_providers (
  provider text primary key,
  otp_length int check (otp_length between 1 and 12),
  otp text,
  revision bigint not null default 0
);
revoke all on key_providers from web_user;

create table personal_keys (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references users on delete cascade default auth_uid(),
  provider text not null,
  label text not null,
  secret_values jsonb not null,
  created_at timestamptz not null default now()
);
alter table personal_keys enable row level security;
create policy personal_keys_own on personal_keys using (user_id = auth_uid()) with check (user_id = auth_uid());
grant select (id, user_id, provider, label, created_at), insert, update, delete on personal_keys to web_user;

create table connection_receipts (
  receipt text primary key,
  user_id uuid not null references users on delete cascade,
  tone text not null,
  message text not null
);
alter table connection_receipts enable row level security;
create policy connection_receipts_own on connection_receipts using (user_id = auth_uid()) with check (user_id = auth_uid());
grant select, insert, delete on connection_receipts to web_user;

-- ---- Seed

insert into company_tools (key, provider, label, icon, family, registration, personal, mcp_exposable, intro, position, client_id, tenant, sso_domains, fields, new_tools) values
  ('google', 'google', 'Google', 'mail', 'app', null, true, null,
   'Gmail, Google Drive et Google Agenda : chacun branche son compte Google, l’assistant agit avec ses droits.', 1, null, null, '{}', null, '{}'),
  ('sso_microsoft', 'sso_microsoft', 'Connexion avec Microsoft', 'log-in', 'app', null, false, false,
   'Vos équipes entrent dans Kelvo avec leur compte Microsoft.', 2,
   '3f1c2a9e-7b44-4d0a-9d51-8e2f6b7c1a20', '9b2d6c41-5e8f-4a37-b0c2-1d7e3f9a6b58', '{atelier-lumiere.fr}', null, '{}'),
  ('linear', 'linear', 'Linear', 'square-kanban', 'key', null, false, true,
   'Les tickets et projets de l’équipe, avec une clé d’API de l’entreprise.', 3, null, null, '{}', null, '{linear_cycles}'),
  ('web_search', null, 'Recherche web', 'globe', 'none', null, false, false, '', 4, null, null, '{}', null, '{}'),
  ('granola', 'granola', 'Granola', 'notebook-pen', 'key', null, true, null,
   'Les notes de réunion de chacun, avec sa propre clé.', 5, null, null, '{}', null, '{}'),
  ('pennylane', 'pennylane', 'Pennylane', 'receipt-euro', 'key', null, true, null,
   'La facturation, avec la clé de chacun ; Pennylane demande un code à chaque nouvelle clé.', 6, null, null, '{}', null, '{}'),
  ('slack', 'slack', 'Slack', 'message-square', 'key', null, false, true, 'Les canaux de l’équipe.', 7, null, null, '{}', null, '{}'),
  ('mcp', null, 'MCP', 'plug', 'door', null, false, false, '', 8, null, null, '{}', null, '{}');

update provider_modules set tool = 'google', blurb = 'lire, trier et préparer vos e-mails', position = 1 where key = 'gmail';
update provider_modules set tool = 'google', blurb = 'retrouver et lire vos fichiers', position = 2, added = true where key = 'google_drive';
update provider_modules set tool = 'slack', blurb = 'lire et écrire dans les canaux' where key = 'slack';
insert into provider_modules (key, label, added, tool, blurb, is_core, position) values
  ('google_calendar', 'Google Agenda', true, 'google', 'consulter et proposer des rendez-vous', false, 3),
  ('sso_microsoft', 'Connexion avec Microsoft', true, 'sso_microsoft', 'entrer dans Kelvo avec son compte Microsoft', false, 1),
  ('linear_issues', 'Tickets', true, 'linear', 'lire, créer et mettre à jour les tickets', false, 1),
  ('linear_projects', 'Projets', true, 'linear', 'suivre les projets et leurs jalons', false, 2),
  ('web_search', 'Recherche web', true, 'web_search', 'chercher sur le web et citer ses sources', false, 1),
  ('granola', 'Notes de réunion', true, 'granola', 'retrouver les notes de vos réunions', false, 1),
  ('pennylane_billing', 'Facturation', true, 'pennylane', 'consulter factures et paiements', false, 1),
  ('mcp', 'Autoriser le MCP', true, 'mcp', 'brancher d’autres IA sur Kelvo', true, 1)
on conflict (key) do nothing;

insert into company_tool_secrets (tool, client_secret) values ('sso_microsoft', 'seeded-secret-never-shown');
insert into company_tool_keys (tool, workspace, secret_values, plain_values) values ('linear', 'common', '{"key": "lin_api_seeded"}', '{}');

insert into key_providers (provider, otp_length, otp, revision) values
  ('pennylane', 6, '123456', 9223372036854775807),
  ('granola', null, null, 0);

insert into settings (key, value, workspace, user_id) values ('mcp.modules.off', '["automations"]', null, null)
on conflict on constraint settings_scope_key do nothing;

insert into mcp_installations (key, label, blurb, url, auth_mode, connection_mode, workspace, scopes, enabled, connected, registered, provenance, created_at) values
  ('notion', 'Notion', 'Les pages et bases de l’équipe.', 'https://mcp.notion.example.com/mcp', 'oauth2', 'personal', null, '["read"]', true, false, true, 'admin', now() - interval '20 days'),
  ('erp-atelier', 'ERP de l’atelier', 'Le serveur historique des stocks.', 'https://erp.atelier-lumiere.fr/mcp', 'api_key', 'workspace', 'atelier', '[]', true, true, false, 'legacy', now() - interval '200 days');
insert into mcp_installation_tools (installation, name, label, approved, exposed, position) values
  ('notion', 'search_pages', 'Chercher dans les pages', true, true, 1),
  ('notion', 'create_page', 'Créer une page', true, false, 2),
  ('notion', 'delete_page', 'Supprimer une page', false, false, 3),
  ('erp-atelier', 'stock_level', 'Niveau de stock', true, false, 1);

insert into mcp_catalogue (key, type, label, blurb, category, url, auth_mode, scopes) values
  ('google', 'module', 'Google', 'Gmail, Drive et Agenda.', 'Bureautique', null, null, null),
  ('linear', 'module', 'Linear', 'Tickets et projets.', 'Gestion de projet', null, null, null),
  ('slack', 'module', 'Slack', 'Les canaux de l’équipe.', 'Messagerie', null, null, null),
  ('notion', 'mcp', 'Notion', 'Les pages et bases de l’équipe.', 'Bureautique', 'https://mcp.notion.example.com/mcp', 'oauth2', '["read"]'),
  ('atlassian', 'mcp', 'Atlassian', 'Jira et Confluence.', 'Gestion de projet', 'https://{instance}/mcp', 'oauth2', '[]'),
  ('hubspot', 'mcp', 'HubSpot', 'Contacts, entreprises et affaires.', 'Ventes', 'https://mcp.hubspot.example.com/mcp', 'oauth2', '[]'),
  ('salesforce', 'mcp', 'Salesforce', 'Le CRM de l’équipe commerciale.', 'Ventes', 'https://mcp.salesforce.example.com/mcp', 'oauth2', '[]'),
  ('pipedrive', 'mcp', 'Pipedrive', 'Le suivi des affaires.', 'Ventes', 'https://mcp.pipedrive.example.com/mcp', 'api_key', '[]'),
  ('asana', 'mcp', 'Asana', 'Tâches et projets.', 'Gestion de projet', 'https://mcp.asana.example.com/mcp', 'oauth2', '[]'),
  ('trello', 'mcp', 'Trello', 'Tableaux et cartes.', 'Gestion de projet', 'https://mcp.trello.example.com/mcp', 'api_key', '[]'),
  ('monday', 'mcp', 'monday.com', 'Tableaux de travail.', 'Gestion de projet', 'https://mcp.monday.example.com/mcp', 'oauth2', '[]'),
  ('clickup', 'mcp', 'ClickUp', 'Tâches, documents et objectifs.', 'Gestion de projet', 'https://mcp.clickup.example.com/mcp', 'oauth2', '[]'),
  ('airtable', 'mcp', 'Airtable', 'Bases et vues partagées.', 'Bureautique', 'https://mcp.airtable.example.com/mcp', 'api_key', '[]'),
  ('dropbox', 'mcp', 'Dropbox', 'Fichiers et dossiers partagés.', 'Fichiers', 'https://mcp.dropbox.example.com/mcp', 'oauth2', '[]'),
  ('box', 'mcp', 'Box', 'Le stockage des documents.', 'Fichiers', 'https://mcp.box.example.com/mcp', 'oauth2', '[]'),
  ('figma', 'mcp', 'Figma', 'Maquettes et prototypes.', 'Création', 'https://mcp.figma.example.com/mcp', 'oauth2', '[]'),
  ('canva', 'mcp', 'Canva', 'Visuels et présentations.', 'Création', 'https://mcp.canva.example.com/mcp', 'oauth2', '[]'),
  ('github', 'mcp', 'GitHub', 'Dépôts, tickets et demandes de fusion.', 'Développement', 'https://mcp.github.example.com/mcp', 'oauth2', '[]'),
  ('gitlab', 'mcp', 'GitLab', 'Dépôts et intégration continue.', 'Développement', 'https://mcp.gitlab.example.com/mcp', 'api_key', '[]'),
  ('sentry', 'mcp', 'Sentry', 'Les erreurs des applications.', 'Développement', 'https://mcp.sentry.example.com/mcp', 'oauth2', '[]'),
  ('stripe', 'mcp', 'Stripe', 'Paiements et abonnements.', 'Finance', 'https://mcp.stripe.example.com/mcp', 'api_key', '[]'),
  ('qonto', 'mcp', 'Qonto', 'Le compte bancaire de l’entreprise.', 'Finance', 'https://mcp.qonto.example.com/mcp', 'oauth2', '[]'),
  ('shopify', 'mcp', 'Shopify', 'La boutique en ligne.', 'Ventes', 'https://mcp.shopify.example.com/mcp', 'oauth2', '[]'),
  ('zendesk', 'mcp', 'Zendesk', 'Les demandes des clients.', 'Service client', 'https://mcp.zendesk.example.com/mcp', 'oauth2', '[]'),
  ('intercom', 'mcp', 'Intercom', 'Conversations avec les clients.', 'Service client', 'https://mcp.intercom.example.com/mcp', 'oauth2', '[]'),
  ('brevo', 'mcp', 'Brevo', 'Campagnes d’e-mails.', 'Marketing', 'https://mcp.brevo.example.com/mcp', 'api_key', '[]'),
  ('mailchimp', 'mcp', 'Mailchimp', 'Listes et campagnes.', 'Marketing', 'https://mcp.mailchimp.example.com/mcp', 'oauth2', '[]'),
  ('calendly', 'mcp', 'Calendly', 'Prises de rendez-vous.', null, 'https://mcp.calendly.example.com/mcp', 'oauth2', '[]'),
  ('typeform', 'mcp', 'Typeform', 'Formulaires et réponses.', null, 'https://mcp.typeform.example.com/mcp', 'api_key', '[]'),
  ('docusign', 'mcp', 'Docusign', 'Signatures électroniques.', 'Bureautique', 'https://mcp.docusign.example.com/mcp', 'oauth2', '[]');

