-- Credits, quotas and footprint over monthly cycles (UTC calendar months). Usage rows carry their part,
-- level, document and water; the footprint was first measured halfway through the previous cycle, so the
-- cycle before that has no measure. Chloé, the integrator, has a quota of 0; Lucas, occasional, is over his.

alter table credit_usage add column if not exists part text not null default 'conversation'
  check (part in ('conversation', 'automation', 'system'));
alter table credit_usage add column if not exists level text not null default 'everyday'
  check (level in ('everyday', 'analysis', 'in_depth', 'image', 'ocr'));
alter table credit_usage add column if not exists node_id uuid references nodes on delete set null;
alter table credit_usage add column if not exists water_ml numeric not null default 0;

-- A person reads their own usage; an administrator reads everyone's.
alter table credit_usage enable row level security;
create policy credit_usage_own on credit_usage for select using (user_id = auth_uid() or is_admin());

create table credit_measure (since date not null);
insert into credit_measure
select (date_trunc('month', (now() at time zone 'UTC')::date) - interval '1 month' + interval '14 days')::date;

update credit_usage c
   set part = (array['conversation', 'conversation', 'automation', 'system'])[1 + (extract(day from c.day)::int + length(u.email)) % 4],
       level = (array['everyday', 'everyday', 'analysis', 'in_depth', 'image', 'ocr'])[1 + (extract(day from c.day)::int * 5 + length(u.name)) % 6],
       water_ml = round(c.co2_grams * 11, 1)
  from users u where u.id = c.user_id;

update credit_usage c
   set node_id = case c.part
         when 'automation' then '10000000-0000-4000-8000-000000000030'::uuid
         when 'conversation' then case
           when extract(day from c.day)::int % 2 = 1 then '10000000-0000-4000-8000-000000000040'::uuid
           when c.user_id = '00000000-0000-4000-8000-000000000001' then '10000000-0000-4000-8000-000000000041'::uuid
           when c.user_id = '00000000-0000-4000-8000-000000000002' then '10000000-0000-4000-8000-000000000043'::uuid
           else '10000000-0000-4000-8000-000000000044'::uuid end
       end;

-- Lucas's heavy day keeps him over the occasional quota whatever the day of the month.
insert into credit_usage (user_id, day, tool, credits, co2_grams, part, level, node_id, water_ml) values
  ('00000000-0000-4000-8000-000000000004', (now() at time zone 'UTC')::date, 'search_nodes', 140, 30, 'conversation', 'in_depth',
   '10000000-0000-4000-8000-000000000040', 330);

create function credit_cycle(p_offset integer default 0, out cycle_start date, out cycle_end date)
language sql stable as $$
  select (date_trunc('month', (now() at time zone 'UTC')::date) - make_interval(months => p_offset))::date,
         (date_trunc('month', (now() at time zone 'UTC')::date) - make_interval(months => p_offset - 1))::date
$$;

drop function credit_quotas();
create function credit_quotas() returns table (role text, monthly_quota numeric) language sql stable as $$
  values ('occasional', 100::numeric), ('member', 500), ('admin', 800), ('integrator', 0), ('superadmin', 0)
$$;

create function role_quota(p_role text) returns double precision language sql stable as $$
  select coalesce((select q.monthly_quota::float8 from credit_quotas() q where q.role = p_role), 0)
$$;

-- One set of credit sums over the current cycle, for one person or (null) everyone.
create function credit_sums(p_user uuid)
returns table (used float8, conversations float8, automations float8, system float8, everyday float8, analysis float8,
               in_depth float8, image float8, ocr float8, cycle_start date, cycle_end date)
language sql stable security definer as $$
  select coalesce(sum(c.credits), 0)::float8,
         coalesce(sum(c.credits) filter (where c.part = 'conversation'), 0)::float8,
         coalesce(sum(c.credits) filter (where c.part = 'automation'), 0)::float8,
         coalesce(sum(c.credits) filter (where c.part = 'system'), 0)::float8,
         coalesce(sum(c.credits) filter (where c.level = 'everyday'), 0)::float8,
         coalesce(sum(c.credits) filter (where c.level = 'analysis'), 0)::float8,
         coalesce(sum(c.credits) filter (where c.level = 'in_depth'), 0)::float8,
         coalesce(sum(c.credits) filter (where c.level = 'image'), 0)::float8,
         coalesce(sum(c.credits) filter (where c.level = 'ocr'), 0)::float8,
         k.cycle_start, k.cycle_end
    from credit_cycle(0) k
    left join credit_usage c on c.day >= k.cycle_start and c.day < k.cycle_end and (p_user is null or c.user_id = p_user)
   group by k.cycle_start, k.cycle_end
$$;
revoke execute on function credit_sums(uuid) from public;

