#!/usr/bin/env bash
# Renews the reference pictures that the race frames tests hold every
# scripted screen against (tests/game/reference/<program>/), on purpose,
# after a change to what is drawn:
#
#     bash tools/renew-reference-pictures.sh [racer_gl] [racer_d3d]
#
# (both when none is named). Builds and plays each program's race frames
# test (racer_gl in build/test under Xvfb, racer_d3d in build/windows under
# Wine, through tools/windows/test.sh; racer_d3d's is also held against
# racer_gl's frames, so racer_gl's comes first), which fails while the
# references are old, then makes the references again from the frames it
# saved. For each one that changed, build/reference-changes/<program>/ gets
# the screen before, after and their difference: look at them, then commit
# the new references.
#
# Environment: QUORIN_JOBS  parallel compile jobs (default: nproc)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${QUORIN_JOBS:-$(nproc)}"
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=(racer_gl racer_d3d)
changes="$ROOT/build/reference-changes"
rm -rf "$changes"

for program in "${programs[@]}"; do
  since=$(date +%s)
  case "$program" in
  racer_gl)
    build="$ROOT/build/test"
    cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORIN_SANITIZE=ON >/dev/null
    cmake --build "$build" -j"$JOBS"
    ctest --test-dir "$build" --output-on-failure -R '^racer_gl_race_frames$' || true
    ;;
  racer_d3d)
    build="$ROOT/build/windows"
    QUORIN_JOBS="$JOBS" bash "$ROOT/tools/windows/test.sh" -R '^racer_d3d_race_frames$' || true
    ;;
  *)
    echo "renew-reference-pictures: no program $program (racer_gl or racer_d3d)" >&2
    exit 2
    ;;
  esac
  python3 "$ROOT/tools/reference_pictures.py" "$program" "$build/shots/$program-race" \
    "$ROOT/tests/game/reference" "$changes/$program" "$since"
done
