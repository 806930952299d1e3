## [best, extra] = timed_with_memory (run, repeats)
## The best time in seconds of `repeats` calls [D, IDX] = run (), and the
## extra memory in bytes: the peak resident size during the calls minus the
## resident size before them, minus the bytes of the outputs (so a host
## copy of the outputs counts).
function [best, extra] = timed_with_memory (run, repeats)
  best = Inf;
  rss = status_kib ("VmRSS:");
  reset_peak ();
  for k = 1:repeats
    clear D IDX;
    t = tic; [D, IDX] = run (); best = min (best, toc (t));
  endfor
  peak = status_kib ("VmHWM:");
  w = whos ("D", "IDX");
  extra = (peak - rss) * 1024 - sum ([w.bytes]);
endfunction

function reset_peak ()
  ## writing 5 to clear_refs resets VmHWM to the current resident size
  fid = fopen ("/proc/self/clear_refs", "w");
  if (fid >= 0), fprintf (fid, "5"); fclose (fid); endif
endfunction

function kib = status_kib (field)
  text = fileread ("/proc/self/status");
  k = strfind (text, field);
  kib = sscanf (text(k + numel (field):end), "%d", 1);
endfunction
