#!/usr/bin/env bash
# Holding the peek key while the DJ program (a stand-in started before) has the keyboard: over
# CUBRETEMPO_E2E_RONDAS rounds (20) of Right Alt held and released, every cover goes within 0.2 s
# of the press and is back, where it was and above the stand-in, within 0.2 s of the release; a
# word typed before and after each round reaches the stand-in, which keeps the keyboard. Then
# Right Ctrl, chosen from the menu, peeks; Scroll Lock too, with a word typed while it is held
# reaching the stand-in; with "none" no key does anything. The settings file gets only the key.
# Prints the latencies and the words lost.
# Usage: tecla_peek.sh <cubretempo executable>
export CUBRETEMPO_E2E_LIMITE=${CUBRETEMPO_E2E_LIMITE:-110}
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

RONDAS=${CUBRETEMPO_E2E_RONDAS:-20}

# Under wine everything takes longer: twice the time, as esperar gives.
factor=1
[ -z "$WINDOWS" ] || factor=2
LIMITE_MS=$((200 * factor))

iniciar_pantalla
preparar_programa
escribir_config "$CONFIG_INICIAL"
iniciar_testigo 80x24+100+300
arrancar
esperar_tapas
esperar 5 "tapa 2 con el cartel" pintada_de "$V2" negro blanco

perdidas=0
# palabra <word>: typed into the stand-in; counted when it never arrives.
palabra() {
    xdotool type --delay 20 "$1"
    xdotool key Return
    sondear 3 tecleado_llega "$1" || {
        echo "perdida: '$1'" >&2
        perdidas=$((perdidas + 1))
    }
}

escondidas=()
vueltas=()
# vistazo <keysym> [word typed while held]: holds the key, and releases it once the covers are
# gone; both ways within the limit, and back where they were.
vistazo() {
    local inicio
    inicio=$(ms)
    xdotool keydown "$1"
    hasta $((inicio + LIMITE_MS)) cuantas tapas 0 ||
        falla "tapas aun a la vista $(($(ms) - inicio)) ms despues de pulsar $1"
    escondidas+=($(($(ms) - inicio)))
    [ -z "${2:-}" ] || palabra "$2"
    inicio=$(ms)
    xdotool keyup "$1"
    hasta $((inicio + LIMITE_MS)) cuantas tapas 2 ||
        falla "las tapas no volvieron $(($(ms) - inicio)) ms despues de soltar $1"
    vueltas+=($(($(ms) - inicio)))
    mapfile -t ids < <(ventanas tapas)
    [ "${ids[0]} ${ids[1]}" = "$V1 $V2" ] || falla "volvieron otras ventanas: ${ids[*]}"
    geometria_es "$V1" "800 60 150 40" || falla "tapa 1 volvio en '$(geometria "$V1")'"
    geometria_es "$V2" "1000 60 150 40" || falla "tapa 2 volvio en '$(geometria "$V2")'"
}

# nada_con <keysym>: holding the key leaves the covers up.
nada_con() {
    xdotool keydown "$1"
    sleep 0.4
    cuantas tapas 2 || falla "$1 escondio las tapas"
    xdotool keyup "$1"
}

# elegir_tecla <Down presses>: the entry of the peek key's submenu, from the top of window 2's
# menu (resize, insert, remove, colour, language, peek key), where nothing is added above it.
elegir_tecla() {
    abrir_menu 1075 80
    submenu Down Down Down Down Down Down
    local abajo=()
    for ((i = 0; i < $1; i++)); do abajo+=(Down); done
    teclas "${abajo[@]}" Return
    menu_cerrado
    if [ -n "$WINDOWS" ] && ! sondear 2 foco_en_testigo; then
        # As in foco.sh: under wine the stand-in's getting the keyboard back after a menu is a
        # race. The DJ clicks it.
        echo "aviso: el testigo no recupero el teclado tras el menu; se le da con un clic" >&2
        xdotool windowactivate --sync "$TESTIGO"
    fi
    esperar 5 "el foco de vuelta en el programa de DJ" foco_en_testigo
}

for ((r = 1; r <= RONDAS; r++)); do
    palabra "antes$r"
    vistazo Alt_R
    comprobar_foco "en la ronda $r"
    palabra "despues$r"
done
cmp -s "$CONFIG" <(printf '%s' "$CONFIG_INICIAL") || falla "un vistazo cambio el archivo de ajustes"
nada_con Control_R

elegir_tecla 1
esperar_json tecla_peek '"rctrl"'
vistazo Control_R
nada_con Alt_R
palabra ctrl

elegir_tecla 2
esperar_json tecla_peek '"scrolllock"'
vistazo Scroll_Lock durante
palabra tras_bloq

elegir_tecla 4
esperar_json tecla_peek '"none"'
for k in Alt_R Control_R Scroll_Lock Pause; do
    nada_con "$k"
done
palabra ninguna
comprobar_foco "al final"

echo "palabras perdidas: $perdidas de $((2 * RONDAS + 5))"
echo "escondidas a los (ms): ${escondidas[*]}"
echo "de vuelta a los (ms): ${vueltas[*]}"
[ "$perdidas" -eq 0 ] || falla "$perdidas palabras no llegaron al programa de DJ"
cerrar_tapas
