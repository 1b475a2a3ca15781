// The time to read an image once, on a number of threads: the memory floor, under which no pass
// over the image can go.
#pragma once

#include <QImage>
#include <QThread>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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

// One read of the whole image, split in equal parts over `hilos` threads, in milliseconds.
inline double leer_una_vez(const QImage& imagen, int hilos) {
    const uchar* bits = imagen.constBits();
    const qsizetype total = imagen.sizeInBytes();
    std::vector<uint64_t> sumas(hilos);
    const auto parte = [&](int h) {
        sumas[h] = sumar_bytes(bits + total * h / hilos, bits + total * (h + 1) / hilos);
    };
    const auto inicio = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<QThread>> ayudantes;
    for (int h = 1; h < hilos; ++h) {
        ayudantes.emplace_back(QThread::create(parte, h));
        ayudantes.back()->start();
    }
    parte(0);
    for (auto& a : ayudantes) {
        a->wait();
    }
    const auto fin = std::chrono::steady_clock::now();
    volatile uint64_t sumidero = 0;
    for (uint64_t s : sumas) {
        sumidero = sumidero + s;
    }
    return std::chrono::duration<double, std::milli>(fin - inicio).count();
}
