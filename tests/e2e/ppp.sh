#!/usr/bin/env bash
# A scaled display, for the Windows build: with wine at 144 dpi (150 %) the covers are 1.5 times
# their size in the settings, with their corners rounded at their real size and the banner inside
# them. Five times over, a cover dragged and the program ended comes back at the very place and
# size where it was left: nothing drifts between the saved size and the shown one.
# Usage: ppp.sh <cubretempo.exe>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"
[ -n "$WINDOWS" ] || falla "esta prueba es de la version para Windows"

iniciar_pantalla
preparar_programa
wine_reg 'HKCU\Control Panel\Desktop' LogPixels REG_DWORD 144

# The cover is painted all over but at its rounded corners (the ellipse's radius is 10.5 pixels
# now), and its banner is inside it: no text in a frame 3 pixels wide along its edges.
cartel_dentro() {
    local x y w h
    read -r x y w h <<<"$(geometria "$1")"
    captura || return 1
    [ "$(cuenta $((x + 11)) "$y" $((w - 22)) "$h" fondo)" -eq 0 ] &&
        [ "$(cuenta "$x" $((y + 11)) "$w" $((h - 22)) fondo)" -eq 0 ] &&
        [ "$(cuenta $((x + 10)) $((y + 5)) $((w - 20)) $((h - 10)) blanco)" -ge 10 ] &&
        [ "$(cuenta "$x" "$y" "$w" 3 blanco)" -eq 0 ] &&
        [ "$(cuenta "$x" $((y + h - 3)) "$w" 3 blanco)" -eq 0 ] &&
        [ "$(cuenta "$x" "$y" 3 "$h" blanco)" -eq 0 ] &&
        [ "$(cuenta $((x + w - 3)) "$y" 3 "$h" blanco)" -eq 0 ]
}

movida() {
    [ "$(geometria "$1")" != "$2" ]
}

# 150 x 40 at (800, 60) and (1000, 60), times 1.5.
antes_1="1200 90 225 60"
antes_2="1500 90 225 60"
for ciclo in 1 2 3 4 5; do
    arrancar
    esperar_tapas
    esperar_geometria "$V1" "$antes_1"
    esperar_geometria "$V2" "$antes_2"
    esperar 5 "las esquinas de la tapa 1 (ciclo $ciclo)" esquinas_redondeadas "$V1" negro
    esperar 5 "el cartel dentro de la tapa 1 (ciclo $ciclo)" cartel_dentro "$V1"

    read -r x y _ <<<"$antes_1"
    arrastrar $((x + 100)) $((y + 30)) -31 17
    esperar 5 "la tapa 1 movida (ciclo $ciclo)" movida "$V1" "$antes_1"
    sleep 0.5
    antes_1=$(geometria "$V1")
    read -r _ _ w h <<<"$antes_1"
    [ "$w $h" = "225 60" ] || falla "la tapa 1 cambio de tamano al moverla: $antes_1"

    read -r x y _ <<<"$antes_1"
    doble_clic $((x + 100)) $((y + 30))
    read -r x y _ <<<"$antes_2"
    doble_clic $((x + 100)) $((y + 30))
    esperar_fin 30
    [ "$ESTADO" -eq 0 ] || falla "estado de salida $ESTADO (ciclo $ciclo)"
done
arrancar
esperar_tapas
esperar_geometria "$V1" "$antes_1"
esperar_geometria "$V2" "$antes_2"
