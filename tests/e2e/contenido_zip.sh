#!/usr/bin/env bash
# What the unzipped Windows download holds besides the program: its own licence, the licences and
# notices of Qt and of MinGW's runtime, every file that AVISO.txt names among them, AVISO.txt
# naming the Qt source of the build machine; no path of the build machine in any file; and in
# cubretempo.exe the application manifest, the icon's sizes and the version information.
# Usage: contenido_zip.sh <unzipped folder, where cubretempo.exe is>
set -euo pipefail
carpeta=$1
falla() {
    echo "FALLO (contenido_zip.sh): $*" >&2
    exit 1
}
[ -f "$carpeta/cubretempo.exe" ] || falla "no hay cubretempo.exe en $carpeta"
licencias=$carpeta/licencias
for archivo in AVISO.txt cubretempo.txt LGPL-3.0.txt GPL-3.0.txt Qt-GPL-exception-1.0.txt GCC-exception-3.1.txt \
    qt6-base.copyright.txt; do
    [ -s "$licencias/$archivo" ] || falla "falta licencias/$archivo"
done
aviso=$licencias/AVISO.txt
while read -r nombre; do
    [ -s "$licencias/$nombre" ] || falla "AVISO.txt nombra $nombre, que no esta"
done < <(grep -oE '[A-Za-z0-9][A-Za-z0-9.+_-]*\.txt' "$aviso" | grep -vx AVISO.txt | sort -u)
head -n 1 "$licencias/cubretempo.txt" | grep -qx "MIT License" || falla "cubretempo.txt no es la MIT"
grep -qE "^Copyright \(c\) [0-9]{4}(-[0-9]{4})? the cubretempo developers$" "$licencias/cubretempo.txt" ||
    falla "cubretempo.txt sin su copyright"
grep -q "MIT licence: cubretempo.txt" "$aviso" || falla "AVISO.txt no nombra la licencia de cubretempo"
head -n 1 "$licencias/LGPL-3.0.txt" | grep -q "GNU LESSER GENERAL PUBLIC LICENSE" ||
    falla "LGPL-3.0.txt no es la LGPL"
grep -q "^As a special exception, you have permission to combine" \
    "$licencias/Qt-GPL-exception-1.0.txt" || falla "Qt-GPL-exception-1.0.txt sin su texto"
grep -q "^1. Grant of Additional Permission" "$licencias/GCC-exception-3.1.txt" ||
    falla "GCC-exception-3.1.txt sin su texto"
grep -q "^Files: mingw-w64-libraries/winpthreads/" "$licencias"/*.copyright.txt ||
    falla "ningun aviso de winpthreads"
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
grep -qF "source package qt6-base, version $version," "$aviso" ||
    falla "AVISO.txt no nombra qt6-base $version"
grep -q -- "-qt-libjpeg" "$aviso" || falla "AVISO.txt sin las opciones de Qt"
! grep -q "://" "$aviso" || falla "AVISO.txt nombra un servidor"

# No path of the machine that built it, in any file, as 8-bit or UTF-16 text: the compilers write
# their sources' paths wherever the code names its own file.
command -v strings >/dev/null || falla "falta strings (paquete Debian: binutils)"
raiz=$(cd "$(dirname "$0")/../.." && pwd)
rutas=$(printf '%s\n' /tmp/ /root/ /home/ /work/ "$HOME/" "$raiz/" | sort -u)
while IFS= read -r -d '' archivo; do
    for codigo in s l; do
        if encontradas=$(strings -a -e "$codigo" "$archivo" | grep -F -- "$rutas"); then
            falla "${archivo#"$carpeta"/} nombra rutas de la maquina: $(head -n 3 <<<"$encontradas")"
        fi
    done
done < <(find "$carpeta" -type f -print0)

recursos=$(/usr/bin/python3 "$(dirname "$0")/recursos_pe.py" "$carpeta/cubretempo.exe") ||
    falla "no se leen los recursos de cubretempo.exe"
for esperado in '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
    '>PerMonitorV2</dpiAwareness>' '>true</longPathAware>' 'icono: 16 24 32 48 256' \
    'FileVersion=' 'CompanyName=' 'LegalCopyright=Copyright (C) '; do
    grep -qF -- "$esperado" <<<"$recursos" || falla "cubretempo.exe sin $esperado"
done
echo "$recursos" | grep -E '^(icono|CompanyName|LegalCopyright)'
