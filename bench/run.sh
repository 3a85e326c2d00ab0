#!/usr/bin/env bash
# usage: bench/run.sh [CROSS_BUILD] [NATIVE_BUILD] [CROSS64_BUILD]
#        (defaults build/win32, build/native, build/win64; `make bench`)
# Runs every benchmark in one go and prints one table: each measure, Calvix, the peer a script
# (or a C++ program) would use instead in the same run, the floor (the plain platform calls
# from C++), the ratios, and the goal with whether this run met it. Figures only: nothing here
# passes or fails on a time.
#
# With the 64-bit build present every row is measured for both DLLs in the same run, group by
# group, in one 64-bit prefix of the bench's own (CROSS_BUILD/bench-prefix64x) where both are
# registered, each by its own regsvr32: first the 32-bit DLL under WOW64 with the 32-bit programs
# and syswow64\cscript.exe, then the 64-bit DLL with the 64-bit programs and system32\cscript.exe,
# on the same printers, files and keys. The prefix is then not what differs between the two. A
# table for each DLL follows, then one that sets each 64-bit figure beside the 32-bit one with
# the ratio of their times (goal: the 64-bit DLL takes at most 1.10x the 32-bit one's time).
#
# Environment:
#   BENCH_ROWS=REGEX  only the groups whose name matches (an extended regular expression) run:
#                     dispatch snapshot spooler204 scale registry iniexport iniimport pattern
#                     ceiling files; e.g. BENCH_ROWS='dispatch|snapshot|files'
#   BENCH_QUICK=1     a shorter run: the spooler at scale with 1,000 and 2,400 printers only and
#                     3 processes each, the INI import without its 10,000 sections, and the
#                     FindFiles ceiling (a 32-bit row of some minutes) left out unless named
#                     in BENCH_ROWS
#   BENCH_ORDER=64    the 64-bit DLL first in each group (to see that the order is not what differs)
#   BENCH_BITS=32     the 32-bit DLL alone, in the 32-bit prefix (CROSS_BUILD/wineprefix)
set -uo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cross="$(realpath -m "${1:-$repo/build/win32}")"
native="$(realpath -m "${2:-$repo/build/native}")"
cross64="$(realpath -m "${3:-$repo/build/win64}")"
quick="${BENCH_QUICK:-}"
[ "$quick" != 0 ] || quick=""

dll64=""
if [ "${BENCH_BITS:-}" != 32 ] && [ -f "$cross64/src/server/Calvix.dll" ]; then
  dll64="$cross64/src/server/Calvix.dll"
  sides=(32 64)
  [ "${BENCH_ORDER:-}" != 64 ] || sides=(64 32)
  prefix="$cross/bench-prefix64x"
else
  [ "${BENCH_BITS:-}" = 32 ] || echo "bench: no 64-bit build in $cross64 (make cross64): the 32-bit rows alone" >&2
  sides=(32)
  prefix="$cross/wineprefix"
fi
# wine-prefix.sh up PREFIX: the prefix booted, its wineserver kept, both DLLs registered.
prefix_up() { "$repo/scripts/wine-prefix.sh" up "$1" "$cross/src/server/Calvix.dll" ${dll64:+"$dll64"}; }

prefix_up "$prefix" || exit 1
bench_printers=""
# The bench printers never stay behind in the tests' prefix, even when the run is interrupted.
trap '[ -z "$bench_printers" ] || "$repo/scripts/wine-run.sh" "$prefix" "$cross/bench/SpoolerBench.exe" remove >/dev/null
      "$repo/scripts/wine-prefix.sh" down "$prefix"; rm -rf "$work"' EXIT
work="$(mktemp -d)"
for bits in "${sides[@]}"; do : >"$work/rows.$bits"; : >"$work/keys.$bits"; done

# The DLL a row measures: its programs' build tree, its script host, its table.
side() {  # BITS
  bits="$1"
  if [ "$bits" = 64 ]; then
    bin="$cross64" cscript='C:\windows\system32\cscript.exe'
  else
    bin="$cross" cscript='cscript.exe'
    [ -z "$dll64" ] || cscript='C:\windows\syswow64\cscript.exe'
  fi
}
side 32
each_side() {  # COMMAND [ARGS...]: once for each DLL
  local s
  for s in "${sides[@]}"; do side "$s"; "$@"; done
}
wanted() { [[ "$1" =~ ${BENCH_ROWS:-.} ]]; }

# One table row: measure, Calvix, peer, floor, ratios, goal (tab-separated).
row() { printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "$5" "${6:--}" >>"$work/rows.$bits"; }
# One figure of the comparison of the two DLLs: a time (lower is better) or, with "rate", a
# number per second; with "alone", VALUE is the figure of a row the other DLL has no counterpart
# of, and UNIT says why.
key() {  # MEASURE VALUE UNIT [time|rate|alone]
  [ -n "$2" ] || return 0
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "${4:-time}" >>"$work/keys.$bits"
}
# "GOAL: met" or "GOAL: not met (RATIO)" for a ratio that must stay at or below LIMIT (at or above with ge).
goal() {  # TEXT RATIO LIMIT [ge]
  awk -v t="$1" -v r="$2" -v l="$3" -v d="${4:-le}" 'BEGIN {
    ok = (d == "ge") ? (r + 0 >= l + 0) : (r + 0 <= l + 0)
    printf "%s: %s (%.2f)", t, ok ? "met" : "NOT met", r }'
}
# Arithmetic and number formatting.
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
rate() { awk -v r="$1" 'BEGIN { if (r >= 1e6) printf "%.2fM/s", r / 1e6; else printf "%.0fk/s", r / 1e3 }'; }
field() { sed -n "s/.*[ ]$1=\([^ ]*\).*/\1/p" <<<"$2"; }

run_windows() {  # PROGRAM [ARGS...]: output without carriage returns
  "$repo/scripts/wine-run.sh" "$prefix" "$@"
}
run_script() {  # SCRIPT: the output of the side's cscript, without carriage returns
  (. "$repo/scripts/wine-env.sh" "$prefix"
   wine "$cscript" //nologo "$(winpath "$1")" >"$work/script.out" 2>&1 </dev/null
   tr -d '\r' <"$work/script.out")
}
progress() { echo "bench ($bits-bit DLL): $*" >&2; }

