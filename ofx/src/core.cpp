/*
 * Holds the process-wide table of host suites, the exception types that carry an OFX status, the
 * log sink, and the PropertySet accessors. fetchSuites has to run once the host pointer is stored;
 * it fetches every suite and then fails unless the property, parameter and image effect suites
 * were given, while the memory, thread and message suites may stay null. Each accessor for a
 * required suite throws when the suite is absent. Every PropertySet call passes its status through
 * check, so any status other than kOfxStatOK becomes an Exception::Suite naming the property.
 */
#include "host_suites.h"

#include <ofx/support/effect.h>

#include <atomic>

namespace OFX {

namespace Exception {

// The message keeps the status: an empty what gives just "OFX status" and the number, while what
// "clipGetHandle Source" gives that text followed by the status in brackets.
Suite::Suite(OfxStatus status, const std::string& what)
    : std::runtime_error(what.empty() ? "OFX status " + std::to_string(status)
                                      : what + " (OFX status " + std::to_string(status) + ")"),
      status_(status) {}

// Derives from Suite with kOfxStatErrMissingHostFeature, so one catch of Exception::Suite handles
// both kinds.
HostInadequate::HostInadequate(const std::string& what) : Suite(kOfxStatErrMissingHostFeature, what) {}

}  // namespace Exception

namespace {

// Null means logging is off; held atomically so any thread may log while another thread replaces
// the sink.
std::atomic<LogSink> gLogSink{nullptr};

}  // namespace

void setLogSink(LogSink sink) { gLogSink = sink; }

void throwSuiteStatusException(OfxStatus status, const std::string& what) { throw Exception::Suite(status, what); }

void throwHostMissingSuiteException(const std::string& suiteName) {
    throw Exception::HostInadequate("host lacks the suite " + suiteName);
}

namespace Private {

// A function-local static, built on first call, shared by every caller in the plug-in.
Suites& suites() {
    static Suites s;
    return s;
}

const OfxPropertySuiteV1& propertySuite() {
    // Throws until fetchSuites has stored the suite, and for good when the host never offered it.
    if (!suites().property) throwHostMissingSuiteException(kOfxPropertySuite);
    return *suites().property;
}

const OfxParameterSuiteV1& parameterSuite() {
    if (!suites().parameter) throwHostMissingSuiteException(kOfxParameterSuite);
    return *suites().parameter;
}

const OfxImageEffectSuiteV1& effectSuite() {
    if (!suites().effect) throwHostMissingSuiteException(kOfxImageEffectSuite);
    return *suites().effect;
}

void log(const std::string& line) {
    // Copies the pointer once, so a concurrent setLogSink cannot change it between the test and
    // the call.
    if (LogSink sink = gLogSink) sink(line);
}

void check(OfxStatus status, const std::string& call) {
    // Every status other than kOfxStatOK throws, including the reply statuses that are not errors.
    if (status != kOfxStatOK) throwSuiteStatusException(status, call);
}

namespace {

// Relies on fetchSuites having checked the host and its fetchSuite; a suite the host lacks comes
// back null.
template <class T>
const T* fetch(const char* name, int version) {
    OfxHost* host = suites().host;
    return static_cast<const T*>(host->fetchSuite(host->host, name, version));
}

}  // namespace

void fetchSuites() {
    Suites& s = suites();
    // Checked before any fetch, since fetch calls through the host pointer without a test.
    if (!s.host || !s.host->fetchSuite) throw Exception::HostInadequate("no host given to the plug-in");
    s.property = fetch<OfxPropertySuiteV1>(kOfxPropertySuite, 1);
    s.parameter = fetch<OfxParameterSuiteV1>(kOfxParameterSuite, 1);
    s.effect = fetch<OfxImageEffectSuiteV1>(kOfxImageEffectSuite, 1);
    s.memory = fetch<OfxMemorySuiteV1>(kOfxMemorySuite, 1);
    s.thread = fetch<OfxMultiThreadSuiteV1>(kOfxMultiThreadSuite, 1);
    s.message = fetch<OfxMessageSuiteV1>(kOfxMessageSuite, 1);
    // The version 2 message suite is fetched on its own, so either version may be present without
    // the other.
    s.message2 = fetch<OfxMessageSuiteV2>(kOfxMessageSuite, 2);
    // Called only for their throws: they turn a missing required suite into HostInadequate at load
    // time rather than at first use.
    propertySuite();
    parameterSuite();
    effectSuite();
}

}  // namespace Private

namespace {

using Private::check;
using Private::propertySuite;

}  // namespace

void PropertySet::propSetString(const char* name, const std::string& value, int index) const {
    check(propertySuite().propSetString(handle_, name, index, value.c_str()), name);
}

void PropertySet::propSetStrings(const char* name, const char* const* values, int count) const {
    check(propertySuite().propSetStringN(handle_, name, count, values), name);
}

void PropertySet::propSetInt(const char* name, int value, int index) const {
    check(propertySuite().propSetInt(handle_, name, index, value), name);
}

void PropertySet::propSetDouble(const char* name, double value, int index) const {
    check(propertySuite().propSetDouble(handle_, name, index, value), name);
}

void PropertySet::propSetPointer(const char* name, void* value, int index) const {
    check(propertySuite().propSetPointer(handle_, name, index, value), name);
}

// A null answer from the host becomes an empty string, and the text is copied at once.
std::string PropertySet::propGetString(const char* name, int index) const {
    char* value = nullptr;
    check(propertySuite().propGetString(handle_, name, index, &value), name);
    return value ? std::string(value) : std::string();
}

int PropertySet::propGetInt(const char* name, int index) const {
    int value = 0;
    check(propertySuite().propGetInt(handle_, name, index, &value), name);
    return value;
}

double PropertySet::propGetDouble(const char* name, int index) const {
    double value = 0;
    check(propertySuite().propGetDouble(handle_, name, index, &value), name);
    return value;
}

void* PropertySet::propGetPointer(const char* name, int index) const {
    void* value = nullptr;
    check(propertySuite().propGetPointer(handle_, name, index, &value), name);
    return value;
}

// The number of values the property holds; append in descriptors.cpp writes at this index to add
// one.
int PropertySet::propGetDimension(const char* name) const {
    int count = 0;
    check(propertySuite().propGetDimension(handle_, name, &count), name);
    return count;
}

void PropertySet::propReset(const char* name) const { check(propertySuite().propReset(handle_, name), name); }

}  // namespace OFX
