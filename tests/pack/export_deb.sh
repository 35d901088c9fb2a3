#!/usr/bin/env bash
# `infofile-brochure export --targets linux-deb` on two brochures, and the
# two packages installed side by side:
#   - export runs with no compiler on its PATH, and every program it starts
#     is recorded (strace): only the tool, gzip, dpkg-deb and what dpkg-deb
#     starts (tar);
#   - each package's control fields and files read back (dpkg-deb) and
#     compared with its manifest: name, version, maintainer, description,
#     the desktop file's name, command, icon and window class, the icons'
#     pictures, the manual page, the copyright file; lintian finds no error
#     in one; its Depends parses, names the package of every library the
#     program links (by this machine's package database), and beside each
#     library Ubuntu 24.04 renamed, that name; and Ubuntu 22.04's and
#     24.04's archives meet every clause;
#   - both installed together (dpkg -i), each started from its own command
#     under a virtual X display, its window's class its menu entry's
#     StartupWMClass (the two differ), its first page the same as the
#     brochure tool's preview to the pixel, its music playing, and quit
#     with 0;
#   - dpkg --verify finds each package's files as installed, and a file
#     changed afterwards;
#   - one purged, the other started again.
# Both are purged at the end. Skipped (77) when not root, or when a package
# of either name is already installed: it is someone else's.
#   export_deb.sh <build dir> <brochure folder> <brochure folder>
build=$(realpath "${1:?usage: $0 <build dir> <brochure> <brochure>}")
brochures=("$(realpath "${2:?}")" "$(realpath "${3:?}")")
here=$(dirname "$(realpath "$0")")
if [ "$(id -u)" != 0 ]; then echo "SKIP: needs root (dpkg -i)"; exit 77; fi
for t in strace dpkg-deb; do
    command -v $t >/dev/null || { echo "SKIP: $t not found (bash scripts/install-deps.sh installs it)"; exit 77; }
done
field_of() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1/brochure.json" "$2"; }
packages=()
for b in "${brochures[@]}"; do
    p=$(field_of "$b" package)
    if dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q installed; then
        echo "SKIP: a package named $p is already installed here; it is not this test's to replace"
        exit 77
    fi
    packages+=("$p")
done

tool=$build/bin/infofile-brochure
# lib.sh's X session, logs and checks; the program is started by its command.
set -- "$tool"
source "$here/../e2e/lib.sh"
installed=()
# dpkg, waiting while another program on the machine holds its lock (apt
# run by someone else, say) rather than failing at once: up to 5 minutes.
dpkg_locked() {
    local tries status
    for ((tries = 0; tries < 1500; tries++)); do
        dpkg "$@" >"$E2E_WORK/dpkg.last" 2>&1
        status=$?
        cat "$E2E_WORK/dpkg.last" >>"$E2E_WORK/dpkg.log"
        ((status != 0)) && grep -q "lock" "$E2E_WORK/dpkg.last" || return $status
        sleep 0.2
    done
    return $status
}
purge_ours() {
    local p
    for p in "${installed[@]}"; do dpkg_locked --purge "$p"; done
    installed=()
}
trap 'purge_ours; e2e_cleanup' EXIT

