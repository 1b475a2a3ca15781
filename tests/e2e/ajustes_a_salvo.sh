#!/usr/bin/env bash
# Nothing the user has set is lost, whatever lies at the settings file's place. Each row of the
# table below prepares the program's folder one way, starts the program and checks what a person
# would see and what is left on disk: files that are not files (a FIFO, a device, a 20 MiB file)
# give the defaults at once without eating memory; a logo that is a FIFO gives the error box; a
# broken hand edit is kept as .broken before the first save replaces it; a byte-order mark is read;
# a second copy leaves at once touching nothing; a lock left by a killed copy does not stop the
# next one; a change that cannot be saved beside the executable (a full disk at the start or at
# the save, a read-only settings file) goes to the user's own settings folder, comes up at the
# next start, and goes back beside the executable once the folder has room again. Rows that need
# what only Linux has (mkfifo, /dev) are skipped for the Windows build, and rows that need root
# (a file system of their own) say so where they cannot run.
# Usage: ajustes_a_salvo.sh <cubretempo executable>
# Fifteen starts of the program: more time than one test needs.
CUBRETEMPO_E2E_LIMITE=${CUBRETEMPO_E2E_LIMITE:-240}
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"

ROTO=$CONFIG.broken
BLOQUEO=$CONFIG.lock
ANTES=$TRABAJO/antes
ARRASTRADA='{"w": 150, "h": 40, "x": 320, "y": 210, "logo": null, "resize": false}'

# --- preparing the folder: each leaves in $ANTES what the settings file held, where it is a file

fifo() {
    mkfifo "$CONFIG"
}
dev_zero() {
    ln -s /dev/zero "$CONFIG"
}
dev_urandom() {
    ln -s /dev/urandom "$CONFIG"
}
# Valid settings with window 1 moved, past 16 MiB: if it were read, window 1 would be elsewhere.
grande() {
    {
        printf '{"v1": {"x": 300, "y": 200}, "nota": "'
        head -c $((20 * 1024 * 1024)) /dev/zero | tr '\0' a
        printf '"}'
    } >"$CONFIG"
    cp "$CONFIG" "$ANTES"
}
logo_fifo() {
    mkfifo "$TRABAJO/logo.png"
    escribir_config "$CONFIG_INICIAL"
    poner_json v1.logo "\"$TRABAJO/logo.png\""
}
coma_final() {
    escribir_config "${MOVIDA%\}}, }"
    cp "$CONFIG" "$ANTES"
}
bom() {
    printf '\xef\xbb\xbf%s' "$MOVIDA" >"$CONFIG"
}
movida() {
    escribir_config "$MOVIDA"
    cp "$CONFIG" "$ANTES"
}

# The program's folder on a small file system of its own, as on a USB stick, with 1 MiB to spare.
en_tmpfs() {
    [ "$(id -u)" -eq 0 ] || { RAZON="montar un tmpfs necesita root"; return 1; }
    local kib
    kib=$(($(du -sk "$CARPETA" | cut -f1) + 1024))
    rm -rf "$TRABAJO/fuera_del_tmpfs"
    cp -a "$CARPETA" "$TRABAJO/fuera_del_tmpfs"
    mount -t tmpfs -o "size=${kib}k" tmpfs "$CARPETA" 2>/dev/null || {
        RAZON="no se pudo montar un tmpfs"
        return 1
    }
    MONTADA=$CARPETA
    cp -a "$TRABAJO/fuera_del_tmpfs/." "$CARPETA/"
    movida
}
llenar_disco() {
    dd if=/dev/zero of="$CARPETA/relleno" bs=4096 2>/dev/null || true
}
# Full before the start: a test of the folder that writes an empty file still passes.
disco_lleno() {
    en_tmpfs || return 1
    llenar_disco
}
# Read-only in a folder the user may write to, as a sync tool or a hand sets it.
solo_lectura() {
    como_dueno || { RAZON="no hay setpriv"; return 1; }
    movida
    chmod a-w "$CONFIG"
}

# --- checks

