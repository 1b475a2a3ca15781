"""Wraps a PNG of at most 256 x 256 pixels into a Windows .ico file, which may hold PNG data as it
is (Windows Vista and later). Usage: png_a_ico.py <in.png> <out.ico>"""
import struct
import sys

entrada, salida = sys.argv[1:3]
with open(entrada, "rb") as f:
    png = f.read()
if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
    sys.exit(f"{entrada}: not a PNG file")
ancho, alto = struct.unpack(">II", png[16:24])
if not (0 < ancho <= 256 and 0 < alto <= 256):
    sys.exit(f"{entrada}: {ancho} x {alto}, an icon is at most 256 x 256")

# ICONDIR, then one ICONDIRENTRY; 256 is written as 0.
cabecera = struct.pack("<HHH", 0, 1, 1)
entrada_dir = struct.pack("<BBBBHHII", ancho % 256, alto % 256, 0, 0, 1, 32, len(png), 6 + 16)
with open(salida, "wb") as f:
    f.write(cabecera + entrada_dir + png)
