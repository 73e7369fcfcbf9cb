// PoCL keeps compiled kernels under $HOME/.cache unless told otherwise, and reads where once, at
// the first OpenCL call. The tests point HOME at folders they delete after each test, so the cache
// would vanish under a later test of the same process: every test process that starts the OpenCL
// runtime shares one folder in the build tree instead.

#include <cstdlib>

namespace {

const int kPoclCacheSet = setenv("POCL_CACHE_DIR", ZV_POCL_CACHE, 0);

}  // namespace
