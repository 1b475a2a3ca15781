#!/usr/bin/env bash
# Logos from the settings file at start-up: a 300 x 100 red PNG in a 150 x 40 window is drawn at
# 120 x 40 in the middle with the background at both sides, and the file is not rewritten; a logo
# file that is not an image shows the image error box over both covers, the banner on its own;
# a logo file that no longer exists is skipped without a word.
# Usage: logo.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

iniciar_pantalla
preparar_programa

rojo="$TRABAJO/logo rojo.png"
"$PY" "$E2E/herramientas.py" png "$rojo" 300 100 255 0 0
escribir_config "$CONFIG_INICIAL"
poner_json v1.logo "\"$rojo\""
antes=$(cat "$CONFIG")

logo_centrado() {
    captura || return 1
    local x
    # 120 pixels wide from x = 15 to 134, full height.
    for x in 15 40 75 110 134; do
        pixel_es $((800 + x)) 61 rojo && pixel_es $((800 + x)) 80 rojo && pixel_es $((800 + x)) 98 rojo ||
            return 1
    done
    for x in 2 5 13 136 145 147; do
        pixel_es $((800 + x)) 80 negro || return 1
    done
}

arrancar
esperar_tapas
esperar_geometria "$V1" "800 60 150 40"
esperar 5 "el logo rojo centrado en la tapa 1" logo_centrado
esperar 5 "la tapa 2 con el cartel" pintada_de "$V2" negro blanco
[ "$(cuenta 1000 60 150 40 rojo)" -eq 0 ] || falla "el logo de la tapa 1 aparece en la tapa 2"
[ "$(cat "$CONFIG")" = "$antes" ] || falla "cargar el logo al arrancar reescribio el archivo"
doble_clic 875 80
doble_clic 1075 80
esperar_fin 10
[ "$ESTADO" -eq 0 ] || falla "estado de salida $ESTADO"

# A text file under an image's name: the error box comes during start-up, after both covers,
# which already hide the readouts, the failed one with its banner.
no_imagen="$TRABAJO/no es imagen.png"
echo "esto no es una imagen" >"$no_imagen"
poner_json v1.logo "\"$no_imagen\""
# Large enough to hide the whole box, were it centred on it and under it.
poner_json v1.w 300
poner_json v1.h 100
antes=$(cat "$CONFIG")
arrancar
esperar_titulo "Error al cargar la imagen"
error=$VENTANA
esperar_tapas
# The box shows whole, beside cover 1, its owner, and over none of the covers.
caja_entera() {
    local bx by bw bh x y w h id
    read -r bx by bw bh <<<"$(geometria "$error")"
    [ "$bx" -ge 0 ] && [ "$by" -ge 0 ] && [ $((bx + bw)) -le 1600 ] && [ $((by + bh)) -le 900 ] ||
        return 1
    for id in "$V1" "$V2"; do
        read -r x y w h <<<"$(geometria "$id")"
        [ $((bx + bw)) -le "$x" ] || [ $((x + w)) -le "$bx" ] || [ $((by + bh)) -le "$y" ] ||
            [ $((y + h)) -le "$by" ] || return 1
    done
}
esperar 5 "el aviso entero a la vista, fuera de las tapas ($(geometria "$error"))" caja_entera
hay_titulo "Error al cargar la imagen" || falla "el aviso se cerro solo"
esperar 5 "el foco en el aviso" foco_es "$error"
teclas Return
esperar 5 "que se cierre el aviso" eval '! hay_titulo "Error al cargar la imagen"'
esperar 5 "la tapa 1 con el cartel tras el aviso" pintada_de "$V1" negro blanco
esperar 5 "la tapa 2 con el cartel tras el aviso" pintada_de "$V2" negro blanco
[ "$(cat "$CONFIG")" = "$antes" ] || falla "un logo que no carga reescribio el archivo"
doble_clic 875 80
doble_clic 1075 80
esperar_fin 10
poner_json v1.w 150
poner_json v1.h 40

# A logo whose file is gone: no box at all, the banner.
poner_json v1.logo "\"$TRABAJO/ya no esta.png\""
arrancar
esperar_tapas
esperar 5 "la tapa 1 con el cartel sin archivo de logo" pintada_de "$V1" negro blanco
hay_titulo "Error al cargar la imagen" && falla "aviso por un logo que ya no existe"
json_es v1.logo "\"$TRABAJO/ya no esta.png\"" || falla "se perdio la ruta del logo que no existe"
