-- Functions callable as rpc/<name>. Arguments are named as the client sends them.

create function search(q text, lim integer default 20, type_filter text[] default null,
                       p_workspace text default null, p_archive text default null)
returns table (id uuid, key text, title text, type text, workspace text, kind text, score real, total bigint)
language sql stable as $$
  with hits as (
    select n.id, n.key, n.title, n.type, n.workspace, n.kind,
           (case when n.title ilike q || '%' then 2 else 0 end
            + case when n.title ilike '%' || q || '%' then 1 else 0 end
            + case when coalesce(n.content, '') ilike '%' || q || '%' then 0.5 else 0 end)::real as score,
           n.updated_at
      from nodes n
     where (n.title ilike '%' || q || '%' or coalesce(n.content, '') ilike '%' || q || '%' or coalesce(n.summary, '') ilike '%' || q || '%')
       and (type_filter is null or cardinality(type_filter) = 0 or n.type = any (type_filter))
       and (p_workspace is null or n.workspace = p_workspace)
       and case coalesce(p_archive, 'hide') when 'only' then n.archived when 'mix' then true else not n.archived end
  )
  select h.id, h.key, h.title, h.type, h.workspace, h.kind, h.score, count(*) over () as total
    from hits h
   order by h.score desc, h.updated_at desc, h.id
   limit greatest(coalesce(lim, 20), 0)
$$;

create function table_rows(config jsonb, row_limit integer default 50, row_offset integer default 0)
returns setof jsonb language sql stable as $$
  select jsonb_build_object('id', n.id, 'key', n.key, 'title', n.title, 'status', n.status, 'properties', n.properties,
                            'updated_at', n.updated_at)
    from nodes n
   where not n.archived
     and (config->>'type' is null or n.type = config->>'type')
     and (config->>'workspace' is null or n.workspace = config->>'workspace')
   order by n.updated_at desc, n.id
   limit greatest(coalesce(row_limit, 50), 0) offset greatest(coalesce(row_offset, 0), 0)
$$;

create function count_by_type() returns table (type text, total bigint) language sql stable as $$
  select n.type, count(*) from nodes n where not n.archived group by n.type order by n.type
$$;

create function count_by_space_type(p_archived boolean default false)
returns table (workspace text, type text, total bigint) language sql stable as $$
  select n.workspace, n.type, count(*) from nodes n where n.archived = coalesce(p_archived, false)
   group by n.workspace, n.type order by n.workspace, n.type
$$;

-- Writing in a workspace: one's own private workspace, or a live shared one one is a member of, not read-only.
create function can_write_workspace(p_code text) returns boolean language sql stable security definer as $$
  select exists (
    select 1 from workspaces w
     where w.code = p_code and not w.archived
       and (w.private_to = auth_uid()
            or (w.private_to is null and exists (
                  select 1 from user_workspaces uw where uw.user_id = auth_uid() and uw.workspace = w.code and not uw.read_only))))
$$;

create function add_conversation_context(conversation_id uuid, node_ids uuid[]) returns void language sql as $$
  insert into edges (source, target, kind)
  select conversation_id, t, 'related_to' from unnest(node_ids) t
  on conflict (source, target, kind) where not archived do nothing
$$;

create function remove_conversation_context(conversation_id uuid, node_id uuid) returns void language sql as $$
  update edges set archived = true
   where source = conversation_id and target = node_id and kind = 'related_to' and not archived
$$;

create function mark_notifications_seen() returns void language sql security definer as $$
  update users set notifications_seen_at = now() where id = auth_uid()
$$;

create function mark_welcomed() returns void language sql security definer as $$
  update users set welcomed_at = now() where id = auth_uid()
$$;

create function mark_news_seen() returns void language sql security definer as $$
  update users set news_seen_at = now() where id = auth_uid()
$$;

create function set_company_page(setting text, p_node uuid) returns void language plpgsql security definer as $$
begin
  if not is_admin() then
    raise exception 'Seul un administrateur peut choisir cette page.' using errcode = '42501';
  end if;
  if p_node is null then
    delete from settings where key = setting and workspace is null and user_id is null;
  else
    insert into settings (key, value) values (setting, jsonb_build_object('node', p_node, 'shown_at', now()))
    on conflict (key, workspace, user_id) do update set value = excluded.value;
  end if;
end $$;

create function set_welcome_page(p_node uuid) returns void language sql security definer as $$
  select set_company_page('company.welcome_page', p_node)
$$;

create function set_news_page(p_node uuid) returns void language sql security definer as $$
  select set_company_page('company.news_page', p_node)
$$;

create function set_account_active(p_user uuid, p_active boolean) returns void language plpgsql security definer as $$
begin
  if not is_admin() then
    raise exception 'Seul un administrateur peut changer un compte.' using errcode = '42501';
  end if;
  update users set active = p_active where id = p_user;
  insert into events (type, actor, subject) values
    (case when p_active then 'admin.user.activated' else 'admin.user.deactivated' end, auth_uid()::text, p_user::text);
