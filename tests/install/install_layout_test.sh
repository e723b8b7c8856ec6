#!/bin/bash
# `cmake --install` lays out a working copy under a prefix: the programs, their desktop
# entries, icons, AppStream metadata, manual pages and the delivered settings file.
# usage: install_layout_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1 source=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with space"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
share="$prefix/share"

# bin/ holds the three programs and nothing else: no quillory.conf there is what tells an
# installed copy from a program folder, and a delivered address.mdb would be shared by all.
[ "$(ls -A "$prefix/bin" | sort | tr '\n' ' ')" = "Quillory quillory-db reminder " ] ||
    fail "bin/ holds: $(ls -A "$prefix/bin")"
for program in Quillory reminder quillory-db; do
    [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
    file -b "$prefix/bin/$program" | grep -q '^ELF' || fail "$program is not an ELF program"
done

conf="$share/quillory/quillory.conf"
cmp -s "$conf" "$source/tools/quillory.conf" || fail "share/quillory/quillory.conf is not the delivered one"
[ "$(stat -c %a "$conf")" = 644 ] || fail "share/quillory/quillory.conf mode $(stat -c %a "$conf")"
[ -z "$(find "$prefix" -name address.mdb)" ] || fail "a database was installed"

# Desktop entries: valid, and each starts a program that is installed, with an icon that is.
declare -A exec=([org.quillory.Quillory]=Quillory [org.quillory.Reminder]=reminder)
for id in "${!exec[@]}"; do
    entry="$share/applications/$id.desktop"
    [ -f "$entry" ] || fail "no $id.desktop"
    out=$(desktop-file-validate "$entry" 2>&1) || fail "$id.desktop: $out"
    [ -z "$out" ] || fail "$id.desktop: $out"
    [ "$(sed -n 's/^Exec=//p' "$entry")" = "${exec[$id]}" ] || fail "$id.desktop Exec"
    [ "$(sed -n 's/^Icon=//p' "$entry")" = org.quillory.Quillory ] || fail "$id.desktop Icon"
    grep -qx 'Categories=Office;ContactManagement;' "$entry" || fail "$id.desktop Categories"
done

# AppStream: the metadata validates against the tree, and its launchable is an entry here.
metainfo="$share/metainfo/org.quillory.Quillory.metainfo.xml"
out=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1) || fail "metainfo: $out"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ -f "$share/applications/$launchable" ] || fail "metainfo launches '$launchable', which is not installed"
out=$(appstreamcli validate-tree --no-net --strict "$prefix" 2>&1) || fail "metainfo in the tree: $out"

# Icons: a PNG of each hicolor size, and the scalable one.
for size in 16 22 24 32 48 64 128 256; do
    icon="$share/icons/hicolor/${size}x${size}/apps/org.quillory.Quillory.png"
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "${size}x${size} icon is $(file -b "$icon")"
done
svg="$share/icons/hicolor/scalable/apps/org.quillory.Quillory.svg"
file -b "$svg" | grep -q '^SVG' || fail "scalable icon is $(file -b "$svg")"

# Manual pages: compressed without name or time stamp, and rendered without a warning.
for page in Quillory reminder quillory-db; do
    gz="$share/man/man1/$page.1.gz"
    gzip -t "$gz" 2>/dev/null || fail "$page.1.gz is not gzipped"
    # header bytes 3..7: flags (no file name) and a zero time stamp
    [ "$(od -A n -t x1 -j 3 -N 5 "$gz" | tr -d ' ')" = 0000000000 ] || fail "$page.1.gz carries a name or time"
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$gz" 2>&1 >/dev/null) || fail "man $page: $out"
    [ -z "$out" ] || fail "man $page warns: $out"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$gz" 2>/dev/null | grep -q "^NAME" || fail "man $page has no NAME section"
done

doc="$share/doc/quillory"
head -1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
zcat "$doc/changelog.gz" | head -1 | grep -q '^quillory (' || fail "changelog.gz"
echo "install layout ok"
