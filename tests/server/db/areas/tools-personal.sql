-- Each person's tools: the modules the company switched on, which ones the person switched off for
-- themselves, and the source list the tools tab reads, with each tool's state for that person.

create table personal_module_choices (
  user_id uuid not null default auth_uid() references users on delete cascade,
  module text not null references provider_modules on delete cascade,
  enabled boolean not null,
  primary key (user_id, module)
);
alter table personal_module_choices enable row level security;
create policy personal_module_choices_own on personal_module_choices using (user_id = auth_uid()) with check (user_id = auth_uid());
grant select, insert, update, delete on personal_module_choices to web_user;

-- Switches a module on or off for the caller, when the company offers it.
create function personal_module_set(p_module text, p_enabled boolean) returns void language plpgsql security definer as $$
begin
  if auth_uid() is null or not exists (
    select 1 from provider_modules m join company_tools t on t.key = m.tool where m.key = p_module and m.added and t.family <> 'door'
  ) then
    raise exception 'Cet outil n’est pas proposé par votre entreprise.' using errcode = 'P0002';
  end if;
  insert into personal_module_choices (user_id, module, enabled) values (auth_uid(), p_module, p_enabled)
  on conflict (user_id, module) do update set enabled = excluded.enabled;
end $$;

-- The caller's source list: one entry per module the company switched on, with its tool's state for them.
-- Personal tools count as connected once the person has an account (OAuth) or a key; their secrets never leave.
create function personal_sources() returns jsonb language sql stable security definer as $$
  with me as (select auth_uid() as id),
  tools as (
    select t.*, t.family = 'app' as oauth,
           case when t.family = 'app' then exists (select 1 from drive_accounts a, me where a.user_id = me.id and a.provider = t.provider)
                else exists (select 1 from personal_keys k, me where k.user_id = me.id and k.provider = t.provider) end as has_account
      from company_tools t where t.family <> 'door'
  ),
  modules as (
    select m.*, t.provider, t.oauth, t.personal, t.label as tool_label, t.icon, t.intro, t.position as tool_position,
           t.mcp_exposable, t.has_account, t.personal and not t.has_account as pending,
           coalesce((select c.enabled from personal_module_choices c, me where c.user_id = me.id and c.module = m.key), true) as chosen
      from provider_modules m join tools t on t.key = m.tool
     where m.added
  )
  select coalesce(jsonb_agg(jsonb_build_object(
    'key', m.key,
    'provider', m.provider,
    'provider_kind', case when m.oauth then 'oauth2' else 'key' end,
    'provider_label', m.tool_label,
    'scope', case when m.personal then 'personal' else 'company' end,
    'label', m.label,
    'blurb', m.blurb,
    'icon', m.icon,
    'enabled', m.chosen,
    'usable', m.chosen and not m.pending,
    'connected', m.has_account,
    'multi_instance', m.oauth and m.personal,
    'mcp_exposable', coalesce(m.mcp_exposable, m.personal),
    'module_state', case when m.pending then jsonb_build_object('on', false, 'locked', 'Branchez d’abord votre compte.')
                         else jsonb_build_object('on', m.chosen) end,
    'tool_state', jsonb_build_object(
      'who', case when m.personal then 'me' else 'ready' end,
      'always', false,
      'connected', m.has_account,
      'missing', '[]'::jsonb,
      'tag', case when not m.personal then jsonb_build_object('phase', 'done', 'label', 'Prêt')
                  when m.has_account then jsonb_build_object('phase', 'done', 'label', 'Branché')
                  else jsonb_build_object('phase', 'todo', 'label', 'À brancher') end,
      'intro', m.intro,
      'needsSetup', m.pending,
      'attention', false)
  ) order by m.tool_position, m.position, m.key), '[]'::jsonb)
  from modules m
$$;

-- The caller's connected accounts, by provider: accounts reached through a provider's consent and accounts
-- opened with a personal key (its row id is the instance the rename and removal routes take). Row rules keep
-- each person to their own; a key's secret never leaves.
create function account_connections() returns jsonb language sql stable as $$
  with accounts as (
    select provider, instance, label, 0 as kind, position, null::timestamptz as created_at from drive_accounts
    union all
    select provider, id::text, label, 1, 0, created_at from personal_keys
  ),
  by_provider as (
    select provider, jsonb_agg(jsonb_build_object('instance', instance, 'label', label) order by kind, position, created_at, instance) as accounts
      from accounts group by provider
  )
  select coalesce(jsonb_agg(jsonb_build_object('provider', provider, 'accounts', accounts) order by provider), '[]') from by_provider
$$;
