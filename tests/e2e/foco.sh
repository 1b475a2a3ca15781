#!/usr/bin/env bash
# The covers never take the keyboard from the program the DJ types into, a window started
# before them: typing reaches it after a click on a cover, after its menu is opened and closed
# with Escape, after the logo dialog is cancelled and after the logo error box is dismissed; and
# the covers stay where they were.
# Usage: foco.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"
# Under wine, loaded, a right-click or the first key after the keyboard comes back is lost now
# and then: 2 runs in 5 of the whole Windows lane, each time at another step.
reintentar_en_wine 2

iniciar_pantalla
preparar_programa
echo "esto no es una imagen" >"$TRABAJO/texto.txt"
iniciar_testigo 80x24+100+300
arrancar
esperar_tapas
esperar 5 "tapa 2 con el cartel" pintada_de "$V2" negro blanco
teclear_en_testigo uno

clic 1075 80
teclear_en_testigo dos

abrir_menu 1075 80
teclas Escape
menu_cerrado
esperar 5 "el foco de vuelta en el programa de DJ tras el menu" foco_en_testigo
teclear_en_testigo tres

abrir_dialogo() {
    # Menu entries: resize, insert, remove, ...
    abrir_menu 1075 80
    teclas Down Down Return
    esperar_dialogo "Elige una imagen para el logo"
}

abrir_dialogo
teclas Escape
esperar 5 "el foco de vuelta en el programa de DJ tras cancelar el dialogo" foco_en_testigo
teclear_en_testigo cuatro

abrir_dialogo
escrito=$(ruta_del_programa "$TRABAJO/texto.txt")
[ -z "$WINDOWS" ] || escrito=${escrito//\//\\}
xdotool type --delay 20 "$escrito"
teclas Return
esperar_dialogo "Error al cargar la imagen"
teclas Return
esperar 5 "el foco de vuelta en el programa de DJ tras el aviso" foco_en_testigo
teclear_en_testigo cinco

esperar_geometria "$V1" "800 60 150 40"
esperar_geometria "$V2" "1000 60 150 40"
json_es v2.logo null || falla "un archivo que no es una imagen quedo como logo"
! escape_en_testigo || falla "un Escape para el menu o el dialogo llego al programa de DJ"
