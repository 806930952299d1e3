#!/usr/bin/env bash
# The README's two commands on a machine that has nothing installed.
#
# Builds a minimal Debian root (debootstrap --variant=minbase bookworm),
# installs only git, make and ca-certificates in it, clones this repository's
# HEAD into it and runs there, as a new user would, `make demo` (every
# picture README.md names under build/demo/ must then be a real PNG) and
# `make test`. Run as root on a Debian host:
#
#   tests/fresh_machine/check_fresh_machine.sh
#
# Environment:
#   FRESH_MACHINE_WORK      where the scratch root is made (default /var/tmp);
#                           it is removed on every exit, interruption included.
#   FRESH_MACHINE_CACHE     downloaded .deb files kept between runs (default
#                           /var/cache/hullkit-fresh-machine). Every run still
#                           installs every package from scratch into a new
#                           root: the cache only spares downloading them again,
#                           so it cannot hide a package an install step forgets.
#   FRESH_MACHINE_PICTURES  if set, a folder the demo's pictures are copied to,
#                           to look at them.
#
# The root reaches Debian's registry through the host's own apt sources,
# resolver and acquire settings (validity checks, proxies).
set -euo pipefail

suite=bookworm
base_packages="git make ca-certificates"
repo="$(git -C "$(dirname "$0")" rev-parse --show-toplevel)"
work_parent="${FRESH_MACHINE_WORK:-/var/tmp}"
cache="${FRESH_MACHINE_CACHE:-/var/cache/hullkit-fresh-machine}"
check_start=$SECONDS

say() { printf '[fresh machine] %s\n' "$*"; }
fail() { say "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "run as root (it builds a Debian root with debootstrap and mounts /proc and /dev into it)"
command -v apt-get >/dev/null 2>&1 || fail "needs a Debian host (apt-get)"

# --- the scratch root and its cleanup ----------------------------------------

work=""
root=""
child=""

# Processes whose root directory is the scratch root: everything this check
# started in it (chroot, apt, make, octave, ...). Listed by id, so nothing
# outside the root is touched.
processes_in_root() {
  local dir
  for dir in /proc/[0-9]*; do
    [ "$(readlink "$dir/root" 2>/dev/null)" = "$root" ] && echo "${dir#/proc/}"
  done
  return 0
}

mounts_under_root() {
  findmnt -rn -o TARGET | awk -v prefix="$root/" 'index($0, prefix) == 1 || $0 == prefix' || true
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  set +e
  if [ -n "$child" ]; then
    kill -TERM -- "-$child" 2>/dev/null
    wait "$child" 2>/dev/null
  fi
  if [ -n "$root" ]; then
    local pids
    pids="$(processes_in_root)"
    if [ -n "$pids" ]; then
      # shellcheck disable=SC2086  # one id per word
      kill -TERM $pids 2>/dev/null
      sleep 2
      pids="$(processes_in_root)"
      # shellcheck disable=SC2086
      [ -n "$pids" ] && kill -KILL $pids 2>/dev/null && sleep 1
    fi
    # A busy mount is detached lazily (it goes when its last user does),
    # which still takes it from under the root at once.
    local target
    for target in var/cache/apt/archives dev proc; do
      if mountpoint -q "$root/$target"; then
        umount -R "$root/$target" 2>/dev/null || umount -R -l "$root/$target"
      fi
    done
  fi
  if [ -n "$work" ]; then
    if [ -n "$root" ] && [ -n "$(mounts_under_root)" ]; then
      say "still mounted under $root, so it is left in place:" >&2
      mounts_under_root >&2
      status=1
    else
      # --one-file-system: never into a mount, even one that appeared since.
      rm -rf --one-file-system "$work"
    fi
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'say "interrupted"; exit 130' INT
trap 'say "terminated"; exit 143' TERM

# Runs a command as a background job in a process group of its own and waits
# for it, so that an interruption is handled at once (not when the command
# ends) and can end the command's whole group, and nothing else.
run() {
  set -m
  "$@" &
  child=$!
  set +m
  local status=0
  wait "$child" || status=$?
  child=""
  return "$status"
}

# Runs a shell command inside the root as a fresh login would: a clean
# environment, root's home, no terminal, no standard input.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "$1" </dev/null
}

# logged LOG COMMAND...: runs it, its output shown, kept in LOG and, each
# line led by the second it came, in LOG.times.
logged() {
  local log="$1" line
  shift
  "$@" 2>&1 | while IFS= read -r line; do
    printf '%s\n' "$line"
    printf '%(%s)T %s\n' -1 "$line" >>"$log.times"
  done | tee "$log"
}

timings=()
# phase NAME COMMAND...: runs it, its output also in $work/NAME.log (spaces
# as _), and notes how long it took; for make, also how much of that went
# on installing packages (up to the first configuring step after them).
phase() {
  local name="$1" start=$SECONDS began status=0 log
  shift
  say "$name"
  log="$work/${name// /_}.log"
  printf -v began '%(%s)T' -1
  run logged "$log" "$@" || status=$?
  timings+=("$(printf '%-34s %5d s' "$name" $((SECONDS - start)))")
  if grep -q '^installing: ' "$log" && grep -q '^cmake -S ' "$log"; then
    local configured
    configured="$(awk '$2 == "cmake" && $3 == "-S" {print $1; exit}' "$log.times")"
    timings+=("$(printf '  of which package installs %12d s' $((configured - began)))")
  fi
  if [ "$status" -ne 0 ]; then
    print_timings
    fail "$name (exit $status)"
  fi
}

print_timings() {
  say "timings:"
  printf '  %s\n' "${timings[@]}"
  printf '  %-34s %5d s\n' "whole check" $((SECONDS - check_start))
}

# --- host side: debootstrap, the registry, the cache -------------------------

export DEBIAN_FRONTEND=noninteractive
debian_sources() {
  # shellcheck disable=SC2016  # apt's own $(FIELD) placeholders
  apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' 2>/dev/null |
    awk -v suite="$suite" '$1 == "deb" && $4 == "main" && ($3 == suite || index($3, suite "-") == 1) {print $2, $3}' |
    sort -u
}
if [ -z "$(debian_sources)" ] || ! command -v debootstrap >/dev/null 2>&1; then
  apt-get update -q >/dev/null
fi
command -v debootstrap >/dev/null 2>&1 || apt-get install -y -q --no-install-recommends debootstrap
sources="$(debian_sources)"
[ -n "$sources" ] || fail "the host's apt sources name no Debian $suite main archive"
mirror="$(awk -v suite="$suite" '$2 == suite {print $1; exit}' <<<"$sources")"
[ -n "$mirror" ] || fail "the host's apt sources name no Debian $suite archive"

mkdir -p "$cache/debootstrap" "$cache/archives/partial"
exec 9>"$cache/lock"
if ! flock -n 9; then
  say "another check uses $cache: waiting for it"
  flock 9
fi

mkdir -p "$work_parent"
work="$(mktemp -d "$work_parent/hullkit-fresh-machine.XXXXXX")"
root="$(realpath "$work")/root"
mkdir "$root"
commit="$(git -C "$repo" rev-parse HEAD)"
say "commit under test: $commit ($(git -C "$repo" log -1 --format=%s HEAD))"
[ -z "$(git -C "$repo" status --porcelain)" ] ||
  say "note: uncommitted changes in $repo are not part of the commit under test"

# --- the fresh machine -------------------------------------------------------

phase "debootstrap" debootstrap --variant=minbase --cache-dir="$cache/debootstrap" "$suite" "$root" "$mirror"

cp /etc/resolv.conf "$root/etc/resolv.conf"
awk '{print "deb", $1, $2, "main"}' <<<"$sources" >"$root/etc/apt/sources.list"
# The host's settings for reaching the registry, where it has any.
eval "$(apt-config shell valid_until Acquire::Check-Valid-Until check_date Acquire::Check-Date \
                       http_proxy_setting Acquire::http::Proxy https_proxy_setting Acquire::https::Proxy)"
{
  [ -n "${valid_until:-}" ] && echo "Acquire::Check-Valid-Until \"$valid_until\";"
  [ -n "${check_date:-}" ] && echo "Acquire::Check-Date \"$check_date\";"
  [ -n "${http_proxy_setting:-}" ] && echo "Acquire::http::Proxy \"$http_proxy_setting\";"
  [ -n "${https_proxy_setting:-}" ] && echo "Acquire::https::Proxy \"$https_proxy_setting\";"
  true
} >"$root/etc/apt/apt.conf.d/00host-registry"

mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"

phase "install $base_packages" in_root "apt-get update -q && apt-get install -y -q --no-install-recommends $base_packages"

git -C "$repo" bundle create "$root/root/hullkit.bundle" HEAD 2>/dev/null
phase "clone" in_root "git -c advice.detachedHead=false clone -q /root/hullkit.bundle /root/hullkit && rm /root/hullkit.bundle && git -C /root/hullkit log -1 --format=%H"
[ "$(tail -n 1 "$work/clone.log")" = "$commit" ] || fail "the clone in the root is not at $commit"

phase "make demo" in_root "cd /root/hullkit && make demo"

# The demo, Octave's part and then Python's, prints tables and the list of
# pictures: no warning and no error, its own, gnuplot's or matplotlib's
# (other than the one Octave prints at every exit).
alarming="$(sed -n '/hullkit_demo(/,$p' "$work/make_demo.log" | grep -Ei 'warning|error' |
  grep -v 'ignoring const execution_exception& while preparing to exit' || true)"
