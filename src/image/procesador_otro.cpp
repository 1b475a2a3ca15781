// A processor with no vector level of ours: the portable kernels for every level asked.
#include "image/lanczos.h"
#include "image/lanczos_interno.h"

namespace remuestreo {

const Nucleos& nucleos_de(NivelSimd) {
    return nucleos_portable();
}

} // namespace remuestreo

NivelSimd nivel_simd_del_procesador() {
    return NivelSimd::portable;
}