# A PATH with what export may start and nothing else: no compiler, linker,
# CMake or Wine to find.
mkdir -p "$E2E_WORK/path"
for program in gzip dpkg-deb tar; do ln -s "$(command -v $program)" "$E2E_WORK/path/$program"; done
strace=$(command -v strace)
debs=()
for i in 0 1; do
    b=${brochures[i]} p=${packages[i]}
    id=$(field_of "$b" id) version=$(field_of "$b" version)
    PATH=$E2E_WORK/path "$strace" -f -qq -e trace=execve -e signal=none -o "$E2E_WORK/execve-$id.log" \
        "$tool" export "$b" --out "$E2E_WORK/out" --targets linux-deb >"$E2E_WORK/export-$id.log" 2>&1
    rc=$?
    check "$id: export succeeds ($(tail -n 1 "$E2E_WORK/export-$id.log"))" test $rc = 0
    started=$(sed -n 's/.*execve("\([^"]*\)".*= 0$/\1/p' "$E2E_WORK/execve-$id.log" | xargs -n1 basename | sort -u | tr '\n' ' ')
    check "$id: it starts only itself, gzip, dpkg-deb and tar (started: $started)" \
        test "$started" = "dpkg-deb gzip infofile-brochure tar "
    deb=$E2E_WORK/out/$id-linux-deb/${p}_${version}_amd64.deb
    debs+=("$deb")
    check "$id: the folder holds the package alone" test "$(ls -A "$E2E_WORK/out/$id-linux-deb")" = "$(basename "$deb")"

    # The control fields, as the manifest gives them.
    summary=$(field_of "$b" summary)
    expect=(Package "$p" Version "$version" Maintainer "$(field_of "$b" maintainer)" Architecture amd64
            Description "${summary,}")
    for ((k = 0; k < ${#expect[@]}; k += 2)); do
        got=$(dpkg-deb -f "$deb" "${expect[k]}" | head -n 1)
        check "$id: ${expect[k]} is '${expect[k + 1]}' (got '$got')" test "$got" = "${expect[k + 1]}"
    done
    depends=$(dpkg-deb -f "$deb" Depends)
    for needed in libsdl2-2.0-0 libopenmpt0 libfreetype6 libpng16-16 libjpeg62-turbo libjpeg62 fonts-wine fonts-dejavu-core; do
        check "$id: it depends on $needed" grep -q "\\b$needed\\b" <<<"$depends"
    done
    # Every clause parses as Debian's syntax does, and each library the
    # program and its sound library link (and the JPEG decoder it loads)
    # comes from a package one of the clauses names, as this machine's own
    # package database says; the libraries renamed on Ubuntu 24.04 have that
    # name beside Debian's, at the same version.
    dpkg-deb -x "$deb" "$E2E_WORK/linked-$id"
    mapfile -t sonames < <({ objdump -p "$E2E_WORK/linked-$id/usr/lib/x86_64-linux-gnu/$p/InfoFile"
        objdump -p "$E2E_WORK/linked-$id/usr/lib/x86_64-linux-gnu/$p/libfmod.so"; } | awk '$1 == "NEEDED" { print $2 }' | sort -u)
    sonames+=(libjpeg.so.62)
    owners=()
    for soname in "${sonames[@]}"; do
        file=$(ldconfig -p | awk -v so="$soname" '$1 == so && /x86-64/ { print $NF; exit }')
        owner=
        for candidate in "$file" "/usr$file" "$(readlink -f "$file")" "$(readlink -f "$file" | sed 's,^/usr/,/,')"; do
            owner=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1) && [ -n "$owner" ] && break
        done
        owners+=("$soname=$owner")
    done
    python3 - "$depends" "${owners[@]}" <<'PY' || fail "$id: Depends is not right: $depends"
import re, sys
depends, owners = sys.argv[1], sys.argv[2:]
one = r"[a-z0-9][a-z0-9+.-]+(?::any)?(?: \((?:<<|<=|=|>=|>>) [0-9][A-Za-z0-9.+~:-]*\))?"
clauses = [c.strip() for c in depends.split(",")]
bad = [c for c in clauses if not re.fullmatch(one + r"(?: \| " + one + r")*", c)]
assert not bad, f"clauses that do not parse: {bad}"
names = [[a.split(" ")[0] for a in c.split(" | ")] for c in clauses]
for pair in owners:
    soname, owner = pair.split("=")
    assert owner, f"no package of this machine holds {soname}"
    assert any(owner in alternatives for alternatives in names), f"{soname} is {owner}'s, which no clause names"
for debian, other in (("libopenmpt0", "libopenmpt0t64"), ("libpng16-16", "libpng16-16t64")):
    clause = next(c for c in clauses if c.split(" ")[0] == debian)
    bound = clause.split(" | ")[0][len(debian):]
    assert f" | {other}{bound}" in clause, f"{debian}'s clause lacks {other}{bound}: {clause}"
print(f"ok: Depends parses; {len(owners)} linked libraries' packages each named; Ubuntu 24.04's names beside Debian's")
PY
    # And every clause is met on the oldest and the newest Ubuntu release
    # the package is for, by what each release's archive has (its versions,
    # written down here from the archive, not from this program).
    python3 - "$depends" <<'PY' || fail "$id: Ubuntu cannot install it: $depends"
import subprocess, sys
releases = {
    "Ubuntu 22.04": {
        "libc6": "2.35-0ubuntu3", "libstdc++6": "12.3.0-1ubuntu1~22.04", "libgcc-s1": "12.3.0-1ubuntu1~22.04",
        "libsdl2-2.0-0": "2.0.20+dfsg-2build1", "libopenmpt0": "0.6.1-1", "libpng16-16": "1.6.37-3build5",
        "libfreetype6": "2.11.1+dfsg-1build1", "libfontconfig1": "2.13.1-4.2ubuntu5", "libx11-6": "2:1.7.5-1",
        "libjpeg62": "1:6b2-3", "libjpeg-turbo8": "2.1.2-0ubuntu1", "fonts-wine": "6.0.3~repack-1",
        "fonts-dejavu-core": "2.37-2build1"},
    "Ubuntu 24.04": {
        "libc6": "2.39-0ubuntu8", "libstdc++6": "14-20240412-0ubuntu1", "libgcc-s1": "14-20240412-0ubuntu1",
        "libsdl2-2.0-0": "2.30.0+dfsg-1build3", "libopenmpt0t64": "0.7.3-1.1build3", "libpng16-16t64": "1.6.43-5build1",
        "libfreetype6": "2.13.2+dfsg-1build3", "libfontconfig1": "2.15.0-1.1ubuntu2", "libx11-6": "2:1.8.7-1build1",
        "libjpeg62": "1:6b2-3.1build1", "libjpeg-turbo8": "2.1.5-2ubuntu2", "fonts-wine": "9.0~repack-4build3",
        "fonts-dejavu-core": "2.37-8"},
}
def met(alternative, archive):
    name, _, bound = alternative.partition(" ")
    if name not in archive:
        return False
    if not bound:
        return True
    relation, version = bound.strip("()").split(" ")
    op = {">=": "ge", ">>": "gt", "=": "eq", "<=": "le", "<<": "lt"}[relation]
    return subprocess.run(["dpkg", "--compare-versions", archive[name], op, version]).returncode == 0
unmet = [(release, clause) for release, archive in releases.items()
         for clause in (c.strip() for c in sys.argv[1].split(","))
         if not any(met(a.strip(), archive) for a in clause.split(" | "))]
assert not unmet, "\n".join(f"{r} has nothing for: {c}" for r, c in unmet)
print("ok: every clause is met on " + " and ".join(releases))
PY

    # Its files: everything under the package's own names.
    dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's,^\./,/,; s,/$,,' | sort >"$E2E_WORK/files-$id"
    desktop_id=$(field_of "$b" desktop_id) music=$(field_of "$b" music)
    for f in /usr/bin/$p /usr/lib/x86_64-linux-gnu/$p/InfoFile /usr/lib/x86_64-linux-gnu/$p/libfmod.so \
        /usr/lib/x86_64-linux-gnu/$p/$music /usr/share/applications/$desktop_id.desktop \
        /usr/share/metainfo/$desktop_id.metainfo.xml /usr/share/icons/hicolor/32x32/apps/$p.png \
        /usr/share/icons/hicolor/256x256/apps/$p.png /usr/share/man/man1/$p.1.gz \
        /usr/share/doc/$p/copyright /usr/share/doc/$p/changelog.gz; do
        check "$id: the package has $f" grep -qx "$f" "$E2E_WORK/files-$id"
    done
    check "$id: it has no file outside its own names" \
        test -z "$(grep -v -e "/$p\(/\|\.\|$\)" -e "/$desktop_id\." -e '/$' "$E2E_WORK/files-$id" | grep -vx -f <(
            printf '%s\n' /usr /usr/bin /usr/lib /usr/lib/x86_64-linux-gnu /usr/share /usr/share/applications \
                /usr/share/metainfo /usr/share/icons /usr/share/icons/hicolor /usr/share/man /usr/share/man/man1 \
                /usr/share/doc /usr/share/icons/hicolor/{32x32,256x256} /usr/share/icons/hicolor/{32x32,256x256}/apps))"
    root=$E2E_WORK/root-$id
    dpkg-deb -x "$deb" "$root"
    desktop=$root/usr/share/applications/$desktop_id.desktop
    for line in "Name=$(field_of "$b" name)" "Exec=$p" "Icon=$p" "StartupWMClass=$id"; do
        check "$id: the desktop file says $line" grep -qx "$line" "$desktop"
    done
    python3 - "$b" "$root/usr/share/icons/hicolor" "$p" "$build/brochure/drawn" "$id" <<'PY' || fail "$id: the icons are not the brochure's"
