% hullkit: exact geometric queries and distance transforms (compiled modules)
%
% Capsules (the convex hull of two spheres)
%   capsulesnap  - Project a 3-D point onto a capsule and name the feature hit.
%   capsulegap   - Signed distances of many points to a capsule, any dimension.
%
% Slabs (the convex hull of three spheres) and triangles
%   slabfaces    - The two tangent triangles of three spheres (a slab's faces).
%   slabgap      - Signed distances of 3-D points to a slab.
%   facetsnap    - Closest point of a filled triangle and the feature it lies on.
%
% Models of spheres, capsules and slabs
%   modelsnap    - Nearest part, signed distance and closest point of many points.
%   modeljacobian - Sparse Jacobian of modelsnap's distances in the model's parameters.
%
% An example model
%   hullkit_hand        - A sphere model of a right hand, and a depth frame of it.
%   hullkit_depth_frame - A synthetic depth frame of any sphere model.
%
% Images
%   envelopescan - Exact Euclidean distance transform with nearest-feature indices.
%   envelopedist - Exact distance transforms of N-D arrays, as bwdist gives them.
%
% Overview
%   hullkit      - This list.
