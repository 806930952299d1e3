function plot_signed_distance (file, x, y, D, titletext, centres)
  % Writes a PNG of the signed distance D on the grid (x, y), with the zero
  % contour (the shape's boundary) and the sphere centres.
  f = figure ("visible", "off", "position", [0 0 900 620]);
  imagesc (x, y, D);
  axis xy equal tight;
  limit = max (abs (D(:)));
  caxis ([-limit, limit]);
  colormap (signed_distance_colormap ());
  cb = colorbar ();
  ylabel (cb, "signed distance (black line: 0, the surface)");
  hold on;
  contour (x, y, D, [0 0], "k", "linewidth", 2);
  plot (centres(1, :), centres(2, :), "k+", "markersize", 12, "linewidth", 2);
  xlabel ("x"); ylabel ("y");
  title (titletext);
  save_figure (f, file, 90);
endfunction
