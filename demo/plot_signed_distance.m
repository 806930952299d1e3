function plot_signed_distance (file, x, y, D, titletext, centres)
  % Writes a PNG of the signed distance D on the grid (x, y), with the zero
  % contour (the shape's boundary) and the sphere centres.
  f = figure ("visible", "off", "position", [0 0 900 620]);
  draw_signed_distance (x, y, D, max (abs (D(:))), centres, 12, 2);
  title (titletext);
  save_figure (f, file, 90);
endfunction