# --- Dispatch cost -----------------------------------------------------------------------------
bench_dispatch() {
  progress "dispatch cost (VBScript, native Invoke)"
  script="$(run_script "$repo/bench/Dispatch.vbs")"
  floor="$(run_windows "$bin/bench/DispatchFloor.exe")"
  s_plain="$(awk '$1 == "script" && $2 == "plain" { print $3 }' <<<"$script")"
  s_gated="$(awk '$1 == "script" && $2 == "gated" { print $3 }' <<<"$script")"
  s_dict="$(awk '$1 == "script" && $2 == "dictionary" { print $3 }' <<<"$script")"
  f_plain="$(awk '$1 == "floor" && $2 == "plain" { print $3 }' <<<"$floor")"
  v_plain="$(awk '$1 == "floor" && $2 == "plain" { print $4 }' <<<"$floor")"
  f_gated="$(awk '$1 == "floor" && $2 == "gated" { print $3 }' <<<"$floor")"
  v_gated="$(awk '$1 == "floor" && $2 == "gated" { print $4 }' <<<"$floor")"
  f_dict="$(awk '$1 == "floor" && $2 == "dictionary" { print $3 }' <<<"$floor")"
  if [ -n "$s_plain" ] && [ -n "$f_plain" ] && [ "$s_plain" != 0 ] && [ "$s_gated" != 0 ]; then
    row "VBScript reads a plain getter (OrvPrinterRead.PrinterName), calls/s" \
        "$(rate "$s_plain")" "Dictionary.Item $(rate "$s_dict")" \
        "C++ Invoke $(rate "$f_plain"), vtable $(rate "$v_plain")" \
        "Calvix/Dictionary speed $(calc %.2f "$s_plain / $s_dict"); C++ Invoke/VBScript $(calc %.1f "$f_plain / $s_plain")"
    row "VBScript reads a gated getter (OrvOperatingSystem.LangId), calls/s" \
        "$(rate "$s_gated")" "Dictionary.Item $(rate "$s_dict")" \
        "C++ Invoke $(rate "$f_gated"), vtable $(rate "$v_gated")" \
        "gated/plain time: VBScript $(calc %.2f "$s_plain / $s_gated"), C++ Invoke $(calc %.2f "$f_plain / $f_gated")"
    row "C++ Invoke of Scripting.Dictionary.Item, calls/s" "-" "$(rate "$f_dict")" "-" \
        "Calvix plain/Dictionary speed $(calc %.2f "$f_plain / $f_dict")"
    key "VBScript reads a plain getter (PrinterName)" "$s_plain" calls/s rate
    key "VBScript reads a gated getter (LangId)" "$s_gated" calls/s rate
    key "C++ Invoke of the plain getter" "$f_plain" calls/s rate
    key "C++ vtable call of the plain getter" "$v_plain" calls/s rate
    key "C++ Invoke of the gated getter" "$f_gated" calls/s rate
    key "  peer: VBScript reads Dictionary.Item" "$s_dict" calls/s rate
    key "  peer: C++ Invoke of Dictionary.Item" "$f_dict" calls/s rate
  else
    row "dispatch cost" "failed: ${script:-no output} ${floor:-}" "-" "-" "-"
  fi
}

# --- Spooler snapshot ----------------------------------------------------------------------------
bench_snapshot() {
  progress "spooler snapshot (VBScript GetSnapshot, WMI, plain spooler calls, 1,000 substituted printers)"
  script="$(run_script "$repo/bench/Snapshot.vbs")"
  floor="$(run_windows "$bin/bench/SpoolerFloor.exe")"
  calvix="$(grep '^calvix ' <<<"$script")"
  wmi="$(grep '^wmi ' <<<"$script")"
  floorline="$(grep '^floor ' <<<"$floor")"
  if [ -n "$calvix" ] && [ -n "$floorline" ]; then
    c_s="$(awk '{ print $2 }' <<<"$calvix")"
    f_s="$(awk '{ print $2 }' <<<"$floorline")"
    if [ -n "$wmi" ] && [ "$(awk '{ print $2 }' <<<"$wmi")" != unavailable ]; then
      w_s="$(awk '{ print $2 }' <<<"$wmi")"
      peer="WMI Win32_Printer query $(calc %.2f "$w_s * 1000") ms"
      peer_ratio="; WMI/Calvix $(calc %.2f "$w_s / $c_s")"
      learned="WMI: $(field printers "$wmi") printers, $(field jobs "$wmi") jobs (Win32_PrintJob), $(field drivers "$wmi") drivers (Win32_PrinterDriver)"
    else
      peer="WMI: ${wmi:-no answer}"
      peer_ratio=""
      learned="$peer"
    fi
    row "spooler snapshot from VBScript, real spooler, ms per snapshot" \
        "$(calc %.2f "$c_s * 1000") ms" "$peer" "plain spooler calls $(calc %.2f "$f_s * 1000") ms" \
        "Calvix/floor $(calc %.2f "$c_s / $f_s")$peer_ratio"
    key "VBScript GetSnapshot, real spooler" "$(calc %.3f "$c_s * 1000")" ms
    key "  floor: plain spooler calls" "$(calc %.3f "$f_s * 1000")" ms
    [ -z "${w_s:-}" ] || key "  peer: WMI Win32_Printer query" "$(calc %.3f "$w_s * 1000")" ms
    counts() {
      echo "$(field printers "$1") printers, $(field jobs "$1") jobs, $(field drivers "$1") drivers," \
           "$(field monitors "$1") monitors, $(field ports "$1") ports, $(field processors "$1") processors"
    }
    row "what a script learns from that spooler" "$(counts "$calvix")" "$learned" "$(counts "$floorline")" "-"
  else
    row "spooler snapshot" "failed: ${script:-no output}" "-" "${floor:-no output}" "-"
  fi
  fake="$(run_windows "$bin/src/spooler/tests/SpoolerSnapshotBenchmark.exe")"
  best="$(sed -n 's/.*snapshot \([0-9.]*\) ms, walk \([0-9.]*\) ms, \([0-9]*\) KiB.*/\1 \2 \3/p' <<<"$fake" | sort -n | head -n 1)"
  if [ -n "$best" ]; then
    read -r snap walk kib <<<"$best"
    row "C++ snapshot of 1,000 substituted printers with 5 jobs each (best of 5)" \
        "$snap ms build, $walk ms walk, $kib KiB held" "-" "-" "-"
    key "C++ snapshot of 1,000 substituted printers, build" "$snap" ms
    key "C++ snapshot of 1,000 substituted printers, walk" "$walk" ms
    key "C++ snapshot of 1,000 substituted printers, memory held" "$kib" KiB
  else
    row "C++ snapshot of 1,000 substituted printers" "failed: $fake" "-" "-" "-"
  fi
}

