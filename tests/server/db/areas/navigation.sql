-- Navigation: Camille's private conversations over several months (the last run of one failed), and the
-- company's credit envelope, whose monthly amount is a company setting.

-- Each holds the exchange that started it, as the server keeps a finished run in its document.
insert into nodes (id, type, workspace, key, title, status, origin, properties, content_json, created_at, updated_at)
select ('a1000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid, 'conversation', 'perso-camille',
       'fil-camille-' || lpad(n::text, 2, '0'), title,
       'active', 'human', jsonb_build_object('session_id', 'sess-fil-camille-' || lpad(n::text, 2, '0')),
       jsonb_build_object('runs', jsonb_build_array(jsonb_build_object(
         'run_id', 'a1000000-0000-4000-8000-2' || lpad(n::text, 11, '0'),
         'status', 'COMPLETED',
         'user_id', '00000000-0000-4000-8000-000000000001',
         'input', jsonb_build_object('input_content', 'Fais le point sur « ' || title || ' ».'),
         'content', 'Voici où en est « ' || title || ' » : rien ne bloque, la prochaine étape est notée.',
         'tools', '[]'::jsonb,
         'metrics', jsonb_build_object('duration', 12),
         'metadata', jsonb_build_object('level', 'everyday')))),
       now() - make_interval(days => 9 * n + 2), now() - make_interval(days => 9 * n)
  from generate_series(1, 25) as n,
       lateral (select (array['Préparer le salon de Lyon', 'Devis des appliques', 'Tarifs du laiton', 'Plan de la vitrine', 'Relance fournisseur verre',
              'Catalogue 2027 : relecture', 'Planning de l’atelier', 'Commande de douilles', 'Réponse à l’architecte', 'Idées de suspensions',
              'Budget du showroom', 'Livraison Bellecour', 'Notes de réunion', 'Échantillons de verre', 'Photos du chantier',
              'Contrat de maintenance', 'Stock de câbles', 'Formation des apprentis', 'Facture en retard', 'Visite de l’usine',
              'Lustre de la galerie', 'Assurance de l’atelier', 'Rangement des archives', 'Prix de revient', 'Bilan de l’année'])[n] as title) as named;

insert into runs (id, session_id, started_at, finished_at, actor, status, via, capability, outcome, source_node_id, origin_node_id)
select (c->>'run_id')::uuid, n.properties->>'session_id', n.created_at, n.created_at + interval '12 seconds',
       '00000000-0000-4000-8000-000000000001', 'completed', 'chat', 'assistant.chat', '{}', n.id, n.id
  from nodes n, jsonb_array_elements(n.content_json->'runs') c
 where n.key like 'fil-camille-%';

-- The most recent of them ended on a failed run, kept in its document as any finished run.
insert into runs (id, session_id, started_at, finished_at, actor, status, via, capability, outcome, source_node_id, origin_node_id) values
  ('a1000000-0000-4000-8000-100000000001', 'sess-fil-camille-01', now() - interval '9 days' - interval '1 hour',
   now() - interval '9 days' - interval '59 minutes', '00000000-0000-4000-8000-000000000001', 'error', 'chat', 'assistant.chat', '{}',
   'a1000000-0000-4000-8000-000000000001', 'a1000000-0000-4000-8000-000000000001');
update nodes
   set content_json = jsonb_set(content_json, '{runs}', content_json->'runs' || jsonb_build_array(jsonb_build_object(
         'run_id', 'a1000000-0000-4000-8000-100000000001',
         'status', 'ERROR',
         'user_id', '00000000-0000-4000-8000-000000000001',
         'input', jsonb_build_object('input_content', 'Réserve le stand et envoie la confirmation à l’organisateur.'),
         'content', '',
         'tools', '[]'::jsonb,
         'metrics', jsonb_build_object('duration', 60),
         'metadata', jsonb_build_object('level', 'everyday'))))
 where key = 'fil-camille-01';

insert into settings (key, value, workspace, user_id) values ('credits.monthly_envelope', '5000', null, null);

-- The envelope is the company's: administrators read it; without a monthly amount there is none.
create or replace function credit_envelope() returns table (monthly numeric, used numeric, renews_on date) language sql stable as $$
  select (s.value #>> '{}')::numeric,
         coalesce((select sum(c.credits) from credit_usage c where c.day >= date_trunc('month', current_date)), 0),
         (date_trunc('month', current_date) + interval '1 month')::date
    from settings s
   where s.key = 'credits.monthly_envelope' and s.workspace is null and s.user_id is null and is_admin()
$$;
