// Targets without a vector unit of their own run the portable loops.
#include "audio_kernels.h"

namespace __zz_audio__ {

const Kernels& vector_kernels() { return portable_kernels(); }

}  // namespace __zz_audio__
