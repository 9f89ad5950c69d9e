# Memory of a process tree, for the benchmarks: sourced by bench/startup and bench/closed-windows.

# descendants PID: PID and every process it started, directly or not.
descendants() {
  local all=" $1 " grew=1
  while ((grew)); do
    grew=0
    while read -r pid ppid; do
      if [[ $all == *" $ppid "* && $all != *" $pid "* ]]; then all+="$pid "; grew=1; fi
    done < <(ps -e -o pid=,ppid=)
  done
  echo $all
}

# kind PID: the program's name, with Chromium's --type= when it has one ("chromium renderer").
kind() {
  local args name type
  # Chromium's helpers rewrite their command line as one string with spaces.
  args=$(tr '\0' ' ' 2>/dev/null <"/proc/$1/cmdline") || return 0
  name=$(basename "${args%% *}")
  type=$(grep -o -- '--type=[^ ]*' <<<"$args" | head -1 || true)
  type=${type#--type=}
  echo "$name${type:+ $type}"
}

# memory_kib PID...: one line "KIND PSS USS" per process, in KiB.
memory_kib() {
  local pid
  for pid in "$@"; do
    awk -v kind="$(kind "$pid")" '/^Pss:/ { pss = $2 } /^Private_(Clean|Dirty):/ { uss += $2 }
      END { if (NR) printf "%s\t%d\t%d\n", kind, pss, uss }' "/proc/$pid/smaps_rollup" 2>/dev/null || true
  done
}

# memory_by_kind PID...: one line per kind of process, "KIND<TAB>PSS KiB<TAB>USS KiB<TAB>processes".
memory_by_kind() {
  memory_kib "$@" | awk -F'\t' '{ pss[$1] += $2; uss[$1] += $3; count[$1]++ }
    END { for (k in pss) printf "%s\t%d\t%d\t%d\n", k, pss[k], uss[k], count[k] }'
}