end $$;

create function accounts_never_signed_in() returns table (user_id uuid) language plpgsql stable as $$
begin
  perform require_admin();
  return query select u.id from users u where u.last_sign_in_at is null order by u.created_at;
end $$;

create function deactivate_me() returns void language sql security definer as $$
  update users set active = false where id = auth_uid()
$$;

create function hidden_publication_workspaces() returns setof text language sql stable as $$
  select w.code from workspaces w where w.confidentiality in ('restricted', 'private') order by w.code
$$;

create function assistant_recap(for_month text)
returns table (month text, conversations bigint, runs bigint, documents_changed bigint)
language sql stable as $$
  select for_month,
         (select count(*) from nodes n where n.type = 'conversation' and to_char(n.created_at, 'YYYY-MM') = for_month),
         (select count(*) from runs r where r.actor = auth_uid()::text and to_char(r.started_at, 'YYYY-MM') = for_month),
         (select count(distinct v.node_id) from node_revisions v where v.actor = auth_uid()::text and to_char(v.at, 'YYYY-MM') = for_month)
$$;

create function module_added_set(p_keys text[], p_added boolean) returns void language sql as $$
  update provider_modules set added = p_added where key = any (p_keys)
$$;

-- Credits and footprint: sums over the seeded usage.
create function my_credits() returns table (month text, used numeric, quota numeric) language sql stable as $$
  select to_char(current_date, 'YYYY-MM'), coalesce(sum(c.credits), 0), 500::numeric
    from credit_usage c where c.user_id = auth_uid() and c.day >= date_trunc('month', current_date)
$$;

create function my_top_consumption() returns table (tool text, credits numeric) language sql stable as $$
  select c.tool, sum(c.credits) from credit_usage c where c.user_id = auth_uid()
   group by c.tool order by 2 desc, 1 limit 5
$$;

create function person_top_consumption(p_user uuid) returns table (tool text, credits numeric) language sql stable as $$
  select c.tool, sum(c.credits) from credit_usage c where c.user_id = p_user
   group by c.tool order by 2 desc, 1 limit 5
$$;

create function company_credits() returns table (month text, used numeric, quota numeric) language sql stable as $$
  select to_char(current_date, 'YYYY-MM'), coalesce(sum(c.credits), 0), 5000::numeric
    from credit_usage c where c.day >= date_trunc('month', current_date)
$$;

create function company_credits_daily() returns table (day date, credits numeric) language sql stable as $$
  select c.day, sum(c.credits) from credit_usage c where c.day > current_date - 30 group by c.day order by c.day
$$;

create function credits_by_person() returns table (user_id uuid, name text, credits numeric) language sql stable as $$
  select u.id, u.name, coalesce(sum(c.credits), 0)
    from users u left join credit_usage c on c.user_id = u.id and c.day >= date_trunc('month', current_date)
   group by u.id, u.name order by 3 desc, 2
$$;

create function credit_quotas() returns table (role text, monthly_quota numeric) language sql stable as $$
  values ('occasional', 100::numeric), ('member', 500), ('admin', 800), ('integrator', 1000), ('superadmin', 1000)
$$;

create function credit_envelope() returns table (monthly numeric, used numeric, renews_on date) language sql stable as $$
  select 5000::numeric, coalesce(sum(c.credits), 0), (date_trunc('month', current_date) + interval '1 month')::date
    from credit_usage c where c.day >= date_trunc('month', current_date)
$$;

create function company_storage() returns table (documents bigint, files bigint, bytes bigint) language sql stable as $$
  select count(*), count(*) filter (where n.type = 'file'),
         coalesce(sum((n.properties->>'size')::bigint) filter (where n.type = 'file'), 0)
    from nodes n
$$;

create function company_footprint(p_offset integer default 0)
returns table (month text, co2_grams numeric, credits numeric) language sql stable as $$
  select to_char(date_trunc('month', current_date) - make_interval(months => coalesce(p_offset, 0)), 'YYYY-MM'),
         coalesce(sum(c.co2_grams), 0), coalesce(sum(c.credits), 0)
    from credit_usage c
   where date_trunc('month', c.day) = date_trunc('month', current_date) - make_interval(months => coalesce(p_offset, 0))
$$;

create function my_footprint(p_offset integer default 0)
returns table (month text, co2_grams numeric, credits numeric) language sql stable as $$
  select to_char(date_trunc('month', current_date) - make_interval(months => coalesce(p_offset, 0)), 'YYYY-MM'),
         coalesce(sum(c.co2_grams), 0), coalesce(sum(c.credits), 0)
    from credit_usage c
   where c.user_id = auth_uid()
     and date_trunc('month', c.day) = date_trunc('month', current_date) - make_interval(months => coalesce(p_offset, 0))
$$;

grant execute on all functions in schema public to web_user;
revoke execute on function set_company_page(text, uuid) from public, web_user;
