"""Makes a Windows .ico file from a 256 x 256 RGBA PNG: the PNG itself as the 256 px image, which an
.ico may hold as it is (Windows Vista and later), and 16, 24, 32 and 48 px images reduced from it by
area averaging, as 32-bit bitmaps, which is what Explorer, the taskbar and Alt+Tab use at 100 % to
200 % scaling. Python's standard library only. Usage: png_a_ico.py <in.png> <out.ico>"""
import struct
import sys
import zlib

LADOS_PEQUENOS = (16, 24, 32, 48)


def leer_png(ruta):
    """The pixels of an 8-bit RGBA, non-interlaced PNG as rows of [r, g, b, a, ...]."""
    with open(ruta, "rb") as f:
        png = f.read()
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{ruta}: not a PNG file")
    pos, datos, cabecera = 8, b"", None
    while pos < len(png):
        largo, tipo = struct.unpack(">I4s", png[pos:pos + 8])
        contenido = png[pos + 8:pos + 8 + largo]
        if tipo == b"IHDR":
            cabecera = struct.unpack(">IIBBBBB", contenido)
        elif tipo == b"IDAT":
            datos += contenido
        pos += 12 + largo
    ancho, alto, bits, color, _, _, entrelazado = cabecera
    if (ancho, alto) != (256, 256) or bits != 8 or color != 6 or entrelazado:
        sys.exit(f"{ruta}: the icon's source must be a 256 x 256, 8-bit RGBA, non-interlaced PNG")
    crudo = zlib.decompress(datos)
    paso = ancho * 4
    filas, previa = [], [0] * paso
    for y in range(alto):
        inicio = y * (paso + 1)
        filtro, fila = crudo[inicio], list(crudo[inicio + 1:inicio + 1 + paso])
        for i in range(paso):
            a = fila[i - 4] if i >= 4 else 0
            b = previa[i]
            c = previa[i - 4] if i >= 4 else 0
            if filtro == 1:
                fila[i] = (fila[i] + a) & 255
            elif filtro == 2:
                fila[i] = (fila[i] + b) & 255
            elif filtro == 3:
                fila[i] = (fila[i] + (a + b) // 2) & 255
            elif filtro == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                fila[i] = (fila[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        filas.append(fila)
        previa = fila
    return png, filas


def pesos(n, m):
    """For each of the m output pixels, the (source pixel, share of it) pairs that it covers."""
    escala = n / m
    resultado = []
    for i in range(m):
        inicio, fin = i * escala, (i + 1) * escala
        partes = []
        for x in range(int(inicio), min(n, int(fin) + 1)):
            parte = min(fin, x + 1) - max(inicio, x)
            if parte > 1e-9:
                partes.append((x, parte / escala))
        resultado.append(partes)
    return resultado


def reducir(filas, lado):
    """Area average over premultiplied colour, so that transparent pixels lend no colour."""
    n = len(filas)
    premultiplicadas = [[(f[i] * f[i + 3], f[i + 1] * f[i + 3], f[i + 2] * f[i + 3], f[i + 3])
                         for i in range(0, len(f), 4)] for f in filas]
    p = pesos(n, lado)
    horizontales = [[tuple(sum(fila[x][c] * w for x, w in p[i]) for c in range(4))
                     for i in range(lado)] for fila in premultiplicadas]
    salida = []
    for j in range(lado):
        fila = []
        for i in range(lado):
            r, g, b, a = (sum(horizontales[y][i][c] * w for y, w in p[j]) for c in range(4))
            if a < 0.5:
                fila.append((0, 0, 0, 0))
            else:
                fila.append((min(255, round(r / a)), min(255, round(g / a)),
                             min(255, round(b / a)), min(255, round(a))))
        salida.append(fila)
    return salida


def bitmap(pixeles):
    """An icon image as a 32-bit DIB: the header with twice the height, BGRA rows bottom-up, then
    the 1-bit mask (set where transparent), its rows padded to 32 bits."""
    lado = len(pixeles)
    color = b"".join(bytes((b, g, r, a)) for fila in reversed(pixeles) for r, g, b, a in fila)
    paso_mascara = (lado + 31) // 32 * 4
    mascara = b""
    for fila in reversed(pixeles):
        bits = 0
        for r, g, b, a in fila:
            bits = bits << 1 | (a == 0)
        bits <<= paso_mascara * 8 - lado
        mascara += bits.to_bytes(paso_mascara, "big")
    cabecera = struct.pack("<IiiHHIIiiII", 40, lado, 2 * lado, 1, 32, 0,
                           len(color) + len(mascara), 0, 0, 0, 0)
    return cabecera + color + mascara


def main():
    entrada, salida = sys.argv[1:3]
    png, filas = leer_png(entrada)
    imagenes = [(lado, bitmap(reducir(filas, lado))) for lado in LADOS_PEQUENOS] + [(256, png)]
    # ICONDIR, then one ICONDIRENTRY for each image (256 is written as 0), then the images.
    directorio = struct.pack("<HHH", 0, 1, len(imagenes))
    posicion = 6 + 16 * len(imagenes)
    for lado, datos in imagenes:
        directorio += struct.pack("<BBBBHHII", lado % 256, lado % 256, 0, 0, 1, 32, len(datos),
                                  posicion)
        posicion += len(datos)
    with open(salida, "wb") as f:
        f.write(directorio + b"".join(datos for _, datos in imagenes))


main()
