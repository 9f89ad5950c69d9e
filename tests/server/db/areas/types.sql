-- Document types: when to use each, which types an edge kind joins, and who may choose a type's preferred workspace.

alter table node_types add column if not exists description text;
update node_types set description = v.description
  from (values
    ('project', 'Un chantier mené pour un client ou pour l’atelier, du devis à la livraison. Il regroupe ses tâches, ses échanges et ses documents.'),
    ('task', 'Une chose à faire, avec une échéance et un responsable. Les tâches récurrentes portent leur cadence.'),
    ('contact', 'Une personne ou une entreprise avec qui l’atelier travaille : client, prospect ou fournisseur.'),
    ('note', 'Un texte libre : compte rendu, procédure, idée.')
  ) v(type, description)
 where node_types.type = v.type;

-- No type listed on a side: every type may stand there.
alter table edge_kinds add column if not exists inverse_label text;
alter table edge_kinds add column if not exists source_types text[] not null default '{}';
alter table edge_kinds add column if not exists target_types text[] not null default '{}';

insert into edge_kinds (kind, label, inverse_label, source_types, target_types) values
  -- The same both ways, between the same types: one line on a sheet.
  ('resembles', 'Ressemble à', 'Ressemble à', '{project,note}', '{note,project}'),
  -- Any document but a conversation may cite another.
  ('cites', 'Cite', 'Cité par', array(select type from node_types where type <> 'conversation' order by type), '{}');

-- Types created later may cite too: only conversations stay out.
create function edge_kinds_cites_new_type() returns trigger language plpgsql as $$
begin
  update edge_kinds set source_types = array_append(source_types, new.type)
   where kind = 'cites' and new.type <> 'conversation' and not (new.type = any (source_types));
  return new;
end $$;
create trigger node_types_cite after insert on node_types for each row execute function edge_kinds_cites_new_type();

-- Everyone reads where new documents go; only administrators choose it.
alter table type_preferred_workspaces enable row level security;
create policy type_preferred_workspaces_read on type_preferred_workspaces for select using (true);
create policy type_preferred_workspaces_admin_insert on type_preferred_workspaces for insert with check (is_admin());
create policy type_preferred_workspaces_admin_update on type_preferred_workspaces for update using (is_admin()) with check (is_admin());
create policy type_preferred_workspaces_admin_delete on type_preferred_workspaces for delete using (is_admin());

-- The company's own answer card for projects, as the thread shows a cited project.
insert into ui_templates (key, origin, tree) values ('card.project', 'company', '{
  "type": "card", "flush": true, "href": "${href}",
  "children": [
    {"type": "header", "variant": "tonal", "icon": "${icon}", "label": "${kind}", "status": "${status}", "statusPhase": "${phase}"},
    {"type": "group", "variant": "body", "children": [
      {"type": "title", "variant": "card", "text": "${title}"},
      {"type": "text", "variant": "summary", "text": "${summary}"},
      {"type": "facts", "variant": "ruled", "items": "${fields}"},
      {"type": "button", "variant": "link", "label": "${action}", "href": "${href}"}
    ]}
  ]
}');
