#!/usr/bin/python3
"""Writes the image test fixtures: inputs and Pillow 9.4's LANCZOS results for test_lanczos,
and small files in every format for test_carga_imagen.

Run with Debian's /usr/bin/python3 (python3-pil 9.4.0): the expected images are whatever that
Pillow produces. Deterministic, so running it again changes nothing."""

import random
import struct
import sys
import zlib
from pathlib import Path

import PIL
from PIL import Image

AQUI = Path(__file__).resolve().parent / "fixtures"


def ruido(ancho, alto, semilla, alfa=None):
    """Random RGBA; alfa(x, y, rng) gives the alpha when not fully random."""
    rng = random.Random(semilla)
    datos = bytearray()
    for y in range(alto):
        for x in range(ancho):
            a = rng.randrange(256) if alfa is None else alfa(x, y, rng)
            datos += bytes((rng.randrange(256), rng.randrange(256), rng.randrange(256), a))
    return Image.frombytes("RGBA", (ancho, alto), bytes(datos))


def zonas_transparentes(ancho, alto, semilla):
    """Left third invisible with random colour under it, a band of alpha 1..3 (premultiplied
    colour near zero, so unpremultiplying amplifies it), the rest opaque noise."""

    def alfa(x, y, rng):
        if x < ancho // 3:
            return 0
        if y < alto // 4:
            return rng.randrange(1, 4)
        return 255

    return ruido(ancho, alto, semilla, alfa)


def bordes_duros(ancho, alto):
    """Black and white stripes with sharp alpha steps: the lobes overshoot 0 and 255."""
    im = Image.new("RGBA", (ancho, alto))
    for y in range(alto):
        for x in range(ancho):
            v = 255 if (x // 3 + y // 2) % 2 else 0
            im.putpixel((x, y), (v, 255 - v, v, 255 if (x // 5) % 2 else 40))
    return im


def degradado_con_alfa_ruidoso(ancho, alto, semilla):
    rng = random.Random(semilla)
    im = Image.new("RGBA", (ancho, alto))
    for y in range(alto):
        for x in range(ancho):
            im.putpixel((x, y), (x * 255 // ancho, y * 255 // alto, 128, rng.randrange(256)))
    return im


# name: (input image, output size)
CASOS = {
    "reduccion_fuerte": (lambda: ruido(120, 90, 1), (7, 5)),
    "reduccion_suave": (lambda: ruido(64, 48, 2), (50, 37)),
    "ampliacion": (lambda: ruido(10, 10, 3), (40, 40)),
    "proporcion_extrema": (lambda: ruido(1000, 10, 4), (150, 1)),
    "mismo_tamano": (lambda: ruido(17, 9, 5), (17, 9)),
    "uno_a_varios": (lambda: ruido(1, 1, 6), (5, 3)),
    "varios_a_uno": (lambda: ruido(31, 23, 7), (1, 1)),
    "uno_a_uno": (lambda: ruido(1, 1, 8), (1, 1)),
    "alfa_ruidoso": (lambda: degradado_con_alfa_ruidoso(50, 50, 9), (23, 31)),
    "transparente_reduccion": (lambda: zonas_transparentes(40, 40, 10), (15, 15)),
    "transparente_ampliacion": (lambda: zonas_transparentes(12, 12, 11), (37, 29)),
    "solo_vertical": (lambda: ruido(40, 30, 12), (40, 11)),
    "solo_horizontal": (lambda: ruido(40, 30, 13), (13, 30)),
    "ancho_menor_alto_mayor": (lambda: ruido(30, 20, 14), (7, 55)),
    "bordes_duros_reduccion": (lambda: bordes_duros(64, 8), (21, 8)),
    "bordes_duros_ampliacion": (lambda: bordes_duros(8, 8), (29, 29)),
    # The same scale on both axes, which share weights except near the shorter axis's end.
    "misma_escala_reduccion": (lambda: ruido(72, 48, 15), (24, 16)),
    "misma_escala_ampliacion": (lambda: ruido(12, 8, 16), (30, 20)),
}


def chunk_png(tipo, datos):
    cuerpo = tipo + datos
    return struct.pack(">I", len(datos)) + cuerpo + struct.pack(">I", zlib.crc32(cuerpo))


def png_gigante():
    """A valid PNG whose header claims 60000 x 60000 RGBA pixels."""
    ihdr = struct.pack(">IIBBBBB", 60000, 60000, 8, 6, 0, 0, 0)
    idat = zlib.compress(b"\0" * 64)
    return (b"\x89PNG\r\n\x1a\n" + chunk_png(b"IHDR", ihdr) + chunk_png(b"IDAT", idat) +
            chunk_png(b"IEND", b""))


def fixtures_de_carga(carpeta):
    carpeta.mkdir(exist_ok=True)
    rgba = Image.new("RGBA", (3, 2))
    rgba.putdata([(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 0),
                  (10, 20, 30, 40), (200, 100, 50, 255), (1, 2, 3, 4)])
    rgba.save(carpeta / "rgba.png")
    Image.new("LA", (2, 2), (90, 200)).save(carpeta / "gris_alfa.png")
    bmp = Image.new("RGB", (3, 2))
    bmp.putdata([(255, 0, 0), (0, 255, 0), (0, 0, 255), (10, 20, 30), (200, 100, 50), (1, 2, 3)])
    bmp.save(carpeta / "colores.bmp")
    Image.new("RGB", (8, 8), (200, 40, 90)).save(carpeta / "opaca.jpg", quality=95)

    # EXIF orientation 6 asks viewers to turn the 16x8 image a quarter turn into 8x16.
    girada = Image.new("RGB", (16, 8), (255, 0, 0))
    girada.paste((0, 255, 0), (8, 0, 16, 8))
    exif = Image.Exif()
    exif[0x0112] = 6
    girada.save(carpeta / "rotada_exif.jpg", quality=95, exif=exif.tobytes())

    rojo = Image.new("RGB", (4, 3), (255, 0, 0))
    azul = Image.new("RGB", (4, 3), (0, 0, 255))
    rojo.save(carpeta / "animada.gif", save_all=True, append_images=[azul], duration=100,
              loop=0)

    (carpeta / "texto.txt").write_bytes(b"This is not an image.\n")
    (carpeta / "texto_con_nombre.png").write_bytes(b"This is not an image either.\n")
    with open(carpeta / "rgba.png", "rb") as f:
        (carpeta / "truncada.png").write_bytes(f.read()[:45])
    (carpeta / "gigante.png").write_bytes(png_gigante())


def main():
    if PIL.__version__ != "9.4.0":
        sys.exit(f"Pillow 9.4.0 expected (Debian 12's /usr/bin/python3), found {PIL.__version__}")
    carpeta = AQUI / "lanczos"
    carpeta.mkdir(parents=True, exist_ok=True)
    for nombre, (hacer, tamano) in CASOS.items():
        entrada = hacer()
        entrada.save(carpeta / f"{nombre}_entrada.png")
        entrada.resize(tamano, Image.LANCZOS).save(carpeta / f"{nombre}_pillow.png")
    fixtures_de_carga(AQUI / "carga")


if __name__ == "__main__":
    main()
