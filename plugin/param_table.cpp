/*
 * Builds the per-layer script names and holds the table of double parameters, with one entry per
 * DoubleIndex in the same order.
 */
#include "param_table.h"

// i is the zero-based layer index, and the names count from 1.
std::string P(int i, std::string_view suffix) {
    return "layer" + std::to_string(i + 1) + "_" + std::string(suffix);
}

std::string groupName(int i) { return "layer" + std::to_string(i + 1); }

// Each row holds the suffix, the English and Spanish labels, the default, the hard minimum and
// maximum, the slider's display range, then the two hints. The order must match DoubleIndex,
// because valueAt, readParams and resetLayer index this array by it. Percent values are later
// divided by 100 for the engine while gamma and rotation go through as they are; for example,
// scale 100 becomes 1.0.
const std::array<DoubleSpec, kDoubleCount> kDoubles = {{
    {"opacity", "Opacity", "Opacidad", 80, 0, 100, 0, 100, nullptr, nullptr},
    {"protectShadows", "Protect shadows", "Proteger sombras", 0, 0, 100, 0, 100,
     "The texture stops applying in the darkest parts of the video.",
     "La textura deja de aplicarse en las zonas oscuras del video."},
    {"protectHighlights", "Protect highlights", "Proteger luces", 0, 0, 100, 0, 100,
     "The texture stops applying in the brightest parts of the video.",
     "La textura deja de aplicarse en las zonas claras del video."},
    {"softness", "Softness", "Suavizado", 20, 0, 100, 0, 100,
     "How gradual the transition of the tonal range is.",
     "Lo gradual que es la transición del rango tonal."},
    {"blackPoint", "Black point", "Punto negro", 0, 0, 100, 0, 100, nullptr, nullptr},
    {"whitePoint", "White point", "Punto blanco", 100, 0, 100, 0, 100, nullptr, nullptr},
    {"gamma", "Gamma", "Gamma", 1, 0.1, 10, 0.2, 5, "Above 1 brightens the midtones.",
     "Por encima de 1 aclara los medios tonos."},
    {"contrast", "Contrast", "Contraste", 0, -100, 100, -100, 100, nullptr, nullptr},
    {"saturation", "Saturation", "Saturación", 100, 0, 200, 0, 200, "0 = black and white.",
     "0 = blanco y negro."},
    {"tintAmount", "Tint amount", "Intensidad del tinte", 0, 0, 100, 0, 100, nullptr, nullptr},
    {"posX", "Position X", "Posición X", 0, -100, 100, -50, 50, "% of the frame width.",
     "% del ancho del cuadro."},
    {"posY", "Position Y", "Posición Y", 0, -100, 100, -50, 50,
     "% of the frame height; positive = up.", "% del alto del cuadro; positivo = arriba."},
    {"scale", "Scale", "Escala", 100, 1, 1000, 10, 400, "%", "%"},
    {"rotation", "Rotation", "Rotación", 0, -3600, 3600, -180, 180, "Degrees, counterclockwise.",
     "Grados, antihorario."},
}};
