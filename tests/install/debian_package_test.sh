#!/bin/bash
# cpack builds a Debian package of this build tree that dpkg can install and lintian passes.
# usage: debian_package_test.sh BUILD_DIR VERSION
set -eu
build=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/quillory_*.deb)
[ "$(basename "$deb")" = "quillory_${version}_$(dpkg --print-architecture).deb" ] || fail "package file $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillory ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ -n "$(field Section)" ] || fail "no Section"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
for library in libc6 libqt6widgets6 libsqlite3-0 libsodium23; do
    grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "the description has no body"
# Removing the package must never reach the user's data: no maintainer scripts at all.
dpkg-deb -e "$deb" "$work/control"
[ "$(ls "$work/control" | sort | tr '\n' ' ')" = "control md5sums " ] ||
    fail "control area holds: $(ls "$work/control")"

dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' >"$work/contents"
expect() {  # expect MODE PATH: one entry of that mode, owned by root
    grep -qxF -- "$1 root/root ./usr/$2" "$work/contents" || fail "package lacks $1 /usr/$2"
}
for program in Quillory reminder quillory-db; do
    expect -rwxr-xr-x "bin/$program"
    dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/bin/$program" >"$work/program"
    file -b "$work/program" | grep -q ', stripped' || fail "$program is not stripped"
done
expect -rw-r--r-- share/quillory/quillory.conf
expect -rw-r--r-- share/applications/org.quillory.Quillory.desktop
expect -rw-r--r-- share/applications/org.quillory.Reminder.desktop
expect -rw-r--r-- share/metainfo/org.quillory.Quillory.metainfo.xml
expect -rw-r--r-- share/icons/hicolor/scalable/apps/org.quillory.Quillory.svg
expect -rw-r--r-- share/doc/quillory/copyright
expect -rw-r--r-- share/doc/quillory/changelog.gz
for page in Quillory reminder quillory-db; do expect -rw-r--r-- "share/man/man1/$page.1.gz"; done
if grep -Eq '/bin/(quillory\.conf|address\.mdb)$' "$work/contents"; then fail "settings or database in bin/"; fi

# The changelog's newest entry is this version.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/quillory/changelog.gz | zcat | head -1 |
    grep -q "^quillory ($version) " || fail "changelog.gz does not start with version $version"

# Lintian: no errors and no warnings. The info-level note that stays, and why:
#   binary-has-unneeded-section      cpack strips with plain strip, which keeps .comment
lintian --fail-on error,warning --info "$deb" >"$work/lintian" 2>&1 || { cat "$work/lintian" >&2; fail "lintian"; }
if grep -E '^[EW]: ' "$work/lintian" >&2; then fail "lintian found errors or warnings"; fi
echo "debian package ok"
