/*
 * Provides the image effect and memory suites the host hands to a plug-in. Each call first checks
 * its handle through checked with a per-type magic, answers kOfxStatErrBadHandle when that fails,
 * and records plug-in misuse with recordError. Clips are created only while describing a context
 * and looked up only on instances. Images are built as property sets, kept in the current state's
 * image map under its mutex until released, and memory blocks come from 16-byte aligned
 * allocation.
 */
#include "host_state.h"

#include <ofx/names.h>

#include <cstdlib>

namespace zvhost {

// Linear search by name, nullptr when none; clipDefine uses that to catch duplicates.
Clip* Effect::clip(const std::string& name) const {
    for (const auto& c : clips)
        if (c->name == name) return c.get();
    return nullptr;
}

namespace {

Effect* toEffect(OfxImageEffectHandle h, const char* call) {
    return checked<Effect>(h, kEffectMagic, call, "image effect");
}

Clip* toClip(OfxImageClipHandle h, const char* call) { return checked<Clip>(h, kClipMagic, call, "clip"); }

OfxStatus getPropertySet(OfxImageEffectHandle h, OfxPropertySetHandle* props) {
    Effect* e = toEffect(h, "getPropertySet");
    if (!e) return kOfxStatErrBadHandle;
    *props = e->props.handle();
    return kOfxStatOK;
}

OfxStatus getParamSet(OfxImageEffectHandle h, OfxParamSetHandle* set) {
    Effect* e = toEffect(h, "getParamSet");
    if (!e) return kOfxStatErrBadHandle;
    *set = reinterpret_cast<OfxParamSetHandle>(&e->params);
    return kOfxStatOK;
}

OfxStatus clipDefine(OfxImageEffectHandle h, const char* name, OfxPropertySetHandle* props) {
    Effect* e = toEffect(h, "clipDefine");
    if (!e) return kOfxStatErrBadHandle;
    // Clips can be defined only on a context descriptor; the effect descriptor and instances get
    // kOfxStatErrUnsupported.
    if (e->role != Role::ContextDescriptor) {
        recordError("clipDefine: outside describe in context");
        return kOfxStatErrUnsupported;
    }
    // Null, empty and duplicate names all answer kOfxStatErrExists.
    if (!name || !*name || e->clip(name)) {
        recordError(std::string("clipDefine: ") + (name ? name : "(null)") + " exists or is empty");
        return kOfxStatErrExists;
    }
    auto c = std::make_unique<Clip>(name);
    fillClipDescriptorProps(c->props, name);
    // The handle is taken before the move; the clip lives on the heap, so the handle stays valid
    // when clips grows.
    if (props) *props = c->props.handle();
    e->clips.push_back(std::move(c));
    return kOfxStatOK;
}

OfxStatus clipGetHandle(OfxImageEffectHandle h, const char* name, OfxImageClipHandle* clip,
                        OfxPropertySetHandle* props) {
    Effect* e = toEffect(h, "clipGetHandle");
    if (!e) return kOfxStatErrBadHandle;
    // Only an instance looks the name up: on a descriptor even a defined clip answers
    // kOfxStatErrUnknown, as does an unknown name.
    Clip* c = e->role == Role::Instance && name ? e->clip(name) : nullptr;
    if (!c) {
        recordError(std::string("clipGetHandle: no clip ") + (name ? name : "(null)") + " on an instance");
        return kOfxStatErrUnknown;
    }
    *clip = reinterpret_cast<OfxImageClipHandle>(c);
    if (props) *props = c->props.handle();
    return kOfxStatOK;
}

OfxStatus clipGetPropertySet(OfxImageClipHandle h, OfxPropertySetHandle* props) {
    Clip* c = toClip(h, "clipGetPropertySet");
    if (!c) return kOfxStatErrBadHandle;
    *props = c->props.handle();
    return kOfxStatOK;
}

void describeImage(PropSet& p, const HostImage& image, void* data, const std::string& id) {
    const OfxRectI& b = image.bounds;
    p.addString(kOfxPropType, {kOfxTypeImage}, 1, false)
        .addPointer(kOfxImagePropData, data, false)
        .addInt(kOfxImagePropBounds, {b.x1, b.y1, b.x2, b.y2}, 4, false)
        .addInt(kOfxImagePropRegionOfDefinition, {b.x1, b.y1, b.x2, b.y2}, 4, false)
        .addInt(kOfxImagePropRowBytes, {image.rowBytes}, 1, false)
        .addString(kOfxImageEffectPropPixelDepth, {image.depth}, 1, false)
        .addString(kOfxImageEffectPropComponents, {image.components}, 1, false)
        .addString(kOfxImageEffectPropPreMultiplication, {kOfxImageOpaque}, 1, false)
        .addDouble(kOfxImageEffectPropRenderScale, {1, 1}, 2, false)
        .addDouble(kOfxImagePropPixelAspectRatio, {1}, 1, false)
        .addString(kOfxImagePropField, {kOfxImageFieldNone}, 1, false)
        .addString(kOfxImagePropUniqueIdentifier, {id}, 1, false);
}

OfxStatus clipGetImage(OfxImageClipHandle h, OfxTime time, const OfxRectD*, OfxPropertySetHandle* out) {
    Clip* c = toClip(h, "clipGetImage");
    if (!c) return kOfxStatErrBadHandle;
    Host::State* s = current();
    // Images exist only inside render and instance changed; a fetch during any other action is
    // recorded as misuse.
    if (s->action != kOfxImageEffectActionRender && s->action != kOfxActionInstanceChanged) {
        recordError("clipGetImage: images are not available during " + s->action);
        return kOfxStatFailed;
    }
    const bool isSource = c->name == kOfxImageEffectSimpleSourceClipName;
    const bool isOutput = c->name == kOfxImageEffectOutputClipName;
    // A missing source, or any clip other than Source and Output, fails without recording misuse.
    if ((isSource && !s->hasSource) || (!isSource && !isOutput)) return kOfxStatFailed;
    const HostImage& image = isSource ? s->source : s->output;
    if (image.bytes.empty()) return kOfxStatFailed;
    // A non-addressable image hands out a null data pointer; during a GPU render the GPU buffers
    // replace it for both clips.
    void* data = image.addressable ? const_cast<unsigned char*>(image.bytes.data()) : nullptr;
    if (s->gpuRender) data = isSource ? s->gpuSource : s->gpuOutput;
    auto img = std::make_unique<Image>();
    img->clip = c;
    describeImage(img->props, image, data, c->name + "@" + std::to_string(time));
    *out = img->props.handle();
    // The map is shared by every thread that fetches or releases images; each image is keyed by
    // its property set, the same pointer clipReleaseImage gets back.
    std::lock_guard<std::mutex> lock(s->imagesMutex);
    s->images[&img->props] = std::move(img);
    return kOfxStatOK;
}

OfxStatus clipReleaseImage(OfxPropertySetHandle h) {
    Host::State* s = current();
    std::lock_guard<std::mutex> lock(s->imagesMutex);
    // Erasing destroys the image; a handle not in the map, including a second release of the same
    // image, is misuse.
    if (s->images.erase(reinterpret_cast<PropSet*>(h)) == 0) {
        recordError("clipReleaseImage: not an image the host handed out");
        return kOfxStatErrBadHandle;
    }
    return kOfxStatOK;
}

OfxStatus clipGetRegionOfDefinition(OfxImageClipHandle h, OfxTime, OfxRectD* rod) {
    Clip* c = toClip(h, "clipGetRegionOfDefinition");
    if (!c) return kOfxStatErrBadHandle;
    // Every clip and every time answer the source image's bounds.
    const OfxRectI& b = current()->source.bounds;
    *rod = OfxRectD{double(b.x1), double(b.y1), double(b.x2), double(b.y2)};
    return kOfxStatOK;
}

int abortFlag(OfxImageEffectHandle) {
    Host::State* h = current();
    if (h->abort.load()) return 1;
    const long after = h->abortAfter.load();
    // After setAbortAfter(2) the first two questions see counts 0 and 1 and answer 0; the third
    // sees 2 and answers 1, as does every later one. A negative limit skips counting, so the
    // counter does not advance.
    return after >= 0 && h->abortAsked.fetch_add(1) >= after ? 1 : 0;
}

// Rounds the size up to a multiple of 16, as aligned_alloc requires, plus 16 spare bytes: 1 byte
// asks for 32, 17 bytes for 48, and 0 still gets 16.
void* allocate(size_t n) { return std::aligned_alloc(16, (n + 15) / 16 * 16 + 16); }

// The image memory handle is the raw block itself, so lock just returns it and unlock does
// nothing.
OfxStatus imageMemoryAlloc(OfxImageEffectHandle, size_t n, OfxImageMemoryHandle* out) {
    void* p = allocate(n);
    if (!p) return kOfxStatErrMemory;
    *out = static_cast<OfxImageMemoryHandle>(p);
    return kOfxStatOK;
}
OfxStatus imageMemoryFree(OfxImageMemoryHandle h) {
    // std::free matches the aligned_alloc in allocate.
    std::free(h);
    return kOfxStatOK;
}
OfxStatus imageMemoryLock(OfxImageMemoryHandle h, void** p) {
    *p = h;
    return kOfxStatOK;
}
OfxStatus imageMemoryUnlock(OfxImageMemoryHandle) { return kOfxStatOK; }

OfxStatus memoryAlloc(void*, size_t n, void** out) {
    *out = allocate(n);
    return *out ? kOfxStatOK : kOfxStatErrMemory;
}
OfxStatus memoryFree(void* p) {
    std::free(p);
    return kOfxStatOK;
}

// Entries are positional and must stay in the order of the OfxImageEffectSuiteV1 fields.
const OfxImageEffectSuiteV1 kEffectSuite = {
    getPropertySet,   getParamSet,      clipDefine,      clipGetHandle,     clipGetPropertySet,
    clipGetImage,     clipReleaseImage, clipGetRegionOfDefinition, abortFlag, imageMemoryAlloc,
    imageMemoryFree,  imageMemoryLock,  imageMemoryUnlock,
};

const OfxMemorySuiteV1 kMemorySuite = {memoryAlloc, memoryFree};

}  // namespace

// Both tables are static, so these pointers stay valid for the whole process.
const OfxImageEffectSuiteV1* effectSuite() { return &kEffectSuite; }
const OfxMemorySuiteV1* memorySuite() { return &kMemorySuite; }

}  // namespace zvhost
