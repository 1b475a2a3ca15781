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

# --- windows

# xwininfo_geometria <id> <Absolute|Relative>: "x y w h" of the window, its place on the screen or
# within its parent.
xwininfo_geometria() {
    xwininfo -id "$1" 2>/dev/null | awk -v cual="$2" '
        $0 ~ cual " upper-left X:" { x = $4 }
        $0 ~ cual " upper-left Y:" { y = $4 }
        /Width:/ { w = $2 }
        /Height:/ { h = $2 }
        END { print x, y, w, h }'
}

geometria() {
    xwininfo_geometria "$1" Absolute
}

geometria_es() {
    [ "$(geometria "$1")" = "$2" ]
}

# esperar_geometria <id> "x y w h"
esperar_geometria() {
    esperar 5 "ventana $1 en '$2' (esta en '$(geometria "$1")')" geometria_es "$1" "$2"
}

# The program's visible windows of one kind, in creation order: "tapas" are the covers (with no
# title of their own: Qt names them after the program), "menus" the pop-up menus. Menus are
# override-redirect, and so are the covers, on X11 and under wine (but for one as large as the
# screen, which wine hands to the window manager): on X11 the covers are the utility windows,
# under wine the windows owned by (transient for) the hidden root window.
ventanas() {
    local clase=$1 id info tapa
    for id in $(xdotool search --onlyvisible --class "^$PROGRAMA_NOMBRE\$" 2>/dev/null | sort -n); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        tapa=no
        if [ -n "$WINDOWS" ]; then
            xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id' && tapa=yes
        else
            xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_UTILITY' &&
                tapa=yes
        fi
        case $clase in
        tapas) [ "$tapa" = yes ] &&
            [[ "$(xdotool getwindowname "$id" 2>/dev/null)" =~ ^(cubretempo)?$ ]] && echo "$id" ;;
        menus) [ "$tapa" = no ] && grep -q 'Override Redirect State: yes' <<<"$info" &&
            echo "$id" ;;
        esac
    done
    return 0
}

cuantas() {
    [ "$(ventanas "$1" | wc -l)" -eq "$2" ]
}

# Waits for both covers and puts their ids in V1 and V2 (window 1 is created first).
esperar_tapas() {
    esperar 10 "las dos tapas" cuantas tapas 2
    local ids
    mapfile -t ids < <(ventanas tapas)
    V1=${ids[0]}
    V2=${ids[1]}
}

# esperar_n_tapas <n>: waits for exactly n covers and puts their ids in the array TAPAS, in
# creation order.
esperar_n_tapas() {
    esperar 10 "$1 tapas" cuantas tapas "$1"
    mapfile -t TAPAS < <(ventanas tapas)
}

# tapa_en "x y w h": the id of the cover with that geometry, in TAPA; false if there is none.
tapa_en() {
    local id
    TAPA=
    for id in $(ventanas tapas); do
        if geometria_es "$id" "$1"; then
            TAPA=$id
            return 0
        fi
    done
    return 1
}

# Waits for a window with exactly this title and puts its id in VENTANA.
esperar_titulo() {
    esperar 10 "una ventana '$1'" hay_titulo "$1"
}
# esperar_dialogo <title>: waits for the program's dialog with that title to show and to have the
# keyboard, which it takes itself.
esperar_dialogo() {
    esperar_titulo "$1"
    esperar 5 "el foco en '$1'" foco_es "$VENTANA"
}
hay_titulo() {
    VENTANA=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$VENTANA" ]
}

# --- the screen

captura() {
    import -window root "$CAPTURA" 2>/dev/null
}

# pixel_es <x> <y> <class>, on the last screenshot
pixel_es() {
    "$PY" "$E2E/herramientas.py" es "$CAPTURA" "$1" "$2" "$3"
}

# cuenta <x> <y> <w> <h> <class>, on the last screenshot
cuenta() {
    "$PY" "$E2E/herramientas.py" cuenta "$CAPTURA" "$@"
}

# recorte <x> <y> <w> <h> <file>, of the last screenshot
recorte() {
    "$PY" "$E2E/herramientas.py" recorte "$CAPTURA" "$@"
}

distintos() {
    "$PY" "$E2E/herramientas.py" distintos "$1" "$2"
}

# Screenshot predicates for esperar. pintada_de <id> <colour> <text colour>: the cover is painted
# all over in its colour (its corners, nothing of the background showing through) and has at least
# some text-coloured pixels in its middle.
pintada_de() {
    local x y w h fuera
    read -r x y w h <<<"$(geometria "$1")"
    captura || return 1
    fuera=$(cuenta "$x" "$y" "$w" "$h" fondo)
    # On Windows the corners are rounded: the background shows there, and only there.
    if [ -n "$WINDOWS" ]; then
        fuera=$((fuera - $(cuenta "$x" "$y" 5 5 fondo) - $(cuenta $((x + w - 5)) "$y" 5 5 fondo) -
            $(cuenta "$x" $((y + h - 5)) 5 5 fondo) - $(cuenta $((x + w - 5)) $((y + h - 5)) 5 5 fondo)))
    fi
    pixel_es $((x + 2)) $((y + 2)) "$2" && pixel_es $((x + w - 3)) $((y + h - 3)) "$2" &&
        [ "$fuera" -eq 0 ] &&
        [ "$(cuenta $((x + 10)) $((y + 5)) $((w - 20)) $((h - 10)) "$3")" -ge 10 ]
}

