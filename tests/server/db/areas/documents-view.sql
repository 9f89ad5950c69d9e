-- Document pages: notes can be published, contacts carry a site and an address, tasks a priority to pick,
-- a long HTML note, a task Sophie follows, and writes refused where the writer only reads.

update node_types set behaviors = behaviors || '{"publishable": true}' where type = 'note';

update node_types
   set properties_schema = jsonb_set(properties_schema, '{properties}', properties_schema->'properties' || '{
         "site": {"label": "Site", "format": "uri", "order": 5},
         "address": {"label": "Adresse", "format": "address", "order": 6}}')
 where type = 'contact';

update node_types
   set properties_schema = jsonb_set(properties_schema, '{properties}', properties_schema->'properties' || '{
         "priority": {"label": "Priorité", "enum": ["Basse", "Normale", "Haute"], "order": 3}}')
 where type = 'task';

insert into nodes (id, type, workspace, key, title, kind, properties, content, content_html, created_at, updated_at) values
  ('1d0c0000-0000-4000-8000-000000000001', 'note', 'common', 'guide-pose-html', 'Guide de pose des suspensions', null, '{}', null,
   '<!doctype html><html><head><meta charset="utf-8"><title>Guide de pose</title></head><body style="font-family: sans-serif">'
   || '<h1 id="haut">Guide de pose des suspensions</h1>'
   || (select string_agg(format('<h2 id="etape-%s">Étape %s</h2><p>%s</p>', g, g,
              repeat('Vérifier la fixation au plafond, le serrage des dominos et la hauteur sous le luminaire. ', 6)), '' order by g)
         from generate_series(1, 60) g)
   || '</body></html>',
   now() - interval '20 days', now() - interval '3 days'),
  ('1d0c0000-0000-4000-8000-000000000002', 'contact', 'atelier', 'verrerie-croix-rousse', 'Verrerie de la Croix-Rousse', 'supplier',
   '{"email": "bonjour@verrerie-croix-rousse.fr", "phone": "04 78 00 00 00", "site": "verrerie-croix-rousse.fr", "address": "12 rue d’Austerlitz, 69004 Lyon"}',
   'Souffle nos globes en verre depuis 2015.', null, now() - interval '100 days', now() - interval '9 days'),
  ('1d0c0000-0000-4000-8000-000000000003', 'contact', 'atelier', 'fournisseur-douteux', 'Fournisseur au site douteux', 'prospect',
   '{"site": "javascript:alert(1)"}', null, null, now() - interval '30 days', now() - interval '30 days'),
  ('1d0c0000-0000-4000-8000-000000000004', 'task', 'atelier', 'poser-lustre-atelier', 'Poser le lustre de démonstration', null,
   '{"priority": "Normale"}', 'Prévoir l’échafaudage.', null, now() - interval '6 days', now() - interval '6 days'),
  ('1d0c0000-0000-4000-8000-000000000005', 'note', 'atelier', 'journal-atelier', 'Journal de l’atelier', null,
   '{}', E'# Journal\n\n- Lundi : vernis des pieds de lampe.\n- Mardi : câblage.', null, now() - interval '12 days', now() - interval '12 days');
update nodes set status = 'todo' where id = '1d0c0000-0000-4000-8000-000000000004';

insert into node_people (node_id, user_id, created_by) values
  ('1d0c0000-0000-4000-8000-000000000004', '00000000-0000-4000-8000-000000000003', '00000000-0000-4000-8000-000000000001'),
  ('1d0c0000-0000-4000-8000-000000000004', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001');

-- A reader of a workspace writes nothing there: not a new document, not a change, not a move in or out.
create policy nodes_write_where_writer on nodes as restrictive for insert with check (can_write_workspace(workspace));
create policy nodes_update_where_writer on nodes as restrictive for update using (can_write_workspace(workspace)) with check (can_write_workspace(workspace));
create policy nodes_delete_where_writer on nodes as restrictive for delete using (can_write_workspace(workspace));
