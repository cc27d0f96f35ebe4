#!/usr/bin/env bash
# Renders a broad set of configurations through the plug-in, and compares two
# such sets sample for sample: the check that a change to the engine leaves
# every output bit-identical.
#
#   scripts/render-compare.sh render DIR [RENDER [PLUGIN]]
#       renders every configuration into DIR (float WAV files, so no clipping
#       hides a difference); RENDER defaults to build/tools/tyx27-render and
#       PLUGIN to the module beside it
#   scripts/render-compare.sh compare DIR_A DIR_B
#       compares the sample data (not the header: the PEAK chunk carries a
#       time stamp) of every file of DIR_A with DIR_B's; exit status 1 if any
#       differs or is missing
#
# A typical use: render into a folder outside the repository before a change,
# build the change, render into a second folder, compare the two.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
}

OFF=0.25  # step 0 of a switch
ON=0.75   # step 1
SECTIONS=("Flt On" "Drv On" "Mod On" "Vco On" "Rvb On")

# Float WAV files of the inputs the demo phrase does not cover: the benchmarks'
# noise (the same generator, at two levels and two rates) and a mono file.
make_inputs() {
  python3 - "$1" <<'EOF'
import struct, sys

def write_float_wav(path, rate, channels):
    frames = len(channels[0])
    data = bytearray()
    for i in range(frames):
        for ch in channels:
            data += struct.pack('<f', ch[i])
    fmt = struct.pack('<HHIIHH', 3, len(channels), rate, rate * 4 * len(channels),
                      4 * len(channels), 32)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + \
        b'data' + struct.pack('<I', len(data)) + bytes(data)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', len(body)) + body)

def to_float32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]

def noise(frames, level):
    state = 0x12345678
    left, right = [], []
    for _ in range(frames):
        for side in (left, right):
            state = (state * 1664525 + 1013904223) & 0xffffffff
            side.append(to_float32(level * ((state >> 8) / 8388608.0 - 1.0)))
    return left, right

folder = sys.argv[1]
seconds = 3
for rate in (44100, 96000):
    for name, level in (('noise', 0.5), ('subnormal', 1.0e-39)):
        write_float_wav(f'{folder}/{name}-{rate}.wav', rate, list(noise(seconds * rate, level)))
mono, _ = noise(2 * 44100, 0.3)
write_float_wav(f'{folder}/mono-44100.wav', 44100, [mono])
EOF
}

