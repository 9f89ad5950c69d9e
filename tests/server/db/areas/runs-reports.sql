-- Run reports: a revision is read only by who can read its document, and the calculator and the automation
-- have runs of every kind to report on.

-- The history of a document one cannot read stays as hidden as the document.
alter table node_revisions enable row level security;
create policy node_revisions_readable on node_revisions for select using (exists (select 1 from nodes n where n.id = node_revisions.node_id));
create policy node_revisions_written on node_revisions for insert with check (true);
alter table edge_revisions enable row level security;
create policy edge_revisions_readable on edge_revisions for select using (
  exists (select 1 from nodes n where n.id = edge_revisions.source) and exists (select 1 from nodes n where n.id = edge_revisions.target)
);
create policy edge_revisions_written on edge_revisions for insert with check (true);
-- A run's report reads its revisions in order, a page at a time.
create index node_revisions_run_idx on node_revisions (run_id, at, id);
create index edge_revisions_run_idx on edge_revisions (run_id, at);

-- Contacts an import of the margin calculator wrote: two created in the workshop, one created in Julien's
-- private workspace (nobody else sees it), one updated, and the CSV file the run produced.
insert into nodes (id, type, workspace, key, title, status, kind, origin, properties, content, created_at, updated_at) values
  ('10000000-0000-4000-8000-000000001601', 'contact', 'atelier', 'import-verrerie-rhone', 'Verrerie du Rhône', null, 'supplier', 'automation',
   '{"email": "contact@verrerie-rhone.fr", "city": "Lyon"}', null, now() - interval '1 hour', now() - interval '1 hour'),
  ('10000000-0000-4000-8000-000000001602', 'contact', 'atelier', 'import-laiton-forez', '=HYPERLINK("http://exemple.fr")', null, 'client', 'automation',
   '{"email": "achats@laiton-forez.fr", "city": "Saint-Étienne"}', null, now() - interval '1 hour', now() - interval '1 hour'),
  ('10000000-0000-4000-8000-000000001603', 'contact', 'perso-julien', 'import-contact-julien', 'Contact personnel de Julien', null, 'prospect', 'automation',
   '{}', null, now() - interval '1 hour', now() - interval '1 hour'),
  ('10000000-0000-4000-8000-000000001604', 'contact', 'atelier', 'import-ebenisterie-dupont', 'Ébénisterie Dupont; Fils', null, 'client', 'human',
   '{"email": "dupont@ebenisterie.fr", "city": "Annecy"}', null, now() - interval '40 days', now() - interval '1 hour'),
  ('10000000-0000-4000-8000-000000001605', 'file', 'atelier', 'marges-decembre-csv', 'marges-decembre.csv', null, null, 'automation',
   '{"mime": "text/csv", "size": 2048}', null, now() - interval '1 hour', now() - interval '1 hour');

insert into runs (id, started_at, finished_at, actor, status, via, capability, outcome, source_node_id) values
  -- today: an import with every kind of outcome
  ('20000000-0000-4000-8000-000000001601', now() - interval '1 hour', now() - interval '1 hour' + interval '119.6 seconds',
   '00000000-0000-4000-8000-000000000001', 'ok', 'form', 'calculator.run',
   '{"applied": true, "created": 3, "updated": 1, "unchanged": 2, "linked": 2, "failed": 5, "types": ["contact"],
     "files": ["marges-decembre-csv"], "revision": "a1b2c3d4e5f60718",
     "errors": [{"code": "SAME_TARGET", "line": 4, "other_line": 2}, {"code": "BAD_VALUE", "line": 6, "field": "kind"},
                {"code": "QUOTA_PLANETAIRE", "line": 9}],
     "more_errors": 2}',
   '10000000-0000-4000-8000-000000000060'),
  -- a script the assistant ran, with its code
  ('20000000-0000-4000-8000-000000001602', now() - interval '2 hours', now() - interval '2 hours' + interval '12.4 seconds',
   '00000000-0000-4000-8000-000000000001', 'ok', 'agent', 'calculator.script',
   '{"applied": false, "script": true, "files": ["marges-decembre-csv"], "code": "import csv\n\nfor ligne in csv.reader(open(\"marges.csv\")):\n    print(ligne)"}',
   '10000000-0000-4000-8000-000000000060'),
  ('20000000-0000-4000-8000-000000001603', now() - interval '3 days', now() - interval '3 days' + interval '30 seconds',
   '00000000-0000-4000-8000-000000000002', 'error', 'mcp', 'calculator.run',
   '{"error_code": "BUDGET_EXCEEDED", "error_message": "Le calcul a dépassé 30 secondes."}', '10000000-0000-4000-8000-000000000060'),
  ('20000000-0000-4000-8000-000000001604', now() - interval '9 days', now() - interval '9 days' + interval '4 seconds',
   '00000000-0000-4000-8000-000000000001', 'ok', 'form', 'calculator.run', '{"applied": true, "unchanged": 4, "types": ["contact"]}', '10000000-0000-4000-8000-000000000060'),
  ('20000000-0000-4000-8000-000000001605', now() - interval '16 days', now() - interval '16 days' + interval '2 seconds',
   '00000000-0000-4000-8000-000000000001', 'ok', 'form', 'calculator.run', '{"applied": false}', '10000000-0000-4000-8000-000000000060'),
  ('20000000-0000-4000-8000-000000001606', now() - interval '23 days', now() - interval '23 days' + interval '2 seconds',
   '00000000-0000-4000-8000-000000000003', 'ok', 'form', 'calculator.run', '{"applied": true, "failed": 2, "types": ["contact"]}', '10000000-0000-4000-8000-000000000060'),
  -- the quote reminder: an automation run counts its failed lines without listing them
  ('20000000-0000-4000-8000-000000001608', now() - interval '20 days', now() - interval '20 days' + interval '75 seconds',
   'automation', 'ok', 'automation', 'automation.run',
   '{"applied": true, "updated": 1, "failed": 3, "types": ["contact"], "automation": {"title": "Relance des devis sans réponse"},
     "errors": [{"code": "NOT_FOUND", "line": 1}]}',
   '10000000-0000-4000-8000-000000000030');

