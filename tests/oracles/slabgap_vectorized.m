function d = slabgap_vectorized (c, r, N, P)
  % Signed distances of the 3 x n points P to the hull of the three balls
  % (c(:, i), r(i)), written as a user would without the module: the
  % support-function form max over unit u of p.u - max_i (c_i.u + r_i),
  % evaluated at the directions where it can peak: the two tangent-plane
  % normals N (3 x 2), the direction from each centre, and each pair's
  % optimal direction on the circle where both balls support equally.
  n = columns (P);
  d = -Inf (1, n);
  function g = gap (U)  # U: 3 x n unit directions
    h = max ([c(:, 1)' * U + r(1); c(:, 2)' * U + r(2); c(:, 3)' * U + r(3)], [], 1);
    g = sum (P .* U, 1) - h;
  endfunction
  for k = 1:2
    d = max (d, gap (repmat (N(:, k), 1, n)));
  endfor
  for i = 1:3
    D = P - c(:, i);
    d = max (d, gap (D ./ sqrt (sum (D .^ 2, 1))));
  endfor
  pairs = [1 2; 2 3; 1 3];
  for k = 1:3
    i = pairs(k, 1); j = pairs(k, 2);
    L = norm (c(:, i) - c(:, j)); e = (c(:, i) - c(:, j)) / L;
    gamma = (r(j) - r(i)) / L;
    D = P - c(:, i);
    W = D - e * (e' * D);
    W = W ./ sqrt (sum (W .^ 2, 1));
    d = max (d, gap (gamma * e + sqrt (1 - gamma ^ 2) * W));
  endfor
  d = d';
endfunction
