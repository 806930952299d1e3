function write_help_source (help_file, source_file)
  % write_help_source (HELP_FILE, SOURCE_FILE)
  %   Writes the C++ file SOURCE_FILE, which defines hullkit::host::module_help
  %   (host/oct_adapter.h) as the help text Octave itself reads out of
  %   HELP_FILE, the module's help file octave/<name>.m. An oct-file carries
  %   its help inside; made this way, "help <name>" prints the same text for
  %   the .oct as for the .mex, whose help Octave reads from the .m beside it.
  %   Run by every build of the oct-files (CMake, the package's Makefile,
  %   build_hullkit).
  text = get_help_text (help_file);
  if (isempty (strtrim (text)))
    error ("write_help_source: %s holds no help text", help_file);
  end
  lines = strsplit (text, "\n", "CollapseDelimiters", false);
  literal = cell (1, numel (lines));
  for i = 1:numel (lines)
    ending = "\\n";
    if (i == numel (lines))
      ending = "";
    end
    literal{i} = sprintf ("    \"%s%s\"", escape (lines{i}), ending);
  end
  [~, name] = fileparts (help_file);
  fid = fopen (source_file, "w");
  if (fid < 0)
    error ("write_help_source: cannot write %s", source_file);
  end
  fprintf (fid, "// Written by host/write_help_source.m from %s.m: the help text of %s.\n", ...
           name, name);
  fprintf (fid, "#include \"host/oct_adapter.h\"\n\n");
  fprintf (fid, "const char* const hullkit::host::module_help =\n%s;\n", ...
           strjoin (literal, "\n"));
  fclose (fid);
end

function s = escape (line)
  % A C++ string literal's body: backslash and quote escaped, every byte
  % outside printable ASCII as a three-digit octal escape.
  s = "";
  for c = double (line)
    if (c == 92 || c == 34)
      s = [s "\\" char(c)];
    elseif (c >= 32 && c <= 126)
      s = [s char(c)];
    else
      s = [s sprintf("\\%03o", c)];
    end
  end
end