import json, struct, sys, os
folder, icons, package, drawn, bid = sys.argv[1:]
m = json.load(open(os.path.join(folder, "brochure.json")))
for kind, size in (("icon", 32), ("icon_large", 256)):
    got = open(f"{icons}/{size}x{size}/apps/{package}.png", "rb").read()
    w, h = struct.unpack(">II", got[16:24])
    assert got[:8] == b"\x89PNG\r\n\x1a\n" and (w, h) == (size, size), (kind, w, h)
    if kind in m.get("pictures", {}):
        assert got == open(os.path.join(folder, m["pictures"][kind]), "rb").read(), kind
print(f"ok: {bid}: the icons are the brochure's, 32 and 256 pixels square")
PY
    manual=$(gzip -dc "$root/usr/share/man/man1/$p.1.gz")
    check "$id: the manual page is named for the command" grep -q "^${p//-/\\\\-} \\\\- " <<<"$manual"
    check "$id: the manual page names the party" grep -qF "$(field_of "$b" name | sed 's/-/\\-/g')" <<<"$manual"
    check "$id: the copyright file is the brochure's" grep -qx "Files: usr/lib/\*/$p/$music" "$root/usr/share/doc/$p/copyright"
    check "$id: the copyright file gives its copyright" grep -qxF "Copyright: $(field_of "$b" copyright)" "$root/usr/share/doc/$p/copyright"
    # The package's own checksums (dpkg makes up its own for a package that
    # has none, which would hide their absence once installed): one line
    # for each file, and each the file's.
    dpkg-deb -I "$deb" md5sums >"$E2E_WORK/md5sums-$id" 2>/dev/null
    check "$id: the package carries md5sums for each of its $(find "$root" -type f | wc -l) files ($(wc -l <"$E2E_WORK/md5sums-$id") listed)" \
        test "$(find "$root" -type f | wc -l)" = "$(wc -l <"$E2E_WORK/md5sums-$id")"
    check "$id: each checksum is its file's" eval '(cd "$root" && md5sum --quiet -c "$E2E_WORK/md5sums-$id")'
    check "$id: no template name is left unfilled" test -d "$root/usr/share" -a -z "$(grep -rl '@INFOFILE' "$root/usr/share")"
    # lintian takes a minute a package here: the second brochure's stands for both.
    if ((i == 1)) && command -v lintian >/dev/null; then
        lintian --no-cfg --allow-root --fail-on error "$deb" >"$E2E_WORK/lintian-$id.log" 2>&1
        rc=$?
        check "$id: lintian finds no error (exit $rc; $(grep '^E:' "$E2E_WORK/lintian-$id.log" | tr '\n' ' '))" test $rc = 0
    fi
    "$tool" preview "$b" --out "$E2E_WORK/preview-$id" >/dev/null || fatal "$id: the preview failed"
