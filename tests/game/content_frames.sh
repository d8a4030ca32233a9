#!/usr/bin/env bash
# Plays the scripted screens of tests/game/scripted/ContentFramesTest.cpp
# over the quorin.zip of the working directory, then over the same archive
# with its content.xml rewritten by tools/rewrite_content.py in each of its
# variants (the encodings the game reads, the line ends, indentation, texts
# wrapped over lines, attributes quoted otherwise, references for plain
# characters, comments and CDATA everywhere; `rewrite_content.py
# --variants` lists them). Each rewritten archive must draw every screen as
# the shipped one did, pixel for pixel.
#
#     tests/game/content_frames.sh FOLDER RUNNER... PROGRAM
#
# FOLDER receives the archives and the runs' frames (shipped/, and a
# folder per variant); RUNNER... PROGRAM is how the program is started
# (tests/xvfb/run.sh, or tests/d3d/wine-window.sh and its Wine root).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
rewrite="$here/../../tools/rewrite_content.py"
folder="$1"
shift
[ -f quorin.zip ] || { echo "content_frames: no quorin.zip in $(pwd)" >&2; exit 1; }
variants=$(python3 "$rewrite" --variants) || exit 1
rm -rf "$folder" && mkdir -p "$folder/shipped" || exit 1
folder="$(cd "$folder" && pwd)"
cp quorin.zip "$folder/shipped/quorin.zip" || exit 1
for variant in $variants; do
  mkdir -p "$folder/$variant" &&
    python3 "$rewrite" quorin.zip "$variant" "$folder/$variant/quorin.zip" || {
    echo "content_frames: the content could not be rewritten as $variant" >&2
    exit 1
  }
done
echo "content_frames: the shipped archive"
(cd "$folder/shipped" && QUORIN_CONTENT_FRAMES="$folder/shipped" "$@") || {
  echo "content_frames: the run over the shipped archive failed" >&2
  exit 1
}
failed=""
for variant in $variants; do
  echo "content_frames: content.xml rewritten as $variant"
  (cd "$folder/$variant" &&
    QUORIN_CONTENT_FRAMES="$folder/$variant" QUORIN_CONTENT_FRAMES_LIKE="$folder/shipped" "$@") || {
    echo "content_frames: the run over content.xml rewritten as $variant failed or drew otherwise" >&2
    failed="$failed $variant"
  }
done
[ -z "$failed" ] || { echo "content_frames: drawn otherwise:$failed" >&2; exit 1; }
echo "content_frames: every rewritten content.xml drew the shipped screens"