# The settings file holds exactly this text. Until the first save it may still be the 20 MiB one,
# which is not read into the shell at every poll: on a busy machine one read took the whole wait.
ajustes_son() {
    local tamano
    tamano=$(stat -c %s "$CONFIG" 2>/dev/null) && [ "$tamano" -lt 65536 ] &&
        [ "$(cat "$CONFIG")" = "$1" ]
}

# The peak of the program's resident memory, in MiB; what wine would report is another process's.
memoria_baja() {
    [ -z "${WINDOWS:-}" ] || return 0
    local pico
    pico=$(awk '/^VmHWM:/ { print int($2 / 1024) }' "/proc/$PID_PROGRAMA/status")
    [ "$pico" -lt 200 ] || falla "el programa llego a $pico MiB"
}

por_defecto() {
    arrancar
    esperar 5 "las tapas en su sitio por defecto" tapas_en "800 60 150 40"
    memoria_baja
}

# A click on window 2 saves. It waits for the cover to be drawn: a window can be on the screen a
# moment before its program takes input, most of all under wine on a busy machine.
guardar() {
    esperar 5 "la tapa 2 dibujada" pintada_de "$V2" negro blanco
    clic 1075 80
}

# Neither the FIFO nor anything beside it is touched by a save.
por_defecto_y_fifo_intacta() {
    por_defecto
    ls -A "$CARPETA" >"$TRABAJO/carpeta_antes"
    guardar
    sleep 1
    [ -p "$CONFIG" ] || falla "el archivo de ajustes ya no es una FIFO"
    ls -A "$CARPETA" | diff "$TRABAJO/carpeta_antes" - >&2 || falla "un guardado escribio algo"
}

# The first save keeps the broken file's bytes, exactly, and then writes the defaults.
por_defecto_y_copia_rota() {
    por_defecto
    [ ! -e "$ROTO" ] || falla "hay una copia .broken antes de guardar"
    guardar
    esperar 5 "los ajustes por defecto escritos" ajustes_son "$CONFIG_INICIAL"
    cmp "$ANTES" "$ROTO" || falla "la copia .broken no es el archivo roto"
    memoria_baja
}

aviso_y_cartel() {
    arrancar
    esperar 5 "el aviso del logo" hay_titulo "Error al cargar la imagen"
    esperar 5 "las tapas bajo el aviso" tapas_en "800 60 150 40"
    teclas Return
    esperar 5 "la tapa 1 con el cartel" pintada_de "$V1" negro blanco
}

bom_leido() {
    arrancar
    esperar 5 "la tapa 1 donde la dejo el archivo" tapas_en "300 200 150 40"
    guardar
    esperar 5 "el archivo guardado sin la marca" ajustes_son "$MOVIDA"
    [ ! -e "$ROTO" ] || falla "un archivo con marca de orden se tomo por roto"
}

segunda_copia() {
    arrancar
    esperar 5 "la primera copia" tapas_en "300 200 150 40"
    local primera=$PID_PROGRAMA
    ls -A "$CARPETA" >"$TRABAJO/carpeta_antes"
    arrancar
    esperar_fin 5
    PID_PROGRAMA=$primera
    [ "$ESTADO" -eq 0 ] || falla "la segunda copia termino con estado $ESTADO"
    sigue_vivo "al arrancar la segunda copia"
    cuantas tapas 2 || falla "hay $(ventanas tapas | wc -l) tapas con dos copias"
    cmp "$ANTES" "$CONFIG" || falla "la segunda copia cambio el archivo de ajustes"
    ls -A "$CARPETA" | diff "$TRABAJO/carpeta_antes" - >&2 || falla "la segunda copia escribio algo"
    # The first copy still saves.
    arrastrar 375 220 20 10
    esperar_json v1 '{"w": 150, "h": 40, "x": 320, "y": 210, "logo": null, "resize": false}'
}

