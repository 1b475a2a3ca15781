#!/usr/bin/env bash
# A program folder that travels (a USB stick, a synced folder, another drive letter) never keeps
# the covers away. Whatever lock file it carries, from another machine, empty, garbled, a folder,
# or a dead copy's in a folder the user cannot write to, both covers come up. In a folder the
# user cannot write to, the settings go to the user's own settings folder, starting from the file
# beside the executable, and a second copy still leaves at once. A logo chosen from inside the
# folder is kept relative to it, and shows again once the folder has moved.
# Usage: carpeta_que_viaja.sh <cubretempo executable>
# Seven starts of the program and more: more time than one test needs.
CUBRETEMPO_E2E_LIMITE=${CUBRETEMPO_E2E_LIMITE:-150}
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

BLOQUEO=$CONFIG.lock
ARRASTRADA='{"w": 150, "h": 40, "x": 320, "y": 210, "logo": null, "resize": false}'

# --- what the folder carries at the lock's place

de_otra_maquina() {
    printf '4242\ncubretempo\nportatil-del-club\n' >"$BLOQUEO"
}
vacio() {
    : >"$BLOQUEO"
}
ilegible() {
    head -c 64 /dev/urandom >"$BLOQUEO"
}
carpeta() {
    mkdir "$BLOQUEO"
}
# A dead copy's lock, in a folder this user may read but not write.
sin_permiso() {
    : >"$BLOQUEO"
    sin_escritura
}

# Two covers within 5 s, from the settings that were read; where the folder can be written, the
# program still saves there.
tapas_y_guardado() {
    arrancar
    esperar 5 "las dos tapas" tapas_en "300 200 150 40"
    [ -n "$ESCRIBIBLE" ] || return 0
    esperar 5 "la tapa 2 dibujada" pintada_de "$V2" negro blanco
    arrastrar 375 220 20 10
    esperar_json v1 "$ARRASTRADA"
}

filas=(
    "de_otra_maquina"
    "vacio"
    "ilegible"
    "carpeta"
    "sin_permiso"
)

iniciar_pantalla
preparar_programa
for fila in "${filas[@]}"; do
    echo "bloqueo: $fila"
    rm -rf "$BLOQUEO"
    escribir_config "$MOVIDA"
    if ! "$fila"; then
        omitir "$fila" "esta maquina no puede quitar el permiso de escritura"
        con_escritura
        continue
    fi
    tapas_y_guardado
    terminar_proceso "$PID_PROGRAMA"
    PID_PROGRAMA=
    con_escritura
    esperar 5 "que se vayan las tapas tras $fila" cuantas tapas 0
done
rm -rf "$BLOQUEO"

# --- a folder the program cannot write to

json_del_usuario_es() {
    "$PY" "$E2E/herramientas.py" json_es "$(ajustes_del_usuario)" "$1" "$2" 2>/dev/null
}

escribir_config "$MOVIDA"
if sin_escritura; then
    echo "carpeta de solo lectura"
    arrancar
    esperar 5 "las tapas, con los ajustes de junto al programa" tapas_en "300 200 150 40"
    primera=$PID_PROGRAMA
    arrancar
    esperar_fin 5
    PID_PROGRAMA=$primera
    [ "$ESTADO" -eq 0 ] || falla "la segunda copia termino con estado $ESTADO"
    cuantas tapas 2 || falla "hay $(ventanas tapas | wc -l) tapas con dos copias"
    esperar 5 "la tapa 2 dibujada" pintada_de "$V2" negro blanco
    arrastrar 375 220 20 10
    esperar 5 "el arrastre guardado en la carpeta del usuario" json_del_usuario_es v1 "$ARRASTRADA"
    [ "$(cat "$CONFIG")" = "$MOVIDA" ] || falla "cambio el archivo de junto al programa"
    cerrar_tapas
    arrancar
    esperar 5 "la tapa 1 donde se arrastro" tapas_en "320 210 150 40"
    cerrar_tapas
    con_escritura
else
    omitir "carpeta de solo lectura" "esta maquina no puede quitar el permiso de escritura"
    con_escritura
fi

# --- a logo inside the folder, and the folder moved

echo "logo dentro de la carpeta"
mkdir -p "$CARPETA/logos"
"$PY" "$E2E/herramientas.py" png "$CARPETA/logos/rojo.png" 300 100 255 0 0
escribir_config "$CONFIG_INICIAL"
arrancar
esperar 5 "las tapas" tapas_en "800 60 150 40"
esperar 5 "la tapa 1 dibujada" pintada_de "$V1" negro blanco
# Menu entries: resize, insert, ...
abrir_menu 875 80
teclas Down Down Return
esperar_dialogo "Elige una imagen para el logo"
escrito=$(ruta_del_programa "$CARPETA/logos/rojo.png")
[ -z "$WINDOWS" ] || escrito=${escrito//\//\\}
xdotool type --delay 20 "$escrito"
teclas Return
esperar_json v1.logo '"logos/rojo.png"'
cerrar_tapas

# Another stick, another drive letter: the whole folder somewhere else.
mv "$CARPETA" "$TRABAJO/en_otro_sitio"
CARPETA=$TRABAJO/en_otro_sitio
CONFIG=$CARPETA/cubretempo_config.json
PROGRAMA=$CARPETA/$PROGRAMA_NOMBRE
arrancar
esperar 5 "las tapas desde la carpeta movida" tapas_en "800 60 150 40"
esperar 5 "el logo rojo en la tapa 1" eval 'captura && [ "$(cuenta 815 60 120 40 rojo)" -ge 4500 ]'
json_es v1.logo '"logos/rojo.png"' || falla "la ruta del logo cambio"
cerrar_tapas
