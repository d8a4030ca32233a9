#!/usr/bin/env bash
# Plays the scripted screens of tests/game/scripted/ContentFramesTest.cpp
# three times: over the quorin.zip of the working directory; over the same
# archive with its content.xml rewritten by tools/rewrite_content.py (UTF-8
# with a byte-order mark, CRLF line ends, comments between every entry and
# inside every text, CDATA); and over the archive the archive builder makes
# of the shipped content.xml converted to UTF-8 (its declaration saying
# so), checked by the build's own content check. The later runs must draw
# every screen as the first did, pixel for pixel.
#
#     tests/game/content_frames.sh CONTENT_CHECK FOLDER RUNNER... PROGRAM
#
# CONTENT_CHECK is the build's content-check.sh (tools/build_content.py
# --check). FOLDER receives the archives and the runs' frames (shipped/,
# rewritten/, utf8/);
# RUNNER... PROGRAM is how the program is started (tests/xvfb/run.sh, or
# tests/d3d/wine-window.sh and its Wine root).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
check="$1" folder="$2"
shift 2
[ -f quorin.zip ] || { echo "content_frames: no quorin.zip in $(pwd)" >&2; exit 1; }
rm -rf "$folder" && mkdir -p "$folder/shipped" "$folder/rewritten" "$folder/utf8/content" || exit 1
folder="$(cd "$folder" && pwd)"
cp quorin.zip "$folder/shipped/quorin.zip" || exit 1
python3 "$here/../../tools/rewrite_content.py" quorin.zip "$folder/rewritten/quorin.zip" || {
    echo "content_frames: the content could not be rewritten" >&2
    exit 1
}
unzip -p quorin.zip content.xml | iconv -f ISO-8859-1 -t UTF-8 |
    sed '1s/encoding="ISO-8859-1"/encoding="UTF-8"/' >"$folder/utf8/content/content.xml" &&
    grep -q très "$folder/utf8/content/content.xml" &&
    python3 "$here/../../tools/build_content.py" --content "$folder/utf8/content" --out "$folder/utf8/quorin.zip" \
        --skip-drive --check sh "$check" >"$folder/utf8/build.log" 2>&1 || {
    cat "$folder/utf8/build.log" >&2
    echo "content_frames: the archive builder refused the shipped content.xml in UTF-8" >&2
    exit 1
}
echo "content_frames: the shipped archive"
(cd "$folder/shipped" && QUORIN_CONTENT_FRAMES="$folder/shipped" "$@") || {
    echo "content_frames: the run over the shipped archive failed" >&2
    exit 1
}
echo "content_frames: content.xml rewritten"
(cd "$folder/rewritten" &&
    QUORIN_CONTENT_FRAMES="$folder/rewritten" QUORIN_CONTENT_FRAMES_LIKE="$folder/shipped" "$@") || {
    echo "content_frames: the run over the rewritten content.xml failed or drew otherwise" >&2
    exit 1
}
echo "content_frames: the shipped content.xml in UTF-8, built by the archive builder"
(cd "$folder/utf8" &&
    QUORIN_CONTENT_FRAMES="$folder/utf8" QUORIN_CONTENT_FRAMES_LIKE="$folder/shipped" "$@") || {
    echo "content_frames: the run over the builder's UTF-8 archive failed or drew otherwise" >&2
    exit 1
}