insert into node_revisions (node_id, version, operation, actor_kind, actor, previous, changes, at, run_id, run_via) values
  ('10000000-0000-4000-8000-000000001601', 1, 'created', 'human', '00000000-0000-4000-8000-000000000001', null,
   '{"title": "Verrerie du Rhône", "type": "contact", "kind": "supplier", "properties": {"email": "contact@verrerie-rhone.fr", "city": "Lyon"}}',
   now() - interval '60 minutes', '20000000-0000-4000-8000-000000001601', 'form'),
  ('10000000-0000-4000-8000-000000001602', 1, 'created', 'human', '00000000-0000-4000-8000-000000000001', null,
   '{"title": "=HYPERLINK(\"http://exemple.fr\")", "type": "contact", "kind": "client", "properties": {"email": "achats@laiton-forez.fr", "city": "Saint-Étienne"}}',
   now() - interval '59 minutes', '20000000-0000-4000-8000-000000001601', 'form'),
  ('10000000-0000-4000-8000-000000001603', 1, 'created', 'human', '00000000-0000-4000-8000-000000000001', null,
   '{"title": "Contact personnel de Julien", "type": "contact", "kind": "prospect"}',
   now() - interval '58 minutes', '20000000-0000-4000-8000-000000001601', 'form'),
  ('10000000-0000-4000-8000-000000001604', 3, 'updated', 'human', '00000000-0000-4000-8000-000000000001',
   '{"kind": "prospect", "properties": {"email": "dupont@ebenisterie.fr", "city": "Lyon"}}',
   '{"kind": "client", "properties": {"email": "dupont@ebenisterie.fr", "city": "Annecy"}}',
   now() - interval '57 minutes', '20000000-0000-4000-8000-000000001601', 'form'),
  ('10000000-0000-4000-8000-000000001605', 1, 'created', 'human', '00000000-0000-4000-8000-000000000001', null,
   '{"title": "marges-decembre.csv", "type": "file"}', now() - interval '56 minutes', '20000000-0000-4000-8000-000000001601', 'form'),
  ('10000000-0000-4000-8000-000000001604', 2, 'updated', 'automation', 'automation', '{"summary": null}', '{"summary": "Relancé."}',
   now() - interval '20 days', '20000000-0000-4000-8000-000000001608', 'automation');

insert into edge_revisions (source, target, kind, operation, actor_kind, actor, run_id, run_via, at) values
  ('10000000-0000-4000-8000-000000001601', '10000000-0000-4000-8000-000000000010', 'related_to', 'created', 'human',
   '00000000-0000-4000-8000-000000000001', '20000000-0000-4000-8000-000000001601', 'form', now() - interval '1 hour'),
  ('10000000-0000-4000-8000-000000001603', '10000000-0000-4000-8000-000000000010', 'related_to', 'created', 'human',
   '00000000-0000-4000-8000-000000000001', '20000000-0000-4000-8000-000000001601', 'form', now() - interval '1 hour');

-- Camille's conversation in which the assistant ran the import: its step carries the run.
insert into nodes (id, type, workspace, key, title, status, origin, properties, content_json, created_at, updated_at) values
  ('10000000-0000-4000-8000-000000001610', 'conversation', 'perso-camille', 'import-des-marges', 'Import des marges de décembre', 'active', 'human',
   '{"session_id": "sess-import-marges"}',
   '{"runs": [{"run_id": "20000000-0000-4000-8000-000000001699", "status": "COMPLETED", "user_id": "00000000-0000-4000-8000-000000000001",
     "input": {"input_content": "Importe les marges de décembre."},
     "content": "C’est fait : trois contacts créés et un modifié ; cinq lignes n’ont pas été écrites.",
     "tools": [{"tool_call_id": "call-import-1", "tool_name": "run_python", "tool_args": {"code": "import csv"},
                "result": {"run": "20000000-0000-4000-8000-000000001601"}}]}]}',
   now() - interval '1 hour', now() - interval '1 hour');
