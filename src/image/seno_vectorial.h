// The vector sine of the weights' filter, for the levels that have one. Each file instantiates it
// with operations of its own, defined there, so each copy is compiled with its level's
// instructions and none is shared between files.
#pragma once

#include <numbers>

namespace remuestreo {

// c[0] + c[1] z + ... + c[5] z^5.
template <typename Op> typename Op::V polinomio_seno(typename Op::V z, const double (&c)[6]) {
    typename Op::V p = Op::todos(c[5]);
    for (int i = 4; i >= 0; --i) {
        p = Op::fmadd(p, z, Op::todos(c[i]));
    }
    return p;
}

// sin(y) for |y| up to a few times pi, within a few units in the last place of the true value:
// the argument is brought to [-pi/4, pi/4] around the nearest multiple of pi/2, whose first part
// has few enough bits that the product stays exact, and the sine or cosine of what is left comes
// from fdlibm's polynomials. Op::cuadrante picks, lane by lane, from n's quadrant.
template <typename Op> typename Op::V seno_vectorial(typename Op::V y) {
    using V = typename Op::V;
    const V n = Op::redondear(Op::mul(y, Op::todos(2 / std::numbers::pi)));
    V r = Op::fnmadd(n, Op::todos(1.57079632673412561417e+00), y);
    r = Op::fnmadd(n, Op::todos(6.07710050650619224932e-11), r);
    const V z = Op::mul(r, r);
    const V seno =
        Op::fmadd(Op::mul(r, z),
                  polinomio_seno<Op>(z, {-1.66666666666666324348e-01, 8.33333333332248946124e-03,
                                         -1.98412698298579493134e-04, 2.75573137070700676789e-06,
                                         -2.50507602534068634195e-08, 1.58969099521155010221e-10}),
                  r);
    const V coseno =
        Op::fmadd(Op::mul(z, z),
                  polinomio_seno<Op>(z, {4.16666666666666019037e-02, -1.38888888888741095749e-03,
                                         2.48015872894767294178e-05, -2.75573143513906633035e-07,
                                         2.08757232129817482790e-09, -1.13596475577881948265e-11}),
                  Op::fnmadd(z, Op::todos(0.5), Op::todos(1.0)));
    return Op::cuadrante(n, seno, coseno);
}

} // namespace remuestreo
