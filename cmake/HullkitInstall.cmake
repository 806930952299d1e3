# Installation of the kernels' headers and libraries as a CMake package.
