# Part of comun.sh, which sources it: the program's windows, the screen, the pointer and the keys,
# and the DJ program that holds the keyboard.
# shellcheck shell=bash disable=SC2034,SC2154  # the variables come from comun.sh and go to the tests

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
