#pragma once
// The one factory the plug-in registers: describes the effect and creates its instances.

#include <ofx/support.h>

class ZorvelFactory : public OFX::PluginFactoryHelper<ZorvelFactory> {
public:
    ZorvelFactory() : OFX::PluginFactoryHelper<ZorvelFactory>("com.halvenby.zorvel", 0, 2) {}
    void describe(OFX::ImageEffectDescriptor& desc) override;
    void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum context) override;
};
