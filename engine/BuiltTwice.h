// Includes the header named by GREEL_BUILT_TWICE twice: in namespace `baseline` as plain x86-64
// code and in namespace `wide` under an AVX2 target, GREEL_WIDE telling the header which. Each user
// includes this once, for its own header (hence no include guard); the run-time choice between
// the two is the user's. Clang, which only the fuzzing build uses, will not take GCC's target
// pragma over the shared lane helpers: there `wide` is the plain copy.
namespace baseline
{
#define GREEL_WIDE 0
#include GREEL_BUILT_TWICE
#undef GREEL_WIDE
}

#if defined(__clang__)
namespace wide = baseline;
#else
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide
{
#define GREEL_WIDE 1
#include GREEL_BUILT_TWICE
#undef GREEL_WIDE
}
#pragma GCC pop_options
#endif