# esquinas_redondeadas <id> <colour>: what lies under the cover shows at its four corner pixels,
# and the cover's colour just inside them.
esquinas_redondeadas() {
    local x y w h dx dy
    read -r x y w h <<<"$(geometria "$1")"
    captura || return 1
    for dx in 0 $((w - 1)); do
        for dy in 0 $((h - 1)); do
            ! pixel_es $((x + dx)) $((y + dy)) "$2" 2>/dev/null || return 1
        done
    done
    for dx in 3 $((w - 4)); do
        for dy in 3 $((h - 4)); do
            pixel_es $((x + dx)) $((y + dy)) "$2" || return 1
        done
    done
}

# --- pointer and keys

clic() {
    xdotool mousemove "$1" "$2"
    sleep 0.1
    xdotool click "${3:-1}"
}

# A pause first, longer than the double-click time (500 ms on Windows, 400 under Qt on X11): a
# click or the end of a drag just before, at the same place, would make the first press of this
# double-click the second of another, and its second press a plain one.
doble_clic() {
    sleep 0.6
    xdotool mousemove "$1" "$2"
    sleep 0.1
    xdotool click --repeat 2 --delay 80 1
}

# arrastrar <x> <y> <dx> <dy>: a left drag in small steps; Qt needs motion between press and
# release, as a hand gives it.
arrastrar() {
    local x=$1 y=$2 dx=$3 dy=$4 pasos=10 i
    xdotool mousemove "$x" "$y"
    sleep 0.1
    xdotool mousedown 1
    sleep 0.05
    for ((i = 1; i <= pasos; i++)); do
        xdotool mousemove -- $((x + dx * i / pasos)) $((y + dy * i / pasos))
        sleep 0.03
    done
    sleep 0.1
    xdotool mouseup 1
}

teclas() {
    local k
    for k; do
        xdotool key "$k"
        sleep 0.1
    done
}

# abrir_menu <x> <y>: right-click there and wait for the menu.
abrir_menu() {
    clic "$1" "$2" 3
    esperar 5 "el menu" cuantas menus 1
    # Under wine the menu takes the keyboard a moment after it shows.
    [ -z "$WINDOWS" ] || esperar 5 "el foco en el menu" foco_es "$(ventanas menus)"
}

# submenu <keys...>: the keys that select a submenu's entry in the open menu, then Right to open
# it; waits for the submenu.
submenu() {
    teclas "$@" Right
    esperar 5 "el submenu" cuantas menus 2
}

menu_cerrado() {
    esperar 5 "que se cierre el menu" cuantas menus 0
}

# --- another program that holds the keyboard focus: the DJ program underneath

foco_es() {
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# Under wine, also in wine's own books (testigo.c's .foco file): X's focus comes back first.
foco_en_testigo() {
    local activa
    activa=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | awk '{print $NF}')
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$TESTIGO" ] &&
        [[ $activa =~ ^0x[0-9a-fA-F]+$ ]] && [ "$((activa))" = "$TESTIGO" ] &&
        { [ -z "$WINDOWS" ] || [ "$(cat "$TRABAJO/tecleado.foco" 2>/dev/null)" = si ]; }
}

# iniciar_testigo <columns>x<rows>+<x>+<y>: the DJ program, started before cubretempo, a window
# where whatever is typed lands in the file $TRABAJO/tecleado, one line for each Return. On Linux
# an xterm; under wine a Win32 window of its own (testigo.c) in the same prefix, since wine can
# neither name an X window nor give it the keyboard back.
# iniciar_testigo <geometry> pantalla_completa: the same played full screen, as DJs play.
iniciar_testigo() {
    local titulo=testigo_$$ columnas filas x y modo=("${@:2}")
    if [ -n "$WINDOWS" ]; then
        local exe=${CUBRETEMPO_E2E_TESTIGO:-$(dirname "$EJECUTABLE")/../../testigo.exe}
        [ -f "$exe" ] || falla "no esta el programa testigo para wine ($exe)"
        IFS='x+' read -r columnas filas x y <<<"$1"
        : >"$TRABAJO/tecleado"
        (cd "$TRABAJO" && exec wine "$exe" "$titulo" "$(ruta_del_programa "$TRABAJO/tecleado")" \
            "$x" "$y" $((columnas * 6 + 20)) $((filas * 13 + 40)) "${modo[@]}") \
            >"$TRABAJO/testigo.log" 2>&1 &
    else
        # shellcheck disable=SC2016  # expanded by the inner sh
        xterm -T "$titulo" -geometry "$1" -e sh -c 'exec cat >"$1"' sh "$TRABAJO/tecleado" \
            >"$TRABAJO/xterm.log" 2>&1 &
    fi
    PID_TESTIGO=$!
    esperar_titulo "$titulo"
    TESTIGO=$VENTANA
    if [ -z "$WINDOWS" ] && [ "${modo[*]}" = pantalla_completa ]; then
        wmctrl -i -r "$TESTIGO" -b add,fullscreen
    fi
    esperar 10 "el foco en el programa de DJ" foco_en_testigo
}

comprobar_foco() {
    foco_en_testigo ||
        falla "el programa de DJ perdio el foco $1 (foco en $(xdotool getwindowfocus 2>/dev/null))"
}

# The last proof: typing reaches the DJ program.
tecleado_llega() {
    grep -qx "$1" "$TRABAJO/tecleado" 2>/dev/null
}
teclear_en_testigo() {
    xdotool type --delay 30 "$1"
    xdotool key Return
    esperar 5 "'$1' tecleado en el programa de DJ" tecleado_llega "$1"
}

# An Escape the DJ program received: typed where the program's menu or dialog should have had it.
escape_en_testigo() {
    grep -q $'\x1b' "$TRABAJO/tecleado" 2>/dev/null
}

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
