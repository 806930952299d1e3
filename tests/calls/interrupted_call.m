function [most, args] = interrupted_call (entry, n)
  % [most, args] = interrupted_call (ENTRY, N)
  %   The call of n elements that the Ctrl-C check interrupts for the
  %   module of table entry ENTRY (module_calls), and how many outputs it
  %   asks for: the entry's own interrupted call where it has one,
  %   otherwise its sized call with the first valid call's outputs.
  if (isempty (entry.interrupted))
    most = entry.valid{1, 1};
    args = entry.sized (n);
  else
    call = entry.interrupted (n);
    [most, args] = deal (call{:});
  end
end
