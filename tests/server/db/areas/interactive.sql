-- Interactive content: a form note and a chart note with their scripts, a dataset kept in a table of its own,
-- calculators (published and writing, inactive, draft) and a calculator run with proposed changes.

insert into node_types (type, label, label_plural, icon, behaviors, properties_schema, content_schema) values
  ('dataset', 'Base de données', 'Bases de données', 'database', '{"presentation": "content", "content_immutable": true}', '{}', '{}')
on conflict (type) do nothing;

-- Rows of datasets live in tables of their own, each read by a role that reads nothing else.
create schema if not exists datasets;

create table interactive_datasets (
  node_id uuid primary key references nodes on delete cascade,
  table_name text not null unique,
  reader_role text not null unique
);

create table datasets.ventes_mensuelles (
  mois text primary key,
  montant numeric not null,
  commandes integer not null
);
insert into datasets.ventes_mensuelles (mois, montant, commandes) values
  ('2026-01', 18400, 14), ('2026-02', 21250, 17), ('2026-03', 19800, 15), ('2026-04', 24300, 19),
  ('2026-05', 26100, 21), ('2026-06', 23700, 18), ('2026-07', 15200, 11), ('2026-08', 9800, 7),
  ('2026-09', 27400, 22), ('2026-10', 29900, 24), ('2026-11', 31200, 25), ('2026-12', 34600, 27);

create role dataset_ventes_mensuelles nologin;
grant usage on schema datasets to dataset_ventes_mensuelles;
grant select on datasets.ventes_mensuelles to dataset_ventes_mensuelles;

insert into nodes (id, type, workspace, key, title, summary, content_json, created_at, updated_at) values
  ('10000000-0000-4000-8000-000000000090', 'dataset', 'atelier', 'ventes-mensuelles', 'Ventes mensuelles 2026',
   'Chiffre d’affaires et commandes par mois.',
   '{"data": {"rows": 12, "source_name": "ventes-2026.csv", "updated_by": "00000000-0000-4000-8000-000000000001"}, "origin": "import"}',
   now() - interval '20 days', now() - interval '2 days');
insert into interactive_datasets (node_id, table_name, reader_role) values
  ('10000000-0000-4000-8000-000000000090', 'ventes_mensuelles', 'dataset_ventes_mensuelles');

-- The form note: a visit report saved into the note's own data.
insert into nodes (id, type, workspace, key, title, summary, content_json, interactive_config, created_at, updated_at) values
  ('10000000-0000-4000-8000-000000000080', 'note', 'ventes', 'compte-rendu-visite', 'Compte rendu de visite',
   'Formulaire de compte rendu après une visite client.',
   '{"visite": {"titre": "", "ville": "Lyon", "suite": false, "notes": ""}}',
   jsonb_build_object(
     'policy', 'quickjs-dom-2',
     'kit', 'ferlow-1-echarts-6.1.0',
     'css', '.intro{margin:0 0 12px}',
     'body', $body$<section class="panel">
  <p class="intro">Notez la visite pendant qu’elle est fraîche.</p>
  <form id="visite" class="fields" data-saved-message="Enregistré.">
    <div class="field full"><label for="titre">Titre de la visite</label><input id="titre" name="titre" required></div>
    <div class="field"><label for="ville">Ville</label><div class="select-control"><select id="ville" name="ville"><option>Lyon</option><option>Villeurbanne</option><option>Annecy</option><option>Grenoble</option></select></div></div>
    <label class="check"><input id="suite" name="suite" type="checkbox"> Une suite est prévue</label>
    <div class="field full"><label for="notes">Notes</label><textarea id="notes" name="notes"></textarea></div>
    <div class="actions full"><button class="button primary">Enregistrer</button><p id="statut" class="status"></p></div>
  </form>
</section>$body$,
     'scripts', jsonb_build_array(
       $script$const form = document.getElementById('visite');
let version = null;
async function load() {
  const page = await kelvo.self.read();
  version = page.version;
  const visite = (page.data && page.data.visite) || {};
  form.elements.titre.value = visite.titre || '';
  form.elements.ville.value = visite.ville || 'Lyon';
  form.elements.suite.checked = visite.suite === true;
  form.elements.notes.value = visite.notes || '';
}$script$,
       $script$const saving = Ferlow.form(form, document.getElementById('statut'), { reload: load });
form.addEventListener('submit', () => {
  saving.save(async () => {
    const visite = {
      titre: form.elements.titre.value.trim(),
      ville: form.elements.ville.value,
      suite: form.elements.suite.checked,
      notes: form.elements.notes.value,
    };
    const saved = await kelvo.self.patch({ visite }, { ifVersion: version });
    version = saved.version;
  });
});
saving.loading();
load().then(() => saving.ready(), (error) => saving.setState('error', error.message));$script$
     )
   ),
   now() - interval '15 days', now() - interval '1 day');

