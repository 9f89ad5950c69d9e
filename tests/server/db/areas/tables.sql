-- Table documents: the rows of a saved query (one type, filters, sort), edge kinds read backwards, a task table
-- and a contact table.

alter table edge_kinds add column if not exists inverse_label text;
update edge_kinds set inverse_label = v.inverse_label
  from (values ('related_to', 'Lié à'), ('part_of', 'Comprend'), ('depends_on', 'Bloque'), ('mentions', 'Mentionné par'), ('context', 'A pour contexte')) v(kind, inverse_label)
 where edge_kinds.kind = v.kind;

-- A filter's text value inside an ilike pattern matches itself only.
create function table_like(value text) returns text language sql immutable as $$
  select replace(replace(replace(value, '\', '\\'), '%', '\%'), '_', '\_')
$$;

-- The value of a row's field as JSON: node columns, properties, dates.
create function table_field_value(n nodes, field text) returns jsonb language sql stable as $$
  select case
    when field in ('title', 'kind', 'status', 'workspace', 'summary') then to_jsonb(n) -> field
    when field in ('created_at', 'updated_at') then to_jsonb(((to_jsonb(n) ->> field)::timestamptz)::date)
    when field = 'planned_at' then case when n.planned_at ~ '^\d{4}-\d{2}-\d{2}' then to_jsonb(left(n.planned_at, 10)::date) end
    when field like 'properties.%' then n.properties -> substr(field, 12)
    else null end
$$;

create function table_is_empty(value jsonb) returns boolean language sql immutable as $$
  select value is null or value = 'null'::jsonb or value = '""'::jsonb or value = '[]'::jsonb
$$;

-- Documents of a type linked to the row, either way, over live edges and through the reader's own access.
create function table_linked(n nodes, linked_type text) returns bigint language sql stable as $$
  select count(*) from edges e join nodes o on o.id = case when e.source = n.id then e.target else e.source end
   where (e.source = n.id or e.target = n.id) and not e.archived and not o.archived and o.type = linked_type
$$;

create function table_filter_holds(n nodes, f jsonb) returns boolean language plpgsql stable as $$
declare
  field text := f ->> 'field';
  op text := f ->> 'op';
  v jsonb := f -> 'value';
  x jsonb;
  d date;
begin
  if field is null or op is null then
    raise exception 'table filter without field or operator: %', f using errcode = '22023';
  end if;
  if field = 'links' then
    if op <> 'with' then raise exception 'unknown operator % on links', op using errcode = '22023'; end if;
    return exists (select 1 from edges e join nodes o on o.id = case when e.source = n.id then e.target else e.source end
                    where (e.source = n.id or e.target = n.id) and not e.archived and o.key = v #>> '{}');
  end if;
  if field like 'links.%' then
    if op = 'some' then return table_linked(n, substr(field, 7)) > 0; end if;
    if op = 'none' then return table_linked(n, substr(field, 7)) = 0; end if;
    raise exception 'unknown operator % on %', op, field using errcode = '22023';
  end if;
  if field not in ('title', 'kind', 'status', 'workspace', 'summary', 'created_at', 'updated_at', 'planned_at') and field not like 'properties.%' then
    raise exception 'unknown table field %', field using errcode = '22023';
  end if;
  x := table_field_value(n, field);
  case op
    when 'is_set' then return not table_is_empty(x);
    when 'is_empty' then return table_is_empty(x);
    when 'in' then return x #>> '{}' in (select jsonb_array_elements_text(v));
    when 'contains' then
      if jsonb_typeof(x) = 'array' then
        return exists (select 1 from jsonb_array_elements_text(x) item where item ilike '%' || table_like(v #>> '{}') || '%');
      end if;
      return coalesce(x #>> '{}' ilike '%' || table_like(v #>> '{}') || '%', false);
    when 'not_contains' then return not coalesce(x #>> '{}' ilike '%' || table_like(v #>> '{}') || '%', false);
    when 'is' then return coalesce(lower(x #>> '{}') = lower(v #>> '{}'), false);
    when 'starts' then return coalesce(x #>> '{}' ilike table_like(v #>> '{}') || '%', false);
    when 'has' then return jsonb_typeof(x) = 'array' and x @> jsonb_build_array(v);
    when 'is_true' then return x = 'true'::jsonb;
    when 'is_false' then return x is distinct from 'true'::jsonb;
    when 'eq', 'ne', 'lt', 'gt' then
      if jsonb_typeof(v) <> 'number' then raise exception 'operator % needs a number', op using errcode = '22023'; end if;
      if jsonb_typeof(x) is distinct from 'number' then return false; end if;
      return case op when 'eq' then x::numeric = v::numeric when 'ne' then x::numeric <> v::numeric
                     when 'lt' then x::numeric < v::numeric else x::numeric > v::numeric end;
    when 'between' then
      if jsonb_typeof(v -> 0) = 'number' and jsonb_typeof(v -> 1) = 'number' then
        return jsonb_typeof(x) = 'number' and x::numeric between (v -> 0)::numeric and (v -> 1)::numeric;
      end if;
      d := case when x #>> '{}' ~ '^\d{4}-\d{2}-\d{2}' then left(x #>> '{}', 10)::date end;
      return d between (v ->> 0)::date and (v ->> 1)::date;
    else
      d := case when x #>> '{}' ~ '^\d{4}-\d{2}-\d{2}' then left(x #>> '{}', 10)::date end;
      case op
        when 'before' then return coalesce(d < (v #>> '{}')::date, false);
        when 'after' then return coalesce(d > (v #>> '{}')::date, false);
        when 'last_days' then return coalesce(d between current_date - (v #>> '{}')::integer and current_date, false);
        when 'next_days' then return coalesce(d between current_date and current_date + (v #>> '{}')::integer, false);
        when 'past' then return coalesce(d < current_date, false);
        when 'future' then return coalesce(d > current_date, false);
        else raise exception 'unknown table operator %', op using errcode = '22023';
      end case;
  end case;
end $$;

-- Where a row falls in a sort: statuses and kinds by the type's order, numbers as numbers, the rest as text.
create function table_sort_number(n nodes, field text) returns numeric language sql stable as $$
  select case
    when field in ('status', 'kind') then
      (select (t.properties_schema -> (case field when 'status' then 'statuses' else 'kinds' end) -> (to_jsonb(n) ->> field) ->> 'order')::numeric
         from node_types t where t.type = n.type)
    when field like 'links.%' then table_linked(n, substr(field, 7))
    when field like 'properties.%' and jsonb_typeof(n.properties -> substr(field, 12)) = 'number' then (n.properties -> substr(field, 12))::numeric
    end
$$;

create function table_sort_text(n nodes, field text) returns text language sql stable as $$
  select case
    when field in ('created_at', 'updated_at') then to_char((to_jsonb(n) ->> field)::timestamptz at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US')
    when field = 'planned_at' then n.planned_at
    else lower(table_field_value(n, field) #>> '{}') end
$$;

-- The rows of a table's query: one type, every filter, one sort, a page; `total` counts every matching row.
drop function if exists table_rows(jsonb, integer, integer);
create function table_rows(config jsonb, row_limit integer default 50, row_offset integer default 0)
returns setof jsonb language plpgsql stable as $$
declare
  source text := config ->> 'source_type';
  filters jsonb := coalesce(config -> 'filters', '[]'::jsonb);
  sort_field text := coalesce(config #>> '{sort,field}', 'updated_at');
  descending boolean := coalesce(config #>> '{sort,dir}', 'desc') = 'desc';
begin
  if source is null or source = '' then
    raise exception 'table query without source_type' using errcode = '22023';
  end if;
  if jsonb_typeof(filters) <> 'array' then
    raise exception 'table filters must be a list' using errcode = '22023';
  end if;
  return query
    with matching as (
      select n.*, table_sort_number(n, sort_field) as sort_number, table_sort_text(n, sort_field) as sort_text
        from nodes n
       where not n.archived and n.type = source
         -- a filter that cannot decide (a missing value) leaves the row out
         and not exists (select 1 from jsonb_array_elements(filters) f where not coalesce(table_filter_holds(n, f), false))
    )
    select (to_jsonb(m) - 'content' - 'content_json' - 'content_html' - 'interactive_config' - 'sort_number' - 'sort_text')
           || jsonb_build_object('total', count(*) over ())
      from matching m
     order by case when descending then null else m.sort_number end asc nulls last,
              case when descending then m.sort_number end desc nulls last,
              case when descending then null else m.sort_text end asc nulls last,
              case when descending then m.sort_text end desc nulls last,
              m.id
     limit greatest(coalesce(row_limit, 50), 0) offset greatest(coalesce(row_offset, 0), 0);
end $$;

-- A table of the workshop's tasks by status, and one of every contact (more than 30 pages of 50).
insert into nodes (id, type, workspace, key, title, content_json, created_at, updated_at) values
  ('7ab1e000-0000-4000-8000-000000000001', 'table', 'atelier', 'taches-atelier', 'Tâches de l’atelier',
   '{"source_type": "task", "filters": [], "columns": ["title", "status", "planned_at"], "sort": {"field": "planned_at", "dir": "asc"}}',
   now() - interval '5 days', now() - interval '5 days'),
  ('7ab1e000-0000-4000-8000-000000000002', 'table', 'atelier', 'tous-les-contacts', 'Tous les contacts',
   '{"source_type": "contact", "filters": [], "columns": ["title", "kind", "workspace", "updated_at"], "sort": {"field": "title", "dir": "asc"}}',
   now() - interval '4 days', now() - interval '4 days');
