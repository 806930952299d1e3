function outputs = call_outputs (name, count, args)
  % outputs = call_outputs (NAME, COUNT, ARGS)
  %   Calls the module NAME on the cell ARGS asking for COUNT outputs and
  %   returns them in a 1 x COUNT cell (a module named by its text: a
  %   handle to a MEX file held in an anonymous function's variables makes
  %   Octave crash at exit once parcellfun has run it).
  outputs = cell (1, count);
  [outputs{:}] = feval (name, args{:});
end