-- The chart note: monthly sales read from the dataset it is linked to.
insert into nodes (id, type, workspace, key, title, summary, interactive_config, created_at, updated_at) values
  ('10000000-0000-4000-8000-000000000081', 'note', 'atelier', 'tableau-ventes', 'Tableau des ventes',
   'Les ventes de l’année, mois par mois.',
   jsonb_build_object(
     'policy', 'quickjs-dom-2',
     'kit', 'ferlow-1-echarts-6.1.0',
     'css', '',
     'body', $body$<section class="panel">
  <p class="metric-label">Chiffre d’affaires 2026</p>
  <p id="total" class="big-number">…</p>
  <div id="graphique" class="chart"></div>
  <p class="chart-caption">Source : Ventes mensuelles 2026.</p>
</section>$body$,
     'scripts', jsonb_build_array(
       $script$const DATASET = '10000000-0000-4000-8000-000000000090';
const chart = Ferlow.chart(document.getElementById('graphique'));
kelvo.nodes.query(DATASET, 'select mois, montant from ventes_mensuelles order by mois').then((answer) => {
  const rows = answer.rows;
  const total = rows.reduce((sum, row) => sum + Number(row.montant), 0);
  document.getElementById('total').textContent = new Intl.NumberFormat('fr-FR', { style: 'currency', currency: 'EUR', maximumFractionDigits: 0 }).format(total);
  chart.setOption({
    xAxis: { type: 'category', data: rows.map((row) => row.mois.slice(5)) },
    yAxis: { type: 'value' },
    tooltip: { trigger: 'axis' },
    series: [{ type: 'bar', name: 'Ventes', data: rows.map((row) => Number(row.montant)) }],
  });
});$script$
     )
   ),
   now() - interval '10 days', now() - interval '2 days');

insert into edges (source, target, kind, created_at) values
  ('10000000-0000-4000-8000-000000000081', '10000000-0000-4000-8000-000000000090', 'related_to', now() - interval '10 days'),
  ('10000000-0000-4000-8000-000000000080', '10000000-0000-4000-8000-000000000011', 'related_to', now() - interval '15 days');

-- A page's publication hash is the digest of what it runs.
update nodes
   set interactive_config = interactive_config || jsonb_build_object('code_hash', encode(sha256(convert_to(
         (interactive_config->>'body') || (interactive_config->>'css') || (interactive_config->'scripts')::text, 'utf8')), 'hex'))
 where key in ('compte-rendu-visite', 'tableau-ventes');

