-- Atelier Lumière, a small lighting workshop in Lyon: people, workspaces, types and a few thousand documents.
-- Ids are fixed so that tests can name them (see fixtures.ts).

insert into users (id, email, name, role, active, created_at, last_sign_in_at, welcomed_at) values
  ('00000000-0000-4000-8000-000000000001', 'camille.martin@atelier-lumiere.fr', 'Camille Martin', 'admin', true, '2025-01-06 09:00+01', now(), '2025-01-06 09:05+01'),
  ('00000000-0000-4000-8000-000000000002', 'julien.bernard@atelier-lumiere.fr', 'Julien Bernard', 'member', true, '2025-01-07 10:00+01', now(), null),
  ('00000000-0000-4000-8000-000000000003', 'sophie.petit@atelier-lumiere.fr', 'Sophie Petit', 'member', true, '2025-02-03 08:30+01', now(), null),
  ('00000000-0000-4000-8000-000000000004', 'lucas.durand@atelier-lumiere.fr', 'Lucas Durand', 'occasional', true, '2025-03-10 14:00+01', null, null),
  ('00000000-0000-4000-8000-000000000005', 'chloe.moreau@atelier-lumiere.fr', 'Chloé Moreau', 'integrator', true, '2025-01-06 09:10+01', now(), null),
  ('00000000-0000-4000-8000-000000000006', 'antoine.lefevre@atelier-lumiere.fr', 'Antoine Lefèvre', 'member', false, '2024-11-04 09:00+01', '2025-05-02 17:00+02', null);

insert into workspaces (code, label, private_to, confidentiality, archived) values
  ('common', 'Commun', null, 'internal', false),
  ('ventes', 'Ventes', null, 'internal', false),
  ('atelier', 'Atelier', null, 'internal', false),
  ('direction', 'Direction', null, 'restricted', false),
  ('salon-2024', 'Salon Maison & Objet 2024', null, 'internal', true),
  ('perso-camille', 'Camille Martin', '00000000-0000-4000-8000-000000000001', 'private', false),
  ('perso-julien', 'Julien Bernard', '00000000-0000-4000-8000-000000000002', 'private', false),
  ('perso-sophie', 'Sophie Petit', '00000000-0000-4000-8000-000000000003', 'private', false),
  ('perso-lucas', 'Lucas Durand', '00000000-0000-4000-8000-000000000004', 'private', false),
  ('perso-chloe', 'Chloé Moreau', '00000000-0000-4000-8000-000000000005', 'private', false);

insert into user_workspaces (user_id, workspace, read_only) values
  ('00000000-0000-4000-8000-000000000001', 'common', false),
  ('00000000-0000-4000-8000-000000000001', 'ventes', false),
  ('00000000-0000-4000-8000-000000000001', 'atelier', false),
  ('00000000-0000-4000-8000-000000000001', 'direction', false),
  ('00000000-0000-4000-8000-000000000001', 'perso-camille', false),
  ('00000000-0000-4000-8000-000000000002', 'common', false),
  ('00000000-0000-4000-8000-000000000002', 'ventes', false),
  ('00000000-0000-4000-8000-000000000002', 'perso-julien', false),
  ('00000000-0000-4000-8000-000000000003', 'common', false),
  ('00000000-0000-4000-8000-000000000003', 'atelier', false),
  ('00000000-0000-4000-8000-000000000003', 'ventes', true),
  ('00000000-0000-4000-8000-000000000004', 'common', true),
  ('00000000-0000-4000-8000-000000000005', 'common', false),
  ('00000000-0000-4000-8000-000000000005', 'direction', false),
  ('00000000-0000-4000-8000-000000000003', 'perso-sophie', false),
  ('00000000-0000-4000-8000-000000000004', 'perso-lucas', false),
  ('00000000-0000-4000-8000-000000000005', 'perso-chloe', false);

insert into edge_kinds (kind, label) values
  ('related_to', 'Lié à'), ('part_of', 'Fait partie de'), ('depends_on', 'Dépend de'),
  ('mentions', 'Mentionne'), ('context', 'Contexte de');