# One configuration per line: the output's name, then tyx27-render's options
# (@noise-44100 and the like name an input made by make_inputs).
configurations() {
  local p
  for p in $(seq 0 60); do echo "preset-$p --preset $p"; done
  for p in 0 20 27 30 45 58; do echo "rate96k-preset-$p --rate 96000 --preset $p"; done
  for p in 0 20 27 30 52; do echo "block37-preset-$p --block 37 --preset $p"; done
  for p in 1 18 22 31 49; do echo "tempo93-preset-$p --tempo 93 --preset $p"; done
  # Every combination of the five section switches, on a preset with the plate
  # on the output and the filter in the loop (also with modulation depths, so
  # that the modulation changes what is heard), one with the spring on the wet
  # signal and the filter there, and one with the filter at the input.
  local base mask bit args
  for base in "preset-30|--preset 30" \
    "preset-30-modulated|--preset 30 --param 'Flt Mod=0.8' --param 'Vco Mod=0.3'" \
    "preset-44|--preset 44" "preset-46|--preset 46"; do
    for mask in $(seq 0 31); do
      args=""
      for bit in 0 1 2 3 4; do
        args+=" --param '${SECTIONS[$bit]}=$(((mask >> bit) & 1 ? 1 : 0))'"
      done
      echo "sections-$mask-${base%%|*} ${base#*|}$args"
    done
  done
  # The benchmarks' configurations, on their noise, at both rates.
  local off="--param 'Vco On=$OFF' --param 'Mod On=$OFF' --param 'Flt On=$OFF'"
  off+=" --param 'Drv On=$OFF' --param 'Rvb On=$OFF'"
  local filter="--param 'Flt On=$ON' --param 'Flt Mode=0.5' --param 'Flt Res=0.5'"
  local drive="--param 'Drv On=$ON' --param 'Drv Gain=0.5'"
  local modulation="--param 'Mod On=$ON' --param 'Vco Mod=0.75' --param 'Flt Mod=0.75'"
  local spring="--param 'Rvb On=$ON' --param 'Rvb Type=$OFF' --param 'Rvb Amt=0.5'"
  local plate="--param 'Rvb On=$ON' --param 'Rvb Type=$ON' --param 'Rvb Amt=0.5'"
  local rate1="--param 'Vco On=$ON' --param 'Vco Manual=0.5' --param 'Vco Mod=0.5'"
  local rate8="--param 'Vco On=$ON' --param 'Vco Manual=1' --param 'Vco Mod=0'"
  rate8+=" --param 'Mod On=$ON' --param 'Mod Source=0' --param 'Mod LfoWave=0.3'"
  rate8+=" --param 'Mod LfoRate=0' --param 'Mod LfoOffset=1' --param 'Mod LfoMode=$OFF'"
  local rate
  for rate in 44100 96000; do
    echo "bench-default-$rate @noise-$rate"
    echo "bench-default-subnormal-$rate @subnormal-$rate"
    echo "bench-plain-$rate $off @noise-$rate"
    echo "bench-plain-feedback-$rate $off --param 'DlyL Fb=0.5' --param 'DlyR Fb=0.5' @noise-$rate"
    echo "bench-vco-rate1-$rate $off $rate1 @noise-$rate"
    echo "bench-vco-rate8-$rate $off $rate8 @noise-$rate"
    echo "bench-every-section-$rate $filter $drive $modulation $plate --param 'Vco On=$ON' @noise-$rate"
    echo "bench-filter-$rate $off $filter @noise-$rate"
    echo "bench-drive-$rate $off $drive @noise-$rate"
    echo "bench-modulation-$rate $off $modulation @noise-$rate"
    echo "bench-spring-$rate $off $spring @noise-$rate"
    echo "bench-plate-$rate $off $plate @noise-$rate"
  done
  # Controller moves while the plug-in runs: the mix, the cutoff under a
  # filter in the loop, the section switches and the reverb type.
  echo "cc-mix --cc 21=127@2.0"
  echo "cc-cutoff --preset 2 --cc 46=10@1.0 --cc 46=120@3.0"
  echo "cc-switches --preset 20 --cc 90=0@1.5 --cc 105=0@2.5 --cc 104=0@3.5 --cc 90=127@4.5"
  echo "cc-reverb-type --preset 29 --cc 86=0@2.0"
  echo "cc-bypass --preset 44 --cc 89=127@1.0 --cc 89=0@2.5"
  # Long tails, bypass, mono input, a pre-roll.
  echo "tail-preset-30 --preset 30 --tail 20"
  echo "tail-preset-29 --preset 29 --tail 12"
  echo "tail-preset-32 --preset 32 --tail 8"
  echo "bypass-preset-20 --preset 20 --param 'Main Bypass=1'"
  echo "bypass-preset-0 --param 'Main Bypass=1' @noise-44100"
  echo "mono-preset-20 --preset 20 @mono-44100"
  echo "preroll-preset-2 --preroll 2 --block 1024 --preset 2"
  # 8 kHz with times of a few milliseconds, with and without the clock.
  local short="--param 'DlyL Range=0.17' --param 'DlyR Range=0.17'"
  short+=" --param 'DlyL Time=0.05' --param 'DlyR Time=0.12'"
  short+=" --param 'DlyL Fb=0.6' --param 'DlyR Fb=0.6'"
  echo "rate8k-short-plain --rate 8000 $short --param 'Vco On=$OFF'"
  echo "rate8k-short-vco --rate 8000 $short"
  echo "rate8k-short-preset-20 --rate 8000 --preset 20 $short"
  echo "rate8k-short-preset-40 --rate 8000 --preset 40 $short"
}

