-- Mail: who reads which box, the mails fetched from them with why each was sorted into its case, and each
-- person's mail automations. A person reads only their own boxes and the shared boxes they were given.

create table mailbox_readers (
  mailbox uuid not null references mailboxes on delete cascade,
  user_id uuid not null references users on delete cascade,
  primary key (mailbox, user_id)
);
alter table mailbox_readers enable row level security;
create policy mailbox_readers_own on mailbox_readers using (user_id = auth_uid()) with check (user_id = auth_uid());
grant select, insert, delete on mailbox_readers to web_user;

drop policy mailboxes_reachable on mailboxes;
create policy mailboxes_reachable on mailboxes using (
  owner = auth_uid() or (shared and exists (select 1 from mailbox_readers r where r.mailbox = mailboxes.id and r.user_id = auth_uid()))
);

create table mails (
  id uuid primary key default gen_random_uuid(),
  mailbox uuid not null references mailboxes on delete cascade,
  from_name text,
  from_address text,
  subject text,
  "case" text check ("case" in ('do_now', 'plan', 'delegate', 'file')),
  sent_at timestamptz not null,
  to_addresses text[] not null default '{}',
  cc_addresses text[] not null default '{}',
  attachment_names text[] not null default '{}',
  message text not null default '',
  why jsonb
);
alter table mails enable row level security;
create policy mails_of_readable_boxes on mails for select using (exists (select 1 from mailboxes b where b.id = mails.mailbox));
grant select on mails to web_user;

create table mail_automations (
  user_id uuid not null references users on delete cascade,
  standard text not null check (standard in ('do_now', 'plan', 'delegate', 'file')),
  in_service boolean not null default false,
  cron text not null,
  primary key (user_id, standard)
);
alter table mail_automations enable row level security;
create policy mail_automations_own on mail_automations using (user_id = auth_uid()) with check (user_id = auth_uid());
grant select, insert, update on mail_automations to web_user;

/** The four standard automations of the caller, each with its default schedule until they changed it. */
create function my_mail_automations() returns jsonb language sql stable as $$
  select jsonb_agg(jsonb_build_object('standard', s.standard, 'in_service', coalesce(a.in_service, false), 'cron', coalesce(a.cron, s.cron)) order by s.position)
    from (values ('do_now', '*/5 * * * *', 1), ('plan', '*/5 * * * *', 2), ('delegate', '*/5 * * * *', 3), ('file', '0 18 * * *', 4)) as s(standard, cron, position)
    left join mail_automations a on a.standard = s.standard and a.user_id = auth_uid()
$$;

create function mail_automation_set(p_standard text, p_enabled boolean) returns jsonb language plpgsql as $$
declare
  defaults constant jsonb := '{"do_now": "*/5 * * * *", "plan": "*/5 * * * *", "delegate": "*/5 * * * *", "file": "0 18 * * *"}';
begin
  if not defaults ? p_standard then raise exception 'Automatisation inconnue.' using errcode = 'P0002'; end if;
  insert into mail_automations (user_id, standard, in_service, cron) values (auth_uid(), p_standard, p_enabled, defaults ->> p_standard)
    on conflict (user_id, standard) do update set in_service = excluded.in_service;
  return jsonb_build_object('standard', p_standard, 'in_service', p_enabled);
end $$;

/** Sorting is on since the moment its setting was switched on; saving it on again keeps that moment. */
create function mail_sorting_since() returns trigger language plpgsql as $$
declare
  prior jsonb;
begin
  if new.key = 'mail.auto_classification' and new.user_id is null and new.workspace is null
     and jsonb_typeof(new.value) = 'object' and new.value -> 'enabled' = 'true' then
    if tg_op = 'UPDATE' and old.value -> 'enabled' is distinct from 'true'::jsonb then
      new.value := new.value || jsonb_build_object('since', now());
    elsif not new.value ? 'since' then
      -- An upsert inserts first: the row it may meet tells whether sorting was on already.
      select s.value -> 'since' into prior from settings s
       where s.key = new.key and s.user_id is null and s.workspace is null and s.value -> 'enabled' = 'true';
      new.value := new.value || jsonb_build_object('since', coalesce(prior, to_jsonb(now())));
    end if;
  end if;
  return new;
end $$;
create trigger settings_mail_sorting_since before insert or update on settings for each row execute function mail_sorting_since();