# --- Spooler with 204 printers: one call per enumeration kind, reading asynchronous snapshots ---------
bench_spooler204() {
  progress "spooler with 204 printers (GetSnapshot against the sizing-plus-call floor; async and sync reads)"
  floor="$(run_windows "$bin/bench/SpoolerFloor.exe" 3)"
  snap="$(run_windows "$bin/bench/SpoolerBench.exe" snapshot 3)"
  reads="$(run_windows "$bin/bench/SpoolerBench.exe" read 3)"
  f_s="$(awk '$1 == "floor" { print $2 }' <<<"$floor")"
  first="$(awk '$1 == "first" { print $2 }' <<<"$snap")"
  later="$(awk '$1 == "later" { print $2 }' <<<"$snap")"
  if [ -n "$f_s" ] && [ -n "$later" ]; then
    row "spooler snapshot, $(field printers "$floor") printers, ms (C++ caller through IDispatch)" \
        "GetSnapshot $(calc %.1f "$later * 1000") ms, first of the process $(calc %.1f "$first * 1000") ms" "-" \
        "sizing call + call per kind $(calc %.1f "$f_s * 1000") ms" \
        "Calvix/floor $(calc %.2f "$later / $f_s"), first $(calc %.2f "$first / $f_s")" \
        "$(goal "<= 0.6x floor" "$(calc %.4f "$(awk -v a="$first" -v b="$later" 'BEGIN { print (a > b) ? a : b }') / $f_s")" 0.6)"
    key "GetSnapshot, 204 printers, later in a process" "$(calc %.3f "$later * 1000")" ms
    key "GetSnapshot, 204 printers, first of a process" "$(calc %.3f "$first * 1000")" ms
    key "  floor: sizing call + call per kind, 204 printers" "$(calc %.3f "$f_s * 1000")" ms
  else
    row "spooler snapshot, 204 printers" "failed: ${snap:-no output}" "-" "${floor:-no output}" "-"
  fi
  r_sync="$(awk '$2 == "sync" { print $3 }' <<<"$reads")"
  r_async="$(awk '$2 == "async" { print $3 }' <<<"$reads")"
  r_free="$(awk '$2 == "async-free-threaded-sink" { print $3 }' <<<"$reads")"
  r_n="$(awk '$2 == "sync" { print $4 }' <<<"$reads")"
  # The free-threaded sink receives the root itself, as Windows gives it to every apartment of the
  # process. Wine hands a single-threaded sink (a script's) a proxy into the worker's apartment
  # instead: that figure is Wine's limit, not the server's, and has no goal.
  if [ -n "$r_sync" ] && [ -n "$r_free" ]; then
    row "reading an asynchronous snapshot from the caller's apartment, $r_n printers x 7 calls, ms" \
        "free-threaded sink (as Windows, every apartment) $(calc %.2f "$r_free * 1000") ms; single-threaded sink under Wine (a proxy: Wine's limit) ${r_async:+$(calc %.2f "$r_async * 1000") ms}" \
        "-" "synchronous $(calc %.2f "$r_sync * 1000") ms" \
        "free-threaded sink/sync $(calc %.2f "$r_free / $r_sync")${r_async:+, single-threaded sink under Wine/sync $(calc %.2f "$r_async / $r_sync")}" \
        "$(goal "async <= 2x sync" "$(calc %.4f "$r_free / $r_sync")" 2)"
    key "asynchronous snapshot read, free-threaded sink" "$(calc %.3f "$r_free * 1000")" ms
    key "synchronous snapshot read" "$(calc %.3f "$r_sync * 1000")" ms
  else
    row "reading an asynchronous snapshot" "failed: ${reads:-no output}" "-" "-" "-"
  fi
}

