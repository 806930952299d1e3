function [motion, history] = fit_motion_and_scale (C, R, E, T, P, motion, options)
  % [motion, history] = fit_motion_and_scale (C, R, E, T, P, start, options)
  %
  % Fits a rigid motion and a uniform scale of the sphere model (C, R, E, T)
  % to the 3 x N points P: the motion (a struct with fields rotation, 3 x 3,
  % translation, 3 x 1, and scale) moves the model to
  %   C' = scale * rotation * (C - pivot) + pivot + translation,  R' = scale * R
  % about the centroid `pivot` of the centres, and the fit minimises the sum
  % of the squared signed distances d of the points to the moved model
  % (modelsnap). Levenberg-Marquardt from `start`: each iteration takes d,
  % the features k and weights w from modelsnap, the Jacobian of d in the
  % model's parameters [C'(:); R'(:)] from modeljacobian, and the chain rule (step_chain)
  % to 7 parameters of a step applied on the left of the current motion (a
  % small rotation w about the current centre, a translation t and a log
  % scale s), then solves the damped normal equations.
  %
  % options (all optional): iterations (most, default 30), step (stop when
  % the step's parameters are all below it, default 1e-12), verbose (print
  % one line per iteration, default false).
  % history: one row per iteration: [iteration, rms distance before the
  % step, seconds for modelsnap, modeljacobian and the normal equations,
  % largest |step parameter|, damping].
  if (nargin < 7)
    options = struct ();
  end
  iterations = option (options, "iterations", 30);
  smallest_step = option (options, "step", 1e-12);
  verbose = option (options, "verbose", false);
  pivot = mean (C, 2);
  damping = 1e-6;
  history = zeros (0, 5);
  [Cm, Rm] = move_model (C, R, pivot, motion);
  d = modelsnap (Cm, Rm, E, T, P);
  cost = d' * d;
  for iteration = 1:iterations
    started = tic ();
    [d, ~, q, s, k, w] = modelsnap (Cm, Rm, E, T, P);
    % the normal equations of the Jacobian in the 7 step parameters, J * G,
    % without forming J or J * G
    [H, g] = modeljacobian (Cm, Rm, k, w, unit_normals (P, q, s), ...
                            step_chain (Cm, Rm, pivot + motion.translation), d);
    seconds = toc (started);
    rms = sqrt (cost / numel (d));
    % the damped step; a step that does not lower the cost is retried with
    % ten times the damping
    while (true)
      step = -(H + damping * diag (diag (H))) \ g;
      trial = stepped (motion, step);
      [Ct, Rt] = move_model (C, R, pivot, trial);
      dt = modelsnap (Ct, Rt, E, T, P);
      if (dt' * dt <= cost || damping > 1e10)
        break;
      end
      damping *= 10;
    end
    history(end + 1, :) = [iteration, rms, seconds, max(abs (step)), damping];
    if (verbose)
      printf ("  %2d  rms distance %10.3e  %6.2f ms  step %9.2e  damping %7.1e\n", ...
              iteration, rms, 1e3 * seconds, max (abs (step)), damping);
    end
    motion = trial; Cm = Ct; Rm = Rt; cost = dt' * dt;
    damping = max (damping / 10, 1e-12);
    if (max (abs (step)) < smallest_step)
      break;
    end
  end
end

function value = option (options, name, default)
  if (isfield (options, name))
    value = options.(name);
  else
    value = default;
  end
end

% The direction from the skeleton point to the surface point (that of the
% point from the skeleton point; the fixed normal on the skeleton), or from
% the skeleton point to the point where a radius of 0 leaves no other.
function n = unit_normals (P, q, s)
  n = q - s;
  flat = all (n == 0, 1);
  n(:, flat) = P(:, flat) - s(:, flat);
  n ./= sqrt (sum (n .^ 2, 1));
end

% The motion after the step (w, t, s) of step_chain.
function motion = stepped (motion, step)
  motion.rotation = rotation_exp (step(1:3)) * motion.rotation;
  motion.translation += step(4:6);
  motion.scale *= exp (step(7));
end
