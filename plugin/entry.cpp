#include "factory.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
    static ZorvelFactory factory;
    ids.push_back(&factory);
}
