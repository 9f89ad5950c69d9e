-- IMAP boxes, the Synology NAS and Data API Builder: the three tools, the mail servers the stand-in knows by
-- address domain, each person's boxes (the password kept as a personal key the web role cannot read), the
-- company's NAS with its certificate, and the last Data API Builder test. Applied after integrations.sql,
-- whose company tools these join.

insert into company_tools (key, provider, label, icon, family, personal, mcp_exposable, intro, position, fields) values
  ('imap', 'imap', 'Boîtes mail IMAP', 'mail', 'key', true, false,
   'Toute boîte mail qui offre l’IMAP, avec son adresse et un mot de passe : votre assistant la lit pour vous.', 9, null),
  ('dab', 'dab', 'Data API Builder', 'database', 'key', false, false,
   'La base de données de l’entreprise, publiée en GraphQL par Data API Builder.', 10,
   '[{"name": "url", "label": "Adresse GraphQL", "secret": false},
     {"name": "audience", "label": "Audience", "secret": false},
     {"name": "read_role", "label": "Rôle de lecture", "secret": false},
     {"name": "write_role", "label": "Rôle d’écriture", "secret": false, "required": false}]'),
  ('synology', 'synology', 'Synology', 'hard-drive', 'key', false, false,
   'Les fichiers du NAS de l’entreprise.', 11, '[{"name": "server", "label": "Adresse du NAS", "secret": false}]');
insert into provider_modules (key, label, added, tool, blurb, position) values
  ('imap', 'Boîtes mail IMAP', true, 'imap', 'lire vos boîtes mail IMAP', 1),
  ('dab', 'Base de données', true, 'dab', 'interroger la base de données de l’entreprise', 1),
  ('synology_nas', 'Fichiers du NAS', true, 'synology', 'retrouver et lire les fichiers du NAS', 1)
on conflict (key) do nothing;

-- ---- IMAP

-- What the stand-in's lookup answers for an address's domain; `failing` stands for a lookup that breaks.
create table imap_providers (
  domain text primary key,
  outcome text not null check (outcome in ('found', 'not_found', 'failing')),
  provider_name text,
  host text,
  port int,
  security text check (security in ('ssl', 'starttls')),
  app_password text not null default 'unknown' check (app_password in ('required', 'recommended', 'unknown')),
  app_password_url text
);
-- What trying a server gives: a host not listed answers.
create table imap_server_faults (
  host text primary key,
  fault text not null check (fault in ('server_unreachable', 'tls_failed'))
);
revoke all on imap_providers, imap_server_faults from web_user;

create table imap_mailboxes (
  instance uuid primary key references personal_keys on delete cascade,
  user_id uuid not null default auth_uid() references users on delete cascade,
  email text not null,
  label text not null check (char_length(label) between 1 and 254 and label = btrim(label)),
  host text not null,
  port int not null check (port between 1 and 65535),
  security text not null check (security in ('ssl', 'starttls')),
  status text check (status = 'reconnect'),
  connected_at timestamptz not null default now(),
  unique (user_id, email)
);
alter table imap_mailboxes enable row level security;
create policy imap_mailboxes_own on imap_mailboxes using (user_id = auth_uid()) with check (user_id = auth_uid());
grant select, insert, update, delete on imap_mailboxes to web_user;

insert into imap_providers (domain, outcome, provider_name, host, port, security, app_password, app_password_url) values
  ('gmail.com', 'found', 'Gmail', 'imap.gmail.com', 993, 'ssl', 'required', 'https://myaccount.google.com/apppasswords'),
  ('orange.fr', 'found', 'Orange', 'imap.orange.fr', 993, 'ssl', 'recommended', 'https://assistance.orange.fr/mot-de-passe-dedie'),
  ('free.fr', 'found', 'Free', 'imap.free.fr', 993, 'ssl', 'recommended', 'http://assistance.free.fr/mot-de-passe'),
  ('ovh.net', 'found', null, 'ssl0.ovh.net', 993, 'ssl', 'unknown', null),
  ('atelier-lumiere.fr', 'not_found', null, null, null, null, 'unknown', null),
  ('panne.example', 'failing', null, null, null, null, 'unknown', null);
insert into imap_server_faults (host, fault) values
  ('imap.injoignable.example', 'server_unreachable'),
  ('imap.vieux-tls.example', 'tls_failed'),
  ('ssl0.ovh.net', 'tls_failed');

-- ---- Synology NAS (one per company)

create table synology_nas (
  id boolean primary key default true check (id),
  server text not null,
  certificate text not null check (certificate in ('valid', 'accepted', 'untrusted')),
  accepted_sha256 text
);
alter table synology_nas enable row level security;
create policy synology_nas_admin on synology_nas using (is_admin()) with check (is_admin());
grant select, insert, update, delete on synology_nas to web_user;

-- ---- Data API Builder: the last test

create table dab_tests (
  id boolean primary key default true check (id),
  ok boolean not null,
  entities int,
  status int,
  message text not null default '',
  at timestamptz not null default now()
);
alter table dab_tests enable row level security;
create policy dab_tests_admin on dab_tests using (is_admin()) with check (is_admin());
grant select, insert, update, delete on dab_tests to web_user;
