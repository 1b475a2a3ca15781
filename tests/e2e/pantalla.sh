#!/usr/bin/env bash
# Covers and the screen (1600 x 900). At start-up a cover saved off the screen, so that less than
# 20 x 15 of it would show, comes back wholly onto it, its size kept or shrunk to the screen; a
# cover partly off the screen stays where it was saved; a cover bigger than the screen is cut
# down to it; nothing of that is written to the file, and the program stays small. A resize drag
# stops at the screen's size too, while the fixed edge stays where it was.
# Usage: pantalla.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

iniciar_pantalla
preparar_programa

registro() {
    local x y w h resize=${5:-false}
    read -r x y w h <<<"$1 $2 $3 $4"
    echo "{\"w\": $w, \"h\": $h, \"x\": $x, \"y\": $y, \"logo\": null, \"resize\": $resize}"
}

# The part of the cover on the screen is painted: black, none of the background; 5 pixels in
# from its edges, clear of the rounded corners on Windows.
parte_visible_pintada() {
    local x y w h x0 y0 x1 y1
    read -r x y w h <<<"$(geometria "$1")"
    x0=$((x < 0 ? 0 : x)) y0=$((y < 0 ? 0 : y))
    x1=$((x + w > 1600 ? 1600 : x + w)) y1=$((y + h > 900 ? 900 : y + h))
    x0=$((x0 + 5)) y0=$((y0 + 5)) x1=$((x1 - 5)) y1=$((y1 - 5))
    captura && [ "$(cuenta "$x0" "$y0" $((x1 - x0)) $((y1 - y0)) fondo)" -eq 0 ] &&
        [ "$(cuenta "$x0" "$y0" $((x1 - x0)) $((y1 - y0)) negro)" -gt 0 ]
}

memoria_acotada() {
    local mb
    mb=$(memoria_mb)
    [ "$mb" -lt 200 ] || falla "$1: el programa usa $mb MB"
}

# saved "x y w h" of window 1 | where it shows
arranques=(
    '5000 60 150 40          1450 60 150 40'
    '-3000 -2000 150 40      0 0 150 40'
    '800 5000 300 100        800 800 300 100'
    '-131 300 150 40         0 300 150 40'
    '-130 300 150 40         -130 300 150 40'
    '1580 885 150 40         1580 885 150 40'
    '700 -26 150 40          700 0 150 40'
    '700 -25 150 40          700 -25 150 40'
    '5000 5000 3000 2000     0 0 1600 900'
    '0 0 16384 16384         0 0 1600 900'
    '-100 -100 16384 16384   -100 -100 1600 900'
)
for caso in "${arranques[@]}"; do
    read -r x y w h ex ey ew eh <<<"$caso"
    escribir_config "$CONFIG_INICIAL"
    poner_json v1 "$(registro "$x" "$y" "$w" "$h")"
    antes=$(cat "$CONFIG")
    arrancar
    esperar_tapas
    esperar_geometria "$V1" "$ex $ey $ew $eh"
    esperar_geometria "$V2" "1000 60 150 40"
    esperar 5 "guardada en '$x $y $w $h': la tapa 1 pintada" parte_visible_pintada "$V1"
    memoria_acotada "guardada en '$x $y $w $h'"
    [ "$(cat "$CONFIG")" = "$antes" ] || falla "guardada en '$x $y $w $h': el archivo cambio al arrancar"
    cerrar_tapas
done

# window 1 "x y w h", resize mode on | drag "x y dx dy" | where it ends, saved
arrastres=(
    '-1000 100 1500 100   495 150 1100 0   -1000 100 1600 100'
    '1000 100 1500 100    1003 150 -1000 0  900 100 1600 100'
    '100 -200 300 400     250 197 0 700    100 -200 300 900'
)
for caso in "${arrastres[@]}"; do
    read -r x y w h px py dx dy ex ey ew eh <<<"$caso"
    escribir_config "$CONFIG_INICIAL"
    poner_json v1 "$(registro "$x" "$y" "$w" "$h" true)"
    arrancar
    esperar_tapas
    esperar_geometria "$V1" "$x $y $w $h"
    arrastrar "$px" "$py" "$dx" "$dy"
    esperar_geometria "$V1" "$ex $ey $ew $eh"
    esperar_json v1 "$(registro "$ex" "$ey" "$ew" "$eh" true)"
    memoria_acotada "arrastre '$px $py $dx $dy'"
    cerrar_tapas
done
