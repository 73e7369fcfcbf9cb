/*
 * Declares the effect to the host: filter and general contexts, float pixels only, no tiles, no
 * multi-resolution, no host frame threading, and Metal rendering supported. gES is set from the
 * user's language preference before any label is chosen, and the parameters are described later.
 * createInstance makes a new Zorvel for each instance.
 */
#include "factory.h"

#include "lang.h"
#include "zorvel.h"
#include "zvc/files.h"

void ZorvelFactory::describe(OFX::ImageEffectDescriptor& desc) {
    // Set before the tr call below and before describeInContext builds its labels.
    gES = zvc::prefersSpanish();
    desc.setLabels("zorvel", "zorvel", "zorvel");
    desc.setPluginGrouping("Halvenby");
    desc.setPluginDescription(tr("Texture overlays", "Superposición de texturas"));
    desc.addSupportedContext(OFX::eContextFilter);
    desc.addSupportedContext(OFX::eContextGeneral);
    desc.addSupportedBitDepth(OFX::eBitDepthFloat);
    desc.setSingleInstance(false);
    desc.setHostFrameThreading(false);
    desc.setSupportsMultiResolution(false);
    desc.setSupportsTiles(false);
    desc.setTemporalClipAccess(false);
    desc.setRenderTwiceAlways(false);
    desc.setSupportsMultipleClipPARs(false);
    desc.setSupportsMetalRender(true);
}

OFX::ImageEffect* ZorvelFactory::createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) {
    return new Zorvel(handle);
}