insert into node_types (type, label, label_plural, icon, behaviors, properties_schema, content_schema) values
  ('note', 'Note', 'Notes', 'file-text', '{"presentation": "content", "body": "markdown"}',
   '{"card": {"fields": ["updated_at"]}}', '{}'),
  ('conversation', 'Conversation', 'Conversations', 'message-circle', '{"presentation": "conversation"}',
   '{"statuses": {"active": {"label": "Active", "phase": "doing", "order": 1}, "closed": {"label": "Close", "phase": "done", "order": 2}}, "initial_status": "active"}', '{}'),
  ('task', 'Tâche', 'Tâches', 'check-square', '{"presentation": "content", "body": "markdown", "schedulable": true}',
   '{"statuses": {"todo": {"label": "À faire", "phase": "todo", "order": 1}, "doing": {"label": "En cours", "phase": "doing", "order": 2}, "done": {"label": "Terminée", "phase": "done", "order": 3}, "dropped": {"label": "Abandonnée", "phase": "rejected", "order": 4}}, "kinds": {"call": {"label": "Appel", "order": 1}, "visit": {"label": "Visite", "order": 2}, "admin": {"label": "Administratif", "order": 3}}, "properties": {"owner": {"label": "Responsable", "format": "user", "order": 1}, "estimate": {"label": "Estimation (h)", "format": "number", "order": 2}}, "card": {"fields": ["status", "planned_at", "owner"]}, "planned_label": "Échéance", "initial_status": "todo"}', '{}'),
  ('project', 'Projet', 'Projets', 'folder-kanban', '{"presentation": "content", "body": "markdown"}',
   '{"statuses": {"idea": {"label": "Idée", "phase": "todo", "order": 1}, "running": {"label": "En cours", "phase": "doing", "order": 2}, "delivered": {"label": "Livré", "phase": "done", "order": 3}}, "properties": {"budget": {"label": "Budget (€)", "format": "number", "order": 1}, "client": {"label": "Client", "format": "text", "order": 2}}, "card": {"fields": ["status", "budget"]}, "initial_status": "idea"}', '{}'),
  ('contact', 'Contact', 'Contacts', 'user', '{"presentation": "content", "body": "markdown"}',
   '{"kinds": {"client": {"label": "Client", "order": 1}, "prospect": {"label": "Prospect", "order": 2}, "supplier": {"label": "Fournisseur", "order": 3}}, "properties": {"email": {"label": "Courriel", "format": "email", "order": 1}, "phone": {"label": "Téléphone", "format": "phone", "order": 2}, "city": {"label": "Ville", "format": "text", "order": 3}, "tags": {"label": "Étiquettes", "items": {"format": "text"}, "order": 4}}, "card": {"fields": ["kind", "city"]}, "initial_kind": "prospect"}', '{}'),
  ('automation', 'Automatisation', 'Automatisations', 'workflow', '{"presentation": "content", "schedulable": true}',
   '{"statuses": {"on": {"label": "Active", "phase": "doing", "order": 1}, "off": {"label": "En pause", "phase": "done", "order": 2}}, "card": {"fields": ["cron", "last_run_at"]}, "initial_status": "on"}', '{}'),
  ('file', 'Fichier', 'Fichiers', 'paperclip', '{"presentation": "file_tree", "content_immutable": true}',
   '{"properties": {"mime": {"label": "Type", "format": "text", "order": 1}, "size": {"label": "Taille", "format": "number", "order": 2}}}', '{}'),
  ('calculator', 'Calculateur', 'Calculateurs', 'calculator', '{"presentation": "content", "content_immutable": true}', '{}', '{}'),
  ('table', 'Tableau', 'Tableaux', 'table', '{"presentation": "grid"}', '{}', '{}');

insert into type_preferred_workspaces (type, workspace) values ('contact', 'ventes'), ('task', 'atelier');
insert into provider_modules (key, label, added) values ('gmail', 'Gmail', true), ('google_drive', 'Google Drive', false), ('slack', 'Slack', false);

insert into settings (key, value, workspace, user_id) values
  ('company.name', '"Atelier Lumière"', null, null),
  ('mail.retrieval', '{"enabled": true}', null, null),
  ('publications.public', 'true', null, null),
  ('assistant.name', '"Lumi"', null, null),
  ('assistant.name', '"Hélios"', null, '00000000-0000-4000-8000-000000000002'),
  ('ui.startPage', '{}', null, '00000000-0000-4000-8000-000000000001'),
  ('ventes.pipeline', '{"stages": 4}', 'ventes', null);

