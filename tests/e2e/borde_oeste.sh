#!/usr/bin/env bash
# Resizing from the west or north edge: the opposite edge stays where it was at every moment of
# the drag, not only at its end. The drag goes a few pixels at a time; the geometry of what shows
# (the cover's frame) is read after every step and, all the while, as fast as it can be by
# another process.
# Usage: borde_oeste.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

iniciar_pantalla
preparar_programa
escribir_config "$CONFIG_INICIAL"
poner_json v1 '{"w": 400, "h": 200, "x": 600, "y": 300, "logo": null, "resize": true}'
arrancar
esperar_tapas
esperar_geometria "$V1" "600 300 400 200"
MARCO=$(marco "$V1")

muestras=$TRABAJO/muestras
muestrear() {
    while :; do
        geometria_de_marco "$MARCO"
    done >>"$muestras"
}

# pointer press at | steps | step | edge that moves | where the other edge stays (right
# x + w or bottom y + h) | the cover at the end
casos=(
    '603 400   40 5 0    x 1000   800 300 200 200'
    '803 400   40 -5 0   x 1000   600 300 400 200'
    '800 303   30 0 5    y 500    600 450 400 50'
    '800 453   30 0 -5   y 500    600 300 400 200'
)
for caso in "${casos[@]}"; do
    read -r px py n dx dy eje fijo fx fy fw fh <<<"$caso"
    que="$n pasos de $dx,$dy desde $px,$py"
    : >"$muestras"
    muestrear &
    muestreador=$!
    xdotool mousemove "$px" "$py"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.05
    for ((i = 1; i <= n; i++)); do
        xdotool mousemove -- $((px + dx * i)) $((py + dy * i))
        geometria_de_marco "$MARCO" >>"$muestras"
    done
    sleep 0.2
    xdotool mouseup 1
    esperar_geometria "$V1" "$fx $fy $fw $fh"
    kill "$muestreador"
    wait "$muestreador" 2>/dev/null || true
    esperar_json v1 "{\"w\": $fw, \"h\": $fh, \"x\": $fx, \"y\": $fy, \"logo\": null, \"resize\": true}"

    # Every sample has the edge in place; the samples saw the drag, not only its two ends.
    malas=$(awk -v eje="$eje" -v fijo="$fijo" 'NF == 4 && (eje == "x" ? $1 + $3 : $2 + $4) != fijo' "$muestras")
    distintas=$(awk 'NF == 4 { print $3, $4 }' "$muestras" | sort -u | wc -l)
    echo "$que: $(wc -l <"$muestras") muestras, $distintas tamanos" >&2
    [ -z "$malas" ] || falla "$que: el borde fijo se movio: $(echo "$malas" | sort | uniq -c | head -5)"
    # Wine merges pointer motions when the machine is busy, so fewer steps reach the screen there.
    minimo=$((n / 2))
    [ -z "$WINDOWS" ] || minimo=$((n / 4))
    [ "$distintas" -ge "$minimo" ] || falla "$que: solo $distintas tamanos en las muestras"
done
