function hullkit ()
% hullkit: exact geometric queries and distance transforms for MATLAB and
% GNU Octave, as compiled modules (oct-files in Octave, MEX files in MATLAB).
%
% Capsules (the convex hull of two spheres)
%   capsulesnap  - project a 3-D point onto a capsule: feature hit (vertex
%                  indices), surface point, skeleton point, inside flag
%   capsulegap   - signed distances of many points to a capsule in any
%                  dimension, negative inside
%
% Slabs (the convex hull of three spheres) and triangles
%   slabfaces    - the two tangent triangles of three spheres, the flat
%                  faces of their slab, as slabgap takes them
%   slabgap      - signed distances of 3-D points to a slab
%   facetsnap    - closest point of a filled triangle to a 3-D point, with
%                  the vertex indices of the face, edge or corner it lies on
%
% Models (spheres joined by capsules and slabs)
%   modelsnap    - for many 3-D points the nearest part of a model, its
%                  signed distance, closest surface point, skeleton point
%                  and the spheres of the feature hit, with their weights
%   modeljacobian - the sparse Jacobian of modelsnap's distances with
%                  respect to the model's centres and radii
%
% An example model (plain functions, for trying the above on)
%   hullkit_hand - a sphere model of a right hand (31 parts), and a
%                  synthetic depth frame of it
%   hullkit_depth_frame - a synthetic depth frame of any sphere model
%
% Images
%   envelopescan - exact Euclidean distance transform of a 2-D image, with
%                  the linear index of the nearest feature pixel
%   envelopedist - exact Euclidean, city-block and chessboard distance
%                  transforms of N-D arrays of any class, with voxel
%                  spacing, in bwdist's conventions
%
% "help <module>" prints its syntax, inputs and outputs with their shapes,
% its conventions and an example. Build the modules with CMake (make), with
% build_hullkit inside MATLAB or Octave, or install the Octave package
% (pkg install hullkit-<version>.tar.gz, then pkg load hullkit).
%
% Threads: capsulegap, slabgap, modelsnap, modeljacobian, envelopescan and
% envelopedist split their work across threads. HULLKIT_NUM_THREADS, read at
% each call, sets their number (a whole number from 1 to 1024); unset, it is
% the number of CPUs the process may run on. Every count gives the same
% bits; a small call stays on the calling thread. In parallel workers
% (parcellfun, parfor) give each worker one thread, before the calls:
%   setenv("HULLKIT_NUM_THREADS", "1")
% otherwise W workers start W times as many threads as there are CPUs.
% In Octave, Ctrl-C ends a long call at once and leaves no output (the MEX
% interface has no way to see it: there the call runs to its end).
%
% Calling hullkit prints this list.
  help ("hullkit");
end
