#!/usr/bin/python3
"""Times redimensionar_lanczos (through resample_bench) against Pillow's LANCZOS resize, both
pinned to the same two cores, checks that the results are identical at every vector level the
processor has, and prints the thread scaling and the time to read each source once.

    /usr/bin/python3 bench/compare_pillow.py [--bench build/default/bench/resample_bench] [--runs 15]
        [--simd LEVEL]

Each source comes as RGBA and opaque (an RGB file, which the program keeps in 24 bits, and Pillow
as RGB). With --simd, ours is timed at that vector level (at most what the processor has).

Both sides time only the resize of an image already in memory, each warmed up the same way
first. Exit status 1 if any result differs from Pillow's."""

import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

import PIL
from PIL import Image

# (source size, target size); the last is a logo enlarged twice.
CASOS = [
    ((4000, 3000), (53, 40)),
    ((4000, 3000), (133, 100)),
    ((4000, 3000), (400, 300)),
    ((1920, 1080), (71, 40)),
    ((1920, 1080), (800, 450)),
    ((1000, 1000), (2000, 2000)),
]
NIVELES = ["portable", "sse41", "avx2", "avx512"]
NUCLEOS = "0,1"
# Pillow and ours take turns, a share of the runs each time, so that both meet the same
# neighbours on this machine; each side's time is the median of its rounds' medians.
RONDAS = 5
RONDAS_HILOS = 5
# How long each side runs at each turn of the thread scaling, in milliseconds.
DURANTE_HILOS = 250
# Both sides resize at least three times and for this many milliseconds before the clock starts:
# a process's first resizes are slower while its memory settles (Pillow's large outputs most of
# all, whose first allocations each go back to the system), and that is not the resize's time.
CALENTAR_MS = 300

# Runs in a child pinned to the same cores; prints the median and the sum in milliseconds.
PILLOW = r"""
import os, statistics, sys, time
from PIL import Image
os.sched_setaffinity(0, {int(c) for c in sys.argv[6].split(",")})
im = Image.open(sys.argv[1]); im.load()
size = (int(sys.argv[2]), int(sys.argv[3])); runs = int(sys.argv[4])
calentar = float(sys.argv[7]) / 1000
inicio = time.perf_counter(); n = 0
while n < 3 or time.perf_counter() - inicio < calentar:
    out = im.resize(size, Image.LANCZOS); n += 1
tiempos = []
for _ in range(runs):
    t = time.perf_counter(); out = im.resize(size, Image.LANCZOS); tiempos.append(time.perf_counter() - t)
out.save(sys.argv[5])
print(statistics.median(tiempos) * 1000, sum(tiempos) * 1000)
"""


def fijado(orden):
    return ["taskset", "-c", NUCLEOS] + orden


# The source as RGBA noise, and the same noise opaque.
TIPOS = ["RGBA", "RGB"]


def nuestra(bench, entrada, salida, destino, corridas, nivel=None, hilos=None, durante=None,
            calentar=None):
    """Runs resample_bench; returns its key=value fields."""
    orden = [bench]
    if calentar is not None:
        orden.append(f"--calentar={calentar:.0f}")
    if nivel:
        orden.append(f"--simd={nivel}")
    if hilos:
        orden.append(f"--hilos={hilos}")
    if durante:
        orden.append(f"--durante={durante:.0f}")
    orden += [str(entrada), str(salida), str(destino[0]), str(destino[1]), str(corridas)]
    salida_bench = subprocess.run(fijado(orden), check=True, capture_output=True, text=True)
    campos = {}
    for linea in salida_bench.stdout.split():
        clave, _, valor = linea.partition("=")
        campos[clave] = valor
    return campos


def identica(a, b):
    a = Image.open(a).convert("RGBA")
    b = Image.open(b).convert("RGBA")
    return a.size == b.size and a.tobytes() == b.tobytes()


