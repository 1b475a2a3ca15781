#!/usr/bin/python3
"""Times redimensionar_lanczos (through resample_bench) against Pillow's LANCZOS resize on a
4000x3000 noisy RGBA image, both pinned to two cores, and checks the results are identical.

    /usr/bin/python3 bench/compare_pillow.py [--bench build/default/bench/resample_bench] [--runs 10]

Both sides time only the resize of an image already in memory."""

import argparse
import os
import random
import subprocess
import sys
import tempfile
from pathlib import Path

import PIL
from PIL import Image

TAMANOS = [(53, 40), (133, 100), (400, 300)]
NUCLEOS = "0,1"

# Runs in a child pinned to the same cores; prints the median in milliseconds.
PILLOW = r"""
import statistics, sys, time
from PIL import Image
im = Image.open(sys.argv[1]); im.load()
size = (int(sys.argv[2]), int(sys.argv[3])); runs = int(sys.argv[4])
im.resize(size, Image.LANCZOS)
tiempos = []
for _ in range(runs):
    t = time.perf_counter(); out = im.resize(size, Image.LANCZOS); tiempos.append(time.perf_counter() - t)
out.save(sys.argv[5])
print(statistics.median(tiempos) * 1000)
"""


def fijado(orden):
    return ["taskset", "-c", NUCLEOS] + orden


def main():
    raiz = Path(__file__).resolve().parent.parent
    argumentos = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argumentos.add_argument("--bench", default=str(raiz / "build/default/bench/resample_bench"))
    argumentos.add_argument("--runs", type=int, default=10)
    argumentos.add_argument("--simd", help="portable, sse41 or avx2 (default: the best)")
    opciones = argumentos.parse_args()

    with tempfile.TemporaryDirectory() as carpeta:
        carpeta = Path(carpeta)
        entrada = carpeta / "ruido_4000x3000.png"
        datos = random.Random(4000).randbytes(4000 * 3000 * 4)
        Image.frombytes("RGBA", (4000, 3000), datos).save(entrada, compress_level=1)

        todo_identico = True
        print(f"Pillow {PIL.__version__}, cores {NUCLEOS}, median of {opciones.runs} runs")
        print(f"{'size':>9} {'pillow ms':>10} {'ours ms':>9} {'ratio':>7}  identical  simd")
        for ancho, alto in TAMANOS:
            salida_pillow = carpeta / f"pillow_{ancho}x{alto}.png"
            salida_nuestra = carpeta / f"nuestra_{ancho}x{alto}.png"
            pillow = subprocess.run(
                fijado([sys.executable, "-c", PILLOW, str(entrada), str(ancho), str(alto),
                        str(opciones.runs), str(salida_pillow)]),
                check=True, capture_output=True, text=True)
            ms_pillow = float(pillow.stdout.strip().splitlines()[-1])

            orden = [opciones.bench]
            if opciones.simd:
                orden.append(f"--simd={opciones.simd}")
            orden += [str(entrada), str(salida_nuestra), str(ancho), str(alto), str(opciones.runs)]
            nuestra = subprocess.run(fijado(orden), check=True, capture_output=True, text=True)
            lineas = nuestra.stdout.strip().splitlines()
            ms_nuestra = float(lineas[-1].split("=", 1)[1])
            nivel = next((c.split("=", 1)[1] for c in lineas[0].split() if c.startswith("simd=")),
                         "?")

            a = Image.open(salida_pillow).convert("RGBA")
            b = Image.open(salida_nuestra).convert("RGBA")
            identico = a.size == b.size and a.tobytes() == b.tobytes()
            todo_identico &= identico
            print(f"{ancho:>4}x{alto:<4} {ms_pillow:10.2f} {ms_nuestra:9.2f} "
                  f"{ms_pillow / ms_nuestra:6.1f}x  {'yes' if identico else 'NO':9}  {nivel}")
    return 0 if todo_identico else 1


if __name__ == "__main__":
    sys.exit(main())