# --- Spooler at scale: a fresh process's first snapshot against the lean one-call floor ---------
# Every printer count has a prefix of its own, kept in the build tree from run to run, since Wine
# adds a printer in about 10 ms. A new one starts as a copy of the last smaller one, its system
# files shared through hard links and its registry its own, and gains the printers it lacks.
# With both DLLs the prefixes are 64-bit ones of their own (named ...-64x), shared by both.
run_in() {  # SECONDS PREFIX PROGRAM [ARGS...]
  timeout "$1" "$repo/scripts/wine-run.sh" "${@:2}"
}
scale_prefix() {  # COUNT [FROM]: the bench prefix with COUNT printers (4 test printers among them)
  local p="$cross/bench-spooler-$1${dll64:+-64x}" from="${2:-}" f
  if [ ! -f "$p/system.reg" ] && [ -n "$from" ] && [ -f "$from/system.reg" ]; then
    rm -rf "$p" && cp -al "$from" "$p" || return 1  # a copy left unfinished starts again
    for f in "$from"/*.reg; do cp --remove-destination "$f" "$p/" || return 1; done
  fi
  prefix_up "$p" >&2 || return 1
  run_in 300 "$p" "$cross/src/spooler/tests/AddTestPrinters.exe" >/dev/null || return 1
  run_in 900 "$p" "$cross/bench/SpoolerBench.exe" add $(($1 - 4)) >/dev/null || return 1
  echo "$p"
}
bench_scale() {
  local counts=(1000 2400 5000 20000) from="" count p
  [ -z "$quick" ] || counts=(1000 2400)
  progress "spooler at scale (a fresh process's first GetSnapshot against one call per kind; ${counts[0]} to ${counts[-1]} printers)"
  for count in "${counts[@]}"; do
    if ! p="$(scale_prefix "$count" "$from")"; then
      each_side row "spooler snapshot, fresh process, $count printers" "failed: no bench prefix with $count printers" "-" "-" "-"
      continue
    fi
    from="$p"
    each_side scale_measure "$count" "$p"
    "$repo/scripts/wine-prefix.sh" down "$p"
  done
}
scale_measure() {  # COUNT PREFIX
  local count="$1" p="$2"
  local measure="spooler snapshot, fresh process, $count printers, s (C++ caller through IDispatch)"
  progress "spooler at scale, $count printers"
  # Wine's spooler takes from one to several times as long for the same enumeration from one
  # moment to the next, and a process's first enumerations are slower than its later ones: the
  # floor is the lean pass first in a process of its own (the printers' size learnt by a lean
  # run before), the floor and the snapshot take turns, and each keeps its best.
  rounds=5; [ "$count" -le 5000 ] || rounds=3
  [ -z "$quick" ] || rounds=3
  warm="$(run_in 1800 "$p" "$bin/bench/SpoolerFloor.exe" lean 1)"
  needed="$(sed -n 's/.* needed=\([0-9]*\).*/\1/p' <<<"$warm")"
  floors="" firsts=""
  for round in $(seq "$rounds"); do
    floors="$floors$(run_in 600 "$p" "$bin/bench/SpoolerFloor.exe" fresh "${needed:-0}")"$'\n'
    firsts="$firsts$(run_in 600 "$p" "$bin/bench/SpoolerBench.exe" first | awk '$1 == "first" { print $2, $3 }')"$'\n'
  done
  # What the snapshot asked of the spooler, from Wine's own trace of its entry points (loading
  # the library enumerates the printers too, inside Wine, before the first snapshot).
  calls="$(CALVIX_WINEDEBUG=trace+winspool run_in 600 "$p" "$bin/bench/SpoolerBench.exe" first |
    grep -c 'trace:winspool:EnumPrintersA (')"
  read -r first listed <<<"$(grep . <<<"$firsts" | sort -n | head -n 1)"
  lean="$(awk '$1 == "fresh" { print $2 }' <<<"$floors" | sort -n | head -n 1)"
  floored="$(awk '$1 == "fresh" { print $3 }' <<<"$floors" | head -n 1)"
  sized="$(awk '$1 == "sized" { print $2 }' <<<"$warm")"
  later="$(awk '$1 == "lean" { print $2 }' <<<"$warm")"
  if [ -n "${first:-}" ] && [ -n "$lean" ] && [ -n "$sized" ]; then
    row "$measure" \
        "first GetSnapshot of a process $(calc %.3f "$first") s (best of $rounds processes), $listed printers, EnumPrintersA called $calls time(s)" \
        "sizing call + call per kind, later in a process $(calc %.3f "$sized") s" \
        "one call per kind, sizes known, first in a process $(calc %.3f "$lean") s (best of $rounds, ${floored#printers=} printers); later in a process $(calc %.3f "$later") s" \
        "first/floor $(calc %.2f "$first / $lean"); sized/later lean $(calc %.2f "$sized / $later")" \
        "$(goal "<= 1.05x floor" "$(calc %.4f "$first / $lean")" 1.05)"
    key "first GetSnapshot of a fresh process, $count printers" "$(calc %.4f "$first")" s
    key "  floor: one call per kind, first in a process, $count printers" "$(calc %.4f "$lean")" s
  else
    row "$measure" "failed: ${firsts:-no output}" "-" "${floors:-no output} ${warm:-}" "-"
  fi
}

# --- Registry search -----------------------------------------------------------------------------
bench_registry() {
  regbench="$bin/bench/RegUtilBench.exe"
  if [ -f "$regbench" ]; then
    progress "registry search (SearchSubKeysAndNames, reg.exe query /s, RegEnum walk)"
    out="$(run_windows "$regbench")"
    entries="$(grep '^entries:' <<<"$out")"
    times="$(grep '^best of' <<<"$out")"
    if [ -n "$times" ]; then
      t_floor="$(sed -n 's/.*floor \([0-9.]*\) s.*/\1/p' <<<"$times")"
      t_all="$(sed -n 's/.*search(all) \([0-9.]*\) s.*/\1/p' <<<"$times")"
      t_some="$(sed -n 's/.*search(pattern) \([0-9.]*\) s.*/\1/p' <<<"$times")"
      t_reg="$(sed -n 's/.*reg.exe \([0-9.]*\) s.*/\1/p' <<<"$times")"
      n_all="$(sed -n 's/.*search(all) \([0-9]*\).*/\1/p' <<<"$entries")"
      n_some="$(sed -n 's/.*search(pattern) \([0-9]*\).*/\1/p' <<<"$entries")"
      row "registry search, 20,000 keys + 60,000 values, s (C++ caller)" \
          "SearchSubKeysAndNames all $t_all s ($n_all found), ^M9\\d\$ $t_some s ($n_some found)" \
          "reg.exe query /s $t_reg s" "RegEnum walk $t_floor s" \
          "Calvix/floor $(calc %.2f "$t_all / $t_floor"); reg.exe/Calvix $(calc %.2f "$t_reg / $t_all")" \
          "$(goal "<= 1.05x floor" "$(calc %.4f "$t_all / $t_floor")" 1.05); $(goal ">= 2.5x faster than reg.exe" "$(calc %.4f "$t_reg / $t_all")" 2.5 ge)"
      key "registry search, every name (SearchSubKeysAndNames)" "$t_all" s
      key "registry search, ^M9\\d\$ (SearchSubKeysAndNames)" "$t_some" s
      key "  floor: RegEnum walk" "$t_floor" s
      key "  peer: reg.exe query /s" "$t_reg" s
      # Per key the search makes the floor's round trips (opened from its parent, as itself; no
      # length or identity query outside links) and one more, the key's last-write time read after
      # listing it, which tells a key another program changed meanwhile: what it spends beyond them
      # is its own work, shown by the same walk returning almost nothing.
      if awk -v a="$t_all" -v f="$t_floor" 'BEGIN { exit !(a / f > 1.05) }'; then
        row "what limits the registry search" \
            "all $t_all s ($n_all found), ^M9\\d\$ $t_some s ($n_some found)" "-" "RegEnum walk $t_floor s" \
            "Calvix/floor: all $(calc %.2f "$t_all / $t_floor"), ^M9\\d\$ $(calc %.2f "$t_some / $t_floor")" \
            "limit of <= 1.05x floor: the search makes the floor's registry calls per key and one more (the last-write time after each listing, without which a key changed meanwhile would be listed short); the walk that returns $n_some paths takes $(calc %.2f "$t_some / $t_floor")x the floor, so the rest is building and handing over $n_all paths, which the floor does not do"
      fi
    else
      row "registry search" "failed: $(tail -n 3 <<<"$out" | tr '\n' ' ')" "-" "-" "-"
    fi
  else
    row "registry search vs reg.exe query /s" "not built yet (RegUtilBench)" "-" "-" "-"
  fi
}

