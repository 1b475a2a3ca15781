#!/usr/bin/env bash
# A program folder that travels (a USB stick, a synced folder, another drive letter) never keeps
# the covers away, and one copy runs per folder. Whatever the folder carries at the lock's place,
# a lock file from another machine, empty, garbled, a folder, a dangling link (never followed), a
# FIFO the user may not write (no hang), a file the user may not open, or a dead copy's in a folder
# the user cannot write to, both covers come up and a second start leaves at once. In a folder the
# user cannot write to, the settings go to the user's own settings folder, in a file of that
# folder's own, starting from the file beside the executable: two such copies run side by side,
# each from its own settings. A folder that flips between read-only and writable always comes up
# with the settings saved last, and the same folder at another place starts from the file beside
# the executable. A logo chosen from inside the folder is kept relative to it, and shows again
# once the folder has moved.
# Usage: carpeta_que_viaja.sh <cubretempo executable>
# Some thirty starts of the program: more time than one test needs.
CUBRETEMPO_E2E_LIMITE=${CUBRETEMPO_E2E_LIMITE:-270}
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
# A link to a file that is not there, outside the folder: following it would make that file.
# Windows' links are reparse points, which the lock does not follow; wine shows a Unix link as
# the file it points to.
enlace_colgante() {
    [ -z "$WINDOWS" ] || { RAZON="wine sigue los enlaces de Unix"; return 1; }
    ln -s "$FUERA" "$BLOQUEO"
}
# Opening a FIFO that the user may only read waits for a writer: for ever.
fifo_sin_escritura() {
    [ -z "$WINDOWS" ] || { RAZON="wine no tiene FIFO"; return 1; }
    como_dueno || { RAZON="no hay setpriv"; return 1; }
    mkfifo -m 0444 "$BLOQUEO"
}
sin_abrir() {
    [ -z "$WINDOWS" ] || { RAZON="wine corre como root"; return 1; }
    como_dueno || { RAZON="no hay setpriv"; return 1; }
    : >"$BLOQUEO"
    chmod 000 "$BLOQUEO"
}

# Two covers within 5 s, from the settings that were read, and a second start leaves at once
# without a cover more; where the folder can be written, the program still saves there.
tapas_y_guardado() {
    arrancar
    esperar 5 "las dos tapas" tapas_en "300 200 150 40"
    segunda_copia_se_va
    [ -n "$ESCRIBIBLE" ] || return 0
    esperar 5 "la tapa 2 dibujada" pintada_de "$V2" negro blanco
    arrastrar 375 220 20 10
    esperar_json v1 "$ARRASTRADA"
}

# Started again while the program runs, it ends at once with status 0; the first copy's covers
# stay the only ones.
segunda_copia_se_va() {
    local primera=$PID_PROGRAMA
    arrancar
    esperar_fin 5
    PID_PROGRAMA=$primera
    [ "$ESTADO" -eq 0 ] || falla "la segunda copia termino con estado $ESTADO"
    sleep 0.5
    cuantas tapas 2 || falla "hay $(ventanas tapas | wc -l) tapas con dos copias"
}

filas=(
    "de_otra_maquina"
    "vacio"
    "ilegible"
    "carpeta"
    "sin_permiso"
    "enlace_colgante"
    "fifo_sin_escritura"
    "sin_abrir"
)

FUERA=$TRABAJO/fuera.lock
iniciar_pantalla
preparar_programa
for fila in "${filas[@]}"; do
    echo "bloqueo: $fila"
    rm -rf "$BLOQUEO"
    escribir_config "$MOVIDA"
    RAZON="esta maquina no puede quitar el permiso de escritura"
    if ! "$fila"; then
        omitir "$fila" "$RAZON"
        con_escritura
        continue
    fi
    tapas_y_guardado
    terminar_proceso "$PID_PROGRAMA"
    PID_PROGRAMA=
    con_escritura
    [ ! -e "$FUERA" ] && [ ! -L "$FUERA" ] || falla "el bloqueo siguio el enlace y creo $FUERA"
    esperar 5 "que se vayan las tapas tras $fila" cuantas tapas 0
done
rm -rf "$BLOQUEO"

# --- a folder the program cannot write to

# mover_carpeta <to>: the whole program folder somewhere else.
mover_carpeta() {
    mv "$CARPETA" "$1"
    CARPETA=$1
    CONFIG=$CARPETA/cubretempo_config.json
    PROGRAMA=$CARPETA/$PROGRAMA_NOMBRE
}

# Closes the running copy without a gesture (nothing is saved at the end) and waits for its
# covers to go.
cerrar_copia() {
    terminar_proceso "$PID_PROGRAMA"
    PID_PROGRAMA=
    esperar 5 "que se vayan las tapas" cuantas tapas 0
}

escribir_config "$MOVIDA"
if sin_escritura; then
    echo "carpeta de solo lectura"
    arrancar
    esperar 5 "las tapas, con los ajustes de junto al programa" tapas_en "300 200 150 40"
    segunda_copia_se_va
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

# --- two read-only copies side by side, each from its own settings

# hay_tapa "x y w h": one of the covers on the screen is there.
hay_tapa() {
    local id
    for id in $(ventanas tapas); do
        geometria_es "$id" "$1" && return 0
    done
    return 1
}

