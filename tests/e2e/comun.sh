# Shared by the end-to-end tests. A test sources this file with the built executable as its only
# argument and gets a private X display with openbox, a scratch folder that goes at the end, the
# program copied into its own folder there, and helpers that act and look as a person would:
# xdotool for the pointer and the keys, screenshots for the colours, the settings file. Given a
# cubretempo.exe, the test runs the Windows build under wine instead, from a copy of the folder the
# .exe is in (the unzipped download), in a wine prefix of its own.
# shellcheck shell=bash disable=SC2034  # the variables set here are read by the tests
set -euo pipefail

# A Windows program needs no executable bit: wine runs it, and unzipping does not set one.
if [ $# -ne 1 ] || { [ ! -x "$1" ] && [[ $1 != *.exe || ! -f $1 ]]; }; then
    echo "uso: $0 <ejecutable de cubretempo>" >&2
    exit 2
fi
EJECUTABLE=$(readlink -f "$1")
INTENTO=${CUBRETEMPO_E2E_INTENTO:-1}
REINTENTOS=0
WINDOWS=
if [[ $EJECUTABLE == *.exe ]]; then
    WINDOWS=1
    PROGRAMA_NOMBRE=cubretempo.exe
else
    PROGRAMA_NOMBRE=cubretempo
fi
E2E=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The system Python: it has Pillow, a pyenv one on PATH may not.
PY=/usr/bin/python3
# A test gives up by itself before CTest's timeout, so that the cleanup still runs.
LIMITE=${CUBRETEMPO_E2E_LIMITE:-90}

requiere() {
    command -v "$1" >/dev/null 2>&1 || {
        echo "ERROR: falta $1 (paquete Debian: $2)" >&2
        exit 1
    }
}
requiere Xvfb xvfb
requiere openbox openbox
requiere xdotool xdotool
requiere xwininfo x11-utils
requiere xprop x11-utils
requiere xterm xterm
requiere wmctrl wmctrl
requiere import imagemagick
requiere display imagemagick
if [ -n "$WINDOWS" ]; then
    requiere wine "wine wine64"
    requiere wineserver "wine wine64"
fi
"$PY" -c 'import PIL' 2>/dev/null || {
    echo "ERROR: falta Pillow para $PY (paquete Debian: python3-pil)" >&2
    exit 1
}

TRABAJO=$(mktemp -d "${TMPDIR:-/tmp}/cubretempo_e2e.XXXXXX")
CARPETA=$TRABAJO/programa
CONFIG=$CARPETA/cubretempo_config.json
PROGRAMA=$CARPETA/$PROGRAMA_NOMBRE
CAPTURA=$TRABAJO/captura.png
PID_XVFB=
PID_OPENBOX=
PID_TESTIGO=
PID_PROGRAMA=
PID_VIGIA=
ESTADO=
TESTIGO=
V1=
V2=
TAPAS=()
TAPA=
COMO_USUARIO=()
MONTADA=
ESCRIBIBLE=1
OMITIDAS=

# Nothing from the user's session reaches the program, Qt's file dialog or openbox.
mkdir -p "$TRABAJO/home" "$TRABAJO/runtime" "$CARPETA"
chmod 700 "$TRABAJO/runtime"
export HOME=$TRABAJO/home XDG_RUNTIME_DIR=$TRABAJO/runtime
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE \
    QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING \
    XDG_CURRENT_DESKTOP DESKTOP_SESSION SESSION_MANAGER
if [ -n "$WINDOWS" ]; then
    export WINEPREFIX=$TRABAJO/wine WINEARCH=win64 WINEDEBUG=-all
    # Keeps the first start from offering to install Mono and Gecko.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset WINEPATH
fi

terminar_proceso() {
    local pid=$1 i
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    for ((i = 0; i < 30; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

limpiar() {
    local estado=$?
    terminar_proceso "$PID_VIGIA"
    terminar_proceso "$PID_PROGRAMA"
    if [ -n "$WINDOWS" ] && [ -d "$WINEPREFIX" ]; then
        wineserver -k >/dev/null 2>&1 || true
    fi
    [ -z "$MONTADA" ] || umount "$MONTADA" 2>/dev/null || true
    terminar_proceso "$PID_TESTIGO"
    terminar_proceso "$PID_OPENBOX"
    terminar_proceso "$PID_XVFB"
    rm -rf "$TRABAJO"
    if [ "$estado" -eq 0 ] && [ -n "$OMITIDAS" ]; then
        echo "omitido en esta maquina:$OMITIDAS"
        exit 77
    fi
}
trap limpiar EXIT
trap 'exit 130' INT TERM

diagnostico() {
    local log
    for log in xvfb openbox; do
        if [ -s "$TRABAJO/$log.log" ]; then
            echo "--- $log:" >&2
            cat "$TRABAJO/$log.log" >&2
        fi
    done
    echo "--- salida del programa:" >&2
    cat "$TRABAJO/programa.log" >&2 2>/dev/null || true
    if [ -f "$TRABAJO/tecleado" ]; then
        echo "--- recibido por el programa de DJ:" >&2
        od -c "$TRABAJO/tecleado" | tail -n 8 >&2
    fi
    echo "--- archivo de ajustes:" >&2
    if [ -f "$CONFIG" ]; then cat "$CONFIG" >&2; echo >&2; else echo "(no existe)" >&2; fi
    if [ -n "${DISPLAY:-}" ]; then
        echo "--- ventanas visibles del programa:" >&2
        local id
        for id in $(xdotool search --onlyvisible --class "^$PROGRAMA_NOMBRE\$" 2>/dev/null); do
            echo "$id $(geometria "$id") '$(xdotool getwindowname "$id" 2>/dev/null)'" >&2
        done
        echo "--- foco: $(xdotool getwindowfocus 2>/dev/null || true)" >&2
        if [ -n "${CUBRETEMPO_E2E_CAPTURAS:-}" ]; then
            mkdir -p "$CUBRETEMPO_E2E_CAPTURAS"
            import -window root "$CUBRETEMPO_E2E_CAPTURAS/$(basename "$0" .sh).png" 2>/dev/null || true
        fi
    fi
}

falla() {
    echo "FALLO ($(basename "$0")): $*" >&2
    diagnostico
    if [ "$INTENTO" -le "$REINTENTOS" ] && [ "$BASHPID" = $$ ]; then
        echo "REINTENTO ($(basename "$0")): intento $((INTENTO + 1)), tras el fallo de arriba" >&2
        trap - EXIT
        OMITIDAS=
        limpiar
        CUBRETEMPO_E2E_INTENTO=$((INTENTO + 1)) exec bash "$0" "$EJECUTABLE"
    fi
    exit 1
}

# reintentar_en_wine <times>: under wine, a failure starts the test again from the beginning, up
# to that many more times, each retry printed after the failure it follows. For journeys where
# wine, loaded, now and then loses an input event (a first key, a right-click) that real Windows
# does not.
reintentar_en_wine() {
    [ -z "$WINDOWS" ] || REINTENTOS=$1
}

# omitir <row> <why>: a row this machine cannot run. The others go on; a test that then passes
# ends with 77, which CTest counts as skipped (SKIP_RETURN_CODE), not as passed.
omitir() {
    echo "OMITIDO ($(basename "$0")): $1, $2"
    OMITIDAS+=" $1"
}

# sondear <seconds> <command...>: runs the command every 0.1 s until it succeeds; false if it
# never does.
sondear() {
    local fin=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$fin" ] || return 1
        sleep 0.1
    done
}

# esperar <seconds> <what is awaited> <command...>: the same, and the test fails if it never does.
# Under wine everything takes longer, the more so when several tests run at once: twice the time.
esperar() {
    local limite=$1 que=$2
    [ -z "$WINDOWS" ] || limite=$((limite * 2))
    shift 2
    sondear "$limite" "$@" || falla "no se cumplio a tiempo: $que"
}

# The time in milliseconds since the epoch.
ms() {
    date +%s%3N
}

# hasta <ms since the epoch> <command...>: runs the command until it succeeds; false if it has
# not by then.
hasta() {
    local fin=$1
    shift
    until "$@"; do
        [ "$(ms)" -lt "$fin" ] || return 1
        sleep 0.01
    done
}

# --- display and window manager

pantalla_lista() {
    grep -q '^[0-9][0-9]*$' "$TRABAJO/pantalla" 2>/dev/null || ! kill -0 "$PID_XVFB" 2>/dev/null
}

gestor_listo() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
        ! kill -0 "$PID_OPENBOX" 2>/dev/null
}

fondo_puesto() {
    captura && "$PY" "$E2E/herramientas.py" es "$CAPTURA" 3 3 fondo 2>/dev/null
}

# One try at Xvfb on a free display and openbox on it; false if either does not come up.
intentar_pantalla() {
    : >"$TRABAJO/pantalla"
    # -displayfd picks a free display itself, so parallel tests never collide on a number.
    Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$TRABAJO/pantalla" \
        2>"$TRABAJO/xvfb.log" &
    PID_XVFB=$!
    sondear 10 pantalla_lista && kill -0 "$PID_XVFB" 2>/dev/null || return 1
    DISPLAY=:$(cat "$TRABAJO/pantalla")
    export DISPLAY
    openbox --sm-disable >"$TRABAJO/openbox.log" 2>&1 &
    PID_OPENBOX=$!
    sondear 10 gestor_listo && kill -0 "$PID_OPENBOX" 2>/dev/null
}

# Starts the display with its window manager, and gives the root window a colour of its own.
iniciar_pantalla() {
    local intento
    # Under heavy parallel load openbox has been seen, rarely, unable to open a display that Xvfb
    # had just reported; a fresh server then works.
    for intento in 1 2 3; do
        intentar_pantalla && break
        [ "$intento" -lt 3 ] || falla "no arrancaron Xvfb y openbox"
        echo "aviso: Xvfb u openbox no arrancaron, otro intento" >&2
        cat "$TRABAJO/openbox.log" >&2 2>/dev/null || true
        terminar_proceso "$PID_OPENBOX"
        terminar_proceso "$PID_XVFB"
        PID_OPENBOX=
        PID_XVFB=
    done

    # Past the limit, killing the X server ends whatever xdotool or the program is waiting for.
    (
        trap 'kill "$s" 2>/dev/null; exit 0' TERM
        sleep "$LIMITE" &
        s=$!
        wait "$s"
        echo "FALLO ($(basename "$0")): mas de $LIMITE s" >&2
        kill -TERM $$ 2>/dev/null
        kill "$PID_XVFB" 2>/dev/null
    ) &
    PID_VIGIA=$!

    "$PY" "$E2E/herramientas.py" png "$TRABAJO/fondo.png" 16 16 64 128 64
    # ImageMagick's display sets the root background and leaves; its status says nothing useful.
    display -window root "$TRABAJO/fondo.png" 2>/dev/null || true
    esperar 5 "el fondo de la pantalla" fondo_puesto
}

# --- the program

# Copies the executable into its own folder, where its settings file goes; for Windows, the whole
# folder, and a wine prefix in wine's default settings: a copy of the one CUBRETEMPO_E2E_WINEPREFIX
# names (the test suite makes it once), or a new one.
preparar_programa() {
    if [ -z "$WINDOWS" ]; then
        cp "$EJECUTABLE" "$PROGRAMA"
        return
    fi
    cp -r "$(dirname "$EJECUTABLE")/." "$CARPETA/"
    if [ -n "${CUBRETEMPO_E2E_WINEPREFIX:-}" ]; then
        cp -a "$CUBRETEMPO_E2E_WINEPREFIX" "$WINEPREFIX"
    else
        timeout 150 wineboot --init >/dev/null 2>&1 || falla "wineboot no creo el prefijo de wine"
        timeout 60 wineserver -w || true
    fi
}

# wine_reg <key> <value> <type> <data>: a setting of the test's wine prefix, before the start.
wine_reg() {
    wine reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null 2>&1 || falla "wine reg add $1 $2"
    timeout 60 wineserver -w || true
}

# Starts the program from the scratch folder, not from its own, so that the settings are found
# beside the executable whatever the working directory.
# COMO_USUARIO, when set, is the command that runs it as another user (see sin_escritura).
arrancar() {
    if [ -n "$WINDOWS" ]; then
        (cd "$TRABAJO" && exec wine "$PROGRAMA") >>"$TRABAJO/programa.log" 2>&1 &
    else
        (cd "$TRABAJO" && QT_QPA_PLATFORM=xcb exec "${COMO_USUARIO[@]}" "$PROGRAMA") \
            >>"$TRABAJO/programa.log" 2>&1 &
    fi
    PID_PROGRAMA=$!
}

programa_terminado() {
    ! kill -0 "$PID_PROGRAMA" 2>/dev/null ||
        [ "$(cut -d' ' -f3 "/proc/$PID_PROGRAMA/stat" 2>/dev/null)" = Z ]
}

# esperar_fin <seconds>: waits for the program to end and puts its exit status in ESTADO. Wine
# takes longer to end a process, the more so when many tests run at once.
esperar_fin() {
    local limite=$1
    [ -z "$WINDOWS" ] || limite=$((limite < 30 ? 30 : limite))
    esperar "$limite" "el fin del programa" programa_terminado
    ESTADO=0
    wait "$PID_PROGRAMA" || ESTADO=$?
    PID_PROGRAMA=
}

sigue_vivo() {
    if programa_terminado; then
        falla "el programa termino: $*"
    fi
}

# The path of a file as the program sees it and stores it: under wine the Unix file system is
# drive Z:, and Qt writes forward slashes.
ruta_del_programa() {
    if [ -n "$WINDOWS" ]; then echo "Z:$1"; else echo "$1"; fi
}

# The windows, the screen, the pointer and the keys; the settings file and the program's folder.
# shellcheck source=comun_ventanas.sh
source "$E2E/comun_ventanas.sh"
# shellcheck source=comun_ajustes.sh
source "$E2E/comun_ajustes.sh"
