/*
 * Declares the property helpers that parameter descriptors and instances share: label and flag
 * edits, appending and resetting choice options, and the conversions between names and the
 * context, bit-depth and component enums.
 */
#pragma once
// Property edits that descriptors and instances of parameters have in common.

#include <ofx/support/core.h>

namespace OFX::Private {

void setLabels(const PropertySet& props, const std::string& label, const std::string& shortLabel,
               const std::string& longLabel);
void setFlag(const PropertySet& props, const char* name, bool value);
bool getFlag(const PropertySet& props, const char* name);

int optionCount(const PropertySet& props);
void appendChoiceOption(const PropertySet& props, const std::string& label);
void appendStrChoiceOption(const PropertySet& props, const std::string& value, const std::string& label);
void resetChoiceOptions(const PropertySet& props);
void resetStrChoiceOptions(const PropertySet& props);

// contextName throws for an unlisted context, while contextFromName returns eContextNone for an
// unknown name.
const char* contextName(ContextEnum context);
ContextEnum contextFromName(const std::string& name);
BitDepthEnum depthFromName(const std::string& name);
PixelComponentEnum componentsFromName(const std::string& name);

}  // namespace OFX::Private
