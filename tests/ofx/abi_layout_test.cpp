// A real host reads these structures by offset: any drift breaks every host at once.
#include <ofx/abi.h>

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// These checks use fixed byte counts that match a layout with 8-byte pointers: 8-byte fields up to
// 24, the two 4-byte version numbers packed at 24 and 28, and two function pointers at 32 and 40.
static_assert(sizeof(OfxPlugin) == 48);
static_assert(offsetof(OfxPlugin, apiVersion) == 8);
static_assert(offsetof(OfxPlugin, pluginIdentifier) == 16);
static_assert(offsetof(OfxPlugin, pluginVersionMajor) == 24);
static_assert(offsetof(OfxPlugin, pluginVersionMinor) == 28);
static_assert(offsetof(OfxPlugin, setHost) == 32);
static_assert(offsetof(OfxPlugin, mainEntry) == 40);
static_assert(sizeof(OfxHost) == 16 && offsetof(OfxHost, fetchSuite) == 8);
static_assert(sizeof(OfxRectI) == 16 && sizeof(OfxRectD) == 32 && sizeof(OfxPointD) == 16);

// The suites are tables of function pointers, so their sizes and offsets are counted in pointers;
// for example, propGetDimension at 17 * kFn is the last of the property suite's 18 entries.
constexpr size_t kFn = sizeof(void*);
static_assert(sizeof(OfxPropertySuiteV1) == 18 * kFn);
static_assert(sizeof(OfxParameterSuiteV1) == 18 * kFn);
static_assert(sizeof(OfxImageEffectSuiteV1) == 13 * kFn);
static_assert(sizeof(OfxMemorySuiteV1) == 2 * kFn);
static_assert(sizeof(OfxMultiThreadSuiteV1) == 9 * kFn);
static_assert(sizeof(OfxMessageSuiteV1) == 1 * kFn && sizeof(OfxMessageSuiteV2) == 3 * kFn);
static_assert(offsetof(OfxPropertySuiteV1, propGetDimension) == 17 * kFn);
static_assert(offsetof(OfxParameterSuiteV1, paramDeleteAllKeys) == 14 * kFn);
static_assert(offsetof(OfxImageEffectSuiteV1, abort) == 8 * kFn);
static_assert(offsetof(OfxMultiThreadSuiteV1, mutexUnLock) == 7 * kFn);

// A host compares returned statuses by number, so each named code must equal the value hosts
// expect, including the separate range that starts at 1000.
TEST(OfxAbi, StatusCodesHaveTheStandardValues) {
    const std::pair<int, int> codes[] = {
        {kOfxStatOK, 0},           {kOfxStatFailed, 1},           {kOfxStatErrFatal, 2},
        {kOfxStatErrUnknown, 3},   {kOfxStatErrMissingHostFeature, 4}, {kOfxStatErrUnsupported, 5},
        {kOfxStatErrExists, 6},    {kOfxStatErrFormat, 7},        {kOfxStatErrMemory, 8},
        {kOfxStatErrBadHandle, 9}, {kOfxStatErrBadIndex, 10},     {kOfxStatErrValue, 11},
        {kOfxStatReplyYes, 12},    {kOfxStatReplyNo, 13},         {kOfxStatReplyDefault, 14},
        {kOfxStatErrImageFormat, 1000}, {kOfxStatGPUOutOfMemory, 1001}, {kOfxStatGPURenderFailed, 1002},
    };
    // EXPECT_EQ rather than ASSERT_EQ, so every wrong code is reported in one run, not just the
    // first.
    for (const auto& [code, value] : codes) EXPECT_EQ(code, value);
}

}  // namespace
