#!/usr/bin/env bash
# A press that moved the cover further than the double-click distance (5 px under Qt on X11, 4 on
# Windows) is a drag, never half of a double-click: two nudges in quick succession, as a DJ lines a
# cover up over a readout, leave it open where the nudges put it, also when a click in place
# follows a nudge. Two clicks in place, or a click and then a nudge, are a double-click and close
# it. So is a double-click whose first press slips a pixel or two, as hands do: the cover closes,
# and the file keeps its place from before the slip. The slips run CUBRETEMPO_E2E_RESBALONES
# rounds (10), each a start with a 1 px slip on cover 1 and a 2 px one on cover 2; every one must
# close. Prints the counts.
# Usage: doble_clic.sh <cubretempo executable>
export CUBRETEMPO_E2E_LIMITE=${CUBRETEMPO_E2E_LIMITE:-220}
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
    '6 50  6   abierta 812'
    '6 150 6   abierta 812'
    '6 250 6   abierta 812'
    '6 150 0   abierta 806'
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

# resbalon <x> <y> <dx>: a press there that slips dx pixels to the right before its release, and
# at once a second click where the pointer is.
resbalon() {
    sleep 0.6
    xdotool mousemove "$1" "$2"
    sleep 0.3
    # shellcheck disable=SC2046  # the words of pasos are xdotool's commands
    xdotool $(pasos "$3") sleep 0.1 click 1
}

RESBALONES=${CUBRETEMPO_E2E_RESBALONES:-10}
declare -A cerradas=([1]=0 [2]=0)
for ((ronda = 1; ronda <= RESBALONES; ronda++)); do
    escribir_config "$CONFIG_INICIAL"
    arrancar
    esperar_tapas
    esperar_geometria "$V1" "800 60 150 40"
    resbalon 875 80 1
    if sondear 5 cuantas tapas 1; then
        cerradas[1]=$((cerradas[1] + 1))
        json_es v1 '{"w": 150, "h": 40, "x": 800, "y": 60, "logo": null, "resize": false}' ||
            falla "ronda $ronda: el resbalon de 1 px quedo guardado"
    else
        echo "ronda $ronda: un resbalon de 1 px no cerro la tapa 1" >&2
        doble_clic 876 80
        esperar 5 "que se cierre la tapa 1" cuantas tapas 1
    fi
    resbalon 1075 80 2
    if sondear 5 programa_terminado; then
        cerradas[2]=$((cerradas[2] + 1))
    else
        echo "ronda $ronda: un resbalon de 2 px no cerro la tapa 2" >&2
        doble_clic 1077 80
    fi
    esperar_fin 10
    json_es v2 '{"w": 150, "h": 40, "x": 1000, "y": 60, "logo": null, "resize": false}' ||
        falla "ronda $ronda: el resbalon de 2 px quedo guardado: $(cat "$CONFIG")"
done
echo "resbalon de 1 px: ${cerradas[1]} de $RESBALONES cerradas"
echo "resbalon de 2 px: ${cerradas[2]} de $RESBALONES cerradas"
[ "${cerradas[1]}" -eq "$RESBALONES" ] && [ "${cerradas[2]}" -eq "$RESBALONES" ] ||
    falla "un resbalon no cerro la tapa"
