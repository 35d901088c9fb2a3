#!/usr/bin/env bash
# infofile-brochure new: a whole brochure from the kit's example, whose
# check passes as it is, with its id made of the folder's name (or --id),
# its name from --name, and its package's and menu entry's names made of
# the id; a folder or names it refuses leave everything
# as it was, with one line saying why, exit 2; and a copy that fails
# halfway leaves nothing, not even its temporary folder.
#   new_test.sh <infofile-brochure> <the kit's example (brochures/faro-pixel-2027)>
set -uo pipefail
tool=$(realpath "$1") example=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-new.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
# Every file below a folder with its kind, mode and contents, to see it untouched.
snapshot() { (cd "$1" && find . -printf '%p %y %m %l\n' | sort && find . -type f -exec md5sum {} + | sort); }
field() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1/brochure.json" "$2"; }
umask 022
cases=$work/cases
mkdir "$cases" "$cases/empty-one" "$cases/full" "$cases/empty-target"
printf 'my notes\n' >"$cases/full/notes.txt"
printf 'not a folder\n' >"$cases/plain-file"
ln -s empty-target "$cases/link-to-empty"

# What is started well: folder | options | id | name (the example's unless given)
started() {
    local dir=$1 id=$2 name=$3
    shift 3
    local out at=$cases/$dir
    [[ $dir == /* ]] && at=$dir
    out=$(cd "$cases" && "$tool" new "$dir" "$@" 2>&1)
    local rc=$?
    [ $rc = 0 ] || { fail "new '$dir' $*: exit $rc: $out"; return; }
    [ "$(field "$at" id)" = "$id" ] || fail "new '$dir' $*: id '$(field "$at" id)', not '$id'"
    [ "$(field "$at" name)" = "$name" ] || fail "new '$dir' $*: name '$(field "$at" name)', not '$name'"
    [ "$(stat -c %a "$at")" = 755 ] || fail "new '$dir': the folder is $(stat -c %a "$at"), not as mkdir makes it"
    # Its package and menu entry its own, named after the id.
    [ "$(field "$at" package)" = "infofile-${id,,}" ] || fail "new '$dir' $*: package '$(field "$at" package)', not 'infofile-${id,,}'"
    [ "$(field "$at" desktop_id)" = "example.${id,,}.InfoFile" ] ||
        fail "new '$dir' $*: desktop_id '$(field "$at" desktop_id)', not 'example.${id,,}.InfoFile'"
    # The rest of the example as it was, and of its manifest all but those four lines.
    diff -r -x brochure.json "$example" "$at" >/dev/null || fail "new '$dir': not the example's files"
    [ "$(diff "$example/brochure.json" "$at/brochure.json" | grep -c '^>')" -le 4 ] ||
        fail "new '$dir': more of the manifest changed than its names: $(diff "$example/brochure.json" "$at/brochure.json")"
}
example_name=$(field "$example" name)
started "Fête de l'Été 2027" fete-de-l-ete-2027 "$example_name"
started empty-one empty-one "Ma Fête \"2027\" \\ 1" --name "Ma Fête \"2027\" \\ 1"
started "  ÆØÅ--Straße__Œuvre! " aeoa-strasse-oeuvre "$example_name"
started whatever Party-3 "Party 3" --id Party-3 --name "Party 3"
started "$work/cases/by-whole-path/" by-whole-path "$example_name"

# The check passes on what new wrote, as it is.
for dir in "Fête de l'Été 2027" empty-one; do
    "$tool" check "$cases/$dir" >"$work/check.log" 2>&1 || fail "the check failed on new '$dir': $(cat "$work/check.log")"
done

# What is refused: folder | options; with nothing anywhere written or changed.
refused() {
    local dir=$1
    shift
    local before out
    before=$(snapshot "$cases")
    out=$(cd "$cases" && "$tool" new "$dir" "$@" 2>&1)
    local rc=$?
    [ $rc = 2 ] || fail "new '$dir' $*: exit $rc, not 2 ($out)"
    [ "$(wc -l <<<"$out")" = 1 ] && [[ $out == "infofile-brochure: "* ]] || fail "new '$dir' $*: not one line: $out"
    [ "$(snapshot "$cases")" = "$before" ] || fail "new '$dir' $*: something was written or changed"
}
refused full
refused plain-file
refused link-to-empty
refused bad-id --id "my party"
refused bad-id --id ""
refused bad-id --id "fête"
refused "Демо ★"
refused bad-name --name "two
lines"
refused bad-name --name ""
refused missing/child

# A copy that fails halfway (a kit whose example holds a link to nowhere)
# leaves neither the folder nor the one it was being written in.
mkdir "$work/kit"
cp -r "$example" "$work/kit/example"
ln -s nowhere "$work/kit/example/pages/zz-broken"
before=$(snapshot "$cases")
out=$(cd "$cases" && INFOFILE_KIT=$work/kit "$tool" new halfway 2>&1)
rc=$?
[ $rc = 1 ] || fail "a broken example: exit $rc, not 1 ($out)"
[ "$(snapshot "$cases")" = "$before" ] || fail "a broken example left something: $(ls -A "$cases")"

echo "$failures checks failed"
[ "$failures" = 0 ]
