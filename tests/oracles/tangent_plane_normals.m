function [N, n0, m] = tangent_plane_normals (c, r)
  % The unit normals N (3 x 2) of the two planes touching the three balls
  % (c(:, i), r(i)) with all of them on one side, n with n.c_i + r_i equal
  % for i = 1, 2, 3, solved independently of the modules: n = n0 +- lambda m,
  % n0 in the centres' plane from its Gram matrix, m the plane's unit normal,
  % lambda = sqrt (1 - n0.n0). N is empty when there are no two (n0.n0 >= 1).
  a = c(:, 1) - c(:, 2); b = c(:, 1) - c(:, 3);
  n0 = [a b] * ([a b]' * [a b] \ [r(2) - r(1); r(3) - r(1)]);
  m = cross (a, b) / norm (cross (a, b));
  if (n0' * n0 < 1)
    lambda = sqrt (1 - n0' * n0);
    N = [n0 + lambda * m, n0 - lambda * m];
  else
    N = zeros (3, 0);
  endif
endfunction