# --- INI export ----------------------------------------------------------------------------------
bench_iniexport() {
  progress "INI export (GetXmlFromIni against the plain profile calls, 10,000 and 100,000 sections)"
  out="$(run_windows "$bin/bench/IniExportBench.exe")"
  iniline="$(grep '^ini ' <<<"$out")"
  if [ -n "$iniline" ]; then
    read -r _ t_calvix t_floor t_fresh n_sections t_profile <<<"$iniline"
    row "INI export, $n_sections sections of 3 keys, s (C++ caller)" \
        "GetXmlFromIni (the XML document included): plain file, one pass $t_calvix s; one comment line, profile calls $t_profile s" \
        "plain calls with a new zero-filled file-sized buffer per section $t_fresh s" \
        "plain calls, one buffer kept for every section $t_floor s" \
        "Calvix/floor: one pass $(calc %.3f "$t_calvix / $t_floor"), profile calls $(calc %.2f "$t_profile / $t_floor"); fresh buffers/kept $(calc %.2f "$t_fresh / $t_floor")" \
        "$(goal "profile calls <= 1.1x floor" "$(calc %.4f "$t_profile / $t_floor")" 1.1)"
    key "INI export, $n_sections sections, GetXmlFromIni one pass" "$t_calvix" s
    key "INI export, $n_sections sections, GetXmlFromIni profile calls" "$t_profile" s
    key "  floor: plain profile calls, $n_sections sections" "$t_floor" s
  else
    row "INI export" "failed: $(tail -n 3 <<<"$out" | tr '\n' ' ')" "-" "-" "-"
  fi
  # Each contender in a process of its own, so that the peak memory it reports is its own.
  run_windows "$bin/bench/IniExportBench.exe" generate 100000 >/dev/null
  one_calvix="$(run_windows "$bin/bench/IniExportBench.exe" one calvix | grep '^ini-one ')"
  one_floor="$(run_windows "$bin/bench/IniExportBench.exe" one floor | grep '^ini-one ')"
  run_windows "$bin/bench/IniExportBench.exe" generate 100000 comment >/dev/null
  one_profile="$(run_windows "$bin/bench/IniExportBench.exe" one calvix | grep '^ini-one ')"
  run_windows "$bin/bench/IniExportBench.exe" remove >/dev/null
  if [ -n "$one_calvix" ] && [ -n "$one_floor" ] && [ -n "$one_profile" ]; then
    read -r _ _ c_s c_private c_set n_sections <<<"$one_calvix"
    read -r _ _ f_s f_private f_set _ <<<"$one_floor"
    read -r _ _ p_s p_private p_set _ <<<"$one_profile"
    mib() { calc %.0f "$1 / 1048576"; }
    row "INI export, $n_sections sections of 3 keys, s and peak memory (one run, a process each)" \
        "GetXmlFromIni: plain file, one pass $c_s s, peak working set $(mib "$c_set") MiB ($(mib "$c_private") MiB private); one comment line, profile calls $p_s s, $(mib "$p_set") MiB ($(mib "$p_private") MiB)" "-" \
        "plain calls, one buffer kept $f_s s, peak working set $(mib "$f_set") MiB ($(mib "$f_private") MiB private)" \
        "Calvix/floor: one pass $(calc %.3f "$c_s / $f_s"), profile calls $(calc %.2f "$p_s / $f_s")" \
        "$(goal "profile calls <= 1.1x floor" "$(calc %.4f "$p_s / $f_s")" 1.1)"
    key "INI export, $n_sections sections, GetXmlFromIni one pass" "$c_s" s
    key "INI export, $n_sections sections, GetXmlFromIni profile calls" "$p_s" s
    key "INI export, $n_sections sections, GetXmlFromIni peak working set" "$(mib "$c_set")" MiB
    key "  floor: plain profile calls, $n_sections sections" "$f_s" s
  else
    row "INI export, 100,000 sections" "failed: ${one_calvix:-no output}" "-" "${one_floor:-no output}" "-"
  fi
}

