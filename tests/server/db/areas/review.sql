-- The assistant's monthly review: months written as their first day, four ratings from 1 to 5. Camille
-- reviewed the three months before this one (Paris time), so no sheet opens for her; Sophie never did.

delete from assistant_reviews;
alter table assistant_reviews
  alter column useful set not null,
  alter column accurate set not null,
  alter column trust set not null,
  alter column progress set not null,
  add constraint assistant_reviews_month check (month ~ '^[0-9]{4}-(0[1-9]|1[0-2])-01$'),
  add constraint assistant_reviews_ratings check (
    useful between 1 and 5 and accurate between 1 and 5 and trust between 1 and 5 and progress between 1 and 5);

insert into assistant_reviews (user_id, month, useful, accurate, trust, progress, wish, updated_at)
select '00000000-0000-4000-8000-000000000001',
       to_char(date_trunc('month', now() at time zone 'Europe/Paris') - make_interval(months => r.back), 'YYYY-MM-DD'),
       r.useful, r.accurate, r.trust, r.progress, r.wish,
       now() - make_interval(days => 30 * (r.back - 1))
  from (values (3, 3, 3, 4, 2, 'Mieux résumer les courriels.'),
               (2, 4, 4, 3, 4, null),
               (1, 5, 4, 4, 4, 'Préparer les comptes rendus de chantier.')) as r (back, useful, accurate, trust, progress, wish);

-- The signed-in person's figures for a month ("YYYY-MM-01", Paris time) and the month before, under "_prev".
drop function assistant_recap(text);
create function assistant_recap(for_month text)
returns table (conversations integer, files_analyzed integer, files_generated integer,
               conversations_prev integer, files_analyzed_prev integer, files_generated_prev integer)
language sql stable as $$
  with months as (
    select (for_month::date - interval '1 month' * k)::timestamp at time zone 'Europe/Paris' as starts,
           (for_month::date - interval '1 month' * (k - 1))::timestamp at time zone 'Europe/Paris' as ends, k
      from generate_series(0, 1) k
  ), figures as (
    select m.k,
           (select count(distinct coalesce(r.session_id, r.id::text)) from runs r
             where r.actor = auth_uid()::text and r.started_at >= m.starts and r.started_at < m.ends)::integer as conversations,
           (select count(*) from chat_files f
             where f.owner = auth_uid() and f.created_at >= m.starts and f.created_at < m.ends)::integer as files_analyzed,
           (select count(distinct v.node_id) from node_revisions v join runs r on r.id = v.run_id
             where r.actor = auth_uid()::text and v.operation = 'created' and v.at >= m.starts and v.at < m.ends)::integer as files_generated
      from months m
  )
  select c.conversations, c.files_analyzed, c.files_generated, p.conversations, p.files_analyzed, p.files_generated
    from figures c, figures p where c.k = 0 and p.k = 1
$$;
