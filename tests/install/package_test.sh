#!/usr/bin/env bash
# The Debian package: named and versioned as the project, holding exactly
# what `cmake --install` puts in place, its program finding its library
# inside the package, its control data naming every package the program
# needs at run time, its copyright and changelog where Debian wants them,
# its AppStream description valid, and lintian finding no error in it.
#   package_test.sh <cmake> <cpack> <readelf> <build dir> <project version>
source "$(dirname "$0")/common.sh"
cmake=$1 cpack=$2 readelf=$3 build=$4 version=$5

command -v dpkg-deb >/dev/null || skip "dpkg-deb not found"
command -v dpkg >/dev/null || skip "dpkg not found"

# What the program uses outside itself: the libraries it and its sound
# library link or open, the two font packages, the C and C++ runtimes.
required=(
    libsdl2-2.0-0 libopenmpt0 libjpeg62-turbo libfreetype6 libfontconfig1 libpng16-16
    fonts-wine fonts-dejavu-core
    libc6 libstdc++6
)

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log" >&2
    fail "cpack -G DEB failed"
}
arch=$(dpkg --print-architecture)
deb=$scratch/out/${brochure_package}_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(cd "$scratch/out" && echo *.deb)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$brochure_package" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the project is $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"

# A Depends value on stdin as "name minimum" lines ("-" for no minimum),
# each alternative on its own line.
requirement_lines() {
    tr ',|' '\n\n' | sed -E \
        -e 's/^ *([^ (]+) *\( *>= *([^ )]+) *\) *$/\1 \2/' \
        -e 's/^ *([^ (]+) *(\(.*\))? *$/\1 -/'
}
depends=$(field Depends | requirement_lines)
for package in "${required[@]}"; do
    grep -q "^$package " <<<"$depends" || fail "Depends does not name $package: $(field Depends)"
done

