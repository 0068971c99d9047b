#!/usr/bin/env bash
# Builds the Debian packages from a finished build, unpacks them into a temporary folder (the
# machine is never touched: no dpkg -i), checks the desktop entry and the metainfo with the
# freedesktop validators, and starts the unpacked programs.
#   check_packages.sh BUILD_DIR
set -euo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack"; }

program_deb=$(ls "$work"/out/nolvari-zadeduduro_*.deb 2>/dev/null | head -n1)
demo_deb=$(ls "$work"/out/nolvari-demo-portal_*.deb 2>/dev/null | head -n1)
[ -n "$program_deb" ] || fail "no nolvari-zadeduduro package"
[ -n "$demo_deb" ] || fail "no nolvari-demo-portal package"

version=$(grep -m1 '^set(CPACK_PACKAGE_VERSION ' "$build/CPackConfig.cmake" | sed 's/.*"\(.*\)".*/\1/')

# The control fields: names, version and the dependencies a clinic machine needs.
program_depends=$(dpkg-deb -f "$program_deb" Depends)
for needed in libqt6widgets6 libqt6pdf6 libqt6network6 libqcoro6 libqt6keychain fonts-liberation2; do
  echo "$program_depends" | grep -q "$needed" || fail "nolvari-zadeduduro does not depend on $needed: $program_depends"
done
[ "$(dpkg-deb -f "$program_deb" Version)" = "$version" ] || fail "package version differs from $version"
[ "$(dpkg-deb -f "$demo_deb" Package)" = "nolvari-demo-portal" ] || fail "demo package name"
dpkg-deb -f "$demo_deb" Depends | grep -q libqt6sql6 || fail "the demo portal does not depend on Qt SQL"

root="$work/root"
dpkg-deb -x "$program_deb" "$root"
dpkg-deb -x "$demo_deb" "$root"

for f in usr/bin/nolvari-zadeduduro usr/bin/nolvari-demo-portal usr/bin/nolvari-sample-documents \
         usr/share/applications/id.nolvari.zadeduduro.desktop \
         usr/share/metainfo/id.nolvari.zadeduduro.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/nolvari-zadeduduro.png \
         usr/share/icons/hicolor/256x256/apps/nolvari-zadeduduro.png \
         usr/share/man/man1/nolvari-zadeduduro.1.gz; do
  [ -e "$root/$f" ] || fail "$f is missing from the packages"
done
# Each file belongs to one package only: the demo package carries no part of the program.
if dpkg-deb -c "$demo_deb" | grep -q 'usr/bin/nolvari-zadeduduro$'; then
  fail "the program is in the demo package"
fi

desktop-file-validate "$root/usr/share/applications/id.nolvari.zadeduduro.desktop" \
  || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/id.nolvari.zadeduduro.metainfo.xml" \
  || fail "appstreamcli validate"

# The unpacked executables run from their new place and tell the packaged version.
for exe in nolvari-zadeduduro nolvari-demo-portal nolvari-sample-documents; do
  out=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/$exe" --version 2>&1) || fail "$exe --version: $out"
  echo "$out" | grep -q "$version" || fail "$exe --version printed: $out"
  help=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/$exe" --help 2>&1) || fail "$exe --help: $help"
  echo "$help" | grep -q -- "--version" || fail "$exe --help does not list --version"
done
echo "packages ok: $(basename "$program_deb") $(basename "$demo_deb")"