# --- INI import ----------------------------------------------------------------------------------
bench_iniimport() {
  progress "INI import (WriteIniFromXml against section and entry writes and FileSystemObject; some minutes)"
  import_row() {  # SECTIONS OUTPUT [GOAL]
    local c s e f
    c="$(awk '$2 == "calvix" { print $4 }' <<<"$2")"
    s="$(awk '$2 == "sections" { print $4 }' <<<"$2")"
    e="$(awk '$2 == "entries" { print $4 }' <<<"$2")"
    f="$(awk '$2 == "fso" { print $4 }' <<<"$2")"
    if [ -z "$c" ] || [ -z "$s" ] || [ -z "$f" ]; then
      row "INI import, $1 sections" "failed: $(tail -n 3 <<<"$2" | tr '\n' ' ')" "-" "-" "-"
      return
    fi
    local entries="" entries_ratio=""
    if [ -n "$e" ]; then
      entries="; one WritePrivateProfileStringA per entry $e s"
      entries_ratio="; entry writes/Calvix $(calc %.2f "$e / $c")"
    fi
    row "INI import, $1 sections of 5 entries into a new file, s (C++ caller)" \
        "WriteIniFromXml $c s" "FileSystemObject text write $f s" \
        "one WritePrivateProfileSectionA per section $s s$entries" \
        "Calvix/section writes $(calc %.2f "$c / $s"); Calvix/FileSystemObject $(calc %.0f "$c / $f")$entries_ratio" \
        "${3:+$(goal "<= 3x FileSystemObject" "$(calc %.4f "$c / $f")" 3)}"
    key "INI import, $1 sections, WriteIniFromXml" "$c" s
    key "  floor: one section write per section, $1 sections" "$s" s
  }
  small="$(run_windows "$bin/bench/IniImportBench.exe" 1000 calvix sections entries fso)"
  import_row 1,000 "$small"
  middle="$(run_windows "$bin/bench/IniImportBench.exe" 2000 calvix sections entries fso)"
  import_row 2,000 "$middle"
  [ -n "$quick" ] && return
  large="$(run_windows "$bin/bench/IniImportBench.exe" 10000 calvix sections fso)"
  import_row 10,000 "$large" goal
  c1="$(awk '$2 == "calvix" { print $4 }' <<<"$small")"
  c10="$(awk '$2 == "calvix" { print $4 }' <<<"$large")"
  s10="$(awk '$2 == "sections" { print $4 }' <<<"$large")"
  f10="$(awk '$2 == "fso" { print $4 }' <<<"$large")"
  if [ -n "$c1" ] && [ -n "$c10" ] && [ -n "$s10" ]; then
    # The import writes through the profile functions, each call of which rewrites the whole file,
    # and a call takes one section at most: n sections cost n rewrites of a growing file.
    row "what limits the INI import" "WriteIniFromXml 1,000: $c1 s, 10,000: $c10 s" "FileSystemObject $f10 s" \
        "one section write per section $s10 s" \
        "time grows as sections^$(awk -v a="$c1" -v b="$c10" 'BEGIN { printf "%.2f", log(b / a) / log(10) }')" \
        "limit of <= 3x FileSystemObject: the import writes through the profile functions (the file's format, its mapping to the registry and its caching are theirs), every profile write rewrites the whole file and takes one section at most, so 10,000 sections are 10,000 rewrites; the import takes $(calc %.2f "$c10 / $s10")x those section writes alone, the floor any import through the profile functions has"
  fi
}

# --- Pattern matcher (native) --------------------------------------------------------------------
bench_pattern() {
  if [ -x "$native/bench/PatternBench" ]; then
    progress "pattern matcher (NamePattern, std::regex, PCRE2)"
    out="$("$native/bench/PatternBench")"
    names="$(awk '$1 == "names" { print $2 }' <<<"$out")"
    while read -r _ label expression calvix backtracking standard pcre2 jit floor m_c m_s m_p m_f; do
      if [ "$pcre2" = "-1.0" ]; then p_text="PCRE2 not built"; p_ratio=""; else
        p_text="PCRE2 $pcre2 ns, PCRE2-JIT $jit ns"
        p_ratio=", PCRE2/Calvix $(calc %.2f "$pcre2 / $calvix"), PCRE2-JIT/Calvix $(calc %.2f "$jit / $calvix")"; fi
      matches="$m_c"; [ "$m_c" = "$m_s" ] || matches="$m_c (std::regex $m_s)"
      [ "$floor" = "-1.0" ] || [ "$m_c" = "$m_f" ] || matches="$matches (floor $m_f)"
      [ "$pcre2" = "-1.0" ] || [ "$m_p" = "$m_c" ] || matches="$matches (PCRE2 $m_p)"
      if [ "$floor" = "-1.0" ]; then f_text="no hand-written check"; f_ratio=""; else
        f_text="hand-written $floor ns"; f_ratio="; Calvix/floor $(calc %.1f "$calvix / $floor")"; fi
      row "pattern match, $label $expression, ns per name over $names names" \
          "NamePattern $calvix ns (backtracking alone $backtracking ns), $matches matches" \
          "std::regex $standard ns; $p_text" "$f_text" \
          "std::regex/Calvix $(calc %.2f "$standard / $calvix")$p_ratio$f_ratio"
    done < <(grep '^pattern ' <<<"$out")
    while read -r _ family engine ms result goal; do
      row "pattern catastrophe, $family, one name of 10,000 bytes" "NamePattern ($engine) $ms ms: $result" \
          "goal under $goal ms" "-" "-"
    done < <(grep '^catastrophe ' <<<"$out")
    key "pattern matcher (NamePattern)" "the rows above" "none: a native build of the matcher alone, no DLL" alone
  else
    row "pattern match vs std::regex and PCRE2" "not built yet (PatternBench: needs src/pattern/NamePattern.cpp)" "-" "-" "-"
  fi
}