# The machine that built and tested the program has what it needs, so it
# must satisfy every minimum; a version written without its Debian suffix
# (8.0 for 8.0~repack) is an easy way not to.
while read -r package minimum; do
    [ "$minimum" != - ] || continue
    installed=$(dpkg-query -W -f '${Status} ${Version}' "$package" 2>/dev/null) || continue
    [[ $installed == "install ok installed "* ]] || continue
    installed=${installed##* }
    dpkg --compare-versions "$installed" ge "$minimum" ||
        fail "Depends asks for $package (>= $minimum), this machine has $installed"
done <<<"$depends"

# The same files as a plain install, under /usr.
install_into "$cmake" "$build" "$scratch/prefix"
(cd "$scratch/prefix" && find . -type f | sort) >"$scratch/installed.txt"
dpkg-deb -x "$deb" "$scratch/root"
[ -d "$scratch/root/usr" ] || fail "the package installs nothing under /usr"
(cd "$scratch/root/usr" && find . -type f | sort) >"$scratch/packaged.txt"
diff -u "$scratch/installed.txt" "$scratch/packaged.txt" >&2 ||
    fail "the package does not hold what cmake --install puts in place (- installed, + packaged)"

# The package's own checksums, which dpkg --verify and debsums compare the
# installed files with: one for each file, and each the file's.
dpkg-deb -I "$deb" md5sums >"$scratch/md5sums" 2>/dev/null || fail "the package carries no md5sums"
[ "$(wc -l <"$scratch/md5sums")" = "$(cd "$scratch/root" && find . -type f | wc -l)" ] ||
    fail "the md5sums list $(wc -l <"$scratch/md5sums") files, the package has $(cd "$scratch/root" && find . -type f | wc -l)"
(cd "$scratch/root" && md5sum --quiet -c "$scratch/md5sums") >&2 || fail "a checksum in md5sums is not its file's"

# The packaged program's RUNPATH leads to the packaged library.
link=$scratch/root/usr/bin/InfoFile
[ -L "$link" ] || fail "the package's /usr/bin/InfoFile is not a link"
program=$(cd "$(dirname "$link")" && readlink -f "$(readlink "$link")")
runpath=$("$readelf" -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
found=
IFS=: read -r -a entries <<<"$runpath"
for entry in "${entries[@]}"; do
    dir=${entry/\$ORIGIN/$(dirname "$program")}
    if [ -f "$dir/libfmod.so" ]; then found=$dir; fi
done
[ -n "$found" ] || fail "no RUNPATH entry of the packaged program ([$runpath]) holds libfmod.so"

# Debian's places for the copyright (machine-readable) and the changelog
# (compressed, its newest entry the package's version).
doc=$scratch/root/usr/share/doc/$brochure_package
[ -f "$doc/copyright" ] || fail "no /usr/share/doc/$brochure_package/copyright"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format: $(head -n 1 "$doc/copyright")"
grep -q '^License: ' "$doc/copyright" || fail "the copyright file names no licence"
grep -qx 'License: Expat' "$doc/copyright" && grep -qx 'Copyright: 2026 The InfoFile developers' "$doc/copyright" ||
    fail "the copyright file does not give InfoFile's own work under the MIT (Expat) licence"
# The brochure's own part is its makers', under their licence; the package
# is theirs, and so is its manual page.
source "$build/brochure/brochure.env"
content=$(awk '/^Files: usr\/lib\//,/^$/' "$doc/copyright")
grep -qxF "Files: usr/lib/*/$brochure_package/$INFOFILE_BROCHURE_MUSIC" <<<"$content" &&
    grep -qxF "Copyright: $INFOFILE_BROCHURE_COPYRIGHT" <<<"$content" &&
    grep -qxF "License: $INFOFILE_BROCHURE_LICENCE" <<<"$content" ||
    fail "the copyright file does not give the brochure as its makers' ($INFOFILE_BROCHURE_COPYRIGHT, $INFOFILE_BROCHURE_LICENCE): $content"
grep -q "^License: $INFOFILE_BROCHURE_LICENCE\$" "$doc/copyright" && [ "$(grep -c "^License: $INFOFILE_BROCHURE_LICENCE\$" "$doc/copyright")" -ge 2 ] ||
    fail "the copyright file has no paragraph for the licence $INFOFILE_BROCHURE_LICENCE"
[ "$(field Maintainer)" = "$INFOFILE_BROCHURE_MAINTAINER" ] || fail "Maintainer: $(field Maintainer), the brochure says $INFOFILE_BROCHURE_MAINTAINER"
manual=$(gzip -dc "$scratch/root/usr/share/man/man1/InfoFile.1.gz" | tr '\n' ' ')
for words in "$INFOFILE_BROCHURE_NAME" "$INFOFILE_BROCHURE_COPYRIGHT" "/usr/share/doc/$brochure_package/copyright"; do
    grep -qF "${words//-/\\-}" <<<"$manual" || fail "the manual page does not say '$words'"
done
[ -f "$doc/changelog.gz" ] || fail "no /usr/share/doc/$brochure_package/changelog.gz"
newest=$(gzip -dc "$doc/changelog.gz" | head -n 1) || fail "changelog.gz does not decompress"
[[ $newest == "$brochure_package ($version) "* ]] || fail "the changelog's newest entry is '$newest', the package is $version"

# The AppStream description: its newest release is this version, and the
# validator has nothing to say beyond remarks.
metainfo=("$scratch"/root/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream description in /usr/share/metainfo"
grep -q "<release version=\"$version\"" "${metainfo[0]}" ||
    fail "$(basename "${metainfo[0]}") has no release $version"

grep -q '<project_license>MIT</project_license>' "${metainfo[0]}" ||
    fail "$(basename "${metainfo[0]}") does not give the project's licence as MIT"

checked_by=()
if command -v appstreamcli >/dev/null; then
    report=$(appstreamcli validate --no-net --no-color "${metainfo[0]}" 2>&1) ||
        { echo "$report" >&2; fail "appstreamcli validate rejects $(basename "${metainfo[0]}")"; }
    if grep -qE '^[EW]: ' <<<"$report"; then
        echo "$report" >&2
        fail "appstreamcli validate has errors or warnings for $(basename "${metainfo[0]}")"
    fi
    checked_by+=(appstreamcli)
else
    echo "note: appstreamcli not found (Debian package appstream); AppStream description not validated"
fi

# lintian: no errors. Its warnings are shown, not judged.
if command -v lintian >/dev/null; then
    # Exit status 2: tags at the --fail-on level were found; anything else
    # but 0 is lintian failing to run.
    status=0
    report=$(lintian --no-cfg --allow-root --fail-on error "$deb" 2>&1) || status=$?
    [ -z "$report" ] || echo "$report"
    [ $status -ne 2 ] || fail "lintian finds errors in the package"
    [ $status -eq 0 ] || fail "lintian did not run (exit status $status)"
    checked_by+=(lintian)
else
    echo "note: lintian not found (Debian package lintian); package not checked by it"
fi

# Whatever the packaged binaries link must be declared at least at the
# version dpkg-shlibdeps asks for: a library linked later, or a newer
# compiler, would otherwise give a package that installs and does not start.
if ! command -v dpkg-shlibdeps >/dev/null; then
    echo "note: dpkg-shlibdeps not found (Debian package dpkg-dev); linked libraries not compared"
    echo "ok: package ${checked_by[*]}"
    exit 0
fi
binaries=()
while IFS= read -r -d '' file; do
    [ "$(od -An -t x1 -N4 "$file" | tr -d ' \n')" = 7f454c46 ] && binaries+=("$file")
done < <(find "$scratch/root" -type f -print0)
mkdir -p "$scratch/shlibdeps/debian"
: >"$scratch/shlibdeps/debian/control"
linked=$(cd "$scratch/shlibdeps" && dpkg-shlibdeps -O "${binaries[@]}" 2>"$scratch/shlibdeps.log") || {
    cat "$scratch/shlibdeps.log" >&2
    fail "dpkg-shlibdeps failed on the packaged binaries"
}
while read -r package minimum; do
    [ -n "$package" ] || continue
    declared=$(awk -v p="$package" '$1 == p { print $2; exit }' <<<"$depends")
    [ -n "$declared" ] || fail "the binaries link $package, which Depends does not name"
    [ "$minimum" != - ] || continue
    if [ "$declared" = - ] || ! dpkg --compare-versions "$declared" ge "$minimum"; then
        fail "the binaries need $package (>= $minimum), Depends says ${declared/#-/no version}"
    fi
done < <(sed 's/^shlibs:Depends=//' <<<"$linked" | requirement_lines)
echo "ok: package ${checked_by[*]}"
