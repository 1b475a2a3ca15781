// The time to read an image once, on a number of threads: the memory floor, under which no pass
// over the image can go.
#pragma once

#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define LECTURA_X86 1
#else
#define LECTURA_X86 0
#endif

// Sums the bytes [desde, hasta) eight at a time, so that every cache line is read once.
inline uint64_t sumar_bytes(const uchar* desde, const uchar* hasta) {
    uint64_t a = 0, b = 0, c = 0, d = 0;
    for (; desde + 32 <= hasta; desde += 32) {
        uint64_t v[4];
        std::memcpy(v, desde, 32);
        a += v[0];
        b += v[1];
        c += v[2];
        d += v[3];
    }
    return a + b + c + d;
}

#if LECTURA_X86
// The same with 256-bit loads, two cache lines a step, as the resampler's kernels read: a floor
// read with narrower loads takes longer than the memory needs.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((target("avx2")))
#endif
inline uint64_t
sumar_bytes_avx2(const uchar* desde, const uchar* hasta) {
    __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
    for (; desde + 128 <= hasta; desde += 128) {
        const auto* p = reinterpret_cast<const __m256i*>(desde);
        a = _mm256_xor_si256(a, _mm256_loadu_si256(p));
        b = _mm256_xor_si256(b, _mm256_loadu_si256(p + 1));
        c = _mm256_xor_si256(c, _mm256_loadu_si256(p + 2));
        d = _mm256_xor_si256(d, _mm256_loadu_si256(p + 3));
    }
    const __m256i s = _mm256_xor_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d));
    alignas(32) uint64_t v[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(v), s);
    return (v[0] ^ v[1] ^ v[2] ^ v[3]) + sumar_bytes(desde, hasta);
}
#endif

inline bool hay_avx2() {
#if LECTURA_X86 && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// One read of the whole image, split in equal parts over `hilos` threads, in milliseconds. The
// helpers are started and waiting before the clock starts, as the resampler's pool threads are.
inline double leer_una_vez(const QImage& imagen, int hilos) {
    const uchar* bits = imagen.constBits();
    const qsizetype total = imagen.sizeInBytes();
    [[maybe_unused]] const bool avx2 = hay_avx2();
    std::vector<uint64_t> sumas(hilos);
    std::atomic<bool> ya{false};
    std::atomic<int> hechas{0};
    const auto parte = [&](int h) {
        const uchar* desde = bits + total * h / hilos;
        const uchar* hasta = bits + total * (h + 1) / hilos;
#if LECTURA_X86
        sumas[h] = avx2 ? sumar_bytes_avx2(desde, hasta) : sumar_bytes(desde, hasta);
#else
        sumas[h] = sumar_bytes(desde, hasta);
#endif
    };
    std::vector<std::thread> ayudantes;
    for (int h = 1; h < hilos; ++h) {
        ayudantes.emplace_back([&, h] {
            hechas.fetch_add(1);
            while (!ya.load(std::memory_order_acquire)) {
            }
            parte(h);
            hechas.fetch_add(1, std::memory_order_release);
        });
    }
    // Every helper running, then the clock.
    while (hechas.load() < hilos - 1) {
    }
    const auto inicio = std::chrono::steady_clock::now();
    ya.store(true, std::memory_order_release);
    parte(0);
    while (hechas.load(std::memory_order_acquire) < 2 * (hilos - 1)) {
    }
    const auto fin = std::chrono::steady_clock::now();
    for (auto& a : ayudantes) {
        a.join();
    }
    volatile uint64_t sumidero = 0;
    for (uint64_t s : sumas) {
        sumidero = sumidero + s;
    }
    return std::chrono::duration<double, std::milli>(fin - inicio).count();
}
