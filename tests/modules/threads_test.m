## The modules that split their work across threads give the same bits for
## every thread count: HULLKIT_NUM_THREADS = 1, 2, 3, 7 and unset (every CPU
## of the process), on odd and tiny sizes and on sizes of many chunks.

%!function same_bits_for_every_count (what, f)
%!  ## f returns its outputs in a cell; each is compared bit for bit
%!  ## (signed zeros and NaN payloads included) with one thread's.
%!  old = getenv ("HULLKIT_NUM_THREADS");
%!  unwind_protect
%!    setenv ("HULLKIT_NUM_THREADS", "1");
%!    want = f ();
%!    for count = {"2", "3", "7", ""}
%!      if (isempty (count{1}))
%!        unsetenv ("HULLKIT_NUM_THREADS");
%!      else
%!        setenv ("HULLKIT_NUM_THREADS", count{1});
%!      endif
%!      got = f ();
%!      for k = 1:numel (want)
%!        same = isequal (size (got{k}), size (want{k})) ...
%!               && strcmp (class (got{k}), class (want{k})) && isequal (typecast (got{k}(:), "uint8"), typecast (want{k}(:), "uint8"));
%!        if (! same)
%!          error ("threads_test:differ", "%s, output %d: %s threads differ from one", what, k, ...
%!                 ifelse_text (count{1}));
%!        endif
%!      endfor
%!    endfor
%!  unwind_protect_cleanup
%!    if (isempty (old)), unsetenv ("HULLKIT_NUM_THREADS"); else, setenv ("HULLKIT_NUM_THREADS", old); endif
%!  end_unwind_protect
%!endfunction

%!function t = ifelse_text (count)
%!  if (isempty (count)), t = "all"; else, t = count; endif
%!endfunction

%!function P = points_with_edges (d, n)
%!  ## random points with a few on the axis, at a centre, NaN and Inf, and
%!  ## of extreme magnitudes (a result must not depend on the other points
%!  ## of its chunk, such as a scale chosen from them)
%!  P = 6 * rand (d, n) - 3;
%!  if (n >= 8)
%!    P(:, 1) = 0; P(:, 2) = NaN; P(1, 3) = Inf; P(:, 4) = [2; zeros(d - 1, 1)];
%!    P(:, 5) = 1e200 * P(:, 5); P(:, 6) = 1e-200 * P(:, 6);
%!    P(:, end) = -0;
%!  endif
%!endfunction

%!test # every module of the table of calls that shares its work among threads, on its sized calls
%! addpath (fullfile (fileparts (which ("run_module_test")), "..", "calls"));
%! rand ("seed", 20); randn ("seed", 20);
%! threaded = 0;
%! for name = built_modules (fileparts (which ("capsulegap")))
%!   entry = module_calls (name{1});
%!   if (isempty (entry.sized)), continue; endif
%!   threaded += 1;
%!   for n = [0 1 7 4095 4096 4097 65537]
%!     for form = entry.forms
%!       args = [entry.sized(n), form{1}];
%!       same_bits_for_every_count (sprintf ("%s, sized call of %d, form %d", name{1}, n, ...
%!                                           numel (form{1})), ...
%!         @() call_outputs (name{1}, entry.valid{1, 1}, args));
%!     endfor
%!   endfor
%! endfor
%! assert (threaded > 0);

%!test # capsulegap: tiny, odd and many-chunk point counts, in 2, 3 and 5 dimensions
%! rand ("seed", 21);
%! for d = [2 3 5]
%!   c1 = zeros (d, 1); c2 = [4; 1; zeros(d - 2, 1)];
%!   for n = [0 1 2 3 7 613 614 615 1023 1024 1025 1535 1537 4096 12289 100003]
%!     P = points_with_edges (d, n);
%!     same_bits_for_every_count (sprintf ("capsulegap d=%d n=%d", d, n), ...
%!                                @() {capsulegap(c1, c2, 2, 1, P)});
%!   endfor
%! endfor

%!test # slabgap: tiny, odd and many-chunk point counts
%! rand ("seed", 22);
%! addpath (fullfile (fileparts (which ("run_module_test")), "..", "calls"));
%! [c, r, tf, tg] = sample_slab ();
%! for n = [0 1 2 3 7 511 512 513 2048 8191 100003]
%!   P = points_with_edges (3, n);
%!   same_bits_for_every_count (sprintf ("slabgap n=%d", n), ...
%!     @() {slabgap(c(:, 1), c(:, 2), c(:, 3), r(1), r(2), r(3), tf(:, 1), tf(:, 2), tf(:, 3), ...
%!                  tg(:, 1), tg(:, 2), tg(:, 3), P)});
%! endfor

