-- The library: counts that include archived documents when asked, the company's welcome and news pages,
-- an archived file an administrator may erase, and a type the library hides unless chosen.

-- With archived documents asked for, the counts hold live and archived ones ("Archivés inclus.").
create or replace function count_by_space_type(p_archived boolean default false)
returns table (workspace text, type text, total bigint) language sql stable as $$
  select n.workspace, n.type, count(*) from nodes n where coalesce(p_archived, false) or not n.archived
   group by n.workspace, n.type order by n.workspace, n.type
$$;

insert into node_types (type, label, label_plural, icon, behaviors, properties_schema, content_schema) values
  ('memo', 'Mémo vocal', 'Mémos vocaux', 'mic', '{"presentation": "content", "body": "markdown", "library": false}', '{}', '{}');

insert into nodes (id, type, workspace, key, title, properties, content, created_at, updated_at, archived) values
  ('1b0a0000-0000-4000-8000-000000000001', 'note', 'common', 'actualite-decembre', 'Actualité de décembre', '{}',
   E'# Nouveautés\n\nL’atelier ferme du 24 décembre au 2 janvier.', now() - interval '40 days', now() - interval '40 days', false),
  ('1b0a0000-0000-4000-8000-000000000002', 'file', 'common', 'ancien-tarif-pdf', 'ancien-tarif.pdf',
   '{"mime": "application/pdf", "size": 20480}', null, now() - interval '200 days', now() - interval '90 days', true),
  ('1b0a0000-0000-4000-8000-000000000003', 'memo', 'common', 'memo-livraison', 'Mémo sur la livraison', '{}',
   'Rappeler le transporteur.', now() - interval '3 days', now() - interval '3 days', false);

insert into edges (source, target, kind, created_at) values
  ('10000000-0000-4000-8000-000000000001', '1b0a0000-0000-4000-8000-000000000002', 'related_to', now() - interval '100 days'),
  ('10000000-0000-4000-8000-000000000073', '1b0a0000-0000-4000-8000-000000000002', 'related_to', now() - interval '95 days');

-- Shown before anyone was welcomed: no account is sent to the news page at sign-in by this seed alone.
insert into settings (key, value, workspace, user_id) values
  ('company.welcome_page', '{"node": "10000000-0000-4000-8000-000000000001", "shown_at": "2025-01-01T09:00:00+01:00"}', null, null),
  ('company.news_page', '{"node": "1b0a0000-0000-4000-8000-000000000001", "shown_at": "2025-01-01T09:00:00+01:00"}', null, null);

-- What erasing a document takes away, counted past the row rules: links the caller cannot see count too.
create function erasure_counts(p_node uuid) returns table (links integer, shared_objects integer)
language sql stable security definer as $$
  select (select count(*)::int from edges e where (e.source = p_node or e.target = p_node) and not e.archived),
         (select count(*)::int from nodes n, nodes f
           where f.id = p_node and n.id <> f.id and f.properties->>'storage_key' is not null
             and n.properties->>'storage_key' = f.properties->>'storage_key')
$$;
