#!/usr/bin/env bash
# The keyboard stays with the DJ program, over many rounds of every action on the covers: a menu
# dismissed with Escape, a colour chosen from the menu, the logo dialog cancelled with Escape (not
# clicked first: it has the keyboard by itself), and a left click, a drag there and back, closing
# both covers with double-clicks and starting again. Half a second after each action a word is
# typed; every word must reach the DJ program, no Escape may reach it, and no cover may move.
# Prints the counts. CUBRETEMPO_E2E_RONDAS sets the number of rounds (10).
# Usage: rondas.sh <cubretempo executable>
export CUBRETEMPO_E2E_LIMITE=${CUBRETEMPO_E2E_LIMITE:-280}
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

RONDAS=${CUBRETEMPO_E2E_RONDAS:-10}
DIALOGO="Elige una imagen para el logo"
declare -A tecleadas=() perdidas=() movidas=()
sin_teclado=0

iniciar_pantalla
preparar_programa
iniciar_testigo 80x24+100+300
arrancar
esperar_tapas

# palabra <action> <word> [pause]: typed half a second (or the pause) after the action, once the
# DJ program has the keyboard; counted when it never gets it back or the word never arrives.
# Under wine, loaded, the keyboard may come back later than the pause, and keys typed before it
# has are lost in wine, not in the program: how soon it comes back is no part of this test.
palabra() {
    sleep "${3:-0.5}"
    if ! sondear 5 foco_en_testigo; then
        echo "ronda $ronda, $1: el teclado no volvio al programa de DJ" >&2
    fi
    xdotool type --delay 30 "$2"
    xdotool key Return
    tecleadas[$1]=$((${tecleadas[$1]:-0} + 1))
    if ! sondear 3 tecleado_llega "$2"; then
        perdidas[$1]=$((${perdidas[$1]:-0} + 1))
        echo "ronda $ronda, $1: '$2' no llego al programa de DJ" >&2
        # The next word must not depend on this one's fate.
        sondear 3 foco_en_testigo || xdotool windowactivate --sync "$TESTIGO"
    fi
}

# quietas <action>: both covers where they were; counted when one moved.
quietas() {
    if ! geometria_es "$V1" "800 60 150 40" || ! geometria_es "$V2" "1000 60 150 40"; then
        movidas[$1]=$((${movidas[$1]:-0} + 1))
        echo "ronda $ronda, $1: tapas en '$(geometria "$V1")' y '$(geometria "$V2")'" >&2
    fi
}

sin_dialogo() {
    ! hay_titulo "$DIALOGO"
}

colores=(white black)
for ((ronda = 1; ronda <= RONDAS; ronda++)); do
    abrir_menu 1075 80
    teclas Escape
    menu_cerrado
    palabra menu "menu$ronda"
    quietas menu

    # Menu entries: resize, insert, remove, colour; then White, Black.
    abrir_menu 1075 80
    submenu Down Down Down Down
    if [ $((ronda % 2)) -eq 1 ]; then teclas Return; else teclas Down Return; fi
    menu_cerrado
    esperar_json color "\"${colores[$(((ronda + 1) % 2))]}\""
    palabra color "color$ronda"
    quietas color

    abrir_menu 1075 80
    teclas Down Down Return
    esperar_titulo "$DIALOGO"
    if sondear 5 foco_es "$VENTANA"; then
        teclas Escape
    else
        # Escape would go to the DJ program: the dialog is closed the way a person would.
        sin_teclado=$((sin_teclado + 1))
        echo "ronda $ronda: el dialogo se abrio sin el teclado" >&2
        xdotool windowactivate --sync "$VENTANA"
        teclas Escape
    fi
    esperar 5 "que se cierre el dialogo" sin_dialogo
    palabra dialogo "dialogo$ronda"
    quietas dialogo

    clic 1075 80
    palabra clic "clic$ronda" 0
    arrastrar 875 80 30 20
    esperar_geometria "$V1" "830 80 150 40"
    arrastrar 905 100 -30 -20
    esperar_geometria "$V1" "800 60 150 40"
    palabra arrastre "arrastre$ronda" 0
    quietas arrastre
    cerrar_tapas
    palabra cierre "cierre$ronda" 0
    arrancar
    esperar_tapas
    palabra inicio "inicio$ronda" 0
    quietas inicio
done

json_es v1 '{"w": 150, "h": 40, "x": 800, "y": 60, "logo": null, "resize": false}' &&
    json_es v2 '{"w": 150, "h": 40, "x": 1000, "y": 60, "logo": null, "resize": false}' ||
    falla "una tapa quedo guardada en otro sitio: $(cat "$CONFIG")"

escapes=$(grep -c $'\x1b' "$TRABAJO/tecleado" || true)
fallos=$((escapes + sin_teclado))
echo "rondas: $RONDAS"
for accion in menu color dialogo clic arrastre cierre inicio; do
    echo "$accion: ${tecleadas[$accion]:-0} palabras, ${perdidas[$accion]:-0} perdidas," \
        "${movidas[$accion]:-0} veces una tapa movida"
    fallos=$((fallos + ${movidas[$accion]:-0} + ${perdidas[$accion]:-0}))
done
echo "dialogos sin el teclado: $sin_teclado; lineas con Escape en el programa de DJ: $escapes"
[ "$fallos" -eq 0 ] || falla "$fallos fallos en $RONDAS rondas"
