"""Small helpers for the end-to-end tests: reading the settings file and looking at screenshots.

Usage (run with /usr/bin/python3, which has Pillow):
  herramientas.py json_es ARCHIVO RUTA VALOR    exit 0 if the value at RUTA ("v1.x") is VALOR (JSON)
  herramientas.py poner ARCHIVO RUTA VALOR      sets the value at RUTA to VALOR (JSON) and rewrites
  herramientas.py png ARCHIVO ANCHO ALTO R G B  writes a PNG of one colour
  herramientas.py es CAPTURA X Y CLASE          exit 0 if the pixel is of CLASE (negro, blanco, ...)
  herramientas.py cuenta CAPTURA X Y W H CLASE  prints how many pixels of the rectangle are of CLASE
  herramientas.py extension CAPTURA X Y W H CLASE  prints "x0 y0 x1 y1", the smallest box (relative
                                                to the rectangle, inclusive) holding its pixels of
                                                CLASE, or "ninguno"
  herramientas.py recorte CAPTURA X Y W H SALIDA
  herramientas.py distintos A B                 prints how many pixels differ (-1: other size)
  herramientas.py muestras SEGUNDOS DESDE ESQUINA X Y W H [X Y W H...]
                                                screenshots of $DISPLAY for that long, each cover
                                                rectangle checked as pintada_de does (black, its
                                                white banner, nothing of the background but in
                                                its ESQUINA-pixel corners); prints how many, when
                                                the covers first showed and how many samples from
                                                0.3 s after DESDE (ms since the epoch) missed one;
                                                exit 1 if any did
  herramientas.py encima X Y W H SEGUNDOS       shows a red window that no window manager handles
                                                (override-redirect), as overlays are, mapped above
                                                every other window, for that long
"""

import json
import sys

from PIL import Image

# The root window's background, set by comun.sh, so that a cover that is not painted shows.
FONDO = (64, 128, 64)

CLASES = {
    "negro": lambda r, g, b: max(r, g, b) <= 30,
    "blanco": lambda r, g, b: min(r, g, b) >= 225,
    "claro": lambda r, g, b: min(r, g, b) >= 128,
    "oscuro": lambda r, g, b: max(r, g, b) < 128,
    "marino": lambda r, g, b: r <= 30 and g <= 30 and 100 <= b <= 160,
    "rojo": lambda r, g, b: r >= 200 and g <= 40 and b <= 40,
    "fondo": lambda r, g, b: all(abs(c - f) <= 12 for c, f in zip((r, g, b), FONDO)),
}


def buscar(datos, ruta):
    for parte in ruta.split("."):
        datos = datos[parte]
    return datos


def leer_json(archivo):
    with open(archivo, encoding="ascii") as f:
        return json.load(f)


def json_es(archivo, ruta, valor):
    try:
        actual = buscar(leer_json(archivo), ruta)
    except (OSError, ValueError, KeyError, TypeError) as e:
        print(f"{ruta}: {e!r}", file=sys.stderr)
        return 1
    if actual != json.loads(valor):
        print(f"{ruta} = {json.dumps(actual)}, se esperaba {valor}", file=sys.stderr)
        return 1
    return 0


def poner(archivo, ruta, valor):
    datos = leer_json(archivo)
    *camino, ultima = ruta.split(".")
    destino = buscar(datos, ".".join(camino)) if camino else datos
    destino[ultima] = json.loads(valor)
    with open(archivo, "w", encoding="ascii") as f:
        json.dump(datos, f)
    return 0


def imagen(captura):
    return Image.open(captura).convert("RGB")


def es(captura, x, y, clase):
    rgb = imagen(captura).getpixel((int(x), int(y)))
    if CLASES[clase](*rgb):
        return 0
    print(f"pixel ({x}, {y}) = {rgb}, no es {clase}", file=sys.stderr)
    return 1


