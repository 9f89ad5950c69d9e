-- Work lists: folders (the day selection is one), task importance, project and automation kinds, automations
-- in service, failing and never run, and tasks followed by Camille, Julien and Sophie around today (none of
-- Camille's due today, which the shared queries count).

insert into node_types (type, label, label_plural, icon, behaviors, properties_schema, content_schema) values
  ('folder', 'Dossier', 'Dossiers', 'folder', '{"presentation": "link"}',
   '{"statuses": {"active": {"label": "Actif", "phase": "doing", "order": 1}}, "initial_status": "active"}', '{}');

update node_types
   set properties_schema = jsonb_set(properties_schema, '{properties}', properties_schema->'properties' || '{
         "importance": {"label": "Importance", "enum": ["Urgent", "Important", "Secondaire"], "order": 4}}')
 where type = 'task';

update node_types
   set properties_schema = properties_schema || '{"kinds": {"client": {"label": "Client", "order": 1}, "internal": {"label": "Interne", "order": 2}}}'
 where type = 'project';

update node_types
   set properties_schema = properties_schema
         || jsonb_build_object('kinds', '{"reminder": {"label": "Relance", "order": 1}, "report": {"label": "Rapport", "order": 2}, "import": {"label": "Import", "order": 3}}'::jsonb)
         || jsonb_build_object('statuses', properties_schema->'statuses' || '{
              "live": {"label": "En service", "phase": "doing", "order": 3},
              "paused": {"label": "Suspendue", "phase": "done", "order": 4},
              "error": {"label": "En erreur", "phase": "doing", "order": 5}}'::jsonb)
 where type = 'automation';

insert into nodes (id, type, workspace, key, title, status, kind, planned_at, cron, last_run_at, failure_count, properties, created_at, updated_at) values
  -- a project nobody touched for five weeks, one delivered
  ('7a5c0000-0000-4000-8000-000000000001', 'project', 'atelier', 'refonte-vitrine', 'Refonte de la vitrine', 'idea', 'internal', null, null, null, 0,
   '{}', now() - interval '35 days', now() - interval '35 days'),
  ('7a5c0000-0000-4000-8000-000000000002', 'project', 'common', 'salon-lyon-2026', 'Salon de Lyon 2026', 'delivered', 'client', null, null, null, 0,
   '{}', now() - interval '120 days', now() - interval '40 days'),
  -- automations: in service, failing three times, and one that never ran
  ('7a5c0000-0000-4000-8000-000000000010', 'automation', 'common', 'veille-salons', 'Veille des salons professionnels', 'live', 'report', null,
   'TZ=Europe/Paris 0 8 * * *', now() - interval '5 hours', 0, '{}', now() - interval '30 days', now() - interval '5 hours'),
  ('7a5c0000-0000-4000-8000-000000000011', 'automation', 'atelier', 'import-fournisseurs', 'Import des tarifs fournisseurs', 'error', 'import', null,
   'TZ=Europe/Paris 0 7 1 * *', now() - interval '2 days', 3, '{}', now() - interval '60 days', now() - interval '2 days'),
  ('7a5c0000-0000-4000-8000-000000000012', 'automation', 'common', 'rapport-mensuel', 'Rapport mensuel des ventes', 'live', 'report', null,
   'TZ=Europe/Paris 0 9 1 * *', null, 0, '{}', now() - interval '1 day', now() - interval '1 day'),
  -- tasks around today (days counted in Paris, as the company's clock)
  ('7a5c0000-0000-4000-8000-000000000020', 'task', 'atelier', 'ecrire-client-bellecour', 'Écrire au client Bellecour', 'todo', null,
   to_char((now() at time zone 'Europe/Paris')::date + 1, 'YYYY-MM-DD'), null, null, 0, '{"importance": "Urgent"}', now() - interval '3 days', now() - interval '3 days'),
  ('7a5c0000-0000-4000-8000-000000000021', 'task', 'atelier', 'zinguer-verriere', 'Zinguer la verrière', 'todo', null,
   to_char((now() at time zone 'Europe/Paris')::date + 6, 'YYYY-MM-DD'), null, null, 0, '{}', now() - interval '3 days', now() - interval '2 days'),
  ('7a5c0000-0000-4000-8000-000000000022', 'task', 'atelier', 'poncer-pieds-lampe', 'Poncer les pieds de lampe', 'todo', null,
   null, null, null, 0, '{"importance": "Secondaire"}', now() - interval '5 days', now() - interval '5 days'),
  ('7a5c0000-0000-4000-8000-000000000023', 'task', 'atelier', 'livrer-suspensions', 'Livrer les suspensions à 2 h', 'todo', null,
   to_char((((now() at time zone 'Europe/Paris')::date + time '02:00') at time zone 'Europe/Paris') at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'),
   null, null, 0, '{}', now() - interval '2 days', now() - interval '2 days'),
  ('7a5c0000-0000-4000-8000-000000000024', 'task', 'atelier', 'commander-abat-jour', 'Commander les abat-jour', 'todo', null,
   to_char((now() at time zone 'Europe/Paris')::date + 20, 'YYYY-MM-DD'), null, null, 0, '{}', now() - interval '2 days', now() - interval '2 days'),
  ('7a5c0000-0000-4000-8000-000000000030', 'task', 'common', 'preparer-salon-julien', 'Préparer le stand du salon', 'todo', null,
   to_char((now() at time zone 'Europe/Paris')::date + 2, 'YYYY-MM-DD'), null, null, 0, '{}', now() - interval '4 days', now() - interval '4 days'),
  ('7a5c0000-0000-4000-8000-000000000031', 'task', 'common', 'chiffrer-bellecour', 'Chiffrer les suspensions Bellecour', 'doing', null,
   to_char((now() at time zone 'Europe/Paris')::date, 'YYYY-MM-DD'), null, null, 0, '{}', now() - interval '4 days', now() - interval '1 day');

insert into node_people (node_id, user_id, created_by) values
  ('7a5c0000-0000-4000-8000-000000000020', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001'),
  ('7a5c0000-0000-4000-8000-000000000021', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001'),
  ('7a5c0000-0000-4000-8000-000000000022', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001'),
  ('7a5c0000-0000-4000-8000-000000000023', '00000000-0000-4000-8000-000000000003', '00000000-0000-4000-8000-000000000003'),
  ('7a5c0000-0000-4000-8000-000000000024', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001'),
  ('7a5c0000-0000-4000-8000-000000000030', '00000000-0000-4000-8000-000000000002', '00000000-0000-4000-8000-000000000002'),
  ('7a5c0000-0000-4000-8000-000000000031', '00000000-0000-4000-8000-000000000002', '00000000-0000-4000-8000-000000000002'),
  ('7a5c0000-0000-4000-8000-000000000031', '00000000-0000-4000-8000-000000000003', '00000000-0000-4000-8000-000000000002');

insert into edges (source, target, kind, created_at) values
  ('7a5c0000-0000-4000-8000-000000000020', '10000000-0000-4000-8000-000000000011', 'part_of', now() - interval '3 days'),
  ('7a5c0000-0000-4000-8000-000000000031', '10000000-0000-4000-8000-000000000011', 'part_of', now() - interval '4 days');
