function [C, R, E, T] = random_sphere_model (layout, equal_radii)
  % A random model of spheres: a "chain" (a random walk, capsules between
  % neighbours, slabs on some triples), a "fan" (a hub and a ring, slabs
  % between the hub and neighbouring ring spheres) or a "mesh" (a bumpy
  % grid, two slabs per cell, capsules along one border). Radii all equal,
  % or spread over two orders of magnitude. Capsules with one sphere inside
  % the other and slabs without two tangent planes are left out.
  switch (layout)
    case "chain"
      S = 16;
      C = cumsum ([zeros(3, 1), [1 + 0.3 * randn(1, S - 1); randn(2, S - 1) .* [1; 0.5]]], 2);
      E = [1:S - 1; 2:S];
      T = [1:3:S - 2; 2:3:S - 1; 3:3:S];
    case "fan"
      ring = 10; angle = 2 * pi * (0:ring - 1) / ring; reach = 2 + rand (1, ring);
      C = [zeros(3, 1), [reach .* cos(angle); reach .* sin(angle); 0.6 * randn(1, ring)]];
      E = [ones(1, ring); 2:ring + 1];
      T = [ones(1, ring); 2:ring + 1; [3:ring + 1, 2]];
    otherwise  # mesh
      side = 5; [I, J] = ndgrid (0:side - 1);
      C = [I(:)'; J(:)'; zeros(1, side ^ 2)] + [0.2; 0.2; 0.4] .* randn (3, side ^ 2);
      a = find (I(:) < side - 1 & J(:) < side - 1)';
      b = a + 1; c = a + side; d = c + 1;
      T = [a, b; b, d; c, c];
      E = [1:side - 1; 2:side];
  endswitch
  S = columns (C);
  if (equal_radii)
    R = 0.4 * ones (1, S);
  else
    R = 0.02 * 60 .^ rand (1, S);
  endif
  keep = sqrt (sum ((C(:, E(1, :)) - C(:, E(2, :))) .^ 2, 1)) > abs (R(E(1, :)) - R(E(2, :)));
  E = E(:, keep);
  keep = true (1, columns (T));
  for j = 1:columns (T)
    t = T(:, j);
    try
      slabfaces (C(:, t(1)), C(:, t(2)), C(:, t(3)), R(t(1)), R(t(2)), R(t(3)));
    catch
      keep(j) = false;
    end_try_catch
  endfor
  T = T(:, keep);
endfunction
