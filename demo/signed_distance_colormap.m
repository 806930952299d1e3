function map = signed_distance_colormap (n)
  % Blue inside, white on the boundary, red outside.
  if (nargin < 1)
    n = 256;
  endif
  h = floor (n / 2);
  t = linspace (0, 1, h)';
  inside = [t, t, ones(h, 1)] .* [0.85 0.9 1] + [0.05 0.15 0.0] .* (1 - t);
  outside = [ones(h, 1), 1 - t, 1 - t] .* [1 0.95 0.95] + [0 0.05 0.05] .* t;
  map = [inside; outside];
endfunction