insert into ui_templates (key, origin, tree) values
  ('card.default', 'system', '{"type": "card", "children": [{"type": "title"}]}'),
  ('card.task', 'system', '{"type": "card", "children": [{"type": "title"}, {"type": "field", "name": "status"}]}'),
  ('card.task', 'company', '{"type": "card", "children": [{"type": "title"}, {"type": "field", "name": "planned_at"}]}');

-- Hand-written documents.
insert into nodes (id, type, workspace, key, title, status, kind, origin, planned_at, cron, last_run_at, run_as, summary, properties, content, content_json, created_at, updated_at, archived) values
  ('10000000-0000-4000-8000-000000000001', 'note', 'common', 'bienvenue', 'Bienvenue chez Atelier Lumière', null, null, 'human', null, null, null, null,
   'Présentation de l’atelier et premiers pas.', '{}', E'# Bienvenue\n\nNous fabriquons des luminaires sur mesure à Lyon depuis 2009.', '{}', now() - interval '300 days', now() - interval '30 days', false),
  ('10000000-0000-4000-8000-000000000002', 'note', 'common', 'charte-graphique', 'Charte graphique', null, null, 'human', null, null, null, null,
   null, '{}', E'Couleurs : laiton, noir mat.\n\nTypographie : IBM Plex.', '{}', now() - interval '200 days', now() - interval '20 days', false),
  ('10000000-0000-4000-8000-000000000003', 'note', 'common', 'procedure-devis', 'Procédure de devis', null, null, 'human', null, null, null, null,
   null, '{}', E'1. Qualifier le besoin\n2. Chiffrer\n3. Relire à deux', '{}', now() - interval '150 days', now() - interval '2 days', false),
  ('10000000-0000-4000-8000-000000000004', 'note', 'common', 'actualites-decembre', 'Actualités de décembre', null, null, 'human', null, null, null, null,
   null, '{}', 'Fermeture entre Noël et le jour de l’an.', '{}', now() - interval '5 days', now() - interval '5 days', false),
  ('10000000-0000-4000-8000-000000000010', 'project', 'atelier', 'catalogue-2027', 'Catalogue 2027', 'running', null, 'human', '2027-01-15', null, null, null,
   'Cent références retenues pour le catalogue.', '{"budget": 18000, "client": "interne"}', 'Le projet du catalogue.', '{}', now() - interval '90 days', now() - interval '1 hour', false),
  ('10000000-0000-4000-8000-000000000011', 'project', 'ventes', 'hotel-bellecour', 'Suspensions de l’hôtel Bellecour', 'running', null, 'human', '2027-03-01', null, null, null,
   null, '{"budget": 42000, "client": "Hôtel Bellecour"}', null, '{}', now() - interval '40 days', now() - interval '3 hours', false),
  ('10000000-0000-4000-8000-000000000020', 'task', 'atelier', 'commander-laiton', 'Commander le laiton', 'todo', 'admin', 'human', to_char((now() at time zone 'Europe/Paris')::date - 1, 'YYYY-MM-DD'), null, null, null,
   null, '{"owner": "00000000-0000-4000-8000-000000000001", "estimate": 1}', null, '{}', now() - interval '10 days', now() - interval '10 days', false),
  ('10000000-0000-4000-8000-000000000021', 'task', 'atelier', 'rappeler-fournisseur', 'Rappeler le fournisseur de verre', 'doing', 'call', 'human', to_char(((now() at time zone 'Europe/Paris')::date::timestamp at time zone 'Europe/Paris') at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'), null, null, null,
   null, '{"owner": "00000000-0000-4000-8000-000000000001"}', null, '{}', now() - interval '4 days', now() - interval '4 days', false),
  ('10000000-0000-4000-8000-000000000022', 'task', 'ventes', 'visite-showroom', 'Visite du showroom avec l’architecte', 'todo', 'visit', 'human', to_char((now() at time zone 'Europe/Paris')::date + 3, 'YYYY-MM-DD') || 'T14:30:00+01:00', null, null, null,
   null, '{"owner": "00000000-0000-4000-8000-000000000002"}', null, '{}', now() - interval '2 days', now() - interval '2 days', false),
  ('10000000-0000-4000-8000-000000000023', 'task', 'atelier', 'inventaire-2025', 'Inventaire annuel', 'done', 'admin', 'human', '2025-12-31', null, null, null,
   null, '{}', null, '{}', now() - interval '60 days', now() - interval '50 days', false),
  ('10000000-0000-4000-8000-000000000030', 'automation', 'ventes', 'relance-devis', 'Relance des devis sans réponse', 'on', null, 'human', null, 'TZ=Europe/Paris 0 9 * * 1', now() - interval '3 days', '00000000-0000-4000-8000-000000000001',
   'Chaque lundi, relance les devis de plus de 15 jours.', '{}', null, '{}', now() - interval '80 days', now() - interval '3 days', false),
  ('10000000-0000-4000-8000-000000000040', 'conversation', 'ventes', 'devis-hotel-bellecour', 'Devis de l’hôtel Bellecour', 'active', null, 'human', null, null, null, null,
   null, '{"session_id": "sess-bellecour"}', null,
   -- the attached files' expiry is relative to today
   replace(replace(replace(replace(
   '{"runs": [{"run_id": "20000000-0000-4000-8000-000000000001", "status": "COMPLETED", "user_id": "00000000-0000-4000-8000-000000000001",
     "input": {"input_content": "Prépare le devis des suspensions à partir des plans joints."},
     "content": "Voici le devis préparé : douze suspensions en laiton, pose comprise.",
     "tools": [{"tool_call_id": "call-1", "tool_name": "search_nodes", "tool_args": {"q": "Bellecour"}, "result": "{\"hits\": []}", "metrics": {"duration": 0.4}},
               {"tool_call_id": "call-2", "tool_name": "create_node", "tool_args": {"title": "Devis Bellecour"}, "result": "{\"key\": \"hotel-bellecour\", \"existing\": true}", "metrics": {"duration": 1.2}}],
     "metrics": {"duration": 75},
     "metadata": {"level": "analysis", "files": [
       {"filename": "plan-hall.pdf", "size": 2048, "mime_type": "application/pdf", "handle": "tmp_0000000000000003", "expires_at": "@in-3-days"},
       {"filename": "photo-lustre.jpg", "size": 4096, "mime_type": "image/jpeg", "handle": "tmp_0000000000000001", "expires_at": "@in-1-day"},
       {"filename": "ancien-devis.pdf", "size": 1024, "mime_type": "application/pdf", "handle": "tmp_00000000000000ff", "expires_at": "@yesterday"},
       {"filename": "cahier-des-charges.pdf", "size": 8192, "mime_type": "application/pdf", "handle": "tmp_000000000000000a", "expires_at": "@in-24-days"}]}}]}',
     '"@in-3-days"', to_json(now() + interval '3 days')::text), '"@in-1-day"', to_json(now() + interval '1 day')::text),
     '"@yesterday"', to_json(now() - interval '1 day')::text), '"@in-24-days"', to_json(now() + interval '24 days')::text)::jsonb,
   now() - interval '6 days', now() - interval '6 days', false),
  ('10000000-0000-4000-8000-000000000041', 'conversation', 'perso-camille', 'idees-vitrine', 'Idées pour la vitrine', 'active', null, 'human', null, null, null, null,
   null, '{"session_id": "sess-vitrine"}', null,
   '{"runs": [{"run_id": "20000000-0000-4000-8000-000000000005", "status": "COMPLETED", "user_id": "00000000-0000-4000-8000-000000000001",
     "input": {"input_content": "Propose trois idées de vitrine pour janvier."},
     "content": "Une vitrine de suspensions en laiton sur fond sombre, une table dressée sous un lustre, et des appliques en série sur un mur blanc.",
     "tools": [], "metrics": {"duration": 18}, "metadata": {"level": "everyday"}}]}',
   now() - interval '1 day', now() - interval '1 day', false),
  ('10000000-0000-4000-8000-000000000042', 'conversation', 'ventes', 'relance-devis-semaine-50', 'Relance des devis — semaine 50', 'active', null, 'automation', null, null, null, null,
   null, '{"session_id": "sess-relance-50"}', null, '{"awaiting": true, "automation_id": "10000000-0000-4000-8000-000000000030", "runs": [{"run_id": "20000000-0000-4000-8000-000000000002", "status": "COMPLETED",
     "input": {"input_content": "Relance les devis sans réponse depuis quinze jours."},
     "content": "Trois devis attendent une réponse. Lequel dois-je relancer en premier ?",
     "tools": [{"tool_call_id": "call-9", "tool_name": "ask_questions", "tool_args": {"questions": [{"question": "Quel devis relancer en premier ?", "header": "Devis", "options": [{"label": "Hôtel Bellecour"}, {"label": "Galerie Saint-Jean"}]}]}, "result": "{\"asked\": true}"}],
     "metrics": {"duration": 120},
     "metadata": {"level": "everyday", "automation": "10000000-0000-4000-8000-000000000030", "automation_title": "Relance des devis sans réponse"}}]}',
   now() - interval '3 days', now() - interval '3 days', false),
  ('10000000-0000-4000-8000-000000000043', 'conversation', 'perso-julien', 'notes-julien', 'Notes de Julien', 'active', null, 'human', null, null, null, null,
   null, '{"session_id": "sess-julien"}', null,
   '{"runs": [{"run_id": "20000000-0000-4000-8000-000000000006", "status": "COMPLETED", "user_id": "00000000-0000-4000-8000-000000000002",
     "input": {"input_content": "Note mes rendez-vous de la semaine."},
     "content": "C’est noté : l’architecte mardi, le fournisseur de verre jeudi.",
     "tools": [], "metrics": {"duration": 9}, "metadata": {"level": "everyday"}}]}',
   now() - interval '2 days', now() - interval '2 days', false),
  ('10000000-0000-4000-8000-000000000044', 'conversation', 'common', 'ancien-fil-vitrine', 'Vitrine de Noël (ancien fil)', 'active', null, 'human', null, null, null, null,
   null, '{"session_id": "sess-ancien-fil"}', null,
   '{"messages": [{"role": "user", "content": "Quelles suspensions mettre en vitrine pour Noël ?"}, {"role": "assistant", "content": "Les modèles en laiton brossé, éclairés en 2 700 K."}]}',
   now() - interval '400 days', now() - interval '400 days', false),
  ('10000000-0000-4000-8000-000000000050', 'file', 'atelier', 'plan-suspension-pdf', 'plan-suspension.pdf', null, null, 'human', null, null, null, null,
   null, '{"mime": "application/pdf", "size": 482113}', null, '{}', now() - interval '12 days', now() - interval '12 days', false),
  ('10000000-0000-4000-8000-000000000051', 'file', 'common', 'cahier-des-charges-pdf', 'cahier-des-charges.pdf', null, null, 'human', null, null, null, null,
   null, '{"mime": "application/pdf", "size": 8192, "checksum": "0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a", "storage_key": "chat/tmp_000000000000000a"}', null,
   '{"thread_file": "tmp_000000000000000a"}', now() - interval '5 days', now() - interval '5 days', false),
  ('10000000-0000-4000-8000-000000000060', 'calculator', 'common', 'calcul-marge', 'Calcul de marge', null, null, 'human', null, null, null, null,
   null, '{}', null, '{}', now() - interval '70 days', now() - interval '70 days', false),
  ('10000000-0000-4000-8000-000000000070', 'note', 'salon-2024', 'stand-salon-2024', 'Stand du salon 2024', null, null, 'human', null, null, null, null,
   null, '{}', 'Stand B12.', '{}', now() - interval '400 days', now() - interval '380 days', true),
  ('10000000-0000-4000-8000-000000000071', 'note', 'direction', 'budget-2027', 'Budget 2027', null, null, 'human', null, null, null, null,
   null, '{}', 'Hypothèses de chiffre d’affaires.', '{}', now() - interval '15 days', now() - interval '15 days', false),
  ('10000000-0000-4000-8000-000000000072', 'note', 'perso-camille', 'brouillon-camille', 'Brouillon : lettre aux clients', null, null, 'human', null, null, null, null,
   null, '{}', 'Chers clients,', '{}', now() - interval '7 days', now() - interval '7 days', false),
  ('10000000-0000-4000-8000-000000000073', 'note', 'perso-julien', 'brouillon-julien', 'Brouillon de Julien', null, null, 'human', null, null, null, null,
   null, '{}', 'Privé.', '{}', now() - interval '7 days', now() - interval '7 days', false);

