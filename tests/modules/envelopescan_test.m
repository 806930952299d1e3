## Tests of the envelopescan module through the host.

%!function [d, idx] = brute_force (image)
%!  ## every pixel against every feature pixel; the first feature in linear
%!  ## order wins a tie; without features, the documented corner fallback
%!  [m, n] = size (image);
%!  f = find (! (0.5 > image(:))) - 1;
%!  [r, c] = ndgrid (0:m-1, 0:n-1);
%!  if (isempty (f))
%!    d = repmat (sqrt (realmax), m, n);
%!    idx = (r > 0) * (m - 1) + m * (c > 0) * (n - 1);
%!    return;
%!  endif
%!  sq = (r(:) - mod (f, m)') .^ 2 + (c(:) - floor (f / m)') .^ 2;
%!  [best, k] = min (sq, [], 2);   # min takes the first of equal values
%!  d = reshape (sqrt (best), m, n);
%!  idx = reshape (f(k), m, n);
%!endfunction

%!test # random small images, features from one pixel to almost all, NaN and Inf pixels
%! rand ("seed", 4); randn ("seed", 4);
%! values = [1, 0.5, Inf, NaN, 0, 0.5 - eps(0.5)/2, -Inf, -2];
%! for trial = 1:400
%!   m = randi (12); n = randi (12);
%!   if (mod (trial, 7) == 0), m = 1; endif
%!   if (mod (trial, 7) == 1), n = 1; endif
%!   density = [0.02 0.1 0.5 0.9 1](mod (trial, 5) + 1);
%!   image = values(4 + randi (4, m, n));
%!   feature = rand (m, n) < density;
%!   image(feature) = values(randi (4, nnz (feature), 1));
%!   [d, idx] = envelopescan (image);
%!   [d0, idx0] = brute_force (image);
%!   assert (d, d0);
%!   assert (idx, idx0);
%!   assert (envelopescan (image), d0);
%! endfor

%!test # a 300 x 200 image with few feature columns, against brute force
%! image = zeros (300, 200);
%! image(1:37:end, [5 90 91 200]) = 1;
%! [d, idx] = envelopescan (image);
%! [d0, idx0] = brute_force (image);
%! assert (d, d0);
%! assert (idx, idx0);

%!test # 0.5 is a feature, the double just below is not; indices are 0-based
%! [d, idx] = envelopescan ([0.5, 0.5 - eps(0.5)/2, 0]);
%! assert (d, [0 1 2]);
%! assert (idx, [0 0 0]);
%! [d, idx] = envelopescan ([0 0; 0 1]);
%! assert (idx, [3 3; 3 3]);
%! assert (d, [sqrt(2) 1; 1 0]);

%!test # ties go to the smaller linear index, along a row and along a column
%! [d, idx] = envelopescan ([1 0 1]);
%! assert ([d(2), idx(2)], [1 0]);
%! [d, idx] = envelopescan ([1; 0; 1]);
%! assert ([d(2), idx(2)], [1 0]);

%!test # outputs of a megabyte and more: the values, and neither an array
%! ## made before nor an earlier result changes
%! image = zeros (600, 400);
%! image([7 130000 239999]) = 1;
%! [d0, idx0] = brute_force (image);
%! before = zeros (600, 400);
%! [d, idx] = envelopescan (image);
%! assert (d, d0);
%! assert (idx, idx0);
%! assert (envelopescan (image), d0);
%! other = envelopescan (1 - image);
%! assert (d, d0);
%! assert (idx, idx0);
%! assert (before, zeros (600, 400));
%! assert (other(1), 0);

%!test # no feature pixel: root of realmax and the corner indices
%! [d, idx] = envelopescan (zeros (3, 4));
%! assert (d, repmat (1.3407807929942596e154, 3, 4));
%! assert (idx, [0 9 9 9; 2 11 11 11; 2 11 11 11]);
%! [d, idx] = envelopescan (-Inf);
%! assert ([d, idx], [1.3407807929942596e154, 0]);
%! [d, idx] = envelopescan (7);
%! assert ([d, idx], [0 0]);

%!test # empty images give empty outputs of their size
%! for sz = {[0 0], [0 5], [4 0]}
%!   [d, idx] = envelopescan (zeros (sz{1}));
%!   assert (size (d), sz{1});
%!   assert (size (idx), sz{1});
%!   assert (class (d), "double");
%! endfor

%!test # a line longer than 46341 pixels: squares beyond 32 bits
%! image = zeros (1, 60000); image(end) = 1;
%! [d, idx] = envelopescan (image);
%! assert ([d(1), idx(1)], [59999 59999]);
%! [d, idx] = envelopescan (image');
%! assert ([d(1), idx(1)], [59999 59999]);

%!test # output counts 0 and 1 give the distances only
%! envelopescan ([0 1]);
%! assert (ans, [1 0]);
%! d = envelopescan ([0 1]);
%! assert (d, [1 0]);

## More than two outputs are refused before any work, as by the other modules.
%!error <^envelopescan: returns at most 2 outputs, 3 requested$> [a, b, c] = envelopescan ([0 1]);
%!error id=envelopescan:tooManyOutputs [a, b, c, d] = envelopescan ({1});

## The argument checks, by their text as the host shows it: established texts
## that scripts match, word for word.
%!error <^envelopescan: This function requires 1 arguments$> envelopescan ()
%!error <^envelopescan: This function requires 1 arguments$> envelopescan (1, 2)
%!error <^envelopescan: varargin\{0\} must be a numeric image$> envelopescan ({1})
%!error <^envelopescan: varargin\{0\} must be a numeric image$> envelopescan (@sin)
%!error <^envelopescan: varargin\{0\} must be a numeric image$> envelopescan ("ab")
%!error <^envelopescan: varargin\{0\} must be a numeric image$> envelopescan (true (2))
%!error <^envelopescan: varargin\{0\} must be a numeric image$> envelopescan (struct ("a", 1))
%!error <^envelopescan: varargin\{0\} must be an image$> envelopescan (zeros (2, 2, 2))
%!error <^envelopescan: varargin\{0\} must be an image$> envelopescan (int8 (zeros (2, 2, 2)))
%!error <^envelopescan: varargin\{0\} must be a _double_ image$> envelopescan (single (1))
%!error <^envelopescan: varargin\{0\} must be a _double_ image$> envelopescan (uint8 ([0 1]))
%!error <^envelopescan: varargin\{0\} must be a full image$> envelopescan (sparse ([0 1]))
%!error <^envelopescan: varargin\{0\} must be a real image$> envelopescan ([1+2i 0])

%!test # the identifiers say which check refused
%! ids = {};
%! args = {{}, {{1}}, {zeros(2, 2, 2)}, {single(1)}, {sparse(1)}, {1i}};
%! for k = 1:numel (args)
%!   try
%!     envelopescan (args{k}{:});
%!   catch err
%!     ids{end+1} = err.identifier;
%!   end_try_catch
%! endfor
%! assert (ids, {"envelopescan:wrongInputCount", "envelopescan:notNumeric", ...
%!               "envelopescan:notImage", "envelopescan:notDouble", ...
%!               "envelopescan:notFull", "envelopescan:notReal"});
