-- Navigation: Camille's private conversations over several months (the last run of one failed), and the
-- company's credit envelope, whose monthly amount is a company setting.

insert into nodes (id, type, workspace, key, title, status, origin, properties, content_json, created_at, updated_at)
select ('a1000000-0000-4000-8000-' || lpad(n::text, 12, '0'))::uuid, 'conversation', 'perso-camille',
       'fil-camille-' || lpad(n::text, 2, '0'),
       (array['Préparer le salon de Lyon', 'Devis des appliques', 'Tarifs du laiton', 'Plan de la vitrine', 'Relance fournisseur verre',
              'Catalogue 2027 : relecture', 'Planning de l’atelier', 'Commande de douilles', 'Réponse à l’architecte', 'Idées de suspensions',
              'Budget du showroom', 'Livraison Bellecour', 'Notes de réunion', 'Échantillons de verre', 'Photos du chantier',
              'Contrat de maintenance', 'Stock de câbles', 'Formation des apprentis', 'Facture en retard', 'Visite de l’usine',
              'Lustre de la galerie', 'Assurance de l’atelier', 'Rangement des archives', 'Prix de revient', 'Bilan de l’année'])[n],
       'active', 'human', jsonb_build_object('session_id', 'sess-fil-camille-' || lpad(n::text, 2, '0')), '{"runs": []}',
       now() - make_interval(days => 9 * n + 2), now() - make_interval(days => 9 * n)
  from generate_series(1, 25) as n;

-- The most recent of them ended on a failed run.
insert into runs (id, session_id, started_at, finished_at, actor, status, via, capability, outcome, source_node_id, origin_node_id) values
  ('a1000000-0000-4000-8000-100000000001', 'sess-fil-camille-01', now() - interval '9 days' - interval '1 hour',
   now() - interval '9 days' - interval '59 minutes', '00000000-0000-4000-8000-000000000001', 'error', 'chat', 'assistant.chat', '{}',
   'a1000000-0000-4000-8000-000000000001', 'a1000000-0000-4000-8000-000000000001');

insert into settings (key, value, workspace, user_id) values ('credits.monthly_envelope', '5000', null, null);

-- The envelope is the company's: administrators read it; without a monthly amount there is none.
create or replace function credit_envelope() returns table (monthly numeric, used numeric, renews_on date) language sql stable as $$
  select (s.value #>> '{}')::numeric,
         coalesce((select sum(c.credits) from credit_usage c where c.day >= date_trunc('month', current_date)), 0),
         (date_trunc('month', current_date) + interval '1 month')::date
    from settings s
   where s.key = 'credits.monthly_envelope' and s.workspace is null and s.user_id is null and is_admin()
$$;
