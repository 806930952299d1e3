function d = hull_of_balls_distance (c, r, P)
  % Signed distances of the d x n points P to the convex hull of the two
  % balls (c(:, i), r(i)) in any dimension d, or of three in 3-D: the
  % support-function form
  %   max over unit u of  p.u - max_i (c_i.u + r_i),
  % the distance outside and minus the depth inside, evaluated at every
  % direction where it can peak: from each centre, on each pair's circle of
  % equal support (towards p), and the normals of the planes touching all
  % three balls (tangent_plane_normals).
  m = numel (r);
  n = columns (P);
  U = {};
  for i = 1:m
    D = P - c(:, i);
    U{end + 1} = D ./ sqrt (sum (D .^ 2, 1));
  endfor
  for i = 1:m
    for j = i + 1:m
      e = c(:, i) - c(:, j); L = norm (e); e = e / L;
      g = (r(j) - r(i)) / L;            # u.e = g on the circle
      if (abs (g) >= 1) continue; endif
      W = P - c(:, i); W = W - e * (e' * W);
      len = sqrt (sum (W .^ 2, 1));
      W = W ./ len;
      ## on the axis every direction normal to it peaks alike: take one
      [~, a] = min (abs (e)); towards = double ((1:rows (e))' == a);
      axis_normal = towards - e * (e' * towards);
      on_axis = ! (len > 1e-12 * (1 + max (abs (P), [], 1)));
      W(:, on_axis) = repmat (axis_normal / norm (axis_normal), 1, nnz (on_axis));
      U{end + 1} = g * e + sqrt (1 - g ^ 2) * W;
    endfor
  endfor
  if (m == 3)
    N = tangent_plane_normals (c, r);
    for k = 1:columns (N)
      U{end + 1} = repmat (N(:, k), 1, n);
    endfor
  endif
  d = -Inf (1, n);
  for k = 1:numel (U)
    u = U{k};
    ok = all (isfinite (u), 1);
    h = max (c' * u + r(:), [], 1);
    g = sum (P .* u, 1) - h;
    d(ok) = max (d(ok), g(ok));
  endfor
  d = d';
endfunction