update nodes set content_html = '<h1>Calcul de marge</h1>', interactive_config = '{"inputs": ["cost", "rate"]}'
 where key = 'calcul-marge';

-- The sales workspace: 2,340 generated documents plus 5 written above: 2,345 live ones, enough for several pages of 1,000.
insert into nodes (id, type, workspace, key, title, status, kind, properties, content, created_at, updated_at)
select ('30000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid,
       case when g % 10 < 7 then 'contact' else 'note' end,
       'ventes',
       'ventes-' || lpad(g::text, 4, '0'),
       case when g % 10 < 7
            then (array['Boutique', 'Hôtel', 'Restaurant', 'Cabinet', 'Galerie', 'Librairie'])[1 + g % 6] || ' ' ||
                 (array['du Parc', 'Saint-Jean', 'des Canuts', 'Bellevue', 'de la Croix-Rousse', 'Confluence', 'Perrache'])[1 + g % 7] || ' n°' || g
            else 'Compte rendu de visite n°' || g end,
       null,
       case when g % 10 < 7 then (array['client', 'prospect', 'supplier'])[1 + g % 3] end,
       case when g % 10 < 7
            then jsonb_build_object('city', (array['Lyon', 'Villeurbanne', 'Annecy', 'Grenoble', 'Saint-Étienne'])[1 + g % 5],
                                    'email', 'contact' || g || '@exemple.fr')
            else '{}'::jsonb end,
       'Fiche générée n°' || g,
       now() - (g * interval '37 minutes') - interval '2 days',
       now() - (g * interval '29 minutes') - interval '1 day'
  from generate_series(1, 2340) g;

-- The catalogue project links to 100 sales documents, each of which links to one more: a second ring.
insert into edges (source, target, kind, created_at)
select '10000000-0000-4000-8000-000000000010', ('30000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid, 'related_to', now() - interval '20 days'
  from generate_series(1, 100) g;
insert into edges (source, target, kind, created_at)
select ('30000000-0000-4000-8000-' || lpad(g::text, 12, '0'))::uuid, ('30000000-0000-4000-8000-' || lpad((g + 1000)::text, 12, '0'))::uuid, 'mentions', now() - interval '19 days'
  from generate_series(1, 100) g;
insert into edges (source, target, kind, archived, created_at) values
  ('10000000-0000-4000-8000-000000000011', '10000000-0000-4000-8000-000000000003', 'related_to', false, now() - interval '30 days'),
  ('10000000-0000-4000-8000-000000000020', '10000000-0000-4000-8000-000000000010', 'part_of', false, now() - interval '10 days'),
  ('10000000-0000-4000-8000-000000000021', '10000000-0000-4000-8000-000000000010', 'part_of', false, now() - interval '4 days'),
  ('10000000-0000-4000-8000-000000000040', '10000000-0000-4000-8000-000000000011', 'related_to', false, now() - interval '6 days'),
  ('10000000-0000-4000-8000-000000000040', '10000000-0000-4000-8000-000000000002', 'related_to', true, now() - interval '6 days'),
  ('10000000-0000-4000-8000-000000000040', '10000000-0000-4000-8000-000000000051', 'related_to', false, now() - interval '5 days');

-- Files attached to the Bellecour conversation: ending in 3 days, in 1 day, gone yesterday, and one kept.
insert into chat_files (id, owner, conversation, filename, mime_type, size, checksum, storage_key, created_at, expires_at, kept_node) values
  ('tmp_0000000000000003', '00000000-0000-4000-8000-000000000001', '10000000-0000-4000-8000-000000000040', 'plan-hall.pdf', 'application/pdf', 2048,
   repeat('03', 32), 'chat/tmp_0000000000000003', now() - interval '27 days', now() + interval '3 days', null),
  ('tmp_0000000000000001', '00000000-0000-4000-8000-000000000001', '10000000-0000-4000-8000-000000000040', 'photo-lustre.jpg', 'image/jpeg', 4096,
   repeat('01', 32), 'chat/tmp_0000000000000001', now() - interval '29 days', now() + interval '1 day', null),
  ('tmp_00000000000000ff', '00000000-0000-4000-8000-000000000001', '10000000-0000-4000-8000-000000000040', 'ancien-devis.pdf', 'application/pdf', 1024,
   repeat('ff', 32), 'chat/tmp_00000000000000ff', now() - interval '31 days', now() - interval '1 day', null),
  ('tmp_000000000000000a', '00000000-0000-4000-8000-000000000001', '10000000-0000-4000-8000-000000000040', 'cahier-des-charges.pdf', 'application/pdf', 8192,
   repeat('0a', 32), 'chat/tmp_000000000000000a', now() - interval '6 days', now() + interval '24 days', '10000000-0000-4000-8000-000000000051');

insert into node_people (node_id, user_id, created_by, created_at) values
  ('10000000-0000-4000-8000-000000000020', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001', now() - interval '10 days'),
  ('10000000-0000-4000-8000-000000000021', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001', now() - interval '4 days'),
  ('10000000-0000-4000-8000-000000000021', '00000000-0000-4000-8000-000000000003', '00000000-0000-4000-8000-000000000001', now() - interval '4 days'),
  ('10000000-0000-4000-8000-000000000022', '00000000-0000-4000-8000-000000000002', '00000000-0000-4000-8000-000000000002', now() - interval '2 days'),
  ('10000000-0000-4000-8000-000000000030', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001', now() - interval '80 days'),
  ('10000000-0000-4000-8000-000000000040', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001', now() - interval '6 days'),
  ('10000000-0000-4000-8000-000000000042', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000001', now() - interval '3 days'),
  ('10000000-0000-4000-8000-000000000010', '00000000-0000-4000-8000-000000000003', '00000000-0000-4000-8000-000000000001', now() - interval '90 days');

insert into runs (id, session_id, started_at, finished_at, actor, status, via, capability, outcome, source_node_id, origin_node_id) values
  ('20000000-0000-4000-8000-000000000001', 'sess-bellecour', now() - interval '6 days', now() - interval '6 days' + interval '40 seconds',
   '00000000-0000-4000-8000-000000000001', 'completed', 'chat', 'assistant.chat', '{}', '10000000-0000-4000-8000-000000000040', '10000000-0000-4000-8000-000000000040'),
  ('20000000-0000-4000-8000-000000000002', 'sess-relance-50', now() - interval '3 days', now() - interval '3 days' + interval '2 minutes',
   'automation', 'completed', 'automation', 'assistant.chat', '{}', '10000000-0000-4000-8000-000000000030', '10000000-0000-4000-8000-000000000042'),
  ('20000000-0000-4000-8000-000000000005', 'sess-vitrine', now() - interval '1 day', now() - interval '1 day' + interval '18 seconds',
   '00000000-0000-4000-8000-000000000001', 'completed', 'chat', 'assistant.chat', '{}', '10000000-0000-4000-8000-000000000041', '10000000-0000-4000-8000-000000000041'),
  ('20000000-0000-4000-8000-000000000006', 'sess-julien', now() - interval '2 days', now() - interval '2 days' + interval '9 seconds',
   '00000000-0000-4000-8000-000000000002', 'completed', 'chat', 'assistant.chat', '{}', '10000000-0000-4000-8000-000000000043', '10000000-0000-4000-8000-000000000043'),
  ('20000000-0000-4000-8000-000000000003', null, now() - interval '10 days', now() - interval '10 days' + interval '1 minute',
   'automation', 'error', 'automation', 'automation.run', '{}', '10000000-0000-4000-8000-000000000030', null),
  ('20000000-0000-4000-8000-000000000004', null, now() - interval '3 days' + interval '5 minutes', now() - interval '3 days' + interval '6 minutes',
   'automation', 'completed', 'automation', 'automation.run', '{"from_run": "20000000-0000-4000-8000-000000000003"}', '10000000-0000-4000-8000-000000000030', null);

insert into node_revisions (node_id, version, operation, actor_kind, actor, changes, at, run_id, run_via)
select id, 1, 'created', case when origin = 'automation' then 'automation' else 'human' end,
       case when origin = 'automation' then 'automation' else '00000000-0000-4000-8000-000000000001' end,
       jsonb_build_object('title', title), created_at, null, null
  from nodes where id::text like '10000000-%';
insert into node_revisions (node_id, version, operation, actor_kind, actor, changes, at, run_id, run_via) values
  ('10000000-0000-4000-8000-000000000011', 2, 'updated', 'agent', 'assistant', '{"summary": "Devis envoyé."}', now() - interval '6 days', '20000000-0000-4000-8000-000000000001', 'chat'),
  ('10000000-0000-4000-8000-000000000003', 2, 'updated', 'agent', 'assistant', '{"content": "…"}', now() - interval '6 days', '20000000-0000-4000-8000-000000000001', 'chat');
insert into edge_revisions (source, target, kind, operation, actor_kind, actor, run_id, run_via, at) values
  ('10000000-0000-4000-8000-000000000011', '10000000-0000-4000-8000-000000000003', 'related_to', 'created', 'agent', 'assistant', '20000000-0000-4000-8000-000000000001', 'chat', now() - interval '6 days');
insert into node_people_revisions (node_id, user_id, operation, actor_kind, actor, at) values
  ('10000000-0000-4000-8000-000000000021', '00000000-0000-4000-8000-000000000003', 'added', 'human', '00000000-0000-4000-8000-000000000001', now() - interval '4 days');

insert into node_favorites (user_id, node_id, content_only, created_at) values
  ('00000000-0000-4000-8000-000000000001', '10000000-0000-4000-8000-000000000003', false, now() - interval '9 days'),
  ('00000000-0000-4000-8000-000000000001', '10000000-0000-4000-8000-000000000010', true, now() - interval '2 days'),
  ('00000000-0000-4000-8000-000000000002', '10000000-0000-4000-8000-000000000001', false, now() - interval '2 days');

insert into events (at, type, actor, subject, workspace, payload) values
  (now() - interval '30 days', 'admin.user.created', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000004', null, '{"role": "occasional"}'),
  (now() - interval '20 days', 'admin.user.role_changed', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000005', null, '{"from": "member", "to": "integrator"}'),
  (now() - interval '8 days', 'admin.user.deactivated', '00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000006', null, '{}'),
  (now() - interval '12 days', 'publication.created', '00000000-0000-4000-8000-000000000001', null, 'common', '{"node": "10000000-0000-4000-8000-000000000002", "path": "charte"}'),
  (now() - interval '11 days', 'publication.removed', '00000000-0000-4000-8000-000000000001', null, 'common', '{"node": "10000000-0000-4000-8000-000000000002", "path": "charte"}'),
  (now() - interval '1 day', 'publication.created', '00000000-0000-4000-8000-000000000001', null, 'common', '{"node": "10000000-0000-4000-8000-000000000002", "path": "charte-2"}');

insert into publications (path, node, folder, published_at, ends_at, removing) values
  ('charte-2', '10000000-0000-4000-8000-000000000002', 'marque', now() - interval '1 day', null, false),
  ('charte', '10000000-0000-4000-8000-000000000002', 'marque', now() - interval '12 days', now() - interval '11 days', true);

insert into mailboxes (id, provider, address, shared, owner, subject_weights, last_sync_at) values
  ('40000000-0000-4000-8000-000000000001', 'gmail', 'contact@atelier-lumiere.fr', true, null, '{"devis": 3, "facture": 2}', now() - interval '10 minutes'),
  ('40000000-0000-4000-8000-000000000002', 'gmail', 'julien.bernard@atelier-lumiere.fr', false, '00000000-0000-4000-8000-000000000002', '{}', now() - interval '1 hour');

insert into assistant_reviews (user_id, month, useful, accurate, trust, progress, wish, updated_at) values
  ('00000000-0000-4000-8000-000000000001', '2026-10', 4, 3, 4, 3, 'Mieux résumer les courriels.', '2026-11-02'),
  ('00000000-0000-4000-8000-000000000001', '2026-11', 5, 4, 4, 4, null, '2026-12-01');

insert into credit_usage (user_id, day, tool, credits, co2_grams)
select u.id, current_date - d, (array['search_nodes', 'create_node', 'run_python', 'web_search'])[1 + (d + length(u.name)) % 4],
       round((2 + (d * 7 + length(u.email)) % 23)::numeric / 2, 1), round((5 + (d * 3) % 17)::numeric, 1)
  from users u cross join generate_series(0, 59) d
 where u.active;
