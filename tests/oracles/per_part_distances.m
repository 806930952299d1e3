function D = per_part_distances (C, R, E, T, P)
  % D(i, j): the signed distance of point P(:, i) to part j of the model,
  % from the single-part modules: capsulegap for the capsules (columns of
  % E), slabgap with the triangles of slabfaces for the slabs (columns of T).
  D = zeros (columns (P), columns (E) + columns (T));
  for j = 1:columns (E)
    a = E(1, j); b = E(2, j);
    D(:, j) = capsulegap (C(:, a), C(:, b), R(a), R(b), P);
  endfor
  for j = 1:columns (T)
    t = T(:, j);
    [F, G] = slabfaces (C(:, t(1)), C(:, t(2)), C(:, t(3)), R(t(1)), R(t(2)), R(t(3)));
    D(:, columns (E) + j) = slabgap (C(:, t(1)), C(:, t(2)), C(:, t(3)), R(t(1)), R(t(2)), ...
                                     R(t(3)), F(:, 1), F(:, 2), F(:, 3), G(:, 1), G(:, 2), ...
                                     G(:, 3), P);
  endfor
endfunction
