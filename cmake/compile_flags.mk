# The compiler flags of every hullkit build, kept in this one file: CMake
# (cmake/HullkitFlags.cmake), the Octave package (package/src/Makefile
# includes it) and build_hullkit.m all read it. Plain "NAME = value" lines;
# a line starting with '#' is a comment. GCC and Clang syntax.

# The C++ standard every file is compiled with (the number after -std=c++).
HULLKIT_CXX_STANDARD = 17

# Flags every file is compiled with because results depend on them: without
# -ffp-contract=off the compiler may fuse a*b+c into one operation with one
# rounding, and results would then change with the compiler and the machine.
HULLKIT_RESULT_FLAGS = -ffp-contract=off

# The batch loops, written for the vectoriser, and the flags they get on top
# of the others. Neither math flag changes a value: -fno-math-errno lets the
# loops use vector square roots (errno is never read), -fno-trapping-math
# lets them select between computed values (no floating-point trap is ever
# enabled). Paths from the top of the source tree.
HULLKIT_BATCH_SOURCES = geometry/capsule_distance_batch.cpp geometry/slab_distance_batch.cpp geometry/model_packet.cpp geometry/projection_batch.cpp geometry/packet_answers.cpp imaging/distance_transform.cpp imaging/rows_first_pass.cpp
HULLKIT_BATCH_FLAGS = -O3 -fopenmp-simd -fno-math-errno -fno-trapping-math
