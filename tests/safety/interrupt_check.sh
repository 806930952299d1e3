#!/usr/bin/env bash
# Ctrl-C in the middle of a long module call: an Octave session reading its
# statements from a file gets SIGINT while capsulegap, slabgap, modelsnap
# envelopescan and envelopedist each run a long call; each call must end within half a
# second of the signal, leave no output variable, and the session must go
# on (a small call afterwards gives its right result).
#   interrupt_check.sh MODULE_DIR short|long
# short: calls of a second or more on one CPU (the session runs on a single
# CPU with three threads, so that modest inputs make long calls, and the
# workers share it with the calling thread). long: 10^8 points and a
# 20000 x 20000 image, on two threads (on every CPU these calls end too
# soon to be interrupted half a second before their end). Skipped (with a
# message, passing) where memory is short.
set -uo pipefail
module_dir="$1" size="${2:-short}"
octave="${OCTAVE:-octave-cli}"
limit=0.5   # seconds from the signal to the end of the call
delay=0.3   # seconds from entering a call to the signal

# sizes: points of capsulegap, slabgap and modelsnap, the side of
# envelopescan's image and of envelopedist's volume
capsule_points=60000000
slab_points=16000000
model_points=4000000
side=7000
volume=400
threads=3
pin=(taskset -c "$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')")
if [ "$size" = long ]; then
  capsule_points=100000000 slab_points=100000000 model_points=30000000 side=20000 volume=600 threads=2 pin=() delay=0.1
fi
# Peak: the largest of the three calls' inputs and outputs, plus a margin.
needed=$(( (capsule_points * 32 > side * side * 24 ? capsule_points * 32 : side * side * 24) * 11 / 10 ))
available=$(( $(awk '/^MemAvailable:/ {print $2}' /proc/meminfo) * 1024 ))
if [ "$available" -lt "$needed" ]; then
  echo "skipped: needs $(( needed >> 20 )) MiB of available memory, $(( available >> 20 )) MiB available"
  echo "interrupt check done"
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null' EXIT
script="$work/session.m" output="$work/output.txt"

# One long call of MODULE with its inputs built first; the time stamps
# say when it was entered and when it ended (unwind_protect_cleanup runs
# on an interrupt too), and whether it ran to its end.
call() {
  local module="$1" setup="$2" expression="$3" cleanup="$4"
  cat >> "$script" <<EOF
$setup
printf ("calling $module %.6f\n", time ()); fflush (stdout);
unwind_protect
  out = $expression;
  printf ("finished $module %.6f\n", time ()); fflush (stdout);
unwind_protect_cleanup
  printf ("ended $module %.6f\n", time ()); fflush (stdout);
end_unwind_protect
printf ("output $module %d\n", exist ("out", "var")); fflush (stdout);
clear out $cleanup
EOF
}
{
  echo "addpath ('$module_dir');"
  if [ -n "$threads" ]; then echo "setenv ('HULLKIT_NUM_THREADS', '$threads');"; fi
  echo "rand ('seed', 5);"
  # small calls whose results the session must still give at the end
  echo "small = {capsulegap([0; 0; 0], [4; 0; 0], 2, 1, [2; 5; 0]), nthargout(1:2, @envelopescan, [0 1; 0 0])};"
} > "$script"
# Inputs repeat a random block: quick to make on one CPU.
call capsulegap "P = repmat (6 * rand (3, 1e6) - 3, 1, $capsule_points / 1e6);" \
  "capsulegap ([0; 0; 0], [4; 1; 0], 2, 1, P)" "P"
call slabgap "P = repmat (6 * rand (3, 1e6) - 3, 1, $slab_points / 1e6); up = [0; 0; 1]; c = [0 4 1; 0 0 3; 0 0 0];" \
  "slabgap (c(:, 1), c(:, 2), c(:, 3), 1, 1, 1, c(:, 1) + up, c(:, 2) + up, c(:, 3) + up, c(:, 1) - up, c(:, 2) - up, c(:, 3) - up, P)" "P"
fixtures="$(cd "$(dirname "$0")/../fixtures" && pwd)"
call modelsnap "addpath ('$fixtures'); [C, R, E, T] = hand_model (); P = repmat ([16; 34; 6] .* rand (3, 1e6) - [7; 17; 3], 1, $model_points / 1e6);" \
  "modelsnap (C, R, E, T, P)" "P C R E T"
call envelopescan "image = repmat (double (rand ($side, 1000) < 0.01), 1, $side / 1000);" "nthargout (1:2, @envelopescan, image)" "image"
call envelopedist "bw = repmat (rand ($volume, $volume, 20) < 0.01, 1, 1, $volume / 20);" "nthargout (1:2, @envelopedist, bw)" "bw"
cat >> "$script" <<'EOF'
ok = isequal (small, {capsulegap([0; 0; 0], [4; 0; 0], 2, 1, [2; 5; 0]), ...
                      nthargout(1:2, @envelopescan, [0 1; 0 0])});
printf ("session goes on %d\n", ok); fflush (stdout);
EOF

"${pin[@]}" "$octave" --no-history --no-gui --norc --quiet < "$script" > "$output" 2>&1 &
pid=$!

# Waits up to $2 seconds for a line starting with $1; prints its last field.
wait_for() {
  local pattern="$1" seconds="$2" line
  for ((k = 0; k < seconds * 100; ++k)); do
    line="$(grep -m 1 "^$pattern" "$output")" && { echo "${line##* }"; return 0; }
    kill -0 "$pid" 2>/dev/null || { grep -m 1 "^$pattern" "$output" | sed 's/.* //'; return 1; }
    sleep 0.01
  done
  return 1
}

status=0
for module in capsulegap slabgap modelsnap envelopescan envelopedist; do
  if ! wait_for "calling $module" 600 > /dev/null; then
    echo "failed: $module was never called"; status=1; break
  fi
  sleep "$delay"
  sent="$(date +%s.%N)"
  kill -INT "$pid"
  if ! ended="$(wait_for "ended $module" 60)"; then
    echo "failed: the $module call did not end"; status=1; break
  fi
  if grep -q "^finished $module" "$output"; then
    echo "failed: the $module call ran to its end before the interrupt (make it longer)"; status=1
    continue
  fi
  latency="$(awk -v a="$ended" -v b="$sent" 'BEGIN { printf "%.3f", a - b }')"
  echo "$module: ended $latency s after SIGINT"
  if awk -v l="$latency" -v m="$limit" 'BEGIN { exit !(l > m) }'; then
    echo "failed: $module took more than $limit s to end"; status=1
  fi
  wait_for "output $module" 60 > /dev/null
  if ! grep -q "^output $module 0" "$output"; then
    echo "failed: the interrupted $module call left an output"; status=1
  fi
done
if [ "$(wait_for "session goes on" 60)" != 1 ]; then
  echo "failed: the session did not go on after the interrupts"; status=1
fi
wait "$pid"
pid=""
if [ "$status" -ne 0 ]; then
  echo "--- Octave's output"; cat "$output"
  exit 1
fi
echo "interrupt check done"
