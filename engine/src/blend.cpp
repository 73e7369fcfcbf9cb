/*
 * blendName gives a display name per Blend value. The other two functions forward to the inline
 * forms, so their results match the compositor's operation for operation.
 */
#include "zve/blend.h"

#include "blend_inline.h"

namespace zve {

const char* blendName(Blend mode) {
    static const char* const names[] = {
        "Normal",     "Multiply", "Screen",     "Overlay", "Soft Light",  "Hard Light", "Add",
        "Subtract",   "Difference", "Darken",   "Lighten", "Color Dodge", "Color Burn",
    };
    const auto i = static_cast<uint32_t>(mode);
    // Any value past the thirteen names, including a negative one that converts to a large
    // unsigned, gives "?".
    return i < std::size(names) ? names[i] : "?";
}

float blendChannel(Blend mode, float a, float b) { return detail::blend(mode, a, b); }

float tonalMask(float luma, float shadows, float highlights, float softness) {
    return detail::tonalMask(luma, shadows, highlights, softness);
}

}  // namespace zve
