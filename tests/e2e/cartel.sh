#!/usr/bin/env bash
# The banner stays readable and inside its cover. Its text is white or black by the lightness of
# the colour in the file, however that colour is spelt; and in a squarish or a long cover the
# whole text shows, clear of the edges, as large as the cover allows.
# Usage: cartel.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

iniciar_pantalla
preparar_programa

# colour in the file | cover on screen | text
colores=(
    '"#000000"  negro   blanco'
    '"Black"    negro   blanco'
    '"navy"     marino  blanco'
    '"white"    blanco  negro'
    '"black"    negro   blanco'
)
for caso in "${colores[@]}"; do
    read -r color fondo texto <<<"$caso"
    escribir_config "$CONFIG_INICIAL"
    poner_json color "$color"
    antes=$(cat "$CONFIG")
    arrancar
    esperar_tapas
    esperar 5 "color $color: tapa 1 $fondo con texto $texto" pintada_de "$V1" "$fondo" "$texto"
    esperar 5 "color $color: tapa 2 $fondo con texto $texto" pintada_de "$V2" "$fondo" "$texto"
    [ "$(cat "$CONFIG")" = "$antes" ] || falla "color $color: el archivo cambio al arrancar"
    cerrar_tapas
done

# x y w h of the cover | least width of the text: the squarish cover's text is as wide as the
# cover allows, the long one's as large as its height allows
tamanos=(
    '100 100 300 200   240'
    '100 400 1000 60   80'
)
for caso in "${tamanos[@]}"; do
    read -r x y w h minimo <<<"$caso"
    escribir_config "$CONFIG_INICIAL"
    poner_json v1 "{\"w\": $w, \"h\": $h, \"x\": $x, \"y\": $y, \"logo\": null, \"resize\": false}"
    arrancar
    esperar_tapas
    esperar_geometria "$V1" "$x $y $w $h"
    esperar 5 "la tapa ${w}x$h pintada" pintada_de "$V1" negro blanco
    captura
    read -r x0 y0 x1 y1 <<<"$(extension "$x" "$y" "$w" "$h" claro)"
    [ "$x0" != ninguno ] || falla "${w}x$h: no hay texto"
    # Clear of every edge, centred within a few pixels, and not shrunk further than it needs.
    { [ "$x0" -ge 2 ] && [ "$y0" -ge 2 ] && [ "$x1" -le $((w - 3)) ] && [ "$y1" -le $((h - 3)) ]; } ||
        falla "${w}x$h: el texto ($x0 $y0 $x1 $y1) toca el borde"
    [ $(((x0 + x1) / 2 - w / 2)) -ge -4 ] && [ $(((x0 + x1) / 2 - w / 2)) -le 4 ] ||
        falla "${w}x$h: el texto ($x0 $y0 $x1 $y1) no esta centrado"
    ancho=$((x1 - x0 + 1))
    [ "$ancho" -ge "$minimo" ] || falla "${w}x$h: el texto mide solo $ancho pixeles"
    echo "${w}x$h: texto en $x0 $y0 $x1 $y1" >&2
    cerrar_tapas
done
