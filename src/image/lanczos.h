#pragma once

#include <QImage>
#include <QSize>
#include <QStringView>

#include <cstdint>
#include <vector>

// Resamples an RGBA image (QImage::Format_RGBA8888, straight alpha, or Format_RGB888, taken as
// alpha 255) to `destino` (>= 1x1) with Lanczos a=3; result is Format_RGBA8888. Any other input
// format is converted to Format_RGBA8888 first.
// Reproduces Pillow's Image.resize(size, LANCZOS) on RGBA byte for byte. A null image or an
// empty `destino` gives a null image, as does running out of memory.
QImage redimensionar_lanczos(const QImage& origen, QSize destino);

// For tests and the benchmark: the vector kernels and the number of threads the resampler may
// use. The level is lowered to what the processor has; 0 threads means as many as it offers.
enum class NivelSimd { portable, sse41, avx2, avx512 };
NivelSimd nivel_simd_del_procesador();
// "portable", "sse41", "avx2" or "avx512".
const char* nombre_nivel_simd(NivelSimd nivel);
// The level of that name into `nivel`; false, and `nivel` untouched, for any other name.
bool nivel_simd_de_nombre(QStringView nombre, NivelSimd* nivel);
void limitar_lanczos(NivelSimd nivel, int hilos);
// The integer weights of a resize of n pixels to m along one axis, output after output, as the
// level set by limitar_lanczos computes them.
std::vector<int32_t> pesos_lanczos(int n, int m);
