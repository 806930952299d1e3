function d = capsulegap_vectorized (c1, c2, r1, r2, P)
  % Signed distances of the columns of P to the capsule of the balls
  % (c1, r1) and (c2, r2), written as an Octave user would without the
  % module: the same region rules, vectorised over the points.
  if (r2 > r1)
    [c1, c2, r1, r2] = deal (c2, c1, r2, r1);
  endif
  e = c2 - c1;
  ee = e' * e;
  L = sqrt (ee);
  t = (e' * (P - c1)) / ee;
  F = c1 + e * t;
  delta = r1 - r2;
  k = sqrt (ee - delta ^ 2);
  h = sqrt (sum ((P - F) .^ 2, 1));
  v = (h * delta) / k;
  c1f = sqrt (sum ((F - c1) .^ 2, 1));
  fc2 = sqrt (sum ((F - c2) .^ 2, 1));
  first = (t <= 0) | (t > 0 & t < 1 & v > c1f) | (t >= 1 & v > c1f);
  second = (t >= 1) & (fc2 > v) & ! first;
  side = ! (first | second);
  % skeleton points and local radii
  S = F - e * (v / L);
  rho = (sqrt (sum ((c2 - S) .^ 2, 1)) * delta) / L + r2;
  S(:, first) = repmat (c1, 1, nnz (first));
  rho(first) = r1;
  S(:, second) = repmat (c2, 1, nnz (second));
  rho(second) = r2;
  a = sqrt (sum ((P - S) .^ 2, 1));
  d = (a - rho)';
  on_axis = (a == 0);
  d(on_axis) = -rho(on_axis);
endfunction