create function my_mail_status() returns jsonb language sql stable as $$
  select jsonb_build_object('mailboxes', (select count(*) from mailboxes))
    || coalesce((select jsonb_build_object('sorting_since', s.value -> 'since') from settings s
                  where s.key = 'mail.auto_classification' and s.user_id is null and s.workspace is null
                    and s.value -> 'enabled' = 'true' and s.value ? 'since'), '{}')
$$;

/**
 * Adds a shared box the caller reads, through the Outlook account they connected (Microsoft answers for the boxes
 * that account may open): true when added, false when they read it already.
 */
create function shared_mailbox_add(p_address text) returns boolean language plpgsql security definer as $$
declare
  box uuid;
  wanted constant text := lower(btrim(p_address));
begin
  if not exists (select 1 from drive_accounts where user_id = auth_uid() and provider = 'microsoft') then
    raise exception 'Branchez d’abord votre compte Outlook.' using errcode = '42501';
  end if;
  if wanted !~ '^[^@\s]+@[^@\s]+\.[^@\s]+$' then raise exception 'Saisissez une adresse e-mail valide.' using errcode = '22023'; end if;
  select id into box from mailboxes where shared and lower(mailboxes.address) = wanted;
  if box is null then
    insert into mailboxes (provider, address, shared) values ('microsoft', wanted, true) returning id into box;
  elsif exists (select 1 from mailbox_readers where mailbox = box and user_id = auth_uid()) then
    return false;
  end if;
  insert into mailbox_readers (mailbox, user_id) values (box, auth_uid());
  return true;
end $$;

-- ---- Seed

-- The company's Microsoft 365: Chloé connected her Outlook account, so she may add shared boxes.
insert into company_tools (key, provider, label, icon, family, personal, intro, position) values
  ('microsoft', 'microsoft', 'Microsoft 365', 'mail', 'app', true, 'Outlook : chacun branche son compte Microsoft.', 9);
insert into provider_modules (key, label, added, tool, blurb, is_core, position) values
  ('outlook_mail', 'Outlook', true, 'microsoft', 'lire, trier et préparer vos e-mails', false, 1);
insert into drive_accounts (user_id, provider, instance, label, position) values
  ('00000000-0000-4000-8000-000000000005', 'microsoft', 'm-atelier', 'chloe.moreau@atelier-lumiere.fr', 0);

update settings set value = '{"enabled": true}' where key = 'mail.retrieval' and user_id is null;
insert into settings (key, value, workspace, user_id) values ('mail.auto_classification', '{"enabled": true, "since": "2026-09-01T08:00:00+00:00"}', null, null);

-- Real subject keys, a custom weight (3) and a key no subject uses, which a write must keep.
update mailboxes set provider = 'google', subject_weights = '{"sales": 1, "support": 3, "devis": 2}'
 where id = '40000000-0000-4000-8000-000000000001';
insert into mailboxes (id, provider, address, shared, owner, subject_weights, last_sync_at, last_error, last_error_at) values
  ('40000000-0000-4000-8000-000000000003', 'microsoft', 'camille.martin@atelier-lumiere.fr', false, '00000000-0000-4000-8000-000000000001', '{}',
   now() - interval '2 days', 'sync:MailCredentialsMissing', now() - interval '1 hour'),
  ('40000000-0000-4000-8000-000000000004', 'microsoft', 'sophie.petit@atelier-lumiere.fr', false, '00000000-0000-4000-8000-000000000003', '{}', null, null, null),
  ('40000000-0000-4000-8000-000000000005', 'microsoft', 'ventes@atelier-lumiere.fr', true, null, '{"watch": 2}', now() - interval '3 hours', 'triage', now() - interval '3 hours');
insert into mailbox_readers (mailbox, user_id) values
  ('40000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001'),
  ('40000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000002'),
  ('40000000-0000-4000-8000-000000000005', '00000000-0000-4000-8000-000000000003');

