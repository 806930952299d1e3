function file = demo_triangle (out_dir)
  % facetsnap's closest feature over the plane z = 0.5 above a triangle.
  A = [0; 0; 0]; B = [3; 0; 0]; C = [1; 2.5; 0];
  x = linspace (-1.5, 4.5, 181); y = linspace (-1.5, 4, 166);
  feature = zeros (numel (y), numel (x));
  % feature codes: 1 face, 2-4 edges AB, AC, BC, 5-7 corners A, B, C
  names = {"face", "edge AB", "edge AC", "edge BC", "corner A", "corner B", "corner C"};
  codes = containers.Map ({"1 2 3", "1 2", "1 3", "2 3", "1", "2", "3"}, 1:7);
  for i = 1:numel (y)
    for j = 1:numel (x)
      [~, k] = facetsnap (A, B, C, [x(j); y(i); 0.5], 1, 2, 3);
      feature(i, j) = codes(strtrim (sprintf ("%d ", k)));
    endfor
  endfor
  colours = [0.80 0.80 0.80; 0.95 0.55 0.35; 0.40 0.70 0.40; 0.35 0.55 0.90;
             0.75 0.20 0.20; 0.15 0.50 0.15; 0.15 0.25 0.70];
  f = figure ("visible", "off", "position", [0 0 900 700]);
  image (x, y, feature);
  colormap (colours);
  axis xy equal tight;
  hold on;
  T = [A, B, C, A];
  plot (T(1, :), T(2, :), "k-", "linewidth", 2);
  % the corners by name, outside the triangle
  middle = (A + B + C) / 3;
  for corner = {{A, "A"}, {B, "B"}, {C, "C"}}
    [at, name] = corner{1}{:};
    place = at + 0.25 * (at - middle) / norm (at - middle);
    text (place(1), place(2), name, "fontsize", 14, "fontweight", "bold", ...
          "horizontalalignment", "center");
  endfor
  queries = [2.5 3.2 0.5; -1 -1 0.5; 1.2 1 0.5; 3.8 1.5 0.5; 0.5 3.5 0.5; 1.5 -1.2 0.5]';
  for j = 1:columns (queries)
    q = facetsnap (A, B, C, queries(:, j), 1, 2, 3);
    plot ([queries(1, j), q(1)], [queries(2, j), q(2)], "k-", "linewidth", 1.5);
    plot (queries(1, j), queries(2, j), "ko", "markerfacecolor", "w", "markersize", 7);
    plot (q(1), q(2), "k.", "markersize", 18);
  endfor
  caxis ([0.5 7.5]);
  cb = colorbar ();
  set (cb, "ytick", 1:7, "yticklabel", names);
  xlabel ("x"); ylabel ("y");
  title ("facetsnap: closest feature for points 0.5 above the triangle ABC (o: query, dot: closest point)");
  file = fullfile (out_dir, "facetsnap.png");
  save_figure (f, file, 90);
endfunction
