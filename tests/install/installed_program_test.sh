#!/usr/bin/env bash
# The installed program, started from a folder that has nothing to do with
# it, finds its sound library and its music and keeps running with its
# window up; a libfmod.so lying in that folder is never loaded.
#   installed_program_test.sh <cmake> <readelf> <build dir> <libdir> <decoy libfmod.so>
source "$(dirname "$0")/common.sh"
cmake=$1 readelf=$2 build=$3 libdir=$4 decoy=$5

prefix=$scratch/prefix
install_into "$cmake" "$build" "$prefix"
program=$prefix/bin/InfoFile
sound_dir=$prefix/$libdir/$brochure_package
[ -x "$program" ] || fail "no program at $program"
[ -f "$sound_dir/libfmod.so" ] || fail "no sound library at $sound_dir/libfmod.so"

# bin/ holds a link to the program, which lives beside its library.
[ -L "$program" ] || fail "$program is not a link to the program in its private folder"
[ "$(readlink -f "$program")" = "$(readlink -f "$sound_dir/InfoFile")" ] ||
    fail "$program leads to $(readlink -f "$program"), not to $sound_dir/InfoFile"

# The program opens its sound library by full path, beside itself; what the
# dynamic loader searches for it is beside it too: RUNPATH exactly $ORIGIN
# (not RPATH, which would also bind its libraries' own searches; no empty
# entry, which would be the current folder).
dynamic=$("$readelf" -d "$sound_dir/InfoFile")
if grep -q '(RPATH)' <<<"$dynamic"; then fail "the program has an RPATH entry, not a RUNPATH"; fi
runpath=$(sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p' <<<"$dynamic")
[ "$runpath" = '$ORIGIN' ] || fail "RUNPATH is [$runpath], not exactly [\$ORIGIN]"

one_second=$((44100 * 2 * 4))  # float stereo, as the disk driver writes it

# run_case <label> <command...>: starts the program the given way from a
# fresh working folder holding the decoy, lets it play, then closes it.
run_case() {
    local label=$1
    shift
    local case_dir=$scratch/$label
    local work=$case_dir/work
    local audio=$case_dir/audio.raw
    local errors=$case_dir/stderr
    mkdir -p "$work"
    cp "$decoy" "$work/libfmod.so"

    (cd "$work" && exec env -u LD_LIBRARY_PATH -u LD_PRELOAD \
        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" "$@") 2>"$errors" &
    running_pid=$!
    local started=$SECONDS size
    # Without its library the program ends at once and says so on stderr
    # only; still running after two seconds of music means it got past it.
    while :; do
        if ! kill -0 "$running_pid" 2>/dev/null; then
            local status=0
            wait "$running_pid" || status=$?
            running_pid=
            cat "$errors" >&2
            fail "$label: the program ended by itself (exit $status)"
        fi
        size=$(stat -c %s "$audio" 2>/dev/null || echo 0)
        if [ $((SECONDS - started)) -ge 3 ] && [ "$size" -ge "$one_second" ]; then break; fi
        [ $((SECONDS - started)) -lt 30 ] || fail "$label: only $size bytes of audio after 30 s"
        sleep 0.2
    done

    local maps
    maps=$(cat "/proc/$running_pid/maps")
    grep -qF "$sound_dir/libfmod.so" <<<"$maps" ||
        fail "$label: the installed sound library is not the one loaded"
    if grep -qF "$work/" <<<"$maps"; then fail "$label: something was loaded from the working folder"; fi

    kill -TERM "$running_pid"
    local waited=0
    while kill -0 "$running_pid" 2>/dev/null && [ $waited -lt 50 ]; do
        sleep 0.2
        waited=$((waited + 1))
    done
    kill -KILL "$running_pid" 2>/dev/null || true
    wait "$running_pid" 2>/dev/null || true
    running_pid=

    # The program reports a missing library, output or music on stderr,
    # each line starting with its name.
    if grep '^InfoFile:' "$errors" >&2; then fail "$label: the program reported a problem"; fi

    # A module that loads but is not the music (or no module at all) gives
    # silence: only the samples show that the music was found.
    local peak
    peak=$(od -An -v -t f4 "$audio" |
        awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > m) m = v } } END { printf "%.4f", m + 0 }')
    awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' ||
        fail "$label: the audio written is silent (peak $peak)"
    echo "ok: $label (audio peak $peak)"
}

# As a menu starts it (Exec=InfoFile), and through a link in another folder,
# which must still resolve to the installed layout.
run_case by_name_on_path env PATH="$prefix/bin:$PATH" InfoFile
mkdir -p "$scratch/elsewhere"
ln -s "$program" "$scratch/elsewhere/infofile"
run_case through_symlink "$scratch/elsewhere/infofile"
