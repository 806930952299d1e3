function G = step_chain (Cm, Rm, centre)
  % G = step_chain (Cm, Rm, centre)
  % d[Cm(:); Rm(:)] / d(w, t, s) at 0 (4S x 7) for the step that moves the
  % model (Cm, Rm) by a turn w about `centre`, a translation t and a log
  % scale s:
  %   Cm <- exp(s) exp([w]x) (Cm - centre) + centre + t,  Rm <- exp(s) Rm.
  % For a centre, with v = Cm(:, m) - centre: -[v]x, the identity and v; for
  % a radius: 0, 0 and Rm(m). modeljacobian's J times G is the Jacobian of
  % modelsnap's distances in the 7 step parameters.
  S = columns (Cm);
  V = Cm - centre;
  G = zeros (4 * S, 7);
  x = 3 * (0:S - 1)' + 1;
  % -[v]x = [0 v3 -v2; -v3 0 v1; v2 -v1 0]
  G(x, 2) = V(3, :)';  G(x, 3) = -V(2, :)';
  G(x + 1, 1) = -V(3, :)';  G(x + 1, 3) = V(1, :)';
  G(x + 2, 1) = V(2, :)';  G(x + 2, 2) = -V(1, :)';
  G(x, 4) = 1;  G(x + 1, 5) = 1;  G(x + 2, 6) = 1;
  G(1:3 * S, 7) = V(:);
  G(3 * S + 1:end, 7) = Rm(:);
end
