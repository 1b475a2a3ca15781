#!/usr/bin/env bash
# "Peek at the BPM", chosen with the keyboard from window 2's menu while the DJ program (a
# stand-in started before) has the keyboard: within half a second no cover is mapped, none comes
# back early (the keep-on-top timer runs meanwhile), and about 3 s later both are back at their
# old geometry, looking as they did and above the stand-in, which has meanwhile moved under them;
# typing still reaches the stand-in and the settings file is unchanged.
# Usage: ver_los_bpm.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

iniciar_pantalla
preparar_programa
# Not the defaults, so that a cover coming back with the defaults shows.
AJUSTES='{"v1": {"w": 180, "h": 50, "x": 600, "y": 120, "logo": null, "resize": true}, "v2": {"w": 150, "h": 40, "x": 1000, "y": 60, "logo": null, "resize": false}, "idioma": "en", "color": "black"}'
escribir_config "$AJUSTES"
cp "$CONFIG" "$TRABAJO/ajustes_antes.json"
iniciar_testigo 80x24+100+300
arrancar
esperar_tapas
esperar_geometria "$V1" "600 120 180 50"
esperar_geometria "$V2" "1000 60 150 40"
esperar 5 "tapa 1 con el cartel" pintada_de "$V1" negro blanco
esperar 5 "tapa 2 con el cartel" pintada_de "$V2" negro blanco
# Inside the rounded corners of Windows, which show what lies under a cover.
captura
recorte 603 123 174 44 "$TRABAJO/antes_1.png"
recorte 1003 63 144 34 "$TRABAJO/antes_2.png"
teclear_en_testigo uno

# From the end of the menu, where Up starts: quit, close, peek (separators are skipped).
abrir_menu 1075 80
teclas Up Up Up
inicio=$(ms)
xdotool key Return

# Under wine everything takes longer: twice the time, as esperar gives.
factor=1
[ -z "$WINDOWS" ] || factor=2
hasta $((inicio + 500 * factor)) cuantas tapas 0 ||
    falla "tapas aun a la vista $(($(ms) - inicio)) ms despues de elegir la entrada"
echo "tapas escondidas a los $(($(ms) - inicio)) ms"
menu_cerrado
if [ -n "$WINDOWS" ] && ! hasta $(($(ms) + 1000)) foco_en_testigo; then
    # As in foco.sh: under wine the terminal is an X window that win32 cannot name, so whether it
    # gets the keyboard back after a menu is a race. The DJ clicks it.
    echo "aviso: el terminal no recupero el teclado tras el menu; se le da con un clic" >&2
    xdotool windowactivate --sync "$TESTIGO"
fi
comprobar_foco "durante el vistazo"
# The DJ program's window now lies where the covers were.
xdotool windowmove --sync "$TESTIGO" 550 20 windowsize --sync "$TESTIGO" 600 300

# Nothing brings a cover back before its time, the keep-on-top timer (every 2 s) included.
while [ $(($(ms) - inicio)) -lt 2500 ]; do
    cuantas tapas 0 || falla "una tapa volvio a los $(($(ms) - inicio)) ms"
    sleep 0.1
done
hasta $((inicio + 3000 + 2000 * factor)) cuantas tapas 2 ||
    falla "las tapas no volvieron ($(($(ms) - inicio)) ms)"
echo "tapas de vuelta a los $(($(ms) - inicio)) ms"
mapfile -t ids < <(ventanas tapas)
[ "${ids[0]} ${ids[1]}" = "$V1 $V2" ] ||
    falla "volvieron otras ventanas: ${ids[*]} en lugar de $V1 $V2"
geometria_es "$V1" "600 120 180 50" || falla "tapa 1 volvio en '$(geometria "$V1")'"
geometria_es "$V2" "1000 60 150 40" || falla "tapa 2 volvio en '$(geometria "$V2")'"
[ "$(geometria_de_marco "$(marco "$V1")")" = "600 120 180 50" ] ||
    falla "el marco de la tapa 1 esta en '$(geometria_de_marco "$(marco "$V1")")'"

como_antes() {
    captura || return 1
    recorte 603 123 174 44 "$TRABAJO/despues_1.png"
    recorte 1003 63 144 34 "$TRABAJO/despues_2.png"
    [ "$(distintos "$TRABAJO/antes_1.png" "$TRABAJO/despues_1.png")" -eq 0 ] &&
        [ "$(distintos "$TRABAJO/antes_2.png" "$TRABAJO/despues_2.png")" -eq 0 ]
}
esperar 5 "las dos tapas como antes, encima del terminal" como_antes
if [ -n "$WINDOWS" ]; then
    esperar 5 "tapa 1 con esquinas redondeadas" esquinas_redondeadas "$V1" negro
    esperar 5 "tapa 2 con esquinas redondeadas" esquinas_redondeadas "$V2" negro
fi

# A window manager that focuses a window it maps does so at once; give it the time.
sleep 0.5
comprobar_foco "tras volver las tapas"
teclear_en_testigo dos
geometria_es "$V1" "600 120 180 50" || falla "tapa 1 se movio a '$(geometria "$V1")'"
geometria_es "$V2" "1000 60 150 40" || falla "tapa 2 se movio a '$(geometria "$V2")'"
cmp -s "$CONFIG" "$TRABAJO/ajustes_antes.json" || falla "el archivo de ajustes cambio"

# They still work: the menu opens on window 1, and closing both ends the program.
abrir_menu 690 145
teclas Escape
menu_cerrado
cerrar_tapas
