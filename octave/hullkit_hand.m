function [C, R, E, T, P] = hullkit_hand (pixels, noise, copies)
%HULLKIT_HAND An example sphere model of a right hand, and a depth frame of it.
%   [C, R, E, T] = HULLKIT_HAND ()
%   [C, R, E, T, P] = HULLKIT_HAND ()
%   [C, R, E, T, P] = HULLKIT_HAND (PIXELS, NOISE)
%   [C, R, E, T, P] = HULLKIT_HAND (PIXELS, NOISE, COPIES)
%
%   A model to try MODELSNAP, its derivatives (MODELJACOBIAN) and model
%   fitting on: the sphere model of a right hand in centimetres, palm in the
%   plane z = 0 facing +z, fingers along +y. A palm of 4 x 3 spheres joined
%   by 12 slabs; four fingers of three capsules each, rising from the palm's
%   far row and curling towards the palm; a thumb of three capsules; two
%   wrist slabs and a forearm of two capsules: 31 parts over 30 spheres. C
%   holds the centres (3 x S), R the radii (1 x S), E the capsules (2 x M)
%   and T the slabs (3 x K), as MODELSNAP takes them.
%
%   P, when asked for, is a synthetic depth frame of the model seen from
%   above (+z), 3 x N points: HULLKIT_DEPTH_FRAME (C, R, E, T, PIXELS, NOISE)
%   with PIXELS = 100 and NOISE = 0.05 (cm) by default; [] takes the
%   default. It needs the compiled modules on the path.
%
%   COPIES (default 1) places that many hands side by side in a grid, each
%   slightly turned: a larger model of 31 COPIES parts.
%
%   Example
%     [C, R, E, T, P] = hullkit_hand (60, 0);
%     d = modelsnap (C, R, E, T, P);
%     max (abs (d))     % the frame's points lie on the model: about 1e-15
%
%   See also HULLKIT_DEPTH_FRAME, MODELSNAP, MODELJACOBIAN.
  if (nargin < 1 || isempty (pixels))
    pixels = 100;
  end
  if (nargin < 2 || isempty (noise))
    noise = 0.05;
  end
  if (nargin < 3 || isempty (copies))
    copies = 1;
  end
  [C, R, E, T] = one_hand ();
  if (copies ~= 1)
    side = ceil (sqrt (copies));
    S = size (C, 2);
    Ck = cell (1, copies); Rk = Ck; Ek = Ck; Tk = Ck;
    for h = 1:copies
      [i, j] = ind2sub ([side side], h);
      a = 0.3 * sin (1.7 * h);  % a little turn about z
      turn = [cos(a) -sin(a) 0; sin(a) cos(a) 0; 0 0 1];
      Ck{h} = turn * C + [14 * i; 16 * j; 2 * sin(h)];
      Rk{h} = R; Ek{h} = E + (h - 1) * S; Tk{h} = T + (h - 1) * S;
    end
    C = [Ck{:}]; R = [Rk{:}]; E = [Ek{:}]; T = [Tk{:}];
  end
  if (nargout > 4)
    P = hullkit_depth_frame (C, R, E, T, pixels, noise);
  end
end

function [C, R, E, T] = one_hand ()
  % palm: columns x = -3, -1, 1, 3 (little finger to index), rows y = 0, 3, 6
  [X, Y] = ndgrid ([-3 -1 1 3], [0 3 6]);
  C = [X(:)'; Y(:)'; zeros(1, 12)];
  R = [1.1 1.2 1.2 1.1, 1.15 1.25 1.25 1.15, 1.0 1.05 1.05 1.0];
  T = [];
  for j = 0:1
    for i = 1:3
      a = 4 * j + i; b = a + 1; c = a + 4; d = c + 1;
      T = [T, [a; b; c], [b; d; c]];
    end
  end
  E = [];
  % fingers from the far row (spheres 9..12), three segments each, curling
  lengths = [2.4 2.0 1.6; 2.9 2.3 1.8; 3.1 2.5 1.9; 2.7 2.2 1.7];  % little .. index
  radii = [0.85 0.75 0.65; 0.95 0.85 0.7; 0.95 0.85 0.72; 0.9 0.8 0.68];
  for f = 1:4
    base = 8 + f;
    p = C(:, base); angle = 0.15 * f;
    previous = base;
    for k = 1:3
      angle = angle + 0.35;
      p = p + lengths(f, k) * [0; cos(angle); -sin(angle) * 0.8] + [0.15 * (f - 2.5); 0; 0];
      C(:, end + 1) = p; R(end + 1) = radii(f, k);
      E(:, end + 1) = [previous; size(C, 2)];
      previous = size (C, 2);
    end
  end
  % thumb from the near index-side sphere (4), away from the palm
  p = C(:, 4); previous = 4;
  steps = [2.2 0.9 -0.4; 1.8 1.3 -0.6; 1.4 1.2 -0.5];
  radii = [1.0 0.85 0.75];
  for k = 1:3
    p = p + steps(k, :)';
    C(:, end + 1) = p; R(end + 1) = radii(k);
    E(:, end + 1) = [previous; size(C, 2)];
    previous = size (C, 2);
  end
  % wrist: two spheres below the near row, one slab with the palm's middle
  C(:, end + 1) = [-1.5; -3; 0]; R(end + 1) = 1.3;
  C(:, end + 1) = [1.5; -3; 0]; R(end + 1) = 1.3;
  S = size (C, 2);
  T = [T, [S - 1; S; 2], [S; 3; 2]];
  % forearm: one sphere further down, a capsule from each wrist sphere
  C(:, end + 1) = [0; -13; -0.5]; R(end + 1) = 2.0;
  E = [E, [S - 1; S + 1], [S; S + 1]];
end
