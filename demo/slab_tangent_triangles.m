function [F, G] = slab_tangent_triangles (C, r)
  % The two triangles tangent to the spheres (C(:,i), r(i)), i = 1..3: the
  % planes n.x = d with n.c_i + r_i = d and |n| = 1, touched at c_i + r_i n.
  % F and G are 3x3, one tangent point per column.
  e1 = C(:, 2) - C(:, 1);
  e2 = C(:, 3) - C(:, 1);
  m = cross (e1, e2);
  m = m / norm (m);
  % The in-plane part n0 of n solves n.e1 = r1 - r2 and n.e2 = r1 - r3.
  n0 = [e1'; e2'] \ [r(1) - r(2); r(1) - r(3)];
  lambda = sqrt (1 - n0' * n0);
  F = C + (n0 + lambda * m) * r(:)';
  G = C + (n0 - lambda * m) * r(:)';
endfunction
