#!/usr/bin/env bash
# Makes the Debian package from an existing build directory and checks what it holds, what it
# depends on, that its files pass their validators and lintian, and that its programs run.
# Usage: package_test.sh BUILD_DIR VERSION. Exits 77 (skipped) without the packaging tools.
set -uo pipefail
build=$1 version=$2

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool (scripts/install-deps installs it)"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$work/out/tavelin_${version}-1_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { ls "$work/out"; echo "FAIL: no $deb"; exit 1; }

echo "== contents"
dpkg-deb -c "$deb" | awk '{print $NF}' | tee "$work/contents"
for f in usr/bin/tavelin usr/bin/tavelin-cli \
  usr/share/applications/tavelin.desktop \
  usr/share/icons/hicolor/scalable/apps/tavelin.svg \
  usr/share/metainfo/org.tavelin.Tavelin.metainfo.xml \
  usr/share/man/man1/tavelin.1.gz usr/share/man/man1/tavelin-cli.1.gz \
  usr/share/bash-completion/completions/tavelin-cli \
  usr/share/doc/tavelin/copyright usr/share/doc/tavelin/changelog.Debian.gz; do
  grep -qx "\./$f" "$work/contents" || fail "the package lacks /$f"
done
grep -v -E '^\./(usr/((bin|share)(/.*)?)?)?$' "$work/contents" | sed 's/^/unexpected: /' |
  grep . && fail "files outside /usr/bin and /usr/share (or under /usr/local)"

# No maintainer scripts or conffiles: removing the package takes away all it brought, and the
# user's settings (~/.config) were never its own.
extra=$(dpkg-deb --ctrl-tarfile "$deb" | tar t | grep -v -x -E '\./|\./(control|md5sums)')
[[ -z $extra ]] || fail "control files beyond control and md5sums: $extra"

echo "== control"
dpkg-deb -f "$deb" Package Version Architecture Depends | tee "$work/control"
# The package names alone, one a line.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed -E 's/^ *//; s/ .*//')
# Worked out from the binaries by dpkg-shlibdeps, plus the display plugins Qt loads itself.
for lib in libc6 'libstdc\+\+6' libqt6widgets6 libqt6core6 libcups2 libfreetype6 libfontconfig1 \
  'libicu[0-9]+' 'libfmt[0-9]+' libpng16-16 qt6-qpa-plugins; do
  grep -qxE "$lib" <<<"$depends" || fail "Depends: lacks $lib"
done
grep -E -- '-dev$' <<<"$depends" && fail "Depends: names a development package"

dpkg-deb -x "$deb" "$work/root"
root=$work/root

echo "== validators"
desktop-file-validate "$root/usr/share/applications/tavelin.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml ||
  fail "appstreamcli validate"
for page in tavelin tavelin-cli; do
  text=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/$page.1.gz" 2>&1) || fail "man $page"
  grep -q "^NAME" <<<"$text" && grep -q "$page $version" <<<"$text" ||
    fail "$page(1) has no NAME section or no version $version"
done
text=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/tavelin-cli.1.gz")
for sub in render download clear inspect ports; do
  grep -q "^TAVELIN-CLI ${sub^^}" <<<"$text" || fail "tavelin-cli(1) has no section for $sub"
done

echo "== programs"
# No display: --version must not need one.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/tavelin" --version 2>&1)
[[ $out == "tavelin $version" ]] || fail "tavelin --version said: $out"
out=$("$root/usr/bin/tavelin-cli" --version 2>&1)
[[ $out == "tavelin-cli $version" ]] || fail "tavelin-cli --version said: $out"

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian found errors"

((failures == 0)) || { echo "$failures failure(s)"; exit 1; }
echo "package ok: $(basename "$deb")"
