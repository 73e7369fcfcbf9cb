#pragma once
// The OpenFX support layer: everything a plug-in needs to describe, instantiate and render an effect.

#include <ofx/support/core.h>
#include <ofx/support/descriptors.h>
#include <ofx/support/effect.h>
#include <ofx/support/factory.h>
#include <ofx/support/param_descriptors.h>
#include <ofx/support/params.h>
#include <ofx/support/processor.h>