%!test # envelopescan: tiny, single-line, odd and many-chunk images; with and without indices
%! ## (1025 x 513: outputs of two large pages, placed on large pages for one
%! ## and two threads in the oct build and as the heap gives them for more)
%! rand ("seed", 23);
%! shapes = [0 0; 0 5; 5 0; 1 1; 1 7; 7 1; 3 5; 9 17; 257 301; 2049 77; 77 2049; 1 70001; 70001 1; 1025 513];
%! for s = shapes'
%!   for density = [0 0.01 0.5]
%!     image = double (rand (s(1), s(2)) < density);
%!     if (numel (image) > 2 && density > 0), image(2) = NaN; endif
%!     what = sprintf ("envelopescan %dx%d density %g", s(1), s(2), density);
%!     same_bits_for_every_count (what, @() nthargout (1:2, @envelopescan, image));
%!     same_bits_for_every_count ([what " (distances only)"], @() {envelopescan(image)});
%!   endfor
%! endfor

%!test # envelopedist: volumes and images of tiny to many-chunk sizes, every method, with and without indices
%! rand ("seed", 25);
%! shapes = {[0 4 3], [1 1 1], [1 9 1], [3 5 2], [257 3 40], [40 129 33], [2049 77], [1 40001], ...
%!           [64 1 300], [5 4 3 2 40]};
%! for s = 1:numel (shapes)
%!   for density = [0 0.01 0.5]
%!     bw = rand (shapes{s}) < density;
%!     for method = {"euclidean", "cityblock", "chessboard"}
%!       what = sprintf ("envelopedist %s density %g %s", mat2str (shapes{s}), density, method{1});
%!       same_bits_for_every_count (what, @() nthargout (1:2, @envelopedist, bw, method{1}));
%!     endfor
%!     same_bits_for_every_count ("envelopedist spacing", ...
%!       @() nthargout (1:2, @envelopedist, bw, "euclidean", 0.5 + (1:ndims (bw)) / 7));
%!     same_bits_for_every_count ("envelopedist distances only", @() {envelopedist(bw)});
%!   endfor
%! endfor

%!test # modelsnap: tiny, odd and many-chunk point counts, each output; the hand fixture
%! addpath (fullfile (fileparts (which ("run_module_test")), "..", "fixtures"));
%! [C, R, E, T] = hand_model (4);
%! rand ("seed", 24); randn ("seed", 24);
%! frame = depth_frame (C, R, E, T, 80);
%! for n = [0 1 2 3 7 255 256 257 1023 20011]
%!   P = [frame(:, sort (randi (columns (frame), 1, n))) + 0.05 * randn(3, n)];
%!   if (n >= 8)
%!     P(:, 1) = C(:, 1); P(:, 2) = NaN; P(1, 3) = Inf; P(:, 4) = (C(:, E(1, 1)) + C(:, E(2, 1))) / 2;
%!     P(:, 5:7) = 40 * randn (3, 3);
%!   endif
%!   same_bits_for_every_count (sprintf ("modelsnap n=%d", n), ...
%!                              @() nthargout (1:6, @modelsnap, C, R, E, T, P));
%!   same_bits_for_every_count (sprintf ("modelsnap n=%d (distances only)", n), ...
%!                              @() {modelsnap(C, R, E, T, P)});
%! endfor

%!test # modeljacobian: point counts around and across its blocks; few and many spheres
%! rand ("seed", 25); randn ("seed", 25);
%! for case_ = [0 6; 1 6; 4095 6; 4096 6; 4097 6; 30011 26; 70001 300; 20000 50000]'
%!   [n, S] = num2cell (case_){:};
%!   k = randi ([0 S], 3, n); w = rand (3, n); w(rand (3, n) < 0.05) = 0;
%!   normals = randn (3, n);
%!   same_bits_for_every_count (sprintf ("modeljacobian n=%d S=%d", n, S), ...
%!     @() nthargout (1:3, @find, modeljacobian (zeros (3, S), zeros (1, S), k, w, normals)));
%!   G = randn (4 * S, 7); d = randn (n, 1);
%!   same_bits_for_every_count (sprintf ("modeljacobian n=%d S=%d, chained", n, S), ...
%!     @() {modeljacobian(zeros (3, S), zeros (1, S), k, w, normals, G)});
%!   same_bits_for_every_count (sprintf ("modeljacobian n=%d S=%d, normal equations", n, S), ...
%!     @() nthargout (1:2, @modeljacobian, zeros (3, S), zeros (1, S), k, w, normals, G, d));
%! endfor
