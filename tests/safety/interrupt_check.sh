#!/usr/bin/env bash
# Ctrl-C in the middle of a long module call: an Octave session reading its
# statements from a file gets SIGINT while each module built in MODULE_DIR
# that the table of calls (tests/calls/module_calls.m) gives an interrupt
# size runs a long call; each call must end within half a second of the
# signal, leave no output variable, and the session must go on (each
# module's first valid call gives the same results at the end as at the
# start). A call that ends before its signal (on a loaded machine the
# signal can come later than the call's end) shows nothing: that session
# is left, and the module is tried again in a new one, with a call twice
# as long (where the memory allows), up to three calls in all.
#   interrupt_check.sh MODULE_DIR short|long
# short: calls of a second or more on one CPU (the session runs on a single
# CPU with three threads, so that modest inputs make long calls, and the
# workers share it with the calling thread). long: the table's long sizes
# (10^8 points, a 20000 x 20000 image), on two threads (on every CPU these
# calls end too soon to be interrupted half a second before their end). Skipped (with a
# message, passing) where memory is short.
set -uo pipefail
module_dir="$1" size="${2:-short}"
octave="${OCTAVE:-octave-cli}"
limit=0.5   # seconds from the signal to the end of the call
delay=0.3   # seconds from entering a call to the signal

threads=3
pin=(taskset -c "$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')")
column=1   # the short size of the table's interrupt entry
if [ "$size" = long ]; then
  column=2 threads=2 pin=() delay=0.1
fi
calls_dir="$(cd "$(dirname "$0")/../calls" && pwd)"

# The plan from the table of calls (module_calls): each built module with an
# interrupt size, that size, its output count and the bytes its inputs and
# outputs take (scaled from a call of 10^5 elements).
plan_output="$("$octave" --no-history --no-gui --norc --quiet --eval "
  addpath ('$module_dir'); addpath ('$calls_dir');
  for name = built_modules ('$module_dir')
    e = module_calls (name{1});
    if (isempty (e.interrupt)), continue; end
    [most, args] = interrupted_call (e, 1e5);
    out = call_outputs (name{1}, most, args);
    n = e.interrupt($column);
    bytes = (whos ('args').bytes + whos ('out').bytes) * n / 1e5;
    printf ('plan %s %d %d %d\\n', name{1}, n, most, round (bytes));
  end" 2>&1)" || { echo "failed: no plan from the table of calls:"; echo "$plan_output"; exit 1; }
plan="$(grep '^plan ' <<<"$plan_output")"
if [ -z "$plan" ]; then
  echo "failed: no module to interrupt in $module_dir"; exit 1
fi
modules=($(awk '{print $2}' <<<"$plan"))
# Peak: the largest call's inputs and outputs, plus a margin.
needed=$(awk '{ if ($5 > m) m = $5 } END { printf "%d", m * 1.1 }' <<<"$plan")
available=$(( $(awk '/^MemAvailable:/ {print $2}' /proc/meminfo) * 1024 ))
if [ "$available" -lt "$needed" ]; then
  echo "skipped: needs $(( needed >> 20 )) MiB of available memory, $(( available >> 20 )) MiB available"
  echo "interrupt check done"
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null' EXIT
script="$work/session.m" output="$work/output.txt"
attempts=3   # calls of a module that may end before their signal, the last one failing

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

# Writes and starts a session making the long calls of $queue (lines
# "module n outputs bytes attempt") in its order.
start_session() {
  {
    echo "addpath ('$module_dir'); addpath ('$calls_dir');"
    if [ -n "$threads" ]; then echo "setenv ('HULLKIT_NUM_THREADS', '$threads');"; fi
    echo "rand ('seed', 5);"
    # small calls whose results the session must still give at the end
    echo "names = {$(awk '{ printf "\x27%s\x27 ", $1 }' <<<"$queue")};"
    echo "small = cellfun (@(m) call_outputs (m, module_calls (m).valid{1, 1}, module_calls (m).valid{1, 2}), names, 'UniformOutput', false);"
  } > "$script"
  local module n outputs
  while read -r module n outputs _; do
    call "$module" "[~, args] = interrupted_call (module_calls ('$module'), $n);" \
      "call_outputs ('$module', $outputs, args)" "args"
  done <<<"$queue"
  cat >> "$script" <<'EOF'
ok = isequaln (small, cellfun (@(m) call_outputs (m, module_calls (m).valid{1, 1}, ...
                                                  module_calls (m).valid{1, 2}), ...
                              names, 'UniformOutput', false));
printf ("session goes on %d\n", ok); fflush (stdout);
EOF
  : > "$output"
  "${pin[@]}" "$octave" --no-history --no-gui --norc --quiet < "$script" > "$output" 2>&1 &
  pid=$!
}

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
queue="$(awk '{ print $2, $3, $4, $5, 1 }' <<<"$plan")"
while [ -n "$queue" ] && [ "$status" -eq 0 ]; do
  start_session
  again=""
  while read -r module n outputs bytes attempt; do
    if ! called="$(wait_for "calling $module" 600)"; then
      echo "failed: $module was never called"; status=1; break
    fi
    sleep "$delay"
    sent="$(date +%s.%N)"
    kill -INT "$pid" 2>/dev/null
    if ! ended="$(wait_for "ended $module" 60)"; then
      echo "failed: the $module call did not end"; status=1; break
    fi
    if grep -q "^finished $module" "$output"; then
      # The signal came after the call: the rest of the session may get it
      # anywhere, so the session is left, and this call and the ones after
      # it are made again in a new one, this one twice as long the first
      # time (where the memory allows).
      late="$(awk -v s="$sent" -v c="$called" -v e="$ended" \
              'BEGIN { printf "signal %.3f s after the call began, which lasted %.3f s", s - c, e - c }')"
      if [ "$attempt" -ge "$attempts" ]; then
        echo "failed: the $module call ran to its end before the interrupt, $attempt times ($late)"
        status=1; break
      fi
      available=$(( $(awk '/^MemAvailable:/ {print $2}' /proc/meminfo) * 1024 ))
      if [ "$attempt" -eq 1 ] && [ $(( bytes * 22 / 10 )) -lt "$available" ]; then
        n=$(( n * 2 )) bytes=$(( bytes * 2 ))
      fi
      echo "$module: the call ran to its end ($late); again with n = $n"
      again="$module $n $outputs $bytes $(( attempt + 1 ))"$'\n'
      again+="$(awk -v m="$module" 'after { print } $1 == m { after = 1 }' <<<"$queue")"
      break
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
  done <<<"$queue"
  if [ -z "$again" ] && [ "$status" -eq 0 ] && [ "$(wait_for "session goes on" 60)" != 1 ]; then
    echo "failed: the session did not go on after the interrupts"; status=1
  fi
  if [ "$status" -ne 0 ]; then
    echo "--- Octave's output"; cat "$output"
  fi
  if [ -n "$again" ] || [ "$status" -ne 0 ]; then
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
  pid=""
  queue="$(sed '/^$/d' <<<"$again")"
done
[ "$status" -eq 0 ] || exit 1
echo "interrupt check done"