cuatro_tapas() {
    cuantas tapas 4 && hay_tapa "$1" && hay_tapa "1000 60 150 40" && hay_tapa "$2" &&
        hay_tapa "1000 300 150 40"
}

# The second copy lies inside the first one's folder, so that one read-only mount under wine
# covers both.
OTRA=$CARPETA/otra_copia
mkdir "$OTRA"
if [ -n "$WINDOWS" ]; then
    find "$CARPETA" -mindepth 1 -maxdepth 1 ! -name otra_copia ! -name 'cubretempo_config*' \
        -exec cp -r {} "$OTRA/" \;
else
    cp "$PROGRAMA" "$OTRA/"
fi
OTRA_MOVIDA='{"v1": {"w": 150, "h": 40, "x": 300, "y": 400, "logo": null, "resize": false}, "v2": {"w": 150, "h": 40, "x": 1000, "y": 300, "logo": null, "resize": false}, "idioma": "es", "color": "black"}'
printf '%s' "$OTRA_MOVIDA" >"$OTRA/cubretempo_config.json"
escribir_config "$MOVIDA"
if sin_escritura; then
    echo "dos copias de solo lectura"
    [ "$(ajustes_del_usuario)" != "$(ajustes_del_usuario "$OTRA")" ] ||
        falla "las dos carpetas dan un mismo archivo del usuario"
    arrancar
    esperar 5 "las tapas de la primera copia" tapas_en "300 200 150 40"
    primera=$PID_PROGRAMA
    PROGRAMA=$OTRA/$PROGRAMA_NOMBRE
    arrancar
    segunda=$PID_PROGRAMA
    PROGRAMA=$CARPETA/$PROGRAMA_NOMBRE
    esperar 5 "las tapas de las dos copias" cuatro_tapas "300 200 150 40" "300 400 150 40"
    sleep 1
    arrastrar 375 220 20 10
    arrastrar 375 420 20 10
    esperar 5 "el arrastre de la primera en su archivo" json_del_usuario_es v1 "$ARRASTRADA"
    esperar 5 "el arrastre de la segunda en el suyo" json_del_usuario_es v1 \
        '{"w": 150, "h": 40, "x": 320, "y": 410, "logo": null, "resize": false}' "$OTRA"
    terminar_proceso "$primera"
    PID_PROGRAMA=$segunda
    cerrar_copia
    arrancar
    primera=$PID_PROGRAMA
    PROGRAMA=$OTRA/$PROGRAMA_NOMBRE
    arrancar
    PROGRAMA=$CARPETA/$PROGRAMA_NOMBRE
    esperar 5 "cada copia con sus ajustes" cuatro_tapas "320 210 150 40" "320 410 150 40"
    terminar_proceso "$primera"
    cerrar_copia
    [ "$(cat "$CONFIG")" = "$MOVIDA" ] && [ "$(cat "$OTRA/cubretempo_config.json")" = "$OTRA_MOVIDA" ] ||
        falla "cambio un archivo de junto al programa"
    con_escritura
else
    omitir "dos copias de solo lectura" "esta maquina no puede quitar el permiso de escritura"
    con_escritura
fi
rm -rf "$OTRA"

# --- a folder that flips between read-only and writable (a stick's switch): the newest wins

# arrastrada_a <x> <y>: window 1's record after a drag to there.
arrastrada_a() {
    echo "{\"w\": 150, \"h\": 40, \"x\": $1, \"y\": $2, \"logo\": null, \"resize\": false}"
}

# desde <x> <y> <dx> <dy>: the program started, window 1 at x y, then dragged by dx dy.
desde() {
    arrancar
    esperar 5 "la tapa 1 en $1 $2" tapas_en "$1 $2 150 40"
    esperar 5 "la tapa 2 dibujada" pintada_de "$V2" negro blanco
    arrastrar $(($1 + 75)) $(($2 + 20)) "$3" "$4"
}

escribir_config "$MOVIDA"
rm -f "$(ajustes_del_usuario)"
if sin_escritura; then
    echo "carpeta que cambia entre solo lectura y escritura"
    desde 300 200 20 10
    esperar 5 "el arrastre en la carpeta del usuario" json_del_usuario_es v1 "$(arrastrada_a 320 210)"
    cerrar_copia
    con_escritura
    # Writable again: the per-user file is newer, and comes back into the folder.
    desde 320 210 20 10
    esperar_json v1 "$(arrastrada_a 340 220)"
    cerrar_copia
    sin_escritura
    # Read-only again: now the file beside the executable is newer.
    desde 340 220 20 10
    esperar 5 "el arrastre en la carpeta del usuario" json_del_usuario_es v1 "$(arrastrada_a 360 230)"
    cerrar_copia
    con_escritura
    # The same folder at another place is another folder: its first start reads the file beside
    # the executable, not the newer per-user file of the old place.
    inicial=$CARPETA
    mover_carpeta "$TRABAJO/en_otra_unidad"
    sin_escritura
    arrancar
    esperar 5 "la tapa 1 desde el archivo de junto al programa" tapas_en "340 220 150 40"
    cerrar_copia
    con_escritura
    mover_carpeta "$inicial"
else
    omitir "carpeta que cambia" "esta maquina no puede quitar el permiso de escritura"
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
