-- Accounts and workspaces administration: who has a password, the history of each account written by the
-- database itself, and the rules on roles, activity and memberships a server enforces whatever the client sends.

-- An account created by an administrator has no password until its person sets one.
alter table users add column if not exists has_password boolean not null default false;
update users set has_password = true;

create function role_rank(p_role text) returns integer language sql immutable as $$
  select coalesce(array_position(array['occasional', 'member', 'admin', 'integrator', 'superadmin'], p_role), 0) - 1
$$;

/** The caller's rank, or -1 when they may not administer. */
create function admin_rank() returns integer language sql stable security definer as $$
  select coalesce((select case when role_rank(role) >= role_rank('admin') then role_rank(role) else -1 end
                     from users where id = auth_uid() and active), -1)
$$;

create function refuse(message text, errcode text default 'P0001') returns void language plpgsql as $$
begin
  raise exception using message = message, errcode = errcode;
end $$;

-- Role, e-mail and activity changes: by an administrator, on an account at or below their rank, to a role at or
-- below it, never on their own role, and never leaving the company without an active administrator.
create function users_guard() returns trigger language plpgsql security definer as $$
declare
  actor integer := admin_rank();
begin
  if auth_uid() is null then return new; end if;
  if new.email is distinct from old.email then
    if actor < 0 then perform refuse('Seul un administrateur peut changer une adresse e-mail.', '42501'); end if;
    if role_rank(old.role) > actor then perform refuse('Vous ne pouvez pas changer un compte au-dessus du vôtre.', '42501'); end if;
  end if;
  if new.role is distinct from old.role then
    if actor < 0 then perform refuse('Seul un administrateur peut changer un rôle.', '42501'); end if;
    if old.id = auth_uid() then perform refuse('Vous ne pouvez pas changer votre propre rôle.'); end if;
    if role_rank(old.role) > actor or role_rank(new.role) > actor then
      perform refuse('Vous ne pouvez pas donner un rôle au-dessus du vôtre.', '42501');
    end if;
  end if;
  if new.active is distinct from old.active and old.id <> auth_uid() then
    if actor < 0 then perform refuse('Seul un administrateur peut changer un compte.', '42501'); end if;
    if new.active and role_rank(old.role) > actor then perform refuse('Vous ne pouvez pas réactiver un compte au-dessus du vôtre.', '42501'); end if;
  end if;
  if old.role = 'admin' and old.active and (new.role <> 'admin' or not new.active)
     and not exists (select 1 from users u where u.role = 'admin' and u.active and u.id <> old.id) then
    perform refuse('the last active admin cannot be removed');
  end if;
  return new;
end $$;
create trigger users_guard before update of role, active, email on users for each row execute function users_guard();

-- The account's history: who created, renamed or changed the role of whom.
create function users_history() returns trigger language plpgsql security definer as $$
begin
  if auth_uid() is null then return null; end if;
  if tg_op = 'INSERT' then
    insert into events (type, actor, subject, payload) values ('admin.user.created', auth_uid()::text, new.id::text, jsonb_build_object('role', new.role));
    return null;
  end if;
  if new.name is distinct from old.name then
    insert into events (type, actor, subject, payload) values ('admin.user.renamed', auth_uid()::text, new.id::text, jsonb_build_object('from', old.name, 'to', new.name));
  end if;
  if new.role is distinct from old.role then
    insert into events (type, actor, subject, payload) values ('admin.user.role_changed', auth_uid()::text, new.id::text, jsonb_build_object('from', old.role, 'to', new.role));
  end if;
  return null;
end $$;
create trigger users_history after insert or update of name, role on users for each row execute function users_history();

create or replace function set_account_active(p_user uuid, p_active boolean) returns void language plpgsql security definer as $$
declare
  changed boolean;
begin
  if admin_rank() < 0 then perform refuse('Seul un administrateur peut changer un compte.', '42501'); end if;
  if p_user = auth_uid() then perform refuse('Vous ne pouvez pas changer votre propre compte ici.'); end if;
  update users set active = p_active where id = p_user and active <> p_active returning true into changed;
  if changed then
    insert into events (type, actor, subject) values
      (case when p_active then 'admin.user.reactivated' else 'admin.user.deactivated' end, auth_uid()::text, p_user::text);
  end if;
end $$;

-- Memberships: only an administrator adds, changes or removes them, and not for an account above their rank.
create function can_manage_membership(p_user uuid) returns boolean language sql stable security definer as $$
  select admin_rank() >= 0 and exists (select 1 from users u where u.id = p_user and role_rank(u.role) <= admin_rank())
$$;

alter table user_workspaces enable row level security;
create policy memberships_read on user_workspaces for select using (true);
create policy memberships_add on user_workspaces for insert with check (can_manage_membership(user_id));
create policy memberships_change on user_workspaces for update using (can_manage_membership(user_id)) with check (can_manage_membership(user_id));
create policy memberships_remove on user_workspaces for delete using (can_manage_membership(user_id));

-- Histories: Sophie's account was created through the assistant, renamed by an external AI,
-- deactivated by an account deleted since and reactivated by the service itself.
insert into events (at, type, actor, subject, payload) values
  ('2025-02-03 08:30+01', 'admin.user.created', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000003', '{"role": "member", "channel": "assistant"}'),
  ('2025-02-04 10:15+01', 'admin.user.renamed', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000003', '{"channel": "mcp"}'),
  ('2025-06-12 16:40+02', 'admin.user.deactivated', '00000000-0000-4000-8000-0000000000de', '00000000-0000-4000-8000-000000000003', '{}'),
  ('2025-06-13 07:00+02', 'admin.user.reactivated', 'system', '00000000-0000-4000-8000-000000000003', '{"channel": "automation"}');
