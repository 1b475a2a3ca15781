#!/usr/bin/env bash
# Without Qt's image-format plugins (a qt.conf beside the executable points Qt at a plugin folder
# that has only the platform plugins; on Windows, the folder without its imageformats), the program
# shows the bilingual missing-component box and no cover, and once the box is dismissed it ends
# with status 1, with no settings file written or an existing one left untouched. On Windows the
# box's text, copied with Ctrl+C as a user may, names the missing folder, says to unzip the
# download again and shows the folder's path; and the same holds without the platforms folder.
# Usage: componente_faltante.sh <cubretempo executable>
# shellcheck source=comun.sh
source "$(dirname "$0")/comun.sh"
[ -z "$WINDOWS" ] || requiere xclip xclip

# The message that Qt's message box puts on the clipboard at Ctrl+C (on Windows only), between
# the lines of dashes that follow its title, without the carriage returns.
texto_copiado() {
    xclip -selection clipboard -o 2>/dev/null | tr -d '\r' | awk '/^-+$/ { n++; next } n == 2'
}
texto_copiado_es() {
    [ "$(texto_copiado)" = "$1" ]
}
# The box's text names the folder, says to unzip the download again and shows the folder's path.
# The clipboard may still hold an earlier box's text until the copy reaches it.
texto_nombra() {
    local lineas=("cubretempo necesita la carpeta $1: vuelva a descomprimir la descarga."
                  "cubretempo needs the folder $1: unzip the download again."
                  "" "    $(winepath -w "$CARPETA/$1" 2>/dev/null)")
    teclas ctrl+c
    sondear 5 texto_copiado_es "$(printf '%s\n' "${lineas[@]}")" ||
        falla "el aviso dice otra cosa: $(texto_copiado)"
}

iniciar_pantalla
preparar_programa
if [ -n "$WINDOWS" ]; then
    # The unzipped folder without its image plugins.
    rm -r "$CARPETA/imageformats"
else
    plugins=$(qtpaths6 --plugin-dir 2>/dev/null || true)
    [ -d "$plugins/platforms" ] || plugins=/usr/lib/x86_64-linux-gnu/qt6/plugins
    [ -d "$plugins/platforms" ] || falla "no se encuentran los plugins de plataforma de Qt"
    mkdir "$CARPETA/plugins"
    ln -s "$plugins/platforms" "$CARPETA/plugins/platforms"
    printf '[Paths]\nPlugins=plugins\n' >"$CARPETA/qt.conf"
fi

arrancar
esperar_titulo "Falta un componente / Missing component"
aviso=$VENTANA
cuantas tapas 0 || falla "hay tapas a la vista sin el componente de imagen"
esperar 5 "el foco en el aviso" foco_es "$aviso"
sigue_vivo "con el aviso abierto"
[ -z "$WINDOWS" ] || texto_nombra imageformats
teclas Return
esperar_fin 10
[ "$ESTADO" -eq 1 ] || falla "estado de salida $ESTADO sin el componente de imagen"
[ ! -e "$CONFIG" ] || falla "se escribio el archivo de ajustes sin el componente de imagen"

# An existing file, even a broken one, is left exactly as it was.
printf '{"idioma": "en", roto' >"$CONFIG"
touch -d '2001-02-03 04:05:06' "$CONFIG"
antes=$(stat -c '%Y %s' "$CONFIG")
arrancar
esperar_titulo "Falta un componente / Missing component"
esperar 5 "el foco en el aviso" foco_es "$VENTANA"
teclas Return
esperar_fin 10
[ "$ESTADO" -eq 1 ] || falla "estado de salida $ESTADO sin el componente de imagen"
# shellcheck disable=SC2015  # falla exits
[ "$(stat -c '%Y %s' "$CONFIG")" = "$antes" ] && [ "$(cat "$CONFIG")" = '{"idioma": "en", roto' ] ||
    falla "se toco el archivo de ajustes sin el componente de imagen"

# Without the platform plugin Qt cannot start at all: on Windows the same box comes from the
# program before Qt, instead of Qt's English one, and it ends the same way.
if [ -n "$WINDOWS" ]; then
    rm -f "$CONFIG"
    cp -r "$(dirname "$EJECUTABLE")/imageformats" "$CARPETA/"
    rm -r "$CARPETA/platforms"
    echo "sin platforms"
    arrancar
    esperar_titulo "Falta un componente / Missing component"
    cuantas tapas 0 || falla "hay tapas a la vista sin el componente de plataforma"
    esperar 5 "el foco en el aviso" foco_es "$VENTANA"
    sigue_vivo "con el aviso abierto"
    # Wine's own box copies nothing at Ctrl+C; the program writes the same text to its output.
    lineas=("Falta un componente / Missing component"
            "cubretempo necesita la carpeta platforms: vuelva a descomprimir la descarga."
            "cubretempo needs the folder platforms: unzip the download again."
            "" "    $(winepath -w "$CARPETA/platforms" 2>/dev/null)")
    [ "$(tr -d '\r' <"$TRABAJO/programa.log" | tail -n 5)" = "$(printf '%s\n' "${lineas[@]}")" ] ||
        falla "el aviso dice otra cosa"
    teclas Return
    esperar_fin 10
    [ "$ESTADO" -eq 1 ] || falla "estado de salida $ESTADO sin el componente de plataforma"
    [ ! -e "$CONFIG" ] || falla "se escribio el archivo de ajustes sin el componente de plataforma"
fi