drop function my_credits();
create function my_credits()
returns table (role text, used float8, quota float8, conversations float8, automations float8, system float8, everyday float8,
               analysis float8, in_depth float8, image float8, ocr float8, cycle_end text)
language sql stable security definer as $$
  select u.role, s.used, role_quota(u.role), s.conversations, s.automations, s.system, s.everyday, s.analysis, s.in_depth,
         s.image, s.ocr, to_char(s.cycle_end, 'YYYY-MM-DD')
    from users u, credit_sums(u.id) s
   where u.id = auth_uid()
$$;

drop function company_credits();
create function company_credits()
returns table (used float8, quota float8, conversations float8, automations float8, system float8, everyday float8,
               analysis float8, in_depth float8, image float8, ocr float8, cycle_start text, cycle_end text)
language plpgsql stable security definer as $$
begin
  perform require_admin();
  return query
    select s.used, 5000::float8, s.conversations, s.automations, s.system, s.everyday, s.analysis, s.in_depth, s.image, s.ocr,
           to_char(s.cycle_start, 'YYYY-MM-DD'), to_char(s.cycle_end, 'YYYY-MM-DD')
      from credit_sums(null) s;
end
$$;

drop function company_credits_daily();
create function company_credits_daily() returns table (day text, credits float8) language plpgsql stable security definer as $$
begin
  perform require_admin();
  return query
    select to_char(c.day, 'YYYY-MM-DD'), sum(c.credits)::float8
      from credit_usage c, credit_cycle(0) k
     where c.day >= k.cycle_start and c.day < k.cycle_end
     group by c.day order by c.day;
end
$$;

drop function credits_by_person();
create function credits_by_person()
returns table (user_id uuid, name text, role text, used float8, quota float8, conversations float8, automations float8, system float8)
language plpgsql stable security definer as $$
begin
  perform require_admin();
  return query
    select u.id, u.name, u.role, s.used, role_quota(u.role), s.conversations, s.automations, s.system
      from users u, credit_sums(u.id) s
     where u.active
     order by u.name;
end
$$;

-- What consumed the most: a document's title and key only when the caller may open it.
create function top_consumption(p_user uuid)
returns table (node_id uuid, part text, key text, title text, personal boolean, runs bigint, level text, credits float8)
language sql stable security definer as $$
  with used as (
    select c.node_id, c.part, count(*) as runs, sum(c.credits)::float8 as credits,
           (array_agg(c.level order by c.credits desc, c.level))[1] as level
      from credit_usage c, credit_cycle(0) k
     where c.user_id = p_user and c.day >= k.cycle_start and c.day < k.cycle_end and c.part <> 'system'
     group by c.node_id, c.part
  )
  select used.node_id, used.part,
         case when w.private_to is null or w.private_to = auth_uid() then n.key end,
         case when w.private_to is null or w.private_to = auth_uid() then n.title end,
         coalesce(w.private_to is not null and w.private_to <> auth_uid(), false),
         used.runs, used.level, used.credits
    from used
    left join nodes n on n.id = used.node_id
    left join workspaces w on w.code = n.workspace
   order by used.credits desc, used.node_id
$$;
revoke execute on function top_consumption(uuid) from public;

drop function my_top_consumption();
create function my_top_consumption()
returns table (node_id uuid, part text, key text, title text, personal boolean, runs bigint, level text, credits float8)
language sql stable security definer as $$
  select * from top_consumption(auth_uid())
$$;

drop function person_top_consumption(uuid);
create function person_top_consumption(p_user uuid)
returns table (node_id uuid, part text, key text, title text, personal boolean, runs bigint, level text, credits float8)
language plpgsql stable security definer as $$
begin
  if p_user is distinct from auth_uid() then perform require_admin(); end if;
  return query select * from top_consumption(p_user);
end
$$;

drop function company_storage();
create function company_storage() returns bigint language plpgsql stable security definer as $$
begin
  perform require_admin();
  return (select coalesce(sum((n.properties->>'size')::bigint), 0) from nodes n where n.type = 'file')
       + (select coalesce(sum(f.size), 0) from chat_files f);
end
$$;

-- A cycle's footprint for one person or (null) the company. While the cycle runs, the month's figures are
-- what was measured, scaled from the days measured to the whole cycle.
create function footprint(p_user uuid, p_offset integer)
returns table (cycle_start text, cycle_end text, measured_since text, ongoing boolean, month_g float8, measured_g float8,
               month_water_ml float8, measured_water_ml float8, hosting_g float8, everyday_g float8, analysis_g float8,
               in_depth_g float8, image_g float8, ocr_g float8, background_g float8)
