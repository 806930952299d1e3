function [centres, radii, f, g] = sample_slab ()
  % Three spheres and their two tangent triangles: the planes n·x = e with
  % n·c_i + r_i = e, |n| = 1, touched at c_i + r_i n.
  centres = [0 0 0; 4 0 0; 1 3 0]'; radii = [1.5 1 0.75];
  a = centres(:, 2) - centres(:, 1); b = centres(:, 3) - centres(:, 1);
  xy = [a'; b'] \ [radii(1) - radii(2); radii(1) - radii(3)];
  m = cross (a, b); m = m / norm (m);
  f = centres + (xy + sqrt (1 - xy' * xy) * m) * radii;
  g = centres + (xy - sqrt (1 - xy' * xy) * m) * radii;
end
