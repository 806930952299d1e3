function d = output_digest (outputs)
  % d = output_digest (OUTPUTS)
  %   The MD5 digest of the cell OUTPUTS as bits: each array's class, size,
  %   sparsity and every bit of its elements (signed zeros and NaN payloads
  %   included; a sparse array by its nonzeros). Two cells of the same
  %   digest hold the same bits; a digest crosses between processes at the
  %   cost of 32 characters, however large the outputs.
  parts = {};
  for k = 1:numel (outputs)
    x = outputs{k};
    parts{end + 1} = uint8 (sprintf ("%s %s %d %d;", class (x), mat2str (size (x)), issparse (x), ...
                                     isreal (x)));
    if (issparse (x))
      [i, j, v] = find (x);
      x = {i, j, v};
    else
      x = {x};
    end
    for y = x
      v = y{1}(:);
      if (islogical (v) || ischar (v))
        v = uint8 (v);
      end
      parts{end + 1} = typecast (real (v), "uint8")(:)';
      if (! isreal (v))
        parts{end + 1} = typecast (imag (v), "uint8")(:)';
      end
    end
  end
  d = hash ("md5", char ([parts{:}]));
end
