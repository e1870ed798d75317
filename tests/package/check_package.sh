#!/usr/bin/env bash
# Builds the Debian package (scripts/package) and installs it on this machine
# as a person would, with `apt-get install ./talvio_….deb`. Checks what it put
# where, starts the installed program under Xvfb, installs a newer version
# over it, then removes it and checks that nothing of it is left. The package
# is always removed again, even when a check fails.
# Needs root or sudo. One run per machine at a time (a lock keeps others waiting).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/deps"

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}
stop() { echo "package check: $*" >&2; exit 1; }
apt() {
  DEBIAN_FRONTEND=noninteractive talvio_as_root apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" >/dev/null
}

# The build's output goes to our stderr through a pipe: tee reopening
# /dev/stderr would empty a log file that stderr is redirected to.
deb=$("$root/scripts/package" --allow-dirty | tee >(cat >&2) | tail -n 1)
[ -f "$deb" ] || stop "scripts/package made no package"

out="$root/build/package-check"
rm -rf "$out"
mkdir -p "$out/shots"
scratch=$(mktemp -d /tmp/talvio-package.XXXXXX)
data="$scratch/data"
mkdir -p "$data"
installed_here=0
cleanup() {
  if [ "$installed_here" = 1 ] && dpkg-query -W -f='${Status}' talvio 2>/dev/null | grep -q "ok installed"; then
    apt remove talvio || echo "package check: could not remove talvio again" >&2
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Bad input: a tree with uncommitted changes is refused before anything is
# built, and a package that fails its checks never appears under its name.
tree="$scratch/tree"
mkdir -p "$tree" && cp -r "$root/scripts" "$tree/"
git -C "$tree" init -q && git -C "$tree" add scripts
git -C "$tree" -c user.name=check -c user.email=check@localhost commit -qm scripts
touch "$tree/uncommitted"
status=0
refusal=$("$tree/scripts/package" --output "$scratch/refused" 2>&1) || status=$?
check "a dirty tree is refused with a clear message" \
  bash -c '[ "$1" -eq 1 ] && grep -q "uncommitted changes" <<<"$2"' _ "$status" "$refusal"
check "a refused tree makes no package" test ! -e "$scratch/refused"
mkdir -p "$scratch/fake-bin" "$scratch/failed"
printf '#!/bin/sh\necho "E: talvio: made-up-error"\nexit 2\n' >"$scratch/fake-bin/lintian"
chmod +x "$scratch/fake-bin/lintian"
touch "$scratch/failed/$(basename "$deb")"  # an older package of the same name
status=0
refusal=$(PATH="$scratch/fake-bin:$PATH" "$root/scripts/package" --allow-dirty --output "$scratch/failed" 2>&1) || status=$?
check "a package lintian rejects stops the run with a clear message" \
  bash -c '[ "$1" -ne 0 ] && grep -q "lintian found errors" <<<"$2"' _ "$status" "$refusal"
check "a package lintian rejects is not left under any name" test -z "$(ls -A "$scratch/failed")"

exec 9>/tmp/talvio-package-check.lock
flock -w 1800 9 || stop "another package check held the lock for 30 minutes"
if dpkg-query -W -f='${Status}' talvio 2>/dev/null | grep -q "ok installed"; then
  stop "a talvio package is already installed here; this check installs and removes its own, so remove that one first (apt-get remove talvio)"
fi

# Installing: apt resolves the dependencies or refuses.
installed_here=1
check "apt-get installs the package with its dependencies" apt install "$deb"
[ "$(dpkg-query -W -f='${Status}' talvio 2>/dev/null)" = "install ok installed" ] || stop "talvio is not installed"
check "every dependency of the installed packages is met" talvio_as_root apt-get check -qq
version=$(dpkg-query -W -f='${Version}' talvio)
depends=$(dpkg-query -W -f='${Depends}' talvio)
check "depends on the WebKit library the binary links" grep -q 'libwebkit2gtk-4.1-0 (>=' <<<"$depends"
for runtime in "${TALVIO_RUNTIME_PACKAGES[@]}"; do
  check "depends on $runtime" grep -qF -- "${runtime//|/ | }" <<<"$depends"
done

# Files where Debian expects them, and only there.
mapfile -t files < <(dpkg -L talvio)
unexpected=$(printf '%s\n' "${files[@]}" | grep -vxE '/\.|/usr|/usr/bin(/talvio)?|/usr/share(/(applications|metainfo|icons|man|doc)(/.*)?)?' || true)
check "the package holds files only in /usr/bin/talvio and under /usr/share" test -z "$unexpected"
[ -z "$unexpected" ] || echo "$unexpected" >&2
check "talvio on the system path is /usr/bin/talvio" \
  test "$(PATH=/usr/local/bin:/usr/bin:/bin command -v talvio)" = /usr/bin/talvio
check "/usr/bin/talvio --version names the package's version" \
  test "$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/talvio --version)" = "Talvio $version"
check "the installed binary has no test hooks" bash -c '! grep -qa TALVIO_TEST_SOCKET /usr/bin/talvio'
check "the installed binary names no folder of the build tree" bash -c '! grep -qaF "$1" /usr/bin/talvio' _ "$root"

entry=/usr/share/applications/app.talvio.Talvio.desktop
check "the desktop entry validates" desktop-file-validate "$entry"
# The value of KEY in GROUP of the desktop entry.
entry_value() { awk -v group="[$1]" -v key="$2" '/^\[/ { in_group = ($0 == group) }
  in_group && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }' "$entry"; }
exec_command=$(entry_value "Desktop Entry" Exec | cut -d' ' -f1)
check "the desktop entry starts the installed binary" \
  test "$(PATH=/usr/local/bin:/usr/bin:/bin command -v "$exec_command")" = /usr/bin/talvio
check "the desktop entry takes addresses" test "$(entry_value "Desktop Entry" Exec)" = "talvio %U"
check "the desktop entry lists its two actions" test "$(entry_value "Desktop Entry" Actions)" = "new-window;quick-prompt;"
check "the action New browser window asks for one" \
  test "$(entry_value "Desktop Action new-window" Name)|$(entry_value "Desktop Action new-window" Exec)" = \
  "New browser window|talvio --new-window"
check "the action Quick prompt asks for it" \
  test "$(entry_value "Desktop Action quick-prompt" Name)|$(entry_value "Desktop Action quick-prompt" Exec)" = \
  "Quick prompt|talvio --quick-prompt"
icon=$(sed -n 's/^Icon=//p' "$entry")
check "the desktop entry's icon is installed" test -f "/usr/share/icons/hicolor/48x48/apps/$icon.png"
metainfo=/usr/share/metainfo/app.talvio.Talvio.metainfo.xml
check "the metainfo validates" appstreamcli validate --no-net "$metainfo"
check "the metainfo launches the desktop entry" \
  grep -qF "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo"
check "the metainfo's release is this version" grep -qF "<release version=\"$version\"" "$metainfo"
check "man -w talvio finds the compressed page" test "$(man -w talvio)" = /usr/share/man/man1/talvio.1.gz
check "the man page lists every option" bash -c 'page=$(MANWIDTH=200 man talvio 2>/dev/null)
  for option in --open --quick-prompt --new-window --help --version URL; do grep -qF -- "$option" <<<"$page" || exit 1; done'
check "the copyright file is installed" test -s /usr/share/doc/talvio/copyright
# The package has no maintainer scripts: the system's triggers do their work.
icon_cache=/usr/share/icons/hicolor/icon-theme.cache
if command -v gtk-update-icon-cache >/dev/null; then
  check "the icon theme's trigger put the icon in its cache" grep -qa "$icon" "$icon_cache"
fi

# The installed program started as the desktop starts it; it leaves its data in $data.
check "the installed program starts and shows its dashboard" \
  env TALVIO_BINARY=/usr/bin/talvio TALVIO_PACKAGE_DATA="$data" TALVIO_PACKAGE_SHOTS="$out/shots" \
      "$root/tests/e2e/run" "$root/tests/package/installed_start.test.js"

# An upgrade leaves every user's data alone: the same package under a higher
# version, repacked as it is, installed over the first.
data_digest() { (cd "$data" && find . -printf '%y %p\n' | sort && find . -type f -print0 | sort -z | xargs -0r sha256sum); }
before=$(data_digest)
check "the start left a state file" test -s "$data/app.talvio.Talvio/store/app_state.json"
dpkg-deb -R "$deb" "$scratch/repack"
sed -i "s/^Version: .*/Version: $version+upgrade/" "$scratch/repack/DEBIAN/control"
dpkg-deb --root-owner-group -Zxz -b "$scratch/repack" "$scratch/talvio_upgrade.deb" >/dev/null
check "a newer version installs over the first" apt install "$scratch/talvio_upgrade.deb"
check "the upgrade is installed" test "$(dpkg-query -W -f='${Version}' talvio)" = "$version+upgrade"
check "the upgrade left the data folder untouched" test "$(data_digest)" = "$before"

# Removing: nothing of the package stays, the user's data does.
mapfile -t files < <(dpkg -L talvio)
check "apt-get removes the package" apt remove talvio
check "dpkg knows no trace of it" \
  test "$(dpkg-query -W -f='${Status}' talvio 2>/dev/null || echo gone)" != "install ok installed"
left=()
for file in "${files[@]}"; do
  [ "$file" != /. ] || continue
  [ -e "$file" ] || [ -L "$file" ] || continue
  # A folder that another package also owns stays, rightly.
  if [ -d "$file" ] && [ ! -L "$file" ] && dpkg -S "$file" >/dev/null 2>&1; then continue; fi
  left+=("$file")
done
check "apt-get remove left no file of the package behind" test "${#left[@]}" -eq 0
[ "${#left[@]}" -eq 0 ] || printf '  left: %s\n' "${left[@]}" >&2
check "removing left the data folder untouched" test "$(data_digest)" = "$before"
if command -v gtk-update-icon-cache >/dev/null; then
  check "the icon theme's trigger took the icon out of its cache" bash -c '! grep -qa "$1" "$2"' _ "$icon" "$icon_cache"
fi

echo "screenshots: $out/shots"
[ "$failures" -eq 0 ] || { echo "$failures package checks failed" >&2; exit 1; }
