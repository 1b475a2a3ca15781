#!/usr/bin/env bash
# Start-up of cubretempo beside its floor, arranque_minimo, under Xvfb and openbox: RUNS starts of
# each taking turns (15 by default), timed by arranque_bench from the start to all covers mapped,
# with the memory each program holds once it has fallen quiet. cubretempo starts in several
# set-ups, each from a folder of its own: two covers with the banner (dos), with a 6000 x 4000
# JPEG or PNG logo in both (dos_jpeg, dos_png), and the settings of sixteen covers, v1 to v16,
# with the banner and with the JPEG logo in all (dieciseis, dieciseis_jpeg, dieciseis_png); a
# build that knows only v1 and v2 shows two of them. Other cubretempo executables given after RUNS
# (an older build, say) take their turns too, with the two plain covers and with the JPEG logo
# (otro0, otro0_jpeg, ...). Run it pinned to cores of
# its own, on a quiet machine (suelo16 is the floor with sixteen covers):
#     taskset -c 2,3 bench/arranque.sh build/default [RUNS [CUBRETEMPO...]]
# The display, the window manager and the programs all run on the cores given.
# shellcheck disable=SC2154  # TRABAJO, CARPETA, PROGRAMA, CONFIG and PY come from comun.sh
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
export CUBRETEMPO_E2E_LIMITE=$((120 + RONDAS * (9 + 2 * ${#otros[@]}) * 3))
# shellcheck source=../tests/e2e/comun.sh
source "$BENCH/../tests/e2e/comun.sh" "$CONSTRUCCION/cubretempo"

# tapas N LOGO: the settings of N covers of 150 x 40 side by side, each with LOGO (a path or
# null), in rows of eight.
tapas() {
    local i x y registros=()
    for ((i = 0; i < $1; i++)); do
        if [ "$1" -eq 2 ]; then
            x=$((800 + 200 * i)) y=60
        else
            x=$((40 + i % 8 * 190)) y=$((60 + i / 8 * 60))
        fi
        registros+=("\"v$((i + 1))\": {\"w\": 150, \"h\": 40, \"x\": $x, \"y\": $y, \"logo\": $2, \"resize\": false}")
    done
    local IFS=,
    printf '{%s, "idioma": "es", "color": "black"}' "${registros[*]}"
}

# preparado NAME SETTINGS [EXECUTABLE]: a folder of its own with the program and its settings;
# adds NAME=program to the list.
programas=()
preparado() {
    mkdir -p "$TRABAJO/$1"
    cp "${3:-$PROGRAMA}" "$TRABAJO/$1/cubretempo"
    printf '%s' "$2" >"$TRABAJO/$1/cubretempo_config.json"
    programas+=("$1=$TRABAJO/$1/cubretempo")
}

iniciar_pantalla
preparar_programa
"$PY" "$BENCH/foto.py" "$TRABAJO"
jpeg="\"$TRABAJO/foto.jpg\"" png="\"$TRABAJO/foto.png\""
# As the covers start for a user who has used them: a settings file beside each program.
preparado dos "$(tapas 2 null)"
preparado dos_jpeg "$(tapas 2 "$jpeg")"
preparado dos_png "$(tapas 2 "$png")"
preparado dieciseis "$(tapas 16 null)"
preparado dieciseis_jpeg "$(tapas 16 "$jpeg")"
preparado dieciseis_png "$(tapas 16 "$png")"
for i in "${!otros[@]}"; do
    preparado "otro$i" "$(tapas 2 null)" "${otros[$i]}"
    preparado "otro${i}_jpeg" "$(tapas 2 "$jpeg")" "${otros[$i]}"
done
# The floor of sixteen covers, placed as dieciseis places them.
cp "$CONSTRUCCION/bench/arranque_minimo" "$CARPETA/arranque_minimo16"
programas+=("suelo16=$CARPETA/arranque_minimo16")
cp "$CONSTRUCCION/bench/arranque_minimo" "$CARPETA/"
programas+=("suelo=$CARPETA/arranque_minimo")
cd "$TRABAJO"
export QT_QPA_PLATFORM=xcb
"$CONSTRUCCION/bench/arranque_bench" "$RONDAS" "${programas[@]}" | tee "$TRABAJO/salida"

# The comparisons that matter, from the medians.
awk '
    / covers=/ {
        nombre = $1; sub(/:$/, "", nombre)
        for (i = 2; i <= NF; i++) { split($i, kv, "="); valor[nombre, kv[1]] = kv[2] }
    }
    END {
        printf "logo mapped over none: jpeg x%.3f png x%.3f\n",
            valor["dos_jpeg", "median_ms"] / valor["dos", "median_ms"],
            valor["dos_png", "median_ms"] / valor["dos", "median_ms"]
        printf "%d covers over %d: x%.3f, with the jpeg logo x%.3f\n",
            valor["dieciseis", "covers"], valor["dos", "covers"],
            valor["dieciseis", "median_ms"] / valor["dos", "median_ms"],
            valor["dieciseis_jpeg", "median_ms"] / valor["dos_jpeg", "median_ms"]
        printf "floor, 16 covers over 2: x%.3f\n",
            valor["suelo16", "median_ms"] / valor["suelo", "median_ms"]
        printf "rss, %d covers less %d, same logo: jpeg %+.1f MB png %+.1f MB (peak %+.1f, %+.1f)\n",
            valor["dieciseis_jpeg", "covers"], valor["dos_jpeg", "covers"],
            valor["dieciseis_jpeg", "rss_mb"] - valor["dos_jpeg", "rss_mb"],
            valor["dieciseis_png", "rss_mb"] - valor["dos_png", "rss_mb"],
            valor["dieciseis_jpeg", "hwm_mb"] - valor["dos_jpeg", "hwm_mb"],
            valor["dieciseis_png", "hwm_mb"] - valor["dos_png", "hwm_mb"]
    }' "$TRABAJO/salida"