# The controller numbers above are the default assignment; it is checked
# here, so a changed assignment cannot make the renders quietly test something
# else. A parameter's controller is stored as (number + 0.5)/129.
check_controllers() {
  local render=$1 plugin=$2 pair number name
  for pair in "21:Main Mix" "46:Flt Cutoff" "90:Flt On" "104:Vco On" "105:Rvb On" \
    "86:Rvb Type" "89:Main Bypass"; do
    number=${pair%%:*}
    name=${pair#*:}
    if ! "$render" --plugin "$plugin" --list-params | awk -F'\t' -v name="CC# $name" \
      -v number="$number" '$2 == name && int($5 * 129) == number {found = 1} END {exit !found}'; then
      echo "controller $number does not move $name" >&2
      exit 1
    fi
  done
}

render_all() {
  local dir=$1 render=${2:-build/tools/tyx27-render}
  local plugin=${3:-$(dirname "$render")/../Tyx27.so}
  [[ -x "$render" ]] || { echo "no render tool at $render" >&2; exit 1; }
  [[ -f "$plugin" ]] || plugin=$(dirname "$render")/Tyx27.so
  [[ -f "$plugin" ]] || { echo "no plug-in beside $render; name one" >&2; exit 1; }
  mkdir -p "$dir"
  # Global: the trap runs after this function has returned.
  inputs=$(mktemp -d)
  trap 'rm -rf "$inputs"' EXIT
  make_inputs "$inputs"
  check_controllers "$render" "$plugin"
  local list="$inputs/configurations"
  configurations >"$list"
  export RENDER=$render PLUGIN=$plugin INPUTS=$inputs OUT=$dir
  # One render per line; eval keeps the quoted parameter names together.
  xargs -P 6 -d '\n' -n 1 bash -c '
    set -euo pipefail
    eval "set -- $1"
    name=$1; shift
    args=(); input=()
    for a in "$@"; do
      if [[ $a == @* ]]; then input=("$INPUTS/${a#@}.wav"); else args+=("$a"); fi
    done
    if ! "$RENDER" --plugin "$PLUGIN" --format float "${args[@]}" "${input[@]}" \
        "$OUT/$name.wav" >"$OUT/$name.log" 2>&1; then
      echo "render failed: $name" >&2; cat "$OUT/$name.log" >&2; exit 255
    fi' _ <"$list"
  echo "rendered $(wc -l <"$list") configurations into $dir"
}

compare_all() {
  python3 - "$1" "$2" <<'EOF'
import os, struct, sys

def chunks(path):
    data = open(path, 'rb').read()
    if data[:4] != b'RIFF' or data[8:12] != b'WAVE':
        raise SystemExit(f'{path}: not a WAV file')
    found, i = {}, 12
    while i + 8 <= len(data):
        cid, size = data[i:i + 4], struct.unpack('<I', data[i + 4:i + 8])[0]
        found[cid] = data[i + 8:i + 8 + size]
        i += 8 + size + (size & 1)
    return found

a_dir, b_dir = sys.argv[1], sys.argv[2]
names = sorted(n for n in os.listdir(a_dir) if n.endswith('.wav'))
if not names:
    raise SystemExit(f'no renders in {a_dir}')
differing = 0
for name in names:
    b_path = os.path.join(b_dir, name)
    if not os.path.exists(b_path):
        print(f'MISSING  {name}')
        differing += 1
        continue
    a, b = chunks(os.path.join(a_dir, name)), chunks(b_path)
    if a.get(b'fmt ') != b.get(b'fmt '):
        print(f'FORMAT   {name}')
        differing += 1
        continue
    da, db = a.get(b'data', b''), b.get(b'data', b'')
    if da == db:
        continue
    differing += 1
    fa = struct.unpack(f'<{len(da) // 4}f', da)
    fb = struct.unpack(f'<{len(db) // 4}f', db)
    diffs = [i for i in range(min(len(fa), len(fb))) if struct.pack('<f', fa[i]) != struct.pack('<f', fb[i])]
    worst = max((abs(fa[i] - fb[i]) for i in diffs), default=0.0)
    first = f'first at value {diffs[0]}' if diffs else 'lengths differ'
    print(f'DIFFERS  {name}: {len(diffs)} of {len(fa)} values, {first}, largest difference {worst:.3g}'
          + ('' if len(fa) == len(fb) else f', {len(fa)} against {len(fb)} values'))
extra = sorted(set(n for n in os.listdir(b_dir) if n.endswith('.wav')) - set(names))
for name in extra:
    print(f'EXTRA    {name}')
print(f'{len(names)} configurations compared: {len(names) - differing} identical, {differing} differ'
      + (f', {len(extra)} only in {b_dir}' if extra else ''))
sys.exit(1 if differing or extra else 0)
EOF
}

case "${1:-}" in
  render) [[ $# -ge 2 ]] || usage; render_all "${@:2}" ;;
  compare) [[ $# -eq 3 ]] || usage; compare_all "$2" "$3" ;;
  *) usage ;;
esac
