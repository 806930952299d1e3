function [Cm, Rm] = move_model (C, R, pivot, motion)
  % [Cm, Rm] = move_model (C, R, pivot, motion)
  % The sphere model (C, R) moved by a rigid motion and a uniform scale
  % about `pivot`: Cm = scale * rotation * (C - pivot) + pivot + translation,
  % Rm = scale * R, for the struct motion (rotation 3 x 3, translation
  % 3 x 1, scale).
  Cm = motion.scale * motion.rotation * (C - pivot) + pivot + motion.translation;
  Rm = motion.scale * R;
end
