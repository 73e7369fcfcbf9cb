#pragma once
// A layer's values as the render reads them. Hosts need not keep values inside the declared
// ranges; the titles, the missing-texture warning and request.json read through these too, so
// that each shows what renders.

#include "param_table.h"
#include "zorvel.h"

// v brought into lo to hi; NaN reads as def.
double inRange(double v, double lo, double hi, double def);
// The double at t brought into its declared range.
double valueAt(const Zorvel::Layer& layer, DoubleIndex d, double t);

// Choice indices brought into the declared options: an index past either end reads as that end.
int qualityOf(const Zorvel::Layer& layer);
int qualityAt(const Zorvel::Layer& layer, double t);
int blendAt(const Zorvel::Layer& layer, double t);
int fitAt(const Zorvel::Layer& layer, double t);
