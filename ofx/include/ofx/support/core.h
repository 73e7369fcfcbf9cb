#pragma once
// Enumerations, exceptions and the property-set wrapper shared by the whole support layer.

#include <ofx/abi.h>
#include <ofx/names.h>

#include <stdexcept>
#include <string>

namespace OFX {

enum ContextEnum {
    eContextNone,
    eContextGenerator,
    eContextFilter,
    eContextTransition,
    eContextPaint,
    eContextGeneral,
    eContextRetimer,
};

enum BitDepthEnum { eBitDepthNone, eBitDepthUByte, eBitDepthUShort, eBitDepthHalf, eBitDepthFloat, eBitDepthCustom };

enum PixelComponentEnum {
    ePixelComponentNone,
    ePixelComponentRGBA,
    ePixelComponentRGB,
    ePixelComponentAlpha,
    ePixelComponentCustom,
};

enum RenderSafetyEnum { eRenderUnsafe, eRenderInstanceSafe, eRenderFullySafe };

enum InstanceChangeReason { eChangeUserEdit, eChangePluginEdit, eChangeTime };

enum FieldEnum { eFieldNone, eFieldBoth, eFieldLower, eFieldUpper };

namespace Message {
enum MessageTypeEnum { eMessageFatal, eMessageError, eMessageMessage, eMessageWarning, eMessageLog, eMessageQuestion };
}

namespace Exception {

// Carries an OFX status to the ABI boundary, where it becomes the action's result.
class Suite : public std::runtime_error {
public:
    explicit Suite(OfxStatus status, const std::string& what = "");
    OfxStatus status() const { return status_; }

private:
    OfxStatus status_;
};

// The host lacks a suite or a feature the call needs.
class HostInadequate : public Suite {
public:
    explicit HostInadequate(const std::string& what);
};

}  // namespace Exception

// Where the support layer notes what it tolerates from a host, one line each without a line feed;
// the plug-in points it at its own log before the host's first action. Unset, the notes are dropped.
using LogSink = void (*)(const std::string& line);
void setLogSink(LogSink sink);

[[noreturn]] void throwSuiteStatusException(OfxStatus status, const std::string& what = "");
[[noreturn]] void throwHostMissingSuiteException(const std::string& suiteName);

// Wraps the host's property suite; every failing call throws Exception::Suite with the host's status.
class PropertySet {
public:
    explicit PropertySet(OfxPropertySetHandle handle = nullptr) : handle_(handle) {}
    OfxPropertySetHandle handle() const { return handle_; }

    void propSetString(const char* name, const std::string& value, int index = 0) const;
    void propSetStrings(const char* name, const char* const* values, int count) const;
    void propSetInt(const char* name, int value, int index = 0) const;
    void propSetDouble(const char* name, double value, int index = 0) const;
    void propSetPointer(const char* name, void* value, int index = 0) const;

    std::string propGetString(const char* name, int index = 0) const;
    int propGetInt(const char* name, int index = 0) const;
    double propGetDouble(const char* name, int index = 0) const;
    void* propGetPointer(const char* name, int index = 0) const;
    int propGetDimension(const char* name) const;
    void propReset(const char* name) const;

private:
    OfxPropertySetHandle handle_;
};

}  // namespace OFX