language sql stable security definer as $$
  with k as (select * from credit_cycle(greatest(p_offset, 0))),
  span as (
    select k.cycle_start, k.cycle_end, greatest(k.cycle_start, m.since) as since,
           least(k.cycle_end, (now() at time zone 'UTC')::date + 1) as until,
           (now() at time zone 'UTC')::date < k.cycle_end as ongoing
      from k, credit_measure m
  ),
  sums as (
    select s.*, greatest(s.until - s.since, 0) as measured_days,
           case when p_user is null then 1.5 * greatest(s.until - s.since, 0) end as hosting,
           (select coalesce(sum(c.co2_grams) filter (where c.part <> 'system' and c.level = 'everyday'), 0) from credit_usage c
             where c.day >= s.since and c.day < s.until and (p_user is null or c.user_id = p_user)) as everyday,
           (select coalesce(sum(c.co2_grams) filter (where c.part <> 'system' and c.level = 'analysis'), 0) from credit_usage c
             where c.day >= s.since and c.day < s.until and (p_user is null or c.user_id = p_user)) as analysis,
           (select coalesce(sum(c.co2_grams) filter (where c.part <> 'system' and c.level = 'in_depth'), 0) from credit_usage c
             where c.day >= s.since and c.day < s.until and (p_user is null or c.user_id = p_user)) as in_depth,
           (select coalesce(sum(c.co2_grams) filter (where c.part <> 'system' and c.level = 'image'), 0) from credit_usage c
             where c.day >= s.since and c.day < s.until and (p_user is null or c.user_id = p_user)) as image,
           (select coalesce(sum(c.co2_grams) filter (where c.part <> 'system' and c.level = 'ocr'), 0) from credit_usage c
             where c.day >= s.since and c.day < s.until and (p_user is null or c.user_id = p_user)) as ocr,
           (select coalesce(sum(c.co2_grams) filter (where c.part = 'system'), 0) from credit_usage c
             where c.day >= s.since and c.day < s.until and (p_user is null or c.user_id = p_user)) as background,
           (select coalesce(sum(c.water_ml), 0) from credit_usage c
             where c.day >= s.since and c.day < s.until and (p_user is null or c.user_id = p_user)) as water
      from span s
  ),
  scaled as (
    select sums.*, case when ongoing and measured_days > 0 then (cycle_end - since)::numeric / measured_days else 1 end as k,
           coalesce(hosting, 0) + everyday + analysis + in_depth + image + ocr + background as measured
      from sums
  )
  select to_char(cycle_start, 'YYYY-MM-DD'), to_char(cycle_end, 'YYYY-MM-DD'),
         case when measured_days > 0 then to_char(since, 'YYYY-MM-DD') end, ongoing,
         case when measured_days > 0 then (measured * k)::float8 end,
         case when measured_days > 0 then measured::float8 end,
         case when measured_days > 0 then (water * k)::float8 end,
         case when measured_days > 0 then water::float8 end,
         case when measured_days > 0 then (hosting * k)::float8 end,
         case when measured_days > 0 then (everyday * k)::float8 end,
         case when measured_days > 0 then (analysis * k)::float8 end,
         case when measured_days > 0 then (in_depth * k)::float8 end,
         case when measured_days > 0 then (image * k)::float8 end,
         case when measured_days > 0 then (ocr * k)::float8 end,
         case when measured_days > 0 and p_user is null then (background * k)::float8 end
    from scaled
$$;
revoke execute on function footprint(uuid, integer) from public;

drop function my_footprint(integer);
create function my_footprint(p_offset integer default 0)
returns table (cycle_start text, cycle_end text, measured_since text, ongoing boolean, month_g float8, measured_g float8,
               month_water_ml float8, measured_water_ml float8, hosting_g float8, everyday_g float8, analysis_g float8,
               in_depth_g float8, image_g float8, ocr_g float8, background_g float8)
language sql stable security definer as $$
  select * from footprint(auth_uid(), coalesce(p_offset, 0))
$$;

drop function company_footprint(integer);
create function company_footprint(p_offset integer default 0)
returns table (cycle_start text, cycle_end text, measured_since text, ongoing boolean, month_g float8, measured_g float8,
               month_water_ml float8, measured_water_ml float8, hosting_g float8, everyday_g float8, analysis_g float8,
               in_depth_g float8, image_g float8, ocr_g float8, background_g float8)
language plpgsql stable security definer as $$
begin
  perform require_admin();
  return query select * from footprint(null, coalesce(p_offset, 0));
end
$$;

grant execute on function credit_cycle(integer), require_admin(), credit_quotas(), role_quota(text), my_credits(), company_credits(),
  company_credits_daily(), credits_by_person(), my_top_consumption(), person_top_consumption(uuid), company_storage(),
  my_footprint(integer), company_footprint(integer) to web_user;
