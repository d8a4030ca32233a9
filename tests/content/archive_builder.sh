#!/usr/bin/env bash
# The archive builder (tools/build_content.py) against the game:
#
#   - the shipped content.xml converted to UTF-8, with an author's own
#     members beside it (a sound of sox's in place of the menu music, and a
#     new one named by content.xml), is built, and the archive holds the
#     author's bytes under their names;
#   - a table of bad content (not XML, not of its encoding, a missing entry,
#     a damaged picture, a level's damaged picture, a cut binary mesh, a
#     file that is no sound, a WAV of sox's with more channels than the game mixes) is refused by the builder in exactly the words racer_gl prints
#     for the same archive (under Xvfb); where a reader of the file refused
#     it, racer_gl prints the content error once, its reason in it and on no
#     other line.
#
#     tests/content/archive_builder.sh CONTENT_CHECK RACER_GL WORK_DIR
#
# CONTENT_CHECK is the build's content-check.sh, RACER_GL the program, beside
# which the shipped quorin.zip lies. Exits 77 (skipped) when racer_gl has
# not been built, or fails then when QUORIN_NO_SKIP is set.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
check="$1" program="$2" work="$3"
source "$here/../skip.sh"
[ -x "$program" ] || skip_test archive_builder "$program not built"
shipped="$(dirname "$program")/quorin.zip"
export SDL_AUDIODRIVER=dummy
export LSAN_OPTIONS="suppressions=$here/../lsan.supp:print_suppressions=0:exitcode=0"
rm -rf "$work" && mkdir -p "$work" || exit 1
work="$(cd "$work" && pwd)"
# One line a failure (the cases run side by side).
failed() {
    echo "archive_builder: $1: $2" | tee -a "$work/failures" >&2
}

# A content/ folder of the shipped content.xml in UTF-8: FOLDER.
utf8_content() {
    mkdir -p "$1"
    unzip -p "$shipped" content.xml | iconv -f ISO-8859-1 -t UTF-8 |
        sed '1s/encoding="ISO-8859-1"/encoding="UTF-8"/' >"$1/content.xml"
}
build() {
    python3 "$root/tools/build_content.py" --content "$1" --out "$2" --skip-drive --check sh "$check"
}

# --- an author's UTF-8 content.xml and members of their own
author="$work/author/content"
utf8_content "$author"
mkdir -p "$author/music" "$author/sounds"
sox -n -r 22050 -c 1 -b 16 -t wav "$author/music/menu.mod" synth 0.3 sine 330 2>/dev/null
sox -n -r 22050 -c 1 -b 16 -t wav "$author/sounds/author.wav" synth 0.1 sine 880 2>/dev/null
sed -i 's|<clickSelect>sounds/select.wav</clickSelect>|<clickSelect>sounds/author.wav</clickSelect>|' "$author/content.xml"
grep -q très "$author/content.xml" || failed author "the converted content.xml holds no UTF-8 \"très\""
if build "$author" "$work/author/quorin.zip" >"$work/author/build.log" 2>&1; then
    for member in content.xml music/menu.mod sounds/author.wav; do
        unzip -p "$work/author/quorin.zip" "$member" | cmp -s - "$author/$member" ||
            failed author "the archive's $member is not the author's"
    done
else
    failed author "the builder refused it: $(cat "$work/author/build.log")"
fi

