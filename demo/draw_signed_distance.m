function draw_signed_distance (x, y, D, limit, centres, marker_size, line_width)
  % Draws the signed distance D on the grid (x, y) into the current figure,
  % coloured from -limit (inside) to +limit, with the zero contour (the
  % shape's boundary) and the given centres as crosses (the caller's title
  % says which); holds the axes for
  % what the caller draws on top.
  imagesc (x, y, D);
  axis xy equal tight;
  caxis ([-limit, limit]);
  colormap (signed_distance_colormap ());
  cb = colorbar ();
  ylabel (cb, "signed distance (black line: 0, the surface)");
  hold on;
  contour (x, y, D, [0 0], "k", "linewidth", 2);
  plot (centres(1, :), centres(2, :), "k+", "markersize", marker_size, "linewidth", line_width);
  xlabel ("x"); ylabel ("y");
endfunction
