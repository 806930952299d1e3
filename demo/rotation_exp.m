function Q = rotation_exp (w)
  % Q = rotation_exp (w)
  % exp([w]x): the rotation by |w| radians about the axis w (Rodrigues).
  angle = norm (w);
  if (angle == 0)
    Q = eye (3);
    return;
  end
  K = [0 -w(3) w(2); w(3) 0 -w(1); -w(2) w(1) 0] / angle;
  Q = eye (3) + sin (angle) * K + (1 - cos (angle)) * K * K;
end
