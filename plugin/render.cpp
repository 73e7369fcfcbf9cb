#include "zorvel.h"

// Compositing is not built yet: a render ends as a failed action instead of handing back garbage.
void Zorvel::render(const OFX::RenderArguments&) { OFX::throwSuiteStatusException(kOfxStatFailed, "render"); }
