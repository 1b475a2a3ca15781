#!/usr/bin/env bash
# The context menu, popped up at the pointer and worked with the keyboard: English chosen in
# window 2's menu changes both banners and is saved; White chosen then turns both windows white
# with black text and is saved. The DJ program started before still has the keyboard at the end.
# Usage: menu.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

iniciar_pantalla
preparar_programa
iniciar_testigo 60x10+100+400
arrancar
esperar_tapas
esperar 5 "tapa 1 con el cartel" pintada_de "$V1" negro blanco
esperar 5 "tapa 2 con el cartel" pintada_de "$V2" negro blanco
recorte 800 60 150 40 "$TRABAJO/es_1.png"
recorte 1000 60 150 40 "$TRABAJO/es_2.png"
[ "$(distintos "$TRABAJO/es_1.png" "$TRABAJO/es_2.png")" -eq 0 ] ||
    falla "las dos tapas no muestran el mismo cartel"

# Entries: resize, insert, remove, colour, language, close, quit (separators are skipped).
abrir_menu 1075 80
read -r x y _ <<<"$(geometria "$(ventanas menus)")"
[ "$x $y" = "1075 80" ] || falla "el menu no se abre con su esquina en el puntero, sino en $x $y"
submenu Down Down Down Down Down
# Español, English.
teclas Down Return
menu_cerrado
esperar_json idioma '"en"'

cartel_cambiado() {
    captura || return 1
    recorte 800 60 150 40 "$TRABAJO/en_1.png"
    recorte 1000 60 150 40 "$TRABAJO/en_2.png"
    [ "$(distintos "$TRABAJO/es_1.png" "$TRABAJO/en_1.png")" -gt 0 ] &&
        [ "$(distintos "$TRABAJO/es_2.png" "$TRABAJO/en_2.png")" -gt 0 ] &&
        [ "$(distintos "$TRABAJO/en_1.png" "$TRABAJO/en_2.png")" -eq 0 ]
}
esperar 5 "los carteles de las dos tapas en ingles" cartel_cambiado
esperar 5 "tapa 1 negra en ingles" pintada_de "$V1" negro blanco
comprobar_foco "tras cambiar el idioma"

abrir_menu 1075 80
submenu Down Down Down Down
# White, Black.
teclas Return
menu_cerrado
esperar_json color '"white"'
esperar 5 "tapa 1 blanca con el cartel negro" pintada_de "$V1" blanco negro
esperar 5 "tapa 2 blanca con el cartel negro" pintada_de "$V2" blanco negro
json_es idioma '"en"' || falla "el color cambio el idioma"
comprobar_foco "tras cambiar el color"
teclear_en_testigo hola
