#!/usr/bin/env bash
# Makes the README's pictures of several covers: docs/cuatro_decks.png (a cover over each BPM of
# a four-deck layout) and docs/bpm_y_pitch.png (covers sized over the BPM and the pitch at once).
# The layout is a stand-in drawn by mesa_dj.py as the background of a private X display.
# Needs Xvfb, openbox, ImageMagick and Pillow (Debian: xvfb openbox imagemagick python3-pil).
# Usage: docs/capturas.sh <cubretempo executable>
set -euo pipefail

DOCS=$(cd "$(dirname "$0")" && pwd)
EJECUTABLE=$(readlink -f "$1")
TRABAJO=$(mktemp -d)
PIDS=()
limpiar() {
    local pid
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$TRABAJO"
}
trap limpiar EXIT

Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$TRABAJO/pantalla" 2>/dev/null &
PIDS+=($!)
until grep -q '^[0-9]' "$TRABAJO/pantalla" 2>/dev/null; do sleep 0.1; done
DISPLAY=:$(cat "$TRABAJO/pantalla")
export DISPLAY
openbox --sm-disable >/dev/null 2>&1 &
PIDS+=($!)
sleep 1
/usr/bin/python3 "$DOCS/mesa_dj.py" "$TRABAJO/mesa.png"
display -window root "$TRABAJO/mesa.png" 2>/dev/null || true

# captura <settings> <x> <y> <w> <h> <picture>: the program started on those settings, and that
# part of the screen once its covers are up.
captura() {
    mkdir -p "$TRABAJO/programa"
    cp "$EJECUTABLE" "$TRABAJO/programa/cubretempo"
    printf '%s' "$1" >"$TRABAJO/programa/cubretempo_config.json"
    QT_QPA_PLATFORM=xcb "$TRABAJO/programa/cubretempo" &
    local pid=$!
    sleep 2
    import -window root -crop "$4x$5+$2+$3" +repage "$6"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

tapa() {
    printf '"v%s": {"w": %s, "h": %s, "x": %s, "y": %s, "logo": null, "resize": false}' "$@"
}

captura "{$(tapa 1 150 40 260 60), $(tapa 2 150 40 920 60), \
$(tapa 3 150 40 260 260), $(tapa 4 150 40 920 260), \"idioma\": \"en\", \"color\": \"black\"}" \
    0 0 1320 420 "$DOCS/cuatro_decks.png"
captura "{$(tapa 1 150 76 260 60), $(tapa 2 150 76 920 60), \"idioma\": \"en\", \
\"color\": \"white\"}" 0 0 1320 220 "$DOCS/bpm_y_pitch.png"
