-- Company settings: public links and their administration, the company's own AI provider keys, and the
-- switches that make the service behave like an instance without partner keys, token signing or single sign-on.

-- ---- Publications: who published what, from which workspace

alter table publications add column if not exists id uuid not null default gen_random_uuid();
alter table publications add column if not exists workspace text references workspaces on update cascade on delete set null;
alter table publications add column if not exists published_by uuid references users on delete set null;

create or replace function publications_fill() returns trigger language plpgsql security definer as $$
begin
  new.workspace := coalesce(new.workspace, (select workspace from nodes where id = new.node));
  if tg_op = 'INSERT' then
    new.published_by := coalesce(new.published_by, auth_uid());
  end if;
  return new;
end $$;
create trigger publications_fill before insert on publications for each row execute function publications_fill();

update publications p set workspace = n.workspace from nodes n where n.id = p.node and p.workspace is null;
update publications p set published_by = e.actor::uuid
  from events e where e.type = 'publication.created' and e.payload->>'path' = p.path and p.published_by is null;

/** A workspace whose publications only its members see: restricted or private ones. */
create or replace function publication_closed_to_me(p_workspace text) returns boolean language sql stable security definer as $$
  select exists (select 1 from workspaces w where w.code = p_workspace and w.confidentiality in ('restricted', 'private'))
     and not exists (select 1 from user_workspaces uw where uw.workspace = p_workspace and uw.user_id = auth_uid())
$$;

alter table publications enable row level security;
create policy publications_visible on publications using (not publication_closed_to_me(workspace)) with check (true);

/** Workspaces with live publications the caller cannot see, by code. */
create or replace function hidden_publication_workspaces() returns setof text language sql stable security definer as $$
  select distinct p.workspace from publications p
  where not p.removing and (p.ends_at is null or p.ends_at > now()) and publication_closed_to_me(p.workspace)
  order by p.workspace
$$;

-- Turning public links off deletes every public publication for good.
create or replace function public_links_off() returns trigger language plpgsql security definer as $$
begin
  delete from publications where folder = 'public';
  return null;
end $$;
create trigger settings_public_links_off after insert or update on settings for each row
  when (new.key = 'publications.public' and new.user_id is null and new.workspace is null and new.value = 'false'::jsonb)
  execute function public_links_off();

-- One publication per audience, one by an account since deleted, one in Julien's own workspace.
insert into publications (path, node, folder, published_at, ends_at, removing, published_by) values
  ('public/plan-suspension-pdf', '10000000-0000-4000-8000-000000000050', 'public', now() - interval '3 days', null, false, null),
  ('company/inventaire-2025', '10000000-0000-4000-8000-000000000023', 'company', now() - interval '2 days', null, false, '00000000-0000-4000-8000-000000000001'),
  ('workspace/visite-showroom', '10000000-0000-4000-8000-000000000022', 'workspace', now() - interval '1 day', now() + interval '30 days', false, '00000000-0000-4000-8000-000000000002'),
  ('workspace/brouillon-julien', '10000000-0000-4000-8000-000000000073', 'workspace', now() - interval '4 hours', null, false, '00000000-0000-4000-8000-000000000002');

-- ---- The company's own AI provider keys

create table partner_keys (
  provider text primary key,
  secret text not null,
  set_at timestamptz not null default now()
);
alter table partner_keys enable row level security;
create policy partner_keys_admin on partner_keys using (is_admin()) with check (is_admin());
-- A key is never read back, not even by an administrator.
grant select (provider, set_at), insert, update, delete on partner_keys to web_user;

-- ---- Switches of the stand-in's service (a test turns one on to play another instance)

create table service_switches (
  name text primary key check (name in ('partner_keys_absent', 'issuer_not_ready', 'sso_off')),
  since timestamptz not null default now()
);
-- Read by the service itself, never through the data interface.
revoke all on service_switches from web_user;
