#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and checks what lands there:
# the program (which answers --version and --help without a display), a
# valid desktop entry, the icon in each hicolor size, the metainfo, the man
# page and the docs. tests/package checks the same files installed as a .deb.
# Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: check_install.sh BUILD_DIR}
if ! command -v desktop-file-validate >/dev/null; then
  echo "desktop-file-validate is missing (package desktop-file-utils)" >&2
  exit 77
fi
prefix=$(mktemp -d /tmp/talvio-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}

cmake --install "$build" --prefix "$prefix" >/dev/null

entry="$prefix/share/applications/app.talvio.Talvio.desktop"
check "program installed" test -x "$prefix/bin/talvio"
check "desktop entry installed" test -f "$entry"
check "desktop entry valid" desktop-file-validate "$entry"
check "desktop entry starts the installed program with the addresses it is given" grep -qx 'Exec=talvio %U' "$entry"
check "desktop entry offers New browser window and Quick prompt" grep -qx 'Actions=new-window;quick-prompt;' "$entry"
check "desktop entry names the icon" grep -qx 'Icon=app.talvio.Talvio' "$entry"

check "metainfo installed" test -s "$prefix/share/metainfo/app.talvio.Talvio.metainfo.xml"
check "man page installed compressed" gzip -t "$prefix/share/man/man1/talvio.1.gz"
check "copyright and changelog installed" \
  test -s "$prefix/share/doc/talvio/copyright" -a -s "$prefix/share/doc/talvio/changelog.gz"

png_size() {  # width x height from the PNG header
  local bytes
  bytes=($(od -An -tu1 -j16 -N8 "$1"))
  echo "$(( (bytes[2] << 8) | bytes[3] ))x$(( (bytes[6] << 8) | bytes[7] ))"
}
for size in 16 24 32 48 64 128; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/app.talvio.Talvio.png"
  check "icon ${size}x${size} installed" test -f "$icon"
  [ -f "$icon" ] && check "icon ${size}x${size} has that size" test "$(png_size "$icon")" = "${size}x${size}"
done

version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/talvio" --version || true)
check "--version prints the version without a display" test "$version" = "Talvio 1.0.0"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/talvio" --help || true)
check "--help prints the usage without a display" grep -q '^Usage: talvio' <<<"$help"

[ "$failures" -eq 0 ] || { echo "$failures install checks failed" >&2; exit 1; }
