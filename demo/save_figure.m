function save_figure (f, file, dpi)
  % Writes figure f as a PNG of dpi dots per inch and closes it. gnuplot's
  % own cairo terminal draws the PNG, so no Ghostscript is needed (Octave's
  % plain -dpng goes through an EPS file and Ghostscript); print's notice
  % that Ghostscript is missing is silenced for this call only.
  state = warning ("off", "print:nogs");
  print (f, "-dpngcairo", sprintf ("-r%d", dpi), file);
  warning (state);
  close (f);
endfunction
