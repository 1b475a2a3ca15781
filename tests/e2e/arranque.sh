#!/usr/bin/env bash
# Start-up without a settings file: both covers at their default place and size, on top of other
# windows, undecorated and unmanaged, black with the white banner, and nothing written. The DJ
# program started before keeps the keyboard through start-up, a click, a drag and a double-click
# on the covers; closing both with double-clicks ends the program with status 0.
# Usage: arranque.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

iniciar_pantalla
preparar_programa
# Under the covers' place, so that staying on top shows on screen.
iniciar_testigo 80x24+700+20
arrancar
esperar_tapas
esperar_geometria "$V1" "800 60 150 40"
esperar_geometria "$V2" "1000 60 150 40"

raiz=$(xwininfo -root | awk '/Window id:/ { print $4 }')
# The covers stack themselves, on X11 as under wine: no window manager's frame, children of the
# root window.
for id in "$V1" "$V2"; do
    xwininfo -id "$id" | grep -q 'Override Redirect State: yes' ||
        falla "la tapa $id la maneja el gestor de ventanas"
    padre=$(xwininfo -tree -id "$id" | awk '/Parent window id:/ { print $4 }')
    [ "$((padre))" = "$((raiz))" ] || falla "la tapa $id esta dentro de la ventana $padre"
done

# Raising the terminal over them leaves the covers on top.
xdotool windowraise "$TESTIGO"
esperar 5 "tapa 1 negra con el cartel blanco" pintada_de "$V1" negro blanco
esperar 5 "tapa 2 negra con el cartel blanco" pintada_de "$V2" negro blanco
if [ -n "$WINDOWS" ]; then
    esperar 5 "las esquinas redondeadas de la tapa 1" esquinas_redondeadas "$V1" negro
    esperar 5 "las esquinas redondeadas de la tapa 2" esquinas_redondeadas "$V2" negro
fi
# So does a window started and activated after them, over their place.
xterm -T encima_$$ -geometry 60x10+760+30 >/dev/null 2>&1 &
encima=$!
esperar_titulo "encima_$$"
xdotool windowactivate "$VENTANA"
esperar 5 "el terminal nuevo activo" foco_es "$VENTANA"
sleep 0.5
esperar 5 "tapa 1 encima del terminal nuevo" pintada_de "$V1" negro blanco
esperar 5 "tapa 2 encima del terminal nuevo" pintada_de "$V2" negro blanco
terminar_proceso "$encima"
xdotool windowactivate "$TESTIGO"
esperar 5 "el foco de vuelta en el programa de DJ" foco_en_testigo
[ ! -e "$CONFIG" ] || falla "se escribio el archivo de ajustes al arrancar"
comprobar_foco "al arrancar"

# A click without movement saves: the defaults, exactly as the program writes them.
clic 1075 80
esperar 5 "el archivo de ajustes tras un clic" test -f "$CONFIG"
[ "$(cat "$CONFIG")" = "$CONFIG_INICIAL" ] || falla "el archivo tras un clic no es el inicial"
comprobar_foco "tras un clic"

arrastrar 875 80 30 20
esperar_geometria "$V1" "830 80 150 40"
esperar_json v1 '{"w": 150, "h": 40, "x": 830, "y": 80, "logo": null, "resize": false}'
comprobar_foco "tras arrastrar una tapa"

doble_clic 905 100
esperar 5 "que se cierre la tapa 1" cuantas tapas 1
[ "$(ventanas tapas)" = "$V2" ] || falla "el doble clic en la tapa 1 cerro otra ventana"
sigue_vivo "al cerrar solo la tapa 1"
comprobar_foco "tras un doble clic"

doble_clic 1075 80
esperar_fin 10
[ "$ESTADO" -eq 0 ] || falla "estado de salida $ESTADO al cerrar la ultima tapa"
comprobar_foco "al terminar"
teclear_en_testigo hola
