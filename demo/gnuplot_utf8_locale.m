function restore = gnuplot_utf8_locale ()
  % gnuplot warns at every start that it cannot convert its degree sign when
  % the character set of the locale is plain ASCII: no locale set (as on a
  % freshly installed system), C or POSIX. In that case the gnuplot
  % processes this session starts get the UTF-8 character type C.UTF-8;
  % clearing the returned object restores the variable as it was.
  names = {"LC_ALL", "LC_CTYPE", "LANG"};
  values = cellfun (@getenv, names, "uniformoutput", false);
  in_force = find (! cellfun (@isempty, values), 1);
  restore = [];
  if (isempty (in_force) || any (strcmp (values{in_force}, {"C", "POSIX"})))
    % LC_ALL overrides the others, so it is the one to set when it is set.
    name = "LC_CTYPE";
    if (! isempty (in_force) && in_force == 1)
      name = "LC_ALL";
    endif
    old = getenv (name);
    setenv (name, "C.UTF-8");
    restore = onCleanup (@() restore_variable (name, old));
  endif
endfunction

function restore_variable (name, value)
  if (isempty (value))
    unsetenv (name);
  else
    setenv (name, value);
  endif
endfunction
