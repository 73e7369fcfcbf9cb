#pragma once
// Per-channel blend formulas and the tonal-protection weight.

#include "zve/texture.h"

namespace zve {

const char* blendName(Blend mode);
float blendChannel(Blend mode, float a, float b);
float tonalMask(float luma, float shadows, float highlights, float softness);

}  // namespace zve
