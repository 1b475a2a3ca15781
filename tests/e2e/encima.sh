#!/usr/bin/env bash
# Over the DJ program, whatever it does. The DJ program (a stand-in that logs what it receives)
# goes full screen over the covers' place; another program's window is kept above and raised over
# a cover (on X11 with the window manager's "above" state, under wine a topmost window that puts
# itself back on top every 50 ms); on X11 an overlay that no window manager handles is mapped over
# a cover. From 0.3 s after each change every screen sample shows both covers, and every word
# typed reaches the full-screen program. A peek from a cover's menu over it hides both covers and
# brings them back above it, the keyboard still with it. Prints, per case, the samples taken and
# when the covers first showed.
# Usage: encima.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

# muestras <case> <seconds>: screenshots for that long from now; each from 0.3 s on must show both
# covers.
muestras() {
    local desde salida tapas=() id esquina=0
    desde=$(ms)
    for id in "$V1" "$V2"; do
        # shellcheck disable=SC2207  # four numbers
        tapas+=($(geometria "$id"))
    done
    # Windows rounds the corners: what lies under a cover shows there.
    [ -z "$WINDOWS" ] || esquina=5
    salida=$(CAPTURA=$CAPTURA "$PY" "$E2E/herramientas.py" muestras "$2" "$desde" "$esquina" \
        "${tapas[@]}") || falla "$1: $salida"
    echo "$1: $salida"
}

iniciar_pantalla
preparar_programa
arrancar
esperar_tapas
esperar 5 "las tapas con el cartel" pintada_de "$V1" negro blanco

# The DJ presses F11: full screen over the covers' place, with the keyboard.
iniciar_testigo 80x24+700+20 pantalla_completa
if [ -z "$WINDOWS" ]; then
    xprop -id "$TESTIGO" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
        falla "el programa de DJ no esta a pantalla completa"
else
    esperar 5 "el programa de DJ a pantalla completa" geometria_es "$TESTIGO" "0 0 1600 900"
fi
muestras "pantalla completa" 3
teclear_en_testigo uno

# Another program's window kept above the others, raised over window 1.
if [ -z "$WINDOWS" ]; then
    xterm -T encima_$$ -geometry 60x10+760+30 >/dev/null 2>&1 &
    encima=$!
    esperar_titulo "encima_$$"
    wmctrl -i -r "$VENTANA" -b add,above
    xdotool windowraise "$VENTANA"
    # A new window takes the keyboard; the DJ goes back to the full-screen program.
    xdotool windowactivate "$TESTIGO"
    esperar 5 "el foco de vuelta en el programa de DJ" foco_en_testigo
    muestras "ventana encima" 3
else
    exe=${CUBRETEMPO_E2E_TESTIGO:-$(dirname "$EJECUTABLE")/../../testigo.exe}
    (cd "$TRABAJO" && exec wine "$exe" "encima_$$" "$(ruta_del_programa "$TRABAJO/encima.txt")" \
        760 30 400 150 encima) >"$TRABAJO/encima.log" 2>&1 &
    encima=$!
    esperar_titulo "encima_$$"
    # The window manager gives a new window the keyboard all the same; the DJ clicks back.
    if ! sondear 1 foco_en_testigo; then
        xdotool windowactivate --sync "$TESTIGO"
        esperar 5 "el foco de vuelta en el programa de DJ" foco_en_testigo
    fi
    muestras "siempre encima, cada 50 ms" 3
fi
comprobar_foco "con la otra ventana encima"
teclear_en_testigo dos
terminar_proceso "$encima"

# An overlay that no window manager handles, mapped over window 1: the covers answer at once.
if [ -z "$WINDOWS" ]; then
    "$PY" "$E2E/herramientas.py" encima 780 40 300 120 2.5 &
    superpuesta=$!
    rojo() {
        captura && [ "$(cuenta 1000 130 70 20 rojo)" -gt 0 ]
    }
    esperar 5 "la ventana superpuesta" rojo
    muestras "superpuesta sin gestor" 2
    wait "$superpuesta" || true
fi

# A peek over the full-screen program: from the end of window 2's menu, quit, close, peek.
abrir_menu 1075 80
teclas Up Up Up
inicio=$(ms)
xdotool key Return
factor=1
[ -z "$WINDOWS" ] || factor=2
sondear $((factor)) cuantas tapas 0 || falla "las tapas siguen a la vista tras el vistazo"
echo "vistazo: tapas escondidas a los $(($(ms) - inicio)) ms"
esperar 8 "las tapas de vuelta" cuantas tapas 2
echo "vistazo: tapas de vuelta a los $(($(ms) - inicio)) ms"
esperar 5 "tapa 1 de vuelta encima" pintada_de "$V1" negro blanco
esperar 5 "tapa 2 de vuelta encima" pintada_de "$V2" negro blanco
muestras "tras el vistazo" 1
sleep 0.5
comprobar_foco "tras el vistazo"
teclear_en_testigo tres
cerrar_tapas
