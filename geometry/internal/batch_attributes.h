#pragma once
// The two attributes of the branch-free batch loops, defined once.
//
// HULLKIT_INLINE: a helper of a batch loop is always inlined, so that the
// vectoriser sees one loop body with no calls in it.
//
// HULLKIT_BATCH_CLONES: on x86-64 with GCC the loop is compiled twice, for
// AVX2 and for the baseline instruction set, and the loader picks the one
// the processor runs. Both clones do the same IEEE operations in the same
// order (-ffp-contract=off: no fused multiply-add), so they give the same
// bits. HULLKIT_NO_TARGET_CLONES (the portable build) keeps the baseline
// only, so that an AVX2 machine can test the path other machines take.

#if defined(__GNUC__)
#define HULLKIT_INLINE inline __attribute__((always_inline))
#else
#define HULLKIT_INLINE inline
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(HULLKIT_NO_TARGET_CLONES)
#define HULLKIT_BATCH_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define HULLKIT_BATCH_CLONES
#endif
