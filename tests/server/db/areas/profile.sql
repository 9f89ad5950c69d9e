-- A person's own account: deactivating oneself never leaves the company without an active administrator.

create or replace function deactivate_me() returns void language plpgsql security definer as $$
begin
  if exists (select 1 from users where id = auth_uid() and role = 'admin' and active)
     and not exists (select 1 from users where role = 'admin' and active and id <> auth_uid()) then
    raise exception 'the last active admin cannot be removed';
  end if;
  update users set active = false where id = auth_uid();
end $$;
