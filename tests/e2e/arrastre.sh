#!/usr/bin/env bash
# Moving and resizing with real drags under openbox: a drag moves window 1, another drags window 2
# partly off the screen, the releases save their places and the next start restores both; with
# resize mode in the file, dragging the east edge widens window 1, and dragging the west edge far
# to the right or the north edge far down stops at the minimum size with the opposite edge left
# where it was; each is saved.
# Usage: arrastre.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

iniciar_pantalla
preparar_programa

arrancar
esperar_tapas
esperar_geometria "$V1" "800 60 150 40"
arrastrar 875 80 100 50
esperar_geometria "$V1" "900 110 150 40"
esperar_json v1 '{"w": 150, "h": 40, "x": 900, "y": 110, "logo": null, "resize": false}'
json_es v2 '{"w": 150, "h": 40, "x": 1000, "y": 60, "logo": null, "resize": false}' ||
    falla "arrastrar la tapa 1 cambio la tapa 2"
esperar 5 "la tapa 1 pintada en su sitio nuevo" pintada_de "$V1" negro blanco
# The pointer stops at the screen's corner, the window goes on past it.
arrastrar 1075 80 -1075 -80
esperar_geometria "$V2" "-75 -20 150 40"
esperar_json v2 '{"w": 150, "h": 40, "x": -75, "y": -20, "logo": null, "resize": false}'
doble_clic 975 130
doble_clic 40 10
esperar_fin 10
[ "$ESTADO" -eq 0 ] || falla "estado de salida $ESTADO"

arrancar
esperar_tapas
esperar_geometria "$V1" "900 110 150 40"
esperar_geometria "$V2" "-75 -20 150 40"
doble_clic 975 130
doble_clic 40 10
esperar_fin 10

poner_json v1.resize true
arrancar
esperar_tapas
esperar_geometria "$V1" "900 110 150 40"
# The east edge, 5 pixels in from the right.
arrastrar 1045 130 60 0
esperar_geometria "$V1" "900 110 210 40"
esperar_json v1 '{"w": 210, "h": 40, "x": 900, "y": 110, "logo": null, "resize": true}'
esperar 5 "la tapa 1 pintada a su tamano nuevo" pintada_de "$V1" negro blanco

# The west edge dragged past the east one: 20 pixels wide, the east edge at 1110 still.
arrastrar 903 130 300 0
esperar_geometria "$V1" "1090 110 20 40"
esperar_json v1 '{"w": 20, "h": 40, "x": 1090, "y": 110, "logo": null, "resize": true}'

# The north edge dragged past the south one: 15 pixels high, the south edge at 150 still. At 20
# pixels wide, x = 10 is in neither side zone.
arrastrar 1100 113 0 100
esperar_geometria "$V1" "1090 135 20 15"
esperar_json v1 '{"w": 20, "h": 15, "x": 1090, "y": 135, "logo": null, "resize": true}'
