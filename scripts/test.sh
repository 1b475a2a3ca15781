#!/usr/bin/env bash
# Checks the formatting and the shell scripts, then builds and runs every test: the normal build,
# the AddressSanitizer + UBSan build, the Windows build under wine (its tests, then the end-to-end
# tests against the unzipped download, then the zip itself), and a short bounded fuzzing run of
# the settings reader.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# Gates that need no build: the C++ laid out as .clang-format says, and no warnings from
# ShellCheck in the shell scripts, read together with the files they source.
find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run -Werror
find scripts tests .ci \( -name '*.sh' -o -path .ci/run \) -print0 |
    xargs -0 shellcheck -x -P SCRIPTDIR -S warning

# Every test has a time limit of its own, at most ten minutes, so that a fault that loops fails
# its own test instead of holding the run.
con_limites() {
    ctest --preset "$1" --show-only=json-v1 | /usr/bin/python3 -c '
import json, sys
sin = [t["name"] for t in json.load(sys.stdin)["tests"]
       if not 0 < float({p["name"]: p["value"] for p in t.get("properties", [])}
                        .get("TIMEOUT", 0)) <= 600]
if sin:
    sys.exit("tests without a TIMEOUT of at most 600 s: " + " ".join(sin))
'
}

cmake --preset default
con_limites default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --preset asan -j "$jobs"

# Two at a time: wine processes starting together slow each other down until a double-click
# reads as two clicks. Each test runs once: a fault that shows in some runs fails the run.
cmake --preset windows-mingw
con_limites windows-mingw
CTEST_PARALLEL_LEVEL=$((jobs < 2 ? jobs : 2)) cmake --workflow --preset windows-mingw

cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp tests/fuzz/corpus/* "$corpus"/
build/fuzz/tests/fuzz/fuzz_json -max_total_time="${FUZZ_SECONDS:-60}" -max_len=4096 -timeout=10 \
    -print_final_stats=1 "$corpus"
