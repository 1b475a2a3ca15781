#!/usr/bin/env bash
# A relative logo path in the settings file is found from the program's folder while the program
# is started from another one; the red logo is drawn and the path stays in the file as it was
# written. The folder it is started from holds nothing under that name for the first path, so
# that a lookup there finds no logo at all, and a white image for the second, so that a lookup
# that tries it first shows white.
# Usage: logo_relativo.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

iniciar_pantalla
preparar_programa

# the path as the file holds it, and whether the working folder holds a white decoy there
casos=(
    'logo.png|'
    'logos/rojo.png|senuelo'
)
for caso in "${casos[@]}"; do
    ruta=${caso%%|*}
    senuelo=${caso#*|}
    mkdir -p "$(dirname "$CARPETA/$ruta")"
    "$PY" "$E2E/herramientas.py" png "$CARPETA/$ruta" 300 100 255 0 0
    if [ -n "$senuelo" ]; then
        mkdir -p "$(dirname "$TRABAJO/$ruta")"
        "$PY" "$E2E/herramientas.py" png "$TRABAJO/$ruta" 300 100 255 255 255
    fi
    escribir_config "$CONFIG_INICIAL"
    poner_json v1.logo "\"$ruta\""
    antes=$(cat "$CONFIG")
    # arrancar starts it from $TRABAJO.
    arrancar
    esperar_tapas
    esperar_geometria "$V1" "800 60 150 40"
    esperar 5 "'$ruta': el logo rojo en la tapa 1" \
        eval 'captura && [ "$(cuenta 815 60 120 40 rojo)" -ge 4500 ]'
    [ "$(cuenta 800 60 150 40 blanco)" -eq 0 ] || falla "'$ruta': se ve la imagen blanca o el cartel"
    [ "$(cat "$CONFIG")" = "$antes" ] || falla "'$ruta': el archivo cambio al arrancar"
    cerrar_tapas
    json_es v1.logo "\"$ruta\"" || falla "'$ruta': la ruta no quedo como estaba"
    rm -rf "${CARPETA:?}/${ruta%%/*}" "${TRABAJO:?}/${ruta%%/*}"
done
