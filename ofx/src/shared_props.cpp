/*
 * Writes and reads parameter properties through a PropertySet, and maps OFX context, bit-depth and
 * component strings to and from their enums. Flags are stored as int 0 or 1. Choice options grow
 * by writing at the index equal to the current option count. One table of contexts serves both
 * lookup directions, so a context added there works both ways.
 */
#include "shared_props.h"

namespace OFX::Private {

void setLabels(const PropertySet& props, const std::string& label, const std::string& shortLabel,
               const std::string& longLabel) {
    props.propSetString(kOfxPropLabel, label);
    props.propSetString(kOfxPropShortLabel, shortLabel);
    props.propSetString(kOfxPropLongLabel, longLabel);
}

// Any nonzero int reads back as true in getFlag.
void setFlag(const PropertySet& props, const char* name, bool value) { props.propSetInt(name, value ? 1 : 0); }

bool getFlag(const PropertySet& props, const char* name) { return props.propGetInt(name) != 0; }

int optionCount(const PropertySet& props) { return props.propGetDimension(kOfxParamPropChoiceOption); }

// The label is written at the index equal to the current option count, which adds one entry: with
// 3 options, the new label goes to index 3.
void appendChoiceOption(const PropertySet& props, const std::string& label) {
    props.propSetString(kOfxParamPropChoiceOption, label, optionCount(props));
}

// The enum value and the label go to the same index n, taken from the option count. The two lists
// stay in step only while they change together, as here and in resetStrChoiceOptions.
void appendStrChoiceOption(const PropertySet& props, const std::string& value, const std::string& label) {
    const int n = optionCount(props);
    props.propSetString(kOfxParamPropChoiceEnum, value, n);
    props.propSetString(kOfxParamPropChoiceOption, label, n);
}

// Only the labels are reset; the enum property is left as it is.
void resetChoiceOptions(const PropertySet& props) { props.propReset(kOfxParamPropChoiceOption); }

void resetStrChoiceOptions(const PropertySet& props) {
    props.propReset(kOfxParamPropChoiceEnum);
    props.propReset(kOfxParamPropChoiceOption);
}

namespace {

struct ContextName {
    ContextEnum context;
    const char* name;
};

constexpr ContextName kContexts[] = {
    {eContextGenerator, kOfxImageEffectContextGenerator}, {eContextFilter, kOfxImageEffectContextFilter},
    {eContextTransition, kOfxImageEffectContextTransition}, {eContextPaint, kOfxImageEffectContextPaint},
    {eContextGeneral, kOfxImageEffectContextGeneral},     {eContextRetimer, kOfxImageEffectContextRetimer},
};

}  // namespace

const char* contextName(ContextEnum context) {
    for (const ContextName& c : kContexts)
        if (c.context == context) return c.name;
    // A context missing from the table, eContextNone for one, throws kOfxStatErrValue.
    throwSuiteStatusException(kOfxStatErrValue, "unknown context");
}

ContextEnum contextFromName(const std::string& name) {
    for (const ContextName& c : kContexts)
        if (name == c.name) return c.context;
    // An unknown name gives eContextNone instead of throwing.
    return eContextNone;
}

BitDepthEnum depthFromName(const std::string& name) {
    if (name == kOfxBitDepthFloat) return eBitDepthFloat;
    if (name == kOfxBitDepthByte) return eBitDepthUByte;
    if (name == kOfxBitDepthShort) return eBitDepthUShort;
    if (name == kOfxBitDepthHalf) return eBitDepthHalf;
    // An empty string counts as none, and any other name not listed here is taken as custom.
    if (name == kOfxBitDepthNone || name.empty()) return eBitDepthNone;
    return eBitDepthCustom;
}

PixelComponentEnum componentsFromName(const std::string& name) {
    if (name == kOfxImageComponentRGBA) return ePixelComponentRGBA;
    if (name == kOfxImageComponentRGB) return ePixelComponentRGB;
    if (name == kOfxImageComponentAlpha) return ePixelComponentAlpha;
    if (name == kOfxImageComponentNone || name.empty()) return ePixelComponentNone;
    return ePixelComponentCustom;
}

}  // namespace OFX::Private
