#!/usr/bin/env bash
# Moving and resizing with real drags under openbox: a drag moves window 1, the release saves its
# place and the next start restores it; with resize mode in the file, dragging the east edge
# widens it and dragging the west edge far to the right stops at the minimum width with the east
# edge left where it was; both are saved.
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
doble_clic 975 130
doble_clic 1075 80
esperar_fin 10
[ "$ESTADO" -eq 0 ] || falla "estado de salida $ESTADO"

arrancar
esperar_tapas
esperar_geometria "$V1" "900 110 150 40"
esperar_geometria "$V2" "1000 60 150 40"
doble_clic 975 130
doble_clic 1075 80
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
