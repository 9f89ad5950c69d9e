-- Files, datasets and drives: a type for folders kept in a drive, datasets kept as CSV with their columns, connected drive
-- accounts, and the documents the file and data sections show.

insert into node_types (type, label, label_plural, icon, behaviors, properties_schema, content_schema) values
  ('drive_folder', 'Dossier de stockage', 'Dossiers de stockage', 'folder-open', '{"presentation": "file_tree", "content_immutable": true}', '{}', '{}'),
  ('skill', 'Compétence', 'Compétences', 'sparkles', '{"presentation": "content", "body": "markdown"}',
   '{"statuses": {"draft": {"label": "Brouillon", "phase": "todo", "order": 1}, "active": {"label": "Active", "phase": "doing", "order": 2}}, "initial_status": "draft"}', '{}')
on conflict (type) do nothing;

-- A dataset's current CSV and its columns: a new deposit must keep every column.
create table dataset_files (
  node_id uuid primary key references nodes on delete cascade,
  columns text[] not null,
  csv text not null
);
alter table dataset_files enable row level security;
create policy dataset_files_visible on dataset_files using (exists (select 1 from nodes n where n.id = node_id));
grant select, insert, update, delete on dataset_files to web_user;

-- The drive accounts people connected, each seeing only their own.
create table drive_accounts (
  user_id uuid not null references users on delete cascade,
  provider text not null check (provider in ('google', 'microsoft', 'synology')),
  instance text not null,
  label text not null,
  position int not null default 0,
  primary key (user_id, provider, instance)
);
alter table drive_accounts enable row level security;
create policy drive_accounts_own on drive_accounts using (user_id = auth_uid()) with check (user_id = auth_uid());
grant select, insert, update, delete on drive_accounts to web_user;

insert into drive_accounts (user_id, provider, instance, label, position) values
  ('00000000-0000-4000-8000-000000000001', 'google', 'g-atelier', 'camille.martin@atelier-lumiere.fr', 0),
  ('00000000-0000-4000-8000-000000000001', 'google', 'g-perso', 'camille.martin.perso@gmail.com', 1);

insert into nodes (id, type, workspace, key, title, summary, properties, content, content_json, created_at, updated_at) values
  ('1f000000-0000-4000-8000-000000000001', 'dataset', 'atelier', 'stock-laiton', 'Stock de laiton', null, '{}',
   'Le stock de laiton de l’atelier, par référence.',
   '{"data": {"rows": 3, "source_name": "stock-laiton.csv", "updated_at": "2026-12-14T15:42:00Z", "updated_by": "00000000-0000-4000-8000-000000000001", "updated_origin": "agent"}, "origin": "kelvo"}',
   now() - interval '30 days', now() - interval '3 days'),
  ('1f000000-0000-4000-8000-000000000002', 'dataset', 'atelier', 'export-commandes', 'Export des commandes', null, '{"read_only": true}',
   'Copie de l’export mensuel des commandes.',
   '{"data": {"rows": 2, "source_name": "commandes-novembre.xlsx", "updated_at": "2026-12-01T08:05:00Z", "updated_by": "00000000-0000-4000-8000-000000000002"}, "origin": "export", "import": {"format": "excel"}}',
   now() - interval '40 days', now() - interval '16 days'),
  ('1f000000-0000-4000-8000-000000000003', 'drive_folder', 'atelier', 'drive-chantiers', 'Chantiers 2026', null, '{}', null,
   '{"provider": "google", "url": "https://drive.google.com/drive/folders/chantiers-2026", "listed_at": "2026-12-15T10:00:00Z", "items": [
      {"name": "Plans", "kind": "folder", "modified": "2026-12-10T09:00:00Z", "url": "https://drive.google.com/drive/folders/plans"},
      {"name": "devis-bellecour.pdf", "kind": "file", "size": 1572864, "modified": "2026-12-12T16:30:00Z", "url": "https://drive.google.com/file/d/devis"},
      {"name": "ancien-lien.pdf", "kind": "file", "size": 1048575, "modified": "2026-11-02T11:00:00Z", "url": "http://drive.example.com/ancien"},
      {"name": "photos-chantier.png", "kind": "file", "size": 2048}
    ]}',
   now() - interval '2 days', now() - interval '2 days'),
  ('1f000000-0000-4000-8000-000000000004', 'file', 'atelier', 'catalogue-scanne-pdf', 'catalogue-scanne.pdf', null,
   '{"mime": "application/pdf", "size": 734003, "storage_key": "library/catalogue-scanne"}',
   'Catalogue des suspensions 2027. Page 1 : modèles en laiton.',
   '{"filename": "catalogue-scanne.pdf", "size": 734003, "mime_type": "application/pdf", "storage_key": "library/catalogue-scanne", "extraction": {"method": "pdf", "unread_pages": [2, 3]}}',
   now() - interval '6 days', now() - interval '6 days'),
  ('1f000000-0000-4000-8000-000000000005', 'file', 'atelier', 'photo-vitrine-png', 'photo-vitrine.png', null,
   '{"mime": "image/png", "size": 20480, "storage_key": "library/photo-vitrine"}', null,
   '{"filename": "photo-vitrine.png", "size": 20480, "mime_type": "image/png", "storage_key": "library/photo-vitrine", "extraction": {"method": "image"}}',
   now() - interval '5 days', now() - interval '5 days'),
  ('1f000000-0000-4000-8000-000000000006', 'file', 'atelier', 'tarifs-fournisseurs-csv', 'tarifs-fournisseurs.csv', null,
   '{"mime": "text/csv", "size": 96, "storage_key": "library/tarifs-fournisseurs"}', null,
   '{"filename": "tarifs-fournisseurs.csv", "size": 96, "mime_type": "text/csv", "storage_key": "library/tarifs-fournisseurs", "extraction": {"method": "unsupported"}}',
   now() - interval '4 days', now() - interval '4 days');

insert into dataset_files (node_id, columns, csv) values
  ('1f000000-0000-4000-8000-000000000001', '{_id,reference,quantite}', E'_id,reference,quantite\n1,LAI-10,40\n2,LAI-12,15\n3,LAI-20,8\n'),
  ('1f000000-0000-4000-8000-000000000002', '{commande,client,montant}', E'commande,client,montant\nC-101,Hôtel Bellecour,4200\nC-102,Galerie Saint-Jean,1800\n');