# --- File search at scale: the result at the 32-bit ceiling, in the 64-bit prefix ------------------
bench_ceiling() {
  if [ -x "$repo/bench/find-files-scale.sh" ] && [ -f "$cross/bench/FindFilesScaleBench.exe" ]; then
    progress "file search at scale (FindFiles results of millions of 236-byte paths; some minutes)"
    # Lines: PROGRAM COUNT PATH_BYTES STATUS SECONDS LISTED PEAK_WS_MIB PEAK_PRIVATE_MIB RESULT_MIB.
    scale="$("$repo/bench/find-files-scale.sh" "$cross" 2000000 3500000 5000000 8000000 2>/dev/null)"
    for program in FindFilesScaleBench FindFilesScaleBenchLargeAddress; do
      kind="plain 32-bit"
      [ "$program" = FindFilesScaleBench ] || kind="large-address-aware 32-bit"
      best="$(awk -v p="$program" '$1 == p && $3 == 236 && $4 == "0x00000000" { print $2 }' <<<"$scale" | sort -n | tail -n 1)"
      ratio="$(awk -v p="$program" -v n="${best:-0}" '$1 == p && $2 == n && $3 == 236 { printf "%.4f", $7 / $9 }' <<<"$scale")"
      failed="$(awk -v p="$program" '$1 == p && $3 == 236 && $4 != "0x00000000" { printf "%s%s: %s after %s s, %s listed", sep, $2, $4, $5, $6; sep = "; " }' <<<"$scale")"
      row "FindFiles result at the ceiling, $kind, 236-byte paths" \
          "largest success ${best:-none} matches; peak working set/result ${ratio:-?}" "-" "-" \
          "failures: ${failed:-none in this run}" \
          "$(goal "peak <= 1.25x the result" "${ratio:-9}" 1.25)"
      key "FindFiles result at the ceiling, $kind, 236-byte paths" "largest success ${best:-none} matches" \
          "none: the 32-bit address space is the subject (a 64-bit process has no such ceiling)" alone
    done
  fi
}

# --- File search: last, its script stops the prefix's wineserver when it ends ----------------------
bench_files() {
  if [ -x "$repo/bench/find-files.sh" ] && [ -f "$bin/bench/FindFilesBench.exe" ]; then
    progress "file search (FindFiles, FileSystemObject walk, FindFirstFileA walk)"
    out="$("$repo/bench/find-files.sh" "$bin" "$prefix" "$cscript" 2>&1)"
    line() { grep -F "$1" <<<"$out" | head -n 1 | awk '{ print $(NF - 1), $NF }'; }
    read -r t_floor n_floor <<<"$(line "FindFirstFileA walk")"
    read -r t_all n_all <<<"$(line 'FindFiles(root, "", True)')"
    read -r t_text n_text <<<"$(line 'FindFiles(root, "\.txt$", True)')"
    read -r t_fso n_fso <<<"$(line "FileSystemObject recursive walk")"
    if [ -n "${t_all:-}" ] && [ -n "${t_floor:-}" ]; then
      row "file search, recursive, s" \
          "FindFiles all $t_all s ($n_all files), \\.txt\$ $t_text s ($n_text files)" \
          "FileSystemObject walk (VBScript) ${t_fso:-?} s (${n_fso:-?} files)" "FindFirstFileA walk $t_floor s ($n_floor files)" \
          "Calvix/floor $(calc %.2f "$t_all / $t_floor"); FileSystemObject/Calvix $(calc %.2f "${t_fso:-0} / $t_all")" \
          "$(goal "<= 0.5x floor" "$(calc %.4f "$t_all / $t_floor")" 0.5)"
      key "FindFiles, every name, recursive" "$t_all" s
      key "FindFiles, \\.txt\$, recursive" "$t_text" s
      key "  floor: FindFirstFileA walk" "$t_floor" s
      key "  peer: FileSystemObject walk (VBScript)" "${t_fso:-}" s
      threads() { awk -v p="$1" '$1 == p "threads" && $2 ~ /^[0-9]+$/ { printf "%s%s: %.3f s", sep, $2, $3; sep = ", " }' <<<"$out"; }
      one="$(awk '$1 == "threads" && $2 == 1 { print $3 }' <<<"$out")"
      best="$(awk '$1 == "threads" && $2 > 1 { print $3 }' <<<"$out" | sort -n | head -n 1)"
      machine="$(awk '$1 == "machine" { print $3 }' <<<"$out")"
      row "file search walk by listing threads (every name matches), s" "$(threads "")" "-" \
          "1 thread: the one-thread walk" "best/1 thread $(calc %.2f "$best / $one"); this machine uses $machine" "-"
      key "FindFiles walk, 1 listing thread" "$one" s
      key "FindFiles walk, best of more listing threads" "$best" s
      # The platform's own parallel listing: plain calls from threads of one process, and from
      # processes sharing one wineserver. Where threads flatten and processes do not, the listing
      # is serialised inside the process, below the search.
      p_one="$(awk '$1 == "platform-threads" && $2 == 1 { print $3 }' <<<"$out")"
      p_best="$(awk '$1 == "platform-threads" && $2 > 1 { print $3 }' <<<"$out" | sort -n | head -n 1)"
      q_one="$(awk '$1 == "platform-processes" && $2 == 1 { print $3 }' <<<"$out")"
      q_best="$(awk '$1 == "platform-processes" && $2 > 1 { print $3 }' <<<"$out" | sort -n | head -n 1)"
      if [ -n "$p_one" ] && [ -n "$p_best" ]; then
        row "plain FindFirstFileA/FindNextFileA listing of the tree, no Calvix code, s" \
            "threads of one process $(threads platform-)" \
            "the tree split between processes $(awk '$1 == "platform-processes" { printf "%s%s: %.3f s", sep, $2, $3; sep = ", " }' <<<"$out")" \
            "1 thread $p_one s" \
            "best threads/1 thread $(calc %.2f "$p_best / $p_one"); best processes/1 process $(calc %.2f "${q_best:-0} / ${q_one:-1}")" \
            "limit of <= 0.5x floor: the platform lists at best $(calc %.2f "$p_best / $t_floor")x the floor from threads of one process (Wine serialises directory listing within a process; processes on the same wineserver scale); FindFiles reaches $(calc %.2f "$best / $p_best")x that"
      fi
      two_one="$(awk '$1 == "two-cores" && $2 == "threads" && $3 == 1 { print $4 }' <<<"$out")"
      two_worst="$(awk '$1 == "two-cores" && $2 == "threads" && $3 > 1 { print $4 }' <<<"$out" | sort -n | tail -n 1)"
      two_machine="$(awk '$1 == "two-cores" && $2 == "machine" { print $4 }' <<<"$out")"
      if [ -n "$two_one" ]; then
        row "the same on 2 processors (taskset), s" \
            "$(awk '$1 == "two-cores" && $2 == "threads" { printf "%s%s: %.3f s", sep, $3, $4; sep = ", " }' <<<"$out")" "-" \
            "1 thread $two_one s" "slowest with more threads/1 thread $(calc %.2f "$two_worst / $two_one"); uses $two_machine" \
            "$(goal "never slower than 1 thread" "$(calc %.4f "$two_worst / $two_one")" 1)"
      fi
    else
      row "file search" "failed: $(tail -n 3 <<<"$out" | tr '\n' ' ')" "-" "-" "-"
    fi
  else
    row "file search vs FileSystemObject" "not built yet (bench/find-files.sh, FindFilesBench)" "-" "-" "-"
  fi
}

