#!/usr/bin/env bash
# More than two covers, worked with the keyboard in their menus while the DJ program (a stand-in
# started before) keeps the keyboard: two covers added, one of them dragged, the other locked, the
# colour changed for all four; after a restart the four are back where they were, the lock kept;
# then one deleted, one closed and shown again.
# Usage: mas_tapas.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

# From the end of a cover's menu: quit, close, peek, then (delete, on covers beyond the first
# two,) add, lock, show closed. Entries above them are reached from the top: colour is the fourth.
# elegir <x> <y> <Up presses>: opens the menu of the cover at x y and chooses that entry.
elegir() {
    local veces=$3 teclas_=()
    abrir_menu "$1" "$2"
    while [ "$veces" -gt 0 ]; do
        teclas_+=(Up)
        veces=$((veces - 1))
    done
    teclas "${teclas_[@]}" Return
    menu_cerrado
    esperar 5 "el foco de vuelta en el programa de DJ tras el menu" foco_en_testigo
}

sin_clave() {
    "$PY" -c 'import json, sys; sys.exit(sys.argv[2] in json.load(open(sys.argv[1])))' "$CONFIG" "$1"
}

iniciar_pantalla
preparar_programa
escribir_config '{"v1": {"w": 150, "h": 40, "x": 300, "y": 100, "logo": null, "resize": false}, "v2": {"w": 150, "h": 40, "x": 800, "y": 100, "logo": null, "resize": false}, "idioma": "en", "color": "black"}'
iniciar_testigo 80x20+100+400
arrancar
esperar_tapas
esperar_geometria "$V1" "300 100 150 40"
teclear_en_testigo uno

# Added beside window 1, to its right; then beside the new one, clear of window 2.
elegir 375 120 4
esperar_n_tapas 3
esperar_json v3 '{"w": 150, "h": 40, "x": 460, "y": 100, "logo": null, "resize": false}'
tapa_en "460 100 150 40" || falla "la tapa 3 no esta junto a la 1"
V3=$TAPA
esperar 5 "tapa 3 con el cartel" pintada_de "$V3" negro blanco
elegir 535 120 5
esperar_n_tapas 4
esperar_json v4.x 620
tapa_en "620 100 150 40" || falla "la tapa 4 no esta junto a la 3"
V4=$TAPA
comprobar_foco "tras anadir dos tapas"

arrastrar 695 120 0 100
esperar_geometria "$V4" "620 200 150 40"
esperar_json v4.y 200

elegir 535 120 6
esperar_json v3.fija true
# Locked: neither a drag nor a double-click does anything to it.
antes=$(cat "$CONFIG")
arrastrar 535 120 0 150
doble_clic 535 120
sleep 0.5
geometria_es "$V3" "460 100 150 40" || falla "la tapa fija se movio a '$(geometria "$V3")'"
cuantas tapas 4 || falla "la tapa fija se cerro"
[ "$(cat "$CONFIG")" = "$antes" ] || falla "un gesto sobre la tapa fija escribio los ajustes"

abrir_menu 375 120
submenu Down Down Down Down
# White, Black.
teclas Return
menu_cerrado
esperar_json color '"white"'
for id in "$V1" "$V2" "$V3" "$V4"; do
    esperar 5 "tapa $id blanca con el cartel negro" pintada_de "$id" blanco negro
done
esperar 5 "el foco de vuelta en el programa de DJ" foco_en_testigo
teclear_en_testigo dos

elegir 375 120 1
esperar_fin 10
[ "$ESTADO" -eq 0 ] || falla "estado de salida $ESTADO al salir"

arrancar
esperar_n_tapas 4
for g in "300 100 150 40" "800 100 150 40" "460 100 150 40" "620 200 150 40"; do
    esperar 5 "una tapa en '$g'" tapa_en "$g"
    esperar 5 "la tapa en '$g' blanca" pintada_de "$TAPA" blanco negro
done
tapa_en "460 100 150 40"
V3=$TAPA
antes=$(cat "$CONFIG")
arrastrar 535 120 100 0
sleep 0.5
geometria_es "$V3" "460 100 150 40" || falla "tras reiniciar, la tapa fija se movio"
[ "$(cat "$CONFIG")" = "$antes" ] || falla "tras reiniciar, la tapa fija escribio los ajustes"
comprobar_foco "tras reiniciar"

# Delete window 4: gone, and its record with it.
elegir 695 220 4
esperar_n_tapas 3
esperar 5 "v4 fuera de los ajustes" sin_clave v4
# Close window 1, then show it again from window 2's menu.
elegir 375 120 2
esperar_n_tapas 2
json_es v1.x 300 || falla "cerrar la tapa 1 cambio su registro"
elegir 875 120 6
esperar_n_tapas 3
esperar 5 "la tapa 1 de vuelta en su sitio" tapa_en "300 100 150 40"
esperar 5 "la tapa 1 de vuelta, blanca" pintada_de "$TAPA" blanco negro
sin_clave v4 || falla "la tapa quitada volvio a los ajustes"
comprobar_foco "al final"
teclear_en_testigo tres

elegir 875 120 1
esperar_fin 10
[ "$ESTADO" -eq 0 ] || falla "estado de salida $ESTADO al final"
