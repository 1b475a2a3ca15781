#!/usr/bin/env bash
# The installed folder: `cmake --install` puts the program at its top. Started from another
# folder and with no Qt platform chosen, it shows its covers and keeps its settings beside itself.
# Usage: instalado.sh <cubretempo executable in its build folder>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"
requiere cmake cmake

iniciar_pantalla
cmake --install "$(dirname "$EJECUTABLE")" --prefix "$CARPETA" >"$TRABAJO/instalar.log" 2>&1 ||
    falla "cmake --install fallo: $(cat "$TRABAJO/instalar.log")"
[ -x "$CARPETA/cubretempo" ] || falla "no hay ejecutable en la carpeta instalada: $(ls "$CARPETA")"

(cd "$TRABAJO" && env -u QT_QPA_PLATFORM "$CARPETA/cubretempo") >>"$TRABAJO/programa.log" 2>&1 &
PID_PROGRAMA=$!
esperar_tapas
esperar_geometria "$V1" "800 60 150 40"
esperar_geometria "$V2" "1000 60 150 40"

arrastrar 875 80 25 10
esperar_geometria "$V1" "825 70 150 40"
esperar_json v1 '{"w": 150, "h": 40, "x": 825, "y": 70, "logo": null, "resize": false}'
[ ! -e "$TRABAJO/cubretempo_config.json" ] || falla "los ajustes se guardaron en la carpeta de trabajo"

doble_clic 900 90
doble_clic 1075 80
esperar_fin 10
[ "$ESTADO" -eq 0 ] || falla "estado de salida $ESTADO al cerrar la ultima tapa"

# The next start from the installed folder finds the window where it was left.
(cd "$TRABAJO" && env -u QT_QPA_PLATFORM "$CARPETA/cubretempo") >>"$TRABAJO/programa.log" 2>&1 &
PID_PROGRAMA=$!
esperar_tapas
esperar_geometria "$V1" "825 70 150 40"
