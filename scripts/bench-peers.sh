#!/usr/bin/env bash
# Times Tyx 27 side by side with the plug-ins people would pick instead, through
# our own render host (tyx27-render --bench --plugin), in three configurations:
#   plain delay      every section off, feedback 0.5   vs LSP Slapback Delay, 2 taps
#   plate only       reverb section alone, plate        vs Dragonfly Plate
#   every section on                                    vs LSP Artistic Delay (2 lines with
#                                                          feedback) + Dragonfly Plate in series
# Rounds are interleaved (every plug-in once per round), each run pinned to one
# core; the minimum over the rounds is reported with the ratio peer ÷ Tyx 27.
# The series pair is timed one plug-in at a time and the two times added.
#
# A tool, not a test: it asserts nothing and CI does not run it.
#
#   scripts/bench-peers.sh [--build DIR] [--seconds S] [--rounds N] [--cpu C] [--callgrind]
#
# --callgrind adds instructions per frame: each plug-in run under callgrind for
# two lengths, the difference divided by the difference in frames (so loading,
# pre-roll and the other fixed costs drop out).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
seconds=30
rounds=5
cpu=2
callgrind=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --callgrind) callgrind=1; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

render=$build/tools/tyx27-render
tyx=$build/Tyx27.so
[[ -x $render && -f $tyx ]] || { echo "build first: $render and $tyx are missing" >&2; exit 1; }

lsp=/usr/lib/vst/lsp-plugins
slap=$lsp/slap-delay-stereo.so
art=$lsp/art-delay-stereo.so
plate=/usr/lib/lxvst/DragonflyPlateReverb-vst.so
need=()
[[ -f $slap && -f $art ]] || need+=(lsp-plugins-vst)
[[ -f $plate ]] || need+=(dragonfly-reverb-vst)
if [[ ${#need[@]} -gt 0 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing peers; install them with: sudo apt-get install ${need[*]}" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# Tyx 27 parameters by index: 3/4 feedback, 13 Flt Mod, 16 Flt Res, 18 Vco Mod,
# 21 Drv Gain, 23 Flt Mode, 38 Rvb Type, 42..46 Flt/Drv/Mod/Vco/Rvb On.
sections_off="--param 42=0 --param 43=0 --param 44=0 --param 45=0 --param 46=0"
feedback="--param 3=0.5 --param 4=0.5"
declare -A args=(
  [tyx_plain]="--plugin $tyx $sections_off $feedback"
  [tyx_plate]="--plugin $tyx $sections_off --param 46=1 --param 38=1"
  [tyx_every]="--plugin $tyx $feedback --param 42=1 --param 23=0.5 --param 16=0.5 --param 43=1
               --param 21=0.5 --param 44=1 --param 18=0.75 --param 13=0.75 --param 45=1
               --param 46=1 --param 38=1"
  # Two taps in time mode, 300 and 450 ms, one to each side.
  [slap]="--plugin $slap --param dm0=0.4 --param dt0=0.3 --param pl0=0 --param pr0=0
          --param dm1=0.4 --param dt1=0.45 --param pl1=1 --param pr1=1"
  # Two lines of 384 and 512 ms, each with its feedback on at -5.6 dB.
  [art]="--plugin $art --param on0=1 --param dadd0=0.0015 --param fbe0=1 --param fbg0=0.93
         --param on1=1 --param dadd1=0.002 --param fbe1=1 --param fbg1=0.93"
  [plate]="--plugin $plate"
)
order=(tyx_plain slap tyx_plate plate tyx_every art)

declare -A best
for ((round = 1; round <= rounds; ++round)); do
  for name in "${order[@]}"; do
    # shellcheck disable=SC2086
    ns=$(taskset -c "$cpu" "$render" --bench "$seconds" ${args[$name]} |
      awk '/ns per stereo frame/ {print $5}')
    if [[ -z ${best[$name]:-} ]] || awk -v a="$ns" -v b="${best[$name]}" 'BEGIN {exit !(a < b)}'; then
      best[$name]=$ns
    fi
    echo "round $round: $name $ns ns/frame" >&2
  done
done
pair=$(awk -v a="${best[art]}" -v b="${best[plate]}" 'BEGIN {printf "%.2f", a + b}')

instructions() {  # args... → instructions per frame
  local short=2 long=6 dir out
  dir=$(mktemp -d)
  for s in $short $long; do
    # shellcheck disable=SC2086
    valgrind --tool=callgrind --callgrind-out-file="$dir/$s.out" "$render" --bench "$s" "$@" \
      >/dev/null 2>&1
  done
  out=$(for s in $short $long; do awk '/^summary:/ {print $2}' "$dir/$s.out"; done | paste -sd' ')
  rm -rf "$dir"
  awk -v ir="$out" -v d=$((long - short)) 'BEGIN {split(ir, v, " "); printf "%.0f", (v[2] - v[1]) / (d * 44100)}'
}

printf '\n%-18s %12s  %-40s %12s  %s\n' configuration "Tyx 27" peer "peer" "peer ÷ Tyx 27"
row() {  # label tyx peer-label peer
  printf '%-18s %12s  %-40s %12s  %.2f\n' "$1" "$2" "$3" "$4" \
    "$(awk -v p="$4" -v t="$2" 'BEGIN {print p / t}')"
}
row "plain delay" "${best[tyx_plain]}" "LSP Slapback Delay, 2 taps" "${best[slap]}"
row "plate only" "${best[tyx_plate]}" "Dragonfly Plate" "${best[plate]}"
row "every section on" "${best[tyx_every]}" "LSP Artistic Delay + Dragonfly Plate" "$pair"
echo "(ns per stereo frame, minimum of $rounds rounds of $seconds s, 44100 Hz, 512-frame blocks, cpu $cpu)"

if [[ $callgrind -eq 1 ]]; then
  command -v valgrind >/dev/null || { echo "valgrind is missing" >&2; exit 1; }
  declare -A ir
  for name in "${order[@]}"; do
    # shellcheck disable=SC2086
    ir[$name]=$(instructions ${args[$name]})
  done
  printf '\ninstructions per frame (callgrind)\n'
  printf '%-18s %10s %10s\n' configuration "Tyx 27" peer
  printf '%-18s %10s %10s\n' "plain delay" "${ir[tyx_plain]}" "${ir[slap]}"
  printf '%-18s %10s %10s\n' "plate only" "${ir[tyx_plate]}" "${ir[plate]}"
  printf '%-18s %10s %10s\n' "every section on" "${ir[tyx_every]}" "$((ir[art] + ir[plate]))"
fi