-- Calculators: the margin calculator is published, active and writes a pricing note.
update nodes set interactive_config = jsonb_build_object(
  'kind', 'calculator',
  'revision', 3,
  'published', true,
  'status', 'active',
  'source_version', 3,
  'draft_changed', false,
  'writes', true,
  'params_schema', $schema${
    "type": "object",
    "required": ["cout", "taux"],
    "properties": {
      "cout": {"type": "number", "title": "Coût de revient", "x-unit": "€", "minimum": 0, "description": "Matières et main-d’œuvre."},
      "taux": {"type": "string", "title": "Taux", "x-kind": "decimal", "x-unit": "%", "default": "35"},
      "gamme": {"type": "string", "title": "Gamme", "enum": ["standard", "sur_mesure", "prestige"], "x-enum-labels": {"standard": "Standard", "sur_mesure": "Sur mesure", "prestige": "Prestige"}},
      "pose": {"title": "Pose comprise", "anyOf": [{"type": "boolean"}, {"type": "null"}]},
      "devis": {"type": "string", "title": "Devis du fournisseur", "x-kind": "file"}
    }
  }$schema$::jsonb,
  'params', '{"cout": 420, "taux": "35", "gamme": "standard", "pose": null, "devis": null}'::jsonb,
  'choices_schema', $schema${
    "type": "object",
    "required": ["quantite"],
    "properties": {
      "quantite": {"type": "integer", "title": "Quantité", "minimum": 1, "default": 1},
      "client": {"type": "string", "title": "Client", "description": "Pour le titre de la note de prix."}
    }
  }$schema$::jsonb,
  'result_schema', $schema${
    "type": "object",
    "properties": {
      "prix_unitaire": {"type": "number", "title": "Prix unitaire", "x-unit": "€"},
      "prix_total": {"type": "number", "title": "Prix total", "x-unit": "€"},
      "marge": {"type": "number", "title": "Marge", "x-unit": "€", "description": "Prix total moins coût de revient."}
    }
  }$schema$::jsonb,
  'code', E'def calcul(params, choix):\n    taux = float(params["taux"]) / 100\n    majoration = {"standard": 1, "sur_mesure": 1.15, "prestige": 1.3}[params.get("gamme") or "standard"]\n    pose = 80 if params.get("pose") else 0\n    unitaire = round((params["cout"] * majoration + pose) * (1 + taux), 2)\n    total = round(unitaire * choix["quantite"], 2)\n    return {"prix_unitaire": unitaire, "prix_total": total, "marge": round(total - params["cout"] * choix["quantite"], 2)}\n'
), version = 3
 where key = 'calcul-marge';

insert into nodes (id, type, workspace, key, title, interactive_config, created_at, updated_at) values
  ('10000000-0000-4000-8000-000000000061', 'calculator', 'common', 'calcul-transport', 'Frais de transport',
   jsonb_build_object('kind', 'calculator', 'revision', 2, 'published', true, 'status', 'inactive', 'source_version', 2,
     'draft_changed', false, 'writes', false,
     'params_schema', '{"type": "object", "properties": {"tarif_km": {"type": "number", "title": "Tarif au kilomètre", "x-unit": "€"}}}'::jsonb,
     'params', '{"tarif_km": 1.2}'::jsonb,
     'choices_schema', '{"type": "object", "properties": {"distance": {"type": "number", "title": "Distance", "x-unit": "km"}}}'::jsonb,
     'result_schema', '{"type": "object", "properties": {"frais": {"type": "number", "title": "Frais", "x-unit": "€"}}}'::jsonb,
     'code', E'def calcul(params, choix):\n    return {"frais": params["tarif_km"] * choix["distance"]}\n'),
   now() - interval '60 days', now() - interval '30 days'),
  ('10000000-0000-4000-8000-000000000062', 'calculator', 'common', 'calcul-remise-brouillon', 'Remise fidélité (brouillon)',
   jsonb_build_object('kind', 'calculator', 'revision', 1, 'published', false, 'status', 'active', 'source_version', null,
     'draft_changed', true, 'writes', false,
     'params_schema', '{"type": "object", "properties": {}}'::jsonb, 'params', '{}'::jsonb,
     'choices_schema', '{"type": "object", "properties": {}}'::jsonb, 'result_schema', '{"type": "object", "properties": {}}'::jsonb,
     'code', null),
   now() - interval '3 days', now() - interval '3 days');

-- A run of the margin calculator whose changes wait to be applied.
insert into runs (id, session_id, started_at, finished_at, actor, status, via, capability, outcome, source_node_id, origin_node_id) values
  ('20000000-0000-4000-8000-000000000010', null, now() - interval '1 day', now() - interval '1 day' + interval '4 seconds',
   '00000000-0000-4000-8000-000000000001', 'completed', 'calculator', 'calculator.run',
   '{"proposed": 2, "proposed_changes": [
      {"operation": "create", "type": "note", "workspace": "ventes", "key": "prix-suspensions-bellecour", "title": "Prix des suspensions Bellecour",
       "content": "Prix unitaire : 647,01 €. Douze suspensions : 7 764,12 €.", "link": {"kind": "related_to", "target": "hotel-bellecour"}},
      {"operation": "update", "key": "hotel-bellecour", "changes": {"summary": "Prix des suspensions calculé : 7 764,12 €."}}
    ],
    "apply": {"types": ["note", "project"], "links": ["related_to"]},
    "summary": "Deux changements proposés pour le devis Bellecour."}',
   '10000000-0000-4000-8000-000000000060', '10000000-0000-4000-8000-000000000060');
