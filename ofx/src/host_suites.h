#pragma once
// The host and its suites as fetched at load; shared by the whole support layer.

#include <ofx/support/core.h>

namespace OFX::Private {

struct Suites {
    OfxHost* host = nullptr;
    const OfxPropertySuiteV1* property = nullptr;
    const OfxParameterSuiteV1* parameter = nullptr;
    const OfxImageEffectSuiteV1* effect = nullptr;
    const OfxMemorySuiteV1* memory = nullptr;
    const OfxMultiThreadSuiteV1* thread = nullptr;
    const OfxMessageSuiteV1* message = nullptr;
    const OfxMessageSuiteV2* message2 = nullptr;
};

Suites& suites();

// The mandatory suites; each throws Exception::HostInadequate when the host did not give it.
const OfxPropertySuiteV1& propertySuite();
const OfxParameterSuiteV1& parameterSuite();
const OfxImageEffectSuiteV1& effectSuite();

// Hands the line to the plug-in's sink, if it set one.
void log(const std::string& line);

// Throws Exception::Suite carrying the status unless it is kOfxStatOK.
void check(OfxStatus status, const std::string& call);

// Fetches every suite; fails with Exception::HostInadequate when a mandatory one is missing.
void fetchSuites();
void fillHostDescription();

}  // namespace OFX::Private
