#!/usr/bin/env bash
# Plays the scripted screens of tests/game/scripted/ContentFramesTest.cpp
# twice: over the quorin.zip of the working directory, then over the same
# archive with its content.xml rewritten by tools/rewrite_content.py (UTF-8
# with a byte-order mark, CRLF line ends, comments between every entry and
# inside every text, CDATA). The second run must draw every screen as the
# first did, pixel for pixel.
#
#     tests/game/content_frames.sh FOLDER RUNNER... PROGRAM
#
# FOLDER receives both archives and both runs' frames (shipped/, rewritten/);
# RUNNER... PROGRAM is how the program is started (tests/xvfb/run.sh, or
# tests/d3d/wine-window.sh and its Wine root).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
folder="$1"
shift
[ -f quorin.zip ] || { echo "content_frames: no quorin.zip in $(pwd)" >&2; exit 1; }
rm -rf "$folder" && mkdir -p "$folder/shipped" "$folder/rewritten" || exit 1
folder="$(cd "$folder" && pwd)"
cp quorin.zip "$folder/shipped/quorin.zip" || exit 1
python3 "$here/../../tools/rewrite_content.py" quorin.zip "$folder/rewritten/quorin.zip" || {
    echo "content_frames: the content could not be rewritten" >&2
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
