/*
 * Gives the host one static ZorvelFactory and sends the support library's log lines to the
 * plug-in's log through logf.
 */
#include "factory.h"
#include "log.h"

void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) {
    static ZorvelFactory factory;
    OFX::setLogSink([](const std::string& line) { logf("%s", line.c_str()); });
    ids.push_back(&factory);
}
