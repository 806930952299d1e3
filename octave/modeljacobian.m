function varargout = modeljacobian(varargin)
%MODELJACOBIAN Jacobian of modelsnap's distances with respect to the model.
%   J = MODELJACOBIAN(C, R, K, W, N)
%   JG = MODELJACOBIAN(C, R, K, W, N, G)
%   [H, GD] = MODELJACOBIAN(C, R, K, W, N, G, D)
%
%   For the distances D = MODELSNAP(C, R, E, T, P) of N points to a model of
%   S spheres, J is the sparse N x 4S matrix of their derivatives with
%   respect to the parameter vector [C(:); R(:)]: column 3(m-1)+1 to 3m are
%   the coordinates of the centre C(:, m), column 3S+m the radius R(m). Row
%   j holds, for each sphere K(i, j) > 0 of point j's feature,
%     J(j, 3(K(i,j)-1) + (1:3)) = -W(i, j) N(:, j)'
%     J(j, 3S + K(i, j))         = -W(i, j)
%   (see "Derivatives" in help modelsnap). So a change dx of [C(:); R(:)]
%   changes D by J * dx to first order, and a least-squares fit of the
%   model to points solves with J or with J * (d[C(:); R(:)] / dtheta) for
%   parameters theta of its own (chain rule).
%
%   With a sixth input G, a 4S x m real double matrix (such as
%   d[C(:); R(:)] / dtheta), JG is the full N x m matrix J * G, formed
%   point by point without forming J: far faster than the sparse product
%   when m is small. It equals J * G to rounding (each element sums the
%   point's entries of J times G in a fixed order; an entry J(j, c) = 0
%   takes no part, also against an Inf or NaN in G).
%
%   With a seventh input D, the N distances, H and GD are the normal
%   equations of JG: H = JG' * JG (m x m, symmetric) and GD = JG' * D
%   (m x 1), formed without forming JG, so that a Gauss-Newton step is
%   -H \ GD. They equal those products to rounding; the points are summed
%   in chunks of a fixed size, added in order, so every thread count gives
%   the same bits.
%
%   Inputs (all real double)
%     C  3xS sphere centres, R S radii (a row or a column): the model, of
%        which only the number of spheres S is used.
%     K  3xN the feature spheres, modelsnap's fifth output: whole numbers
%        from 1 to S, or 0 for none.
%     W  3xN their weights, modelsnap's sixth output.
%     N  3xN the unit normals: the direction from the skeleton point S to
%        the surface point Q (both from modelsnap), which is that of P - S,
%        and the fixed normal Q was placed along where P is its own
%        skeleton point:
%          N = (Q - S) ./ sqrt (sum ((Q - S) .^ 2, 1));
%        For a sphere of radius 0 (Q = S) take (P - S) instead.
%     G  4Sxm, optional: the chain rule to m parameters of the caller's.
%     D  N distances (a row or a column), optional: modelsnap's first output.
%
%   Outputs
%     J   Nx4S sparse double. A sphere named twice in a column of K gets
%         the sum of its weights; a feature of 0 and every entry that is
%         exactly 0 are not stored; NaN values are.
%     JG  Nxm full double, J * G.
%     H   mxm full double, (J * G)' * (J * G); GD mx1, (J * G)' * D.
%
%   Errors (identifier modeljacobian:<reason>)
%     badSphereNumber  a feature that is not 0 or a whole number 1..S.
%     wrongSize, wrongRows, notRealDouble, tooFewInputs, tooManyOutputs  a
%                      malformed call.
%
%   Threads: as modelsnap (HULLKIT_NUM_THREADS); every count gives the same
%   matrix.
%
%   Example
%     C = [0 0 0; 4 0 0]'; R = [1 0.5]; P = [2; 3; 0];
%     [d, ~, q, s, k, w] = modelsnap (C, R, [1; 2], [], P);
%     n = (q - s) / norm (q - s);
%     J = modeljacobian (C, R, k, w, n);
%     [(modelsnap (C, R + [1e-6 0], [1; 2], [], P) - d) / 1e-6, full(J(7))]
%     % -0.5945 twice: the change of D per unit of R(1), -W(1)
%
%   See also MODELSNAP, HULLKIT.
hullkit_not_built(mfilename());
end
