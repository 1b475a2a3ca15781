"""foto.py DIR: writes DIR/foto.jpg and DIR/foto.png, one 6000 x 4000 (24 MP) picture with a
camera photo's mix of broad shades and fine grain, so that both decode at the cost of a photo."""
import sys

from PIL import Image, ImageChops


def main():
    carpeta = sys.argv[1]
    w, h = 6000, 4000
    horizontal = Image.linear_gradient("L").resize((w, h))
    vertical = horizontal.transpose(Image.Transpose.ROTATE_90).resize((w, h))
    manchas = Image.effect_noise((w // 40, h // 40), 80).resize((w, h), Image.Resampling.BICUBIC)
    grano = Image.effect_noise((w, h), 12)
    rojo = ImageChops.add(ImageChops.multiply(horizontal, manchas), grano, 1, -128)
    verde = ImageChops.add(manchas, grano, 1, -128)
    foto = Image.merge("RGB", (rojo, verde, vertical))
    foto.save(f"{carpeta}/foto.jpg", quality=90)
    foto.save(f"{carpeta}/foto.png")


main()
