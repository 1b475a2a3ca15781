#!/usr/bin/env bash
# A whole session as a person would have it: move both windows, turn on resize mode from the menu
# and resize window 1 by its corner, switch to English and to white from the menus, insert a logo
# through the real file dialog and remove it again, close window 2 with a double-click and quit
# from window 1's menu. The next start brings everything back as it was left, and the menus
# still show it.
# Usage: sesion.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

iniciar_pantalla
preparar_programa
mkdir "$TRABAJO/logos"
rojo=$TRABAJO/logos/rojo.png
"$PY" "$E2E/herramientas.py" png "$rojo" 300 100 255 0 0

arrancar
esperar_tapas
esperar_geometria "$V1" "800 60 150 40"
arrastrar 875 80 100 50
esperar_geometria "$V1" "900 110 150 40"
arrastrar 1075 80 -50 150
esperar_geometria "$V2" "950 210 150 40"

# Menu entries: resize, insert, remove, colour, language, close, quit.
abrir_menu 975 130
teclas Down Return
menu_cerrado
esperar_json v1.resize true
json_es v2.resize false || falla "el modo de redimensionar de la tapa 1 llego a la tapa 2"

# The bottom-right corner, 4 pixels in from each edge.
arrastrar 1046 146 50 20
esperar_geometria "$V1" "900 110 200 60"
esperar_json v1 '{"w": 200, "h": 60, "x": 900, "y": 110, "logo": null, "resize": true}'

abrir_menu 1000 140
submenu Down Down Down Down Down
teclas Down Return
menu_cerrado
esperar_json idioma '"en"'

abrir_menu 1025 230
submenu Down Down Down Down
teclas Return
menu_cerrado
esperar_json color '"white"'
esperar 5 "tapa 1 blanca" pintada_de "$V1" blanco negro
esperar 5 "tapa 2 blanca" pintada_de "$V2" blanco negro
recorte 900 110 200 60 "$TRABAJO/tapa_1.png"
recorte 950 210 150 40 "$TRABAJO/tapa_2.png"

# Qt's own file dialog, titled in the language now chosen.
abrir_menu 1000 140
teclas Down Down Return
esperar_titulo "Choose an image for the logo"
esperar 5 "el foco en el dialogo" foco_es "$VENTANA"
# The Windows dialog takes a Windows path.
escrito=$(ruta_del_programa "$rojo")
[ -z "$WINDOWS" ] || escrito=${escrito//\//\\}
xdotool type --delay 20 "$escrito"
teclas Return
esperar_json v1.logo "\"$(ruta_del_programa "$rojo")\""
logo_a_la_vista() {
    # 300 x 100 in 200 x 60: 180 x 60, from x = 10 to 189, on white.
    captura && pixel_es 912 112 rojo && pixel_es 1087 167 rojo && pixel_es 903 140 blanco &&
        pixel_es 1096 140 blanco && [ "$(cuenta 900 110 200 60 rojo)" -ge 10000 ]
}
esperar 10 "el logo en la tapa 1" logo_a_la_vista

abrir_menu 1000 140
teclas Down Down Down Return
menu_cerrado
esperar_json v1.logo null
igual_que() {
    captura && recorte "$2" "$3" "$4" "$5" "$TRABAJO/ahora.png" &&
        [ "$(distintos "$1" "$TRABAJO/ahora.png")" -eq 0 ]
}
esperar 5 "el cartel de vuelta en la tapa 1" igual_que "$TRABAJO/tapa_1.png" 900 110 200 60

doble_clic 1025 230
esperar 5 "que se cierre la tapa 2" cuantas tapas 1
sigue_vivo "al cerrar la tapa 2"
guardado=$(cat "$CONFIG")

# Quit is the last entry.
abrir_menu 1000 140
# Quit, the last entry, where Up starts.
teclas Up Return
esperar_fin 10
[ "$ESTADO" -eq 0 ] || falla "estado de salida $ESTADO al salir desde el menu"
[ "$(cat "$CONFIG")" = "$guardado" ] || falla "salir del programa reescribio el archivo"

arrancar
esperar_tapas
esperar_geometria "$V1" "900 110 200 60"
esperar_geometria "$V2" "950 210 150 40"
# shellcheck disable=SC2015  # falla exits
json_es v1 '{"w": 200, "h": 60, "x": 900, "y": 110, "logo": null, "resize": true}' &&
    json_es v2 '{"w": 150, "h": 40, "x": 950, "y": 210, "logo": null, "resize": false}' &&
    json_es idioma '"en"' && json_es color '"white"' || falla "el archivo no es el de la sesion"
esperar 5 "la tapa 1 como se dejo" igual_que "$TRABAJO/tapa_1.png" 900 110 200 60
esperar 5 "la tapa 2 como se dejo" igual_que "$TRABAJO/tapa_2.png" 950 210 150 40
# Resize mode is back on for window 1: its east edge resizes.
arrastrar 1096 140 20 0
esperar_geometria "$V1" "900 110 220 60"

# Back to Spanish from window 2's menu, which rebuilds window 1's menu too; its check entry must
# still show resize mode on, so choosing it turns the mode off and the east edge then moves.
abrir_menu 1025 230
submenu Down Down Down Down Down
teclas Return
menu_cerrado
esperar_json idioma '"es"'
abrir_menu 1000 140
teclas Down Return
menu_cerrado
esperar_json v1.resize false
arrastrar 1116 140 20 0
esperar_geometria "$V1" "920 110 220 60"
