#!/usr/bin/env bash
# Plays the scripted screens of tests/game/scripted/ContentFramesTest.cpp
# over the quorin.zip of the working directory, then over the same archive
# with its content.xml rewritten by tools/rewrite_content.py in each of its
# variants (the encodings the game reads, the line ends, indentation, texts
# wrapped over lines, attributes quoted otherwise, references for plain
# characters, comments and CDATA everywhere; `rewrite_content.py
# --variants` lists them), and last over the archive the archive builder
# makes of the shipped content.xml converted to UTF-8 (its declaration
# saying so), checked by the build's own content check. Each later run must
# draw every screen as the shipped one did, pixel for pixel.
#
#     tests/game/content_frames.sh CONTENT_CHECK FOLDER RUNNER... PROGRAM
#
# CONTENT_CHECK is the build's content-check.sh (tools/build_content.py
# --check). FOLDER receives the archives and the runs' frames (shipped/, a
# folder per variant, utf8/); RUNNER... PROGRAM is how the program is
# started (tests/xvfb/run.sh, or tests/d3d/wine-window.sh and its Wine root).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
rewrite="$here/../../tools/rewrite_content.py"
check="$1" folder="$2"
shift 2
[ -f quorin.zip ] || { echo "content_frames: no quorin.zip in $(pwd)" >&2; exit 1; }
variants=$(python3 "$rewrite" --variants) || exit 1
rm -rf "$folder" && mkdir -p "$folder/shipped" "$folder/utf8/content" || exit 1
folder="$(cd "$folder" && pwd)"
cp quorin.zip "$folder/shipped/quorin.zip" || exit 1
for variant in $variants; do
  mkdir -p "$folder/$variant" &&
    python3 "$rewrite" quorin.zip "$variant" "$folder/$variant/quorin.zip" || {
    echo "content_frames: the content could not be rewritten as $variant" >&2
    exit 1
  }
done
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
failed=""
for variant in $variants utf8; do
  if [ "$variant" = utf8 ]; then
    echo "content_frames: the shipped content.xml in UTF-8, built by the archive builder"
  else
    echo "content_frames: content.xml rewritten as $variant"
  fi
  (cd "$folder/$variant" &&
    QUORIN_CONTENT_FRAMES="$folder/$variant" QUORIN_CONTENT_FRAMES_LIKE="$folder/shipped" "$@") || {
    echo "content_frames: the run over $variant failed or drew otherwise" >&2
    failed="$failed $variant"
  }
done
[ -z "$failed" ] || { echo "content_frames: drawn otherwise:$failed" >&2; exit 1; }
echo "content_frames: every rewritten content.xml drew the shipped screens"
