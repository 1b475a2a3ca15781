#!/usr/bin/env bash
# A press that moved the cover is a drag, never half of a double-click: two small nudges in quick
# succession, as a DJ lines a cover up over a readout, leave it open where the nudges put it, also
# when a click in place follows a nudge. Two clicks in place, or a click and then a nudge, are a
# double-click and close it.
# Usage: doble_clic.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

iniciar_pantalla
preparar_programa

# pasos <dx>: a press, the pointer moved right dx pixels one at a time, a release; as xdotool
# commands, so that the whole gesture runs in one xdotool with exact pauses.
pasos() {
    local i
    echo mousedown 1 sleep 0.02
    for ((i = 0; i < $1; i++)); do
        echo mousemove_relative -- 1 0 sleep 0.02
    done
    echo mouseup 1
}

# first press moves | pause in ms | second press moves | the cover then | its x
casos=(
    '3 50  3   abierta 806'
    '3 150 3   abierta 806'
    '3 250 3   abierta 806'
    '3 150 0   abierta 803'
    '0 150 0   cerrada -'
    '0 150 3   cerrada -'
)
for caso in "${casos[@]}"; do
    read -r primero pausa segundo estado x <<<"$caso"
    que="$primero px, $pausa ms, $segundo px"
    escribir_config "$CONFIG_INICIAL"
    arrancar
    esperar_tapas
    esperar_geometria "$V1" "800 60 150 40"
    xdotool mousemove 875 80
    sleep 0.3
    # shellcheck disable=SC2046  # the words of pasos are xdotool's commands
    xdotool $(pasos "$primero") sleep "$(awk "BEGIN { print $pausa / 1000 }")" $(pasos "$segundo")
    if [ "$estado" = abierta ]; then
        esperar_json v1.x "$x"
        sleep 0.5
        cuantas tapas 2 || falla "$que: se cerro la tapa"
        geometria_es "$V1" "$x 60 150 40" || falla "$que: la tapa esta en $(geometria "$V1")"
        cerrar_tapas
    else
        esperar 5 "$que: que se cierre la tapa 1" cuantas tapas 1
        doble_clic 1075 80
        esperar_fin 10
    fi
done