bloqueo_huerfano() {
    arrancar
    esperar 5 "la primera copia" tapas_en "300 200 150 40"
    kill -9 "$PID_PROGRAMA"
    esperar_fin 5
    [ -e "$BLOQUEO" ] || falla "la copia muerta no dejo su bloqueo; el caso no prueba nada"
    esperar 5 "que se vayan las tapas de la copia muerta" cuantas tapas 0
    arrancar
    esperar 5 "las tapas tras un bloqueo huerfano" tapas_en "300 200 150 40"
    arrastrar 375 220 20 10
    esperar_json v1 '{"w": 150, "h": 40, "x": 320, "y": 210, "logo": null, "resize": false}'
}

# The change saved in the user's own settings folder, the file beside the executable as it was.
arrastre_en_el_usuario() {
    esperar 5 "la tapa 2 dibujada" pintada_de "$V2" negro blanco
    arrastrar 375 220 20 10
    esperar 5 "el arrastre en la carpeta del usuario" json_del_usuario_es v1 "$ARRASTRADA"
    cmp "$ANTES" "$CONFIG" || falla "cambio el archivo de junto al programa"
}

otra_vez() {
    terminar_proceso "$PID_PROGRAMA"
    PID_PROGRAMA=
    esperar 5 "que se vayan las tapas" cuantas tapas 0
    arrancar
}

# What cannot be saved beside the executable goes to the user's folder, and the next start comes
# up with it.
guardado_en_el_usuario() {
    arrancar
    esperar 5 "las tapas del archivo" tapas_en "300 200 150 40"
    arrastre_en_el_usuario
    otra_vez
    esperar 5 "la tapa 1 donde se arrastro" tapas_en "320 210 150 40"
}

# The disk fills while the program runs; once it has room again, the next start brings the change
# back beside the executable.
lleno_al_guardar() {
    arrancar
    esperar 5 "las tapas del archivo" tapas_en "300 200 150 40"
    llenar_disco
    arrastre_en_el_usuario
    otra_vez
    esperar 5 "la tapa 1 donde se arrastro, con el disco lleno" tapas_en "320 210 150 40"
    rm -f "$CARPETA/relleno"
    otra_vez
    esperar 5 "la tapa 1 donde se arrastro, con sitio" tapas_en "320 210 150 40"
    esperar_json v1 "$ARRASTRADA"
}

# --- the table: case, where it runs, how the folder is prepared, what is checked

casos=(
    "ajustes_fifo          linux fifo        por_defecto_y_fifo_intacta"
    "ajustes_dev_zero      linux dev_zero    por_defecto"
    "ajustes_dev_urandom   linux dev_urandom por_defecto"
    "ajustes_20_MiB        todos grande      por_defecto_y_copia_rota"
    "logo_fifo             linux logo_fifo   aviso_y_cartel"
    "coma_final            todos coma_final  por_defecto_y_copia_rota"
    "marca_de_orden        todos bom         bom_leido"
    "segunda_copia         todos movida      segunda_copia"
    "bloqueo_huerfano      todos movida      bloqueo_huerfano"
    "disco_lleno_al_inicio todos disco_lleno guardado_en_el_usuario"
    "disco_lleno_despues   todos en_tmpfs    lleno_al_guardar"
    "archivo_solo_lectura  todos solo_lectura guardado_en_el_usuario"
)

iniciar_pantalla
preparar_programa
for fila in "${casos[@]}"; do
    read -r caso donde preparar comprobar <<<"$fila"
    if [ "$donde" = linux ] && [ -n "${WINDOWS:-}" ]; then
        echo "solo en Linux: $caso"
        continue
    fi
    echo "caso: $caso"
    rm -f "$CONFIG" "$ROTO" "$BLOQUEO" "$ANTES" "$TRABAJO/logo.png"
    rm -rf "$(dirname "$(ajustes_del_usuario)")"
    if ! "$preparar"; then
        omitir "$caso" "$RAZON"
        con_escritura
        continue
    fi
    "$comprobar"
    terminar_proceso "$PID_PROGRAMA"
    PID_PROGRAMA=
    con_escritura
    esperar 5 "que se vayan las tapas tras $caso" cuantas tapas 0
done
