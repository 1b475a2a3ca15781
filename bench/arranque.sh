#!/usr/bin/env bash
# Start-up of cubretempo beside its floor, arranque_minimo, under Xvfb and openbox: RUNS starts of
# each taking turns (15 by default), timed by arranque_bench from the start to both covers mapped.
# Other cubretempo executables given after RUNS (an older build, say) take their turns too, each
# from a folder of its own. Run it pinned to cores of its own, on a quiet machine:
#     taskset -c 2,3 bench/arranque.sh build/default [RUNS [CUBRETEMPO...]]
# The display, the window manager and the programs all run on the cores given.
# shellcheck disable=SC2154  # TRABAJO, CARPETA, PROGRAMA and CONFIG come from comun.sh
set -euo pipefail
if [ $# -lt 1 ] || [ ! -x "$1/cubretempo" ]; then
    echo "uso: $0 <carpeta de compilacion> [rondas [cubretempo...]]" >&2
    exit 2
fi
CONSTRUCCION=$(readlink -f "$1")
RONDAS=${2:-15}
shift $(($# < 2 ? $# : 2))
otros=()
for otro in "$@"; do otros+=("$(readlink -f "$otro")"); done
BENCH=$(cd "$(dirname "$0")" && pwd)
export CUBRETEMPO_E2E_LIMITE=$((60 + RONDAS * (2 + ${#otros[@]}) * 2))
# shellcheck source=../tests/e2e/comun.sh
source "$BENCH/../tests/e2e/comun.sh" "$CONSTRUCCION/cubretempo"

iniciar_pantalla
preparar_programa
# As the covers start for a user who has used them: a settings file beside each program.
escribir_config "$CONFIG_INICIAL"
programas=("$PROGRAMA")
for i in "${!otros[@]}"; do
    mkdir -p "$TRABAJO/otro$i"
    cp "${otros[$i]}" "$TRABAJO/otro$i/cubretempo"
    cp "$CONFIG" "$TRABAJO/otro$i/"
    programas+=("$TRABAJO/otro$i/cubretempo")
done
cp "$CONSTRUCCION/bench/arranque_minimo" "$CARPETA/"
programas+=("$CARPETA/arranque_minimo")
cd "$TRABAJO"
export QT_QPA_PLATFORM=xcb
"$CONSTRUCCION/bench/arranque_bench" "$RONDAS" "${programas[@]}"