-- Camille reads 40 mails from two boxes, newest first alternating between them (two full pages of 20);
-- Sophie reads 5 more. Among them: a mail without subject, one whose fields hold HTML, one "Devis & Co".
insert into mails (id, mailbox, from_name, from_address, subject, "case", sent_at, to_addresses, message)
select ('50000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid,
       case when g % 2 = 1 then '40000000-0000-4000-8000-000000000001'::uuid else '40000000-0000-4000-8000-000000000003'::uuid end,
       (array['Verrerie du Rhône', 'Laiton Forez', null, 'Hôtel Bellecour', 'Cabinet Roux'])[1 + g % 5],
       (array['contact@verrerie-rhone.fr', 'achats@laiton-forez.fr', 'noreply@banque.fr', 'direction@hotel-bellecour.fr', 'compta@cabinet-roux.fr'])[1 + g % 5],
       case when g % 2 = 1 then 'Demande de devis n° ' || g else 'Point hebdomadaire ' || g end,
       (array['do_now', 'plan', 'delegate', 'file', null])[1 + g % 5],
       timestamptz '2026-12-16 09:00:00+01' - g * interval '7 hours',
       case when g % 2 = 1 then '{contact@atelier-lumiere.fr}'::text[] else '{camille.martin@atelier-lumiere.fr}'::text[] end,
       'Bonjour,' || chr(10) || 'Voici le message ' || g || '.' || chr(10) || 'Cordialement'
  from generate_series(1, 37) as g;

insert into mails (id, mailbox, from_name, from_address, subject, "case", sent_at, to_addresses, cc_addresses, attachment_names, message, why) values
  ('50000000-0000-4000-8000-000000000101', '40000000-0000-4000-8000-000000000001', 'Julie Caron', 'julie.caron@devisco.fr', 'Devis & Co : relance du chantier Bellecour', 'do_now',
   '2026-12-16 10:30:00+01', '{contact@atelier-lumiere.fr}', '{camille.martin@atelier-lumiere.fr,julien.bernard@atelier-lumiere.fr}', '{devis-bellecour.pdf,plan.png}',
   'Bonjour,' || chr(10) || 'Pouvez-vous confirmer le devis avant vendredi ?' || chr(10) || 'Julie',
   '{"filed_by_rule": false, "importance": 0.82, "urgency": 0.7, "thresholds": {"importance": 0.6, "urgency": 0.5},
     "answers": [
       {"question": "Un client attend-il une réponse ?", "answer": "Oui", "tag": "client", "importance": 2, "urgency": 1, "confidence": 0.9, "probability": null},
       {"question": "Y a-t-il une échéance ?", "answer": "Vendredi", "tag": "échéance", "importance": -1, "urgency": 2, "confidence": null, "probability": 0.65},
       {"question": "Est-ce une lettre d’information ?", "answer": "Non", "tag": null, "importance": 0, "urgency": 0, "confidence": null, "probability": null}
     ],
     "tags": ["devis", "relance"]}'),
  ('50000000-0000-4000-8000-000000000102', '40000000-0000-4000-8000-000000000003', null, 'alertes@banque.fr', null, 'file',
   '2026-12-15 23:10:00+01', '{camille.martin@atelier-lumiere.fr}', '{}', '{}', 'Votre relevé est disponible.',
   '{"filed_by_rule": true, "importance": 0, "urgency": 0, "thresholds": {"importance": 0.6, "urgency": 0.5}, "answers": [], "tags": []}'),
  ('50000000-0000-4000-8000-000000000103', '40000000-0000-4000-8000-000000000003', '<img src=x onerror="window.__mailHtmlRan=true">Pirate',
   'pirate@exemple.fr', '<script>window.__mailHtmlRan=true</script>Offre <b>exclusive</b>', null,
   '2026-12-15 21:00:00+01', '{camille.martin@atelier-lumiere.fr}', '{}', '{<svg onload=window.__mailHtmlRan=true>.pdf}',
   '<p onclick="window.__mailHtmlRan=true">Cliquez <a href="javascript:window.__mailHtmlRan=true">ici</a></p><img src=x onerror="window.__mailHtmlRan=true">', null);

insert into mails (id, mailbox, from_name, from_address, subject, "case", sent_at, message)
select ('50000000-0000-4000-8000-' || lpad((200 + g)::text, 12, '0'))::uuid,
       case when g <= 2 then '40000000-0000-4000-8000-000000000004'::uuid else '40000000-0000-4000-8000-000000000005'::uuid end,
       'Client ' || g, 'client' || g || '@exemple.fr', 'Commande ' || g, 'plan', timestamptz '2026-12-16 08:00:00+01' - g * interval '1 day', 'Message ' || g
  from generate_series(1, 5) as g;

insert into mail_automations (user_id, standard, in_service, cron) values
  ('00000000-0000-4000-8000-000000000001', 'do_now', true, '*/5 * * * *'),
  ('00000000-0000-4000-8000-000000000001', 'file', false, '0 19 * * 1-5');
