# Part of comun.sh, which sources it: the settings file, and a program folder the user cannot
# write to.
# shellcheck shell=bash disable=SC2034,SC2154  # the variables come from comun.sh and go to the tests

# --- settings file

# json_es <path> <JSON value>: the settings file holds that value there.
json_es() {
    "$PY" "$E2E/herramientas.py" json_es "$CONFIG" "$1" "$2" 2>/dev/null
}

esperar_json() {
    esperar 5 "$1 = $2 en el archivo de ajustes" json_es "$1" "$2"
}

poner_json() {
    "$PY" "$E2E/herramientas.py" poner "$CONFIG" "$1" "$2"
}

escribir_config() {
    printf '%s' "$1" >"$CONFIG"
}

# The file that the program writes from the defaults.
CONFIG_INICIAL='{"v1": {"w": 150, "h": 40, "x": 800, "y": 60, "logo": null, "resize": false}, "v2": {"w": 150, "h": 40, "x": 1000, "y": 60, "logo": null, "resize": false}, "idioma": "es", "color": "black"}'
# The same with window 1 away from its default place, so that a file that was read shows on
# screen.
MOVIDA='{"v1": {"w": 150, "h": 40, "x": 300, "y": 200, "logo": null, "resize": false}, "v2": {"w": 150, "h": 40, "x": 1000, "y": 60, "logo": null, "resize": false}, "idioma": "es", "color": "black"}'

# extension <x> <y> <w> <h> <class>: "x0 y0 x1 y1", the box of the pixels of that class in the
# rectangle of the last screenshot, relative to it; "ninguno" when there are none.
extension() {
    "$PY" "$E2E/herramientas.py" extension "$CAPTURA" "$@"
}

# Closes both covers with a double-click in the middle of what shows of each (window 1 first, in
# case it hides window 2) and waits for the program's end.
cerrada() {
    ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable
}

cerrar_tapas() {
    local id x y w h ancho alto x0 y0 x1 y1
    read -r ancho alto <<<"$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')"
    for id in "$V1" "$V2"; do
        read -r x y w h <<<"$(geometria "$id")"
        x0=$((x < 0 ? 0 : x)) y0=$((y < 0 ? 0 : y))
        x1=$((x + w > ancho ? ancho : x + w)) y1=$((y + h > alto ? alto : y + h))
        doble_clic $(((x0 + x1) / 2)) $(((y0 + y1) / 2))
        # Under wine on a loaded machine a cover is still seen, rarely, to stay open after a
        # double-click: wine delivers the second press as WM_LBUTTONDOWN with no restack of the
        # covers in between (the cause the program avoids), a cause not found yet. The journeys
        # that close with this are about other things, so it gets a second double-click, said in
        # the log. doble_clic.sh checks the double-click itself with no second chance.
        if [ -n "$WINDOWS" ] && ! sondear 3 cerrada "$id"; then
            echo "aviso: la tapa $id siguio abierta tras un doble clic; otro" >&2
            doble_clic $(((x0 + x1) / 2)) $(((y0 + y1) / 2))
        fi
    done
    esperar_fin 10
    [ "$ESTADO" -eq 0 ] || falla "estado de salida $ESTADO"
}

# The program's resident memory in MB.
memoria_mb() {
    echo $(($(ps -o rss= -p "$PID_PROGRAMA") / 1024))
}

# marco <id>: the outermost window that holds the cover, below the root: the frame openbox puts
# round it (the cover itself where there is none). It is what shows: while a cover shrinks, its
# frame has the new geometry a moment before the cover inside it does.
marco() {
    local id=$1 raiz padre
    raiz=$(xwininfo -root | awk '/Window id:/ { print $4 }')
    while padre=$(xwininfo -tree -id "$id" | awk '/Parent window id:/ { print $4 }') &&
        [ -n "$padre" ] && [ "$((padre))" != "$((raiz))" ]; do
        id=$padre
    done
    echo "$id"
}