def main():
    raiz = Path(__file__).resolve().parent.parent
    argumentos = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argumentos.add_argument("--bench", default=str(raiz / "build/default/bench/resample_bench"))
    argumentos.add_argument("--runs", type=int, default=15)
    argumentos.add_argument("--simd", choices=NIVELES)
    opciones = argumentos.parse_args()

    with tempfile.TemporaryDirectory() as carpeta:
        carpeta = Path(carpeta)
        entradas = {}
        for origen, _ in CASOS:
            if (origen, TIPOS[0]) not in entradas:
                ancho, alto = origen
                datos = random.Random(ancho).randbytes(ancho * alto * 4)
                imagen = Image.frombytes("RGBA", origen, datos)
                for tipo in TIPOS:
                    entradas[origen, tipo] = carpeta / f"ruido_{ancho}x{alto}_{tipo}.png"
                    imagen.convert(tipo).save(entradas[origen, tipo], compress_level=1)

        todo_identico = True
        escalado = []
        por_ronda = max(1, -(-opciones.runs // RONDAS))
        print(f"Pillow {PIL.__version__}, cores {NUCLEOS}, {RONDAS} rounds taken in turns, "
              f"{por_ronda} runs of Pillow's a round (ours: as many as fill the time Pillow's "
              "took), median of the rounds' medians")
        if opciones.simd:
            print(f"ours at --simd={opciones.simd}")
        print(f"{'case':<27} {'pillow ms':>9} {'ours ms':>8} {'ratio':>7} {'read ms':>8} "
              f"{'ours/read':>9}  identical at each level")
        for (origen, destino), tipo in ((c, t) for c in CASOS for t in TIPOS):
            nombre = f"{origen[0]}x{origen[1]} -> {destino[0]}x{destino[1]} {tipo}"
            entrada = entradas[origen, tipo]
            salida_pillow = carpeta / "pillow.png"
            salida_nuestra = carpeta / "nuestra.png"
            medianas_pillow, medianas_nuestras, lecturas = [], [], []
            for _ in range(RONDAS):
                pillow = subprocess.run(
                    fijado([sys.executable, "-c", PILLOW, str(entrada), str(destino[0]),
                            str(destino[1]), str(por_ronda), str(salida_pillow), NUCLEOS,
                            str(CALENTAR_MS)]),
                    check=True, capture_output=True, text=True)
                mediana, total = map(float, pillow.stdout.strip().splitlines()[-1].split())
                medianas_pillow.append(mediana)
                # Over as long a stretch as Pillow's runs took: a short burst from a neighbour
                # would otherwise weigh on ours far more than on Pillow's.
                campos = nuestra(opciones.bench, entrada, salida_nuestra, destino, por_ronda,
                                 nivel=opciones.simd, durante=total, calentar=CALENTAR_MS)
                medianas_nuestras.append(float(campos["median_ms"]))
                lecturas.append(float(campos.get("read_ms", "nan")))
            ms_pillow = statistics.median(medianas_pillow)
            ms_nuestra = statistics.median(medianas_nuestras)
            ms_lectura = statistics.median(lecturas)
            usado = campos["simd"]
            mejor = nuestra(opciones.bench, entrada, salida_nuestra, destino, 1)["simd"]
            niveles = []
            for nivel in NIVELES[:NIVELES.index(mejor) + 1]:
                nuestra(opciones.bench, entrada, salida_nuestra, destino, 1, nivel)
                igual = identica(salida_pillow, salida_nuestra)
                todo_identico &= igual
                niveles.append(f"{nivel} {'yes' if igual else 'NO'}")
            print(f"{nombre:<27} {ms_pillow:9.2f} {ms_nuestra:8.2f} {ms_pillow / ms_nuestra:6.1f}x "
                  f"{ms_lectura:8.2f} {ms_nuestra / ms_lectura:8.1f}x  {', '.join(niveles)}")
            if origen == (4000, 3000) and tipo == TIPOS[0]:
                # One and two threads in turns, so that both meet the same neighbours on this
                # machine; the median of the rounds' medians.
                tiempos = {1: [], 2: []}
                for _ in range(RONDAS_HILOS):
                    for hilos in tiempos:
                        tiempos[hilos].append(float(nuestra(
                            opciones.bench, entrada, salida_nuestra, destino, opciones.runs,
                            nivel=opciones.simd, hilos=hilos, durante=DURANTE_HILOS,
                            calentar=CALENTAR_MS)["median_ms"]))
                escalado.append((nombre, statistics.median(tiempos[1]),
                                 statistics.median(tiempos[2])))

        print(f"\nThreads, ours at {usado}, cores {NUCLEOS}, {RONDAS_HILOS} rounds taken in turns")
        print(f"{'case':<27} {'1 thread ms':>11} {'2 threads ms':>12} {'speed-up':>8}")
        for nombre, uno, dos in escalado:
            print(f"{nombre:<27} {uno:11.2f} {dos:12.2f} {uno / dos:7.2f}x")
    return 0 if todo_identico else 1


if __name__ == "__main__":
    sys.exit(main())