[ -z "$alarming" ] || fail "make demo printed: $alarming"

# Every picture the README promises: a whole PNG of sensible size.
pictures="$(grep -oE 'build/demo/[A-Za-z0-9_.-]+\.png' "$root/root/hullkit/README.md" | sort -u)"
[ -n "$pictures" ] || fail "README.md names no picture under build/demo/"
hex() { od -An -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'; }
for picture in $pictures; do
  file="$root/root/hullkit/$picture"
  [ -f "$file" ] || fail "make demo wrote no $picture"
  size="$(stat -c %s "$file")"
  [ "$(hex "$file" 0 16)" = "89504e470d0a1a0a0000000d49484452" ] || fail "$picture is not a PNG"
  [ "$(hex "$file" $((size - 12)) 12)" = "0000000049454e44ae426082" ] || fail "$picture is cut short (no end chunk)"
  width=$((16#$(hex "$file" 16 4))) height=$((16#$(hex "$file" 20 4)))
  # A drawn figure of this size compresses to tens of kilobytes; an empty one
  # to a few.
  if [ "$width" -lt 400 ] || [ "$height" -lt 300 ] || [ "$size" -lt 10000 ]; then
    fail "$picture is ${width}x${height}, $size bytes: too small to show anything"
  fi
  say "$picture: PNG ${width}x${height}, $size bytes"
  if [ -n "${FRESH_MACHINE_PICTURES:-}" ]; then
    mkdir -p "$FRESH_MACHINE_PICTURES"
    cp "$file" "$FRESH_MACHINE_PICTURES/"
  fi
done

phase "make test" in_root "cd /root/hullkit && make test"

# Keep the cache to what the registry still serves.
in_root "apt-get autoclean -q" >/dev/null || true

print_timings
say "passed: make demo and make test on a fresh $suite root"