# geometria_de_marco <frame id>: "x y w h" of a child of the root, all from one reply of the X
# server. geometria asks twice (size, then place), so a window that changes in between reads as
# the new place with the old size.
geometria_de_marco() {
    xwininfo_geometria "$1" Relative
}

# tapas_en "x y w h": both covers are up, window 1 there and window 2 at its default place; their
# ids go into V1 and V2.
tapas_en() {
    cuantas tapas 2 || return 1
    local ids
    mapfile -t ids < <(ventanas tapas)
    V1=${ids[0]}
    V2=${ids[1]}
    geometria_es "$V1" "$1" && geometria_es "$V2" "1000 60 150 40"
}

# --- a program folder the user cannot write to (Program Files, a write-protected stick)

# The program's folder becomes one the program cannot write to; false where the machine cannot
# make one. On Linux as root the program then runs as an unprivileged user, as a DJ would; under
# wine, which runs as the same user as the test, the folder is mounted read-only.
sin_escritura() {
    ESCRIBIBLE=
    if [ "$(id -u)" -ne 0 ]; then
        chmod a-w "$CARPETA"
    elif [ -z "$WINDOWS" ]; then
        command -v setpriv >/dev/null 2>&1 || return 1
        chmod 755 "$TRABAJO"
        chown -R nobody: "$TRABAJO/home" "$TRABAJO/runtime"
        COMO_USUARIO=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    else
        mount --bind "$CARPETA" "$CARPETA" 2>/dev/null || return 1
        MONTADA=$CARPETA
        mount -o remount,bind,ro "$CARPETA" 2>/dev/null || return 1
    fi
}

con_escritura() {
    ESCRIBIBLE=1
    COMO_USUARIO=()
    if [ -n "$MONTADA" ]; then
        umount "$MONTADA"
        MONTADA=
    fi
    if [ "$(id -u)" -eq 0 ]; then
        chown -R 0:0 "$CARPETA"
    else
        chmod u+w "$CARPETA"
    fi
}

# Linux as root: the program runs as an unprivileged user who owns its folder, so that the
# permissions of what lies in it apply, as they do to a DJ; false where the machine cannot. As
# another user, or under wine, nothing changes.
como_dueno() {
    [ -z "$WINDOWS" ] && [ "$(id -u)" -eq 0 ] || return 0
    command -v setpriv >/dev/null 2>&1 || return 1
    chmod 755 "$TRABAJO"
    chown -R nobody: "$TRABAJO/home" "$TRABAJO/runtime" "$CARPETA"
    COMO_USUARIO=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
}

# ajustes_del_usuario [folder]: the settings file in the user's own settings folder for a program
# folder ($CARPETA unless given), where the program keeps them when that folder cannot take a
# save. It is named after the folder's canonical path as the program sees it: under wine on drive
# Z:, and without case.
ajustes_del_usuario() {
    local ruta huella
    ruta=$(readlink -f "${1:-$CARPETA}")
    if [ -n "$WINDOWS" ]; then
        ruta=$(printf 'Z:%s' "$ruta" | tr '[:upper:]' '[:lower:]')
    fi
    huella=$(printf '%s' "$ruta" | sha256sum | cut -c1-16)
    if [ -n "$WINDOWS" ]; then
        local f
        for f in "$WINEPREFIX"/drive_c/users/*/AppData/Local/cubretempo; do
            echo "$f/cubretempo_config_$huella.json"
            return
        done
    else
        echo "$XDG_CONFIG_HOME/cubretempo/cubretempo_config_$huella.json"
    fi
}

# json_del_usuario_es <path> <JSON value> [folder]: the per-user settings file of that folder holds
# that value there.
json_del_usuario_es() {
    "$PY" "$E2E/herramientas.py" json_es "$(ajustes_del_usuario "${3:-$CARPETA}")" "$1" "$2" 2>/dev/null
}