def cuenta(captura, x, y, w, h, clase):
    x, y, w, h = map(int, (x, y, w, h))
    datos = imagen(captura).crop((x, y, x + w, y + h)).getdata()
    print(sum(1 for rgb in datos if CLASES[clase](*rgb)))
    return 0


def extension(captura, x, y, w, h, clase):
    x, y, w, h = map(int, (x, y, w, h))
    img = imagen(captura).crop((x, y, x + w, y + h))
    caja = [w, h, -1, -1]
    for j in range(h):
        for i in range(w):
            if CLASES[clase](*img.getpixel((i, j))):
                caja = [min(caja[0], i), min(caja[1], j), max(caja[2], i), max(caja[3], j)]
    print(" ".join(map(str, caja)) if caja[2] >= 0 else "ninguno")
    return 0


def recorte(captura, x, y, w, h, salida):
    x, y, w, h = map(int, (x, y, w, h))
    imagen(captura).crop((x, y, x + w, y + h)).save(salida)
    return 0


def distintos(a, b):
    ia, ib = imagen(a), imagen(b)
    if ia.size != ib.size:
        print(-1)
    else:
        print(sum(1 for pa, pb in zip(ia.getdata(), ib.getdata()) if pa != pb))
    return 0


def png(archivo, w, h, r, g, b):
    Image.new("RGB", (int(w), int(h)), (int(r), int(g), int(b))).save(archivo)
    return 0


def tapa_pintada(img, x, y, w, h, esquina):
    recorte = img.crop((x, y, x + w, y + h))
    datos = recorte.load()
    negro, blanco, fondo = CLASES["negro"], CLASES["blanco"], CLASES["fondo"]
    if not (negro(*datos[2, 2]) and negro(*datos[w - 3, h - 3])):
        return False
    claros = 0
    for j in range(h):
        for i in range(w):
            en_esquina = (i < esquina or i >= w - esquina) and (j < esquina or j >= h - esquina)
            if not en_esquina and fondo(*datos[i, j]):
                return False
            if 10 <= i < w - 10 and 5 <= j < h - 5 and blanco(*datos[i, j]):
                claros += 1
    return claros >= 10


def muestras(segundos, desde, esquina, *rectangulos):
    import os
    import time

    from PIL import ImageGrab

    tapas = [tuple(map(int, rectangulos[i : i + 4])) for i in range(0, len(rectangulos), 4)]
    desde, esquina = int(desde) / 1000, int(esquina)
    fin = time.time() + float(segundos)
    n = malas = 0
    primera = None
    while time.time() < fin:
        img = ImageGrab.grab(xdisplay=os.environ["DISPLAY"]).convert("RGB")
        ahora = time.time()
        n += 1
        if all(tapa_pintada(img, *t, esquina) for t in tapas):
            if primera is None:
                primera = ahora - desde
        elif ahora - desde >= 0.3:
            malas += 1
            img.save(os.path.join(os.path.dirname(os.environ.get("CAPTURA", "/tmp/x")), "sin_tapas.png"))
    vista = "nunca" if primera is None else f"a los {primera * 1000:.0f} ms"
    print(f"{n} muestras en {segundos} s, {malas} sin las tapas desde 0.3 s; tapas a la vista {vista}")
    return 1 if malas or primera is None else 0


def encima(x, y, w, h, segundos):
    import tkinter

    raiz = tkinter.Tk()
    raiz.overrideredirect(True)
    raiz.geometry(f"{int(w)}x{int(h)}+{int(x)}+{int(y)}")
    raiz.configure(background="#ff0000")
    raiz.after(int(float(segundos) * 1000), raiz.destroy)
    raiz.mainloop()
    return 0


ORDENES = {
    "json_es": json_es,
    "poner": poner,
    "png": png,
    "es": es,
    "cuenta": cuenta,
    "extension": extension,
    "recorte": recorte,
    "distintos": distintos,
    "muestras": muestras,
    "encima": encima,
}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in ORDENES:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(ORDENES[sys.argv[1]](*sys.argv[2:]))
