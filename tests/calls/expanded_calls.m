function calls = expanded_calls (entry, replacements)
  % calls = expanded_calls (ENTRY, REPLACEMENTS)
  %   The calls, good and bad, made from the table entry ENTRY of one module
  %   (module_calls): each valid and each refused call with every output
  %   count up to one too many, its argument list cut short at every length
  %   and lengthened by one; then, for the first valid call, every argument
  %   in turn replaced by each value of the cell REPLACEMENTS and by its own
  %   transpose, complex, single, sparse and cell-wrapped forms. A cell of
  %   structs with fields module, outputs and args; the arguments are built
  %   here once.
  lists = [entry.valid; num2cell(repmat (entry.outputs, numel (entry.refused), 1)), ...
           entry.refused(:)];
  calls = {};
  for t = 1:rows (lists)
    [most, args] = lists{t, :};
    for n = 0:most + 1
      calls{end + 1} = call (entry.name, n, args);
    end
    for cut = 0:numel (args) - 1
      calls{end + 1} = call (entry.name, 1, args(1:cut));
    end
    calls{end + 1} = call (entry.name, 1, [args, {[2; 5; 0]}]);
  end
  [most, args] = entry.valid{1, :};
  transforms = {@(x) x.', @complex, @single, @(x) sparse (double (x)), @(x) {x}};
  for j = 1:numel (args)
    spoils = replacements;
    for k = 1:numel (transforms)
      try
        spoils{end + 1} = transforms{k} (args{j});
      catch
        % no such form of this argument
      end
    end
    for r = 1:numel (spoils)
      spoiled = args;
      spoiled{j} = spoils{r};
      calls{end + 1} = call (entry.name, most, spoiled);
    end
  end
end

function c = call (module, outputs, args)
  c = struct ("module", module, "outputs", outputs, "args", {args});
end
