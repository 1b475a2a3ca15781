"""Reads the resources of a Windows executable, as Explorer and the loader see them, with Python's
standard library only.

Usage: recursos_pe.py ARCHIVO.exe
Prints the application manifest (RT_MANIFEST 1), then a line "icono: 16 24 ..." with the sizes of
the first icon group in pixels, then one line "NAME=value" for each string of the version
information. Exits with 1 when the file is no PE executable or has no resources."""

import struct
import sys

RT_ICON_GRUPO, RT_VERSION, RT_MANIFIESTO = 14, 16, 24


def recursos(pe):
    """{type: {name: bytes}} of the first language of each resource."""
    if pe[:2] != b"MZ":
        raise ValueError("not an MZ executable")
    cabecera = struct.unpack_from("<I", pe, 0x3C)[0]
    if pe[cabecera:cabecera + 4] != b"PE\0\0":
        raise ValueError("not a PE executable")
    secciones, opcional = struct.unpack_from("<H12xH", pe, cabecera + 6)
    inicio_opcional = cabecera + 24
    magia = struct.unpack_from("<H", pe, inicio_opcional)[0]
    directorios = inicio_opcional + (112 if magia == 0x20B else 96)
    rva_recursos = struct.unpack_from("<I", pe, directorios + 2 * 8)[0]
    if rva_recursos == 0:
        raise ValueError("no resources")
    tabla = inicio_opcional + opcional
    mapa = []
    for i in range(secciones):
        tam_virtual, rva, tam, pos = struct.unpack_from("<IIII", pe, tabla + 40 * i + 8)
        mapa.append((rva, max(tam_virtual, tam), pos))

    def posicion(rva_buscada):
        for rva, tam, pos in mapa:
            if rva <= rva_buscada < rva + tam:
                return pos + rva_buscada - rva
        raise ValueError(f"RVA {rva_buscada:#x} outside every section")

    base = posicion(rva_recursos)

    def entradas(desplazamiento):
        nombrados, con_id = struct.unpack_from("<HH", pe, base + desplazamiento + 12)
        for i in range(nombrados + con_id):
            nombre, destino = struct.unpack_from("<II", pe, base + desplazamiento + 16 + 8 * i)
            yield nombre, destino

    resultado = {}
    for tipo, a_nombres in entradas(0):
        for nombre, a_idiomas in entradas(a_nombres & 0x7FFFFFFF):
            _, a_datos = next(entradas(a_idiomas & 0x7FFFFFFF))
            rva, tam = struct.unpack_from("<II", pe, base + a_datos)
            resultado.setdefault(tipo, {})[nombre] = pe[posicion(rva):posicion(rva) + tam]
    return resultado


def cadenas_de_version(datos):
    """The NAME=value pairs of the StringFileInfo blocks of a VS_VERSIONINFO."""
    pares = []

    def bloque(pos, fin, nivel):
        while pos + 6 <= fin:
            largo, largo_valor, tipo = struct.unpack_from("<HHH", datos, pos)
            if largo == 0:
                return
            final_clave = pos + 6
            while datos[final_clave:final_clave + 2] != b"\0\0":
                final_clave += 2
            clave = datos[pos + 6:final_clave].decode("utf-16-le")
            valor = (final_clave + 2 + 3) & ~3
            if nivel == 3:
                texto = datos[valor:valor + 2 * largo_valor].decode("utf-16-le").rstrip("\0")
                pares.append((clave, texto))
            elif nivel == 0 or clave == "StringFileInfo" or nivel == 2:
                hijos = (valor + (largo_valor if tipo == 0 else 2 * largo_valor) + 3) & ~3
                bloque(hijos, pos + largo, nivel + 1)
            pos = (pos + largo + 3) & ~3

    bloque(0, len(datos), 0)
    return pares


def main():
    with open(sys.argv[1], "rb") as f:
        pe = f.read()
    try:
        todos = recursos(pe)
    except (ValueError, struct.error) as e:
        print(f"{sys.argv[1]}: {e}", file=sys.stderr)
        return 1
    manifiesto = todos.get(RT_MANIFIESTO, {}).get(1)
    if manifiesto:
        print(manifiesto.decode("utf-8").rstrip())
    grupos = todos.get(RT_ICON_GRUPO, {})
    if grupos:
        grupo = next(iter(grupos.values()))
        cuantos = struct.unpack_from("<H", grupo, 4)[0]
        lados = [grupo[6 + 14 * i] or 256 for i in range(cuantos)]
        print("icono: " + " ".join(str(lado) for lado in sorted(lados)))
    for datos in todos.get(RT_VERSION, {}).values():
        for clave, valor in cadenas_de_version(datos):
            print(f"{clave}={valor}")
    return 0


sys.exit(main())
