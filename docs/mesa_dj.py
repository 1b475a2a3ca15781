"""Draws a stand-in four-deck DJ layout, the background of the pictures in the README.

Usage: mesa_dj.py <output.png>. Each deck shows its BPM and, below it, its pitch; the boxes of
both are in LECTURAS, which capturas.sh uses to place the covers.
"""

import random
import sys

from PIL import Image, ImageDraw, ImageFont

ANCHO, ALTO = 1320, 420
FUENTE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NEGRITA = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
DECKS = [("DECK A", "128.00", "+0.0%"), ("DECK B", "127.40", "-0.5%"),
         ("DECK C", "124.00", "+3.2%"), ("DECK D", "130.10", "+1.6%")]


def origen(i):
    return 20 + (i % 2) * 660, 20 + (i // 2) * 200


# Per deck: the BPM box and the pitch box (x, y, w, h) on the screen.
LECTURAS = [((x + 240, y + 40, 150, 40), (x + 240, y + 88, 150, 26))
            for x, y in map(origen, range(4))]


def main(salida):
    imagen = Image.new("RGB", (ANCHO, ALTO), (28, 30, 36))
    d = ImageDraw.Draw(imagen)
    etiqueta = ImageFont.truetype(FUENTE, 14)
    bpm = ImageFont.truetype(NEGRITA, 30)
    pitch = ImageFont.truetype(NEGRITA, 18)
    azar = random.Random(7)
    for i, (nombre, tempo, tono) in enumerate(DECKS):
        x, y = origen(i)
        d.rounded_rectangle((x, y, x + 640, y + 180), 10, fill=(44, 48, 58))
        d.text((x + 14, y + 10), nombre, font=etiqueta, fill=(170, 176, 190))
        (bx, by, bw, bh), (px, py, pw, ph) = LECTURAS[i]
        d.text((bx + bw // 2, by + bh // 2), tempo, font=bpm, fill=(240, 240, 240), anchor="mm")
        d.text((bx + bw + 6, by + bh // 2), "BPM", font=etiqueta, fill=(150, 156, 170),
               anchor="lm")
        d.text((px + pw // 2, py + ph // 2), tono, font=pitch, fill=(255, 190, 80), anchor="mm")
        d.text((px + pw + 6, py + ph // 2), "PITCH", font=etiqueta, fill=(150, 156, 170),
               anchor="lm")
        for k in range(100):
            alto = azar.randint(6, 40)
            d.rectangle((x + 14 + k * 6, y + 168 - alto, x + 17 + k * 6, y + 168),
                        fill=(70, 120, 200))
    imagen.save(salida)


if __name__ == "__main__":
    main(sys.argv[1])
