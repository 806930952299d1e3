## t = best_time (f, repeats)
## The best time in seconds of `repeats` calls f ().
function t = best_time (f, repeats)
  t = inf;
  for j = 1:repeats
    tic; f (); t = min (t, toc);
  endfor
endfunction
