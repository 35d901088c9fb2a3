#!/usr/bin/env bash
# The kit's manual page, infofile-brochure(1): it renders with no warning
# from groff or man, its SYNOPSIS is the tool's own usage text line for
# line (so a command or an option added to the tool without its page fails
# here), and it names every export target the tool has.
#   manual_page_test.sh <infofile-brochure> <its page (tools/brochure/infofile-brochure.1)>
set -uo pipefail
tool=$1 page=$2
command -v groff >/dev/null && command -v man >/dev/null ||
    { echo "SKIP: needs groff and man (scripts/install-deps.sh installs man-db)"; exit 77; }
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

warnings=$(groff -ww -man -z -Tutf8 "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"

# As text, without bold or underline, one line a line of the synopsis.
text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
synopsis=$(sed -n '/^SYNOPSIS$/,/^[A-Z]/{/^  /s/^ *//p}' <<<"$text")
usage=$("$tool" 2>&1 >/dev/null | sed -n 's/^\(usage:\)\{0,1\} *\(infofile-brochure .*\)/\2/p')
[ -n "$usage" ] || fail "the tool gave no usage text"
[ "$synopsis" = "$usage" ] || fail "the page's SYNOPSIS is not the tool's usage text:
$(diff <(echo "$usage") <(echo "$synopsis") | sed 's/^/    /')"
# Each command has its entry under COMMANDS, not only its synopsis line.
for command in $(awk '{ print $2 }' <<<"$usage"); do
    sed -n '/^COMMANDS$/,/^[A-Z]/p' <<<"$text" | grep -Eq "^       $command( |$)" ||
        fail "no entry for '$command' under COMMANDS"
done
# The export's targets, as the tool lists those of its build.
targets=$("$tool" export 2>&1 | sed -n 's/.*targets in this build: *//p')
[ -n "$targets" ] || fail "the tool named no export target"
for target in $targets; do
    sed -n '/^COMMANDS$/,/^[A-Z]/p' <<<"$text" | grep -Eq "^ +$target( |$)" || fail "no entry for export target '$target'"
done
echo "$failures checks failed"
[ "$failures" = 0 ]