# --- bad content: name | the reason a reader gave, said once ("" where
# the refusal is the content's own, which names no reader) | what is done to the UTF-8 content/
# folder (run in it). A level is built when its race starts: racer_gl is
# taken there (Enter on "1 joueur", Enter on the first ship).
cases=(
    undefined-entity 'undefined entity "&eacute;"' "sed -i 's|<gameName>|<gameName>\&eacute;|' content.xml"
    euro-sign "(U+20AC)" "sed -i 's|bleu très rapide|bleu très rapide €|' content.xml"
    utf16 "the text is UTF-16, which is not read" "iconv -f UTF-8 -t UTF-16 content.xml >u16 && mv u16 content.xml"
    missing-entry "" "sed -i '/<tickTime>/d' content.xml"
    damaged-picture "a PNG chunk runs past the end of the file"
        "mkdir -p menu && unzip -p '$shipped' menu/background.png | head -c 300 >menu/background.png"
    level-picture "a PNG chunk runs past the end of the file"
        "mkdir -p levels/level1 && unzip -p '$shipped' levels/level1/slow.png | head -c 100 >levels/level1/slow.png"
    no-sound "libsndfile: "
        "mkdir -p sounds && echo 'no sound at all' >sounds/jump.wav"
    damaged-mesh "bad binary mesh"
        "mkdir -p ships && unzip -p '$shipped' ships/titan.cmsh | head -c 200 >ships/titan.cmsh"
    refused-sound "a stream with 17 channels at 22050 Hz, which the game does not play"
        "mkdir -p sounds && sox -n -r 22050 -c 17 -b 16 -t wav sounds/death.wav synth 0.1 sine 440"
)
run_case() {
    local name="$1" reason="$2" change="$3" dir="$work/$1"
    utf8_content "$dir/content"
    (cd "$dir/content" && eval "$change") || { failed "$name" "the case could not be made"; return; }
    build "$dir/content" "$dir/built.zip" >"$dir/build.log" 2>&1 && failed "$name" "the builder wrote the archive"
    # The game over the shipped archive with the same members replaced.
    mkdir -p "$dir/game"
    python3 - "$shipped" "$dir/content" "$dir/game/quorin.zip" <<'PY'
import os, sys, zipfile
shipped, content, target = sys.argv[1:]
own = {}
for folder, _, files in os.walk(content):
    for name in files:
        path = os.path.join(folder, name)
        own[os.path.relpath(path, content).replace(os.sep, "/")] = open(path, "rb").read()
with zipfile.ZipFile(shipped) as z, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
    for name in sorted(set(z.namelist()) | set(own)):
        out.writestr(name, own[name] if name in own else z.read(name))
PY
    (cd "$dir/game" && exec timeout 120 "$program") >"$dir/game.log" 2>&1 &
    local pid=$! presses=0
    while kill -0 $pid 2>/dev/null && [ $presses -lt 60 ]; do
        sleep 1
        [ "$name" = level-picture ] && xdotool search --name "^Quorin$" key --window %1 Return 2>/dev/null
        presses=$((presses + 1))
    done
    wait $pid
    grep "^quorin: content error: " "$dir/build.log" >"$dir/build.errors"
    grep "^quorin: content error: " "$dir/game.log" >"$dir/game.errors"
    [ -s "$dir/game.errors" ] || failed "$name" "racer_gl printed no content error"
    cmp -s "$dir/build.errors" "$dir/game.errors" ||
        failed "$name" "the builder's words differ from racer_gl's: $(diff "$dir/build.errors" "$dir/game.errors")"
    if [ -n "$reason" ]; then
        [ "$(grep -c . "$dir/game.errors")" = 1 ] || failed "$name" "racer_gl printed more than one content error"
        [ "$(grep -c -F "$reason" "$dir/game.log")" = 1 ] && grep -q -F "$reason" "$dir/game.errors" ||
            failed "$name" "racer_gl's content error and its reason (\"$reason\") are not one line: $(cat "$dir/game.log")"
    fi
}

source "$here/../xvfb/xvfb.sh"
xvfb_start || exit 1
pids=()
for ((i = 0; i < ${#cases[@]}; i += 3)); do
    run_case "${cases[i]}" "${cases[i + 1]}" "${cases[i + 2]}" &
    pids+=($!)
done
wait "${pids[@]}"

if [ -s "$work/failures" ]; then
    echo "archive_builder: $(grep -c . "$work/failures") failures" >&2
    exit 1
fi
echo "archive_builder: the author's archive built; every bad case refused in racer_gl's words"