done
((E2E_FAILURES == 0)) || fatal "the packages are not right; not installing them"

# Installed together: neither replaces a file of the other.
dpkg_locked -i "${debs[@]}"
rc=$?
installed=("${packages[@]}")
check "both packages install together (dpkg -i exit $rc)" test $rc = 0
((rc == 0)) || { cat "$E2E_WORK/dpkg.log"; fatal "dpkg -i failed"; }

e2e_start_x
# Started by its command from its own folder's music and library; its first
# section's page as the preview drew it, its music playing, quit with 0.
started_shows_its_brochure() { # index
    local id p=${packages[$1]}
    id=$(field_of "${brochures[$1]}" id)
    rm -f "$E2E_WORK/music.f32"
    # From a folder of no package's: it finds its library and music itself.
    echo "--- /usr/bin/$p" >>"$E2E_WORK/program.log"
    (cd "$E2E_WORK" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_WORK/music.f32" "/usr/bin/$p") \
        >>"$E2E_WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
    # The window is titled with the command's name.
    WID=$(xs_wait_window "$p" 30 "$PROGRAM_PID") ||
        fatal "$p: no window appeared: the program ended first, or 30 s passed"
    # The desktop groups its windows under its own menu entry, apart from
    # the other brochure's.
    class=$(sed -n 's/^StartupWMClass=//p' "/usr/share/applications/$(field_of "${brochures[$1]}" desktop_id).desktop")
    check "$p: its window's class is its menu entry's StartupWMClass, '$class' ($(xprop -id "$WID" WM_CLASS))" \
        test -n "$class" -a "$(xprop -id "$WID" WM_CLASS)" = "WM_CLASS(STRING) = \"$class\", \"$class\""
    classes[$1]=$class
    convert "$E2E_WORK/preview-$id/1-page.png" -crop "${FRAME_AREA[2]}x${FRAME_AREA[3]}+${FRAME_AREA[0]}+${FRAME_AREA[1]}" \
        +repage "$E2E_WORK/expected-$id.png"
    xs_click "$WID" 75 158
    xs_move "$WID" "${BACKGROUND_POINT[@]}"
    frame_is() {
        e2e_shot "frame-$id" "${FRAME_AREA[@]}"
        xs_same_image "$E2E_WORK/expected-$id.png" "$E2E_WORK/frame-$id.png"
    }
    check "$p: its first page shows as the preview laid it out" xs_retry 10 frame_is
    playing() { [ -s "$E2E_WORK/music.f32" ] && [ "$(e2e_peak "$E2E_WORK/music.f32")" != 0.0000 ]; }
    check "$p: its music plays" xs_retry 10 playing
    xs_click "$WID" "${QUIT_POINT[@]}"
    e2e_wait_exit 20 || fatal "$p: the quit button did not end it"
    check "$p: it exits with 0" test "$PROGRAM_RC" = 0
}
classes=()
started_shows_its_brochure 0
started_shows_its_brochure 1
check "the two windows' classes differ (${classes[*]})" test "${classes[0]}" != "${classes[1]}"

# Each package's files as dpkg installed them, by the checksums it carries;
# a file changed since is found.
for p in "${packages[@]}"; do
    report=$(dpkg --verify "$p" 2>&1)
    check "$p: dpkg --verify finds every file as installed (${report:-nothing to say})" test $? = 0 -a -z "$report"
done
changed=/usr/share/doc/${packages[0]}/copyright
echo "changed" >>"$changed"
check "dpkg --verify finds a changed file of ${packages[0]}" \
    eval 'dpkg --verify "${packages[0]}" | grep -q "^..5...... . $changed\$"'

# The first removed: the second keeps every file and still starts.
dpkg_locked --purge "${packages[0]}"
check "${packages[0]} is purged" test $? = 0
installed=("${packages[1]}")
check "its command is gone" test ! -e "/usr/bin/${packages[0]}"
missing=$(dpkg -L "${packages[1]}" | while read -r f; do [ -e "$f" ] || echo "$f"; done)
check "${packages[1]} keeps every file (missing: ${missing:-none})" test -z "$missing"
started_shows_its_brochure 1
purge_ours
e2e_done