# --- The run: group by group, each DLL in turn on the same data ----------------------------------
if wanted dispatch; then each_side bench_dispatch; fi
if wanted snapshot; then
  run_windows "$cross/src/spooler/tests/AddTestPrinters.exe" >/dev/null
  each_side bench_snapshot
fi
if wanted spooler204; then
  bench_printers=yes
  run_windows "$cross/bench/SpoolerBench.exe" add 200 >/dev/null
  each_side bench_spooler204
  run_windows "$cross/bench/SpoolerBench.exe" remove >/dev/null && bench_printers=""
fi
if wanted scale; then bench_scale; fi
if wanted registry; then each_side bench_registry; fi
if wanted iniexport; then each_side bench_iniexport; fi
if wanted iniimport; then each_side bench_iniimport; fi
if wanted pattern; then side 32 && bench_pattern; fi
# The ceiling is the 32-bit address space's: it has no 64-bit run.
if wanted ceiling && { [ -z "$quick" ] || [ -n "${BENCH_ROWS:-}" ]; }; then side 32 && bench_ceiling; fi
# File search last: its script stops the prefix's wineserver when it ends.
if wanted files; then each_side bench_files; fi

# --- The tables ----------------------------------------------------------------------------------
table() {  # FILE HEADING|HEADING|...: the tab-separated rows of FILE under those headings
  awk -F '\t' -v headings="$2" '
    { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
    END {
      n = split(headings, head, "|")
      for (i = 1; i <= n; i++) if (length(head[i]) > width[i]) width[i] = length(head[i])
      line = "|"; rule = "|"
      for (i = 1; i <= n; i++) {
        line = line " " sprintf("%-" width[i] "s", head[i]) " |"
        dashes = sprintf("%" width[i] "s", ""); gsub(/ /, "-", dashes); rule = rule " " dashes " |"
      }
      print line; print rule
      for (r = 1; r <= NR; r++) {
        line = "|"
        for (i = 1; i <= n; i++) line = line " " sprintf("%-" width[i] "s", cell[r, i]) " |"
        print line
      }
    }' "$1"
}
goals() {  # ROWS [LABEL]
  awk -F '\t' -v l="${2:-}" '$6 ~ /met/ && $6 !~ /^limit of / { n = split($6, goals, "; "); for (i = 1; i <= n; i++) print "goal " l (goals[i] ~ /NOT met/ ? "NOT MET" : "met    ") "  " $1 ": " goals[i] }' "$1"
  awk -F '\t' -v l="${2:-}" '$6 ~ /^limit of / { print "limit measured " l " " $1 ": " substr($6, 10) }' "$1"
}
for bits in "${sides[@]}"; do
  echo
  [ ${#sides[@]} -eq 1 ] || echo "The $bits-bit DLL$([ "$bits" = 32 ] && echo " (under WOW64)"), in the 64-bit prefix $prefix:"
  table "$work/rows.$bits" "measure|Calvix|peer|floor|ratios|goal"
done
echo
for bits in "${sides[@]}"; do
  label=""; [ ${#sides[@]} -eq 1 ] || label="[$bits-bit] "
  goals "$work/rows.$bits" "$label"
done
[ ${#sides[@]} -eq 2 ] || exit 0

# Each figure of the 64-bit DLL beside the 32-bit one's, and the ratio of their times (for a
# rate, the inverse ratio of the rates). The goal is the DLL's: the floors' and peers' own ratios
# (the indented rows) show what the platform's 64-bit side costs by itself.
awk -F '\t' -v OFS='\t' '
  function shown(v, u, k) {
    if (k == "rate") return (v >= 1e6) ? sprintf("%.2fM/s", v / 1e6) : sprintf("%.0fk/s", v / 1e3)
    return v " " u
  }
  FILENAME == ARGV[1] { if (!($1 in v32)) order[++n] = $1; v32[$1] = $2; unit[$1] = $3; kind[$1] = $4; next }
  { if (!($1 in v32) && !($1 in v64)) { order[++n] = $1; unit[$1] = $3; kind[$1] = $4 }; v64[$1] = $2 }
  END {
    for (i = 1; i <= n; i++) {
      m = order[i]; k = kind[m]
      if (k == "alone") { print m, v32[m], unit[m], "-", "-"; continue }
      a = (m in v32) ? shown(v32[m], unit[m], k) : "no figure"
      b = (m in v64) ? shown(v64[m], unit[m], k) : "no figure"
      ratio = "-"; verdict = "-"
      if ((m in v32) && (m in v64) && v32[m] + 0 > 0 && v64[m] + 0 > 0) {
        r = (k == "rate") ? v32[m] / v64[m] : v64[m] / v32[m]
        ratio = sprintf("%.2f", r)
        if (unit[m] ~ /iB$/) verdict = "memory, no goal"
        else if (m !~ /^  /) verdict = (r <= 1.10) ? "met" : "NOT met"
      }
      print m, a, b, ratio, verdict
    }
  }' "$work/keys.32" "$work/keys.64" >"$work/compare"
echo
echo "The 64-bit DLL beside the 32-bit one (same prefix, same data, same run; goal: 64-bit/32-bit time <= 1.10):"
table "$work/compare" "measure|32-bit DLL (WOW64)|64-bit DLL|64-bit/32-bit time|goal <= 1.10"
echo
awk -F '\t' '$5 == "met" || $5 == "NOT met" { printf "64-bit %s  %s: %s (32-bit %s)\n", ($5 == "met") ? "met    " : "NOT MET", $1, $4, $2 }' "$work/compare"
